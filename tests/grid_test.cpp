// Tests of x grids.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "grid.h"
#include "readln.h"
#include "support/capture.h"
#include "support/input.h"

namespace {

// Reads through size() and operator[], so it works for a linear, a log or an explicit grid without
// looking at the kind. A grid of size 0 gives an empty vector.
std::vector<double> values(const CGrid& g)
{
    std::vector<double> r;
    for (unsigned i = 0; i < g.size(); ++i)
        r.push_back(g[i]);
    return r;
}

// Starts from a default grid, so that push_back alone decides the kind of the result.
CGrid pushed(const std::vector<double>& xs)
{
    CGrid g;
    for (double x : xs)
        g.push_back(x);
    return g;
}

// The count comes last here but first in the constructor. gf is the last point, not the one after
// it: lin(0, 10, 11) has step 1.
CGrid lin(double gi, double gf, unsigned ng) { return CGrid(ng, CRange(gi, gf), CGrid::_LIN); }

// Runs f with the answers as typed input and returns what it printed.
template <class F> std::string with_input(const std::string& answers, F f)
{
    return support::Dialogue(answers, f).out;
}

// The rows bracket the tolerance. Over span 1 an error of 5e-7 is accepted and 2e-6 is not; over
// span 9, 5e-6 is accepted and 1e-5 is not. The limit is thus between about 5.6e-7 and 1.1e-6 of
// the span.
TEST(GridTest, PushBackKeepsLinearWhileTheStepContinues)
{
    struct Case {
        std::vector<double> in;
        CGrid::GridTyp kind;
    } cases[] = {
        {{0, 1, 2, 3}, CGrid::_LIN},
        {{0, 1, 2, 3, 3.5}, CGrid::_VEC},
        {{5, 5}, CGrid::_LIN},
        {{5, 5, 5}, CGrid::_VEC}, // zero span, zero tolerance
        {{0, 1, 2.0000005}, CGrid::_LIN},
        {{0, 1, 2.000002}, CGrid::_VEC},
        {{3, 2, 1, 0}, CGrid::_LIN}, // downwards
        {{1, -4}, CGrid::_LIN},      // any second value
        // The tolerance scales with the whole span (9), not with the step.
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10.000005}, CGrid::_LIN},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10.00001}, CGrid::_VEC},
        {{0, 1, 2, 3, 5, 6}, CGrid::_VEC},
    };
    for (const Case& c : cases) {
        const CGrid g = pushed(c.in);
        EXPECT_EQ(g.kind, c.kind) << ::testing::PrintToString(c.in);
        // A linear grid spreads the small deviations over all its points.
        const std::vector<double> got = values(g);
        ASSERT_EQ(got.size(), c.in.size());
        // A linear grid is read back from its ends, so the accepted error moves the inner points
        // too. With 10.000005 as the last value, point 9 reads 9.0000045, which is 4.5e-6 off and
        // still within 1e-5.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.in[i], 1e-5) << ::testing::PrintToString(c.in);
        EXPECT_EQ(got.back(), c.in.back());
    }
    const CGrid g = pushed({0, 1, 2, 3});
    // Two ends and a count are the whole content of a linear grid; the step follows as (gf - gi) /
    // (ng - 1) = 3 / 3 = 1.
    EXPECT_EQ(g.gi, 0);
    EXPECT_EQ(g.gf, 3);
    EXPECT_EQ(g.ng, 4u);
}

// Appended values read back as they were given: the ends of a linear grid
// are its stored values, and values that are not finite keep the grid
// explicit instead of spoiling every step.
TEST(GridTest, PushBackKeepsTheValuesItWasGiven)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the first row gi + (gf - gi) rounds to 0 and loses -2e-300, so the last point has to come
    // from gf itself. In the second the step is infinite, and 0 * inf would turn the first point
    // into NaN.
    const std::vector<std::vector<double>> cases = {
        {0.1, -2e-300},
        {1, inf},
        {inf, 1},
        {1, 2, nan},
        {1, nan, 3},
        {-inf, inf},
        {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7},
    };
    for (const auto& xs : cases) {
        CGrid g;
        for (double x : xs)
            g.push_back(x);
        ASSERT_EQ(g.size(), xs.size());
        for (unsigned i = 0; i < xs.size(); ++i) {
            // NaN is not equal to itself, so EXPECT_EQ would fail even on a value kept correctly.
            if (std::isnan(xs[i]))
                EXPECT_TRUE(std::isnan(g[i])) << "case " << xs[0] << " point " << i;
            else
                EXPECT_EQ(g[i], xs[i]) << "case " << xs[0] << " point " << i;
        }
    }
}

