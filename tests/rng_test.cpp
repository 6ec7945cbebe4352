// Tests of the random-number generator.
#include "rng.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Sets up the generator with the given environment (null: unset); the
// library's own notes on standard error are swallowed.
void init_with(const char* type, const char* seed)
{
    // An unset variable is removed explicitly, so a value inherited from the shell cannot choose
    // the generator for a test.
    type ? setenv("GSL_RNG_TYPE", type, 1) : unsetenv("GSL_RNG_TYPE");
    seed ? setenv("GSL_RNG_SEED", seed, 1) : unsetenv("GSL_RNG_SEED");
    CaptureStderr();
    NRNG::init();
    GetCapturedStderr();
    // Cleared again so that a later test that draws without init_with does not inherit this
    // choice.
    unsetenv("GSL_RNG_TYPE");
    unsetenv("GSL_RNG_SEED");
}

// Advances the shared generator: two calls give the same numbers only if init_with restarts it
// with the same type and seed before each.
std::vector<double> draws(int n)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(NRNG::uniform());
    return v;
}

} // namespace

TEST(NRNG, DrawingBeforeInitSetsTheGeneratorUp)
{
    if (NRNG::r)
        gsl_rng_free(NRNG::r);
    // The pointer must be null before the draw, or uniform() would be handed the generator just
    // freed.
    NRNG::r = nullptr;
    double u = NRNG::uniform();
    EXPECT_NE(NRNG::r, nullptr);
    EXPECT_GE(u, 0);
    EXPECT_LT(u, 1);
}

TEST(NRNG, EnvironmentChoosesAlgorithmAndSeed)
{
    init_with("taus", "42");
    EXPECT_EQ(std::string(gsl_rng_name(NRNG::r)), "taus");
    std::vector<double> a = draws(5);
    init_with("taus", "42");
    EXPECT_EQ(draws(5), a);
    init_with("taus", "43");
    EXPECT_NE(draws(5), a);
    init_with("mt19937", "42");
    EXPECT_EQ(std::string(gsl_rng_name(NRNG::r)), "mt19937");
}

TEST(NRNG, UnknownAlgorithmDoesNotAbort)
{
    init_with("no-such-generator", nullptr);
    // Checked before drawing, because uniform() sets up a missing generator itself and would hide
    // an init that left none.
    ASSERT_NE(NRNG::r, nullptr);
    double u = NRNG::uniform();
    EXPECT_GE(u, 0);
    EXPECT_LT(u, 1);
}

TEST(NRNG, UniformStaysInItsInterval)
{
    init_with(nullptr, "7");
    for (int i = 0; i < 1000; ++i) {
        double u = NRNG::uniform();
        EXPECT_TRUE(u >= 0 && u < 1) << u;
        double a = NRNG::uniform(-2, 5);
        EXPECT_TRUE(a >= -2 && a < 5) << a;
        double b = NRNG::uniform(3, 1); // reversed bounds: (1, 3]
        EXPECT_TRUE(b > 1 && b <= 3) << b;
    }
    // The half-open interval is empty for equal bounds; the bound itself is expected.
    EXPECT_EQ(NRNG::uniform(4, 4), 4);
}

TEST(NRNG, GaussianRespectsTheCutoff)
{
    init_with(nullptr, "11");
    struct Case {
        double stdv, cutoff;
    };
    // The cutoff is an absolute distance, not a multiple of stdv: {2.5, 1} allows |x| up to 1, not
    // 2.5. With {1, 0.1} only about 8% of normal draws fall inside, and a zero stdv is valid
    // input.
    for (const Case& c : {Case{1, 4}, Case{1, 0.1}, Case{2.5, 1}, Case{0, 1}}) {
        for (int i = 0; i < 2000; ++i) {
            double x = NRNG::gaussian(c.stdv, c.cutoff);
            ASSERT_LE(std::fabs(x), c.cutoff) << c.stdv << " " << c.cutoff;
        }
    }
}

TEST(NRNG, GaussianHasTheGivenSpread)
{
    init_with(nullptr, "12");
    const int n = 20000;
    double s = 0, s2 = 0;
    for (int i = 0; i < n; ++i) {
        // A cutoff of 50 standard deviations leaves the measured spread practically untouched.
        double x = NRNG::gaussian(2, 100);
        s += x;
        s2 += x * x;
    }
    double mean = s / n;
    double sd = std::sqrt(s2 / n - mean * mean);
    // The mean of 20000 draws has a standard error of 2 / sqrt(20000), about 0.014, so 0.1 leaves
    // ample room.
    EXPECT_NEAR(mean, 0, 0.1);
    EXPECT_NEAR(sd, 2, 0.1);
}

TEST(NRNG, GaussianRefusesWhatWouldDrawForEver)
{
    init_with(nullptr, "13");
    struct Case {
        double stdv, cutoff;
        const char* msg;
    };
    // NaN needs its own rows because it compares false with every bound.
    const Case cases[] = {
        {1, 0, "! gaussian: cutoff must be positive\n"},
        {1, -4, "! gaussian: cutoff must be positive\n"},
        {1, kNaN, "! gaussian: cutoff must be positive\n"},
        {kInf, 4, "! gaussian: standard deviation must be finite\n"},
        {kNaN, 4, "! gaussian: standard deviation must be finite\n"},
    };
    for (const Case& c : cases) {
        CaptureStdout();
        double x = NRNG::gaussian(c.stdv, c.cutoff);
        EXPECT_EQ(GetCapturedStdout(), c.msg);
        EXPECT_EQ(x, 0);
    }
}
