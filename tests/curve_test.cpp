// Curve files and their fit: the checks of curve expressions, the fit's
// callback against per-point evaluation, the stored results of cf, the
// files of cc and ci.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "coord.h"
#include "curve.h"
#include "expr.h"
#include "func.h"
#include "grid.h"
#include "lmmin.h"
#include "olm.h"
#include "rng.h"
#include "scan.h"
#include "support/capture.h"
#include "support/fixture.h"
#include "support/threads.h"

namespace {

TEST(CurveRefusal, WhatCurveEvaluationCanEvaluate)
{
    NFunctions::Register();
    struct Accepted {
        const char* expr;
        unsigned np;
        bool x, frf;
    };
    const Accepted accepted[] = {
        {"p0+p1*x", 2, true, false},     {"x", 0, true, false},
        {"p3", 4, false, false},         {"x in [p0, p5] ? sin(x) : p1", 6, true, false},
        {"p9999*x", 10000, true, false}, {"p0*f[1](x)", 1, true, true},
        {"f[1, 2](p2)", 3, false, true}, {"f[p1](x)", 2, true, true},
    };
    for (const Accepted& c : accepted) {
        CTree T;
        ASSERT_EQ(user_xaxparse(c.expr, &T), 0) << c.expr;
        NCurve::CurveUse use;
        EXPECT_EQ(NCurve::CurveRefusal(T, &use), "") << c.expr;
        EXPECT_EQ(use.np, c.np) << c.expr;
        EXPECT_EQ(use.x, c.x) << c.expr;
        EXPECT_EQ(use.frf, c.frf) << c.expr;
    }

    const std::pair<const char*, const char*> refused[] = {
        {"y*p0", "! curve function cannot use y\n"},
        {"z0+x", "! curve function cannot use z0\n"},
        {"p0*i", "! curve function cannot use i\n"},
        {"x+j", "! curve function cannot use j\n"},
        {"x+k", "! curve function cannot use k\n"},
        {"x*ni", "! curve function cannot use ni\n"},
        {"x*nj", "! curve function cannot use nj\n"},
        {"fm0*x", "! curve function cannot use fm0\n"},
        {"p0[1]*x", "! curve function cannot refer to other files or scans: p0\n"},
        {"x[0,0,1]", "! curve function cannot refer to other files or scans: x\n"},
        {"p10000*x", "! curve function has too many parameters: p10000\n"},
        {"p4294967294*x", "! curve function has too many parameters: p4294967294\n"},
        {"p4294967295*x", "! curve function has too many parameters: p4294967295\n"},
        {"p0*f[y](x)", "! curve function cannot use y\n"},
        {"f[1, j](x)", "! curve function cannot use j\n"},
        {"f[1](y)", "! curve function cannot use y\n"},
    };
    for (const auto& [expr, msg] : refused) {
        CTree T;
        ASSERT_EQ(user_xaxparse(expr, &T), 0) << expr;
        NCurve::CurveUse use;
        EXPECT_EQ(NCurve::CurveRefusal(T, &use), msg) << expr;
    }
}

// The online files of the fit tests:
//  0: data "d", x 0..9, z "T": scan 0 y = 1 + 2x + a fixed pattern of
//     noise, T 10; scan 1 y = 5 exp(-0.3 x), T 20.
//  1: data "e", one scan of one point (x 0, y 1).
// File 0 is selected.
class Curve : public support::OnlineFiles {
  protected:
    void SetUp() override
    {
        OnlineFiles::SetUp();
        NCurve::MakeFitting();

        COld d;
        d.name = "d";
        d.ZCo = {CCoord("T", "K")};
        std::vector<double> y0, y1;
        for (int i = 0; i < 10; ++i) {
            y0.push_back(1 + 2 * i + ((i * 7) % 5 - 2) * 0.1);
            y1.push_back(5 * std::exp(-0.3 * i));
        }
        d.VS.push_back(CScan(CGrid(10, 0.0, 1.0), y0, {10}));
        d.VS.push_back(CScan(CGrid(10, 0.0, 1.0), y1, {20}));
        add(d);

        COld e;
        e.name = "e";
        e.VS.push_back(CScan(CGrid(1, 0.0, 1.0), {1}, {}));
        add(e);
        select("0");
    }