// Values appended a run at a time make the grid that pushing them one by
// one makes: the kind, the count, the stored ends and the values.
TEST(GridTest, AppendIsPushBackValueByValue)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A fixed seed repeats the same rounds in every run, so the k printed by SCOPED_TRACE is
    // enough to find a failing round again.
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> pick(0, 99), run(0, 40);
    std::uniform_real_distribution<double> start(-1e3, 1e3), step(-2, 2);
    for (int k = 0; k < 3000; ++k) {
        // Steps on the border of the tolerance, now and then one beyond it,
        // a value that is not finite, or one that repeats.
        std::vector<double> xs;
        // Every fiftieth round has step 0, which gives a run of equal values and a span of zero.
        const double x0 = start(rng), d = k % 50 ? step(rng) : 0;
        // Every seventh round has only 0 to 3 values, where a grid is just starting and has no
        // step yet; the others have 1 to 300.
        const unsigned n = k % 7 ? 1 + rng() % 300 : rng() % 4;
        for (unsigned i = 0; i < n; ++i) {
            // A draw in percent: 0 to 3 give the special values, 4 to 9 shift x by 0.9e-6 of the
            // step, up if odd and down if even, and 10 to 99 leave it exact. A 2 with no earlier
            // value to repeat falls through to the small shift.
            const int c = pick(rng);
            double x = x0 + d * i;
            if (c == 0)
                x += 2e-6 * d;
            else if (c == 1)
                x = nan;
            else if (c == 3)
                x = -inf;
            else if (c == 2 && !xs.empty())
                x = xs.back();
            else if (c < 10)
                x += 0.9e-6 * d * (c % 2 ? 1 : -1);
            xs.push_back(x);
        }
        CGrid got;
        // Three rounds of five begin with an empty grid. In the k % 5 == 1 rounds the one value
        // before is x0 - d, so the first value appended continues the step.
        if (k % 5 == 0)
            got = CGrid(std::vector<double>{1, 2, 4}); // already explicit
        else if (k % 5 == 1)
            got.push_back(x0 - d); // one value before
        // Copied before anything is appended, so that both ways start from the same state.
        CGrid want = got;
        for (double x : xs)
            want.push_back(x);
        // In runs of random length, an empty one among them.
        for (std::size_t i = 0; i < xs.size();) {
            // A run of 0 leaves i where it is but still calls append with a count of 0, which must
            // change nothing. The min keeps the last run inside xs.
            const std::size_t m = std::min<std::size_t>(xs.size() - i, run(rng));
            got.append(xs.data() + i, m);
            i += m;
        }
        SCOPED_TRACE(k);
        ASSERT_EQ(got.kind, want.kind);
        ASSERT_EQ(got.size(), want.size());
        if (want.kind == CGrid::_LIN) {
            EXPECT_EQ(got.ng, want.ng);
            EXPECT_TRUE(got.gi == want.gi || (std::isnan(got.gi) && std::isnan(want.gi)));
            EXPECT_TRUE(got.gf == want.gf || (std::isnan(got.gf) && std::isnan(want.gf)));
        } else {
            // Compared by their bytes: this lets a NaN match itself and tells 0 from -0, which ==
            // would not.
            ASSERT_EQ(got.v.size(), want.v.size());
            for (std::size_t i = 0; i < want.v.size(); ++i)
                EXPECT_TRUE(std::memcmp(&got.v[i], &want.v[i], sizeof(double)) == 0) << i;
        }
    }
    // A grid that takes no values says so for each, as push_back does.
    CGrid log(3, CRange(1, 100), CGrid::_LOG), logp = log;
    const double three[] = {1, 2, 3};
    const std::string said = support::Capture([&] { log.append(three, 3); }).out;
    const std::string want = support::Capture([&] {
                                 for (double x : three)
                                     logp.push_back(x);
                             }).out;
    EXPECT_EQ(said, want);
    // Without this the comparison above would also pass if both ways said nothing.
    EXPECT_NE(said, "");
}

TEST(GridTest, PushBackOnLogGridIsRefused)
{
    CGrid g(3, CRange(1, 100), CGrid::_LOG);
    support::Captured cap;
    // The refusal shows only as printed text; the grid keeps its three points and the caller gets
    // no error value.
    g.push_back(1000);
    EXPECT_EQ(cap.out(), "PROG ERR grid(invalid)::push_back\n");
    EXPECT_EQ(g.size(), 3u);
}

