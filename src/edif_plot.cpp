// edif_plot.cpp: the plot commands p, pp and a.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dualplot.h"
#include "edif.h"
#include "list.h"
#include "mystd.h"
#include "olm.h"

namespace {

// Points at which a curve file is sampled.
constexpr unsigned curve_points = 1000;

// The interval of the values of a grid, only the positive ones for a log
// axis (empty when there is none); values that are not numbers are passed
// over.
CRange value_range(const CGrid& g, bool log)
{
    const unsigned n = g.size();
    bool found = false;
    double lo = 0, hi = 0;
    for (unsigned i = 0; i < n; ++i) {
        const double v = g[i];
        if (log ? !(v > 0) : std::isnan(v))
            continue;
        if (!found) {
            lo = hi = v;
            found = true;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    return found ? CRange(lo, hi) : CRange(2);
}

// The x interval of a scan for the automatic range: the grid's own range,
// unless that is of no use for the axis (infinite, or not above zero on a
// log axis); then the interval of its values that the axis can show.
CRange scan_x_range(const CGrid& g, bool log)
{
    if (g.size() == 0)
        return CRange(2);
    if (g.kind == CGrid::_LIN || g.kind == CGrid::_VEC) {
        const CRange r = g.range(log);
        if (r.finite() && std::isfinite(r.inf) && std::isfinite(r.sup) && (!log || r.inf > 0))
            return r;
    }
    return value_range(g, log);
}

// Rounds v down (up) to two significant digits.
double round_down2(double v)
{
    const double p = std::pow(10.0, std::floor(std::log10(v)) - 1);
    return std::floor(v / p * (1 + 1e-12)) * p;
}
double round_up2(double v)
{
    const double p = std::pow(10.0, std::floor(std::log10(v)) - 1);
    return std::ceil(v / p * (1 - 1e-12)) * p;
}

// Widens an automatic range to round numbers. A linear axis gets a margin
// of 0.05 of the width on each side; a log axis the same fraction of its
// width in decades, so that its lower bound stays above zero.
void round_axis(CRange* R, bool log)
{
    if (!log || !(R->inf > 0) || !std::isfinite(R->sup)) {
        R->Round(0, 0.05, 2.0);
        return;
    }
    double lo = R->inf, hi = R->sup;
    if (hi > lo) {
        const double f = std::pow(hi / lo, 0.05);
        lo /= f;
        hi *= f;
    } else {
        lo /= 2;
        hi *= 2;
    }
    const double rlo = round_down2(lo), rhi = round_up2(hi);
    *R = CRange(rlo > 0 && rlo <= lo ? rlo : lo, std::isfinite(rhi) && rhi >= hi ? rhi : hi);
}

// Sets the automatic range of axis A (named by its letter in the messages)
// from the listed scans of the selected data files, each giving the interval
// of_scan finds in it; false when the plot cannot go on.
template <class F> bool auto_range(CAxis* A, char letter, F of_scan)
{
    A->R = CRange(2);
    NOlm::IterateD it;
    while (COld* d = it()) {
        CList L;
        NOlm::FJSelGetNoask(it.SelNo(), &L);
        IListV<CScan> sc(&d->VS, &L);
        while (CScan* s = sc())
            A->R *= of_scan(*s);
    }
    if (A->R.empty()) {
        std::printf("%c-range is empty\n", letter);
        return false;
    }
    round_axis(&A->R, A->log);
    if (A->R.empty()) {
        std::printf("%c-range emptied by round\n", letter);
        return false;
    }
    return true;
}

bool auto_x_range()
{
    return auto_range(&NPlot::X, 'x', [](const CScan& s) { return scan_x_range(s.x, NPlot::X.log); });
}

// y goes over the points within the x range.
bool auto_y_range()
{
    return auto_range(&NPlot::Y, 'y', [](const CScan& s) { return s.get_yrange(NPlot::X.R, NPlot::Y.log); });
}

} // namespace

namespace NEdif {

void Plot(bool add)
{
    CAxis& X = NPlot::X;
    CAxis& Y = NPlot::Y;
    if (add && (!X.R.finite() || !Y.R.finite())) {
        std::printf("! no plot to add to: plot with p first (or set both ranges with gx, gy)\n");
        return;
    }
    if (NOlm::FJSelAsk("Plot which scans"))
        return;

    if (!add) {
        if (!X.R.finite() && !auto_x_range())
            return;
        if (!Y.R.finite() && !auto_y_range())
            return;
        const bool bounded = std::isfinite(X.R.inf) && std::isfinite(X.R.sup) && std::isfinite(Y.R.inf) &&
                             std::isfinite(Y.R.sup);
        if (!X.R.finite() || !Y.R.finite() || !bounded) {
            std::printf("could not determine data range (only curves ?)\n");
            return;
        }
        NOlm::IterateEle first;
        if (CEle* e = first()) {
            if (COlo* f = e->P()) {
                X.C = f->xco;
                Y.C = f->yco;
            }
        }
        NPlot::Clear();
        NPlot::Box();
    }

    NOlm::IterateEle it;
    while (CEle* e = it()) {
        const unsigned k = it.SelNo();
        CList L;
        NOlm::FJSelGet(k, &L);
        ListIter li(L);
        unsigned j;
        if (COld* d = e->D()) {
            const std::string xs = d->xco.str(), ys = d->yco.str();
            while (li(&j)) {
                if (j >= d->nScan())
                    continue;
                const CScan& s = d->VS[j];
                NPlot::Line(0, s.x, s.y, &s.z, xs, ys);
            }
            NPlot::Doc(d->lDoc);
        } else if (COlc* c = e->C()) {
            const std::string xs = c->xco.str(), ys = c->yco.str();
            const CGrid g(curve_points, X.R, X.log ? CGrid::_LOG : CGrid::_LIN);
            // The sampling points, read one by one: this works for every
            // kind of grid.
            std::vector<double> xv(g.size());
            for (unsigned i = 0; i < g.size(); ++i)
                xv[i] = g[i];
            std::vector<double> yv;
            while (li(&j)) {
                if (j >= c->nScan())
                    continue;
                c->T.tree_curve_vals(&yv, xv, c, k, j);
                NPlot::Line(-1, g, yv, e->Z(j), xs, ys);
            }
            NPlot::Doc(c->lDoc);
        } else {
            std::printf("PROGRAM ERROR plot invalid *e\n");
            std::fflush(stdout);
            std::exit(7);
        }
        NPlot::Tekx();
    }
    NPlot::gp_flush();
}

} // namespace NEdif
