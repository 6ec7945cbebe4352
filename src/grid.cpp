// grid.cpp: x grids.

#include "grid.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "asi.h"
#include "mystd.h"
#include "numread.h"

namespace {

// Largest number of points the grid dialogue makes.
constexpr unsigned max_dialogue_points = 100000000;

// The format must consume exactly two doubles, because f is not a literal here and a mismatch is
// undefined behaviour. snprintf cuts a longer text at 127 characters instead of running past buf.
std::string fmt(const char* f, double a, double b)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

std::string fmt(const char* f, double a, double b, double c)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

// A count of grid points typed or computed in the dialogue: refuses
// negative, NaN and absurd counts with a message.
bool count_ok(double n)
{
    // Written as a positive range test so that a NaN, for which both comparisons are false, falls
    // through to the message. n is a double so that a computed count can be checked before it is
    // converted to unsigned, where an oversized value would be undefined.
    if (n >= 1 && n <= max_dialogue_points)
        return true;
    std::printf("! number of entries must be within 1 and %u\n", max_dialogue_points);
    return false;
}

} // namespace

// A refused request leaves the members at their initial values, so the object is a _NOGRID grid of
// size 0. The caller learns of it from kind, not from an exception.
CGrid::CGrid(unsigned n, const CRange& R, GridTyp k)
{
    if (k != _LIN && k != _LOG) {
        std::printf("!!! CGrid constructor with invalid GridTyp\n");
        return;
    }
    if (n == 0) {
        std::printf("CGRID NOGRID\n");
        return;
    }
    // operator[] takes log(gf / gi) and scales by gi, which needs two positive limits.
    if (k == _LOG && (R.inf <= 0 || R.sup <= 0)) {
        std::printf("!! Cannot construct log grid with limit <= 0\n");
        return;
    }
    kind = k;
    gi = R.inf;
    gf = R.sup;
    ng = n;
}

// n = 5, start = 2, step = 0.5 gives a grid from 2 to 4. The test on n keeps the unsigned n - 1
// from wrapping to a huge number for n = 0, which the delegated constructor then turns into
// _NOGRID.
CGrid::CGrid(unsigned n, double start, double step)
    : CGrid(n, CRange(start, n ? start + (n - 1) * step : start), _LIN)
{}

CGrid::CGrid(const std::vector<double>& V) : kind(_VEC), v(V) {}

CGrid::CGrid(const double* V, unsigned n) : kind(_VEC), v(V, V + n) {}

// The comparison is strict, so a step of 0 or a NaN operand gives false even where a equals b.
// push_back and append pass the whole span gf - gi as step: after 0, 1, 2 the next value may miss
// 3 by just under 2e-6.
bool CGrid::eq(double a, double b, double step) { return std::fabs(a - b) < 1e-6 * std::fabs(step); }

void CGrid::push_back(double x)
{
    // clear leaves the old ng in place, so the count has to go back to 0 before the first value is
    // taken.
    if (kind == _NOGRID) {
        kind = _LIN;
        ng = 0;
    }
    switch (kind) {
    case _LIN:
        // A value that is not finite has no place in a step: the grid keeps
        // its values explicitly from then on.
        if (ng > 0 && (!std::isfinite(x) || !std::isfinite(gi) || !std::isfinite(gf))) {
            set_vec();
            v.push_back(x);
        } else if (ng == 0) {
            gi = gf = x;
            ng = 1;
        } else if (ng == 1) {
            gf = x;
            ng = 2;
        } else {
            // The prediction uses the mean step so far: gi = 0, gf = 4 and ng = 3 predict 6. An
            // accepted x becomes the new gf, and inner points are recomputed from the ends, so
            // they may shift slightly. Three equal values give d = 0, for which eq is false, and
            // the grid turns into _VEC.
            const double d = gf - gi;
            const double e = gf + d / (ng - 1);
            if (eq(x, e, d)) {
                ++ng;
                gf = x;
            } else {
                // set_vec has to come first: in a _LIN grid v may hold stale values, which it
                // replaces by the current points.
                set_vec();
                v.push_back(x);
            }
        }
        return;
    case _VEC: v.push_back(x); return;
    default: std::printf("PROG ERR grid(invalid)::push_back\n");
    }
}