    // Runs cc with the expression typed; the output.
    static std::string Create(const std::string& expr)
    {
        return typed(expr + "\n", [] { NCurve::Fitting().Create(); });
    }
    static std::string Fit(const std::string& answers)
    {
        return typed(answers, [] { NCurve::Fitting().Fit(); });
    }
    static std::string GetPar(const std::string& answers)
    {
        return typed(answers, [] { NCurve::Fitting().GetPar(); });
    }
};

TEST_F(Curve, CreateMakesOneCurveFilePerDataFile)
{
    select("1,0");
    EXPECT_EQ(Create("p0+p2*x"), "Fit function ? ");
    ASSERT_EQ(NOlm::MOM.size(), 4u);
    EXPECT_EQ(NOlm::FSel.V, (std::vector<unsigned>{2, 3}));
    const COlc* c = C(3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name, "fit_d");
    EXPECT_EQ(c->kd, 0u);
    EXPECT_EQ(C(2)->kd, 1u);
    EXPECT_EQ(c->expr, "p0+p2*x");
    EXPECT_FALSE(c->weight_y_log);
    ASSERT_EQ(c->nPar(), 3u);
    EXPECT_EQ(c->PCo[2].str(), "p2");
    EXPECT_EQ(c->Fixed, (std::vector<int>{0, 0, 0}));
    ASSERT_EQ(c->nScan(), 2u);
    EXPECT_EQ(c->VC[1].z, (std::vector<double>{20}));
    EXPECT_EQ(c->VC[1].P, (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(c->VC[1].Quality[0], -1);
    EXPECT_EQ(c->ZCo[0].str(), "T (K)");
}

// A refused expression adds nothing and keeps the selection; so does an
// empty answer.
TEST_F(Curve, CreateRefusals)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"p0*(x", "! invalid expression\n"},
        {"p0*y", "! curve function cannot use y\n"},
        {"p0*f[7](x)", "! curve function cannot be evaluated with data file 0\n"},
        {"p0*f[1](x)", "! curve function cannot be evaluated with data file 0\n"},
    };
    for (const auto& [expr, msg] : cases) {
        const std::string out = Create(expr);
        EXPECT_NE(out.find(msg), std::string::npos) << expr << ": " << out;
        EXPECT_EQ(NOlm::MOM.size(), 2u) << expr;
        EXPECT_EQ(NOlm::FSel.V, (std::vector<unsigned>{0})) << expr;
    }
}

// The callback's residuals are those of the per-point curve evaluation.
TEST_F(Curve, EvaluateMatchesPerPointCurve)
{
    Create("p0/(1+((x-p1)/p2)^2)+p3*sin(x)");
    COlc* c = C(2);
    for (bool logy : {false, true}) {
        c->weight_y_log = logy;
        FitData fd;
        fd.fd = NOlm::MOM[0].D();
        fd.fc = c;
        fd.k = 2;
        fd.j = 1;
        fd.free = {0, 2, 3};
        fd.fd->VS[1].x.AsVec(&fd.x);
        fd.f.resize(fd.x.size());
        std::vector<double> par = {4, 1.5, -0.2};
        std::vector<double> fvec(10);
        int info = 0;
        globalEvaluate(par.data(), 10, fvec.data(), &fd, &info);
        EXPECT_EQ(info, 0);
        EXPECT_EQ(c->VC[1].P, (std::vector<double>{4, 1, 1.5, -0.2}));
        for (unsigned i = 0; i < 10; ++i) {
            const double f = c->T.tree_curve_val(fd.x[i], c, 2, 1, i);
            const double y = fd.fd->VS[1].y[i];
            const double r = !logy ? y - f : (y < 1e-15 || f < 1e-15) ? 0 : std::log(y / f);
            EXPECT_EQ(fvec[i], r) << i;
        }
    }
}

