// Reductions of scans to points: the frame shared by oi, oixy and oio (the
// last z coordinate as the running variable, a new output scan where the
// next-to-last z value changes), the properties of oio, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coord.h"
#include "grid.h"
#include "list.h"
#include "olm.h"
#include "opr.h"
#include "scan.h"
#include "support/fixture.h"

namespace {

// Small hand-made files are put online, prepared answers are passed through typed() to a reduction
// command, and the appended file, the selection and the printed text are compared with what the
// input implies. The helpers build files whose y values reveal their scan and point, so a wrong
// pick shows up as a wrong number. IntOldEval goes without files and calls NIntOld::Eval directly
// on bare scans. The commands share global state: the online files, the selection, the overwrite
// flag and the remembered answers. Tests that loop over files therefore call SetUp() before each
// new set, so that the input is file 0 again.
CScan scan(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z)
{
    return CScan(CGrid(x), y, z);
}

// A data file with z coordinates named zn (unit "u"), x "E" (meV), y "I"
// (cts), and one scan of three points x = 0, 1, 2 per z vector, whose y
// values are y0 + 0, 1, 2 with y0 = 10 times the scan number.
COld with_z(const std::vector<std::string>& zn, const std::vector<std::vector<double>>& zs)
{
    COld f;
    f.name = "f";
    f.xco = CCoord("E", "meV");
    f.yco = CCoord("I", "cts");
    // One parameter and one doc line, so that the tests can tell whether a reduction carries them
    // over.
    f.RPar = {CParam("T", "K", 300)};
    f.lDoc = {"made"};
    for (const std::string& n : zn)
        f.ZCo.emplace_back(n, "u");
    // The number of z vectors, not of z names, sets the number of scans: {} gives a file without
    // scans, {{}} one scan without z values. Nothing here checks that a vector has one value per
    // name.
    for (unsigned j = 0; j < zs.size(); ++j) {
        const double y0 = 10.0 * j;
        f.VS.push_back(scan({0, 1, 2}, {y0, y0 + 1, y0 + 2}, zs[j]));
    }
    return f;
}

using Reduce = support::OnlineFiles;

// ------------------------------------------------------------ the frame

TEST_F(Reduce, RunningVariableAndBreaksAtTheNextToLastZ)
{
    struct Case {
        const char* what;
        std::vector<std::string> zn;
        std::vector<std::vector<double>> zs;
        // per output scan: its z values and the x of its points
        std::vector<std::vector<double>> zout, xout;
    };
    const std::vector<Case> cases = {
        {"two runs of T", {"T", "p"}, {{10, 1}, {10, 2}, {20, 1}, {20, 2}}, {{10}, {20}}, {{1, 2}, {1, 2}}},
        {"equal values apart stay apart",
         {"T", "p"},
         {{10, 1}, {20, 2}, {10, 3}},
         {{10}, {20}, {10}},
         {{1}, {2}, {3}}},
        {"one z coordinate: one scan", {"p"}, {{5}, {6}, {7}}, {{}}, {{5, 6, 7}}},
        {"three z: the next-to-last decides",
         {"a", "T", "p"},
         {{1, 10, 1}, {2, 10, 2}, {3, 20, 3}},
         {{1, 10}, {3, 20}},
         {{1, 2}, {3}}},
    };
    for (const Case& c : cases) {
        SetUp();
        files({with_z(c.zn, c.zs)});
        const std::string out = typed("j*100\n", [] { NOperate::Integral(); });
        ASSERT_EQ(count(), 2u) << c.what << ": " << out;
        const COld& r = *D(1);
        EXPECT_EQ(r.nZ(), c.zn.size() - 1) << c.what;
        EXPECT_EQ(r.xco, CCoord(c.zn.back(), "u")) << c.what;
        ASSERT_EQ(r.nScan(), c.zout.size()) << c.what;
        unsigned j = 0;
        for (unsigned s = 0; s < r.nScan(); ++s) {
            EXPECT_EQ(r.VS[s].z, c.zout[s]) << c.what << " scan " << s;
            EXPECT_EQ(xs(r.VS[s]), c.xout[s]) << c.what << " scan " << s;
            for (double y : r.VS[s].y)
                EXPECT_EQ(y, 100.0 * j++) << c.what;
        }
        EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{1}) << c.what;
    }
}

