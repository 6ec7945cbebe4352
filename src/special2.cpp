// special2.cpp: functional operations (ofi, ofac) and the cosine Fourier
// transform (_fc).
#include "special2.h"

#include <fftw3.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "asi.h"
#include "coord.h"
#include "olm.h"
#include "parallel.h"
#include "scan.h"

namespace NFunctional {
int (*exec)(int fno, COld* fin, COld* fout) = nullptr;
Special2Answers special2_answers;
} // namespace NFunctional

namespace {

// The running trapezoid integral of y over the grid x, from 0.
std::vector<double> running_integral(const CGrid& x, const std::vector<double>& y)
{
    const std::size_t n = y.size();
    std::vector<double> Y(n);
    // Without this return, an empty scan would have its missing first element written and read
    // below.
    if (n == 0)
        return Y;
    Y[0] = 0;
    double prev = x[0];
    for (std::size_t i = 1; i < n; ++i) {
        const double xi = x[static_cast<unsigned>(i)];
        // Example: x = 0, 1, 3 with y = 2, 4, 4 gives Y = 0, 3, 11. A grid that runs downwards
        // makes the step negative, so positive y values then lower the sum.
        Y[i] = Y[i - 1] + (y[i - 1] + y[i]) * (xi - prev) / 2;
        prev = xi;
    }
    return Y;
}

// Whether every y value of f is finite.
bool finite_y(const COld& f)
{
    for (const CScan& s : f.VS)
        for (double v : s.y)
            if (!std::isfinite(v))
                return false;
    return true;
}

// The FFTW plans of one run of _fc: one per scan length and alignment of
// the array, made on the calling thread (FFTW's planner is not safe on
// threads, its execution is) and run on every scan of that length. With
// FFTW_ESTIMATE the planner looks at the array's address only (its
// alignment, in place), so the plan made on the first scan of a length is
// the one a plan of its own would be for each later scan of that length and
// alignment, and gives the same values to the last bit.
class CosinePlans {
  public:
    CosinePlans() = default;
    CosinePlans(const CosinePlans&) = delete;
    CosinePlans& operator=(const CosinePlans&) = delete;
    ~CosinePlans()
    {
        for (auto& [key, p] : plans_)
            if (p)
                fftw_destroy_plan(p);
    }

    // The in-place type-I cosine transform for the n points (2 <= n <=
    // INT_MAX) at y; null when FFTW gives no plan (asked only once).
    fftw_plan For(double* y, unsigned n)
    {
        const std::pair<unsigned, int> key{n, fftw_alignment_of(y)};
        auto it = plans_.find(key);
        if (it == plans_.end())
            it = plans_.emplace(key, fftw_plan_r2r_1d(static_cast<int>(n), y, y, FFTW_REDFT00, FFTW_ESTIMATE))
                     .first;
        return it->second;
    }

  private:
    std::map<std::pair<unsigned, int>, fftw_plan> plans_;
};

// One scan to transform: its n values at y, in place, with plan p of its
// length and alignment.
struct CosineJob {
    double* y;
    unsigned n;
    fftw_plan p;
};

// Below this many points in all, the transforms of a file are not worth
// the start of a thread.
constexpr std::size_t kPointsPerPiece = std::size_t(1) << 15;

// Each job's values become their cosine transform, multiplied by
// 1/sqrt(2n) right after it, while the scan is in the cache.
// The scans are shared out among pieces on threads, longest first; each
// scan is written by the one piece that takes it, so the values do not
// depend on the threads.
void cosine_transforms(const std::vector<CosineJob>& jobs)
{
    std::size_t points = 0;
    for (const CosineJob& job : jobs)
        points += job.n;
    std::vector<std::size_t> order(jobs.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&jobs](std::size_t a, std::size_t b) { return jobs[a].n > jobs[b].n; });
    const std::size_t pieces = std::min(
        {std::size_t(NParallel::Threads()), jobs.size(), std::max<std::size_t>(1, points / kPointsPerPiece)});
    std::atomic<std::size_t> next{0};
    NParallel::ForEach(pieces, [&](std::size_t) {
        for (;;) {
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= order.size())
                return;
            const CosineJob& job = jobs[order[i]];
            fftw_execute_r2r(job.p, job.y, job.y);
            const double scale = 1 / std::sqrt(2.0 * job.n);
            for (unsigned k = 0; k < job.n; ++k)
                job.y[k] *= scale;
        }
    });
}

} // namespace

