// Scan manipulations (msd, msa, msg, msb, ms*, msx, mso, msoz) and the step
// that turns constant z coordinates into r parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coord.h"
#include "manip.h"
#include "support/fixture.h"

namespace {

using V = std::vector<double>;

// The helpers return whole vectors, so that one EXPECT_EQ covers all scans or coordinates of a
// file and a failure prints both sides.
class ManipSca : public support::OnlineFiles {
  protected:
    // The first y value of every scan of file k.
    static V firsts(unsigned k)
    {
        V v;
        // A scan without points gives NAN, which equals nothing, not even itself: a comparison of
        // the returned vector with any expected list then fails instead of passing by chance.
        for (const CScan& s : D(k)->VS)
            v.push_back(s.y.empty() ? NAN : s.y[0]);
        return v;
    }
    static std::vector<std::string> rnames(unsigned k)
    {
        std::vector<std::string> v;
        // std::to_string writes six decimals and four characters are kept, so 9 becomes "9.00" but
        // 12.5 would become "12.5". The expected strings below rely on values from 0 up to less
        // than 10.
        for (const CParam& p : D(k)->RPar)
            v.push_back(p.Co.name + "=" + std::to_string(p.val).substr(0, 4));
        return v;
    }
    static std::vector<std::string> znames(unsigned k)
    {
        std::vector<std::string> v;
        for (const CCoord& c : D(k)->ZCo)
            v.push_back(c.name);
        return v;
    }
};

// n scans of 3 points, y = 10 j + i, z coordinates A, B, C with the values
// given per scan.
COld abc(const std::vector<V>& z)
{
    // An empty z gives a file with no scans that still has the coordinates A, B and C. The
    // parameter P takes place r0, so a coordinate turned into a parameter first shows up as r1.
    return support::MakeData({.name = "f",
                              .scans = static_cast<unsigned>(z.size()),
                              .points = 3,
                              .z = {CCoord("A", "a"), CCoord("B", "b"), CCoord("C", "c")},
                              .zs = z,
                              .r = {CParam("P", "", 9)}});
}

// -------------------------------------------------------- constant z to r

TEST_F(ManipSca, ConstantZBecomeRParametersFromTheLastDown)
{
    struct Case {
        std::vector<V> z;
        const char* says;
        std::vector<std::string> z_left, r;
    };
    // Coordinates are tried from the last to the first, so the z numbers in the messages are those
    // before any removal. In the first case C (7, 7) goes to r1 and B (5, 5) to r2, while A (1, 2)
    // differs and stays.
    const Case cases[] = {
        {{{1, 5, 7}, {2, 5, 7}},
         " constant z2 becomes r1\n constant z1 becomes r2\n",
         {"A"},
         {"P=9.00", "C=7.00", "B=5.00"}},
        {{{1, 5, 7}, {2, 6, 8}}, "", {"A", "B", "C"}, {"P=9.00"}},
        // a value that is not a number is never the same, also in one scan
        {{{NAN, 5, 7}},
         " constant z2 becomes r1\n constant z1 becomes r2\n",
         {"A"},
         {"P=9.00", "C=7.00", "B=5.00"}},
        {{{1, NAN, 7}, {1, NAN, 7}},
         " constant z2 becomes r1\n constant z0 becomes r2\n",
         {"B"},
         {"P=9.00", "C=7.00", "A=1.00"}},
        {{}, "WARNING: file contains no scan\n", {"A", "B", "C"}, {"P=9.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // Run again for each case, because the checks below expect the file of the case to be
        // number 0.
        SetUp();
        COld f = abc(c.z);
        const std::string out = support::Capture([&] { NManip::ScaRemoveConstantZ(&f); }).out;
        EXPECT_EQ(out, c.says);
        // The function has changed the local f in place; it is added afterwards since znames and
        // rnames read files by number.
        add_loaded(f);
        EXPECT_EQ(znames(0), c.z_left);
        EXPECT_EQ(rnames(0), c.r);
        // The values in the scans must shrink together with the list of coordinates, or value k
        // would no longer belong to coordinate k.
        for (const CScan& s : f.VS)
            EXPECT_EQ(s.z.size(), c.z_left.size());
    }
}

TEST_F(ManipSca, ConstantZOfAScanWithoutItsValue)
{
    COld f = abc({{1, 5, 7}, {1, 5, 7}});
    // Scan 1 keeps its value of A and loses those of B and C. A is 1 in both scans and becomes a
    // parameter; B and C stay, since a missing value does not count as equal to 5 or 7.
    f.VS[1].z.resize(1);
    support::Capture([&] { NManip::ScaRemoveConstantZ(&f); });
    ASSERT_EQ(f.RPar.size(), 2u);
    EXPECT_EQ(f.RPar[1].Co.name, "A");
    EXPECT_EQ(f.VS[0].z, (V{5, 7}));
    EXPECT_TRUE(f.VS[1].z.empty());
}

// ---------------------------------------------------------------------- msd

TEST_F(ManipSca, MsdDeletesListedScans)
{
    // z1 is 5 in scans 0 and 2, 6 in scan 1: constant once scan 1 is gone.
    add_loaded(abc({{1, 5, 7}, {2, 6, 7}, {3, 5, 8}, {4, 5, 9}}));
    // The doubled entry deletes scan 1 once: scans 0, 2 and 3 remain, with first y values 0, 20
    // and 30.
    const std::string out = typed("1,1\n", NManip::ScaDelete);
    EXPECT_EQ(out, "Delete which scans [-] ?  constant z1 becomes r1\n");
    ASSERT_EQ(count(), 2u);
    EXPECT_EQ(firsts(1), (V{0, 20, 30}));
    // The doc line repeats the list as typed, with its duplicate.
    EXPECT_EQ(D(1)->lDoc.back(), "delete scans 1,1");
    EXPECT_EQ(znames(1), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(zvalues(*D(1)), (std::vector<V>{{1, 7}, {3, 8}, {4, 9}}));
    EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{1});
    EXPECT_FALSE(D(1)->as_on_disk);
}

// With one scan in each file there is nothing to choose, so the scan goes without a question and
// the output file has none left. The warning comes once although two files are treated: it belongs
// to the file that still has z coordinates to examine.
TEST_F(ManipSca, MsdOfSingleScansAsksNothingAndKeepsTheEmptyFile)
{
    add_loaded(abc({{1, 5, 7}}));
    add_loaded(support::MakeData({.name = "noz", .points = 2}));
    const std::string out = typed("", NManip::ScaDelete);
    EXPECT_EQ(out, "WARNING: file contains no scan\n");
    ASSERT_EQ(count(), 4u);
    EXPECT_EQ(D(2)->nScan(), 0u);
    EXPECT_EQ(D(3)->nScan(), 0u);
    EXPECT_EQ(NOlm::FSel.V, (std::vector<unsigned>{2, 3}));
}

TEST_F(ManipSca, MsdAsksPerFileWhenFilesDiffer)
{
    add_loaded(abc({{1, 5, 7}, {2, 6, 8}}));
    add_loaded(abc({{1, 5, 7}, {2, 6, 8}, {3, 6, 8}}));
    // The files have 2 and 3 scans, so each gets its own answer: scan 0 goes from the first file
    // and scan 2 from the second, where 2 would be out of range for the first.
    typed("0\n2\n", NManip::ScaDelete);
    EXPECT_EQ(firsts(2), (V{10}));
    EXPECT_EQ(firsts(3), (V{0, 10}));
}

// ---------------------------------------------------------------------- msa

TEST_F(ManipSca, MsaAveragesGroupsOfScans)
{
    // 5 scans; z0 = j, z1 = 4 in all, z2 = 10 j
    std::vector<V> z;
    for (unsigned j = 0; j < 5; ++j)
        z.push_back({double(j), 4, 10.0 * j});
    add_loaded(abc(z));
    // The list holds the first scan of each group, and the last group runs to the end of the file:
    // groups 0-1 and 2-4. The first y values 0, 10 average to 5 and 20, 30, 40 to 30; z0 becomes
    // 0.5 and 3.
    const std::string out = typed("0,2\n", NManip::ScaAvge);
    EXPECT_EQ(out, "Start groups at scans [-] ?  constant z1 becomes r1\n");
    ASSERT_EQ(count(), 2u);
    const COld* f = D(1);
    ASSERT_EQ(f->nScan(), 2u);
    EXPECT_EQ(f->VS[0].y, (V{5, 6, 7}));
    EXPECT_EQ(f->VS[1].y, (V{30, 31, 32}));
    EXPECT_EQ(zvalues(*D(1)), (std::vector<V>{{0.5, 5}, {3, 30}}));
    EXPECT_EQ(f->lDoc.back(), "average scans 0,2");
    // Averaging scans with equal grids keeps the linear form of the grid.
    EXPECT_EQ(f->VS[0].x.kind, CGrid::_LIN);
}

TEST_F(ManipSca, MsaOfSingleScansCopiesThemAndMakesEveryZAParameter)
{
    add_loaded(abc({{1, 5, 7}}));
    const std::string out = typed("", NManip::ScaAvge);
    // Within one scan every ordinary number is constant, so all three coordinates move to the
    // parameters, the last one first.
    EXPECT_EQ(out, " constant z2 becomes r1\n constant z1 becomes r2\n constant z0 becomes r3\n");
    EXPECT_EQ(D(1)->VS[0].y, (V{0, 1, 2}));
    EXPECT_EQ(D(1)->nZ(), 0u);
}

TEST_F(ManipSca, MsaRefusals)
{
    struct Case {
        const char* list;
        const char* says;
    };
    // The first four lists are refused before any file is added. The last one is valid, and fails
    // only when the grids of the second file are compared.
    const Case cases[] = {
        {"1,2", "scan selection must contain 0\n"},
        {"-", "scan selection must contain 0\n"},
        {"0,2,1", "! scan list 0,2,1 must increase strictly\n"},
        {"0,0", "! scan list 0,0 must increase strictly\n"},
        {"0,2", "! grids 3 and 2 differ: grids have different lengths\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        SetUp();
        add_loaded(abc({{1, 5, 7}, {2, 6, 8}, {3, 6, 8}, {4, 6, 8}}));
        add_loaded(abc({{1, 5, 7}, {2, 6, 8}, {3, 6, 8}, {4, 6, 8}}));
        // Scan 3 of the second file gets a fourth point, in x and y alike so that the scan itself
        // stays consistent. Group 2-3 then has grids of 3 and 4 points, which cannot be averaged.
        D(1)->VS[3].x.push_back(3);
        D(1)->VS[3].y.push_back(0);
        const std::string out = typed(std::string(c.list) + "\n", NManip::ScaAvge);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        // the first file is done only when the list is good for it
        EXPECT_EQ(count(), std::string(c.list) == "0,2" ? 3u : 2u);
    }
}

// ---------------------------------------------------------------------- msg

TEST_F(ManipSca, MsgSimplifiesEquidistantGridsInPlace)
{
    // Both grids are given point by point. The steps of the first are all 0.5, so it can become
    // linear; those of the second are 1 and 2, so it must stay a vector.
    add_loaded(support::MakeData({.name = "e", .scans = 2, .grid = CGrid(V{0, 0.5, 1, 1.5})}));
    add_loaded(support::MakeData({.name = "u", .grid = CGrid(V{0, 1, 3})}));
    // A former selection is set beforehand to show that this command leaves it alone, as it adds
    // no files.
    NOlm::FSelOld = CList("1", CLimits(1));
    const std::string out = typed("", NManip::ScaGridSimplify);
    EXPECT_EQ(out, "");
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(NOlm::FSel.V, (std::vector<unsigned>{0, 1}));
    EXPECT_EQ(NOlm::FSelOld.V, std::vector<unsigned>{1});
    for (const CScan& s : D(0)->VS) {
        EXPECT_EQ(s.x.kind, CGrid::_LIN);
        EXPECT_EQ(s.x.size(), 4u);
        EXPECT_EQ(s.x[3], 1.5);
    }
    EXPECT_EQ(D(1)->VS[0].x.kind, CGrid::_VEC);
    // Only the form of the grid changes, not its values, so the file still counts as equal to the
    // one on disk and gets no doc line.
    EXPECT_TRUE(D(0)->as_on_disk);
    EXPECT_TRUE(D(0)->lDoc.empty());
    // A second run meets grids that are linear already and must leave them so.
    typed("", NManip::ScaGridSimplify);
    EXPECT_EQ(D(0)->VS[0].x.kind, CGrid::_LIN);
}

// ---------------------------------------------------------------------- msb

TEST_F(ManipSca, MsbMakesOneFilePerRunOfTheFirstZ)
{
    // A is 1, 1, 2, 2, 1. Only neighbouring scans with equal values share a file, so scan 4 gets a
    // file of its own instead of joining scans 0 and 1.
    add_loaded(abc({{1, 5, 7}, {1, 6, 7}, {2, 5, 7}, {2, 5, 8}, {1, 5, 7}}));
    const std::string out = typed("", NManip::ScaBreak);
    EXPECT_EQ(out, ".. eliminate A (a)\n");
    ASSERT_EQ(count(), 4u);
    EXPECT_EQ(NOlm::FSel.V, (std::vector<unsigned>{1, 2, 3}));
    const V runs[] = {{0, 10}, {20, 30}, {40}};
    const double a[] = {1, 2, 1};
    for (unsigned k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(firsts(k), runs[k - 1]);
        // C is 7 in both scans of the first run and still remains a z coordinate: unlike msd and
        // msa, this command does not turn constant coordinates into parameters.
        EXPECT_EQ(znames(k), (std::vector<std::string>{"B", "C"}));
        ASSERT_EQ(D(k)->RPar.size(), 2u);
        EXPECT_EQ(D(k)->RPar[1].Co, CCoord("A", "a"));
        EXPECT_EQ(D(k)->RPar[1].val, a[k - 1]);
        EXPECT_EQ(D(k)->lDoc.back(), "scans -> files, eliminating A (a)");
        EXPECT_EQ(D(k)->name, "f");
        for (const CScan& s : D(k)->VS)
            EXPECT_EQ(s.z.size(), 2u);
    }
}

TEST_F(ManipSca, MsbEndsAtAFileWithoutZ)
{
    add_loaded(abc({{1, 5, 7}}));
    add_loaded(support::MakeData({.name = "noz", .points = 2}));
    add_loaded(abc({{1, 5, 7}}));
    const std::string out = typed("", NManip::ScaBreak);
    EXPECT_NE(out.find("! invalid operation / no z coordinate\n"), std::string::npos);
    EXPECT_EQ(count(), 4u);
    // The first file is done and its result, number 3, is selected. The file without z ends the
    // command, so the good third file is not reached.
    EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{3});
}

// ---------------------------------------------------------------------- ms*

TEST_F(ManipSca, MsSpawnRepeatsAllScans)
{
    add_loaded(support::MakeData({.name = "f", .scans = 2, .points = 2, .z = {CCoord("T", "K")}}));
    EXPECT_EQ(typed("3\n", NManip::ScaSpawn), "output will have how many copies of input scan [2] ? ");
    const COld* f = D(1);
    EXPECT_EQ(znames(1), (std::vector<std::string>{"T", "no-in-spawn"}));
    EXPECT_EQ(f->ZCo[1].unit, "");
    // The copies follow one another as whole blocks: the added last coordinate holds the copy
    // number and changes slowest, while T runs through 0, 1 within each copy.
    EXPECT_EQ(zvalues(*D(1)), (std::vector<V>{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}}));
    EXPECT_EQ(firsts(1), (V{0, 10, 0, 10, 0, 10}));
    EXPECT_TRUE(f->lDoc.empty());
}

TEST_F(ManipSca, MsSpawnQuitsAndRefuses)
{
    add_loaded(support::MakeData({.name = "f", .scans = 2, .points = 2}));
    for (const char* n : {"0\n", "-4\n"}) {
        typed(n, NManip::ScaSpawn);
        EXPECT_EQ(count(), 1u);
        // An answer below 1 quits without being stored, so the next question still offers 2.
        EXPECT_EQ(NManip::sca_answers.njj, 2);
        EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{0});
    }
    // 2000000000 copies of 2 scans with 2 points each would be 8000000000 points, which is more
    // than the limit and also more than 32 bits can count. The request has to be refused before
    // anything is allocated.
    const std::string out = typed("2000000000\n", NManip::ScaSpawn);
    EXPECT_EQ(out,
              "output will have how many copies of input scan [2] ? ! 2000000000 copies of file 0 are too "
              "many: a file holds at most 100000000 points\n");
    EXPECT_EQ(count(), 1u);
    EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{0});
}

