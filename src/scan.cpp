// scan.cpp: scans.

#include "scan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

CScan::CScan(const CGrid& X, const std::vector<double>& Y, const std::vector<double>& Z)
{
    if (X.size() != Y.size()) {
        std::printf("CScan::Make/ incompatible input vectors\n");
        return;
    }
    x = X;
    y = Y;
    z = Z;
}

void CScan::push_back(double xv, double yv)
{
    x.push_back(xv);
    y.push_back(yv);
}

void CScan::erase(unsigned i0, unsigned i1)
{
    x.erase(i0, i1);
    const size_t e = std::min<size_t>(i1, y.size());
    const size_t b = std::min<size_t>(i0, e);
    y.erase(y.begin() + b, y.begin() + e);
}

void CScan::Clear()
{
    x.clear();
    y.clear();
    z.clear();
}

unsigned CScan::size() const
{
    const unsigned nx = x.size();
    if (nx != y.size()) {
        std::printf("PROG ERR scan::size #x [%u] <> #y [%u]\n", nx, static_cast<unsigned>(y.size()));
        return 0;
    }
    return nx;
}

CRange CScan::get_yrange(const CRange& xsub, bool log) const
{
    const unsigned n = size();
    const bool all = xsub.infinite();
    bool found = false;
    double lo = 0, hi = 0;
    for (unsigned i = 0; i < n; ++i) {
        if (!all && !xsub.contained(x[i]))
            continue;
        const double yi = y[i];
        if (!found) {
            lo = hi = yi;
            found = true;
        } else {
            if (yi < lo)
                lo = yi;
            if (yi > hi)
                hi = yi;
        }
    }
    if (!found) {
        std::printf("no x in subrange\n");
        return CRange(2);
    }
    if (log) {
        if (hi <= 0)
            return CRange(2);
        lo = hi;
        for (unsigned i = 0; i < n; ++i) {
            if (!all && !xsub.contained(x[i]))
                continue;
            if (y[i] > 0 && y[i] < lo)
                lo = y[i];
        }
    }
    return CRange(lo, hi);
}

CRange CScan::get_yrange(bool log) const { return get_yrange(CRange(), log); }

CRange CScan::get_xrange(bool log) const
{
    const unsigned n = size();
    if (n == 0)
        return CRange(2);
    double lo = x[0], hi = x[0];
    for (unsigned i = 1; i < n; ++i) {
        const double xi = x[i];
        if (xi < lo)
            lo = xi;
        if (xi > hi)
            hi = xi;
    }
    if (log) {
        if (hi <= 0)
            return CRange(2);
        lo = hi;
        for (unsigned i = 0; i < n; ++i)
            if (x[i] > 0 && x[i] < lo)
                lo = x[i];
    }
    return CRange(lo, hi);
}

void CScan::Info() const
{
    const unsigned n = size();
    std::printf("This scan contains %u entries\n", n);
    if (n == 0)
        return;
    const unsigned k = std::max(1u, n / 16);
    for (unsigned i = 0; i < n; i += k)
        std::printf("%5d %14f %14f\n", static_cast<int>(i), x[i], y[i]);
    std::printf("%5d %14f %14f\n", static_cast<int>(n - 1), x[n - 1], y[n - 1]);
}

bool CScanSortByZ(const CScan& S1, const CScan& S2)
{
    if (S1.z.size() != S2.z.size())
        return false;
    // A NaN equals another NaN and comes after every number, so that the
    // order stays a strict weak order that sorting can rely on.
    for (size_t i = 0; i < S1.z.size(); ++i) {
        const double a = S1.z[i], b = S2.z[i];
        const bool na = std::isnan(a), nb = std::isnan(b);
        if (na || nb) {
            if (na && nb)
                continue;
            return nb;
        }
        if (a != b)
            return a < b;
    }
    return false;
}
