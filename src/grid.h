// grid.h: the x values of a scan (CGrid).
//
// An equidistant grid is kept as first value, last value and count; any other
// grid as an explicit vector. Appending keeps a grid equidistant while every
// new value continues the step. Readers use size() and operator[] (cheap for
// every kind, inline) or AsVec() to get all values at once.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "range.h"

class CGrid {
  public:
    enum GridTyp : int { _NOGRID = 0, _LIN = 1, _LOG = 2, _VEC = 3 };

    GridTyp kind = _NOGRID;
    double gi = 0;         // first value (_LIN, _LOG)
    double gf = 0;         // last value (_LIN, _LOG)
    unsigned ng = 0;       // number of points (_LIN, _LOG)
    std::vector<double> v; // the values (_VEC); may be stale in other kinds

    CGrid() = default;
    // A _LIN or _LOG grid of n points from R.inf to R.sup.
    CGrid(unsigned n, const CRange& R, GridTyp k);
    // A _LIN grid of n points start, start+step, ...
    CGrid(unsigned n, double start, double step);
    explicit CGrid(const std::vector<double>& V);
    CGrid(const double* V, unsigned n);

    unsigned size() const
    {
        switch (kind) {
        case _LIN:
        case _LOG: return ng;
        case _VEC: return static_cast<unsigned>(v.size());
        default: return 0;
        }
    }
    // Value of point i; no bound check.
    double operator[](unsigned i) const
    {
        switch (kind) {
        case _VEC: return v[i];
        case _LIN:
            // The end points are the stored values themselves, so that a
            // two-point grid keeps both exactly.
            if (ng < 2 || i == 0)
                return gi;
            return i + 1 == ng ? gf : gi + (i * (gf - gi)) / (ng - 1);
        case _LOG: return ng < 2 ? gi : gi * std::exp(i * std::log(gf / gi) / (ng - 1));
        default: return 0;
        }
    }

    // Appends a value; stays _LIN while the value continues the step.
    void push_back(double x);
    // Appends the n values xs[0 .. n-1]: the grid becomes exactly what n
    // calls of push_back would make of it (kind, count, stored first and
    // last value, messages), in one pass over the values.
    void append(const double* xs, std::size_t n);
    // Removes points i0 .. i1-1.
    void erase(unsigned i0, unsigned i1);
    // A _VEC grid with equidistant values becomes _LIN.
    void simplify();
    void try_lin();
    void try_log();
    // Any kind becomes _VEC holding its values.
    void set_vec();
    void clear();

    // All values into *out; returns the count (0 for a grid without values).
    unsigned AsVec(std::vector<double>* out) const;
    unsigned AsVec(double* out, unsigned nout) const;

    CRange range(bool log) const;
    double inf() const;
    double sup() const;
    // Index of the nearest point; -1 below the grid, size() above it.
    int pos(double x) const;
    // pos(x) clamped to 0 .. size()-1.
    unsigned pos_force(double x) const;
    // Whether both grids hold the same values; the reason of a refusal in *msg.
    bool compatible(const CGrid& G2, std::string* msg) const;
    // 1 for _LIN (with step, first and last), else 0.
    int lin(double* step, double* first, double* last) const;

    std::string str() const;
    std::string kind_str() const;
    // str() as a C string, valid until this grid is changed or str'ed again.
    const char* c_str() const;

    // The dialogue that builds a grid by hand; changes *this, returns a copy.
    // Its answers are remembered in grid_answers (below).
    CGrid Ask(const std::string& vnam, unsigned n_in);
    // Puts grid_answers back to those of the start of a run.
    static void ResetAnswers();

    // |a-b| < 1e-6*|step|
    static bool eq(double a, double b, double step);

  private:
    mutable std::string cstr_buf_;
};

// The answers the grid dialogue (CGrid::Ask, grid.cpp) remembers for the
// whole run and offers as the next defaults; CGrid::ResetAnswers gives those
// of the start of a run.
struct GridAnswers {
    int mod = -1;  // "Option (0:const 1:lin 2:log 3:vector)"; -1: no default the first time
    int nd = 0;    // "Number of entries"
    int mod1 = 0;  // "Automatic 0:n 1:start 2:step 3:stop": what a linear grid computes
    double dv = 0; // "Value" of a constant grid
    double di = 0; // "Grid from"
    double dd = 0; // "Step"
    double df = 0; // "Up to"
};
extern GridAnswers grid_answers;

inline void CGrid::ResetAnswers() { grid_answers = {}; }
