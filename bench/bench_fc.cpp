// The cosine transform _fc through its command handler against FFTW alone,
// on one scan of 2^20 points. FFTW alone is the same kind of plan (REDFT00,
// in place, FFTW_ESTIMATE) made, run and destroyed over the same values.
// The last line is the ratio of the two times, each the shortest of a few
// runs in this process: "ratio <_fc time / FFTW time>".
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
#include "scan.h"
#include "special2.h"

namespace {

// The shortest time in seconds of rounds calls of f; before each call
// prepare() runs untimed. False from f stops with -1.
template <class P, class F> double shortest(int rounds, P prepare, F f)
{
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        prepare();
        const auto t0 = std::chrono::steady_clock::now();
        if (!f())
            return -1;
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        best = std::min(best, d.count());
    }
    return best;
}

} // namespace

int main()
{
    constexpr unsigned n = 1u << 20;
    constexpr int rounds = 5;

    std::vector<double> y(n);
    for (unsigned i = 0; i < n; ++i)
        y[i] = std::cos(0.0007 * i) * 50 + std::sin(0.013 * i);
    COld d;
    d.VS.push_back(CScan(CGrid(n, 0.0, 0.001), y, {}));
    NOlm::MOM.emplace_back(std::make_unique<COld>(d));

    std::vector<double> buf(n);
    const double t_fftw = shortest(
        rounds, [&] { std::copy(y.begin(), y.end(), buf.begin()); },
        [&] {
            fftw_plan p = fftw_plan_r2r_1d(static_cast<int>(n), buf.data(), buf.data(), FFTW_REDFT00,
                                           FFTW_ESTIMATE);
            if (!p)
                return false;
            fftw_execute(p);
            fftw_destroy_plan(p);
            return true;
        });

    // _fc on online file 0; the file it adds is dropped after each run.
    auto drop_added = [] {
        NOlm::MOM.resize(1);
        NOlm::FSel = CList("0", CLimits(1));
    };
    const double t_fc = shortest(rounds, drop_added, [] {
        NSpecial::FourierCosine();
        return NOlm::MOM.size() == 2;
    });
    if (t_fftw < 0 || t_fc < 0)
        return 1;

    const std::vector<double>& out = NOlm::MOM[1].D()->VS[0].y;
    const double scale = 1 / std::sqrt(2.0 * n);
    unsigned differ = 0;
    for (unsigned i = 0; i < n; ++i)
        if (std::fabs(out[i] - buf[i] * scale) > 1e-9 * (1 + std::fabs(buf[i] * scale)))
            ++differ;
    printf("points %u, values that differ from FFTW's %u\n", n, differ);
    printf("ratio %.2f\n", t_fc / t_fftw);
    return 0;
}
