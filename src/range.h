// range.h: intervals with double bounds (CRange) and integer bounds (CLimits).
//
// One class template over the bound type. An interval is infinite, empty or
// finite; the flag bits say which, and whether an end is open:
//   1 infinite, 2 empty, 4 lower end open, 8 upper end open; 0 closed finite.
// `valid` holds the result of the last validity test (sup >= inf, or
// infinite, or empty). Bits 4 and 8 come only from the constructors that
// take a flag; they matter to contained, empty and the text form.
#pragma once

#include <concepts>
#include <ostream>
#include <string>

#include "gar.h"

template <class T> class CRangeT {
  public:
    int flag;   // see above
    T inf;      // lower bound
    T sup;      // upper bound
    bool valid; // result of the last test()

    // Printed by the asking template after "-> please enter ".
    static const char* helptext;

    // The infinite range: flag 1, bounds 0, valid.
    CRangeT();
    // The given flag, bounds 0, valid without a test (1 infinite, 2 empty).
    explicit CRangeT(int flag);
    // Flag and bounds from the arguments, then test().
    CRangeT(int flag, T inf, T sup);
    // Closed interval, then test() (a reversed pair is invalid).
    CRangeT(T inf, T sup);
    // CRange from CLimits and back: flag copied, bounds converted (double to
    // int truncates toward zero; NaN becomes 0 and values beyond the int
    // range are clamped to it), then test().
    template <class U>
    requires(!std::same_as<U, T>) explicit CRangeT(const CRangeT<U>& other);
    // Decoded like an answer (RangeDecode); a text that does not decode
    // (the empty text too) gives flag 1, bounds 0 and valid false.
    explicit CRangeT(const std::string& text);

    bool test();           // sets and returns valid
    bool infinite() const; // flag bit 1
    bool empty() const;    // bit 2, or inf > sup, or inf == sup with an open end
    bool finite() const;   // neither infinite nor empty
    // Infinite: true; empty: false; else within the bounds, an open end
    // excluding its bound. Integer bounds are compared as doubles.
    bool contained(double x) const;
    // False when either is empty; true when either is infinite; else true
    // when either contains one of the other's bounds.
    bool overlap(const CRangeT& other) const;

    // Hull: infinite when either is; the closed range over both when both
    // are non-empty; else the non-empty one, or this one when both are empty.
    CRangeT operator*(const CRangeT& other) const;
    CRangeT operator*=(const CRangeT& other);
    // A finite range moves both bounds; infinite and empty ones stay.
    CRangeT operator+=(T shift);
    CRangeT operator-=(T shift);
    CRangeT operator+(T shift) const;
    CRangeT operator-(T shift) const;

    // Relative position of v: 0 for an infinite or empty range, and for a
    // range without width; linear (v - inf) / (sup - inf); logarithmic
    // (logflag non-zero) log(v / inf) / log(sup / inf), 0 when inf <= 0 or
    // v < 0.
    double relval(int logflag, double v) const;
    // Widens the range to round numbers for a plot axis: relmargin of the
    // width on each side, at least `digits` significant digits, never
    // crossing zero. An invalid range only gets a warning.
    void Round(int logflag, double relmargin, double digits);

    // "<invalid range>", "*", "-", or "(inf sup)" with ")" / "(" marking
    // an open lower / upper end.
    std::string str() const;

    // Reads a range from the rest of the input line; the answer is assigned
    // to this object and returned.
    CRangeT Ask(const char* quest, bool defflag, const CRangeT& def);
    CRangeT Ask(const char* quest, const CRangeT& def);
    CRangeT Ask(const char* quest);
};

using CRange = CRangeT<double>;
using CLimits = CRangeT<int>;

template <> const char* CRangeT<double>::helptext;
template <> const char* CRangeT<int>::helptext;

extern template class CRangeT<double>;
extern template class CRangeT<int>;
extern template CRangeT<double>::CRangeT(const CRangeT<int>&);
extern template CRangeT<int>::CRangeT(const CRangeT<double>&);

// The same text as str(), the bounds in the stream's own number format.
std::ostream& operator<<(std::ostream& os, const CRange& r);
std::ostream& operator<<(std::ostream& os, const CLimits& r);

// Decoders for the asking template: "" gives 'd'; "*" the infinite range,
// "-" the empty range, "<x> <y>" a closed range ('v'); anything else 'h'
// (the number parsers print their own message; rval may then hold an
// invalid pair).
char RangeDecode(const char* resp, CRange* rval, const CAskPars* AP);
char RangeDecode(const char* resp, CLimits* rval, const CAskPars* AP);