TEST(GridTest, Constructors)
{
    // k is the kind asked for and kind the one the grid ends up with. A request that cannot be met
    // throws nothing: it prints msg and leaves a _NOGRID.
    struct Case {
        unsigned n;
        CRange r;
        CGrid::GridTyp k;
        CGrid::GridTyp kind;
        const char* msg;
    } cases[] = {
        {3, CRange(0, 2), CGrid::_LIN, CGrid::_LIN, ""},
        {3, CRange(2, 0), CGrid::_LIN, CGrid::_LIN, ""},
        {0, CRange(0, 2), CGrid::_LIN, CGrid::_NOGRID, "CGRID NOGRID\n"},
        {3, CRange(0, 2), CGrid::_VEC, CGrid::_NOGRID, "!!! CGrid constructor with invalid GridTyp\n"},
        {3, CRange(1, 100), CGrid::_LOG, CGrid::_LOG, ""},
        {3, CRange(0, 100), CGrid::_LOG, CGrid::_NOGRID, "!! Cannot construct log grid with limit <= 0\n"},
    };
    for (const Case& c : cases) {
        support::Captured cap;
        const CGrid g(c.n, c.r, c.k);
        EXPECT_EQ(cap.out(), c.msg) << c.n << " " << c.r.str();
        EXPECT_EQ(g.kind, c.kind) << c.n << " " << c.r.str();
    }
    // The limits keep their order, so the step is (0 - 2) / (3 - 1) = -1 and the points run
    // downwards.
    EXPECT_EQ(values(CGrid(3, CRange(2, 0), CGrid::_LIN)), (std::vector<double>{2, 1, 0}));
    // Neighbours have a constant ratio, here 100^(1/2) = 10. The values are computed, hence the
    // comparison that allows for rounding.
    const std::vector<double> logv = values(CGrid(3, CRange(1, 100), CGrid::_LOG));
    ASSERT_EQ(logv.size(), 3u);
    EXPECT_DOUBLE_EQ(logv[1], 10);
    EXPECT_DOUBLE_EQ(logv[2], 100);

    // With two plain numbers the third argument is the step and not the end: the last point is 1 +
    // 3 * 0.5 = 2.5.
    EXPECT_EQ(values(CGrid(4, 1.0, 0.5)), (std::vector<double>{1, 1.5, 2, 2.5}));
    EXPECT_EQ(values(CGrid(3, 1.0, -1.0)), (std::vector<double>{1, 0, -1}));
    support::Captured cap;
    EXPECT_EQ(CGrid(0, 1.0, 1.0).kind, CGrid::_NOGRID);
    EXPECT_EQ(cap.out(), "CGRID NOGRID\n");

    const double raw[] = {1, 4, 9};
    EXPECT_EQ(values(CGrid(raw, 3)), (std::vector<double>{1, 4, 9}));
    EXPECT_EQ(CGrid(std::vector<double>{1, 4}).kind, CGrid::_VEC);
    EXPECT_EQ(CGrid().size(), 0u);
    // One point leaves ng - 1 = 0 steps, so the value must be the lower limit and not the result
    // of a division by zero.
    EXPECT_EQ(lin(0, 3, 1)[0], 0);
}

// erase(from, to) removes the points from index from up to, but not including, index to.
TEST(GridTest, Erase)
{
    CGrid a = lin(0, 9, 10);
    // Cutting at an end leaves equal steps, so only gi and ng change and the grid stays linear.
    a.erase(0, 1);
    EXPECT_EQ(a.kind, CGrid::_LIN);
    EXPECT_EQ(a.gi, 1);
    EXPECT_EQ(a.gf, 9);
    EXPECT_EQ(a.ng, 9u);

    CGrid b = lin(0, 9, 10);
    // A hole in the middle cannot be told by two ends and a count, so the grid has to become
    // explicit.
    b.erase(4, 5);
    EXPECT_EQ(b.kind, CGrid::_VEC);
    EXPECT_EQ(values(b), (std::vector<double>{0, 1, 2, 3, 5, 6, 7, 8, 9}));

    // A vector grid stays a vector even when the rest is equidistant.
    CGrid c(std::vector<double>{0, 1, 2, 7});
    c.erase(3, 4);
    EXPECT_EQ(c.kind, CGrid::_VEC);

    // Bounds beyond the grid are cut to it; a reversed pair removes nothing.
    CGrid d = lin(0, 9, 10);
    // The upper bound 20 is cut to 10, so points 8 and 9 go and 7 becomes the new end.
    d.erase(8, 20);
    EXPECT_EQ(d.kind, CGrid::_LIN);
    EXPECT_EQ(d.ng, 8u);
    EXPECT_EQ(d.gf, 7);
    CGrid e = lin(0, 9, 10);
    e.erase(5, 3);
    EXPECT_EQ(e.size(), 10u);
    CGrid f = lin(0, 9, 10);
    f.erase(20, 30);
    EXPECT_EQ(f.size(), 10u);

    // Everything removed: an empty vector grid.
    CGrid g = lin(0, 9, 10);
    EXPECT_EQ(support::Capture([&] { g.erase(0, 10); }).out, "CGRID NOGRID\n");
    EXPECT_EQ(g.size(), 0u);

    // A log grid has no vector form: it loses its values, without a crash.
    CGrid h(3, CRange(1, 100), CGrid::_LOG);
    EXPECT_EQ(support::Capture([&] { h.erase(0, 1); }).out, "PROG ERR grid(invalid)::AsVec\n");
    EXPECT_EQ(h.size(), 0u);
}

