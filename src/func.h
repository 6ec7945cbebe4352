// func.h: the built-in functions and operators of the expression language
// and their registry NFunctions::fmap.
//
// Every numeric function works on doubles and never fails: where the
// mathematics is undefined it returns a fixed value (mostly 0). Truth values
// are 1 and 0; any value that does not compare equal to 0 (a NaN included)
// counts as true.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "coord.h"

typedef double (*func_fun1)(double);
typedef double (*func_fun2)(double, double);
typedef double (*func_fun3)(double, double, double);
typedef double (*func_fun2tv)(double, const std::vector<double>&);

// 2 pi; degrees are converted as twopi*deg/360 and rad*(360/twopi).
inline constexpr double twopi = 6.283185307179586;

// One registry entry: an operator or a named function. Exactly one of the
// function pointers is set; narg tells how many arguments it takes.
class CFunc {
  public:
    std::string s; // the name, equal to its key in fmap
    int narg = 0;  // 1, 2 or 3
    func_fun1 fun1 = nullptr;
    func_fun2 fun2 = nullptr;
    func_fun3 fun3 = nullptr;
    func_fun2tv fun2tv = nullptr; // "in" only (narg 2)

    CFunc(std::string name, func_fun1 f);
    CFunc(std::string name, func_fun2 f);
    CFunc(std::string name, func_fun3 f);
    CFunc(std::string name, func_fun2tv f);

    // Name and unit of the result from those of the arguments; the rule is
    // selected by the entry's name. The two-argument form prints the unit
    // warnings of additive operations and of exponents with a unit.
    CCoord coord(const CCoord* co1) const;
    CCoord coord(const CCoord* co1, const CCoord* co2) const;
    CCoord coord(const CCoord* co1, const CCoord* co2, const CCoord* co3) const;
};

namespace NFunctions {

// All entries by name (byte-wise order); filled once by Register and never
// changed afterwards, so pointers to entries stay valid for the whole run.
extern std::map<std::string, CFunc> fmap;

// Fills fmap (an existing name keeps its first entry) and turns GSL's
// abort-on-error handler off. Called once at start-up.
void Register();

// The entry registered under s (exact, case-sensitive), or null.
CFunc* find(std::string s);

// Turns off GSL's default error handler (which aborts the program), so
// library errors come back as status codes. Register calls it.
void gsl_errors_off();

} // namespace NFunctions

// The numeric functions.
double func_add(double a, double b);
double func_sub(double a, double b);
double func_mul(double a, double b);
double func_div(double a, double b);
double func_pow(double a, double b);
double func_neg(double a);
double func_not(double a);
double func_eq(double a, double b);
double func_ne(double a, double b);
double func_gt(double a, double b);
double func_ge(double a, double b);
double func_lt(double a, double b);
double func_le(double a, double b);
double func_and(double a, double b);
double func_or(double a, double b);
double func_xor(double a, double b);
double func_mod(double a, double b);
double func_idiv(double a, double b);
double func_over(double a, double b);
double func_in(double a, const std::vector<double>& list);
double func_condass(double a, double b, double c);
double func_ln(double a);
double func_lg(double a);
double func_exp(double a);
double func_sqr(double a);
double func_sqrt(double a);
double func_abs(double a);
double func_sin(double a);
double func_cos(double a);
double func_tan(double a);
double func_sind(double a);
double func_cosd(double a);
double func_tand(double a);
double func_cotd(double a);
double func_asin(double a);
double func_acos(double a);
double func_atan(double a);
double func_asind(double a);
double func_acosd(double a);
double func_atand(double a);
double func_acotd(double a);
double func_gamma(double a);
double func_erf(double a);
double func_erfc(double a);
double func_erfQ(double a);
double func_erfP(double a);
double func_ceil(double a);
double func_floor(double a);
double func_nint(double a);
double func_min(double a, double b);
double func_max(double a, double b);
double func_ran(double a, double b);
double func_q4w(double hbarw, double Ei, double twotheta);