// A file without scans has nothing to copy, however many copies are asked:
// the copy gets the new z coordinate and no scans, at once.
TEST_F(ManipSca, MsSpawnOfAFileWithoutScans)
{
    add_loaded(support::MakeData({.name = "e", .scans = 0, .points = 0, .z = {CCoord("T", "K")}}));
    // The largest 32-bit int passes the limit here because zero scans times any number of copies
    // is zero points. The answer is stored as the next default.
    typed("2147483647\n", NManip::ScaSpawn);
    ASSERT_EQ(count(), 2u);
    EXPECT_EQ(znames(1), (std::vector<std::string>{"T", "no-in-spawn"}));
    EXPECT_EQ(D(1)->nScan(), 0u);
    EXPECT_EQ(NManip::sca_answers.njj, 2147483647);
}

// ---------------------------------------------------------------------- msx

TEST_F(ManipSca, MsxExchangesXWithTheLastZ)
{
    // z (T, E): T 10 10 20 20, E 1 2 1 2; x 0 1; y 10 j + i
    add_loaded(support::MakeData({.name = "f",
                                  .x = CCoord("t", "s"),
                                  .scans = 4,
                                  .points = 2,
                                  .z = {CCoord("T", "K"), CCoord("E", "meV")},
                                  .zs = {{10, 1}, {10, 2}, {20, 1}, {20, 2}}}));
    // Neighbouring scans with equal z apart from the last form a group: T = 10 gives scans 0-1 and
    // T = 20 scans 2-3. Each group yields one scan per different old x, and its points are the old
    // scans, placed at their E.
    const std::string out = typed("", NManip::ScaExch);
    EXPECT_EQ(out, "exchanging x=t (s) against z1=E (meV)\n"
                   "group of scans 0 .. 1 has 2 different x\n"
                   "group of scans 2 .. 3 has 2 different x\n");
    const COld* f = D(1);
    EXPECT_EQ(f->xco, CCoord("E", "meV"));
    EXPECT_EQ(f->ZCo[1], CCoord("t", "s"));
    EXPECT_EQ(f->lDoc.back(), "exchanging x=t (s) against z1=E (meV)");
    ASSERT_EQ(f->nScan(), 4u);
    EXPECT_EQ(zvalues(*D(1)), (std::vector<V>{{10, 0}, {10, 1}, {20, 0}, {20, 1}}));
    // The new scan at t = 0 in the first group takes the first point of scans 0 and 1, hence 0 and
    // 10; the one at t = 1 takes their second points, 1 and 11.
    const std::vector<V> y = {{0, 10}, {1, 11}, {20, 30}, {21, 31}};
    for (unsigned j = 0; j < 4; ++j) {
        V x;
        f->VS[j].x.AsVec(&x);
        EXPECT_EQ(x, (V{1, 2})) << j;
        EXPECT_EQ(f->VS[j].y, y[j]) << j;
    }
}

