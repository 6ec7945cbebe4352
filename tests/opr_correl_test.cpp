// Statistics across the scans of a file: the eigen-decomposition of oevv,
// the correlation coefficients of occ and ocd, the mean differences of oad,
// each against values computed here by other means, and their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "coord.h"
#include "expr.h"
#include "grid.h"
#include "list.h"
#include "olm.h"
#include "opr.h"
#include "scan.h"
#include "support/fixture.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

// Stands for matrix entries that must not influence a result. It spreads through arithmetic, so a
// handler that read such an entry would show it in its output.
const double nan = std::numeric_limits<double>::quiet_NaN();

// A data file of one scan per row of y, x = 0, 1, ..., y "I" (cts), and a
// z coordinate "T" (K) with the values z when given.
COld rows(const Matrix& y, const std::vector<double>& z = {})
{
    // Each scan gets a grid sized to its own row, so rows of unequal length yield a file with
    // unequal scans. The refusal tests rely on that.
    COld f;
    f.name = "m";
    f.xco = CCoord("E", "meV");
    f.yco = CCoord("I", "cts");
    if (!z.empty())
        f.ZCo = {CCoord("T", "K"), CCoord("p", "")};
    // With z given, every scan takes z[j] and a constant 0, matching the two coordinates T and p.
    // z is indexed without a check and must hold at least one value per row of y. Results that
    // keep only the first coordinate can thus be told from those that keep both.
    for (unsigned j = 0; j < y.size(); ++j) {
        std::vector<double> zj;
        if (!z.empty())
            zj = {z[j], 0};
        f.VS.push_back(CScan(CGrid(static_cast<unsigned>(y[j].size()), 0.0, 1.0), y[j], zj));
    }
    return f;
}

