// special2.cpp: functional operations (ofi, ofac) and the cosine Fourier
// transform (_fc).
#include "special2.h"

#include <fftw3.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "asi.h"
#include "coord.h"
#include "olm.h"
#include "scan.h"

namespace NFunctional {
// Null until Opr picks an operation; Opr assigns it just before handing it to the loop, and the
// help branch leaves the earlier choice in place.
int (*exec)(int fno, COld* fin, COld* fout) = nullptr;
}
namespace NFunctionalAC {
PrepAnswers Prep_answers;
}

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

// y of n points (2 <= n <= INT_MAX) becomes its type-I cosine transform
// divided by sqrt(2n), in place. False when FFTW gives no plan.
bool cosine_transform(double* y, unsigned n)
{
    // FFTW_ESTIMATE plans without touching the array; a measuring plan would overwrite y, which
    // already holds the data here.
    fftw_plan p = fftw_plan_r2r_1d(static_cast<int>(n), y, y, FFTW_REDFT00, FFTW_ESTIMATE);
    if (!p)
        return false;
    fftw_execute(p);
    fftw_destroy_plan(p);
    // The factor 2.0 makes the product a double, so a large n cannot wrap. Example: y = 1, 3
    // transforms to 4, -2 and is divided by sqrt(4), giving 2, -1.
    const double scale = 1 / std::sqrt(2.0 * n);
    for (unsigned i = 0; i < n; ++i)
        y[i] *= scale;
    return true;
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

void Prep() { Prep_answers.normed = bask("normalize to ac(0)=1", Prep_answers.normed); }

int Exec(int, COld* fin, COld* fout)
{
    CCoord co("ac{" + fin->yco.name + "}", fin->yco.unit + "^2");
    fout->yco = std::move(co);
    // Scan 0 is read next, so a file without scans has to leave first; its 0 lets the loop go on.
    if (fin->VS.empty())
        return 0;
    if (fin->VS[0].size() > 2) {
        printf("AC ausser Betrieb\n");
        return -1;
    }
    printf("AC n<=2\n");
    return 1;
}

} // namespace NFunctionalAC

namespace NFunctional {

void Opr(const std::string& cmd)
{
    if (cmd == "fi") {
        printf("going to integrate\n");
        exec = NFunctionalIntgr::Exec;
    } else if (cmd == "fac") {
        // Asked ahead of the loop, so one answer serves the whole run rather than being requested
        // per file.
        NFunctionalAC::Prep();
        exec = NFunctionalAC::Exec;
    } else {
        printf("Functional operations:\n  ofd  derivative\n  ofi  integral\n  ofac autocorrelation\n");
        return;
    }
    NOlm::OlfLoop(exec);
}

} // namespace NFunctional

namespace NSpecial {

void FourierCosine()
{
    NOlm::OperateD(
        [](unsigned k, COld* fin, COld* out) {
            // Each transformed value sums over all points of its scan, so a single NaN or infinity
            // would spread through the whole result.
            if (!finite_y(*fin)) {
                printf("! cosine transform: file %u holds y values that are not finite\n", k);
                return NOlm::OpRes::Skipped;
            }
            out->lDoc.push_back("y := cosine Fourier transform");
            out->VS.reserve(fin->nScan());
            for (unsigned j = 0; j < fin->nScan(); ++j) {
                const CScan& s = fin->VS[j];
                const unsigned n = s.size();
                if (n == 0)
                    continue;
                // REDFT00 needs at least two points, and FFTW takes the length as an int.
                if (n < 2 || n > INT_MAX) {
                    printf("! cosine transform: scan %u of file %u has %u point%s, no transform\n", j, k,
                           n, n == 1 ? "" : "s");
                    continue;
                }
                // Copying the whole scan carries x and z along; only y is then transformed. After
                // a dropped scan the positions shift: if scan 1 is empty, input scan 2 becomes
                // output scan 1.
                out->VS.push_back(s);
                if (!cosine_transform(out->VS.back().y.data(), n)) {
                    printf("! cosine transform: no plan for scan %u of file %u\n", j, k);
                    // Takes the copy back out, so that no untransformed scan passes as a result.
                    out->VS.pop_back();
                }
            }
            if (out->VS.empty()) {
                printf("no data point left\n");
                return NOlm::OpRes::Skipped;
            }
            return NOlm::OpRes::Done;
        },
        NOlm::kCopies, NOlm::WithoutScans);
}

} // namespace NSpecial
