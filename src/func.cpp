// func.cpp: the built-in functions and their registry.

#include "func.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_sf_erf.h>
#include <gsl/gsl_sf_gamma.h>

#include "rng.h"

namespace {

// Truncation toward zero to a 32-bit signed integer, defined for every
// double: NaN gives 0, values beyond the range give its nearest end.
int32_t trunc_int32(double a)
{
    // NaN has to be caught first: it fails both range tests below and would reach the cast, whose
    // result is undefined for it.
    if (std::isnan(a))
        return 0;
    if (a >= 2147483647.0)
        return INT32_MAX;
    if (a <= -2147483648.0)
        return INT32_MIN;
    // Here the truncated value fits 32 bits, so the cast is defined; it drops the fraction toward
    // zero, 2.7 giving 2 and -2.7 giving -2.
    return static_cast<int32_t>(a);
}

// Gamma function through GSL; 0 on any library error (overflow included).
double gamma_or_0(double a)
{
    gsl_sf_result r;
    // The status can be tested only after gsl_errors_off has run, because GSL's default handler
    // aborts the program on an error. The gamma function has no zeros, so func_over can take a 0
    // from here as failure.
    if (gsl_sf_gamma_e(a, &r) != GSL_SUCCESS || !std::isfinite(r.val))
        return 0;
    return r.val;
}

// Unlike gamma_or_0, this lets a NaN with a success status through; the error functions below
// depend on that to recognise the far tails.
double sf_or_0(int (*f)(double, gsl_sf_result*), double a)
{
    gsl_sf_result r;
    if (f(a, &r) != GSL_SUCCESS)
        return 0;
    return r.val;
}

const double rad2deg = 360 / twopi;

} // namespace

// ---------------------------------------------------------------------------
// Arithmetic, comparisons and logic.

double func_add(double a, double b) { return a + b; }
double func_sub(double a, double b) { return a - b; }
double func_mul(double a, double b) { return a * b; }
double func_div(double a, double b) { return b == 0 ? 0 : a / b; }

double func_pow(double a, double b)
{
    // A negative base needs a whole exponent within 32 bits: (-2)^3 gives -8, while (-8)^0.5 gives
    // 0 instead of NaN. An exponent such as 3e9 is clamped by trunc_int32, so it compares unequal
    // and also gives 0.
    if (a < 0 && b != trunc_int32(b))
        return 0;
    // Covers 0^0 as well, which is 0 here although std::pow would give 1; a negative exponent
    // would otherwise give infinity.
    if (a == 0 && b <= 0)
        return 0;
    // Squares are the common case (curves such as 1/(1+u^2)); the product is
    // the value pow gives, at a fraction of its cost.
    if (b == 2)
        return a * a;
    return std::pow(a, b);
}

double func_neg(double a) { return -a; }
double func_not(double a) { return a == 0 ? 1 : 0; }
double func_eq(double a, double b) { return a == b ? 1 : 0; }
double func_ne(double a, double b) { return a != b ? 1 : 0; }
double func_gt(double a, double b) { return a > b ? 1 : 0; }
double func_ge(double a, double b) { return a >= b ? 1 : 0; }
double func_lt(double a, double b) { return a < b ? 1 : 0; }
double func_le(double a, double b) { return a <= b ? 1 : 0; }
// A value counts as true when it differs from 0, so NaN is true in the three functions from here
// on. Both operands arrive as computed values; nothing is short-circuited.
double func_and(double a, double b) { return (a == 0 || b == 0) ? 0 : 1; }
double func_or(double a, double b) { return (a != 0 || b != 0) ? 1 : 0; }
double func_xor(double a, double b) { return ((a != 0) != (b != 0)) ? 1 : 0; }
// The result has the sign of a: -7 mod 3 is -1, which fits idiv's -2, since -2 * 3 - 1 = -7.
double func_mod(double a, double b) { return std::fmod(a, b); }

double func_idiv(double a, double b)
{
    // The operands are truncated before dividing, not the quotient after: 7.9 idiv 2.9 is 7 / 2 =
    // 3, and a divisor of 0.5 becomes 0 and gives 0.
    const int64_t ia = trunc_int32(a);
    const int64_t ib = trunc_int32(b);
    if (ib == 0)
        return 0;
    // In 64 bits the most negative int divided by -1 does not overflow.
    return static_cast<double>(ia / ib);
}

double func_over(double a, double b)
{
    // The negated form also turns away NaN, which fails every comparison.
    if (!(0 <= b && b <= a && a <= 171))
        return 0;
    const double ga = gamma_or_0(a + 1);
    const double gb = gamma_or_0(b + 1);
    const double gc = gamma_or_0(a - b + 1);
    if (ga == 0 || gb == 0 || gc == 0)
        return 0;
    // Binomial coefficient by way of n! = gamma(n + 1): for a = 5, b = 2 this is 120 / 2 / 6 = 10.
    // Non-integer arguments are accepted too.
    return ga / gb / gc;
}

