// range.cpp: the interval template for CRange (double) and CLimits (int).
#include "range.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "mystd.h"

// Implements one interval type for double and int bounds, from decoding typed text through hulls
// and shifts to axis rounding. Interactive answers and the text constructor both go through
// decode_range, and converted or shifted bounds pass through to_bound, which keeps int results in
// range. The predicates infinite(), empty() and finite() steer the other operations, whereas valid
// is a stored result that test() refreshes. The fields are public, so code that sets flag, inf or
// sup directly has to call test() before relying on valid.
template <>
const char* CRangeT<double>::helptext =
    "a floating-point range:\n   -> <x> <y> for a closed interval (x y)\n   -> -       for an empty range\n"
    "   -> *       for an infinite range\n";
template <>
const char* CRangeT<int>::helptext =
    "an integer range:\n   -> <x> <y> for a closed interval (x y)\n   -> -       for an empty range\n"
    "   -> *       for an infinite range\n";

namespace {

// A double as a bound of type T: unchanged for double; for int truncated
// toward zero, NaN giving 0 and values beyond int clamped to its range.
template <class T> T to_bound(double x)
{
    if constexpr (std::is_same_v<T, double>) {
        return x;
    } else {
        // NaN fails both comparisons below and would reach the cast, which is undefined for it, so
        // it is caught first.
        if (std::isnan(x))
            return 0;
        // Clamping must precede the cast, because converting a double outside the int range is
        // undefined behaviour.
        if (x >= static_cast<double>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        if (x <= static_cast<double>(std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        return static_cast<T>(x);
    }
}

// Reads one number of the bound type; the parsers print their own message.
int read_number(const std::string& s, double* v) { return mystd::any2dbl(s, v); }
int read_number(const std::string& s, int* v) { return mystd::any2int(s, v); }

template <class T> char decode_range(const char* resp, CRangeT<T>* rval)
{
    // A null response is turned into the empty text, and 'd' then leaves *rval untouched.
    const std::string answer = resp ? resp : "";
    if (answer.empty())
        return 'd';
    if (answer == "*") {
        *rval = CRangeT<T>(1);
        return 'v';
    }
    if (answer == "-") {
        *rval = CRangeT<T>(2);
        return 'v';
    }
    std::string first, rest;
    mystd::string_extract_word(answer, &first, &rest);
    T lo{}, hi{};
    if (read_number(first, &lo) != 0)
        return 'h';
    if (read_number(rest, &hi) != 0)
        return 'h';
    *rval = CRangeT<T>(lo, hi);
    // The pair is already stored when this is decided: "5 3" leaves inf 5 and sup 3 in *rval and
    // returns 'h'.
    return rval->valid ? 'v' : 'h';
}

template <class T> void write_range(std::ostream& os, const CRangeT<T>& r)
{
    if (!r.valid)
        os << "<invalid range>";
    else if (r.finite())
        os << ((r.flag & 4) ? ")" : "(") << r.inf << " " << r.sup << ((r.flag & 8) ? "(" : ")");
    else if (r.infinite())
        os << "*";
    else
        os << "-";
}

} // namespace

template <class T> CRangeT<T>::CRangeT() : flag(1), inf(0), sup(0), valid(true) {}

template <class T> CRangeT<T>::CRangeT(int flag_) : flag(flag_), inf(0), sup(0), valid(true) {}

template <class T>
CRangeT<T>::CRangeT(int flag_, T inf_, T sup_) : flag(flag_), inf(inf_), sup(sup_), valid(false)
{
    test();
}

template <class T> CRangeT<T>::CRangeT(T inf_, T sup_) : flag(0), inf(inf_), sup(sup_), valid(false)
{
    test();
}

// Validity is tested afresh on the converted bounds, since truncation can change their relation:
// (-1.5 2.7) becomes (-1 2), and (0.2 0.7) becomes the single point (0 0).
template <class T> template <class U>
requires(!std::same_as<U, T>) CRangeT<T>::CRangeT(const CRangeT<U>& other)
    : flag(other.flag), inf(to_bound<T>(other.inf)), sup(to_bound<T>(other.sup)), valid(false)
{
    test();
}

template <class T> CRangeT<T>::CRangeT(const std::string& text) : CRangeT()
{
    if (decode_range(text.c_str(), this) != 'v') {
        // Undoes what a refused text such as "5 3" may have stored before it was rejected.
        flag = 1;
        inf = sup = 0;
        valid = false;
    }
}

template <class T> bool CRangeT<T>::test()
{
    // A NaN bound makes the comparison false, so such a range is invalid unless flagged infinite
    // or empty.
    valid = sup >= inf || (flag & 3);
    return valid;
}

template <class T> bool CRangeT<T>::infinite() const { return flag & 1; }

template <class T> bool CRangeT<T>::empty() const
{
    // A range can be valid and still empty: flag 4 with bounds 2 and 2 passes test(), yet no
    // number lies above 2 and up to 2.
    return (flag & 2) || inf > sup || (inf == sup && (flag & 12));
}

template <class T> bool CRangeT<T>::finite() const { return !infinite() && !empty(); }

template <class T> bool CRangeT<T>::contained(double x) const
{
    if (infinite())
        return true;
    if (empty())
        return false;
    const double lo = inf, hi = sup;
    const bool above = (flag & 4) ? x > lo : x >= lo;
    const bool below = (flag & 8) ? x < hi : x <= hi;
    return above && below;
}

template <class T> bool CRangeT<T>::overlap(const CRangeT& other) const
{
    if (empty() || other.empty())
        return false;
    if (infinite() || other.infinite())
        return true;
    return contained(other.inf) || contained(other.sup) || other.contained(inf) || other.contained(sup);
}

template <class T> CRangeT<T> CRangeT<T>::operator*(const CRangeT& other) const
{
    // Infinity is checked before emptiness, so infinite times empty is infinite. An empty range is
    // neutral otherwise, which makes it a suitable start for accumulating a hull. Gaps are filled:
    // (0 2) * (5 7) gives (0 7).
    if (infinite() || other.infinite())
        return CRangeT();
    if (!empty() && !other.empty())
        return CRangeT(std::min(inf, other.inf), std::max(sup, other.sup));
    if (!empty())
        return *this;
    if (!other.empty())
        return other;
    return *this;
}

template <class T> CRangeT<T> CRangeT<T>::operator*=(const CRangeT& other)
{
    *this = *this * other;
    return *this;
}

// Returns a copy, not a reference, so a further operation chained onto the result does not reach
// this object.
template <class T> CRangeT<T> CRangeT<T>::operator+=(T shift)
{
    if (finite()) {
        // The sum is formed in double because int addition could overflow; 2147483640 shifted by
        // 10 stops at 2147483647.
        inf = to_bound<T>(static_cast<double>(inf) + static_cast<double>(shift));
        sup = to_bound<T>(static_cast<double>(sup) + static_cast<double>(shift));
    }
    return *this;
}

template <class T> CRangeT<T> CRangeT<T>::operator-=(T shift)
{
    if (finite()) {
        inf = to_bound<T>(static_cast<double>(inf) - static_cast<double>(shift));
        sup = to_bound<T>(static_cast<double>(sup) - static_cast<double>(shift));
    }
    return *this;
}

template <class T> CRangeT<T> CRangeT<T>::operator+(T shift) const
{
    CRangeT r = *this;
    return r += shift;
}

template <class T> CRangeT<T> CRangeT<T>::operator-(T shift) const
{
    CRangeT r = *this;
    return r -= shift;
}

// The result is not limited to 0..1; a v outside the range gives a value below 0 or above 1. For
// (1 100) and v = 10, the logarithmic position is 0.5 and the linear one 9/99, about 0.09.
template <class T> double CRangeT<T>::relval(int logflag, double v) const
{
    if (flag & 3)
        return 0;
    const double lo = inf, hi = sup;
    double num, den;
    if (logflag) {
        if (lo <= 0 || v < 0)
            return 0;
        num = std::log(v / lo);
        den = std::log(hi / lo);
    } else {
        num = v - lo;
        den = hi - lo;
    }
    // A range without width (or with an infinite one) gives no position.
    if (den == 0 || !std::isfinite(den))
        return 0;
    return num / den;
}

// Tries increasing precision in half-digit steps and takes the first pass whose rounded ends both
// lie strictly outside the old bounds. If no pass below 8.5 digits does, the range stays as it
// was.
template <class T> void CRangeT<T>::Round(int /*logflag*/, double relmargin, double digits)
{
    if (!test()) {
        std::printf("WARNING by Range::Round: illegal params: %s\n", str().c_str());
        return;
    }
    // A single point has no width to take a margin from, so 3 3 becomes 2 4 without any rounding.
    if (inf == sup) {
        *this = CRangeT(to_bound<T>(static_cast<double>(inf) - 1), to_bound<T>(static_cast<double>(sup) + 1));
        return;
    }
    if (!finite())
        return;
    const double lo = inf, hi = sup;
    const double margin = (hi - lo) * relmargin;
    // Rounding to no digits gives 0 at both ends, which never encloses a
    // range: such passes are skipped (whole half-digit steps, so the passes
    // that remain are the same), which also ends the loop for a digits value
    // so large and negative that adding 0.5 would not change it.
    double first = digits;
    // Moves to the first positive value on the same half-digit grid: 0 becomes 0.5, and -1.2
    // becomes 0.3.
    if (first <= 0)
        first += 0.5 * (std::floor(-first / 0.5) + 1);
    for (double d = first; d < 8.5; d += 0.5) {
        double sup2 = mystd::round(hi + margin, d);
        double inf2 = mystd::round(lo - margin, d);
        // The margin alone can carry an end across zero: for (-10 -0.5) and relmargin 0.1 the
        // margin is 0.95, and -0.5 + 0.95 is positive, so the upper end is set to 0.
        if (hi < 0 && sup2 > 0)
            sup2 = 0;
        if (inf2 < 0 && lo > 0)
            inf2 = 0;
        if (inf2 < lo && sup2 > hi) {
            *this = CRangeT(to_bound<T>(inf2), to_bound<T>(sup2));
            return;
        }
    }
}

template <class T> std::string CRangeT<T>::str() const
{
    if (!valid)
        return "<invalid range>";
    if (finite())
        return std::string((flag & 4) ? ")" : "(") + strg(inf) + " " + strg(sup) + ((flag & 8) ? "(" : ")");
    if (infinite())
        return "*";
    return "-";
}

template <class T> CRangeT<T> CRangeT<T>::Ask(const char* quest, bool defflag, const CRangeT& def)
{
    *this = myask<CRangeT>(quest, defflag ? kAskDefault : kAskNoDefault, def, helptext, RangeDecode, nullptr,
                           nullptr);
    return *this;
}

template <class T> CRangeT<T> CRangeT<T>::Ask(const char* quest, const CRangeT& def)
{
    return Ask(quest, true, def);
}

template <class T> CRangeT<T> CRangeT<T>::Ask(const char* quest) { return Ask(quest, false, CRangeT()); }

// The member definitions live in this source file, so the two bound types are instantiated here
// for all users of the header. Another bound type would need its own line and helptext.
template class CRangeT<double>;
template class CRangeT<int>;
// Instantiating the class does not instantiate its member templates, so the two converting
// constructors are listed separately.
template CRangeT<double>::CRangeT(const CRangeT<int>&);
template CRangeT<int>::CRangeT(const CRangeT<double>&);

std::ostream& operator<<(std::ostream& os, const CRange& r)
{
    write_range(os, r);
    return os;
}

std::ostream& operator<<(std::ostream& os, const CLimits& r)
{
    write_range(os, r);
    return os;
}

char RangeDecode(const char* resp, CRange* rval, const CAskPars*) { return decode_range(resp, rval); }

char RangeDecode(const char* resp, CLimits* rval, const CAskPars*) { return decode_range(resp, rval); }
