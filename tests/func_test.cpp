// Tests of the built-in functions and their registry.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "coord.h"
#include "func.h"
#include "rng.h"
#include "support/capture.h"

namespace {

// The tests share one registry, filled before the first of them runs. They look up entries by name
// and call the function pointer that fits the argument count. They only read entries, apart from
// the registry test, which repeats the fill and expects it to have no effect, so they can run in
// any order.
class FuncTest : public testing::Test {
  protected:
    // Runs once for the whole suite. The fill has to precede every lookup by name, and the
    // generator is set up here for the draws of "ran".
    static void SetUpTestSuite()
    {
        NFunctions::Register();
        NRNG::init();
    }

    // The name must be registered, because the result is a reference to the entry itself, not a
    // copy.
    static const CFunc& entry(const std::string& name)
    {
        const CFunc* f = NFunctions::find(name);
        EXPECT_NE(f, nullptr) << name;
        return *f;
    }
    static double call(const std::string& name, double a) { return entry(name).fun1(a); }
    // Needs an entry whose fun2 is set. "in" also has narg 2 but works through fun2tv, so it
    // cannot be called this way.
    static double call(const std::string& name, double a, double b) { return entry(name).fun2(a, b); }
};

// Values compared exactly or, for transcendental results, within rounding.
struct Case1 {
    const char* f;
    double a, want;
};
// a is the left operand and b the right one: {"-", 2, 3, -1} stands for 2 - 3.
struct Case2 {
    const char* f;
    double a, b, want;
};

// NaN is tested first because it equals nothing, itself included. Infinity needs exact comparison,
// since inf - inf is NaN and no tolerance would accept it. Zero is exact too, so a small residue
// cannot pass for the 0 given to arguments outside a function's domain. Otherwise the tolerance is
// absolute up to 1 and relative above: 1e-12 for 0.5, but 1.024e-9 for 1024.
void expect_value(double got, double want, const std::string& what)
{
    if (std::isnan(want))
        EXPECT_TRUE(std::isnan(got)) << what << " gave " << got;
    else if (std::isinf(want) || want == 0)
        EXPECT_EQ(got, want) << what;
    else
        EXPECT_NEAR(got, want, 1e-12 * std::max(1.0, std::fabs(want))) << what;
}

TEST_F(FuncTest, OneArgument)
{
    // Arguments outside the domain give 0 rather than NaN, as in ln(-1) or asin(2), while erf
    // passes NaN on. "!" treats NaN as true. gamma(172) is 171!, too large for a double, and gives
    // 0 as well. nint rounds halves upward, so -2.5 becomes -2, where std::round would give -3.
    const Case1 cases[] = {
        {"0-", 2, -2},
        {"!", 0, 1},
        {"!", 3, 0},
        {"!", NAN, 0},
        {"ln", std::exp(2.0), 2},
        {"ln", 0, 0},
        {"ln", -1, 0},
        {"lg", 1000, 3},
        {"lg", -1, 0},
        {"lg", 0, 0},
        {"exp", 0, 1},
        {"sqr", -3, 9},
        {"sqrt", 9, 3},
        {"sqrt", -1, 0},
        {"sqrt", NAN, 0},
        {"abs", -2.5, 2.5},
        {"abs", 2.5, 2.5},
        {"sin", M_PI / 2, 1},
        {"cos", 0, 1},
        {"tan", M_PI / 4, 1},
        {"sind", 30, 0.5},
        {"cosd", 60, 0.5},
        {"tand", 45, 1},
        {"cotd", 30, std::sqrt(3.0)},
        {"cotd", 45, 1},
        {"cotd", 0, 0},
        {"asin", 1, M_PI / 2},
        {"asin", 2, 0},
        {"asin", NAN, 0},
        {"acos", 1, 0},
        {"acos", -1.5, 0},
        {"atan", 1, M_PI / 4},
        {"asind", 0.5, 30},
        {"asind", -2, 0},
        {"acosd", 0.5, 60},
        {"acosd", -1.5, 0},
        {"atand", 1, 45},
        {"acotd", 1, 45},
        {"acotd", 0, 0},
        {"acotd", -1, -45},
        {"gamma", 5, 24},
        {"gamma", 0.5, std::sqrt(M_PI)},
        {"gamma", 0, 0},
        {"gamma", -1.5, 0},
        {"gamma", 172, 0},
        {"gamma", 1e300, 0},
        {"gamma", INFINITY, 0},
        {"gamma", NAN, 0},
        {"erf", 0, 0},
        {"erf", 1, 0.8427007929497149},
        {"erf", 1e100, 1},
        {"erf", -1e100, -1},
        {"erfc", 0, 1},
        {"erfc", 1e100, 0},
        {"erfc", -1e100, 2},
        {"erfQ", 0, 0.5},
        {"erfQ", 1, 0.15865525393145707},
        {"erfQ", 1e100, 0},
        {"erfQ", -1e100, 1},
        {"erfP", 1, 1 - 0.15865525393145707},
        {"erfP", 40, 1},
        {"erf", NAN, NAN},
        {"ceil", 1.2, 2},
        {"floor", -1.2, -2},
        {"nint", 2.5, 3},
        {"nint", -2.5, -2},
        {"nint", 2.4, 2},
    };
    for (const Case1& c : cases) {
        ASSERT_EQ(entry(c.f).narg, 1) << c.f;
        expect_value(call(c.f, c.a), c.want, std::string(c.f) + "(" + std::to_string(c.a) + ")");
    }
}

TEST_F(FuncTest, TwoArguments)
{
    // Division by zero and any listed power of 0 give 0, and the logical operators take NaN as
    // true. idiv cuts both arguments to integers before dividing: 7.9 and 2.9 become 7 / 2 = 3,
    // whereas the plain quotient 2.72 would give 2. Huge arguments are clamped to the int range,
    // hence -1e300 by 2 gives INT_MIN / 2 = -1073741824. "over" is the binomial coefficient, 5
    // over 2 being 10, and also takes a broken upper argument.
    const Case2 cases[] = {
        {"+", 2, 3, 5},
        {"-", 2, 3, -1},
        {"*", 2, 3, 6},
        {"/", 6, 3, 2},
        {"/", 5, 0, 0},
        {"/", 0, 0, 0},
        {"^", 2, 10, 1024},
        {"^", 0, -1, 0},
        {"^", 0, 0, 0},
        {"^", 0, 2, 0},
        {"^", -8, 1.0 / 3, 0},
        {"^", -2, 3, -8},
        {"^", 4, 0.5, 2},
        // exponents beyond the int range are no integers: a negative base gives 0
        {"^", -2, 1e10, 0},
        {"^", -1, 3e9, 0},
        {"^", -2, NAN, 0},
        {"^", 2, 1e10, INFINITY},
        {"==", 1, 1, 1},
        {"==", NAN, NAN, 0},
        {"!=", 1, 2, 1},
        {"!=", 1, 1, 0},
        {"!=", NAN, NAN, 1},
        {"!=", NAN, 1, 1},
        {">", 2, 1, 1},
        {">", 1, 1, 0},
        {">=", 1, 1, 1},
        {"<", 1, 2, 1},
        {"<=", 2, 1, 0},
        {">", NAN, 1, 0},
        {"&&", 1, 2, 1},
        {"&&", 0, 1, 0},
        {"&&", NAN, 1, 1},
        {"||", 0, 0, 0},
        {"||", 0, -3, 1},
        {"||", NAN, 0, 1},
        {"xor", 1, 0, 1},
        {"xor", 1, 2, 0},
        {"xor", 0, 0, 0},
        {"xor", NAN, 0, 1},
        {"mod", -5, 3, -2},
        {"mod", 5, 3, 2},
        {"idiv", 7, 2, 3},
        {"idiv", -7, 2, -3},
        {"idiv", 7.9, 2.9, 3},
        {"idiv", 5, 0.5, 0},
        {"idiv", 1, 0, 0},
        {"idiv", -0.9, 0.9, 0},
        // no trap where the quotient or an argument leaves the int range
        {"idiv", INT_MIN, -1, 2147483648.0},
        {"idiv", 1e300, 1, INT_MAX},
        {"idiv", -1e300, 2, -1073741824},
        {"idiv", NAN, 1, 0},
        {"idiv", 1, NAN, 0},
        {"idiv", INFINITY, -1, -INT_MAX},
        {"over", 5, 2, 10},
        {"over", 2.5, 1, 2.5},
        {"over", 2, 3, 0},
        {"over", 172, 1, 0},
        {"over", 170, 1, 170},
        {"over", 171, 1, 0},
        {"over", 5, -1, 0},
        {"over", NAN, 1, 0},
        {"over", 0, 0, 1},
        {"min", 1, 2, 1},
        {"min", 2, 1, 1},
        {"max", 1, 2, 2},
        {"max", 2, 1, 2},
    };
    for (const Case2& c : cases) {
        ASSERT_EQ(entry(c.f).narg, 2) << c.f;
        // The argument count alone does not prove that fun2 is set, so the pointer is checked
        // before the call.
        ASSERT_NE(entry(c.f).fun2, nullptr) << c.f;
        expect_value(call(c.f, c.a, c.b), c.want,
                     std::to_string(c.a) + " " + c.f + " " + std::to_string(c.b));
    }
}

TEST_F(FuncTest, MinAndMaxOfEqualArgumentsGiveTheSecond)
{
    // The sign bit is inspected because 0.0 == -0.0 holds, and an equality check could not tell
    // which argument came back.
    EXPECT_TRUE(std::signbit(func_min(0.0, -0.0)));
    EXPECT_FALSE(std::signbit(func_min(-0.0, 0.0)));
    EXPECT_TRUE(std::signbit(func_max(0.0, -0.0)));
    EXPECT_FALSE(std::signbit(func_max(-0.0, 0.0)));
}

TEST_F(FuncTest, ListAndCondition)
{
    const CFunc& in = entry("in");
    EXPECT_EQ(in.narg, 2);
    ASSERT_NE(in.fun2tv, nullptr);
    EXPECT_EQ(in.fun2tv(2, {1, 2, 3}), 1);
    EXPECT_EQ(in.fun2tv(4, {1, 2, 3}), 0);
    EXPECT_EQ(in.fun2tv(1, {}), 0);
    // Membership follows ==, so NaN is not found even in a list that contains it.
    EXPECT_EQ(in.fun2tv(NAN, {NAN}), 0);

    const CFunc& c = entry("?:");
    EXPECT_EQ(c.narg, 3);
    ASSERT_NE(c.fun3, nullptr);
    EXPECT_EQ(c.fun3(1, 2, 3), 2);
    EXPECT_EQ(c.fun3(0, 2, 3), 3);
    EXPECT_EQ(c.fun3(NAN, 2, 3), 2);
}

TEST_F(FuncTest, MomentumTransfer)
{
    const CFunc& q = entry("q4w");
    EXPECT_EQ(q.narg, 3);
    // The second energy minus the first argument is 2 - 3 = -1, and a negative remainder is
    // reported as -1.
    EXPECT_EQ(q.fun3(3, 2, 90), -1);
    EXPECT_EQ(q.fun3(0, 5, 0), 0);
    EXPECT_NEAR(q.fun3(0, 5, 60), 1.5533781, 1e-7);
    // With 5 and 5 - 1 = 4 as the two energies at angle 0, the bracket is 5 + 4 - 2 * sqrt(5 * 4).
    EXPECT_NEAR(q.fun3(1, 5, 0), std::sqrt((9 - 2 * std::sqrt(20.0)) * 0.4825967201404584), 1e-12);
    // Where the root is undefined (a negative incident energy) the result is 0.
    EXPECT_EQ(q.fun3(-2, -1, 0), 0);
}

TEST_F(FuncTest, RandomDrawsWithinItsInterval)
{
    std::set<double> seen;
    for (int i = 0; i < 1000; ++i) {
        // The bounds are given in descending order on purpose: the draw must still lie in [1, 3),
        // with the upper bound excluded.
        const double r = call("ran", 3, 1);
        ASSERT_GE(r, 1);
        ASSERT_LT(r, 3);
        seen.insert(r);
    }
    EXPECT_GT(seen.size(), 900u); // a new number at every call
    // An interval of zero width returns its bound, although the upper bound is otherwise excluded.
    EXPECT_EQ(call("ran", 2, 2), 2);
}

TEST_F(FuncTest, Registry)
{
    // Together with the size check this list must match the registry exactly, so a newly
    // registered function needs its name added here.
    const std::vector<std::string> names = {
        "+",    "-",    "*",    "/",     "^",     "0-",    "!",     "==",    "!=",    ">",    ">=",
        "<",    "<=",   "&&",   "||",    "xor",   "mod",   "idiv",  "over",  "in",    "?:",   "ln",
        "lg",   "exp",  "sqr",  "sqrt",  "abs",   "sin",   "cos",   "tan",   "sind",  "cosd", "tand",
        "cotd", "asin", "acos", "atan",  "asind", "acosd", "atand", "acotd", "gamma", "erf",  "erfc",
        "erfQ", "erfP", "ceil", "floor", "nint",  "min",   "max",   "ran",   "q4w"};
    EXPECT_EQ(NFunctions::fmap.size(), names.size());
    for (const std::string& n : names) {
        const CFunc* f = NFunctions::find(n);
        ASSERT_NE(f, nullptr) << n;
        EXPECT_EQ(f->s, n);
        const int set =
            (f->fun1 != nullptr) + (f->fun2 != nullptr) + (f->fun3 != nullptr) + (f->fun2tv != nullptr);
        EXPECT_EQ(set, 1) << n;
        // fun2 and fun2tv both count as two arguments, the list of "in" being one of them.
        EXPECT_EQ(f->narg, f->fun1 ? 1 : f->fun3 ? 3 : 2) << n;
    }
    // Lookup is exact: case matters, and neither longer words nor trailing blanks match.
    for (const char* n : {"SIN", "Exp", "sinus", "", "div", "sin "})
        EXPECT_EQ(NFunctions::find(n), nullptr) << n;

    // A second fill changes nothing: entries and pointers to them stay.
    const CFunc* sin1 = NFunctions::find("sin");
    NFunctions::Register();
    EXPECT_EQ(NFunctions::fmap.size(), names.size());
    EXPECT_EQ(NFunctions::find("sin"), sin1);
    EXPECT_EQ(sin1->fun1, &func_sin);
}

TEST_F(FuncTest, ResultCoordinates)
{
    const CCoord E("E", "meV"), I("I", "cts"), two("2", ""), one("1", ""), n("n", "");
    // The warning is the complete expected output, with "" meaning that nothing may be printed.
    // Sums keep the left operand's unit even when the units differ. Comparisons, idiv and max
    // return the left coordinate unchanged.
    struct Case {
        const char* f;
        CCoord a, b;
        CCoord want;
        const char* warning;
    } binary[] = {
        {"*", I, two, CCoord("I*2", "cts*"), ""},
        {"*", two, I, CCoord("2*I", "*cts"), ""},
        {"/", I, E, CCoord("I/E", "cts/meV"), ""},
        {"+", I, one, CCoord("I+1", "cts"), "? different units in additive operation\n"},
        {"-", E, E, CCoord("E-E", "meV"), ""},
        {"+", E, E, CCoord("E+E", "meV"), ""},
        {"^", E, two, CCoord("E^2", "meV^?"), ""},
        {"^", E, I, CCoord("E^I", "meV^?"), "? exponent is not dimensionless\n"},
        {">", I, E, I, ""},
        {"idiv", E, n, E, ""},
        {"max", I, E, I, ""},
    };
    for (const Case& c : binary) {
        // A fresh capture for each case keeps one case's warning out of the next, and it must
        // exist before coord runs.
        support::Captured cap;
        const CCoord got = entry(c.f).coord(&c.a, &c.b);
        EXPECT_EQ(cap.out(), c.warning) << c.f;
        EXPECT_EQ(got, c.want) << c.f << ": " << got.str();
    }

    const struct {
        const char* f;
        CCoord a, want;
    } unary[] = {
        {"0-", E, CCoord("-E", "meV")},
        {"ln", I, CCoord("ln I", "cts")},
        {"lg", I, CCoord("lg I", "cts")},
        {"sqrt", E, CCoord("sqrt (E)", "(meV)^1/2")},
        {"abs", E, CCoord("abs (E)", "meV")},
        {"exp", E, E},
        {"!", I, I},
        {"nint", E, E},
    };
    for (const auto& c : unary)
        EXPECT_EQ(entry(c.f).coord(&c.a), c.want) << c.f;

    // The result takes the coordinate of the second operand; those of the condition and of the
    // alternative have no influence here.
    EXPECT_EQ(entry("?:").coord(&n, &I, &E), I);
}

} // namespace