TEST_F(ManipSca, MsxTakesEachXOnceAndSkipsScansWithoutIt)
{
    // one run (one z coordinate); scan 0 x 0 1 1, scan 1 x 2 1
    COld in =
        support::MakeData({.name = "f", .ys = {{5, 6, 7}, {8, 9}}, .z = {CCoord("n", "")}, .zs = {{3}, {4}}});
    // The x value 1 occurs twice in this scan and the next scan runs downwards, so the different x
    // values have to be collected and sorted: 0, 1, 2.
    in.VS[0].x = CGrid(V{0, 1, 1});
    in.VS[1].x = CGrid(V{2, 1});
    add_loaded(in);
    EXPECT_NE(typed("", NManip::ScaExch).find("group of scans 0 .. 1 has 3 different x\n"),
              std::string::npos);
    const COld* f = D(1);
    ASSERT_EQ(f->nScan(), 3u);
    EXPECT_EQ(zvalues(*D(1)), (std::vector<V>{{0}, {1}, {2}}));
    EXPECT_EQ(f->VS[0].y, (V{5}));
    // At x = 1 scan 0 contributes 6, its first match, and the 7 at the repeated x is dropped; scan
    // 1 contributes 9. At x = 0 and x = 2 one of the scans has no such point, so the new scan has
    // a single value.
    EXPECT_EQ(f->VS[1].y, (V{6, 9}));
    EXPECT_EQ(f->VS[2].y, (V{8}));
    V x;
    f->VS[1].x.AsVec(&x);
    EXPECT_EQ(x, (V{3, 4}));
}

