// Tests of the tick computation of plot axes.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plotaux.h"

namespace {

// Runs plotaux::calc_ticks on linear and logarithmic ranges and compares everything it hands back.
// The tests go through run(), which captures standard output during the call and returns code,
// ticks, limits and printed text as one Ticks value. Accepted ranges are held against exact tables
// or against relations between ticks and limits; refused ones against return code, message and an
// empty tick list.
struct Ticks {
    int rc = 0;
    std::vector<double> tack;
    int ntpt = 0;
    double lim[2] = {0, 0};
    std::string out;
};

Ticks run(int logscale, double vmin, double vmax)
{
    Ticks t;
    // NAN compares unequal to everything, so a limit that calc_ticks leaves unset fails the later
    // comparison instead of passing as a plausible 0.
    t.lim[0] = t.lim[1] = NAN;
    testing::internal::CaptureStdout();
    t.rc = plotaux::calc_ticks(logscale, vmin, vmax, &t.tack, &t.ntpt, t.lim);
    t.out = testing::internal::GetCapturedStdout();
    return t;
}

void expect_near_rel(double want, double got, const std::string& what)
{
    // The tolerance is relative above 1 and absolute below: want 1e6 allows a difference of 1e-3,
    // want 0.25 allows 1e-9. The floor of 1 keeps a wanted 0 from demanding an exact match.
    EXPECT_NEAR(want, got, 1e-9 * std::max(1.0, std::fabs(want))) << what;
}

struct Case {
    int log;
    double vmin, vmax;
    std::vector<double> tack;
    int ntpt;
    double lim0, lim1;
};

TEST(CalcTicks, TableOfAcceptedRanges)
{
    // In the log rows the limits lie one step outside the outer ticks: 1e-10 .. 1e10 has ticks
    // 1e-9 .. 1e9 three decades apart, hence 1e-12 and 1e12. A negative ntpt there is minus the
    // decades per step.
    const std::vector<Case> cases = {
        {0, 0, 1, {0, 0.25, 0.5, 0.75, 1}, 5, -0.25, 1.25},
        {0, 0.1, 1, {0.2, 0.4, 0.6, 0.8, 1}, 4, 0, 1.2},
        {0, 0, 7, {0, 2, 4, 6}, 4, -2, 8},
        {0, -3, 17, {0, 5, 10, 15}, 5, -5, 20},
        {0, 2, 3.3, {2, 2.4, 2.8, 3.2}, 4, 2, 3.6},
        {0, -10, -2, {-10, -8, -6, -4, -2}, 4, -12, 0},
        {1, 1, 1000, {1, 10, 100, 1000}, 9, 0.1, 10000},
        {1, 1e-10, 1e10, {1e-9, 1e-6, 1e-3, 1, 1e3, 1e6, 1e9}, -3, 1e-12, 1e12},
        {1, 1e-15, 1e15, {1e-12, 1e-6, 1, 1e6, 1e12}, -6, 1e-18, 1e18},
        {1, 0.5, 2, {1}, 9, 0.1, 10},
    };
    for (const Case& c : cases) {
        const std::string what =
            (c.log ? "log " : "lin ") + std::to_string(c.vmin) + " .. " + std::to_string(c.vmax);
        const Ticks t = run(c.log, c.vmin, c.vmax);
        ASSERT_EQ(0, t.rc) << what;
        EXPECT_EQ("", t.out) << what;
        // The loop below indexes t.tack by the positions of c.tack, so a wrong size has to leave
        // the test here. That also skips the remaining rows.
        ASSERT_EQ(c.tack.size(), t.tack.size()) << what;
        for (std::size_t i = 0; i < c.tack.size(); ++i)
            expect_near_rel(c.tack[i], t.tack[i], what);
        EXPECT_EQ(c.ntpt, t.ntpt) << what;
        expect_near_rel(c.lim0, t.lim[0], what);
        expect_near_rel(c.lim1, t.lim[1], what);
    }
}

TEST(CalcTicks, LogThirteenDecadesHaveUnitStepAndCodeOne)
{
    const Ticks t = run(1, 0.001, 1e9);
    ASSERT_EQ(0, t.rc);
    // Both ends count: from 10^-3 to 10^9 there are 9 + 3 + 1 = 13 powers of ten.
    ASSERT_EQ(13u, t.tack.size());
    expect_near_rel(0.001, t.tack.front(), "first");
    expect_near_rel(1e9, t.tack.back(), "last");
    EXPECT_EQ(1, t.ntpt);
}

TEST(CalcTicks, LogRangeWithoutPowerOfTenHasNoTickAndTheRangeAsLimits)
{
    const Ticks t = run(1, 2, 5);
    EXPECT_EQ(0, t.rc);
    // The call succeeds although there is no tick, so callers must check for an empty list before
    // they use its front or back.
    EXPECT_TRUE(t.tack.empty());
    EXPECT_EQ("!! plotaux::calc_ticks not implemented:tacks when no 10^n in range\n", t.out);
    EXPECT_EQ(2, t.lim[0]);
    EXPECT_EQ(5, t.lim[1]);
}

TEST(CalcTicks, RefusedRanges)
{
    // Finite ends are not enough: -1e308 .. 1e308 has a width of 2e308, which overflows a double,
    // and 5e-324 is the smallest positive double, so no smaller step could divide that range. The
    // last row spans 45 decades.
    const struct {
        int log;
        double vmin, vmax;
        const char* message;
    } cases[] = {
        {0, 3, 3, "PROGRAM ERROR/ Ticks/ Bad Limits: 3 3\n"},
        {0, 5, 1, "PROGRAM ERROR/ Ticks/ Bad Limits: 5 1\n"},
        {1, 3, 3, "PROGRAM ERROR/ Ticks/ Bad Limits: 3 3\n"},
        {0, NAN, 1, "PROGRAM ERROR/ Ticks/ Bad Limits: nan 1\n"},
        {0, 0, INFINITY, "PROGRAM ERROR/ Ticks/ Bad Limits: 0 inf\n"},
        {0, -1e308, 1e308, "PROGRAM ERROR/ Ticks/ Bad Limits: -1e+308 1e+308\n"},
        {0, 0, 5e-324, "PROGRAM ERROR/ Ticks/ Bad Limits: 0 4.94066e-324\n"},
        {1, 0, 10, "PROGRAM ERROR/ Ticks/ negative log argument\n"},
        {1, -1, 10, "PROGRAM ERROR/ Ticks/ negative log argument\n"},
        {1, 1e-30, 1e15, "!! Excessive log range\n"},
    };
    for (const auto& c : cases) {
        const Ticks t = run(c.log, c.vmin, c.vmax);
        EXPECT_EQ(-1, t.rc) << c.message;
        EXPECT_EQ(c.message, t.out);
        EXPECT_TRUE(t.tack.empty()) << c.message;
    }
}

// A narrow range far from zero: tick multiples beyond the range of int.
TEST(CalcTicks, NarrowRangeFarFromZero)
{
    const Ticks t = run(0, 1.7e9, 1.7e9 + 1);
    ASSERT_EQ(0, t.rc);
    ASSERT_EQ(5u, t.tack.size());
    // The step is 0.25, so the first tick is multiple 6.8e9, above INT_MAX. Quarters are exact in
    // a double of this size, which allows EXPECT_EQ.
    EXPECT_EQ(1.7e9, t.tack.front());
    EXPECT_EQ(1.7e9 + 1, t.tack.back());
    EXPECT_EQ(1.7e9, t.lim[0]);
    EXPECT_EQ(1.7e9 + 1.25, t.lim[1]);

    const Ticks neg = run(0, -3e12 - 1, -3e12);
    ASSERT_EQ(0, neg.rc);
    ASSERT_EQ(5u, neg.tack.size());
    EXPECT_EQ(-3e12 - 1, neg.tack.front());
    EXPECT_EQ(-3e12, neg.tack.back());
}

// 35 to 40 decades: the step stays positive, the computation ends, and the
// ticks are spaced by a multiple of three decades.
TEST(CalcTicks, LogSpanOfThirtyFiveToFortyDecades)
{
    for (double span : {35.0, 37.5, 40.0}) {
        const Ticks t = run(1, 1e-20, std::pow(10.0, span - 20));
        ASSERT_EQ(0, t.rc) << span;
        ASSERT_GE(t.tack.size(), 2u) << span;
        EXPECT_LT(t.ntpt, 0) << span;
        EXPECT_EQ(0, -t.ntpt % 3) << span;
        // The logarithm of the ratio of two neighbouring ticks is the step in decades, which ntpt
        // holds with a minus sign.
        const double step = std::log10(t.tack[1] / t.tack[0]);
        EXPECT_NEAR(-t.ntpt, step, 1e-9) << span;
        expect_near_rel(t.tack.front() / std::pow(10.0, -t.ntpt), t.lim[0], "lim0");
    }
}

// Every accepted range gets ticks within the range and limits around them.
TEST(CalcTicks, TicksLieWithinTheirLimits)
{
    const double ranges[][2] = {{0, 1e-7}, {123.4, 123.5}, {-1e6, 3}, {1e15, 1e15 + 4}, {0.3, 0.31}};
    for (const auto& r : ranges) {
        const Ticks t = run(0, r[0], r[1]);
        ASSERT_EQ(0, t.rc) << r[0];
        ASSERT_FALSE(t.tack.empty()) << r[0];
        // The lower limit may coincide with the first tick, as for 2 .. 3.3 in the table above,
        // but the upper one must lie beyond the last.
        EXPECT_LE(t.lim[0], t.tack.front()) << r[0];
        EXPECT_GT(t.lim[1], t.tack.back()) << r[0];
        for (std::size_t i = 1; i < t.tack.size(); ++i)
            EXPECT_LT(t.tack[i - 1], t.tack[i]) << r[0];
    }
}

} // namespace
