// The mosaic-crystal Monte-Carlo simulation (_km): its dialogue, the file it
// makes, its trace, its refusal, and the fixed-point writer of the trace.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gsl/gsl_randist.h>
#include <gsl/gsl_rng.h>

#include "olm.h"
#include "rng.h"
#include "special1.h"
#include "support/capture.h"
#include "support/fixture.h"

using NSpecial::Special1Answers;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Builds the string from the length that PutFixed12_7 returns, so no terminating zero is needed.
// The buffer holds the longest finite value: 309 digits, a sign, the point and 7 decimals make 318
// characters.
std::string Fixed(double v)
{
    char buf[400];
    return std::string(buf, NSpecial::PutFixed12_7(buf, v));
}

// The reference for Fixed: the C library rounds the exact binary value and pads to 12 characters,
// and longer numbers run over that width.
std::string Printf(double v)
{
    char buf[400];
    std::snprintf(buf, sizeof buf, "%12.7f", v);
    return buf;
}

// A newline at the very end adds no empty line, so the size of the result is the number of lines
// written.
std::vector<std::string> Lines(const std::string& s)
{
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

// The whole trace of one run, and its result code.
struct Traced {
    int rc = 0;
    std::string trace;
    std::string out; // standard output
};

// The trace goes to a stream in memory, apart from standard output. Buffer and length are valid
// once the stream is closed, so fclose must come before they are read; the buffer then belongs to
// the caller and is freed here. The run draws from NRNG::r, so its numbers depend on how the
// generator was left.
Traced Simulate(const Special1Answers& p, COld* f)
{
    Traced r;
    char* buf = nullptr;
    size_t len = 0;
    FILE* mem = open_memstream(&buf, &len);
    r.out = support::Capture([&] { r.rc = NSpecial::Simulate(p, mem, f); }).out;
    std::fclose(mem);
    r.trace.assign(buf, len);
    std::free(buf);
    return r;
}

// Small runs: one step of one layer over the initial grid of bins.
Special1Answers Small()
{
    // The angles keep their initial 20 in x and 2 in y, which makes 40 bins and a trace of 1 + 40
    // + 1 = 42 lines.
    Special1Answers p;
    p.nMC = 1;
    p.nL = 1;
    return p;
}

// Spreads, divergences and speed zero: every layer scatters alike.
Special1Answers Sharp(int nMC, int nL)
{
    Special1Answers p;
    p.nMC = nMC;
    p.nL = nL;
    p.mosa = {2, 3, 4};
    p.sx = p.sy = p.dx = p.dy = 0;
    // Three x angles put the middle bin, index 1, at angle 0; a single y angle is 0 as well. That
    // bin looks straight along the axis, where the expected numbers are simple.
    p.nX = 3;
    p.nY = 1;
    return p;
}

// Expands the grid to plain values, so tests can compare x without regard to how the grid stores
// it.
std::vector<double> Xs(const CScan& s)
{
    std::vector<double> v;
    s.x.AsVec(&v);
    return v;
}

// Fixture for the tests that run the simulation: it gives each one a generator in a known state
// and a way to drive the dialogue with typed text.
class Simul : public support::OnlineFiles {
  protected:
    void SetUp() override
    {
        OnlineFiles::SetUp();
        // The generator must exist before it is seeded, and this first draw creates it. Seeding
        // afterwards discards the draw and makes each test independent of those that ran before.
        NRNG::uniform(); // sets the generator up
        gsl_rng_set(NRNG::r, 1);
    }

    // Runs _km with the typed answers; returns what it printed.
    static std::string Km(const std::string& answers) { return typed(answers, NSpecial::SimulateTaks); }
};

} // namespace

// ---------------------------------------------------------------------------
// The fixed-point writer