TEST_F(Reduce, OiNamesItsOutputAndKeepsTheRest)
{
    files({with_z({"T", "p"}, {{10, 1}, {10, 2}})});
    // The explicit point index 2 gives the expression one value per scan: 2 from scan 0 and 12
    // from scan 1.
    typed("y[k,j,2]\n", [] { NOperate::Integral(); });
    ASSERT_EQ(count(), 2u);
    const COld& r = *D(1);
    EXPECT_EQ(r.lDoc, (std::vector<std::string>{"made", "oi> y := y[k,j,2]"}));
    // The y coordinate is kept from the input, not named after the expression.
    EXPECT_EQ(r.yco.name, "I");
    EXPECT_EQ(r.yco.unit, "cts");
    EXPECT_EQ(r.ZCo, std::vector<CCoord>{CCoord("T", "u")});
    ASSERT_EQ(r.RPar.size(), 1u);
    EXPECT_EQ(r.RPar[0].val, 300);
    ASSERT_EQ(r.nScan(), 1u);
    EXPECT_EQ(r.VS[0].y, (std::vector<double>{2, 12}));
    // Equidistant running values keep a linear grid.
    EXPECT_EQ(r.VS[0].x.kind, CGrid::_LIN);
}

TEST_F(Reduce, OiWithoutZPrintsTheValueOfScanZero)
{
    COld noz = with_z({}, {{}, {}});
    files({noz});
    // Scan 0 gives 0 + 1/4 = 0.25. Scan 1 would give 1 + 11/4 = 3.75, so the output also shows
    // that just scan 0 is evaluated.
    const std::string out = typed("j+y[k,j,1]/4\n", [] { NOperate::Integral(); });
    EXPECT_EQ(out, "Functional ? results: 0.25\n");
    EXPECT_EQ(count(), 1u);
    // Nothing was added, so the new selection is empty, while the old one is still saved in
    // FSelOld.
    EXPECT_EQ(NOlm::FSel.n(), 0u);
    EXPECT_EQ(NOlm::FSelOld.V, std::vector<unsigned>{0});
}

TEST_F(Reduce, QuittingAnswersLeaveTheSelection)
{
    files({with_z({"p"}, {{1}})});
    struct Case {
        const char* input;
        void (*run)();
        const char* printed;
    };
    const std::vector<Case> cases = {
        {"\\\n", [] { NOperate::Integral(); }, "Functional ? "},
        {"y*(\n", [] { NOperate::Integral(); }, "! invalid expression\n"},
        {"-1\n", [] { NOperate::IntXY(); }, "x from column [0] ? "},
        // the second answer typed ahead: its question is not shown
        {"0 -2\n", [] { NOperate::IntXY(); }, "x from column [-1] ? "},
        {"0\n", [] { NIntOld::Opr(); }, "Choice [0] ? "},
    };
    for (const Case& c : cases) {
        const std::string out = typed(c.input, c.run);
        const std::string end(c.printed);
        ASSERT_GE(out.size(), end.size()) << c.input;
        EXPECT_EQ(out.substr(out.size() - end.size()), end) << c.input;
        EXPECT_EQ(count(), 1u) << c.input;
        EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{0}) << c.input;
    }
    // Answers are kept before they are tested.
    EXPECT_EQ(NOperate::reduce_answers.icolx, 0);
    EXPECT_EQ(NOperate::reduce_answers.icoly, -2);
}

TEST_F(Reduce, FilesThatCannotBeReducedAreRefusedAndTheOthersDone)
{
    COld noscans = with_z({"T"}, {});
    COld short_z = with_z({"T", "p"}, {{10, 1}, {10, 2}});
    // Scan 1 now has a value for T but none for p, the coordinate that would become x.
    short_z.VS[1].z = {10};
    const COld good = with_z({"p"}, {{1}, {2}});
    files({noscans, short_z, good});
    // A constant needs no point of the scan, so a refusal can only come from the file itself.
    const std::string out = typed("1\n", [] { NOperate::Integral(); });
    EXPECT_NE(out.find("! file 0 has no scans\n"), std::string::npos) << out;
    EXPECT_NE(out.find("! file 1: scan 1 lacks z values\n"), std::string::npos) << out;
    // Three inputs and one result, made from file 2; the refused files leave no trace in the
    // selection.
    ASSERT_EQ(count(), 4u);
    EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{3});

    // A file without z and without scans has no scan 0 to print.
    SetUp();
    files({COld()});
    EXPECT_EQ(typed("1\n", [] { NOperate::Integral(); }), "Functional ? ! file 0 has no scans\n");
}

TEST_F(Reduce, FailedEvaluationEndsTheCommand)
{
    const COld f = with_z({"p"}, {{1}, {2}});
    // Both files would fail alike, so a single message proves that the second one was not tried.
    files({f, f});
    // y without a point index has no value once per scan.
    const std::string out = typed("y\n", [] { NOperate::Integral(); });
    EXPECT_NE(out.find("could not eval"), std::string::npos) << out;
    EXPECT_EQ(out.find("could not eval"), out.rfind("could not eval")) << out;
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(NOlm::FSel.n(), 0u);
}