double func_in(double a, const std::vector<double>& list)
{
    // The match is exact, without tolerance; an empty list gives 0, and NaN matches nothing, not
    // even a NaN in the list.
    for (double x : list)
        if (a == x)
            return 1;
    return 0;
}

double func_condass(double a, double b, double c) { return a != 0 ? b : c; }

// ---------------------------------------------------------------------------
// Named functions.

double func_ln(double a) { return a <= 0 ? 0 : std::log(a); }
// The guard replaces minus infinity and NaN by 0 for a <= 0, but a NaN argument fails the test and
// stays NaN. In func_sqrt the test is the other way round, so NaN gives 0 there.
double func_lg(double a) { return a <= 0 ? 0 : std::log10(a); }
double func_exp(double a) { return std::exp(a); }
double func_sqr(double a) { return a * a; }
double func_sqrt(double a) { return a >= 0 ? std::sqrt(a) : 0; }
double func_abs(double a) { return a >= 0 ? a : -a; }
double func_sin(double a) { return std::sin(a); }
double func_cos(double a) { return std::cos(a); }
double func_tan(double a) { return std::tan(a); }
double func_sind(double a) { return std::sin(twopi * a / 360); }
double func_cosd(double a) { return std::cos(twopi * a / 360); }
double func_tand(double a) { return std::tan(twopi * a / 360); }

double func_cotd(double a)
{
    const double t = func_tand(a);
    return t == 0 ? 0 : 1 / t;
}

double func_asin(double a) { return (a >= -1 && a <= 1) ? std::asin(a) : 0; }
double func_acos(double a) { return (a >= -1 && a <= 1) ? std::acos(a) : 0; }
double func_atan(double a) { return std::atan(a); }
double func_asind(double a) { return (a >= -1 && a <= 1) ? std::asin(a) * rad2deg : 0; }
double func_acosd(double a) { return (a >= -1 && a <= 1) ? std::acos(a) * rad2deg : 0; }
double func_atand(double a) { return std::atan(a) * rad2deg; }
// The angle lies between -90 and 90 and has the sign of a: -1 gives -45, not 135.
double func_acotd(double a) { return a == 0 ? 0 : std::atan(1 / a) * rad2deg; }

double func_gamma(double a) { return a > 0 ? gamma_or_0(a) : 0; }
// Far out in the tails (|a| beyond about 1e61) GSL's error functions give
// NaN; there they take their limits.
double func_erf(double a)
{
    const double r = sf_or_0(gsl_sf_erf_e, a);
    return std::isnan(r) && !std::isnan(a) ? std::copysign(1.0, a) : r;
}
double func_erfc(double a)
{
    const double r = sf_or_0(gsl_sf_erfc_e, a);
    return std::isnan(r) && !std::isnan(a) ? (a > 0 ? 0 : 2) : r;
}
double func_erfQ(double a)
{
    const double r = sf_or_0(gsl_sf_erf_Q_e, a);
    return std::isnan(r) && !std::isnan(a) ? (a > 0 ? 0 : 1) : r;
}
double func_erfP(double a) { return 1 - func_erfQ(a); }

double func_ceil(double a) { return std::ceil(a); }
double func_floor(double a) { return std::floor(a); }
// Halves go upward, not away from zero: 2.5 gives 3 and -2.5 gives -2.
double func_nint(double a) { return std::floor(a + 0.5); }
// If either argument is NaN the comparison fails and b is returned; func_max behaves the same way.
double func_min(double a, double b) { return b > a ? a : b; }
double func_max(double a, double b) { return a > b ? a : b; }

double func_ran(double a, double b)
{
    // Sorting the limits lets them come in either order. Equal limits still draw a number and so
    // advance the generator.
    const double lo = func_min(a, b);
    const double hi = func_max(a, b);
    return lo + NRNG::uniform() * (hi - lo);
}

double func_q4w(double hbarw, double Ei, double twotheta)
{
    // The -1 sets this case apart from a regular result, which is never negative.
    if (hbarw > Ei)
        return -1;
    // For hbarw = 0, Ei = 5 and twotheta = 60 the bracket is 10 - 2 * 5 * 0.5 = 5. A NaN from the
    // inner root also ends as 0, through the test in func_sqrt.
    const double r = (2 * Ei - hbarw - 2 * std::sqrt(Ei * (Ei - hbarw)) * std::cos(twopi * twotheta / 360)) *
                     0.4825967201404584;
    // Where the root is undefined (a negative radicand) the result is 0.
    return func_sqrt(r);
}

// ---------------------------------------------------------------------------
// Registry entries.