TEST(PutFixed12_7, AgreesWithPrintfOnEdgeValues)
{
    // Besides the ties, the list holds values that round to zero but keep their sign (-1e-9 prints
    // as -0.0000000), carries through all digits (99999.99999996 becomes 100000.0000000, wider
    // than the 12 columns), the smallest and largest doubles, and the values that are not finite.
    const double edge[] = {
        0,
        -0.0,
        1,
        -1,
        1.8729990,
        -0.1789536,
        1e-9,
        -1e-9,
        4.9999999e-8,
        5e-8,
        -5e-8,
        0.00390625, // 39062.5 units of the last place: a true tie, to even
        0.01171875, // 117187.5: a tie, to even upwards
        -0.00390625,
        1.00000005,
        0.99999995,
        0.99999996,
        9.99999995,
        12345.67890125,
        99999.99999994,
        99999.99999996,
        99999.999999999,
        1e5,
        1e5 - 1e-11,
        123456.7,
        1e12,
        -1e15,
        1e300,
        -1.7976931348623157e308,
        4.9e-324,
        kNaN,
        -kNaN,
        kInf,
        -kInf,
    };
    for (double v : edge)
        EXPECT_EQ(Fixed(v), Printf(v)) << "value " << v;
}

TEST(PutFixed12_7, AgreesWithPrintfOnRandomValues)
{
    // A fixed seed repeats the same values in each run, so a failure can be reproduced.
    std::mt19937_64 g(12345);
    std::uniform_real_distribution<double> mant(-1, 1);
    std::uniform_int_distribution<int> exp10(-10, 7);
    std::uniform_int_distribution<long> dyadic(-1L << 40, 1L << 40);
    std::uniform_int_distribution<int> shift(0, 40);
    for (int i = 0; i < 200000; ++i) {
        // Drawing the exponent apart from the mantissa spreads the magnitudes from far below the
        // last decimal place up to 10 million; a plain uniform draw would hardly reach the small
        // ones.
        const double v = mant(g) * std::pow(10.0, exp10(g));
        // ASSERT stops at the first mismatch instead of reporting up to 200000 of them.
        ASSERT_EQ(Fixed(v), Printf(v)) << "value " << v;
        // Short binary fractions hit the exact halves of the last place.
        const double d = std::ldexp(static_cast<double>(dyadic(g)), -shift(g)) * 1e-3;
        ASSERT_EQ(Fixed(d), Printf(d)) << "value " << d;
    }
}

// ---------------------------------------------------------------------------
// Bins

TEST(SimulOut, BinsAreUnitVectorsRotatedIntoTheCrystalFrame)
{
    // The cosine is half of 1.872999 divided by the wave vector 1.00195, about 0.93468. Hence 2 *
    // 1.00195 * c gives back 1.872999, the length that the middle bin is later expected to show.
    const double c = NSpecial::kSimulCos, s = NSpecial::kSimulSin;
    EXPECT_NEAR(c, 1.872999 / (2 * 1.00195), 1e-16);
    EXPECT_NEAR(s, std::sqrt(1 - c * c), 1e-16);

    // At both angles 0 the direction is (0, 0, 1), and the rotation turns it into (s, 0, -c).
    // Multiplying by 0 and 1 is exact, so these comparisons need no tolerance.
    const NSpecial::SimulOut o(0, 0, 0);
    EXPECT_EQ(o.afx, 0);
    EXPECT_EQ(o.afy, 0);
    EXPECT_EQ(o.afz, 1);
    EXPECT_EQ(o.bfx, s);
    EXPECT_EQ(o.bfy, 0);
    EXPECT_EQ(o.bfz, -c);
    EXPECT_EQ(o.kfE, 1.00195);
    EXPECT_EQ(o.count, 0);

    // The sines of the two angles go in directly as x and y, and z fills the vector up to length
    // 1; the rotation keeps that length. The third argument is added to the wave vector: 1.00195 +
    // 0.5 = 1.50195.
    const NSpecial::SimulOut b(-0.2, 0.1, 0.5);
    EXPECT_DOUBLE_EQ(b.afx, std::sin(-0.2));
    EXPECT_DOUBLE_EQ(b.afy, std::sin(0.1));
    EXPECT_NEAR(b.afx * b.afx + b.afy * b.afy + b.afz * b.afz, 1, 1e-15);
    EXPECT_NEAR(b.bfx * b.bfx + b.bfy * b.bfy + b.bfz * b.bfz, 1, 1e-15);
    EXPECT_DOUBLE_EQ(b.bfx, -c * b.afx + s * b.afz);
    EXPECT_DOUBLE_EQ(b.bfz, -s * b.afx - c * b.afz);
    EXPECT_DOUBLE_EQ(b.kfE, 1.50195);
}

