// opr_reduce.cpp: reductions of every scan to one point (oi, oixy, oio).
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "asi.h"
#include "coord.h"
#include "expr.h"
#include "mystd.h"
#include "olm.h"
#include "opr.h"
#include "range.h"
#include "scan.h"

namespace NOperate {
ReduceAnswers reduce_answers;
}

namespace {

// Whether the reductions can read file k: it has scans, and every scan
// holds a value for each z coordinate. Prints the refusal.
bool readable(const COld& f, unsigned k)
{
    if (f.VS.empty()) {
        std::printf("! file %u has no scans\n", k);
        return false;
    }
    for (unsigned j = 0; j < f.nScan(); ++j) {
        if (f.VS[j].z.size() < f.nZ()) {
            std::printf("! file %u: scan %u lacks z values\n", k, j);
            return false;
        }
    }
    return true;
}

using NOlm::OpRes;

// Results go to a new selection unless overwriting, which keeps the current
// one and appends; each starts as its input without scans.
using NOlm::kAppended;

// The reduction of one file with z coordinates into *out, the output with
// its base part set (the input without scans): the last z coordinate leaves
// its z coordinates. point(j, &x, &y) gives the point of scan j, or false to
// end the command, in which case nothing is added: Failed then, else Done.
template <class Point> OpRes reduce(const COld& in, COld* out, Point point)
{
    const unsigned nz = in.nZ();
    out->ZCo.pop_back();
    out->VS.clear();
    // The z values of the output scan that scan j opens: its own without
    // the last.
    auto opened = [&in, nz](unsigned j) {
        CScan s;
        s.z.assign(in.VS[j].z.begin(), in.VS[j].z.begin() + (nz - 1));
        return s;
    };
    CScan cur = opened(0);
    const unsigned ns = in.nScan();
    for (unsigned j = 0; j < ns; ++j) {
        double px, py;
        if (!point(j, &px, &py))
            return OpRes::Failed;
        cur.push_back(px, py);
        if (nz >= 2 && j + 1 < ns && in.VS[j + 1].z[nz - 2] != in.VS[j].z[nz - 2]) {
            out->VS.push_back(std::move(cur));
            cur = opened(j + 1);
        }
    }
    out->VS.push_back(std::move(cur));
    return OpRes::Done;
}

// "results: " and a value, for a file without z coordinates.
void print_result(double v) { std::printf("results: %g\n", v); }

// ------------------------------------------------------------ the properties

// The trapezoid areas of the segments of S into *a and their sum; 0 when
// the x values do not strictly increase.
double trapezoids(const CScan& S, unsigned n, std::vector<double>* a)
{
    a->clear();
    double T = 0;
    for (unsigned i = 0; i + 1 < n; ++i) {
        const double x0 = S.x[i], x1 = S.x[i + 1];
        if (!(x0 < x1))
            return 0;
        a->push_back((S.y[i] + S.y[i + 1]) * (x1 - x0) / 2);
        T += a->back();
    }
    return T;
}

// Choice 11: the x at which the running trapezoid integral reaches the
// fraction f of the whole.
double fraction_x(const CScan& S, unsigned n, double f)
{
    std::vector<double> A;
    const double T = trapezoids(S, n, &A);
    if (!(T > 0))
        return 0;
    double C = 0;
    for (unsigned k = 0; k < A.size(); ++k) {
        if ((C + A[k]) / T >= f) {
            const double xk = S.x[k], xk1 = S.x[k + 1];
            const double rem = f * T - C;
            const double a = ((S.y[k + 1] - S.y[k]) / (xk1 - xk)) / 2;
            if (a != 0) {
                const double h = S.y[k] / 2 / a;
                const double s = a > 0 ? 1 : -1;
                return xk - h + s * std::sqrt(h * h + rem / a);
            }
            if (A[k] == 0)
                return xk;
            return xk + (rem / A[k]) * (xk1 - xk);
        }
        C += A[k];
    }
    // The fraction is not reached (above 1, or rounding at 1): the end.
    return S.x[n - 1];
}

// The position of the largest (most) or smallest y, the first of equals;
// n must be at least 1.
unsigned extreme(const CScan& S, unsigned n, bool most)
{
    unsigned best = 0;
    for (unsigned i = 1; i < n; ++i)
        if (most ? S.y[i] > S.y[best] : S.y[i] < S.y[best])
            best = i;
    return best;
}

// Name and unit of the output's y for the property mod (2..17).
CCoord property_coord(const CCoord& xc, const CCoord& yc, const NOperate::ReduceAnswers& a)
{
    const std::string& x = xc.name;
    const std::string& y = yc.name;
    switch (a.mod) {
    case 2: return CCoord(y + " (#" + strg(a.iarg2) + ")", yc.unit);
    case 3: return CCoord("<" + y + ">", yc.unit);
    case 4: return CCoord("sigma(" + y + ")", "");
    case 5: return CCoord(x + "_max", xc.unit);
    case 6: return CCoord(y + "_max", yc.unit);
    case 7: return CCoord(x + "_min", xc.unit);
    case 8: return CCoord(y + "_min", yc.unit);
    case 9: return CCoord("sum " + y, yc.unit);
    case 10: return CCoord("I d" + x + " " + y, yc.unit + " * " + xc.unit);
    case 11: return CCoord(x + "[integral{" + y + "} < " + strg(a.arg2) + "]", xc.unit);
    case 13: return CCoord("max " + x + " with positive " + y, xc.unit);
    case 15: return CCoord(x + "[center of gravity of " + y + "]", xc.unit);
    case 16: return CCoord("sigma(" + x + ")", "");
    case 17: return CCoord("rho(" + x + "|" + y + ")", "");
    default: return yc;
    }
}

// Whether the property mod is built (it asks nothing more or what it asks
// has been asked).
bool built(int mod) { return (mod >= 2 && mod <= 11) || mod == 13 || (mod >= 15 && mod <= 17); }

} // namespace