TEST_F(Reduce, OverwriteAppendsToTheSelection)
{
    files({with_z({"p"}, {{1}, {2}})});
    NOlm::overwrite = true;
    typed("1\n", [] { NOperate::Integral(); });
    ASSERT_EQ(count(), 2u);
    // Even in overwrite mode the reduction is a new file; the input keeps its scans and stays
    // selected beside it.
    EXPECT_EQ(NOlm::FSel.V, (std::vector<unsigned>{0, 1}));
    EXPECT_EQ(D(0)->nScan(), 2u);
}

// ------------------------------------------------------------ oixy

TEST_F(Reduce, OixyTakesTwoColumnsAsThePoint)
{
    files({with_z({"T", "p"}, {{10, 1}, {10, 2}, {20, 1}})});
    const std::string out = typed("2 0\nQ (a)\nR (b)\n", [] { NOperate::IntXY(); });
    EXPECT_NE(out.find("x from column [0] ? x coordinate [] ? y coordinate [] ? "), std::string::npos) << out;
    ASSERT_EQ(count(), 2u);
    const COld& r = *D(1);
    EXPECT_EQ(r.lDoc.back(), "oixy: x from y[2], y from y[0]");
    EXPECT_EQ(r.xco, CCoord("Q", "a"));
    EXPECT_EQ(r.yco, CCoord("R", "b"));
    EXPECT_EQ(r.ZCo, std::vector<CCoord>{CCoord("T", "u")});
    ASSERT_EQ(r.nScan(), 2u);
    EXPECT_EQ(xs(r.VS[0]), (std::vector<double>{2, 12}));
    EXPECT_EQ(r.VS[0].y, (std::vector<double>{0, 10}));
    EXPECT_EQ(xs(r.VS[1]), std::vector<double>{22});
    EXPECT_EQ(r.VS[1].y, std::vector<double>{20});

    // The answers are the next defaults.
    const std::string again = typed("\n\n\n\n", [] { NOperate::IntXY(); });
    NOlm::MOM.pop_back();
    EXPECT_NE(again.find("x from column [2] ? y from column [0] ? x coordinate [Q (a)] ? "
                         "y coordinate [R (b)] ? "),
              std::string::npos)
        << again;
}

TEST_F(Reduce, OixyRefusals)
{
    files({with_z({}, {{}}), with_z({"p"}, {{1}}), with_z({"p"}, {{1}})});
    // With three points per scan the columns are 0 to 2, so 3 is the first one out of range. The
    // two backslashes answer the coordinate questions.
    const std::string out = typed("0 3\n\\\n\\\n", [] { NOperate::IntXY(); });
    EXPECT_NE(out.find("no z in file 0\n"), std::string::npos) << out;
    // A column beyond the scan ends the command: the second file with z is
    // not visited.
    const std::string tail = "not enough columns in scan 0";
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
    EXPECT_EQ(count(), 3u);
}

// ------------------------------------------------------------ oio

// The answers of oio that NIntOld::Eval reads: the property and its argument.
void Choose(int mod, int iarg2, double arg2)
{
    NOperate::ReduceAnswers& a = NOperate::reduce_answers;
    a.mod = mod;
    a.iarg2 = iarg2;
    a.arg2 = arg2;
}

TEST(IntOldEval, Properties)
{
    const CScan up = scan({0, 1, 2, 3}, {1, 3, 2, 3}, {});
    const CScan flat = scan({0, 2, 4, 6, 8}, {5, 5, 5, 5, 5}, {});
    const CScan ramp = scan({0, 1, 2}, {0, 2, 4}, {});
    const CScan back = scan({0, 1, 1, 2}, {1, 1, 1, 1}, {});
    const CScan empty;
    const CScan neg = scan({0, 1, 2}, {-1, 2, -3}, {});
    struct Case {
        int mod;
        const CScan* s;
        double expect;
        int iarg2 = 0;
        double arg2 = 0;
    };
    const double s3 = std::sqrt(0.6875); // stddev of 1 3 2 3
    const std::vector<Case> cases = {
        {2, &up, 2, 2},
        {2, &up, 0, 99},
        {2, &up, 0, -1},
        {3, &up, 2.25},
        {3, &empty, 0},
        {4, &up, s3},
        {4, &empty, 0},
        {5, &up, 1}, // the first of the equal largest
        {6, &up, 3},
        {7, &up, 0},
        {8, &up, 1},
        {9, &up, 9},
        {10, &up, 2 + 2.5 + 2.5},
        {10, &back, 0}, // x not strictly increasing
        {10, &empty, 0},
        {11, &flat, 4, 0, 0.5},
        {11, &flat, 2, 0, 0.25},
        {11, &flat, 8, 0, 1.5}, // never reached: the last x
        {11, &back, 0, 0, 0.5},
        {11, &ramp, std::sqrt(2.0), 0, 0.5}, // y = 2x: x^2 = 4 * 0.5
        {13, &up, 3},
        {13, &neg, 1},
        {13, &empty, 0},
        {15, &up, (3 + 4 + 9) / 9.0},
        {15, &neg, 0}, // no positive weight
        {16, &ramp, std::sqrt((2 * std::pow(1 - 5 / 3.0, 2) + 4 * std::pow(2 - 5 / 3.0, 2)) / 6)},
        {17, &ramp, 1},
    };
    for (const Case& c : cases) {
        Choose(c.mod, c.iarg2, c.arg2);
        EXPECT_NEAR(NIntOld::Eval(*c.s), c.expect, 1e-12)
            << "choice " << c.mod << " arg " << c.iarg2 << " " << c.arg2;
    }
    // Empty scans stay within their points.
    for (int mod : {5, 6, 7, 8, 11, 16}) {
        Choose(mod, 0, 0.5);
        EXPECT_EQ(NIntOld::Eval(empty), 0) << mod;
    }
}