// ---------------------------------------------------------------------------
// The file and the trace

TEST_F(Simul, InitialGridGivesTwoScansOfTwentyPointsAndTheParameters)
{
    Special1Answers p = Small();
    p.vel = 250;
    p.mosa = {100, 200, 300};
    p.dx = 0.01; // the divergences differ from the spreads
    p.dy = 0.02;
    COld f;
    const Traced r = Simulate(p, &f);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.out, "");

    EXPECT_EQ(f.name, "simul");
    EXPECT_EQ(f.xco, CCoord("kfx", ""));
    EXPECT_EQ(f.yco, CCoord("cnts", ""));
    ASSERT_EQ(f.ZCo.size(), 1u);
    EXPECT_EQ(f.ZCo[0], CCoord("kfx", ""));
    EXPECT_TRUE(f.lDoc.empty());

    // The order counts, since the parameters are compared by index. totMC is steps times layers,
    // here 1 * 1, and the two spreads at the end are the initial ones because the test leaves them
    // alone.
    const std::vector<std::pair<CCoord, double>> rpar = {
        {CCoord("totMC", ""), 1},      {CCoord("mosa-x", ""), 100},    {CCoord("mosa-y", ""), 200},
        {CCoord("mosa-z", ""), 300},   {CCoord("diverg-x", ""), 0.01}, {CCoord("diverg-y", ""), 0.02},
        {CCoord("speed", "m/s"), 250}, {CCoord("spread-x", ""), 0.09}, {CCoord("spread-y", ""), 0.03},
    };
    ASSERT_EQ(f.RPar.size(), rpar.size());
    for (size_t i = 0; i < rpar.size(); ++i) {
        EXPECT_EQ(f.RPar[i].Co, rpar[i].first) << i;
        EXPECT_EQ(f.RPar[i].val, rpar[i].second) << i;
    }

    ASSERT_EQ(f.nScan(), 2u);
    // Each y angle makes one scan over all x angles. The 20 angles run from -0.2 to 0.2 with both
    // ends included, so the step is 0.4 / 19, and the file stores their sines rather than the
    // angles.
    for (unsigned j = 0; j < 2; ++j) {
        const std::vector<double> x = Xs(f.VS[j]);
        ASSERT_EQ(x.size(), 20u);
        EXPECT_DOUBLE_EQ(x.front(), std::sin(-0.2));
        EXPECT_DOUBLE_EQ(x.back(), std::sin(0.2));
        EXPECT_DOUBLE_EQ(x[10], std::sin(-0.2 + 0.4 * 10 / 19));
        ASSERT_EQ(f.VS[j].z.size(), 1u);
    }
    // Unlike the x angles, the y angles start at 0 and end at the spread, so two of them give 0
    // and 0.1.
    EXPECT_EQ(f.VS[0].z[0], 0);
    EXPECT_DOUBLE_EQ(f.VS[1].z[0], std::sin(0.1));

    // kv, one line per bin, the step
    const std::vector<std::string> l = Lines(r.trace);
    ASSERT_EQ(l.size(), 42u);
    // The speed enters as 0.001587 per m/s: 250 * 0.001587 = 0.396750.
    EXPECT_EQ(l[0], "kv = 0.396750");
    EXPECT_EQ(l[1].substr(0, 4), "  0 ");
    EXPECT_EQ(l[40].substr(0, 4), " 39 ");
    // A bin line has fixed columns: 3 for the bin number and a blank, three numbers of 12 with
    // blanks between (up to column 42), two blanks, and three more numbers, in all 82.
    EXPECT_EQ(l[1].size(), 82u);
    EXPECT_EQ(l[41].substr(0, 15), "   0 scattered ");
}