TEST(GridTest, SimplifyAndVectorForm)
{
    // The step is 2 throughout, so ends and count replace the list without loss.
    CGrid a(std::vector<double>{2, 4, 6, 8});
    a.simplify();
    EXPECT_EQ(a.kind, CGrid::_LIN);
    EXPECT_EQ(a.ng, 4u);
    EXPECT_EQ(a.gi, 2);
    EXPECT_EQ(a.gf, 8);

    // The step 2 would lead to 6; 6.1 is off by far more than the tolerance, and the grid stays
    // explicit.
    CGrid b(std::vector<double>{2, 4, 6.1});
    b.simplify();
    EXPECT_EQ(b.kind, CGrid::_VEC);

    // A single point has no step to contradict, so it counts as linear.
    CGrid one(std::vector<double>{7});
    one.try_lin();
    EXPECT_EQ(one.kind, CGrid::_LIN);
    EXPECT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], 7);

    // With no values there are no ends to store: the kind stays _VEC, although the message speaks
    // of NOGRID.
    CGrid none(std::vector<double>{});
    support::Captured cap;
    none.simplify();
    EXPECT_EQ(cap.out(), "CGRID NOGRID\n");
    EXPECT_EQ(none.kind, CGrid::_VEC);

    // set_vec writes out the points that the linear form only implies, (1 - 0) / 2 = 0.5 apart;
    // clear then drops both the kind and the values.
    CGrid l = lin(0, 1, 3);
    l.set_vec();
    EXPECT_EQ(l.kind, CGrid::_VEC);
    EXPECT_EQ(l.v, (std::vector<double>{0, 0.5, 1}));
    l.clear();
    EXPECT_EQ(l.kind, CGrid::_NOGRID);
    EXPECT_TRUE(l.v.empty());
}