void CGrid::append(const double* xs, std::size_t n)
{
    std::size_t i = 0;
    if (n > 0 && kind == _NOGRID) {
        kind = _LIN;
        ng = 0;
    }
    if (kind == _LIN) {
        // The first two values set the step.
        for (; i < n && kind == _LIN && ng < 2; ++i)
            push_back(xs[i]);
        // ng is at least 2 here, so count - 1 below cannot be 0. If one of the first two values
        // was not finite, the grid may already be _VEC and this block is skipped.
        if (kind == _LIN && i < n) {
            // The rule of push_back for each further value; the step of a
            // value depends only on the value before it, so nothing waits on
            // the previous comparison.
            if (std::isfinite(gi) && std::isfinite(gf)) {
                double last = gf;
                unsigned count = ng;
                for (; i < n; ++i) {
                    const double x = xs[i];
                    if (!std::isfinite(x))
                        break;
                    const double d = last - gi;
                    if (!eq(x, last + d / (count - 1), d))
                        break;
                    last = x;
                    ++count;
                }
                // The accepted values must be recorded before set_vec, which rebuilds the points
                // from gi, gf and ng.
                gf = last;
                ng = count;
            }
            if (i < n)
                set_vec(); // xs[i] breaks the step
        }
    }
    if (kind == _VEC) {
        // push_back takes values into a _VEC grid unchecked, so the rest can go in as one block,
        // beginning with the value that broke the step.
        v.insert(v.end(), xs + i, xs + n);
        return;
    }
    for (; i < n; ++i)
        push_back(xs[i]); // a grid that takes no values says so for each
}

void CGrid::erase(unsigned i0, unsigned i1)
{
    // The kind is noted before set_vec overwrites it. Removing the last point of a linear 0, 1, 2,
    // 3 makes the rest linear again, while removing the second leaves 0, 2, 3 as _VEC.
    const GridTyp was = kind;
    set_vec();
    const size_t n = v.size();
    // Limiting the end first and then the start to that end makes any pair of bounds a valid
    // range: with 10 points, (8, 20) removes points 8 and 9, and (7, 3) removes nothing.
    const size_t e = std::min<size_t>(i1, n);
    const size_t b = std::min<size_t>(i0, e);
    v.erase(v.begin() + b, v.begin() + e);
    if (was == _LIN)
        try_lin();
    else if (was == _LOG)
        try_log();
}

void CGrid::simplify() { try_lin(); }

void CGrid::try_lin()
{
    if (kind != _VEC)
        return;
    const size_t n = v.size();
    if (n == 0) {
        std::printf("CGRID NOGRID\n");
        return;
    }
    // dmax becomes the largest deviation of a neighbour distance from the mean step: 0, 1, 2.5 has
    // mean step 1.25 and dmax 0.25, far above the limit of 2.5e-6.
    double dmax = 0;
    if (n > 1) {
        const double dd = (v[n - 1] - v[0]) / (n - 1);
        for (size_t i = 1; i < n; ++i)
            dmax = std::max(dmax, std::fabs(v[i] - v[i - 1] - dd));
    }
    // With <= a single value or a row of equal values passes, as both sides are 0. So 5, 5, 5
    // becomes _LIN here, although push_back would have stored it as _VEC.
    if (dmax <= 1e-6 * std::fabs(v[n - 1] - v[0])) {
        kind = _LIN;
        ng = static_cast<unsigned>(n);
        gi = v[0];
        gf = v[n - 1];
    }
}

void CGrid::try_log() {}

void CGrid::set_vec()
{
    if (kind == _VEC)
        return;
    // kind is changed last because AsVec picks its branch by it.
    std::vector<double> w;
    AsVec(&w);
    v = std::move(w);
    kind = _VEC;
}

void CGrid::clear()
{
    // gi, gf and ng keep their old values, but size() and operator[] go by kind and return 0 from
    // now on.
    v.clear();
    kind = _NOGRID;
}

unsigned CGrid::AsVec(std::vector<double>* out) const
{
    switch (kind) {
    case _LIN:
        out->resize(ng);
        for (unsigned i = 0; i < ng; ++i)
            (*out)[i] = (*this)[i];
        return ng;
    case _VEC: *out = v; return static_cast<unsigned>(v.size());
    case _NOGRID: std::printf("PROG ERR grid(nogrid)::AsVec\n"); return 0;
    default: std::printf("PROG ERR grid(invalid)::AsVec\n"); return 0;
    }
}