TEST_F(Simul, WithoutSpreadsAndSpeedEveryLayerScattersAlike)
{
    COld one, many;
    const Traced r1 = Simulate(Sharp(1, 1), &one);
    // Fifteen layers must give the counts of a single one, so y is a mean over the layers and not
    // their sum. The tolerance below is relative, as the outer bins can be far smaller than 24.
    const Traced r2 = Simulate(Sharp(3, 5), &many);
    ASSERT_EQ(one.nScan(), 1u);
    ASSERT_EQ(many.nScan(), 1u);
    // The middle bin meets the lattice vector: the full weight 2 * 3 * 4.
    EXPECT_NEAR(one.VS[0].y[1], 24, 1e-12);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_NEAR(many.VS[0].y[i], one.VS[0].y[i], 1e-12 * one.VS[0].y[i]) << i;
    // kiE equals kfE: the middle bin's scattering vector is kfE (2 c) along z.
    const std::vector<std::string> l = Lines(r1.trace);
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0], "kv = 0.000000");
    EXPECT_EQ(l[2].substr(0, 42), "  1    0.0000000    0.0000000    1.8729990");
    // Columns 70 to 81 hold the last number, the z component of the lattice vector. Without a
    // spread it has the full length 1.8729990, equal to the scattering vector in column 3 of the
    // same line.
    EXPECT_EQ(l[2].substr(70), "   1.8729990");
    // The kv line comes once; each of the 3 steps then writes 5 layers times 3 bins and its
    // closing line, 49 lines in all.
    EXPECT_EQ(Lines(r2.trace).size(), 1u + 3 * (15 + 1));
}

TEST_F(Simul, DrawsAixAiyTxTyInThisOrderPerLayer)
{
    Special1Answers p = Small();
    p.nL = 3;
    p.nX = 1;
    p.nY = 1;
    p.dx = 0.01;
    p.dy = 0.02;
    p.sx = 0.05;
    p.sy = 0.07;
    gsl_rng_set(NRNG::r, 99);
    COld f;
    const std::vector<std::string> l = Lines(Simulate(p, &f).trace);
    ASSERT_EQ(l.size(), 5u);

    // The same stream drawn by hand.
    gsl_rng_set(NRNG::r, 99);
    // The clone starts at the same seed but advances by itself, so drawing by hand does not move
    // the generator of the program.
    gsl_rng* g = gsl_rng_clone(NRNG::r);
    // Values beyond four standard deviations are drawn again. A repeat uses up more of the stream,
    // so the loop has to reject exactly as the simulation does or all later numbers shift.
    auto gauss = [g] {
        double x;
        do
            x = gsl_ran_gaussian(g, 1);
        while (std::fabs(x) > 4);
        return x;
    };
    const double c = NSpecial::kSimulCos, s = NSpecial::kSimulSin;
    for (int layer = 0; layer < 3; ++layer) {
        // A uniform number from 0 up to 1 is mapped to the interval from -dx to dx: 0.5 gives 0,
        // the direction without divergence.
        const double aix = -0.01 + 0.02 * gsl_rng_uniform(g);
        const double aiy = -0.02 + 0.04 * gsl_rng_uniform(g);
        // The mosaic spreads are relative to the length of the lattice vector, so 0.05 becomes a
        // standard deviation of about 0.0937.
        const double tx = gauss() * (0.05 * 1.872999);
        const double ty = gauss() * (0.07 * 1.872999);
        // 3.5081252540010004 is 1.872999 squared: z is chosen so that tilting the lattice vector
        // keeps its length. The incoming direction is brought to length 1 in the same way.
        const double tz = std::sqrt(3.5081252540010004 - tx * tx - ty * ty);
        const double aiz = std::sqrt(1 - aix * aix - aiy * aiy);
        // The first three numbers are incoming minus outgoing wave vector. Without divergence they
        // are kfE * (s, 0, c) - kfE * (s, 0, -c), so that 2 * c * kfE along z remains.
        const NSpecial::SimulOut b(0, 0, 0);
        // speed 0: kiE is kfE
        const std::string want = "  0 " + Fixed(b.kfE * (c * aix + s * aiz) - b.kfE * b.bfx) + " " +
                                 Fixed(b.kfE * aiy - b.kfE * b.bfy) + " " +
                                 Fixed(b.kfE * (-s * aix + c * aiz) - b.kfE * b.bfz) + "  " + Fixed(tx) +
                                 " " + Fixed(ty) + " " + Fixed(tz);
        EXPECT_EQ(l[1 + layer], want) << "layer " << layer;
    }
    // gsl_rng_clone hands over a generator that the caller has to free.
    gsl_rng_free(g);
}