TEST_F(ManipSca, MsxRefusals)
{
    add_loaded(support::MakeData({.name = "noz", .points = 2}));
    EXPECT_EQ(typed("", NManip::ScaExch), "! no input z coordinate\n");
    EXPECT_EQ(count(), 1u);
    SetUp();
    add_loaded(support::MakeData({.name = "e", .x = CCoord("t", ""), .scans = 0, .z = {CCoord("T", "K")}}));
    // The heading is printed before the scans are looked at, so it appears even though no file is
    // added.
    EXPECT_EQ(typed("", NManip::ScaExch), "exchanging x=t against z0=T (K)\nno scans in file\n");
    EXPECT_EQ(count(), 1u);
}

// --------------------------------------------------------------- mso, msoz

TEST_F(ManipSca, MsoAndMsozSortScans)
{
    add_loaded(abc({{3, 0, 0}, {1, 9, 0}, {2, 0, 0}, {1, 2, 0}}));
    typed("z0\n", NManip::ScaSortByExpr);
    V z0;
    for (const V& z : zvalues(*D(1)))
        z0.push_back(z[0]);
    EXPECT_EQ(z0, (V{1, 1, 2, 3}));
    EXPECT_EQ(D(1)->lDoc.back(), "mso according to z0");
    // Each command selects its own output, so the input must be selected again before the next
    // sort.
    select("0");
    typed("", NManip::ScaSortByZ);
    // msoz compares the coordinates in turn: the two scans with z0 = 1 are ordered by z1, 2 before
    // 9. The first y values show that the data moved along with the z values.
    EXPECT_EQ(zvalues(*D(2)), (std::vector<V>{{1, 2, 0}, {1, 9, 0}, {2, 0, 0}, {3, 0, 0}}));
    EXPECT_EQ(firsts(2), (V{30, 10, 20, 0}));
    // Sorting by z adds no doc line, whereas sorting by an expression does.
    EXPECT_EQ(D(2)->lDoc, D(0)->lDoc);
    select("0");
    typed("-j\n", NManip::ScaSortByExpr);
    EXPECT_EQ(firsts(3), (V{30, 20, 10, 0}));
}

