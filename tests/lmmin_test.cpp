// The minimiser on problems with known solutions, its evaluation protocol,
// its refusals and its norm.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "lmmin.h"

namespace {

// A problem: residuals as a function, and what the callbacks saw.
struct Problem {
    std::function<void(const double* p, int m, double* f)> residuals;
    int stop_at = 0; // evaluation after which evaluate asks to stop (0: never)
    int calls = 0;
    struct Seen {
        int iflag, iter, nfev;
        std::vector<double> par;
    };
    std::vector<Seen> printed;
    int n = 0;
};

void evaluate(double* par, int m, double* fvec, void* data, int* info)
{
    Problem* p = static_cast<Problem*>(data);
    p->residuals(par, m, fvec);
    if (++p->calls == p->stop_at)
        *info = -1;
}

void printout(int n, double* par, int, double*, void* data, int iflag, int iter, int nfev)
{
    Problem* p = static_cast<Problem*>(data);
    p->printed.push_back({iflag, iter, nfev, std::vector<double>(par, par + n)});
}

lm_control_block Defaults()
{
    lm_control_block c;
    lm_initialize_control(&c);
    c.fnorm = -7;
    c.nfev = -7;
    c.info = -7;
    return c;
}

// Runs the minimiser on p from start; returns the parameters.
std::vector<double> Minimize(Problem* p, int m, std::vector<double> start, lm_control_block* c)
{
    p->n = static_cast<int>(start.size());
    lm_minimize(m, p->n, start.data(), evaluate, printout, p, c);
    return start;
}

// y = 2 + 3x at x = 0..9 with a fixed pattern of noise: the least-squares
// line is known in closed form.
Problem Linear(std::vector<double>* xs, std::vector<double>* ys)
{
    for (int i = 0; i < 10; ++i) {
        xs->push_back(i);
        ys->push_back(2 + 3 * i + ((i % 3) - 1) * 0.25);
    }
    Problem p;
    p.residuals = [xs, ys](const double* a, int m, double* f) {
        for (int i = 0; i < m; ++i)
            f[i] = (*ys)[i] - (a[0] + a[1] * (*xs)[i]);
    };
    return p;
}

Problem Rosenbrock()
{
    Problem p;
    p.residuals = [](const double* a, int, double* f) {
        f[0] = 10 * (a[1] - a[0] * a[0]);
        f[1] = 1 - a[0];
    };
    return p;
}

TEST(LmMinimize, DefaultsOfTheControlBlock)
{
    lm_control_block c = Defaults();
    EXPECT_EQ(c.maxcall, 100);
    EXPECT_EQ(c.epsilon, 1e-14);
    EXPECT_EQ(c.stepbound, 100.0);
    EXPECT_EQ(c.ftol, 1e-14);
    EXPECT_EQ(c.xtol, 1e-14);
    EXPECT_EQ(c.gtol, 1e-14);
    // Outputs are left alone.
    EXPECT_EQ(c.fnorm, -7);
    EXPECT_EQ(c.nfev, -7);
    EXPECT_EQ(c.info, -7);
}

TEST(LmMinimize, LinearModelReachesTheLeastSquaresLine)
{
    std::vector<double> xs, ys;
    Problem p = Linear(&xs, &ys);
    lm_control_block c = Defaults();
    const std::vector<double> a = Minimize(&p, 10, {1, 1}, &c);

    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 0; i < 10; ++i) {
        sx += xs[i];
        sy += ys[i];
        sxx += xs[i] * xs[i];
        sxy += xs[i] * ys[i];
    }
    const double b = (10 * sxy - sx * sy) / (10 * sxx - sx * sx);
    const double a0 = (sy - b * sx) / 10;
    // The sum of squares is flat at its minimum: the ftol test stops when
    // the parameters are right to about the root of the tolerance.
    EXPECT_NEAR(a[0], a0, 1e-7);
    EXPECT_NEAR(a[1], b, 1e-7);
    EXPECT_GE(c.info, 1);
    EXPECT_LE(c.info, 3);
    EXPECT_EQ(c.nfev, p.calls);
    EXPECT_LT(c.nfev, 30);

    double ss = 0;
    for (int i = 0; i < 10; ++i)
        ss += std::pow(ys[i] - a[0] - a[1] * xs[i], 2);
    EXPECT_NEAR(c.fnorm, std::sqrt(ss), 1e-12);
}

TEST(LmMinimize, RosenbrockFromTheClassicStart)
{
    Problem p = Rosenbrock();
    lm_control_block c = Defaults();
    const std::vector<double> a = Minimize(&p, 2, {-1.2, 1}, &c);
    EXPECT_NEAR(a[0], 1, 1e-12);
    EXPECT_NEAR(a[1], 1, 1e-12);
    EXPECT_GE(c.info, 1);
    EXPECT_LE(c.info, 4);
    EXPECT_EQ(c.nfev, p.calls);
    EXPECT_LT(c.nfev, 100);
    EXPECT_LT(c.fnorm, 1e-12);
}