TEST_F(Simul, SameSeedSameAnswersSameCounts)
{
    COld a, b, c;
    gsl_rng_set(NRNG::r, 5);
    const Traced ra = Simulate(Small(), &a);
    gsl_rng_set(NRNG::r, 5);
    const Traced rb = Simulate(Small(), &b);
    const Traced rc = Simulate(Small(), &c); // the stream goes on
    EXPECT_EQ(ra.trace, rb.trace);
    // Exact comparison of doubles is right here: equal draws pass through the same operations in
    // the same order.
    EXPECT_EQ(a.VS[0].y, b.VS[0].y);
    EXPECT_EQ(a.VS[1].y, b.VS[1].y);
    EXPECT_NE(a.VS[0].y, c.VS[0].y);
}

TEST_F(Simul, DegenerateSizes)
{
    // An empty trace means that the text is not checked. This holds for the cases that really
    // scatter, where the numbers depend on the draws and the sizes alone are compared.
    struct Case {
        const char* name;
        int nMC, nL, nX, nY;
        unsigned scans, points;
        std::vector<std::string> trace;
    };
    // Without bins there are no scans, even if the other count is positive. Two negative counts
    // have a positive product, 9e12 for -3000000 twice, which must not be taken for too many bins.
    // Without steps or layers the scans keep their full size.
    const std::vector<Case> cases = {
        {"one x angle", 1, 1, 1, 2, 2, 1, {}},
        {"one y angle", 1, 1, 2, 1, 1, 2, {}},
        {"no x angles",
         2,
         3,
         0,
         2,
         0,
         0,
         {"kv = 0.000000", "   0 scattered         0", "   1 scattered         0"}},
        {"no y angles", 1, 3, 5, -1, 0, 0, {"kv = 0.000000", "   0 scattered         0"}},
        {"both negative", 1, 1, -3000000, -3000000, 0, 0, {"kv = 0.000000", "   0 scattered         0"}},
        {"no steps", 0, 3, 5, 2, 2, 5, {"kv = 0.000000"}},
        {"negative steps", -4, 3, 5, 2, 2, 5, {"kv = 0.000000"}},
        {"no layers",
         2,
         0,
         5,
         2,
         2,
         5,
         {"kv = 0.000000", "   0 scattered         0", "   1 scattered         0"}},
    };
    for (const Case& k : cases) {
        Special1Answers p;
        p.nMC = k.nMC;
        p.nL = k.nL;
        p.nX = k.nX;
        p.nY = k.nY;
        COld f;
        const Traced r = Simulate(p, &f);
        ASSERT_EQ(r.rc, 0) << k.name;
        ASSERT_EQ(f.nScan(), k.scans) << k.name;
        for (const CScan& s : f.VS)
            EXPECT_EQ(s.size(), k.points) << k.name;
        if (!k.trace.empty()) {
            EXPECT_EQ(Lines(r.trace), k.trace) << k.name;
            // With no steps or no layers there is nothing to average over. The counts must then be
            // 0; a division 0 / 0 would give NaN, which fails this comparison.
            for (const CScan& s : f.VS)
                for (double y : s.y)
                    EXPECT_EQ(y, 0) << k.name;
        }
    }

    // One x angle: every bin of a row at the angle 0; one y angle: z 0.
    Special1Answers p = Small();
    // The spacing of the angles divides by their number less one, which would be zero for a single
    // angle; that angle is set to 0 instead.
    p.nX = 1;
    COld f;
    Simulate(p, &f);
    EXPECT_EQ(Xs(f.VS[0]), std::vector<double>{0});
    EXPECT_EQ(Xs(f.VS[1]), std::vector<double>{0});
    p = Small();
    p.nY = 1;
    // The same file object is filled again: its two scans from the run before are replaced, not
    // added to.
    Simulate(p, &f);
    ASSERT_EQ(f.nScan(), 1u);
    EXPECT_EQ(f.VS[0].z, std::vector<double>{0});
}