TEST_F(Curve, LogWeightingIgnoresTinyValues)
{
    Create("p0*x");
    COlc* c = C(2);
    c->weight_y_log = true;
    COld* d = NOlm::MOM[0].D();
    d->VS[0].y[3] = 0;
    FitData fd;
    fd.fd = d;
    fd.fc = c;
    fd.k = 2;
    fd.free = {0};
    d->VS[0].x.AsVec(&fd.x);
    fd.f.resize(10);
    double par = 2;
    std::vector<double> fvec(10, 7.0);
    int info = 0;
    globalEvaluate(&par, 10, fvec.data(), &fd, &info);
    EXPECT_EQ(fvec[0], 0); // the curve is 0 at x = 0
    EXPECT_EQ(fvec[3], 0); // y is 0
    EXPECT_EQ(fvec[1], std::log(d->VS[0].y[1] / 2));
}

// A curve that fails at run time: the residuals from the failing point on
// are NaN, the minimiser is asked to stop, the messages are those of one
// point.
TEST_F(Curve, EvaluationFailureStopsTheScan)
{
    select("0");
    Create("p0*x"); // file 2, a curve file to apply
    select("0");
    Create("p0*f[2](x)"); // file 3
    ASSERT_EQ(NOlm::MOM.size(), 4u);
    COlc* c = C(3);
    C(2)->VC.pop_back(); // set 1 of file 2 is gone
    FitData fd;
    fd.fd = NOlm::MOM[0].D();
    fd.fc = c;
    fd.k = 3;
    fd.j = 1;
    fd.free = {0};
    fd.pointwise = true;
    fd.fd->VS[1].x.AsVec(&fd.x);
    fd.f.resize(10);
    double par = 2;
    std::vector<double> fvec(10, 0.0);
    int info = 0;
    const std::string out = support::Capture([&] { globalEvaluate(&par, 10, fvec.data(), &fd, &info); }).out;
    EXPECT_EQ(info, -1);
    for (double v : fvec)
        EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(out.find("! ref(scan) out of range\n"), 0u) << out;
    EXPECT_EQ(out.find("! ref(scan) out of range\n", 1), std::string::npos) << out;

    // Through cf: scan 1 stops with "user break", scan 0 is fitted.
    select("3");
    const std::string lines = Fit("\n");
    EXPECT_NE(lines.find("user break\n"), std::string::npos) << lines;
    const CScan& s0 = NOlm::MOM[0].D()->VS[0];
    double sxy = 0, sxx = 0;
    for (unsigned i = 0; i < 10; ++i) {
        sxy += i * s0.y[i];
        sxx += i * i;
    }
    EXPECT_NEAR(c->VC[0].P[0], sxy / sxx, 1e-6);
    EXPECT_GE(c->VC[0].Quality[0], 1);
    EXPECT_LE(c->VC[0].Quality[0], 8);
    EXPECT_EQ(c->VC[1].Quality[0], 10);
    EXPECT_EQ(c->VC[1].Quality[1], -1);
}

// cf stores the minimiser's result and the quality figures of each scan.
TEST_F(Curve, FitStoresParametersAndQuality)
{
    Create("p0+p1*x");
    select("2");
    Fit("\n");
    const COlc* c = C(2);
    const CScan& s = NOlm::MOM[0].D()->VS[0];
    double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    for (unsigned i = 0; i < 10; ++i) {
        sx += i;
        sy += s.y[i];
        sxx += i * i;
        sxy += i * s.y[i];
        syy += s.y[i] * s.y[i];
    }
    const double b = (10 * sxy - sx * sy) / (10 * sxx - sx * sx);
    const double a = (sy - b * sx) / 10;
    EXPECT_NEAR(c->VC[0].P[0], a, 1e-6);
    EXPECT_NEAR(c->VC[0].P[1], b, 1e-6);
    double chi2 = 0;
    for (unsigned i = 0; i < 10; ++i)
        chi2 += std::pow(s.y[i] - a - b * i, 2);
    const std::array<double, 3>& q = c->VC[0].Quality;
    EXPECT_GE(q[0], 1);
    EXPECT_LE(q[0], 4);
    EXPECT_NEAR(q[1], 1 - chi2 / (syy - sy * sy / 10), 1e-12);
    EXPECT_NEAR(q[2], chi2 / 10, 1e-12);
}