// Every evaluation is counted and told: the start (iflag 0, iter 0), then
// per outer iteration n Jacobian columns (iflag 1) and the trial points
// (iflag 2), then one final call (iflag -1) with the result.
TEST(LmMinimize, EvaluationProtocol)
{
    Problem p = Rosenbrock();
    lm_control_block c = Defaults();
    const std::vector<double> a = Minimize(&p, 2, {-1.2, 1}, &c);

    ASSERT_EQ(static_cast<int>(p.printed.size()), c.nfev + 1);
    EXPECT_EQ(p.printed[0].iflag, 0);
    EXPECT_EQ(p.printed[0].iter, 0);
    EXPECT_EQ(p.printed[1].iflag, 1);
    EXPECT_EQ(p.printed[2].iflag, 1);
    EXPECT_EQ(p.printed[3].iflag, 2);
    EXPECT_EQ(p.printed[1].iter, 1);
    for (int e = 0; e < c.nfev; ++e)
        EXPECT_EQ(p.printed[e].nfev, e + 1);
    // Jacobian columns come in runs of n; iter never falls.
    for (size_t e = 1; e + 1 < p.printed.size(); ++e) {
        EXPECT_GE(p.printed[e].iter, p.printed[e - 1].iter);
        if (p.printed[e].iflag == 1 && p.printed[e - 1].iflag != 1) {
            ASSERT_LT(e + 1, p.printed.size());
            EXPECT_EQ(p.printed[e + 1].iflag, 1) << e;
        }
    }
    const auto& last = p.printed.back();
    EXPECT_EQ(last.iflag, -1);
    EXPECT_EQ(last.nfev, c.nfev);
    EXPECT_EQ(last.par, a);
}

// The difference step is sqrt(max(epsilon, 5.55e-17)) times |x_j|, or that
// root itself for a parameter that is 0.
TEST(LmMinimize, DifferenceSteps)
{
    struct Case {
        double epsilon;
        double start0, start1;
        double step0, step1;
    };
    const double root = std::sqrt(5.55e-17);
    const Case cases[] = {
        {1e-6, 2, -4, 2e-3, 4e-3},
        {0, 0, 3, root, 3 * root},
        {-1, 5, 0, 5 * root, root},
    };
    for (const Case& k : cases) {
        std::vector<double> xs, ys;
        Problem p = Linear(&xs, &ys);
        lm_control_block c = Defaults();
        c.epsilon = k.epsilon;
        Minimize(&p, 10, {k.start0, k.start1}, &c);
        ASSERT_GE(p.printed.size(), 3u);
        const auto& col0 = p.printed[1].par;
        const auto& col1 = p.printed[2].par;
        // (x + h) - x is h up to the rounding of x + h.
        EXPECT_NEAR(col0[0] - k.start0, k.step0, 1e-15 * std::fabs(k.start0)) << k.epsilon;
        EXPECT_EQ(col0[1], k.start1);
        EXPECT_EQ(col1[0], k.start0);
        EXPECT_NEAR(col1[1] - k.start1, k.step1, 1e-15 * std::fabs(k.start1)) << k.epsilon;
    }
}

// A start whose residuals are all 0 is degenerate after the first Jacobian.
TEST(LmMinimize, ZeroResidualIsDegenerate)
{
    for (int n : {1, 2, 3}) {
        Problem p;
        p.residuals = [](const double*, int m, double* f) {
            for (int i = 0; i < m; ++i)
                f[i] = 0;
        };
        lm_control_block c = Defaults();
        std::vector<double> start(n, 0.5);
        const std::vector<double> a = Minimize(&p, 5, start, &c);
        EXPECT_EQ(c.info, 4) << n;
        EXPECT_EQ(c.nfev, n + 1) << n;
        EXPECT_EQ(c.fnorm, 0);
        EXPECT_EQ(a, start);
    }
}

TEST(LmMinimize, InvalidInputEvaluatesNothing)
{
    struct Case {
        const char* what;
        int m, n;
        std::function<void(lm_control_block*)> set;
    };
    const Case cases[] = {
        {"no parameters", 3, 0, [](lm_control_block*) {}},
        {"negative parameter count", 3, -2, [](lm_control_block*) {}},
        {"fewer residuals than parameters", 1, 2, [](lm_control_block*) {}},
        {"no residuals", 0, 1, [](lm_control_block*) {}},
        {"negative ftol", 3, 2, [](lm_control_block* c) { c->ftol = -1e-9; }},
        {"negative xtol", 3, 2, [](lm_control_block* c) { c->xtol = -1e-9; }},
        {"negative gtol", 3, 2, [](lm_control_block* c) { c->gtol = -1e-9; }},
        {"maxcall 0", 3, 2, [](lm_control_block* c) { c->maxcall = 0; }},
        {"maxcall negative", 3, 2, [](lm_control_block* c) { c->maxcall = -5; }},
        {"stepbound 0", 3, 2, [](lm_control_block* c) { c->stepbound = 0; }},
        {"stepbound negative", 3, 2, [](lm_control_block* c) { c->stepbound = -1; }},
    };
    for (const Case& k : cases) {
        Problem p;
        p.residuals = [](const double*, int m, double* f) {
            for (int i = 0; i < m; ++i)
                f[i] = 1;
        };
        lm_control_block c = Defaults();
        k.set(&c);
        std::vector<double> par(k.n > 0 ? k.n : 1, 0.25);
        p.n = k.n;
        lm_minimize(k.m, k.n, par.data(), evaluate, printout, &p, &c);
        EXPECT_EQ(c.info, 0) << k.what;
        EXPECT_EQ(c.nfev, 0) << k.what;
        EXPECT_EQ(c.fnorm, 0) << k.what;
        EXPECT_EQ(p.calls, 0) << k.what;
        EXPECT_TRUE(p.printed.empty()) << k.what;
        EXPECT_EQ(par[0], 0.25) << k.what;
    }
}