TEST(GridTest, AsVec)
{
    // The old content shows that a successful call replaces the vector and does not append to it.
    std::vector<double> out{42};
    EXPECT_EQ(lin(0, 1, 3).AsVec(&out), 3u);
    EXPECT_EQ(out, (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(CGrid(std::vector<double>{4, 5}).AsVec(&out), 2u);
    EXPECT_EQ(out, (std::vector<double>{4, 5}));

    struct Case {
        CGrid g;
        const char* msg;
    } bad[] = {
        {CGrid(), "PROG ERR grid(nogrid)::AsVec\n"},
        {CGrid(3, CRange(1, 100), CGrid::_LOG), "PROG ERR grid(invalid)::AsVec\n"},
    };
    for (const Case& c : bad) {
        // A refused call returns 0 and must leave the caller's vector as it was, which the 42
        // makes visible.
        out = {42};
        support::Captured cap;
        EXPECT_EQ(c.g.AsVec(&out), 0u);
        EXPECT_EQ(cap.out(), c.msg);
        EXPECT_EQ(out, std::vector<double>{42});
    }

    double arr[3] = {-1, -1, -1};
    EXPECT_EQ(lin(0, 2, 3).AsVec(arr, 3), 3u);
    EXPECT_EQ(arr[2], 2);
    support::Captured cap;
    // Four points do not fit into three places: the result is 0 with a message, not a count cut to
    // 3.
    EXPECT_EQ(lin(0, 3, 4).AsVec(arr, 3), 0u);
    EXPECT_EQ(cap.out(), "PROG ERR AsVec nout<n\n");
}

TEST(GridTest, Range)
{
    // With log set, negative values are left out but zero is kept: {-1, 2, 3} gives (2 3) and {-3,
    // 0} gives (0 0). The text * stands for a range without values, whether none was left or the
    // kind was refused.
    struct Case {
        CGrid g;
        bool log;
        std::string range;
        const char* msg;
    } cases[] = {
        {CGrid(std::vector<double>{3, 1, 2}), false, "(1 3)", ""},
        {CGrid(std::vector<double>{1, 2, 3}), true, "(1 3)", ""},
        {CGrid(std::vector<double>{-1, 2, 3}), true, "(2 3)", ""},
        {CGrid(std::vector<double>{-3, -2}), true, "*", ""},
        {CGrid(std::vector<double>{-3, 0}), true, "(0 0)", ""},
        {CGrid(std::vector<double>{}), false, "*", ""},
        {lin(0, 5, 6), false, "(0 5)", ""},
        {lin(5, 0, 6), false, "(0 5)", ""}, // a downward grid spans the same interval
        {lin(0, 5, 6), true, "(0 5)", "grid::range unfertig\n"},
        {CGrid(), false, "*", "PROG ERR grid(nogrid)::range\n"},
        {CGrid(3, CRange(1, 100), CGrid::_LOG), false, "*", "PROG ERR grid(invalid)::range\n"},
    };
    for (const Case& c : cases) {
        support::Captured cap;
        const CRange r = c.g.range(c.log);
        EXPECT_EQ(cap.out(), c.msg) << c.g.str();
        EXPECT_EQ(r.str(), c.range) << c.g.str();
    }
    // The points are 4, 2, 0, -2; inf and sup go by value and not by position.
    EXPECT_EQ(lin(4, -2, 4).inf(), -2);
    EXPECT_EQ(lin(4, -2, 4).sup(), 4);
}

TEST(GridTest, NearestPoint)
{
    const CGrid g = lin(0, 10, 11);
    // pos tells a miss by -1 below the grid and by the count, here 11, above it, while force is
    // the same index held within 0 to 10. A value on a border goes to the upper cell, as 4.5 does.
    // NaN counts as below, and 1e300 must not reach an int unchecked.
    struct Case {
        double x;
        int pos;
        unsigned force;
    } cases[] = {
        {4.4, 4, 4},    {4.5, 5, 5},  {-0.6, -1, 0},   {-0.4, 0, 0},    {12, 11, 10},
        {10.4, 10, 10}, {NAN, -1, 0}, {1e300, 11, 10}, {-1e300, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.pos(c.x), c.pos) << c.x;
        EXPECT_EQ(g.pos_force(c.x), c.force) << c.x;
    }

    // The cells end at the midpoints 0.5 and 2. The outer cells reach as far outwards as inwards,
    // so the grid covers -0.5 up to, but not including, 3 + 1 = 4.
    const CGrid v(std::vector<double>{0, 1, 3});
    const struct {
        double x;
        int pos;
    } vcases[] = {{-0.6, -1}, {-0.4, 0}, {0.49, 0}, {0.5, 1}, {1.99, 1}, {2, 2}, {3.99, 2}, {4, 3}};
    for (const auto& c : vcases)
        EXPECT_EQ(v.pos(c.x), c.pos) << c.x;

    // Values that are not ascending (a grid typed by hand): the first cell,
    // in order, whose upper midpoint lies above x.
    const CGrid u(std::vector<double>{0, 10, -10, 10, 10});
    // The cells end at 5, 0, 0, 10 and 10, and the first one begins at -5. For x = 5 the first end
    // above it is that of cell 3; for x = 10 there is none, so the result is the count 5.
    const struct {
        double x;
        int pos;
    } ucases[] = {{-6, -1}, {1, 0}, {5, 3}, {9.9, 3}, {10, 5}};
    for (const auto& c : ucases)
        EXPECT_EQ(u.pos(c.x), c.pos) << c.x;

    // Each of these grids is refused with a message. The returned 0 or -1 is also an ordinary
    // result of pos, so only the text tells the two apart.
    struct Bad {
        CGrid g;
        int pos;
        const char* msg;
    } bad[] = {
        {lin(0, 0, 1), 0, "apply grid::pos() with n=1 ??\n"},
        {lin(3, 1, 3), 0, "grid::pos() lin grid not sorted:gi=3, gf=1\n"},
        {CGrid(std::vector<double>{1}), 0, "apply grid::pos() with n=1 ??\n"},
        {CGrid(3, CRange(1, 100), CGrid::_LOG), -1, "PROG NOT READY grid::pos() log\n"},
        {CGrid(), -1, "PROG ERROR grid::pos() nogrid\n"},
    };
    for (const Bad& c : bad) {
        support::Captured cap;
        EXPECT_EQ(c.g.pos(1), c.pos) << c.g.str();
        EXPECT_EQ(cap.out(), c.msg) << c.g.str();
    }
}

// Each point owns the cell between the midpoints to its neighbours; the
// search must give the first cell that ends above x, as a plain walk does.
TEST(GridTest, NearestPointMatchesCellWalk)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> step(0, 1);
    std::vector<double> xs{0};
    // Every seventeenth step is 0, beginning with the first, so some neighbours are equal.
    for (int i = 0; i < 200; ++i)
        xs.push_back(xs.back() + (i % 17 == 0 ? 0 : step(gen)));
    const CGrid g(xs);
    // The reference for pos: a linear search that needs at least two points. The strict comparison
    // puts an x on a border into the next cell.
    auto walk = [&xs](double x) {
        const size_t n = xs.size();
        if (xs[0] - (xs[1] - xs[0]) / 2 > x)
            return -1;
        for (size_t i = 0; i + 1 < n; ++i)
            if ((xs[i] + xs[i + 1]) / 2 > x)
                return static_cast<int>(i);
        if (xs[n - 1] + (xs[n - 1] - xs[n - 2]) / 2 > x)
            return static_cast<int>(n - 1);
        return static_cast<int>(n);
    };
    // Steps are below 1, so an outer cell reaches less than 0.5 beyond its point; a margin of 2
    // also gives probes that miss the grid on either side.
    std::uniform_real_distribution<double> probe(-2, xs.back() + 2);
    for (int k = 0; k < 2000; ++k) {
        const double x = probe(gen);
        ASSERT_EQ(g.pos(x), walk(x)) << x;
    }
    // Random probes hardly ever hit a point exactly. Where two points are equal, their midpoint is
    // not above x, so the later of the two is the answer.
    for (double x : xs)
        ASSERT_EQ(g.pos(x), walk(x)) << x;
}

TEST(GridTest, Compatible)
{
    const CGrid l01 = lin(0, 1, 11);
    std::vector<double> lv;
    l01.AsVec(&lv);
    std::vector<double> lv2 = lv;
    // Moves one inner point from 0.3 to 0.31 and leaves the ends alone, so only a comparison point
    // by point can find it.
    lv2[3] += 0.01;
    struct Case {
        // Linear bounds may differ a little: 5e-7 passes, 1e-5 does not. The form counts as well
        // as the points, so l01 does not match the explicit list of its own values. Two empty
        // grids are not compatible either.
        CGrid a, b;
        bool ok;
        std::string msg;
    } cases[] = {
        {l01, lin(0, 1.0000005, 11), true, ""},
        {l01, lin(0, 1.00001, 11), false, "upper bounds differ: g1=1, g2=1.00001"},
        {l01, lin(0.001, 1, 11), false, "lower bounds differ: g1=0, g2=0.001"},
        {l01, CGrid(lv), false, "only one of two grids is known to be linear"},
        {CGrid(lv), CGrid(lv), true, ""},
        {CGrid(lv), CGrid(lv2), false, "grids differ at pos 3: g1=0.3, g2=0.31"},
        {CGrid(), l01, false, "grid 1 undefined"},
        {l01, CGrid(), false, "grid 2 undefined"},
        {CGrid(std::vector<double>{}), CGrid(std::vector<double>{}), false, "grid 1 empty"},
        {l01, lin(0, 1, 10), false, "grids have different lengths"},
        {CGrid(11, CRange(1, 2), CGrid::_LOG), l01, false, "compatibility test for _LOG grid missing"},
    };
    for (const Case& c : cases) {
        std::string msg;
        EXPECT_EQ(c.a.compatible(c.b, &msg), c.ok) << c.a.str() << " / " << c.b.str();
        EXPECT_EQ(msg, c.msg) << c.a.str() << " / " << c.b.str();
        // The message is optional; a null pointer must give the same answer.
        EXPECT_EQ(c.a.compatible(c.b, nullptr), c.ok);
    }
}

TEST(GridTest, LinAndTextForms)
{
    double step = -1, first = -1, last = -1;
    // lin returns 1 for a linear grid and fills in the step, (3 - 1) / (5 - 1) = 0.5, and both
    // ends.
    EXPECT_EQ(lin(1, 3, 5).lin(&step, &first, &last), 1);
    EXPECT_EQ(step, 0.5);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 3);
    // Null pointers skip the values not wanted. A single point reports step 0 and not 0 / 0.
    EXPECT_EQ(lin(1, 1, 1).lin(&step, nullptr, nullptr), 1);
    EXPECT_EQ(step, 0);
    // The kind alone decides: two explicit values are always evenly spaced, yet the answer is 0.
    EXPECT_EQ(CGrid(std::vector<double>{1, 2}).lin(&step, &first, &last), 0);

    CGrid lin0 = lin(0, 1, 2);
    // A constructor given the count 0 makes a _NOGRID, so a linear grid without points has to be
    // made by hand.
    lin0.ng = 0;
    CGrid log0(2, CRange(1, 10), CGrid::_LOG);
    log0.ng = 0;
    CGrid bad;
    // A number put in by hand to reach the answers for an unknown kind: the text !!!, size 0 and
    // value 0.
    bad.kind = static_cast<CGrid::GridTyp>(7);
    struct Case {
        // Round brackets hold the step of a linear grid, square ones the count of a log grid, and
        // = marks a single point. An explicit grid shows its smallest and largest value, so {3,
        // 1.5} begins with 1.5.
        CGrid g;
        const char* str;
        const char* kind;
    } cases[] = {
        {lin0, "ERR(lin empty)", "lin"},
        {lin(2, 2, 1), "           2(=)           2", "lin"},
        {lin(0, 1, 3), "           0(         0.5)           1", "lin"},
        {log0, "ERR(log empty)", "log"},
        {CGrid(1, CRange(2, 2), CGrid::_LOG), "           2[=]           2", "log"},
        {CGrid(5, CRange(1, 100), CGrid::_LOG), "           1[       5]         100", "log"},
        {CGrid(std::vector<double>{3, 1.5}), "            1.5..              3", "vec"},
        {CGrid(), "nogrid", "???"},
        {bad, "!!!", "!!!"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.g.str(), c.str);
        EXPECT_STREQ(c.g.c_str(), c.str);
        EXPECT_EQ(c.g.kind_str(), c.kind);
    }
    EXPECT_EQ(bad.size(), 0u);
    EXPECT_EQ(bad[0], 0);
}

