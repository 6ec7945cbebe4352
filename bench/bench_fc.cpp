// The cosine transform _fc through its command handler against FFTW alone,
// in two cases: one scan of 2^20 points, and 100 scans of 10^4 points
// (n-1 = 9999 = 9 * 11 * 101, where the plan of a length costs the most).
// FFTW alone is the same kind of plan (REDFT00, in place, FFTW_ESTIMATE)
// over the same values, on this thread, made, run and destroyed for each
// scan as _fc once did; for the many scans also one plan made once and run
// on every scan (fftw_execute_r2r). Each time is the shortest of a few runs
// in this process. A line per case gives the times and the ratios, and the
// count of values that differ from FFTW's (to the last bit, after the
// scaling by 1/sqrt(2n)); the last line is the larger of the two ratios of
// _fc against the plan made per scan: "ratio R".
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "grid.h"
#include "list.h"
#include "olm.h"
#include "parallel.h"
#include "scan.h"
#include "special2.h"

namespace {

constexpr int kRounds = 7;

// The shortest time in seconds of kRounds calls of f; before each call
// prepare() runs untimed. False from f stops with -1.
template <class P, class F> double shortest(P prepare, F f)
{
    double best = 1e300;
    for (int r = 0; r < kRounds; ++r) {
        prepare();
        const auto t0 = std::chrono::steady_clock::now();
        if (!f())
            return -1;
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        best = std::min(best, d.count());
    }
    return best;
}

using Scans = std::vector<std::vector<double>>;

// Scan j of m, n points: cos(0.0007 i (j+1)) * 50 + sin(0.013 i), the data
// of the peer script too.
Scans make_scans(unsigned m, unsigned n)
{
    Scans ys(m, std::vector<double>(n));
    for (unsigned j = 0; j < m; ++j)
        for (unsigned i = 0; i < n; ++i)
            ys[j][i] = std::cos(0.0007 * i * (j + 1)) * 50 + std::sin(0.013 * i);
    return ys;
}

// FFTW on every buffer, each with a plan of its own made, run and
// destroyed.
bool fftw_per_scan(Scans& buf)
{
    for (std::vector<double>& y : buf) {
        double* p = y.data();
        fftw_plan plan = fftw_plan_r2r_1d(static_cast<int>(y.size()), p, p, FFTW_REDFT00, FFTW_ESTIMATE);
        if (!plan)
            return false;
        fftw_execute(plan);
        fftw_destroy_plan(plan);
    }
    return true;
}

// FFTW on every buffer (all of one length) with one plan, made on the first.
bool fftw_one_plan(Scans& buf)
{
    double* p0 = buf[0].data();
    fftw_plan plan = fftw_plan_r2r_1d(static_cast<int>(buf[0].size()), p0, p0, FFTW_REDFT00, FFTW_ESTIMATE);
    if (!plan)
        return false;
    for (std::vector<double>& y : buf)
        fftw_execute_r2r(plan, y.data(), y.data());
    fftw_destroy_plan(plan);
    return true;
}

struct Case {
    double fc = -1;       // _fc
    double per_scan = -1; // FFTW, a plan made per scan
    double one_plan = -1; // FFTW, one plan (-1: not measured)
    unsigned differ = 0;  // values of _fc that differ from FFTW's
};

// _fc on one online file of the scans ys against FFTW alone over the same
// values.
Case measure(const Scans& ys, bool with_one_plan)
{
    Case c;
    NOlm::MOM.clear();
    COld d;
    for (const std::vector<double>& y : ys)
        d.VS.push_back(CScan(CGrid(static_cast<unsigned>(y.size()), 0.0, 0.001), y, {}));
    NOlm::MOM.emplace_back(std::make_unique<COld>(std::move(d)));

    Scans buf = ys;
    auto fill = [&] {
        for (std::size_t j = 0; j < ys.size(); ++j)
            std::copy(ys[j].begin(), ys[j].end(), buf[j].begin());
    };
    if (with_one_plan)
        c.one_plan = shortest(fill, [&] { return fftw_one_plan(buf); });
    c.per_scan = shortest(fill, [&] { return fftw_per_scan(buf); });

    // _fc on online file 0; the file it adds is dropped before each run.
    auto drop_added = [] {
        NOlm::MOM.resize(1);
        NOlm::FSel = CList("0", CLimits(1));
    };
    c.fc = shortest(drop_added, [] {
        NSpecial::FourierCosine();
        return NOlm::MOM.size() == 2;
    });
    if (c.fc < 0 || c.per_scan < 0 || (with_one_plan && c.one_plan < 0))
        return Case{};

    for (std::size_t j = 0; j < ys.size(); ++j) {
        const std::vector<double>& out = NOlm::MOM[1].D()->VS[j].y;
        const double scale = 1 / std::sqrt(2.0 * static_cast<double>(out.size()));
        for (std::size_t i = 0; i < out.size(); ++i)
            if (out[i] != buf[j][i] * scale)
                ++c.differ;
    }
    return c;
}

} // namespace

int main()
{
    const Case big = measure(make_scans(1, 1u << 20), false);
    if (big.fc < 0)
        return 1;
    const double big_ratio = big.fc / big.per_scan;
    std::printf(
        "1 scan of 2^20 points: _fc %.4f s, FFTW %.4f s, ratio %.2f; values that differ from FFTW's %u\n",
        big.fc, big.per_scan, big_ratio, big.differ);

    const Case many = measure(make_scans(100, 10000), true);
    if (many.fc < 0)
        return 1;
    const double many_ratio = many.fc / many.per_scan;
    std::printf("100 scans of 10^4 points: _fc %.4f s, FFTW planned per scan %.4f s, ratio %.2f; "
                "FFTW one plan %.4f s, ratio %.2f; values that differ from FFTW's %u\n",
                many.fc, many.per_scan, many_ratio, many.one_plan, many.fc / many.one_plan, many.differ);
    std::printf("threads %u\n", NParallel::Threads());
    std::printf("ratio %.2f\n", std::max(big_ratio, many_ratio));
    return 0;
}
