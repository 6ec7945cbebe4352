// Scan reduction by z (msz) and the z-coordinate manipulations (mzx, mz-):
// the dialogue of msz, its three actions and their breakpoints, the
// reorderings of mzx, the deletion of mz-, and the refusals of each.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "coord.h"
#include "grid.h"
#include "list.h"
#include "manip.h"
#include "olm.h"
#include "scan.h"
#include "support/files.h"
#include "support/fixture.h"

namespace {

const CCoord E("E", "meV"), I("I", "cts"), T("T", "K"), H("H", "T");
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Five scans of two points (x 0, 1) with the z coordinates (T, H):
// T = 5, 5, 7, 7, 5 and H = 1 .. 5; y of scan j: 2j+1, 2j+2.
COld five()
{
    return support::MakeData({.name = "th",
                              .x = E,
                              .y = I,
                              .ys = {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}},
                              .z = {T, H},
                              .zs = {{5, 1}, {5, 2}, {7, 3}, {7, 4}, {5, 5}}});
}

// A file of n scans (2 points each) with the z coordinates named by the
// letters of names (unit "u"); z value k of scan j is 10 k + j.
COld with_z(const std::string& names, unsigned n = 2)
{
    std::vector<CCoord> z;
    for (char c : names)
        z.emplace_back(std::string(1, c), "u");
    return support::MakeData({.name = "z" + names,
                              .scans = n,
                              .points = 2,
                              .z = z,
                              .zf = [](unsigned j, unsigned k) { return 10.0 * k + j; },
                              .doc = {"made"}});
}

class ManipZ : public support::OnlineFiles {
  protected:
    // The names of the z coordinates, one after the other.
    static std::string names(const COld& f)
    {
        std::string s;
        for (const CCoord& c : f.ZCo)
            s += c.name;
        return s;
    }
    // got holds the values of want, each within a relative 1e-12.
    static void expect_near(const std::vector<std::vector<double>>& got,
                            const std::vector<std::vector<double>>& want, const std::string& what)
    {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t j = 0; j < got.size(); ++j) {
            ASSERT_EQ(got[j].size(), want[j].size()) << what << " scan " << j;
            for (size_t i = 0; i < got[j].size(); ++i)
                EXPECT_NEAR(got[j][i], want[j][i], 1e-12 * std::fabs(want[j][i]))
                    << what << " scan " << j << " value " << i;
        }
    }
};

// ===================================================================== msz

// One output file: its z coordinates (their names), per scan the z and y
// values, and its last doc line.
struct Out {
    std::string zco;
    std::vector<std::vector<double>> z, y;
    std::string doc;
};