namespace NFunctionalIntgr {

int Exec(int, COld* fin, COld* fout)
{
    CCoord co("Int d" + fin->xco.name + " " + fin->yco.name, fin->xco.unit + " * " + fin->yco.unit);
    fout->yco = std::move(co);
    // In place fin is fout: each scan's values come from its old y.
    for (unsigned j = 0; j < fin->nScan(); ++j) {
        const CScan& s = fin->VS[j];
        if (s.size() == 0)
            continue;
        std::vector<double> Y = running_integral(s.x, s.y);
        // fout must already hold a scan for each index of fin; its z values are not touched here.
        CScan& t = fout->VS[j];
        t.x = s.x;
        t.y = std::move(Y);
    }
    return 0;
}

} // namespace NFunctionalIntgr

namespace NFunctionalAC {

void Prep()
{
    NFunctional::special2_answers.normed = bask("normalize to ac(0)=1", NFunctional::special2_answers.normed);
}

int Exec(int, COld* fin, COld* fout)
{
    CCoord co("ac{" + fin->yco.name + "}", fin->yco.unit + "^2");
    fout->yco = std::move(co);
    if (fin->VS.empty())
        return 0;
    if (fin->VS[0].size() > 2) {
        std::printf("AC ausser Betrieb\n");
        return -1;
    }
    std::printf("AC n<=2\n");
    return 1;
}

} // namespace NFunctionalAC

namespace NFunctional {

void Opr(const std::string& cmd)
{
    if (cmd == "fi") {
        std::printf("going to integrate\n");
        exec = NFunctionalIntgr::Exec;
    } else if (cmd == "fac") {
        NFunctionalAC::Prep();
        exec = NFunctionalAC::Exec;
    } else {
        std::printf("Functional operations:\n  ofd  derivative\n  ofi  integral\n  ofac autocorrelation\n");
        return;
    }
    NOlm::OlfLoop(exec);
}

} // namespace NFunctional

namespace NSpecial {

void FourierCosine()
{
    CosinePlans plans;
    std::vector<CosineJob> jobs;
    NOlm::OperateD(
        [&plans, &jobs](unsigned k, COld* fin, COld* out) {
            if (!finite_y(*fin)) {
                std::printf("! cosine transform: file %u holds y values that are not finite\n", k);
                return NOlm::OpRes::Skipped;
            }
            out->lDoc.push_back("y := cosine Fourier transform");
            // Copies of the scans, their plans and every message first, here;
            // then the transforms, on threads.
            out->VS.reserve(fin->nScan());
            jobs.clear();
            for (unsigned j = 0; j < fin->nScan(); ++j) {
                const CScan& s = fin->VS[j];
                const unsigned n = s.size();
                if (n == 0)
                    continue;
                if (n < 2 || n > INT_MAX) {
                    std::printf("! cosine transform: scan %u of file %u has %u point%s, no transform\n", j, k,
                                n, n == 1 ? "" : "s");
                    continue;
                }
                out->VS.push_back(s);
                double* y = out->VS.back().y.data();
                fftw_plan p = plans.For(y, n);
                if (!p) {
                    std::printf("! cosine transform: no plan for scan %u of file %u\n", j, k);
                    out->VS.pop_back();
                    continue;
                }
                jobs.push_back({y, n, p});
            }
            cosine_transforms(jobs);
            if (out->VS.empty()) {
                std::printf("no data point left\n");
                return NOlm::OpRes::Skipped;
            }
            return NOlm::OpRes::Done;
        },
        NOlm::kCopies, NOlm::WithoutScans);
}

} // namespace NSpecial