// The bins are the points of the file: as many as any file may hold.
TEST_F(Simul, RefusesMoreBinsThanAFileHolds)
{
    Special1Answers p = Small();
    // 10001 * 10000 = 100010000 lies just above the limit of 100000000. The refusal comes before
    // the trace or the file is touched, which the name set below makes visible.
    p.nX = 10001;
    p.nY = 10000;
    COld f;
    f.name = "untouched";
    const Traced r = Simulate(p, &f);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.out,
              "! 10001 x 10000 outgoing directions are too many: a file holds at most 100000000 points\n");
    EXPECT_EQ(r.trace, "");
    EXPECT_EQ(f.name, "untouched");

    // The product of these two is about 4.6e18. It fits 64 bits but overflows a 32-bit int, where
    // the wrapped result could pass for a small number.
    p.nX = 2147483647;
    p.nY = 2147483647;
    EXPECT_EQ(Simulate(p, &f).rc, -1);

    // 2000 x 1000 fits easily.
    p.nX = 2000;
    p.nY = 1000;
    // No steps: the case is about building a file of two million points, and scattering over them
    // would take long.
    p.nMC = 0;
    EXPECT_EQ(Simulate(p, &f).rc, 0);
    EXPECT_EQ(f.nScan(), 1000u);
    EXPECT_EQ(f.VS[0].size(), 2000u);
}

// The draws of a run are those of its steps and layers, whatever its bins:
// without bins the generator ends where a run of one bin leaves it.
TEST_F(Simul, WithoutBinsTheLayersStillDraw)
{
    // Returns the number that the generator yields after the run. It serves as a fingerprint of
    // the stream: two runs that drew different amounts would leave it at different places.
    auto next_after = [](int nX, int nY) {
        Special1Answers p;
        p.nMC = 2;
        p.nL = 1000;
        p.nX = nX;
        p.nY = nY;
        gsl_rng_set(NRNG::r, 3);
        COld f;
        const Traced r = Simulate(p, &f);
        EXPECT_EQ(r.rc, 0);
        if (nX <= 0 || nY <= 0) {
            EXPECT_EQ(Lines(r.trace), (std::vector<std::string>{"kv = 0.000000", "   0 scattered         0",
                                                                "   1 scattered         0"}));
            EXPECT_EQ(f.nScan(), 0u);
        }
        return gsl_rng_uniform(NRNG::r);
    };
    const double with_one_bin = next_after(1, 1);
    // The smallest int is written as a difference because 2147483648 does not fit an int; the
    // literal would have a wider type and the three pairs would no longer share one.
    for (const auto& [nX, nY] : {std::pair{0, 2}, std::pair{5, -1}, std::pair{-2147483647 - 1, 2147483647}})
        EXPECT_EQ(next_after(nX, nY), with_one_bin) << nX << " x " << nY;
}