TEST_F(Reduce, OioNamesTheProperty)
{
    struct Case {
        const char* answers;
        CCoord y;
    };
    // Names are built from E (meV) and I (cts) of the input. A position takes the unit of x, a
    // value that of y, the integral their product, and sigma and rho have none. Choices 2 and 11
    // ask a second question, hence their second line.
    const std::vector<Case> cases = {
        {"2\n1\n", CCoord("I (#1)", "cts")},
        {"3\n", CCoord("<I>", "cts")},
        {"4\n", CCoord("sigma(I)", "")},
        {"5\n", CCoord("E_max", "meV")},
        {"6\n", CCoord("I_max", "cts")},
        {"7\n", CCoord("E_min", "meV")},
        {"8\n", CCoord("I_min", "cts")},
        {"9\n", CCoord("sum I", "cts")},
        {"10\n", CCoord("I dE I", "cts * meV")},
        {"11\n0.25\n", CCoord("E[integral{I} < 0.25]", "meV")},
        {"13\n", CCoord("max E with positive I", "meV")},
        {"15\n", CCoord("E[center of gravity of I]", "meV")},
        {"16\n", CCoord("sigma(E)", "")},
        {"17\n", CCoord("rho(E|I)", "")},
    };
    for (const Case& c : cases) {
        SetUp();
        files({with_z({"T", "p"}, {{10, 1}, {10, 2}})});
        const std::string out = typed(c.answers, [] { NIntOld::Opr(); });
        ASSERT_EQ(count(), 2u) << c.answers << out;
        const COld& r = *D(1);
        EXPECT_EQ(r.yco, c.y) << c.answers;
        EXPECT_EQ(r.xco, CCoord("p", "u")) << c.answers;
        // Unlike oi and oixy, oio adds no doc line.
        EXPECT_EQ(r.lDoc, std::vector<std::string>{"made"}) << c.answers;
        ASSERT_EQ(r.nScan(), 1u);
        EXPECT_EQ(r.VS[0].y.size(), 2u);
    }
}

TEST_F(Reduce, OioValuesThroughTheFrame)
{
    COld noz = with_z({}, {{}});
    files({with_z({"p"}, {{1}, {2}}), noz});
    const std::string out = typed("9\n", [] { NIntOld::Opr(); });
    EXPECT_EQ(out.find("integral properties:\n   1:                     2: one y\n"), 0u) << out;
    EXPECT_NE(out.find("  17: correl.coeff (x<->y)\nChoice [0] ? results: 3\n"), std::string::npos) << out;
    ASSERT_EQ(count(), 3u);
    EXPECT_EQ(D(2)->VS[0].y, (std::vector<double>{3, 33}));
    EXPECT_EQ(NOperate::reduce_answers.mod, 9);
}

TEST_F(Reduce, OioChoicesNotBuilt)
{
    files({with_z({"p"}, {{1}}), with_z({"p"}, {{1}})});
    for (const char* choice : {"1", "12", "14", "18", "26"}) {
        // Each round ends with an empty selection, so it has to be set again.
        NOlm::FSel = CList("0,1", CLimits(1));
        const std::string out = typed(std::string(choice) + "\n", [] { NIntOld::Opr(); });
        EXPECT_NE(out.find("! not yet implemented\nPROGRAM ERROR not implemented\n"), std::string::npos)
            << choice << out;
        // Printed once although two files are selected: the first failure ends the command.
        EXPECT_EQ(out.find("PROGRAM ERROR"), out.rfind("PROGRAM ERROR")) << choice;
        EXPECT_EQ(count(), 2u) << choice;
        EXPECT_EQ(NOlm::FSel.n(), 0u) << choice;
    }
    // Beyond the menu: refused by the question itself.
    const std::string out = typed("27\n0\n", [] { NIntOld::Opr(); });
    // The 0 typed after 27 answers the repeated question and quits.
    EXPECT_NE(out.find("-> constraint: value must be within limits"), std::string::npos) << out;
}

} // namespace