// The answer to "Fit data file no." is kept before it is checked; one that
// names no data file ends the command before anything is fitted.
TEST_F(Curve, FitDataFileNumber)
{
    Create("p0*x");
    select("2");
    struct Case {
        const char* typed;
        unsigned kd;
        const char* out;
    };
    const Case cases[] = {
        {"9\n", 9, "Fit data file no. [0] ? ! is not a data file\n"},
        {"2\n", 2, "Fit data file no. [9] ? ! is not a data file\n"},
        {"\n", 2, "Fit data file no. [2] ? ! is not a data file\n"},
        {"-3\n", COlc::kdNone, "Fit data file no. [2] ? ! is not a data file\n"},
        {"1\n", 1,
         "Fit data file no. ! data file and curve file have different number of "
         "scans\n"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(Fit(k.typed), k.out) << k.typed;
        EXPECT_EQ(C(2)->kd, k.kd) << k.typed;
        EXPECT_EQ(C(2)->VC[0].P[0], 1) << k.typed;
    }
}

// Too few points for the free parameters: status 0 and no quality figure.
TEST_F(Curve, TooFewPointsIsInvalidInput)
{
    select("1");
    Create("p0+p1*x");
    select("2");
    EXPECT_EQ(Fit("\n"), "Fit data file no. [1] ?   0 [2*1]    0            1            1 "
                         "(       -1)invalid input\n");
    for (const CCurve& set : C(2)->VC)
        EXPECT_EQ(set.Quality, (std::array<double, 3>{0, -1, -1}));
}

// ci: one data file per chosen parameter over the last z coordinate, a new
// scan whenever the z coordinate before it changes.
TEST_F(Curve, GetParMakesFilesOverTheLastZ)
{
    COlc c;
    c.name = "c";
    c.expr = "p0*x+p1";
    ASSERT_EQ(user_xaxparse(c.expr.c_str(), &c.T), 0);
    c.ZCo = {CCoord("B", "T"), CCoord("T", "K")};
    c.PCo = {CCoord("p0", ""), CCoord("p1", "")};
    c.Fixed = {0, 0};
    const double z[5][2] = {{1, 10}, {1, 20}, {2, 10}, {2, 20}, {2, 30}};
    for (int j = 0; j < 5; ++j) {
        CCurve set;
        set.Clear();
        set.z = {z[j][0], z[j][1]};
        set.P = {double(j), 100.0 + j};
        c.VC.push_back(set);
    }
    add(c);
    select("2");
    EXPECT_EQ(GetPar("1,2\n"), "Save which parameters [-] ?  savable: y\n");
    ASSERT_EQ(NOlm::MOM.size(), 4u);
    EXPECT_EQ(NOlm::FSel.V, (std::vector<unsigned>{3}));
    const COld* d = NOlm::MOM[3].D();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->xco.str(), "T (K)");
    EXPECT_EQ(d->yco.str(), "p1");
    ASSERT_EQ(d->ZCo.size(), 1u);
    EXPECT_EQ(d->ZCo[0].str(), "B (T)");
    ASSERT_EQ(d->nScan(), 2u);
    EXPECT_EQ(d->VS[0].z, (std::vector<double>{1}));
    EXPECT_EQ(d->VS[1].z, (std::vector<double>{2}));
    ASSERT_EQ(d->VS[1].size(), 3u);
    EXPECT_EQ(d->VS[1].x[2], 30);
    EXPECT_EQ(d->VS[1].y, (std::vector<double>{102, 103, 104}));

    // The answer is the next default.
    select("2");
    EXPECT_EQ(GetPar("\n"), "Save which parameters [1,2] ?  savable: y\n");
}