// A linear grid holds its values as first, last and count; the vector of an
// earlier explicit form stays behind, stale. Growing the linear grid and
// then breaking its step, or reading it whole, must give every point it
// holds, never the stale vector.
TEST(GridTest, StaleVectorOfALinearGridIsNeverRead)
{
    CGrid g(std::vector<double>{2, 4, 6, 8});
    g.simplify();
    ASSERT_EQ(g.kind, CGrid::_LIN);
    g.push_back(10); // continues the step: still linear, the vector stale
    ASSERT_EQ(g.kind, CGrid::_LIN);
    std::vector<double> all;
    EXPECT_EQ(g.AsVec(&all), 5u);
    EXPECT_EQ(all, (std::vector<double>{2, 4, 6, 8, 10}));

    // The copy carries the stale vector along. Erasing in the middle needs the explicit form,
    // which must be built anew from the ends and the count, or the 10 would be lost.
    CGrid cut = g;
    cut.erase(1, 2);
    EXPECT_EQ(values(cut), (std::vector<double>{2, 6, 8, 10}));

    // The step leads to 12, so 11 breaks it, and all five earlier points must be written out
    // before it is added.
    g.push_back(11); // off the step: explicit again
    EXPECT_EQ(g.kind, CGrid::_VEC);
    EXPECT_EQ(values(g), (std::vector<double>{2, 4, 6, 8, 10, 11}));
}

