// Expression-driven edits and listings: ox, oy, oz<n>, oz+, md, mr, dp, dy,
// in copy and in overwrite mode, with their refusals and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "commands.h"
#include "coord.h"
#include "expr.h"
#include "func.h"
#include "grid.h"
#include "list.h"
#include "olm.h"
#include "opr.h"
#include "readln.h"
#include "rng.h"
#include "scan.h"
#include "support/capture.h"
#include "support/files.h"
#include "support/fixture.h"

namespace {

std::vector<unsigned> sel_old() { return NOlm::FSelOld.V; }

// The online files of every test:
//  0: data, x "E" (meV) on the linear grid 0..3, y "I" (cts), z "T" (K);
//     scan 0: y 1 2 3 4, T 10; scan 1: y 5 6 7 8, T 20.
//  1: data, x "E" (meV) on the linear grid 0..2, y "I" (cts), no z; one
//     scan: y 2 4 6.
//  2: curve p0*x, parameter sets p0 = 1, 2, 3 (z 0, 1, 2).
// Files 0 and 1 are marked as on disk; files 0 and 1 are selected. Every
// test starts without remembered answers (SetUp, called again within a
// test, keeps them).
class Opr : public support::OnlineFiles {
  protected:
    Opr() { NOperate::opr_answers = {}; }
    void SetUp() override
    {
        // The remembered answers survive a SetUp within a test.
        const NOperate::OprAnswers kept = NOperate::opr_answers;
        OnlineFiles::SetUp();
        NOperate::opr_answers = kept;
        const CCoord E("E", "meV"), I("I", "cts");
        add_loaded(support::MakeData({.name = "a",
                                      .x = E,
                                      .y = I,
                                      .ys = {{1, 2, 3, 4}, {5, 6, 7, 8}},
                                      .z = {CCoord("T", "K")},
                                      .zs = {{10}, {20}}}));
        add_loaded(support::MakeData({.name = "b", .x = E, .y = I, .ys = {{2, 4, 6}}}));
        add(support::MakeCurve({.name = "c",
                                .expr = "p0*x",
                                .ps = {{1}, {2}, {3}},
                                .x = CCoord(),
                                .y = CCoord(),
                                .z = {CCoord("n", "")},
                                .kd = 0}));
        select("0,1");
    }