namespace NIntOld {

double Eval(const CScan& S)
{
    const unsigned n = S.size();
    const int mod = NOperate::reduce_answers.mod;
    switch (mod) {
    case 2: {
        const int i = NOperate::reduce_answers.iarg2;
        return i >= 0 && static_cast<unsigned>(i) < n ? S.y[i] : 0;
    }
    case 3:
    case 9: {
        double sum = 0;
        for (unsigned i = 0; i < n; ++i)
            sum += S.y[i];
        if (mod == 9)
            return sum;
        return n ? sum / n : 0;
    }
    case 4: {
        if (!n)
            return 0;
        double m = 0;
        for (unsigned i = 0; i < n; ++i)
            m += S.y[i] / n;
        double ss = 0;
        for (unsigned i = 0; i < n; ++i)
            ss += (S.y[i] - m) * (S.y[i] - m);
        return std::sqrt(ss / n);
    }
    case 5:
    case 6:
    case 7:
    case 8: {
        if (!n)
            return 0;
        const unsigned i = extreme(S, n, mod <= 6);
        return mod == 5 || mod == 7 ? S.x[i] : S.y[i];
    }
    case 10: {
        std::vector<double> A;
        return trapezoids(S, n, &A);
    }
    case 11: return fraction_x(S, n, NOperate::reduce_answers.arg2);
    case 13: {
        for (unsigned i = n; i-- > 0;)
            if (S.y[i] > 0)
                return S.x[i];
        return 0;
    }
    case 15:
    case 16: {
        double sy = 0, syx = 0;
        for (unsigned i = 0; i < n; ++i) {
            sy += S.y[i];
            syx += S.y[i] * S.x[i];
        }
        if (!(sy > 0))
            return 0;
        const double c = syx / sy;
        if (mod == 15)
            return c;
        double s2 = 0;
        for (unsigned i = 0; i < n; ++i)
            s2 += S.y[i] * (S.x[i] - c) * (S.x[i] - c);
        return std::sqrt(s2 / sy);
    }
    case 17: {
        double mx = 0, my = 0;
        for (unsigned i = 0; i < n; ++i) {
            mx += S.x[i] / n;
            my += S.y[i] / n;
        }
        double sxx = 0, syy = 0, sxy = 0;
        for (unsigned i = 0; i < n; ++i) {
            const double dx = S.x[i] - mx, dy = S.y[i] - my;
            sxx += dx * dx / n;
            syy += dy * dy / n;
            sxy += dx * dy / n;
        }
        return sxy / std::sqrt(sxx * syy);
    }
    default: return 0;
    }
}

void Opr()
{
    std::printf("integral properties:\n"
                "   1:                     2: one y\n"
                "   3: <y> average         4: stddev in y\n"
                "   5: x(max y)            6: y(max y)\n"
                "   7: x(min y)            8: y(min y)\n"
                "   9: sum                10: integral\n"
                "  11: x(int<arg)\n"
                "  13: max x(y>0)\n"
                "  15: center of gravity  16: stddev in x\n"
                "  17: correl.coeff (x<->y)\n");
    NOperate::ReduceAnswers& a = NOperate::reduce_answers;
    a.mod = iask_lim("Choice", a.mod, CLimits(0, 26));
    if (a.mod == 0)
        return;
    if (a.mod == 2)
        a.iarg2 = iask("channel number", a.iarg2);
    else if (a.mod == 11)
        a.arg2 = dask("second argument", a.arg2);
    else if (!built(a.mod))
        std::printf("! not yet implemented\n");

    NOlm::OperateD(
        [&](unsigned k, COld* fin, COld* out) {
            if (!built(a.mod)) {
                std::printf("PROGRAM ERROR not implemented\n");
                return OpRes::Failed;
            }
            if (!readable(*fin, k))
                return OpRes::Skipped;
            if (fin->nZ() == 0) {
                print_result(Eval(fin->VS[0]));
                return OpRes::Skipped;
            }
            out->xco = fin->ZCo.back();
            out->yco = property_coord(fin->xco, fin->yco, a);
            const unsigned last = fin->nZ() - 1;
            return reduce(*fin, out, [fin, last](unsigned j, double* x, double* y) {
                *x = fin->VS[j].z[last];
                *y = Eval(fin->VS[j]);
                return true;
            });
        },
        kAppended, NOlm::WithoutScans);
}

} // namespace NIntOld