// ---------------------------------------------------------------------------
// The dialogue. Each test starts from the answers of the start of the run.

class GridAskTest : public testing::Test {
  protected:
    // The answers outlive the grid they were given for and become defaults of later dialogues.
    // Resetting before and after each test keeps the results independent of the order in which
    // tests run.
    void SetUp() override { CGrid::ResetAnswers(); }
    void TearDown() override { CGrid::ResetAnswers(); }
};

// The first dialogue of a run offers no option; the counts and values start
// at 0. A reset brings that back after answers were remembered.
TEST_F(GridAskTest, FirstDialogueOffersNoOption)
{
    CGrid g;
    for (int round = 0; round < 2; ++round) {
        // The first empty line finds no default, so the option is asked again and gets 1. The
        // other three take the defaults 0; the step 0 is then refused for an automatic n, so no
        // stop value is typed.
        const std::string out = with_input("\n1\n\n\n\n", [&] { g.Ask("x", 0); });
        EXPECT_NE(out.find("Option (0:const 1:lin 2:log 3:vector) no default available\n"), std::string::npos)
            << out;
        EXPECT_NE(out.find("Automatic 0:n 1:start 2:step 3:stop [0] ? "), std::string::npos) << out;
        EXPECT_NE(out.find("Grid from [0] ? Step [0] ? "), std::string::npos) << out;
        CGrid::ResetAnswers();
    }
}

TEST_F(GridAskTest, LinearOptions)
{
    // After the option and the automatic choice come the other three of n, start, step and stop,
    // in this order. For the automatic n, 1 / 0.3 gives three whole steps and thus 4 points; gf
    // stays 1, so the real step is 1/3. An automatic start is 10 - 2 * 2 = 6.
    struct Case {
        std::string answers;
        double gi, gf;
        unsigned ng;
        const char* debug;
    } cases[] = {
        // automatic n: the step given only fixes the count
        {"1\n0\n0\n0.3\n1\n", 0, 1, 4, "DEBUG 4 0 1\n"},
        // automatic start
        {"1\n1\n3\n2\n10\n", 6, 10, 3, "DEBUG 3 6 10\n"},
        // automatic step
        {"1\n2\n3\n0\n1\n", 0, 1, 3, "DEBUG 3 0 1\n"},
        // automatic stop
        {"1\n3\n3\n1\n2\n", 1, 5, 3, "DEBUG 3 1 5\n"},
        // several answers typed on one line
        {"1\n3\n4 0 0.5\n", 0, 1.5, 4, "DEBUG 4 0 1.5\n"},
    };
    for (const Case& c : cases) {
        // Begins as an explicit grid, to show that the dialogue also clears the old values.
        CGrid g(std::vector<double>{9, 9});
        CGrid r;
        const std::string out = with_input(c.answers, [&] { r = g.Ask("x", 0); });
        EXPECT_EQ(g.kind, CGrid::_LIN) << c.answers;
        EXPECT_DOUBLE_EQ(g.gi, c.gi) << c.answers;
        EXPECT_DOUBLE_EQ(g.gf, c.gf) << c.answers;
        EXPECT_EQ(g.ng, c.ng) << c.answers;
        EXPECT_TRUE(g.v.empty());
        EXPECT_EQ(r.str(), g.str());
        EXPECT_EQ(out.rfind("Create grid x:\n", 0), 0u) << out;
        EXPECT_NE(out.find(c.debug), std::string::npos) << out;
    }
}