    // The messages of one evaluation at (k, j, i).
    static std::string messages_of(const std::string& expr, unsigned k, unsigned j, unsigned i)
    {
        CTree T;
        EXPECT_EQ(user_xaxparse(expr.c_str(), &T), 0);
        double v;
        int rc = 0;
        const std::string out = support::Capture([&] { rc = T.tree_val(&v, NOlm::MOM[k].P(), k, j, i); }).out;
        EXPECT_NE(rc, 0);
        return out;
    }
    // The messages of naming the result of expr in file k.
    static std::string coord_messages_of(const std::string& expr, unsigned k)
    {
        CTree T;
        EXPECT_EQ(user_xaxparse(expr.c_str(), &T), 0);
        CCoord co;
        return support::Capture([&] { T.coord(&co, NOlm::MOM[k].P(), k); }).out;
    }
};

// ------------------------------------------------------------- ox, oy, oz<n>

TEST_F(Opr, PointwiseInCopyModeAddsChangedCopiesAsTheNewSelection)
{
    struct Case {
        const char* lhs;
        const char* expr;
        const char* doc;
        std::vector<double> x0, y0, y1;
        std::vector<double> z; // z0 of both scans of file 0
    };
    const Case cases[] = {
        {"y", "y*2", "y := y*2", {0, 1, 2, 3}, {2, 4, 6, 8}, {10, 12, 14, 16}, {10, 20}},
        {"x", "x+j", "x := x+j", {0, 1, 2, 3}, {1, 2, 3, 4}, {5, 6, 7, 8}, {10, 20}},
        {"z0", "z0+j", "z0 := z0+j", {0, 1, 2, 3}, {1, 2, 3, 4}, {5, 6, 7, 8}, {10, 21}},
        // other scans and points of the input: the old values
        {"y", "y[k,0,i]*10", "y := y[k,0,i]*10", {0, 1, 2, 3}, {10, 20, 30, 40}, {10, 20, 30, 40}, {10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lhs + std::string(" ") + c.expr);
        SetUp();
        select("0");
        typed(std::string(c.expr) + "\n", [&] { NOperate::Pointwise(c.lhs); });
        ASSERT_EQ(NOlm::MOM.size(), 4u);
        EXPECT_EQ(sel(), std::vector<unsigned>{3});
        EXPECT_EQ(sel_old(), std::vector<unsigned>{0});
        const COld* out = D(3);
        EXPECT_EQ(out->lDoc.back(), c.doc);
        EXPECT_FALSE(out->as_on_disk);
        EXPECT_EQ(xs(out->VS[0]), c.x0);
        EXPECT_EQ(out->VS[0].y, c.y0);
        EXPECT_EQ(out->VS[1].y, c.y1);
        EXPECT_EQ(out->VS[0].z[0], c.z[0]);
        EXPECT_EQ(out->VS[1].z[0], c.z[1]);
        // the input is untouched
        EXPECT_EQ(D(0)->VS[0].y, (std::vector<double>{1, 2, 3, 4}));
        EXPECT_EQ(D(0)->lDoc.size(), 0u);
        EXPECT_TRUE(D(0)->as_on_disk);
    }
}

TEST_F(Opr, PointwiseNamesTheCoordinateItReplaces)
{
    typed("y*2\n", [] { NOperate::Pointwise("y"); });
    EXPECT_EQ(D(3)->yco, CCoord("I*2", "cts*"));
    EXPECT_EQ(D(3)->xco, CCoord("E", "meV"));
    select("0");
    typed("x*x\n", [] { NOperate::Pointwise("x"); });
    EXPECT_EQ(NOlm::MOM.back().D()->xco, CCoord("E*E", "meV*meV"));
    select("0");
    typed("z0*2\n", [] { NOperate::Pointwise("z0"); });
    EXPECT_EQ(NOlm::MOM.back().D()->ZCo[0], CCoord("T*2", "K*"));
}

TEST_F(Opr, OxLeavesExplicitGridsAlsoWhenEquidistant)
{
    select("1");
    typed("x*2\n", [] { NOperate::Pointwise("x"); });
    const CGrid& g = D(3)->VS[0].x;
    EXPECT_EQ(g.kind, CGrid::_VEC);
    EXPECT_EQ(g.v, (std::vector<double>{0, 2, 4}));
    EXPECT_EQ(D(3)->VS[0].y, (std::vector<double>{2, 4, 6}));
}

TEST_F(Opr, PointwiseInOverwriteModeChangesTheFilesInPlace)
{
    NOlm::overwrite = true;
    // Scan 1 reads scan 0 after its change; within a scan, every point sees
    // the old values.
    typed("y[k,0,i]*10+y[k,j,0]\n", [] { NOperate::Pointwise("y"); });
    EXPECT_EQ(NOlm::MOM.size(), 3u);
    EXPECT_EQ(sel(), (std::vector<unsigned>{0, 1}));
    EXPECT_EQ(D(0)->VS[0].y, (std::vector<double>{11, 21, 31, 41}));
    EXPECT_EQ(D(0)->VS[1].y, (std::vector<double>{115, 215, 315, 415}));
    EXPECT_EQ(D(1)->VS[0].y, (std::vector<double>{22, 42, 62}));
    for (unsigned k : {0u, 1u}) {
        EXPECT_FALSE(D(k)->as_on_disk) << k;
        EXPECT_EQ(D(k)->lDoc, std::vector<std::string>{"y := y[k,0,i]*10+y[k,j,0]"});
    }
}

TEST_F(Opr, PointwiseRefusalsChangeNothing)
{
    struct Case {
        const char* lhs;
        const char* input;
        bool asked;      // "Function ? " shown
        const char* out; // printed after the prompt
    };
    const Case cases[] = {
        {"z", "y\n", false, "! invalid left-hand side z\n"},
        {"x5", "y\n", false, "! invalid left-hand side x5\n"},
        {"zz", "y\n", false, "! invalid left-hand side zz\n"},
        {"y", "\\\n", true, ""},
        {"y", "y*(\n", true, "xaxerror: syntax error\n! invalid expression\n"},
    };
    for (const Case& c : cases) {
        for (bool ow : {false, true}) {
            SCOPED_TRACE(c.lhs + std::string(" ") + c.input + (ow ? " in place" : ""));
            SetUp();
            NOlm::overwrite = ow;
            const std::string out = typed(c.input, [&] { NOperate::Pointwise(c.lhs); });
            EXPECT_EQ(out, (c.asked ? "Function ? " : "") + std::string(c.out));
            EXPECT_EQ(NOlm::MOM.size(), 3u);
            EXPECT_EQ(sel(), (std::vector<unsigned>{0, 1}));
            EXPECT_TRUE(sel_old().empty());
            EXPECT_TRUE(D(0)->as_on_disk);
            EXPECT_TRUE(D(0)->lDoc.empty());
        }
    }
}

TEST_F(Opr, PointwiseOnAMissingZStopsAtThatFile)
{
    // File 0 has z0, file 1 has none: file 0 is done, file 1 ends the command.
    std::string out = typed("z0*2\n", [] { NOperate::Pointwise("z0"); });
    EXPECT_NE(out.find("no such z coordinate to operate onto\n"), std::string::npos) << out;
    ASSERT_EQ(NOlm::MOM.size(), 4u);
    EXPECT_EQ(sel(), std::vector<unsigned>{3});
    EXPECT_EQ(D(3)->VS[1].z[0], 40);

    // The new coordinate is named first, so its messages come before.
    for (const char* expr : {"1", "z5*2"}) {
        SCOPED_TRACE(expr);
        SetUp();
        select("0");
        out = typed(std::string(expr) + "\n", [] { NOperate::Pointwise("z3"); });
        EXPECT_EQ(out, "Function ? " + coord_messages_of(expr, 0) + "no such z coordinate to operate onto\n");
        EXPECT_EQ(NOlm::MOM.size(), 3u);
        EXPECT_TRUE(sel().empty());
        EXPECT_TRUE(D(0)->lDoc.empty());
    }
    EXPECT_NE(coord_messages_of("z5*2", 0), "");

    // In place, the file keeps its doc line and is no longer as on disk.
    SetUp();
    select("0");
    NOlm::overwrite = true;
    typed("1\n", [] { NOperate::Pointwise("z3"); });
    EXPECT_EQ(D(0)->lDoc, std::vector<std::string>{"z3 := 1"});
    EXPECT_FALSE(D(0)->as_on_disk);
    EXPECT_EQ(D(0)->VS[0].z, std::vector<double>{10});
}

TEST_F(Opr, PointwiseFailureAddsNoHalfBuiltFile)
{
    // Scan 0 reads its own points, scan 1 reads beyond its end.
    const std::string expr = "2*y[k,j,i+j*4]";
    std::string out = typed(expr + "\n", [&] { NOperate::Pointwise("y"); });
    EXPECT_NE(out.find(messages_of(expr, 0, 1, 0)), std::string::npos) << out;
    EXPECT_EQ(NOlm::MOM.size(), 3u);
    EXPECT_TRUE(sel().empty());
    EXPECT_EQ(sel_old(), (std::vector<unsigned>{0, 1}));

    // Files done before the failing one stay added and selected.
    SetUp();
    select("1,0");
    typed(expr + "\n", [&] { NOperate::Pointwise("y"); });
    ASSERT_EQ(NOlm::MOM.size(), 4u);
    EXPECT_EQ(sel(), std::vector<unsigned>{3});
    EXPECT_EQ(D(3)->name, "b");

    // In place: scans before the failing one are changed, each one whole.
    SetUp();
    select("0");
    NOlm::overwrite = true;
    typed(expr + "\n", [&] { NOperate::Pointwise("y"); });
    EXPECT_EQ(D(0)->VS[0].y, (std::vector<double>{2, 4, 6, 8}));
    EXPECT_EQ(D(0)->VS[1].y, (std::vector<double>{5, 6, 7, 8}));
    EXPECT_EQ(D(0)->lDoc, std::vector<std::string>{"y := " + expr});
    EXPECT_FALSE(D(0)->as_on_disk);
}

TEST_F(Opr, PointwiseAndNewZPassOverCurveFiles)
{
    for (bool newz : {false, true}) {
        SetUp();
        select("2");
        typed("1\n", [&] {
            if (newz)
                NOperate::NewZ();
            else
                NOperate::Pointwise("y");
        });
        EXPECT_EQ(NOlm::MOM.size(), 3u);
        EXPECT_TRUE(sel().empty());
        EXPECT_EQ(sel_old(), std::vector<unsigned>{2});
    }
}

// -------------------------------------------------------------------- oz+

TEST_F(Opr, NewZAppendsANamedZCoordinate)
{
    typed("j*z0[k,0]\n", [] { NOperate::NewZ(); });
    // file 1 has no z0: the failure ends the command after file 0
    ASSERT_EQ(NOlm::MOM.size(), 4u);
    const COld* out = D(3);
    EXPECT_EQ(out->lDoc.back(), "new z := j*z0[k,0]");
    ASSERT_EQ(out->nZ(), 2u);
    EXPECT_EQ(out->ZCo[1], CCoord("j*T", "*K"));
    EXPECT_EQ(out->VS[0].z, (std::vector<double>{10, 0}));
    EXPECT_EQ(out->VS[1].z, (std::vector<double>{20, 10}));
    EXPECT_EQ(sel(), std::vector<unsigned>{3});
    EXPECT_EQ(D(0)->nZ(), 1u);

    SetUp();
    NOlm::overwrite = true;
    typed("nj+j\n", [] { NOperate::NewZ(); });
    EXPECT_EQ(NOlm::MOM.size(), 3u);
    EXPECT_EQ(sel(), (std::vector<unsigned>{0, 1}));
    EXPECT_EQ(D(0)->VS[1].z, (std::vector<double>{20, 3}));
    EXPECT_EQ(D(1)->VS[0].z, std::vector<double>{1});
    EXPECT_EQ(D(1)->ZCo[0].name, "#scans+j");
    for (unsigned k : {0u, 1u}) {
        EXPECT_FALSE(D(k)->as_on_disk);
        EXPECT_EQ(D(k)->lDoc, std::vector<std::string>{"new z := nj+j"});
    }
}

TEST_F(Opr, NewZFailureLeavesEveryScanWithOneValuePerCoordinate)
{
    // y[k,j,3+j] fails in scan 1 of file 0.
    for (bool ow : {false, true}) {
        SetUp();
        select("0");
        NOlm::overwrite = ow;
        const std::string out = typed("y[k,j,3+j]\n", [] { NOperate::NewZ(); });
        EXPECT_NE(out.find("! ref(point) out of range"), std::string::npos) << out;
        EXPECT_EQ(NOlm::MOM.size(), 3u);
        EXPECT_EQ(D(0)->nZ(), 1u);
        for (const CScan& s : D(0)->VS)
            EXPECT_EQ(s.z.size(), 1u);
        // Nothing changed, so the file is still as on disk.
        EXPECT_TRUE(D(0)->as_on_disk);
        EXPECT_TRUE(D(0)->lDoc.empty());
    }
    const std::string out = typed("\\\n", [] { NOperate::NewZ(); });
    EXPECT_EQ(out, "Function ? ");
    EXPECT_EQ(sel(), std::vector<unsigned>{0});
}

// ----------------------------------------------------------------- md, mr

TEST_F(Opr, SelectKeepsPointsByTheCondition)
{
    struct Case {
        bool del;
        const char* expr;
        std::vector<double> x0, y0, x1;
        CGrid::GridTyp kind0;
    };
    const Case cases[] = {
        {true, "x>1", {0, 1}, {1, 2}, {0, 1}, CGrid::_LIN},
        {false, "x>1", {2, 3}, {3, 4}, {2, 3}, CGrid::_LIN},
        {false, "x!=1", {0, 2, 3}, {1, 3, 4}, {0, 2, 3}, CGrid::_VEC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        SetUp();
        select("0");
        const std::string out = typed(std::string(c.expr) + "\n", [&] { NOperate::Select(c.del); });
        EXPECT_NE(out.find(".. operate on file 0\n"), std::string::npos) << out;
        ASSERT_EQ(NOlm::MOM.size(), 4u);
        const COld* o = D(3);
        EXPECT_EQ(o->lDoc.back(), (c.del ? "delete " : "retain ") + std::string(c.expr));
        ASSERT_EQ(o->nScan(), 2u);
        EXPECT_EQ(xs(o->VS[0]), c.x0);
        EXPECT_EQ(o->VS[0].y, c.y0);
        EXPECT_EQ(xs(o->VS[1]), c.x1);
        EXPECT_EQ(o->VS[0].x.kind, c.kind0);
        EXPECT_EQ(o->VS[1].z, std::vector<double>{20});
        EXPECT_EQ(sel(), std::vector<unsigned>{3});
    }

    // A value that is not a number counts as nonzero.
    SetUp();
    select("1");
    D(1)->VS[0].y = {0, std::nan(""), 6};
    typed("y\n", [] { NOperate::Select(false); });
    ASSERT_EQ(NOlm::MOM.size(), 4u);
    EXPECT_EQ(xs(D(3)->VS[0]), (std::vector<double>{1, 2}));
    EXPECT_TRUE(std::isnan(D(3)->VS[0].y[0]));
}

TEST_F(Opr, SelectDropsEmptyScansAndFiles)
{
    // md j==0: scan 0 of file 0 goes; file 1 (one scan) has nothing left.
    std::string out = typed("j==0\n", [] { NOperate::Select(true); });
    EXPECT_NE(out.find(".. operate on file 0\n.. operate on file 1\nno data point left\n"), std::string::npos)
        << out;
    ASSERT_EQ(NOlm::MOM.size(), 4u);
    ASSERT_EQ(D(3)->nScan(), 1u);
    EXPECT_EQ(D(3)->VS[0].z, std::vector<double>{20});
    EXPECT_EQ(sel(), std::vector<unsigned>{3});

    SetUp();
    out = typed("0\n", [] { NOperate::Select(false); });
    EXPECT_EQ(out, "Retain [j==0] ? .. operate on file 0\nno data point left\n"
                   ".. operate on file 1\nno data point left\n");
    EXPECT_EQ(NOlm::MOM.size(), 3u);
    EXPECT_TRUE(sel().empty());
}

TEST_F(Opr, SelectOnCurveFilesKeepsWholeParameterSets)
{
    select("2");
    typed("p0>=2\n", [] { NOperate::Select(false); });
    ASSERT_EQ(NOlm::MOM.size(), 4u);
    const COlc* o = C(3);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->nScan(), 2u);
    EXPECT_EQ(o->VC[0].P, std::vector<double>{2});
    EXPECT_EQ(o->VC[1].z, std::vector<double>{2});
    EXPECT_EQ(o->expr, "p0*x");
    EXPECT_EQ(o->lDoc.back(), "retain p0>=2");
}

TEST_F(Opr, SelectInOverwriteModeStillAddsButKeepsTheSelection)
{
    NOlm::overwrite = true;
    typed("x>1\n", [] { NOperate::Select(true); });
    EXPECT_EQ(NOlm::MOM.size(), 5u);
    EXPECT_EQ(sel(), (std::vector<unsigned>{0, 1, 3, 4}));
    EXPECT_TRUE(D(0)->as_on_disk);
    EXPECT_EQ(D(0)->VS[0].y.size(), 4u);
}

TEST_F(Opr, SelectRemembersOneExpressionForBoth)
{
    typed("x>2\n", [] { NOperate::Select(true); });
    select("0");
    // mr offers md's answer; an empty answer takes it
    std::string out = typed("\n", [] { NOperate::Select(false); });
    EXPECT_EQ(out.rfind("Retain [x>2] ? ", 0), 0u) << out;
    EXPECT_EQ(NOlm::MOM.back().D()->lDoc.back(), "retain x>2");

    // an unparsable answer stays remembered; it changes nothing
    select("0");
    out = typed("x>(\n", [] { NOperate::Select(true); });
    EXPECT_NE(out.find("! invalid expression\n"), std::string::npos);
    EXPECT_EQ(sel(), std::vector<unsigned>{0});
    const size_t n = NOlm::MOM.size();
    out = typed("\\\n", [] { NOperate::Select(true); });
    EXPECT_EQ(out, "Delete [x>(] ? ");
    // the explicitly empty answer ends silently and is remembered too
    out = typed("x<9\n", [] { NOperate::Select(true); });
    EXPECT_EQ(out.rfind("Delete [] ? ", 0), 0u) << out;
    EXPECT_EQ(NOlm::MOM.size(), n); // x<9 holds everywhere: nothing left
}

TEST_F(Opr, SelectFailureAddsNothingForThatFile)
{
    const std::string expr = "y[k,j,i+1]>0";
    const std::string out = typed(expr + "\n", [&] { NOperate::Select(true); });
    EXPECT_NE(out.find(".. operate on file 0\n" + messages_of(expr, 0, 0, 3)), std::string::npos) << out;
    EXPECT_EQ(out.find(".. operate on file 1"), std::string::npos);
    EXPECT_EQ(NOlm::MOM.size(), 3u);
    EXPECT_TRUE(sel().empty());
}

// ----------------------------------------------------------------- dp, dy

// What a listing prints after its question.
std::string after_prompt(const std::string& out)
{
    const size_t p = out.find("] ? ");
    return p == std::string::npos ? out : out.substr(p + 4);
}

// One row of a listing: the point number, the scans, and per scan the
// value or values in the listing's number format.
std::string row(int i, const std::string& scans, const std::vector<double>& vals)
{
    char buf[64];
    std::string text;
    for (double v : vals) {
        std::snprintf(buf, sizeof buf, "%- 12.5g", v);
        text += (text.empty() ? "" : " ") + std::string(buf);
    }
    std::snprintf(buf, sizeof buf, "%5i", i);
    return buf + (" [" + scans + "] ") + text + "\n";
}

TEST_F(Opr, ShowListsPointsByPointNumber)
{
    // File 0 with a third scan of 6 points: rows 4 and 5 list only it.
    D(0)->VS.push_back(CScan(CGrid(6, 0.0, 0.5), {9, 8, 7, 6, 5, 4}, {30}));
    select("0");
    std::string out = typed("y>3.5\n", [] { NOperate::Show("y"); });
    EXPECT_EQ(after_prompt(out), row(0, "1 2", {5, 9}) + row(1, "1 2", {6, 8}) + row(2, "1 2", {7, 7}) +
                                     row(3, "0 1 2", {4, 8, 6}) + row(4, "2", {5}) + row(5, "2", {4}));
    out = typed("i==1\n", [] { NOperate::Show("xy"); });
    EXPECT_EQ(out, "Show if [y>3.5] ? " + row(1, "0 1 2", {1, 2, 1, 6, 0.5, 8}));
    // The layout itself, once written out.
    EXPECT_EQ(row(1, "0 2", {0.5, 8}), "    1 [0 2]  0.5          8          \n");
    // Neither the selection nor the files change.
    EXPECT_EQ(NOlm::MOM.size(), 3u);
    EXPECT_EQ(sel(), std::vector<unsigned>{0});
    EXPECT_TRUE(sel_old().empty());
}

TEST_F(Opr, ShowHeadsEachFileWhenSeveralAreSelected)
{
    // A data file and a curve file: the curve file counts, but is not listed.
    select("1,2");
    std::string out = typed("x==1\n", [] { NOperate::Show("xy"); });
    EXPECT_EQ(after_prompt(out), ".. file 1:\n" + row(1, "0", {1, 4}));
    // The explicitly empty answer lists every point; the next default is 1.
    select("1");
    out = typed("\\\n", [] { NOperate::Show("y"); });
    EXPECT_EQ(out, "Show if [x==1] ? " + row(0, "0", {2}) + row(1, "0", {4}) + row(2, "0", {6}));
    out = typed("x>(\n", [] { NOperate::Show("y"); });
    EXPECT_EQ(out, "Show if [1] ? xaxerror: syntax error\n! invalid expression\n");
}

TEST_F(Opr, ShowFailurePrintsTheRowsBeforeItThenItsMessages)
{
    // Scan 0 has 4 points, scan 1 only 3: the walk over point numbers meets
    // the end of scan 1 (at point 2) before that of scan 0. File 1 is not
    // reached.
    D(0)->VS[1] = CScan(CGrid(3, 0.0, 1.0), {5, 6, 7}, {20});
    const std::string expr = "y[k,j,i+1]>0";
    const std::string out = typed(expr + "\n", [&] { NOperate::Show("y"); });
    EXPECT_EQ(after_prompt(out),
              ".. file 0:\n" + row(0, "0 1", {1, 5}) + row(1, "0 1", {2, 6}) + messages_of(expr, 0, 1, 2));
}

TEST_F(Opr, ShowDrawsRandomNumbersInTheOrderOfTheListing)
{
    // Point numbers outside, scans inside: the draws of a copy of the
    // generator, taken in that order, tell which points are listed. The
    // draw may also pick the point a condition reads (y[k,j,0] is 1 or 5,
    // y[k,j,2] 3 or 7, y[k,j,3] 4 or 8).
    struct Case {
        const char* cond;
        bool (*holds)(double u, const CScan& s);
    } cases[] = {
        {"ran(0,1)<0.5", [](double u, const CScan&) { return u < 0.5; }},
        {"y[k,j,min(ran(0,4),3)]>y[k,j,0]+1.5",
         [](double u, const CScan& s) {
             const unsigned i = static_cast<unsigned>(std::min(u * 4, 3.0) + 0.5);
             return s.y[i] > s.y[0] + 1.5;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cond);
        NRNG::uniform();
        gsl_rng* twin = gsl_rng_clone(NRNG::r);
        std::string want;
        for (int i = 0; i < 4; ++i) {
            std::string scans;
            std::vector<double> vals;
            for (unsigned j = 0; j < 2; ++j)
                if (c.holds(gsl_rng_uniform(twin), D(0)->VS[j])) {
                    scans += (scans.empty() ? "" : " ") + std::to_string(j);
                    vals.push_back(D(0)->VS[j].y[i]);
                }
            if (!scans.empty())
                want += row(i, scans, vals);
        }
        gsl_rng_free(twin);
        select("0");
        const std::string out = typed(std::string(c.cond) + "\n", [] { NOperate::Show("y"); });
        EXPECT_EQ(after_prompt(out), want);
    }
}

// -------------------------------------------------------------- command words

TEST_F(Opr, CommandWordsReachTheirHandlers)
{
    struct Case {
        const char* word;
        size_t files; // online files afterwards
        bool marked;  // file 0 still as on disk
    };
    const Case cases[] = {
        {"oy", 5, true},  {"=oy", 3, false},  {"oz0", 4, true}, {"=oz0", 3, false}, {"ox", 5, true},
        {"oz+", 5, true}, {"=oz+", 3, false}, {"md", 3, true},  {"mr", 5, true},    {"=mr", 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        SetUp();
        typed("1\n", [&] { NCommands::Turn(c.word); });
        EXPECT_EQ(NOlm::MOM.size(), c.files);
        EXPECT_EQ(D(0)->as_on_disk, c.marked);
        EXPECT_FALSE(NOlm::overwrite);
    }
    SetUp();
    EXPECT_EQ(typed("", [] { NCommands::Turn("ozz"); }), "! invalid left-hand side zz\n");
}

} // namespace