TEST_F(ManipSca, MsozPutsValuesThatAreNotNumbersLast)
{
    std::vector<V> z;
    // Every third scan from 0 on is NAN, 14 of 40. The other 26 values fall with j, so the sort
    // has to reverse them. NAN compares false with everything, so a plain less-than would not give
    // a consistent order.
    for (unsigned j = 0; j < 40; ++j)
        z.push_back({j % 3 ? double(40 - j) : NAN, 0, 0});
    add_loaded(abc(z));
    typed("", NManip::ScaSortByZ);
    const std::vector<V> out = zvalues(*D(1));
    ASSERT_EQ(out.size(), 40u);
    for (unsigned j = 1; j < 26; ++j)
        EXPECT_LT(out[j - 1][0], out[j][0]) << j;
    for (unsigned j = 26; j < 40; ++j)
        EXPECT_TRUE(std::isnan(out[j][0])) << j;
}

TEST_F(ManipSca, MsoQuitsEndsAndAppends)
{
    add_loaded(abc({{3, 0, 0}, {1, 9, 0}}));
    add_loaded(abc({{3, 0, 0}}));
    // The typed answer is a single backslash, the explicitly empty answer, which quits here
    // without a message.
    EXPECT_EQ(typed("\\\n", NManip::ScaSortByExpr), "Sort spectra according to ");
    EXPECT_NE(typed("z0+\n", NManip::ScaSortByExpr).find("! invalid expression\n"), std::string::npos);
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(NOlm::FSel.V, (std::vector<unsigned>{0, 1}));
    // scan 1 of the file exists in the first file only
    EXPECT_NE(typed("z0[k,1]\n", NManip::ScaSortByExpr).find("out of range"), std::string::npos);
    EXPECT_EQ(count(), 3u);
    EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{2});
    select("0");
    NOlm::overwrite = true;
    typed("z0\n", NManip::ScaSortByExpr);
    // With the overwrite flag set the result is still appended, as file 3, and the input stays
    // selected beside it.
    EXPECT_EQ(NOlm::FSel.V, (std::vector<unsigned>{0, 3}));
}

TEST_F(ManipSca, ScanCommandsPassOverCurveFiles)
{
    add_loaded(abc({{3, 0, 0}, {1, 9, 0}}));
    // The curve file has a z coordinate too, so it is passed over for holding curves and not for
    // lacking z.
    add(support::MakeCurve({.name = "c", .npar = 1, .z = {CCoord("A", "")}}));
    typed("", NManip::ScaSortByZ);
    EXPECT_EQ(count(), 3u);
    EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{2});
    NOlm::overwrite = true;
    select("0,1");
    typed("", NManip::ScaBreak);
    // A is 3 and 1 in file 0, so msb adds two files to the three. The input stays as it was in
    // spite of the overwrite flag.
    EXPECT_EQ(count(), 5u);
    EXPECT_TRUE(D(0)->as_on_disk);
}

} // namespace