unsigned CGrid::AsVec(double* out, unsigned nout) const
{
    std::vector<double> w;
    const unsigned n = AsVec(&w);
    // Copies all values or none: when out is too small it stays untouched, and the result 0 looks
    // the same as that of an empty grid.
    if (n > nout) {
        std::printf("PROG ERR AsVec nout<n\n");
        return 0;
    }
    std::copy(w.begin(), w.begin() + n, out);
    return n;
}

CRange CGrid::range(bool log) const
{
    switch (kind) {
    case _LIN:
        if (log && gi <= 0)
            std::printf("grid::range unfertig\n");
        // A grid may run downwards; its interval still runs from the
        // smaller to the larger value.
        return gi <= gf ? CRange(gi, gf) : CRange(gf, gi);
    case _VEC: {
        if (v.empty())
            return CRange();
        double di = v[0], df = v[0];
        for (double x : v) {
            if (x < di)
                di = x;
            if (x > df)
                df = x;
        }
        if (!log)
            return CRange(di, df);
        if (df < 0)
            return CRange();
        // For a logarithmic range the lower end is the smallest positive value: -1, 0, 0.5, 8 give
        // 0.5 to 8.
        double lo = df;
        for (double x : v)
            if (x > 0 && x < lo)
                lo = x;
        return CRange(lo, df);
    }
    case _NOGRID: std::printf("PROG ERR grid(nogrid)::range\n"); return CRange();
    default: std::printf("PROG ERR grid(invalid)::range\n"); return CRange();
    }
}

// Goes through range, so a _VEC grid is scanned anew at each call; keep the result when it is
// needed in a loop.
double CGrid::inf() const { return range(false).inf; }

double CGrid::sup() const { return range(false).sup; }

int CGrid::pos(double x) const
{
    switch (kind) {
    case _LIN: {
        if (ng <= 1) {
            std::printf("apply grid::pos() with n=1 ??\n");
            return 0;
        }
        if (gi >= gf) {
            std::printf("grid::pos() lin grid not sorted:gi=%g, gf=%g\n", gi, gf);
            return 0;
        }
        // Adding 0.5 before floor rounds to the nearest point. With 11 points from 0 to 10, x =
        // 3.4 gives 3, x = -0.6 gives -1 and x = 10.6 gives 11, which is size().
        const double r = std::floor((x - gi) * (ng - 1) / (gf - gi) + 0.5);
        const double top = std::min<double>(ng, INT_MAX);
        // The limits are applied while r is still a double, because converting a double outside
        // the range of int is undefined.
        if (!(r >= -1)) // below, or NaN
            return -1;
        if (r >= top)
            return static_cast<int>(top);
        return static_cast<int>(r);
    }
    case _VEC: {
        const size_t n = v.size();
        if (n < 2) {
            std::printf("apply grid::pos() with n=1 ??\n");
            return 0;
        }
        // The outer cells extend half a neighbour distance beyond the ends. For 0, 1, 3 the cells
        // meet at 0.5 and 2 and the grid covers -0.5 up to 4: x = 1.9 gives 1, x = 2 gives 2 and x
        // = 4 gives 3, which is size().
        if (v[0] - (v[1] - v[0]) / 2 > x)
            return -1;
        // Each point owns the cell up to the midpoint to its successor: the
        // first such cell that ends above x, searched in order, so that a
        // grid whose values are not ascending still gets a defined answer.
        size_t lo = 0;
        while (lo < n - 1 && !((v[lo] + v[lo + 1]) / 2 > x))
            ++lo;
        if (lo < n - 1)
            return static_cast<int>(std::min<size_t>(lo, INT_MAX));
        if (v[n - 1] + (v[n - 1] - v[n - 2]) / 2 > x)
            return static_cast<int>(std::min<size_t>(n - 1, INT_MAX));
        return static_cast<int>(std::min<size_t>(n, INT_MAX));
    }
    case _LOG: std::printf("PROG NOT READY grid::pos() log\n"); return -1;
    default: std::printf("PROG ERROR grid::pos() nogrid\n"); return -1;
    }
}