// An unbuffered stream that counts the writes it receives; it takes room
// bytes, then refuses every write with EFBIG.
class TraceSink {
  public:
    explicit TraceSink(size_t room = SIZE_MAX) : room_(room)
    {
        cookie_io_functions_t io{};
        // The lambda captures nothing, since the C interface takes a plain function pointer; the
        // sink comes back through the cookie instead.
        io.write = [](void* c, const char*, size_t size) -> ssize_t {
            auto* k = static_cast<TraceSink*>(c);
            // After the first refusal later writes fail as well, even if a smaller block would
            // still fit, like a disk that stays full.
            if (k->refused || size > k->room_) {
                ++k->refused;
                // The program reads errno for its message; EFBIG is what appears there as "File
                // too large".
                errno = EFBIG;
                return -1;
            }
            ++k->writes;
            k->bytes += size;
            k->room_ -= size;
            return static_cast<ssize_t>(size);
        };
        f_ = fopencookie(this, "w", io);
        // Without buffering in stdio, each block that the program hands over arrives here as it
        // is, so writes counts the program's own blocks.
        std::setvbuf(f_, nullptr, _IONBF, 0);
    }
    ~TraceSink() { std::fclose(f_); }
    // The stream holds the address of this object as its cookie. A copy would share a stream that
    // still reports to the first object, and both would close it.
    TraceSink(const TraceSink&) = delete;
    TraceSink& operator=(const TraceSink&) = delete;
    FILE* file() const { return f_; }

    size_t writes = 0, bytes = 0, refused = 0;

  private:
    size_t room_;
    FILE* f_;
};

// 3 steps of 100 layers over the initial bins: 12000 lines of the trace.
Special1Answers TwelveThousandLines()
{
    Special1Answers p;
    p.nMC = 3;
    p.nL = 100;
    return p;
}

// A trace that cannot be written (a full disk, the file-size limit) ends
// with one message; the simulation goes on and makes its file.
TEST_F(Simul, TraceThatCannotBeWrittenEnds)
{
    // The whole trace is about 12000 * 83 = 996000 bytes, so room for 300000 lets the first block
    // through and refuses the second.
    TraceSink sink(300000);
    COld f;
    // Starts at the code of a refusal, so the 0 checked below must come from the run.
    int rc = -1;
    const support::Printed pr =
        support::Capture([&] { rc = NSpecial::Simulate(TwelveThousandLines(), sink.file(), &f); });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(pr.out, "");
    EXPECT_EQ(pr.err, "! cannot write the trace of _km (File too large): it ends here\n");
    EXPECT_EQ(sink.writes, 1u);
    EXPECT_LE(sink.refused, 2u) << "no block tried after the refused one";
    ASSERT_EQ(f.nScan(), 2u);
    EXPECT_EQ(f.VS[0].size(), 20u);
}

TEST_F(Simul, TraceGoesOutInBlocksNotLineByLine)
{
    TraceSink sink;
    COld out;
    ASSERT_EQ(NSpecial::Simulate(TwelveThousandLines(), sink.file(), &out), 0);
    // Each bin line has 82 characters and a newline, so even without the kv and step lines the
    // total exceeds this bound.
    EXPECT_GT(sink.bytes, 12000u * 82);
    // For some 996000 bytes this allows 9 + 2 = 11 writes, against 12000 if each line went out by
    // itself. The 2 leaves room for blocks that are not full.
    EXPECT_LE(sink.writes, sink.bytes / 100000 + 2);
}

// ---------------------------------------------------------------------------
// The dialogue

TEST_F(Simul, AsksFourteenParametersAndOkThenAddsTheOnlySelectedFile)
{
    COld other;
    other.name = "other";
    add(other);
    // The file added first must be the selected one, or the change of selection checked at the end
    // would prove nothing.
    ASSERT_EQ(NOlm::FSel.str(), "0");

    // One answer per line, so that every prompt shows.
    const std::string out = Km("1\n1\n0\n300\n300\n300\n0.09\n0.03\n0.03\n0.03\n20\n0.2\n2\n0.1\n1\n");
    EXPECT_EQ(out.substr(0, out.find("kv = ")),
              "# Monte-Carlo steps [100] ? # mosaic layers [1000] ? chopper speed [0] ? "
              "mosaic size in x [300] ? mosaic size in y [300] ? mosaic size in z [300] ? "
              "mosaic spread in x [0.09] ? mosaic spread in y [0.03] ? "
              "incoming divergence in x [0.03] ? incoming divergence in y [0.03] ? "
              "# outgoing x angles [20] ? outgoing x angle spread [0.2] ? "
              "# outgoing y angles [2] ? outgoing y angle spread [0.1] ? ok [1] ? ");
    // The prompts end without a newline, so all of them share the first line with kv; 40 bins and
    // one step line follow.
    EXPECT_EQ(Lines(out).size(), 1u + 40 + 1);
    ASSERT_EQ(NOlm::MOM.size(), 2u);
    EXPECT_EQ(NOlm::MOM[1].D()->name, "simul");
    // The new file exists in memory alone until it is saved, so it must not count as stored. The
    // selection moves to it, and the former one is kept in FSelOld.
    EXPECT_FALSE(NOlm::MOM[1].P()->as_on_disk);
    EXPECT_EQ(NOlm::FSel.str(), "1");
    EXPECT_EQ(NOlm::FSelOld.str(), "0");
}