TEST_F(GridAskTest, ConstAndVectorOptions)
{
    CGrid g;
    std::string out = with_input("0\n3\n2.5\n", [&] { g.Ask("bins", 0); });
    // A constant is stored as a linear grid whose two ends are equal.
    EXPECT_EQ(g.kind, CGrid::_LIN);
    EXPECT_EQ(values(g), (std::vector<double>{2.5, 2.5, 2.5}));
    EXPECT_NE(out.find("Number of entries"), std::string::npos);
    EXPECT_NE(out.find("Value"), std::string::npos);

    out = with_input("3\n1\n2\n4\nq\n", [&] { g.Ask("x", 0); });
    EXPECT_EQ(g.kind, CGrid::_VEC);
    EXPECT_EQ(values(g), (std::vector<double>{1, 2, 4}));
    // The prompt shows the index of the next value; [3] is the one answered by q, which ends the
    // list and adds nothing.
    EXPECT_NE(out.find("Enter values:\n[0]  [1]  [2]  [3]  "), std::string::npos) << out;

    // The explicitly empty answer ends the input too, possibly at once.
    with_input("3\n\\\n", [&] { g.Ask("x", 0); });
    // Ending at once is a valid answer: the grid is an empty _VEC and not the _NOGRID of a refused
    // input.
    EXPECT_EQ(g.kind, CGrid::_VEC);
    EXPECT_EQ(g.size(), 0u);
}

TEST_F(GridAskTest, RefusedInputLeavesNoGrid)
{
    // A step of 1e-12 over 1 would need 1e12 points. From -1e308 to 1e308 the span itself
    // overflows to infinity, so the limit must be tested before the count becomes an unsigned. An
    // empty msg marks input that ends the dialogue without one of these texts to look for.
    struct Case {
        std::string answers;
        const char* msg;
    } cases[] = {
        {"0\n0\n", ""},
        {"0\n-1\n", "! number of entries must be within 1 and 100000000\n"},
        {"0\n200000000\n", "! number of entries must be within 1 and 100000000\n"},
        {"1\n3\n-5\n", "! number of entries must be within 1 and 100000000\n"},
        {"1\n1\n0\n", ""},
        {"1\n0\n0\n0\n", "! automatic n requires step>0\n"},
        {"1\n0\n0\n-1\n", "! automatic n requires step>0\n"},
        {"1\n0\n1\n1\n0\n", "! bad sign\n"},
        {"1\n0\n0\n1e-12\n1\n", "! number of entries must be within 1 and 100000000\n"},
        {"1\n0\n-1e308\n1e-300\n1e308\n", "! number of entries must be within 1 and 100000000\n"},
        {"2\n", "log grid nyi\n"},
    };
    for (const Case& c : cases) {
        // Starts with a usable grid, so that a refusal has something to remove: the old points
        // must not survive it.
        CGrid g = lin(0, 1, 3);
        const std::string out = with_input(c.answers, [&] { g.Ask("x", 0); });
        EXPECT_EQ(g.kind, CGrid::_NOGRID) << c.answers;
        EXPECT_EQ(g.size(), 0u) << c.answers;
        EXPECT_EQ(out.find("DEBUG"), std::string::npos) << out;
        if (*c.msg) {
            EXPECT_NE(out.find(c.msg), std::string::npos) << c.answers << out;
        }
    }
}

TEST_F(GridAskTest, OptionOutOfRangeIsAskedAgain)
{
    CGrid g;
    // The 4 is refused and the question repeated; 0, 2 and 1 then ask for a constant grid of two
    // entries with the value 1.
    const std::string out = with_input("4\n0\n2\n1\n", [&] { g.Ask("x", 0); });
    EXPECT_NE(out.find("-> constraint: value must be within limits (0 3)\n"), std::string::npos) << out;
    EXPECT_EQ(values(g), (std::vector<double>{1, 1}));
}

TEST_F(GridAskTest, AnswersBecomeTheNextDefaults)
{
    CGrid g;
    with_input("1\n3\n5\n-2\n0.5\n", [&] { g.Ask("x", 0); });
    ASSERT_EQ(g.ng, 5u);
    // Five empty lines accept the five remembered answers, so the same grid comes out again, with
    // its stop at -2 + 4 * 0.5 = 0.
    const std::string out = with_input("\n\n\n\n\n", [&] { g.Ask("x", 0); });
    EXPECT_EQ(g.kind, CGrid::_LIN);
    EXPECT_EQ(g.ng, 5u);
    EXPECT_EQ(g.gi, -2);
    EXPECT_EQ(g.gf, 0);
    EXPECT_NE(out.find("Option (0:const 1:lin 2:log 3:vector) [1] ? "), std::string::npos) << out;
    EXPECT_NE(out.find("Automatic 0:n 1:start 2:step 3:stop [3] ? "), std::string::npos) << out;
    EXPECT_NE(out.find("Number of entries [5] ? "), std::string::npos) << out;
    EXPECT_NE(out.find("Grid from [-2] ? "), std::string::npos) << out;
    EXPECT_NE(out.find("Step [0.5] ? "), std::string::npos) << out;
}

} // namespace