unsigned CGrid::pos_force(double x) const
{
    const int p = pos(x);
    const unsigned n = size();
    // The test for n == 0 keeps n - 1 below from wrapping. The result 0 also stands for an empty
    // grid, so check size() before using it as an index.
    if (p < 0 || n == 0)
        return 0;
    if (static_cast<unsigned>(p) >= n)
        return n - 1;
    return static_cast<unsigned>(p);
}

bool CGrid::compatible(const CGrid& G2, std::string* msg) const
{
    // msg may be null, and it is written only on a refusal, so callers must go by the return value
    // and not by the text.
    auto refuse = [msg](const std::string& why) {
        if (msg)
            *msg = why;
        return false;
    };
    if (kind == _NOGRID)
        return refuse("grid 1 undefined");
    if (G2.kind == _NOGRID)
        return refuse("grid 2 undefined");
    if (size() == 0)
        return refuse("grid 1 empty");
    if (size() != G2.size())
        return refuse("grids have different lengths");
    if (kind == _LOG || G2.kind == _LOG)
        return refuse("compatibility test for _LOG grid missing");
    // The kinds must agree as well as the values: a _VEC grid with equidistant values is refused
    // against a _LIN one until simplify has converted it.
    if ((kind == _LIN) != (G2.kind == _LIN))
        return refuse("only one of two grids is known to be linear");
    // The tolerance comes from this grid alone: a range of 0 to 10 allows 1e-5. Only a larger
    // difference is refused, so constant grids of equal value pass with tol = 0.
    const double tol = (sup() - inf()) * 1e-6;
    if (kind == _VEC && G2.kind == _VEC) {
        const unsigned n = size();
        for (unsigned i = 0; i < n; ++i)
            if (std::fabs(v[i] - G2.v[i]) > tol)
                return refuse("grids differ at pos " + strg(i) + ": g1=" + strg(v[i]) +
                              ", g2=" + strg(G2.v[i]));
        return true;
    }
    if (kind == _LIN && G2.kind == _LIN) {
        if (std::fabs(inf() - G2.inf()) > tol)
            return refuse("lower bounds differ: g1=" + strg(inf()) + ", g2=" + strg(G2.inf()));
        if (std::fabs(sup() - G2.sup()) > tol)
            return refuse("upper bounds differ: g1=" + strg(sup()) + ", g2=" + strg(G2.sup()));
        return true;
    }
    std::printf("!!! PROG ERR Grid::compatible unexpected case\n");
    return false;
}

// Each pointer may be null when that value is not wanted, and nothing is written for other kinds.
// Fewer than two points have step 0, which avoids dividing by ng - 1 = 0.
int CGrid::lin(double* step, double* first, double* last) const
{
    if (kind != _LIN)
        return 0;
    if (step)
        *step = ng < 2 ? 0 : (gf - gi) / (ng - 1);
    if (first)
        *first = gi;
    if (last)
        *last = gf;
    return 1;
}

std::string CGrid::str() const
{
    switch (kind) {
    case _LIN:
        if (ng == 0)
            return "ERR(lin empty)";
        if (ng == 1)
            return fmt("%12.6g(=)%12.6g", gi, gf);
        return fmt("%12.6g(%12.6g)%12.6g", gi, (gf - gi) / (ng - 1), gf);
    case _LOG: {
        if (ng == 0)
            return "ERR(log empty)";
        if (ng == 1)
            return fmt("%12.6g[=]%12.6g", gi, gf);
        char buf[128];
        std::snprintf(buf, sizeof buf, "%12.6g[%8u]%12.6g", gi, ng, gf);
        return buf;
    }
    case _VEC: {
        const CRange r = range(false);
        return fmt("%15.9g..%15.9g", r.inf, r.sup);
    }
    case _NOGRID: return "nogrid";
    default: return "!!!";
    }
}

std::string CGrid::kind_str() const
{
    switch (kind) {
    case _NOGRID: return "???";
    case _LIN: return "lin";
    case _LOG: return "log";
    case _VEC: return "vec";
    default: return "!!!";
    }
}

// str() returns a temporary, so its text is kept in a member for the pointer to outlive the call.
// That member is written although the method is const, so threads must not call it on one grid at
// the same time.
const char* CGrid::c_str() const
{
    cstr_buf_ = str();
    return cstr_buf_.c_str();
}