TEST_F(Simul, OkZeroAsksAgainWithTheNewDefaultsAndTheNextCallStartsFromThem)
{
    // The first fifteen answers on one line (their prompts do not show).
    const std::string out = Km("2 3 10 4 5 6 0 0 0 0 3 0.3 1 0.2 0\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n");
    // Answers waiting on the same line suppress the later prompts, so the first round shows one.
    // Its final 0 rejects the values and starts a second round, in which the typed numbers are the
    // defaults and empty lines accept them. At speed 10, kv is 10 * 0.001587 = 0.015870.
    EXPECT_EQ(
        out.substr(0, out.find('\n') + 1),
        "# Monte-Carlo steps [100] ? # Monte-Carlo steps [2] ? # mosaic layers [3] ? chopper speed [10] ? "
        "mosaic size in x [4] ? mosaic size in y [5] ? mosaic size in z [6] ? "
        "mosaic spread in x [0] ? mosaic spread in y [0] ? "
        "incoming divergence in x [0] ? incoming divergence in y [0] ? "
        "# outgoing x angles [3] ? outgoing x angle spread [0.3] ? "
        "# outgoing y angles [1] ? outgoing y angle spread [0.2] ? ok [1] ? kv = 0.015870\n");
    // Two steps of 3 layers over 3 bins, each step with its closing line, and the kv line: 21.
    EXPECT_EQ(Lines(out).size(), 1u + 2 * (3 * 3 + 1));
    ASSERT_EQ(NOlm::MOM.size(), 1u);
    EXPECT_EQ(NOlm::MOM[0].D()->RPar[0].val, 6); // totMC

    // The answers live in a global object that outlasts the command. The next call therefore
    // offers 2 and 3 where the first offered 100 and 1000.
    const Special1Answers& a = NSpecial::special1_answers;
    EXPECT_EQ(a.nMC, 2);
    EXPECT_EQ(a.mosa[2], 6);
    EXPECT_EQ(a.wY, 0.2);
    const std::string again = Km(std::string(15, '\n'));
    EXPECT_EQ(again.substr(0, 44), "# Monte-Carlo steps [2] ? # mosaic layers [3");
}

TEST_F(Simul, RefusalAddsNothingAndKeepsTheSelection)
{
    COld other;
    other.name = "other";
    add(other);
    // 100000 * 1001 = 100100000 is over the limit. The ok at the end accepts the answers, so the
    // refusal comes from the simulation and not from the dialogue.
    const std::string out = Km("1 1 0 300 300 300 0 0 0 0 100000 0.2 1001 0.1 1\n");
    EXPECT_EQ(out,
              "# Monte-Carlo steps [100] ? "
              "! 100000 x 1001 outgoing directions are too many: a file holds at most 100000000 points\n");
    EXPECT_EQ(out.find("kv = "), std::string::npos);
    EXPECT_EQ(NOlm::MOM.size(), 1u);
    EXPECT_EQ(NOlm::FSel.str(), "0");
    // The refused sizes stay as the next defaults, to be corrected.
    EXPECT_EQ(NSpecial::special1_answers.nX, 100000);
}