// As many residuals as parameters is enough.
TEST(LmMinimize, SquareSystemIsAccepted)
{
    Problem p;
    p.residuals = [](const double* a, int, double* f) {
        f[0] = a[0] + a[1] - 3;
        f[1] = a[0] - a[1] - 1;
    };
    lm_control_block c = Defaults();
    const std::vector<double> a = Minimize(&p, 2, {0, 0}, &c);
    EXPECT_NE(c.info, 0);
    EXPECT_NEAR(a[0], 2, 1e-10);
    EXPECT_NEAR(a[1], 1, 1e-10);
}

// A stop asked by evaluate ends the run with code 10 at once; a stop during
// a trial leaves the last accepted parameters.
TEST(LmMinimize, StopRequestedByEvaluate)
{
    for (int stop : {1, 2, 4}) {
        Problem p = Rosenbrock();
        p.stop_at = stop;
        lm_control_block c = Defaults();
        const std::vector<double> a = Minimize(&p, 2, {-1.2, 1}, &c);
        EXPECT_EQ(c.info, 10) << stop;
        EXPECT_EQ(c.nfev, stop) << stop;
        EXPECT_EQ(p.calls, stop) << stop;
        if (stop == 4) {
            // The first trial (evaluation 4) broke: the start is kept.
            EXPECT_EQ(a[0], -1.2);
            EXPECT_EQ(a[1], 1);
        }
    }
}

// The call limit is tested after trial steps only: the run may go up to n
// evaluations beyond maxcall * (n + 1).
TEST(LmMinimize, CallLimit)
{
    for (int maxcall : {1, 2, 3}) {
        Problem p = Rosenbrock();
        lm_control_block c = Defaults();
        c.maxcall = maxcall;
        Minimize(&p, 2, {-1.2, 1}, &c);
        EXPECT_EQ(c.info, 5) << maxcall;
        EXPECT_GE(c.nfev, maxcall * 3) << maxcall;
        EXPECT_LE(c.nfev, maxcall * 3 + 2) << maxcall;
    }
}

// A huge call limit is no overflow of the evaluation count.
TEST(LmMinimize, HugeCallLimitStillConverges)
{
    Problem p = Rosenbrock();
    lm_control_block c = Defaults();
    c.maxcall = 2147483647;
    const std::vector<double> a = Minimize(&p, 2, {-1.2, 1}, &c);
    EXPECT_NEAR(a[0], 1, 1e-12);
    EXPECT_NE(c.info, 5);
}

TEST(LmMinimize, ShortAndLongTexts)
{
    const char* shorts[11] = {"invalid input", "success (f)", "success (p)", "success (f,p)",
                              "degenerate",    "call limit",  "failed (f)",  "failed (p)",
                              "failed (o)",    "no memory",   "user break"};
    for (int i = 0; i < 11; ++i) {
        EXPECT_STREQ(lm_shortmsg[i], shorts[i]);
        ASSERT_NE(lm_infmsg[i], nullptr);
    }
    EXPECT_STREQ(lm_infmsg[5], "number of calls to fcn has reached or exceeded 200*(n+1)");
    EXPECT_STREQ(lm_infmsg[10], "break requested within function evaluation");
}

// The norm neither overflows nor underflows at the ends of the range.
TEST(LmEnorm, LargeSmallAndMixed)
{
    struct Case {
        std::vector<double> x;
        double norm;
    };
    const Case cases[] = {
        {{}, 0},
        {{3, 4}, 5},
        {{-3, 4}, 5},
        {{3e160, 4e160}, 5e160},
        {{1e160, 1e160, 1e160, 1e160}, 2e160},
        {{3e-170, 4e-170}, 5e-170},
        {{1e-170, 1e-170, 1e-170, 1e-170}, 2e-170},
        {{3e-170, 0, 4e-170}, 5e-170},
        {{1e160, 1, 1e-170}, 1e160},
        {{3, 1e-170, 4}, 5},
        {{0, 0, 0}, 0},
    };
    for (const Case& k : cases) {
        const double v = lm_enorm(static_cast<int>(k.x.size()), k.x.data());
        EXPECT_TRUE(std::isfinite(v));
        if (k.norm == 0)
            EXPECT_EQ(v, 0);
        else
            EXPECT_NEAR(v / k.norm, 1, 1e-15) << k.norm;
    }
}

} // namespace