CFunc::CFunc(std::string name, func_fun1 f) : s(std::move(name)), narg(1), fun1(f) {}
CFunc::CFunc(std::string name, func_fun2 f) : s(std::move(name)), narg(2), fun2(f) {}
CFunc::CFunc(std::string name, func_fun3 f) : s(std::move(name)), narg(3), fun3(f) {}
// narg is 2 here as for fun2, so narg alone does not tell a list function from an ordinary binary
// one.
CFunc::CFunc(std::string name, func_fun2tv f) : s(std::move(name)), narg(2), fun2tv(f) {}

CCoord CFunc::coord(const CCoord* co1) const
{
    CCoord r = *co1;
    // The comparisons use the names given in Register, so renaming a function there silently drops
    // its labelling here. Functions not listed keep the argument's name and unit.
    if (s == "0-") {
        r.name = "-" + co1->name;
    } else if (s == "ln" || s == "lg") {
        r.name = s + " " + co1->name;
    } else if (s == "sqrt") {
        r.name = "sqrt (" + co1->name + ")";
        r.unit = "(" + co1->unit + ")^1/2";
    } else if (s == "abs") {
        r.name = "abs (" + co1->name + ")";
    }
    return r;
}

CCoord CFunc::coord(const CCoord* co1, const CCoord* co2) const
{
    if (s == "+" || s == "-") {
        // A mismatch is only reported; the result still takes the first operand's unit.
        if (co2->unit != co1->unit)
            std::printf("? different units in additive operation\n");
        return CCoord(co1->name + s + co2->name, co1->unit);
    }
    if (s == "*" || s == "/")
        return CCoord(co1->name + s + co2->name, co1->unit + s + co2->unit);
    if (s == "^") {
        if (!co2->unit.empty())
            std::printf("? exponent is not dimensionless\n");
        // Only the coordinates are known here, not the exponent's value, so the resulting unit is
        // left open with "^?".
        return CCoord(co1->name + "^" + co2->name, co1->unit + "^?");
    }
    return *co1;
}

// Serves "?:", the one function registered with three arguments: the condition says nothing about
// the result, and the third coordinate is not compared with the second.
CCoord CFunc::coord(const CCoord* /*co1*/, const CCoord* co2, const CCoord* /*co3*/) const { return *co2; }

// ---------------------------------------------------------------------------
// The registry.

namespace NFunctions {

std::map<std::string, CFunc> fmap;

void gsl_errors_off() { gsl_set_error_handler_off(); }

namespace {

// The type of f selects the CFunc constructor and with it narg. emplace keeps an existing entry,
// so a repeated name is ignored and a second Register changes nothing.
template <class F> void add(const char* name, F f) { fmap.emplace(name, CFunc(name, f)); }

} // namespace

void Register()
{
    gsl_errors_off();

    add("+", func_add);
    add("-", func_sub);
    add("*", func_mul);
    add("/", func_div);
    add("^", func_pow);
    // Negation needs a key of its own, since "-" already holds the binary difference and the map
    // has one entry per name.
    add("0-", func_neg);
    add("!", func_not);
    add("==", func_eq);
    add("!=", func_ne);
    add(">", func_gt);
    add(">=", func_ge);
    add("<", func_lt);
    add("<=", func_le);
    add("&&", func_and);
    add("||", func_or);
    add("xor", func_xor);
    add("mod", func_mod);
    add("idiv", func_idiv);
    add("over", func_over);
    add("in", func_in);
    add("?:", func_condass);
    add("ln", func_ln);
    add("lg", func_lg);
    add("exp", func_exp);
    add("sqr", func_sqr);
    add("sqrt", func_sqrt);
    add("abs", func_abs);
    add("sin", func_sin);
    add("cos", func_cos);
    add("tan", func_tan);
    add("sind", func_sind);
    add("cosd", func_cosd);
    add("tand", func_tand);
    add("cotd", func_cotd);
    add("asin", func_asin);
    add("acos", func_acos);
    add("atan", func_atan);
    add("asind", func_asind);
    add("acosd", func_acosd);
    add("atand", func_atand);
    add("acotd", func_acotd);
    add("gamma", func_gamma);
    add("erf", func_erf);
    add("erfc", func_erfc);
    add("erfQ", func_erfQ);
    add("erfP", func_erfP);
    add("ceil", func_ceil);
    add("floor", func_floor);
    add("nint", func_nint);
    add("min", func_min);
    add("max", func_max);
    add("ran", func_ran);
    add("q4w", func_q4w);
}

// The pointer refers to the entry inside fmap, so the caller must not delete it; later insertions
// leave it valid. An unknown name gives nullptr, as does each built-in before Register has run.
CFunc* find(std::string s)
{
    auto it = fmap.find(s);
    return it == fmap.end() ? nullptr : &it->second;
}

} // namespace NFunctions