// A curve file without parameter sets is skipped; one without z
// coordinates lists its values.
TEST_F(Curve, GetParWithoutSetsOrZ)
{
    COld empty;
    empty.name = "none";
    empty.ZCo = {CCoord("T", "K")};
    add(empty); // file 2: no scans
    select("2,1");
    Create("p0*x+p1"); // files 3 (of 2) and 4 (of 1)
    ASSERT_EQ(NOlm::MOM.size(), 5u);
    select("3,4");
    EXPECT_EQ(GetPar("*\n"), "Save which parameters [-] ?  savable: y\n"
                             "! curve file 3 has no parameter sets\n"
                             " savable: n\n"
                             "par 0 of scan0 has value            1\n"
                             "par 1 of scan0 has value            1\n");
    EXPECT_EQ(NOlm::MOM.size(), 5u);
    EXPECT_EQ(NOlm::FSel.n(), 0u);
}

// The scans of a curve file are fitted at the same time where the curve
// can be evaluated on its own, and in order where it cannot; either way
// the output (the lines of every scan, the messages of a failing one), the
// parameter sets, quality figures and statuses are those of one thread,
// bit for bit.
class CurveThreads : public Curve {
  protected:
    void SetUp() override
    {
        Curve::SetUp();
        // File 2: 14 scans of Lorentzians on a background over x = 0 .. 59,
        // with a fixed pattern of noise; scan 6 has one point only, scan 9
        // values from 1e-16 (below the log weighting's floor).
        COld d;
        d.name = "peaks";
        d.ZCo = {CCoord("T", "K")};
        for (unsigned j = 0; j < 14; ++j) {
            const unsigned n = j == 6 ? 1 : 60;
            std::vector<double> y;
            for (unsigned i = 0; i < n; ++i) {
                const double u = (i - 20.0 - j) / (3 + 0.2 * j);
                const int noise = static_cast<int>((i * 7 + j) % 11) - 5;
                y.push_back(j == 9 && i < 5 ? 1e-16 : 1 + 0.1 * j + (8 + j) / (1 + u * u) + noise * 0.02);
            }
            d.VS.push_back(CScan(CGrid(n, 0.0, 1.0), y, {10.0 * j}));
        }
        add(d);
    }

    // Makes a curve file of expr for data file 2 with the start values
    // 1, 5, 20, 2, 0.5, ...; returns its number.
    static unsigned MakeCurveFile(const std::string& expr)
    {
        select("2");
        Create(expr);
        const unsigned k = count() - 1;
        for (CCurve& set : C(k)->VC)
            for (size_t p = 0; p < set.P.size(); ++p)
                set.P[p] = p == 0 ? 1 : p == 1 ? 5 : p == 2 ? 20 : p == 3 ? 2 : 0.5;
        return k;
    }

    struct Run {
        std::string out;
        std::vector<CCurve> sets;
    };
    // cf of curve file k to data file 2 with the given thread count, from
    // the same start each time (the parameter sets and the random numbers).
    static Run FitWith(unsigned k, unsigned threads, const std::vector<CCurve>& start)
    {
        support::Threads t(threads);
        C(k)->VC = start;
        NRNG::init();
        gsl_rng_set(NRNG::r, 7);
        select(std::to_string(k));
        Run r;
        r.out = Fit("\n");
        r.sets = C(k)->VC;
        return r;
    }