namespace NOperate {

void Integral()
{
    const std::string expr = sask("Functional ?");
    CTree T;
    if (expr.empty() || !parse_expression(expr, &T))
        return;

    NOlm::OperateD(
        [&T, &expr](unsigned k, COld* fin, COld* out) {
            if (!readable(*fin, k))
                return OpRes::Skipped;
            if (fin->nZ() == 0) {
                double v;
                if (T.tree_val(&v, fin, k, 0, NoIndex))
                    return OpRes::Failed;
                print_result(v);
                return OpRes::Skipped;
            }
            out->lDoc.push_back("oi> y := " + expr);
            out->xco = fin->ZCo.back();
            CCoord co;
            if (T.coord(&co, fin, k) == 0)
                out->yco = co;
            const unsigned last = fin->nZ() - 1;
            return reduce(*fin, out, [&T, fin, k, last](unsigned j, double* x, double* y) {
                *x = fin->VS[j].z[last];
                return T.tree_val(y, fin, k, j, NoIndex) == 0;
            });
        },
        kAppended, NOlm::WithoutScans);
}

void IntXY()
{
    ReduceAnswers& a = reduce_answers;
    a.icolx = iask("x from column", a.icolx);
    if (a.icolx < 0)
        return;
    a.icoly = iask("y from column", a.icoly);
    if (a.icoly < 0)
        return;
    a.xco.Ask("x coordinate", kAskDefault, a.xco);
    a.yco.Ask("y coordinate", kAskDefault, a.yco);

    const unsigned cx = static_cast<unsigned>(a.icolx), cy = static_cast<unsigned>(a.icoly);
    NOlm::OperateD(
        [&, cx, cy](unsigned k, COld* fin, COld* out) {
            if (fin->nZ() == 0) {
                std::printf("no z in file %i\n", static_cast<int>(k));
                return OpRes::Skipped;
            }
            if (!readable(*fin, k))
                return OpRes::Skipped;
            out->lDoc.push_back("oixy: x from y[" + strg(a.icolx) + "], y from y[" + strg(a.icoly) + "]");
            out->xco = a.xco;
            out->yco = a.yco;
            return reduce(*fin, out, [fin, cx, cy](unsigned j, double* x, double* y) {
                const CScan& s = fin->VS[j];
                const unsigned n = s.size();
                if (cx >= n || cy >= n) {
                    std::printf("not enough columns in scan %i", static_cast<int>(j));
                    return false;
                }
                *x = s.y[cx];
                *y = s.y[cy];
                return true;
            });
        },
        kAppended, NOlm::WithoutScans);
}

} // namespace NOperate
