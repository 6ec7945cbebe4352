// plotaux.cpp: the labelled ticks of a plot axis.
#include "plotaux.h"

#include <cmath>
#include <cstdio>

namespace {

// The most labelled ticks of a log axis.
constexpr unsigned mt = 30;
// Relative tolerance with which a power of ten still counts as inside a log
// range.
constexpr double eins = 1.000001;
// More labelled ticks than this on a linear axis can only come from a range
// too narrow for double precision; such a range is refused.
constexpr double max_lin_ticks = 1000;

int bad_limits(double vmin, double vmax)
{
    std::printf("PROGRAM ERROR/ Ticks/ Bad Limits: %g %g\n", vmin, vmax);
    return -1;
}

int lin_ticks(double vmin, double vmax, std::vector<double>* tack, int* ntpt, double* ticklim)
{
    const double r = std::log10(vmax - vmin);
    if (!std::isfinite(r))
        return bad_limits(vmin, vmax);
    const int ir = static_cast<int>(r < 0 ? std::trunc(r - 1) : std::trunc(r));
    const double m = std::pow(10.0, r - ir);
    const double p = std::pow(10.0, ir);

    double dtack;
    if (m > 9.99999) {
        dtack = 2.5 * p;
        *ntpt = 5;
    } else if (m > 5.00001) {
        dtack = 2 * p;
        *ntpt = 4;
    } else if (m > 2.500005) {
        dtack = p;
        *ntpt = 5;
    } else if (m > 1.600003) {
        dtack = 0.5 * p;
        *ntpt = 5;
    } else if (m > 1.250002) {
        dtack = 0.4 * p;
        *ntpt = 4;
    } else {
        dtack = 0.25 * p;
        *ntpt = 5;
    }
    if (!(dtack > 0) || !std::isfinite(dtack))
        return bad_limits(vmin, vmax);

    // The tick multiples are kept as doubles: far from zero they exceed
    // the range of int.
    double d = vmin / dtack;
    const double k0 = d <= 0 ? std::trunc(d - 1) : std::trunc(d);
    const double tack0 = k0 * dtack;
    d = vmax / dtack;
    const double k1 = d < 0 ? std::trunc(d - 1) + 1 : std::trunc(d) + 1;
    const double tackn = k1 * dtack;

    const double span = std::trunc((tackn - tack0) / dtack) + 3;
    if (!(span >= 0) || span > max_lin_ticks)
        return bad_limits(vmin, vmax);
    const int nt = static_cast<int>(span);

    const double vsub = vmin - 0.0001 * (vmax - vmin);
    const double vsup = vmax + 0.0001 * (vmax - vmin);
    tack->clear();
    for (int i = 0; i < nt; ++i) {
        const double t = i * dtack + tack0;
        if (vsub <= t && t <= vsup)
            tack->push_back(t);
    }
    ticklim[0] = tack0;
    ticklim[1] = (tack->empty() ? tack0 : tack->back()) + dtack;
    return 0;
}

// Exponent bound of a log range end.
int exp_bound(double rlg)
{
    return static_cast<int>(rlg > 0 ? std::trunc(rlg + 1e-6) : std::trunc(rlg - 1e-6) - 1);
}

int log_ticks(double vmin, double vmax, std::vector<double>* tack, int* ntpt, double* ticklim)
{
    if (vmin <= 0) {
        std::printf("PROGRAM ERROR/ Ticks/ negative log argument\n");
        return -1;
    }
    const double rlgmin = std::log10(vmin);
    const double rlgmax = std::log10(vmax);
    const double rlgrel = rlgmax - rlgmin;
    if (!(rlgrel <= 40)) {
        std::printf("!! Excessive log range\n");
        return -1;
    }
    int minexp = exp_bound(rlgmin);
    int maxexp = exp_bound(rlgmax);

    // Decades per labelled tick: 1 below 14 decades, 3 below 28, 6 below
    // 35, and 9 up to the limit of 40.
    int incr = static_cast<int>(rlgrel / 7 + 1);
    if (incr == 2)
        incr = 1;
    else if (incr > 3)
        incr = (incr % 3) * 3;
    if (incr <= 0)
        incr = 9;

    if (incr > 1) {
        minexp -= minexp % incr;
        maxexp -= maxexp % incr;
    }

    tack->clear();
    for (int e = minexp; e <= maxexp; e += incr) {
        const double t = std::pow(10.0, e);
        if (vmin / eins <= t && t <= vmax * eins) {
            if (tack->size() >= mt) {
                std::printf("!!! PROG ERR too many tacks\n");
                tack->clear();
                return -1;
            }
            tack->push_back(t);
        }
    }
    if (!tack->empty()) {
        const double step = std::pow(10.0, incr);
        ticklim[0] = tack->front() / step;
        ticklim[1] = tack->back() * step;
    } else {
        std::printf("!! plotaux::calc_ticks not implemented:tacks when no 10^n in range\n");
        ticklim[0] = vmin;
        ticklim[1] = vmax;
    }
    if (incr == 1)
        *ntpt = rlgrel <= 7 ? 9 : 1;
    else
        *ntpt = -incr;
    return 0;
}

} // namespace

namespace plotaux {

int calc_ticks(int logscale, double vmin, double vmax, std::vector<double>* tack, int* ntpt, double* ticklim)
{
    tack->clear();
    // Non-finite bounds count as bad limits, as does a reversed pair.
    if (!(vmin < vmax) || !std::isfinite(vmin) || !std::isfinite(vmax))
        return bad_limits(vmin, vmax);
    if (logscale)
        return log_ticks(vmin, vmax, tack, ntpt, ticklim);
    return lin_ticks(vmin, vmax, tack, ntpt, ticklim);
}

} // namespace plotaux