GridAnswers grid_answers;

// The steps of the grid dialogue, one per option; each builds the grid in
// place and says whether it succeeded.
namespace {

// A reference, not a copy: answers stored through it land in grid_answers, and ResetAnswers takes
// effect at the next dialogue.
GridAnswers& last = grid_answers;

// Option 0: a constant grid.
bool ask_const(CGrid* g)
{
    g->kind = CGrid::_LIN;
    // The answer is stored before it is checked, so a refused count is remembered too.
    last.nd = iask("Number of entries", last.nd);
    if (last.nd == 0 || !count_ok(last.nd))
        return false;
    g->ng = static_cast<unsigned>(last.nd);
    last.dv = dask("Value", last.dv);
    g->gi = g->gf = last.dv;
    return true;
}

// Option 1: a linear grid; one of count, start, step and stop is computed
// from the others.
bool ask_lin(CGrid* g)
{
    g->kind = CGrid::_LIN;
    // Mode 2 has no calculation of its own below, because the step of a _LIN grid follows from gi,
    // gf and ng.
    last.mod1 = iask_lim("Automatic 0:n 1:start 2:step 3:stop", last.mod1, CLimits(0, 3));
    if (last.mod1 != 0) {
        last.nd = iask("Number of entries", last.nd);
        if (last.nd == 0 || !count_ok(last.nd))
            return false;
        g->ng = static_cast<unsigned>(last.nd);
    }
    if (last.mod1 != 1) {
        last.di = dask("Grid from", last.di);
        g->gi = last.di;
    }
    if (last.mod1 != 2) {
        last.dd = dask("Step", last.dd);
        if (last.mod1 == 0 && !(last.dd > 0)) {
            std::printf("! automatic n requires step>0\n");
            return false;
        }
    }
    if (last.mod1 != 3) {
        last.df = dask("Up to", last.df);
        g->gf = last.df;
    }
    if (last.mod1 == 0) {
        const double q = (g->gf - g->gi) / last.dd;
        if (q < 0) {
            std::printf("! bad sign\n");
            return false;
        }
        // The count includes both ends: 0 to 10 with step 2.5 gives q = 4 and n = 5. A NaN
        // quotient passes the sign test above and is stopped by count_ok before the conversion.
        const double n = std::trunc(q) + 1;
        if (!count_ok(n))
            return false;
        g->ng = static_cast<unsigned>(n);
    } else if (last.mod1 == 1) {
        // For example, 6 entries with step 2 up to 10 start at 0.
        g->gi = g->gf - (g->ng - 1) * last.dd;
    } else if (last.mod1 == 3) {
        g->gf = g->gi + (g->ng - 1) * last.dd;
    }
    std::printf("DEBUG %u %g %g\n", g->ng, g->gi, g->gf);
    return true;
}

// Option 3: values one by one, up to the first answer that is no number.
bool ask_vector(CGrid* g)
{
    g->kind = CGrid::_VEC;
    std::printf("Enter values:\n");
    // Values are added to v directly, which relies on Ask having emptied it. Stopping at the first
    // prompt leaves an empty _VEC grid and still counts as success.
    for (unsigned i = 0;; ++i) {
        const std::string ans = sask("[" + strg(i) + "] ");
        double d;
        if (!NNumRead::TextScan(ans).Double(&d))
            break;
        g->v.push_back(d);
    }
    return true;
}

} // namespace

CGrid CGrid::Ask(const std::string& vnam, unsigned /*n_in*/)
{
    v.clear();
    std::printf("Create grid %s:\n", vnam.c_str());

    bool ok = false;
    last.mod = iask_lim("Option (0:const 1:lin 2:log 3:vector)", last.mod, CLimits(0, 3));
    switch (last.mod) {
    case 0: ok = ask_const(this); break;
    case 1: ok = ask_lin(this); break;
    case 2: std::printf("log grid nyi\n"); break;
    case 3: ok = ask_vector(this); break;
    }
    // The steps set kind before asking, so a refused answer leaves a half-filled grid, which this
    // marks as having no values. Option 2 ends here as well.
    if (!ok)
        kind = _NOGRID;
    return *this;
}