// Pearson's coefficient from the means, without the sums of the program.
double pearson(const std::vector<double>& a, const std::vector<double>& b)
{
    // Two passes: the means first, then the sums of centred products. No division by the number of
    // points is needed, as it cancels between numerator and denominator. b must be at least as
    // long as a, and a constant vector gives 0/0, hence NaN.
    double ma = 0, mb = 0;
    for (unsigned i = 0; i < a.size(); ++i) {
        ma += a[i] / a.size();
        mb += b[i] / b.size();
    }
    double sab = 0, saa = 0, sbb = 0;
    for (unsigned i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

// The empty input makes run() fit only for commands without prompts: a command that asked
// something would reach the end of input, which ends the program. Handlers with prompts go through
// typed() directly.
class Correl : public support::OnlineFiles {
  protected:
    // Runs a command that asks nothing; what it printed.
    static std::string run(void (*f)()) { return typed("", f); }
};

// ------------------------------------------------------------ oevv

TEST_F(Correl, EigenOfKnownMatrices)
{
    const double r2 = std::sqrt(2.0);
    struct Case {
        Matrix M; // symmetric; row j is scan j
        std::vector<double> lambda;
        Matrix v; // the eigenvectors, each up to its sign
    };
    const std::vector<Case> cases = {
        {{{2, 1}, {1, 2}}, {3, 1}, {{1 / r2, 1 / r2}, {1 / r2, -1 / r2}}},
        {{{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}},
         {2 + r2, 2, 2 - r2},
         {{0.5, -r2 / 2, 0.5}, {1 / r2, 0, -1 / r2}, {0.5, r2 / 2, 0.5}}},
        {{{4, 0, 0}, {0, 9, 0}, {0, 0, 1}}, {9, 4, 1}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SetUp();
        files({rows(c.M)});
        const std::string out = run(NOperate::Eigen);
        const unsigned n = static_cast<unsigned>(c.M.size());
        std::string evals;
        for (unsigned i = 0; i < n; ++i) {
            char b[64];
            std::snprintf(b, sizeof b, "eval %u: %g\n", i, c.lambda[i]);
            evals += b;
        }
        EXPECT_EQ(out, evals);
        ASSERT_EQ(count(), 3u);
        EXPECT_EQ(NOlm::FSel.V, (std::vector<unsigned>{1, 2}));

        const COld& A = *D(1);
        EXPECT_EQ(A.lDoc.back(), "y := eigenvalues");
        EXPECT_EQ(A.xco, CCoord("idx", ""));
        EXPECT_EQ(A.yco, CCoord("lambda", ""));
        EXPECT_EQ(A.nZ(), 0u);
        ASSERT_EQ(A.nScan(), 1u);
        EXPECT_EQ(A.VS[0].z.size(), 0u);
        ASSERT_EQ(A.VS[0].size(), n);
        const COld& B = *D(2);
        EXPECT_EQ(B.lDoc.back(), "y := eigenvectors");
        EXPECT_EQ(B.xco, CCoord("E", "meV"));
        EXPECT_EQ(B.yco, CCoord("I", "cts"));
        EXPECT_EQ(B.ZCo, std::vector<CCoord>{CCoord("idx", "")});
        ASSERT_EQ(B.nScan(), n);
        for (unsigned s = 0; s < n; ++s) {
            EXPECT_EQ(A.VS[0].x[s], s);
            EXPECT_NEAR(A.VS[0].y[s], c.lambda[s], 1e-12);
            EXPECT_EQ(B.VS[s].z, std::vector<double>{static_cast<double>(s)});
            EXPECT_EQ(xs(B.VS[s]), xs(A.VS[0]));
            const std::vector<double>& v = B.VS[s].y;
            double dot = 0;
            for (unsigned i = 0; i < n; ++i)
                dot += v[i] * c.v[s][i];
            const double sign = dot < 0 ? -1 : 1;
            for (unsigned i = 0; i < n; ++i) {
                EXPECT_NEAR(v[i], sign * c.v[s][i], 1e-12) << "vector " << s;
                double Mv = 0;
                for (unsigned j = 0; j < n; ++j)
                    Mv += c.M[j][i] * v[j];
                EXPECT_NEAR(Mv, c.lambda[s] * v[i], 1e-12) << "vector " << s;
            }
        }
    }
}

// With a threefold eigenvalue any orthonormal basis is a valid answer, so the vectors' components
// are not compared, only the eigenvalues, the indices and the number of scans.
TEST_F(Correl, EigenOfTheIdentity)
{
    files({rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}})});
    EXPECT_EQ(run(NOperate::Eigen), "eval 0: 1\neval 1: 1\neval 2: 1\n");
    ASSERT_EQ(count(), 3u);
    EXPECT_EQ(D(1)->VS[0].y, (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(xs(D(1)->VS[0]), (std::vector<double>{0, 1, 2}));
    ASSERT_EQ(D(2)->nScan(), 3u);
    EXPECT_EQ(D(2)->VS[2].z, std::vector<double>{2});
}

TEST_F(Correl, EigenReadsTheLowerTriangleOnly)
{
    // y[i] of scan j with i < j lies above the diagonal: the solver does not
    // read it, NaN included.
    files({rows({{2, 1}, {nan, 2}}), rows({{2, 1}, {1, 2}})});
    const std::string out = run(NOperate::Eigen);
    EXPECT_EQ(out, "eval 0: 3\neval 1: 1\neval 0: 3\neval 1: 1\n");
    ASSERT_EQ(count(), 6u);
    // The first input's results are files 2 and 3, the second's 4 and 5, so this compares the two
    // sets of eigenvectors. The inputs differ only in y[0] of scan 1, NaN against 1. Exact
    // equality is right here, since the entries that are read are identical.
    for (unsigned s = 0; s < 2; ++s)
        EXPECT_EQ(D(3)->VS[s].y, D(5)->VS[s].y);
}

TEST_F(Correl, EigenRefusalsSkipTheFile)
{
    struct Case {
        COld f;
        const char* printed;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {rows({{1, 2}, {3}}), "! Eigen: scans must have equal length\n"},
        {COld(), "! Eigen: scans must have equal length\n"},
        {rows({{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}}), "! Eigen: file must contain a quadratic matrix\n"},
        {rows({{1, nan}, {0, 1}}), "! Eigen: matrix holds values that are not finite\n"},
        {rows({{1, 0}, {0, -inf}}), "! Eigen: matrix holds values that are not finite\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        files({c.f, rows({{5}})});
        NOlm::overwrite = true; // not looked at
        EXPECT_EQ(run(NOperate::Eigen), std::string(c.printed) + "eval 0: 5\n");
        EXPECT_EQ(count(), 4u);
        EXPECT_EQ(NOlm::FSel.V, (std::vector<unsigned>{2, 3}));
    }
}

// ------------------------------------------------------------ occ

TEST_F(Correl, OccOfTwoKnownVectors)
{
    const std::vector<double> a = {1, 2, 3, 4, 5}, b = {2, 4, 5, 4, 5};
    files({rows({a}), rows({b})});
    select("0");
    const std::string out = typed("2\n0\n1\n", [] { NOperate::CalcCorrel(); });
    char line[64];
    std::snprintf(line, sizeof line, "1x1: corr = %g\n", pearson(a, b));
    EXPECT_NE(
        out.find(std::string("Option [0] ? Ignore (0:nothing 1:equal yI 2: below yI [0] ? second file ") +
                 line + "column 0: min 5 max 5 nonnil correlations\n"),
        std::string::npos)
        << out;
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(NOperate::correl_answers.k1, 1);
    // The second file is the next default.
    NOlm::FSel = CList("0", CLimits(1));
    const std::string again = typed("\n\n\n", [] { NOperate::CalcCorrel(); });
    EXPECT_NE(again.find("Option [2] ? Ignore (0:nothing 1:equal yI 2: below yI [0] ? second file [1] ? "),
              std::string::npos)
        << again;
}

TEST_F(Correl, OccTableOfAllPairs)
{
    // Scan 1 is scan 0 reversed, so their coefficient is -1. Scans 0 and 2 give 4 / sqrt(5 * 5) =
    // 0.8. The table thus holds both signs, and swapped rows would show.
    const Matrix y = {{1, 2, 3, 4}, {4, 3, 2, 1}, {1, 3, 2, 4}, {2, 2, 5, 1}};
    files({rows(y, {10, 20, 30, 40})});
    const std::string out = typed("3 0\n", [] { NOperate::CalcCorrel(); });
    ASSERT_EQ(count(), 2u) << out;
    const COld& r = *D(1);
    // Option 3 pairs the scans of the file with each other and asks for no second file; the
    // documentation line then carries -1 in place of a file number.
    EXPECT_EQ(r.lDoc.back(), "y := correlation with file -1");
    EXPECT_EQ(r.yco, CCoord("cor[I]", ""));
    EXPECT_EQ(r.xco, CCoord("T", "K"));
    EXPECT_EQ(r.ZCo, std::vector<CCoord>{CCoord("T", "K")});
    ASSERT_EQ(r.nScan(), 4u);
    for (unsigned j = 0; j < 4; ++j) {
        // Scan j of the result belongs to scan j of the input and keeps its first z value; point
        // jj lies at the first z value of the partner scan.
        EXPECT_EQ(r.VS[j].z, std::vector<double>{10.0 * (j + 1)});
        EXPECT_EQ(xs(r.VS[j]), (std::vector<double>{10, 20, 30, 40}));
        for (unsigned jj = 0; jj < 4; ++jj)
            EXPECT_NEAR(r.VS[j].y[jj], pearson(y[j], y[jj]), 1e-12) << j << "," << jj;
        EXPECT_NEAR(r.VS[j].y[j], 1, 1e-12);
        EXPECT_NE(out.find("column " + std::to_string(j) + ": min 4 max 4 nonnil correlations\n"),
                  std::string::npos);
    }
}

// Every scan with every scan makes a file of N^2 points: no more than a file
// holds.
TEST_F(Correl, OccTableBeyondAFileIsRefused)
{
    const unsigned n = 10001; // 10001^2 is just above 10^8
    files({rows(Matrix(n, {1, 2}), std::vector<double>(n, 1))});
    const std::string out = typed("3 0\n", [] { NOperate::CalcCorrel(); });
    EXPECT_NE(out.find("! 10001 x 10001 correlations are too many: a file holds at most 100000000 points\n"),
              std::string::npos)
        << out.substr(0, 400);
    EXPECT_EQ(out.find("column 0:"), std::string::npos);
    EXPECT_EQ(count(), 1u);
}

TEST_F(Correl, OccOneScanPerPointAndIgnoreRules)
{
    const Matrix y = {{1, -2, 3, 0, 5}, {2, 1, -1, 0, 4}};
    struct Case {
        const char* answers;
        std::vector<double> r; // one point per scan
        const char* column0;
    };
    // option 1 pairs y with x = 0 .. 4; option 2 (the file itself) y with y
    const std::vector<double> x = {0, 1, 2, 3, 4};
    auto kept = [](const std::vector<double>& v, std::vector<unsigned> idx) {
        std::vector<double> o;
        for (unsigned i : idx)
            o.push_back(v[i]);
        return o;
    };
    const std::vector<Case> cases = {
        {"1 0\n", {pearson(y[0], x), pearson(y[1], x)}, "column 0: min 5 max 5"},
        {"1 2 0\n",
         {pearson(kept(y[0], {0, 2, 3, 4}), kept(x, {0, 2, 3, 4})),
          pearson(kept(y[1], {0, 1, 3, 4}), kept(x, {0, 1, 3, 4}))},
         "column 0: min 4 max 4"},
        {"1 1 0\n",
         {pearson(kept(y[0], {1, 2, 4}), kept(x, {1, 2, 4})),
          pearson(kept(y[1], {1, 2, 4}), kept(x, {1, 2, 4}))},
         "column 0: min 3 max 3"},
        {"2 2 0\n0\n", {1, 1}, "column 0: min 4 max 4"},
        {"5 0\n", {1, 1}, "column 0: min 5 max 5"},
    };
    for (const Case& c : cases) {
        SetUp();
        files({rows(y, {7, 8})});
        const std::string out = typed(c.answers, [] { NOperate::CalcCorrel(); });
        ASSERT_EQ(count(), 2u) << c.answers << out;
        const COld& r = *D(1);
        EXPECT_EQ(r.nZ(), 0u);
        ASSERT_EQ(r.nScan(), 1u);
        EXPECT_EQ(xs(r.VS[0]), (std::vector<double>{7, 8})) << c.answers;
        ASSERT_EQ(r.VS[0].y.size(), 2u);
        for (unsigned j = 0; j < 2; ++j)
            EXPECT_NEAR(r.VS[0].y[j], c.r[j], 1e-12) << c.answers << " scan " << j;
        EXPECT_NE(out.find(c.column0), std::string::npos) << c.answers << out;
    }
}

TEST_F(Correl, OccPairWithoutCountedPointsIsZero)
{
    files({rows({{-1, -2}})});
    const std::string out = typed("3 2 0\n", [] { NOperate::CalcCorrel(); });
    EXPECT_NE(out.find("1x1: corr = 0\ncolumn 0: min 0 max 0 nonnil correlations\n"), std::string::npos)
        << out;
}

TEST_F(Correl, OccRefusals)
{
    COlc curve;
    curve.expr = "p0";
    ASSERT_EQ(user_xaxparse(curve.expr.c_str(), &curve.T), 0);
    struct Case {
        const char* what;
        std::vector<COld> fs; // file 0 is selected; the curve file follows them
        const char* answers;
        const char* printed; // the end of the output
        unsigned added;
    };
    const COld two = rows({{1, 2, 3}, {3, 1, 2}}, {1, 2});
    COld shifted = rows({{1, 2, 3}, {3, 1, 2}}, {1, 2});
    shifted.VS[1].x = CGrid(3, 0.5, 1.0);
    COld lacking = rows({{1, 2}, {3, 4}}, {1, 2});
    lacking.VS[1].z.pop_back(); // its first z value only
    COld huge = rows(Matrix(20000, {1.0}), std::vector<double>(20000, 1.0));
    const std::vector<Case> cases = {
        {"option 0", {two}, "0\n", "Option [0] ? ", 0},
        {"negative second file", {two}, "2 0\n-1\n", "second file ", 0},
        {"file number too large", {two}, "2 0\n9\n", "invalid file number 9\n", 0},
        {"curve file as second file", {two}, "4 0\n1\n", "! is not a data file\n", 0},
        {"lengths differ",
         {rows({{1, 2, 3}, {3, 1}}, {1, 2})},
         "3 0\n",
         "S0[j=0].size=3 not equal S1[jj=1].size=2\n",
         0},
        {"grids differ", {shifted}, "3 0\n", "S0[j=0] and S1[jj=1] differ in their x grids\n", 0},
        {"second file with fewer scans",
         {two, rows({{1, 2, 3}}, {1})},
         "2 0\n2\n",
         "! file 2 has fewer scans than file 0\n",
         0},
        {"no z coordinate", {rows({{1, 2, 3}, {3, 1, 2}})}, "3 0\n", "! file 0 has no z coordinate\n", 0},
        {"no scans", {COld()}, "3 0\n", "! file 0 has no scans\n", 0},
    };
    for (const Case& c : cases) {
        SetUp();
        add(c.fs[0]);
        add(curve);
        for (unsigned i = 1; i < c.fs.size(); ++i)
            add(c.fs[i]);
        const unsigned before = count();
        NOlm::FSel = CList("0", CLimits(1));
        const std::string out = typed(c.answers, [] { NOperate::CalcCorrel(); });
        const std::string end(c.printed);
        ASSERT_GE(out.size(), end.size()) << c.what;
        EXPECT_EQ(out.substr(out.size() - end.size()), end) << c.what << ": " << out;
        EXPECT_EQ(count(), before + c.added) << c.what;
        // The new selection has begun before the option is asked.
        EXPECT_EQ(NOlm::FSel.n(), 0u) << c.what;
        EXPECT_EQ(NOlm::FSelOld.V, std::vector<unsigned>{0}) << c.what;
    }
}

TEST_F(Correl, OccSecondFileAgainstEveryScan)
{
    // Two scans against three: option 4 accepts different numbers of scans, where option 2 refuses
    // a second file with fewer. The result has one scan per scan of file 0 and one point per scan
    // of file 1. For j = 0 and jj = 0 the coefficient is -1 / sqrt(2 * 2/3), about -0.866.
    const Matrix a = {{1, 2, 3}, {2, 1, 3}}, b = {{3, 2, 2}, {1, 1, 2}, {0, 5, 1}};
    files({rows(a, {1, 2}), rows(b, {5, 6, 7})});
    select("0");
    typed("4 0\n1\n", [] { NOperate::CalcCorrel(); });
    ASSERT_EQ(count(), 3u);
    const COld& r = *D(2);
    EXPECT_EQ(r.lDoc.back(), "y := correlation with file 1");
    ASSERT_EQ(r.nScan(), 2u);
    for (unsigned j = 0; j < 2; ++j) {
        EXPECT_EQ(r.VS[j].z, std::vector<double>{j + 1.0});
        EXPECT_EQ(xs(r.VS[j]), (std::vector<double>{5, 6, 7}));
        for (unsigned jj = 0; jj < 3; ++jj)
            EXPECT_NEAR(r.VS[j].y[jj], pearson(a[j], b[jj]), 1e-12);
    }
}

// ------------------------------------------------------------ ocd

TEST_F(Correl, OcdEveryPairWithEachPointLeftOut)
{
    // The 0 in scan 0 counts as a point; the -1 in scan 1 drops point 1 from every pair that
    // includes scan 1.
    const Matrix y = {{1, 2, 0, 4, 3}, {2, -1, 1, 5, 2}};
    files({rows(y, {10, 20})});
    const std::string out = run(NOperate::CalcCorrelDiff);
    EXPECT_EQ(out, " warning: KELU version: ignore 0.0 data\n");
    ASSERT_EQ(count(), 2u);
    const COld& r = *D(1);
    EXPECT_EQ(r.lDoc.back(), "y := impact on correlation coefficient ");
    EXPECT_EQ(r.yco, CCoord("dr^2[I]", ""));
    // The z values of a pair are both values of scan i, then the first value of scan j, then the
    // coefficient over all counted points.
    EXPECT_EQ(r.ZCo, (std::vector<CCoord>{CCoord("T", "K"), CCoord("p", ""), CCoord("T'", "K"),
                                          CCoord("r^2[I]", "")}));
    ASSERT_EQ(r.nScan(), 4u);
    // the points where neither value is negative
    auto without = [&y](unsigned i, unsigned j, int drop) {
        // drop = -1 matches no index and leaves all counted points in. For i = 0, j = 1 and drop =
        // 3, points 0, 2 and 4 remain: {1, 0, 3} against {2, 1, 2}.
        std::vector<double> a, b;
        for (unsigned p = 0; p < 5; ++p) {
            if (y[i][p] < 0 || y[j][p] < 0 || static_cast<int>(p) == drop)
                continue;
            a.push_back(y[i][p]);
            b.push_back(y[j][p]);
        }
        return pearson(a, b);
    };
    for (unsigned i = 0; i < 2; ++i) {
        for (unsigned j = 0; j < 2; ++j) {
            // Pairs are stored with j running fastest, and both orders and each scan with itself
            // are included: 2 * 2 = 4 scans.
            const CScan& s = r.VS[2 * i + j];
            ASSERT_EQ(s.z.size(), 4u);
            EXPECT_EQ(s.z[0], 10.0 * (i + 1));
            EXPECT_EQ(s.z[2], 10.0 * (j + 1));
            EXPECT_NEAR(s.z[3], without(i, j, -1), 1e-12);
            EXPECT_EQ(xs(s), xs(D(0)->VS[i]));
            for (unsigned p = 0; p < 5; ++p) {
                // A point that does not count keeps its place and is marked -1, so the result scan
                // has the same x grid as the input scan.
                if (y[i][p] < 0 || y[j][p] < 0)
                    EXPECT_EQ(s.y[p], -1) << i << j << p;
                else
                    EXPECT_NEAR(s.y[p], without(i, j, static_cast<int>(p)), 1e-12) << i << j << p;
            }
        }
    }
}

// A pair without a point where neither value is negative has no
// coefficient: zero by zero.
TEST_F(Correl, OcdPairWithoutCountedPointsHasNoCoefficient)
{
    files({rows({{-1, -2}, {1, 2}}, {10, 20})});
    run(NOperate::CalcCorrelDiff);
    ASSERT_EQ(count(), 2u);
    const COld& r = *D(1);
    ASSERT_EQ(r.nScan(), 4u);
    // These are the pairs that include scan 0, whose values are both negative. Only pair 3, scan 1
    // with itself, has points to count.
    for (unsigned k : {0u, 1u, 2u})
        EXPECT_TRUE(std::isnan(r.VS[k].z.at(3))) << k;
    EXPECT_DOUBLE_EQ(r.VS[3].z.at(3), 1);
}

TEST_F(Correl, OcdAndOadRefusals)
{
    COld shifted = rows({{1, 2, 3}, {3, 1, 2}}, {1, 2});
    shifted.VS[1].x = CGrid(3, 0.5, 1.0);
    COld lacking = rows({{1, 2}, {3, 4}}, {1, 2});
    lacking.VS[1].z.pop_back(); // its first z value only
    COld huge = rows(Matrix(20000, {1.0}), std::vector<double>(20000, 1.0));
    struct Case {
        COld f;
        void (*run)();
        const char* printed;
    };
    const std::vector<Case> cases = {
        {rows({{1, 2}, {3}}, {1, 2}), NOperate::CalcCorrelDiff,
         "! CalcCorrelDiff: spectra must have equal length\n(do not delete invalid items: set them to "
         "zero)\n"},
        {shifted, NOperate::CalcCorrelDiff, "! CalcCorrelDiff: spectra must have equal x grids\n"},
        {rows({{1, 2}, {3, 4}}), NOperate::CalcCorrelDiff, "! file 0 has no z coordinate\n"},
        {lacking, NOperate::CalcCorrelDiff, "! file 0: scan 1 lacks z values\n"},
        {huge, NOperate::CalcCorrelDiff,
         "! CalcCorrelDiff: 20000^2 scans of 1 points are too many: a file holds at most 100000000 points\n"},
        {rows({{1, 2}, {3}}, {1, 2}), NOperate::CalcAvgeDiff, "! CalcCorrel: scans must have equal length\n"},
        {COld(), NOperate::CalcAvgeDiff, "! CalcCorrel: scans must have equal length\n"},
        {shifted, NOperate::CalcAvgeDiff, "! CalcCorrel: scans must have equal x grids\n"},
        {rows({{1, 2}, {3, 4}}), NOperate::CalcAvgeDiff, "! file 0 has no z coordinate\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        files({c.f, rows({{1, 2}, {2, 1}}, {1, 2})});
        const std::string out = run(c.run);
        EXPECT_NE(out.find(c.printed), std::string::npos) << c.printed << out;
        // the next file is done
        EXPECT_EQ(count(), 3u) << c.printed;
        EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{2}) << c.printed;
    }
}

// ------------------------------------------------------------ oad

TEST_F(Correl, OadMeanDifferences)
{
    const Matrix y = {{1, 2, 3, -1}, {2, -5, 6, 1}, {0, 0, 0, 0}};
    files({rows(y, {5, 6, 7})});
    EXPECT_EQ(run(NOperate::CalcAvgeDiff), "");
    ASSERT_EQ(count(), 2u);
    const COld& r = *D(1);
    EXPECT_EQ(r.lDoc.back(), "y := average differences");
    EXPECT_EQ(r.yco, CCoord("<y>-<y'>", ""));
    EXPECT_EQ(r.xco, CCoord("T", "K"));
    EXPECT_EQ(r.ZCo, std::vector<CCoord>{CCoord("T", "K")});
    ASSERT_EQ(r.nScan(), 3u);
    for (unsigned j = 0; j < 3; ++j) {
        EXPECT_EQ(r.VS[j].z, std::vector<double>{5.0 + j});
        EXPECT_EQ(xs(r.VS[j]), (std::vector<double>{5, 6, 7}));
        for (unsigned jj = 0; jj < 3; ++jj) {
            // The expected value is the mean of scan j minus scan jj over points where neither is
            // negative. For scans 0 and 1 these are points 0 and 2: (1 - 2 + 3 - 6) / 2 = -2.
            // Points 0 and 2 count in every pair, so m is never 0.
            double d = 0;
            unsigned m = 0;
            for (unsigned p = 0; p < 4; ++p) {
                if (y[j][p] >= 0 && y[jj][p] >= 0) {
                    d += y[j][p] - y[jj][p];
                    ++m;
                }
            }
            EXPECT_NEAR(r.VS[j].y[jj], d / m, 1e-12) << j << "," << jj;
        }
        EXPECT_EQ(r.VS[j].y[j], 0);
    }
}

TEST_F(Correl, OadNeedsTwoScans)
{
    // The second file has two scans and would give a result, yet the count stays at 2: too few
    // scans in one file end the whole command, unlike the refusals above, which go on to the next
    // file.
    files({rows({{1, 2}}, {1}), rows({{1, 2}, {2, 1}}, {1, 2})});
    EXPECT_EQ(run(NOperate::CalcAvgeDiff), "! Expect at least 2 scans\n");
    EXPECT_EQ(count(), 2u);
}

TEST_F(Correl, OadPairWithoutCountedPointsIsNaN)
{
    // Each point has a negative value in one of the two scans, so none counts and the mean is zero
    // by zero. The result file is added all the same, with NaN at that pair.
    files({rows({{-1, 2}, {3, -4}}, {1, 2})});
    run(NOperate::CalcAvgeDiff);
    ASSERT_EQ(count(), 2u);
    EXPECT_TRUE(std::isnan(D(1)->VS[0].y[1]));
}

} // namespace