    static void ExpectSameWithThreads(unsigned k, const char* what)
    {
        const std::vector<CCurve> start = C(k)->VC;
        const Run one = FitWith(k, 1, start);
        for (unsigned threads : {2u, 8u}) {
            const Run many = FitWith(k, threads, start);
            EXPECT_EQ(many.out, one.out) << what << ", " << threads << " threads";
            ASSERT_EQ(many.sets.size(), one.sets.size()) << what;
            for (size_t j = 0; j < one.sets.size(); ++j) {
                EXPECT_EQ(Bits(many.sets[j].P), Bits(one.sets[j].P)) << what << " scan " << j;
                EXPECT_EQ(Bits(many.sets[j].Quality), Bits(one.sets[j].Quality)) << what << " scan " << j;
            }
        }
    }

    static size_t Occurrences(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    // The bits of the values, so that NaN equals NaN.
    template <class V> static std::vector<uint64_t> Bits(const V& v)
    {
        std::vector<uint64_t> b(v.size());
        std::memcpy(b.data(), v.data(), v.size() * sizeof(double));
        return b;
    }
};

TEST_F(CurveThreads, SameOutputAndResultsAsOneThread)
{
    const char* lorentz = "p0+p1/(1+((x-p2)/p3)^2)";
    {
        const unsigned k = MakeCurveFile(lorentz);
        ExpectSameWithThreads(k, "plain");
        EXPECT_NE(Fit("\n").find(" 13 [4*60]"), std::string::npos);
    }
    {
        const unsigned k = MakeCurveFile(lorentz);
        C(k)->weight_y_log = true;
        ExpectSameWithThreads(k, "log weighting");
    }
    {
        const unsigned k = MakeCurveFile(lorentz);
        NCurve::Fitting().nPrint = 1;
        NCurve::Fitting().mFitMetric = 2;
        NCurve::Fitting().nCall = 3; // some scans end at the call limit
        ExpectSameWithThreads(k, "nPrint, mean deviation, call limit");
        NCurve::Fitting() = CFitting();
    }
    {
        // Scans 3 and 11 lack p3, which fails every evaluation with its
        // messages (the free parameters p0 and p1 are still there).
        const unsigned k = MakeCurveFile(lorentz);
        COlc* c = C(k);
        c->Fixed = {0, 0, 1, 1};
        c->VC[3].P.resize(3);
        c->VC[11].P.resize(3);
        const std::vector<CCurve> start = c->VC;
        const std::string out = FitWith(k, 1, start).out;
        EXPECT_NE(out.find("  3 [2*60]!!! invalid p ref(p3) in curve file\n"), std::string::npos) << out;
        EXPECT_EQ(Occurrences(out, "user break\n"), 2u) << out;
        ExpectSameWithThreads(k, "failing scans");
    }
    {
        // Fitted in order: a curve that applies another curve file, and one
        // that draws random numbers.
        const unsigned lin = MakeCurveFile("p0*x+p1");
        ExpectSameWithThreads(MakeCurveFile("p0*f[" + std::to_string(lin) + "](x)+p1/(1+((x-p2)/p3)^2)"),
                              "applies a curve file");
        ExpectSameWithThreads(MakeCurveFile("p0+p1/(1+((x-p2)/p3)^2)+ran(0,1e-3)"), "draws random numbers");
    }
}

// Every change of a curve file in place clears its on-disk mark.
TEST_F(Curve, InPlaceChangesClearTheOnDiskMark)
{
    Create("p0*x+p1");
    select("2");
    const struct {
        const char* what;
        const char* answers;
        std::function<void()> step;
    } steps[] = {
        {"cf", "\n", [] { NCurve::Fitting().Fit(); }},
        {"cx", "0\n", [] { NCurve::Fitting().SetFixed(""); }},
        {"cylg", "", [] { NCurve::Fitting().SetProperties("ylg"); }},
        {"op1", "j\n", [] { NCurve::Fitting().OprPar("p1"); }},
    };
    for (const auto& s : steps) {
        C(2)->as_on_disk = true;
        typed(s.answers, s.step);
        EXPECT_FALSE(C(2)->as_on_disk) << s.what;
    }
}

} // namespace
