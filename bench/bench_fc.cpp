// The cosine transform _fc through its command handler against FFTW alone,
// on one scan of 2^20 points. FFTW alone is the same kind of plan (REDFT00,
// in place, FFTW_ESTIMATE) made, run and destroyed over the same values.
// The last line is the ratio of the two times, measured in this run:
// "ratio <_fc time / FFTW time>".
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

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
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
    double t_fftw = 1e300, t_fc = 1e300;
    unsigned differ = 0;
    for (int r = 0; r < rounds; ++r) {
        std::copy(y.begin(), y.end(), buf.begin());
        auto t0 = Clock::now();
        fftw_plan p = fftw_plan_r2r_1d(static_cast<int>(n), buf.data(), buf.data(), FFTW_REDFT00,
                                       FFTW_ESTIMATE);
        if (!p)
            return 1;
        fftw_execute(p);
        fftw_destroy_plan(p);
        t_fftw = std::min(t_fftw, seconds_since(t0));

        NOlm::FSel = CList("0", CLimits(1));
        t0 = Clock::now();
        NSpecial::FourierCosine();
        t_fc = std::min(t_fc, seconds_since(t0));
        if (NOlm::MOM.size() != 2)
            return 1;
        const std::vector<double>& out = NOlm::MOM[1].D()->VS[0].y;
        const double scale = 1 / std::sqrt(2.0 * n);
        differ = 0;
        for (unsigned i = 0; i < n; ++i)
            if (std::fabs(out[i] - buf[i] * scale) > 1e-9 * (1 + std::fabs(buf[i] * scale)))
                ++differ;
        NOlm::MOM.pop_back();
    }
    printf("points %u, values that differ %u\n", n, differ);
    printf("ratio %.2f\n", t_fc / t_fftw);
    return 0;
}