TEST_F(ManipZ, MszActionsOnFiveScans)
{
    struct Case {
        const char* typed;
        std::vector<Out> out;
    };
    const std::string avg = "average scans breakpoints [", mrg = "merge scans breakpoints [",
                      brk = "break file into several breakpoints [";
    const Case cases[] = {
        // T a breakpoint, H averaged: groups 0-1, 2-3, 4.
        {"b 0 a 1 A", {{"TH", {{5, 1.5}, {7, 3.5}, {5, 5}}, {{2, 3}, {6, 7}, {9, 10}}, avg + "0-4.2]"}}},
        {"b 0 a 1 M",
         {{"TH", {{5, 1.5}, {7, 3.5}, {5, 5}}, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10}}, mrg + "0-4.2]"}}},
        // Everything deleted: one scan, the mean of all.
        {"A", {{"", {{}}, {{5, 6}}, avg + "0]"}}},
        {"M", {{"", {{}}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, mrg + "0]"}}},
        // B without a list: a file per scan.
        {"B",
         {{"", {{}}, {{1, 2}}, brk + "0-4]"},
          {"", {{}}, {{3, 4}}, brk + "0-4]"},
          {"", {{}}, {{5, 6}}, brk + "0-4]"},
          {"", {{}}, {{7, 8}}, brk + "0-4]"},
          {"", {{}}, {{9, 10}}, brk + "0-4]"}}},
        // A list without 0 is refused but kept: B makes scans 0-1 the first
        // file, A and M leave them out.
        {"s 2,4 B",
         {{"", {{}, {}}, {{1, 2}, {3, 4}}, brk + "2,4]"},
          {"", {{}, {}}, {{5, 6}, {7, 8}}, brk + "2,4]"},
          {"", {{}}, {{9, 10}}, brk + "2,4]"}}},
        {"s 2,4 A", {{"", {{}, {}}, {{6, 7}, {9, 10}}, avg + "2,4]"}}},
        {"s 2,4 M", {{"", {{}, {}}, {{5, 6, 7, 8}, {9, 10}}, mrg + "2,4]"}}},
        // Repeated and descending entries are sorted and taken once.
        {"s 4,0,2,2 A", {{"", {{}, {}, {}}, {{2, 3}, {6, 7}, {9, 10}}, avg + "0-4.2]"}}},
        {"s 2,0 M", {{"", {{}, {}}, {{1, 2, 3, 4}, {5, 6, 7, 8, 9, 10}}, mrg + "0,2]"}}},
        // An averaged coordinate over the groups of a list.
        {"a 1 s 0,3 A", {{"H", {{2}, {4.5}}, {{3, 4}, {8, 9}}, avg + "0,3]"}}},
        // B: each scan keeps its own values of the kept coordinates.
        {"a 1 b 0 B",
         {{"TH", {{5, 1}, {5, 2}}, {{1, 2}, {3, 4}}, brk + "0-4.2]"},
          {"TH", {{7, 3}, {7, 4}}, {{5, 6}, {7, 8}}, brk + "0-4.2]"},
          {"TH", {{5, 5}}, {{9, 10}}, brk + "0-4.2]"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        files({five()});
        const std::string out = typed(std::string(c.typed) + "\n", NManip::ScaZ);
        ASSERT_EQ(count(), 1 + c.out.size()) << out;
        for (unsigned k = 0; k < c.out.size(); ++k) {
            const COld& f = *D(1 + k);
            EXPECT_EQ(names(f), c.out[k].zco) << "file " << k;
            expect_near(zvalues(f), c.out[k].z, "z of file " + std::to_string(k));
            expect_near(yvalues(f), c.out[k].y, "y of file " + std::to_string(k));
            EXPECT_EQ(f.lDoc.back(), c.out[k].doc) << "file " << k;
            EXPECT_EQ(f.name, "th");
            EXPECT_EQ(f.xco, E);
        }
        std::vector<unsigned> added;
        for (unsigned k = 1; k < count(); ++k)
            added.push_back(k);
        EXPECT_EQ(sel(), added);
        EXPECT_EQ(D(0)->nScan(), 5u) << "the input is unchanged";
    }
}

TEST_F(ManipZ, MszMergedGridStaysLinearOnlyWhileEquidistant)
{
    // File 0's scans both run x = 0, 1; file 1's second scan continues its
    // first with x = 2, 3.
    files({support::MakeData({.ys = {{1, 2}, {3, 4}}}), support::MakeData({.ys = {{1, 2}, {3, 4}}})});
    NOlm::MOM[1].D()->VS[1].x = CGrid(2, 2.0, 1.0);
    typed("M\n", NManip::ScaZ);
    ASSERT_EQ(count(), 4u);
    EXPECT_EQ(D(2)->VS[0].x.kind, CGrid::_VEC);
    EXPECT_EQ(D(3)->VS[0].x.kind, CGrid::_LIN);
    EXPECT_EQ(D(3)->VS[0].x.size(), 4u);
}

TEST_F(ManipZ, MszStatusesGoByCoordinateOverAllFiles)
{
    files({support::MakeData({.ys = {{1}, {2}}, .z = {T}, .zs = {{1}, {1}}}),
           support::MakeData({.ys = {{1}, {2}, {3}}, .z = {H, T}, .zs = {{0, 1}, {0, 2}, {1, 2}}})});
    const std::string out = typed("a 1 b 0 q\n", NManip::ScaZ);
    EXPECT_NE(out.find("Status of z coordinates: d(elete a(verage b(reakpoint\n"
                       "   0 [d] T (K)\n"
                       "   1 [d] H (T)\n"
                       "Default breakpoints: 0 for A/M, * for B\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("   0 [b] T (K)\n   1 [a] H (T)\nBreakpoints according to coordinates\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(count(), 2u) << "q changes nothing";

    // The second file's T is the first file's T: T breaks both.
    typed("b 0 a 1 A\n", NManip::ScaZ);
    ASSERT_EQ(count(), 4u);
    EXPECT_EQ(names(*D(2)), "T");
    EXPECT_EQ(zvalues(*D(2)), (std::vector<std::vector<double>>{{1}}));
    EXPECT_EQ(names(*D(3)), "HT");
    EXPECT_EQ(zvalues(*D(3)), (std::vector<std::vector<double>>{{0, 1}, {0.5, 2}}));
    EXPECT_EQ(yvalues(*D(3)), (std::vector<std::vector<double>>{{1}, {2.5}}));
}

TEST_F(ManipZ, MszNotANumberAlwaysBreaks)
{
    files({support::MakeData({.ys = {{1}, {2}, {3}, {4}}, .z = {T}, .zs = {{NaN}, {NaN}, {2}, {2}}})});
    typed("b 0 A\n", NManip::ScaZ);
    ASSERT_EQ(count(), 2u);
    EXPECT_EQ(yvalues(*D(1)), (std::vector<std::vector<double>>{{1}, {2}, {3.5}}));
}

TEST_F(ManipZ, MszDialogueMessages)
{
    struct Case {
        const char* typed;
        std::vector<const char*> printed; // in this order
    };
    const Case cases[] = {
        {"x q",
         {"\a", "possible actions:\n   d a b    change status of coordinates\n"
                "   s        set list of breakpoints\n   A M      average / merge scans\n"
                "   B        break one file into several\n"}},
        {"s 9 q", {"! invalid list\n", "Breakpoints: 9\n"}},
        {"s 2,4 q", {"! breakpoints must include 0\n", "Breakpoints: 2,4\n"}},
        // An accepted list turns breakpoint statuses into delete.
        {"b 0 s 0,2 q", {"   0 [b] T (K)", "   0 [d] T (K)\n   1 [d] H (T)\nBreakpoints: 0,2\n"}},
        // A breakpoint status empties the list.
        {"s 0,2 b 0 d 0 q",
         {"Breakpoints: 0,2\n", "Breakpoints according to coordinates\n", "Default breakpoints"}},
        // The explicitly empty answer clears the list.
        {"s 0,2 s \\\nq", {"Breakpoints: 0,2\n", "Default breakpoints"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        files({five()});
        const std::string out = typed(std::string(c.typed) + "\n", NManip::ScaZ);
        size_t at = 0;
        for (const char* p : c.printed) {
            const size_t found = out.find(p, at);
            ASSERT_NE(found, std::string::npos) << "missing [" << p << "] in:\n" << out;
            at = found + 1;
        }
        EXPECT_EQ(count(), 1u);
    }
    // h is the default: the help without the bell, the state not shown again.
    SetUp();
    files({five()});
    const std::string out = typed("\nq\n", NManip::ScaZ);
    EXPECT_EQ(out.find('\a'), std::string::npos);
    EXPECT_NE(out.find("Action [h] ? possible actions:"), std::string::npos) << out;
    EXPECT_EQ(out.find("Status of z"), out.rfind("Status of z"));
}

TEST_F(ManipZ, MszRefusalsAtTheAction)
{
    // An empty file ends the command; the files before it stay added.
    files({five(), support::MakeData({.name = "empty", .scans = 0}), five()});
    std::string out = typed("A\n", NManip::ScaZ);
    EXPECT_NE(out.find("!! Empty file\n"), std::string::npos) << out;
    EXPECT_EQ(count(), 4u);
    EXPECT_EQ(sel(), std::vector<unsigned>{3});

    // The stored list with a scan that a shorter file lacks.
    SetUp();
    files({five(), support::MakeData({.ys = {{1}, {2}}}), five()});
    out = typed("s 0,3 M\n", NManip::ScaZ);
    EXPECT_NE(out.find("! list of breakpoints invalid\n"), std::string::npos) << out;
    EXPECT_EQ(count(), 4u);

    // Grids that differ within a group stop the averaging of that file,
    // which is still added with the later groups empty; the next file goes
    // on.
    SetUp();
    COld g =
        support::MakeData({.ys = {{1, 2}, {3, 4}, {5, 6}, {7, 8}}, .z = {T}, .zs = {{1}, {2}, {3}, {4}}});
    g.VS[3].x = CGrid(2, 0.0, 2.0);
    files({g, five()});
    out = typed("a 0 s 0,2 A\n", NManip::ScaZ);
    EXPECT_NE(out.find("! grids 3 and 2 differ: upper bounds differ: g1=2, g2=1\n"), std::string::npos)
        << out;
    ASSERT_EQ(count(), 4u);
    EXPECT_EQ(zvalues(*D(2)), (std::vector<std::vector<double>>{{1.5}, {3.5}}));
    EXPECT_EQ(yvalues(*D(2)), (std::vector<std::vector<double>>{{2, 3}, {}}));
    EXPECT_EQ(D(3)->nScan(), 2u);
}

TEST_F(ManipZ, MszIgnoresTheOverwriteFlag)
{
    files({five()});
    NOlm::overwrite = true;
    typed("A\n", NManip::ScaZ);
    ASSERT_EQ(count(), 2u);
    EXPECT_EQ(D(0)->nScan(), 5u);
    EXPECT_EQ(sel(), std::vector<unsigned>{1});
    EXPECT_EQ(NOlm::FSelOld.V, std::vector<unsigned>{0});
}

// Averaging pairs list entry v with prepared scan v: a list that is not
// ascending, or longer than the prepared scans, never reaches past them.
TEST_F(ManipZ, AveragingStaysWithinThePreparedScans)
{
    const COld in = five();
    struct Case {
        const char* list;
        unsigned prepared;
        std::vector<std::vector<double>> y;
    };
    const Case cases[] = {
        {"0,2,1", 1, {{2, 3}}},
        {"2,0", 2, {{}, {5, 6}}}, // group 2..0 holds no scan
        {"0,4,4", 3, {{4, 5}, {}, {9, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        COld out;
        out.VS.resize(c.prepared);
        NManip::ScaExeAvge(&in, &out, CList(c.list, 0u, 4u));
        expect_near(yvalues(out), c.y, c.list);
    }
}

// ===================================================================== mzx

TEST_F(ManipZ, MzxReordersCoordinatesAndValuesAlike)
{
    struct Case {
        const char* zn;
        const char* typed;
        const char* order; // the new z coordinates
        const char* doc;
    };
    const Case cases[] = {
        {"ABC", "rr", "BCA", "rotated z coordinates by 2"},
        {"ABC", "r", "CAB", "rotated z coordinates by 1"},
        {"ABC", "rrr", "ABC", "rotated z coordinates by 3"},
        {"ABCD", "m", "DCBA", "reverted z coordinates"},
        {"ABC", "0 2", "CBA", "exchanged z coordinates 0 and 2"},
        {"ABCD", "3 1", "ADCB", "exchanged z coordinates 3 and 1"},
        {"ABC", "+1abc 1", "ABC", "exchanged z coordinates 1 and 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zn) + " " + c.typed);
        SetUp();
        files({with_z(c.zn)});
        typed(std::string(c.typed) + "\n", NManip::ZExchange);
        ASSERT_EQ(count(), 2u);
        const COld& f = *D(1);
        EXPECT_EQ(names(f), c.order);
        EXPECT_EQ(f.lDoc, (std::vector<std::string>{"made", c.doc}));
        for (unsigned j = 0; j < f.nScan(); ++j)
            for (unsigned k = 0; k < f.nZ(); ++k)
                EXPECT_EQ(f.VS[j].z[k], 10.0 * (c.order[k] - 'A') + j) << "scan " << j << " z " << k;
        EXPECT_EQ(sel(), std::vector<unsigned>{1});
    }
}

TEST_F(ManipZ, MzxTreatsEachFileWithinItsOwnCoordinates)
{
    files({with_z("AB"), with_z("ABC"), with_z("A")});
    typed("r\n", NManip::ZExchange);
    ASSERT_EQ(count(), 6u);
    EXPECT_EQ(names(*D(3)), "BA");
    EXPECT_EQ(names(*D(4)), "CAB");
    EXPECT_EQ(names(*D(5)), "A");

    // An exchange beyond a file's coordinates copies it unchanged.
    SetUp();
    files({with_z("ABC"), with_z("AB")});
    const std::string out = typed("0 2\n", NManip::ZExchange);
    EXPECT_NE(out.find("WARNING nz<nzmin\n"), std::string::npos) << out;
    ASSERT_EQ(count(), 4u);
    EXPECT_EQ(names(*D(3)), "AB");
    EXPECT_EQ(D(3)->lDoc.back(), "exchanged z coordinates 0 and 2");
}

TEST_F(ManipZ, MzxWithAtMostTwoCoordinatesAsksNothing)
{
    files({with_z("AB"), with_z("A")});
    const std::string out = typed("", NManip::ZExchange);
    EXPECT_EQ(out, "exchanging two z coordinates\nWARNING nz<nzmin\n");
    ASSERT_EQ(count(), 4u);
    EXPECT_EQ(names(*D(2)), "BA");
    EXPECT_EQ(zvalues(*D(2)), (std::vector<std::vector<double>>{{10, 0}, {11, 1}}));
    EXPECT_EQ(names(*D(3)), "A");
    EXPECT_EQ(D(3)->lDoc.back(), "exchanged two z coordinates");
    EXPECT_EQ(D(2)->lDoc.back(), "exchanged two z coordinates");

    SetUp();
    files({with_z("A"), with_z("")});
    EXPECT_EQ(typed("", NManip::ZExchange), "nothing to exchange\n");
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(sel(), (std::vector<unsigned>{0, 1}));
}

TEST_F(ManipZ, MzxRefusalsChangeNothing)
{
    const struct {
        const char* typed;
        const char* printed;
    } cases[] = {
        {"rx", "invalid selection\n"},
        {"x", "invalid selection\n"},
        {"\\", "invalid selection\n"},
        {"-1", "invalid selection\n"},
        {"1 -2", "invalid selection\n"},
        {"3", "no more than 3 z coordinates\n"},
        {"99999999999999999999", "no more than 3 z coordinates\n"},
        {"0 7", "no more than 3 z coordinates\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        SetUp();
        files({with_z("ABC"), with_z("AB")});
        const std::string out = typed(std::string(c.typed) + "\n", NManip::ZExchange);
        EXPECT_NE(out.find(c.printed), std::string::npos) << out;
        EXPECT_EQ(count(), 2u);
        EXPECT_EQ(sel(), (std::vector<unsigned>{0, 1}));
    }
}

// ===================================================================== mz-

TEST_F(ManipZ, MzDeleteRemovesCoordinatesWithTheirValues)
{
    files({with_z("ABCD"), with_z("ABC")});
    const std::string out = typed("0,2\n", NManip::ZDelete);
    EXPECT_NE(out.find("  z0: A (u)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("! file 1 has different number of z coordinates\n"), std::string::npos) << out;
    ASSERT_EQ(count(), 4u);
    EXPECT_EQ(names(*D(2)), "BD");
    EXPECT_EQ(zvalues(*D(2)), (std::vector<std::vector<double>>{{10, 30}, {11, 31}}));
    EXPECT_EQ(D(2)->lDoc.back(), "delete z coordinates: 0,2");
    EXPECT_EQ(names(*D(3)), "B");
    EXPECT_EQ(sel(), (std::vector<unsigned>{2, 3}));

    // The explicitly empty answer removes nothing.
    SetUp();
    files({with_z("AB"), with_z("")});
    typed("\\\n", NManip::ZDelete);
    ASSERT_EQ(count(), 4u);
    EXPECT_EQ(names(*D(2)), "AB");
    EXPECT_EQ(D(2)->lDoc.back(), "delete z coordinates: ");
    EXPECT_EQ(D(3)->nZ(), 0u);
}

TEST_F(ManipZ, MzDeleteRefusals)
{
    // Quitting answers: nothing at all.
    for (const char* quit : {"-", "q"}) {
        SetUp();
        files({with_z("AB")});
        typed(std::string(quit) + "\n", NManip::ZDelete);
        EXPECT_EQ(count(), 1u);
        EXPECT_EQ(sel(), std::vector<unsigned>{0});
    }
    // A number a file lacks ends the command at that file; a file without
    // z coordinates has none to delete.
    const struct {
        const char* zn;
        const char* typed;
    } cases[] = {{"", "0"}, {"", "*"}, {"A", "5"}, {"A", "0-3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zn) + " " + c.typed);
        SetUp();
        files({with_z("ABCDEF"), with_z(c.zn), with_z("ABCDEF")});
        const std::string out = typed(std::string(c.typed) + "\n", NManip::ZDelete);
        EXPECT_NE(out.find("! invalid selection for file 1\n"), std::string::npos) << out;
        EXPECT_EQ(count(), 4u);
        EXPECT_EQ(sel(), std::vector<unsigned>{3});
    }
}

} // namespace
