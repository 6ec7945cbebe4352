// opr_correl.cpp: statistics across the scans of a file: eigenvalues and
// eigenvectors (oevv), correlation coefficients (occ), their change when a
// point is left out (ocd), mean differences (oad).
#include <gsl/gsl_eigen.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "asi.h"
#include "coord.h"
#include "manip.h"
#include "mystd.h"
#include "olm.h"
#include "opr.h"
#include "scan.h"

namespace NOperate {
CorrelAnswers correl_answers;
}

namespace {

using NOlm::OpRes;

// Results go to a new selection unless overwriting, which keeps the current
// one and appends; each starts as its input without scans.
using NOlm::kAppended;

// Whether file k has a first z coordinate and every scan at least need z
// values (its first, or one for every z coordinate). Prints the refusal.
bool has_z0(const COld& f, unsigned k, std::size_t need = 1)
{
    if (f.nZ() == 0) {
        std::printf("! file %u has no z coordinate\n", k);
        return false;
    }
    for (unsigned j = 0; j < f.nScan(); ++j) {
        if (f.VS[j].z.size() < need) {
            std::printf("! file %u: scan %u lacks z values\n", k, j);
            return false;
        }
    }
    return true;
}

// Whether two scans of equal length lie on the same x grid, within a
// millionth of the first one's extent.
bool same_grid(const CScan& a, const CScan& b)
{
    if (&a == &b)
        return true;
    const unsigned n = a.x.size();
    if (n != b.x.size())
        return false;
    if (n == 0)
        return true;
    const double tol = std::fabs(a.x[n - 1] - a.x[0]) * 1e-6;
    for (unsigned i = 0; i < n; ++i) {
        const double u = a.x[i], v = b.x[i];
        if (!(u == v || std::fabs(u - v) <= tol || (std::isnan(u) && std::isnan(v))))
            return false;
    }
    return true;
}

// Whether every scan of f lies on the grid of its scan 0.
bool one_grid(const COld& f)
{
    for (const CScan& s : f.VS)
        if (!same_grid(f.VS[0], s))
            return false;
    return true;
}

// The five sums of a correlation coefficient over the counted points.
struct Sums {
    unsigned neff = 0;
    double s0 = 0, s1 = 0, s00 = 0, s11 = 0, s01 = 0;

    void add(double a, double b)
    {
        ++neff;
        s0 += a;
        s1 += b;
        s00 += a * a;
        s11 += b * b;
        s01 += a * b;
    }
    // Pearson's coefficient of the counted points; 0 when there are none.
    double r() const
    {
        if (neff == 0)
            return 0;
        return (s01 - s0 * s1 / neff) / std::sqrt((s00 - s0 * s0 / neff) * (s11 - s1 * s1 / neff));
    }
    // The coefficient without the counted point (l, m).
    double r_without(double l, double m) const
    {
        const double d = static_cast<double>(neff) - 1;
        return (s01 - l * m - (s0 - l) * (s1 - m) / d) /
               std::sqrt((s00 - l * l - (s0 - l) * (s0 - l) / d) * (s11 - m * m - (s1 - m) * (s1 - m) / d));
    }
};

// The sums of y of two scans of n points over the points where neither is
// negative.
Sums nonnegative_sums(const CScan& a, const CScan& b, unsigned n)
{
    Sums s;
    const double* ya = a.y.data();
    const double* yb = b.y.data();
    for (unsigned p = 0; p < n; ++p)
        if (!(ya[p] < 0) && !(yb[p] < 0))
            s.add(ya[p], yb[p]);
    return s;
}

// gsl objects, freed on leaving.
struct GslFree {
    void operator()(gsl_matrix* m) const { gsl_matrix_free(m); }
    void operator()(gsl_vector* v) const { gsl_vector_free(v); }
    void operator()(gsl_eigen_symmv_workspace* w) const { gsl_eigen_symmv_free(w); }
};
template <class T> using GslPtr = std::unique_ptr<T, GslFree>;

// The eigen-decomposition of the square file f (n scans of n points): adds
// the file of eigenvalues and the file of eigenvectors, or prints why not.
void eigen_file(const COld& f, unsigned n)
{
    // The solver reads the diagonal and the lower triangle: y[i] of scan j
    // with i >= j. What it cannot take is refused before it runs.
    for (unsigned j = 0; j < n; ++j) {
        const std::vector<double>& y = f.VS[j].y;
        for (unsigned i = j; i < n; ++i) {
            if (!std::isfinite(y[i])) {
                std::printf("! Eigen: matrix holds values that are not finite\n");
                return;
            }
        }
    }
    GslPtr<gsl_matrix> M(gsl_matrix_alloc(n, n));
    GslPtr<gsl_matrix> evec(gsl_matrix_alloc(n, n));
    GslPtr<gsl_vector> eval(gsl_vector_alloc(n));
    GslPtr<gsl_eigen_symmv_workspace> w(gsl_eigen_symmv_alloc(n));
    if (!M || !evec || !eval || !w) {
        std::printf("! Eigen: not enough memory for a matrix of %u rows\n", n);
        return;
    }
    for (unsigned j = 0; j < n; ++j) {
        const std::vector<double>& y = f.VS[j].y;
        for (unsigned i = j; i < n; ++i)
            gsl_matrix_set(M.get(), i, j, y[i]);
    }
    if (gsl_eigen_symmv(M.get(), eval.get(), evec.get(), w.get()) != GSL_SUCCESS ||
        gsl_eigen_symmv_sort(eval.get(), evec.get(), GSL_EIGEN_SORT_VAL_DESC) != GSL_SUCCESS) {
        std::printf("! Eigen: the eigen-solver failed\n");
        return;
    }

    for (unsigned i = 0; i < n; ++i)
        std::printf("eval %d: %g\n", static_cast<int>(i), gsl_vector_get(eval.get(), i));

    COld A = NOlm::WithoutScans(f);
    A.lDoc.push_back("y := eigenvalues");
    A.xco = CCoord("idx", "");
    A.yco = CCoord("lambda", "");
    A.ZCo.clear();
    CScan values;
    for (unsigned i = 0; i < n; ++i)
        values.push_back(i, gsl_vector_get(eval.get(), i));
    A.VS.push_back(std::move(values));

    COld B = NOlm::WithoutScans(f);
    B.lDoc.push_back("y := eigenvectors");
    B.ZCo.assign(1, CCoord("idx", ""));
    B.VS.resize(n);
    for (unsigned s = 0; s < n; ++s) {
        CScan& v = B.VS[s];
        v.z.assign(1, s);
        for (unsigned i = 0; i < n; ++i)
            v.push_back(i, gsl_matrix_get(evec.get(), i, s));
    }
    NOlm::OloAdd(std::move(A));
    NOlm::OloAdd(std::move(B));
}

// The occ menu's options.
bool with_second_file(int mode) { return mode == 2 || mode == 4; }
bool with_every_scan(int mode) { return mode == 3 || mode == 4; }

// Asks the second file of occ (remembered in a): null when the command ends
// (after its message, if any).
const COld* second_file(NOperate::CorrelAnswers* a)
{
    a->k1 = a->k1 >= 0 ? iask("second file", a->k1) : iask("second file");
    if (a->k1 < 0)
        return nullptr;
    if (static_cast<unsigned>(a->k1) >= NOlm::MOM.size()) {
        std::printf("invalid file number %i\n", a->k1);
        return nullptr;
    }
    const COld* f = NOlm::MOM[a->k1].D();
    if (!f)
        std::printf("! is not a data file\n");
    return f;
}

// The sums of the pair (S0, S1) of n points each under the ignore rule of
// a: option 1 pairs y of S0 with x of S1, the others y with y.
Sums pair_sums(const CScan& S0, const CScan& S1, unsigned n, const NOperate::CorrelAnswers& a)
{
    Sums s;
    const bool xs = a.modeFile == 1;
    const double yI = a.yIgnore;
    for (unsigned i = 0; i < n; ++i) {
        const double u = S0.y[i];
        const double v = xs ? S1.x[i] : S1.y[i];
        if (a.modeIgnore == 1 && (u == yI || v == yI))
            continue;
        if (a.modeIgnore == 2 && (u < yI || v < yI))
            continue;
        s.add(u, v);
    }
    return s;
}

// The correlations of the file F0 (number k0) with F1 (number k1) under the
// answers a. False when the command ends.
bool correl_file(const COld& F0, unsigned k0, const COld& F1, unsigned k1, const NOperate::CorrelAnswers& a)
{
    const bool every = with_every_scan(a.modeFile);
    if (F0.VS.empty()) {
        std::printf("! file %u has no scans\n", k0);
        return true;
    }
    if (F1.VS.empty()) {
        std::printf("! file %u has no scans\n", k1);
        return true;
    }
    if (!every && F1.nScan() < F0.nScan()) {
        std::printf("! file %u has fewer scans than file %u\n", k1, k0);
        return false;
    }
    const int state = every && F1.nScan() > 1 ? 2 : F0.nScan() > 1 ? 1 : 0;
    if (state > 0 && !has_z0(F0, k0))
        return true;
    if (state == 2 && !has_z0(F1, k1))
        return true;
    // Every scan with every scan: a file of N0 scans of N1 points.
    if (state == 2 && static_cast<long long>(F0.nScan()) * F1.nScan() > NManip::max_points) {
        std::printf("! %u x %u correlations are too many: a file holds at most %lld points\n", F0.nScan(),
                    F1.nScan(), NManip::max_points);
        return false;
    }

    COld out = NOlm::WithoutScans(F0);
    out.lDoc.push_back("y := correlation with file " + strg(a.k1));
    out.yco = CCoord("cor[" + F0.yco.name + "]", "");
    out.ZCo.clear();
    if (state == 2) {
        out.ZCo.push_back(F0.ZCo[0]);
        out.xco = F0.ZCo[0];
        out.VS.resize(F0.nScan());
        for (unsigned j = 0; j < F0.nScan(); ++j)
            out.VS[j].z.assign(1, F0.VS[j].z[0]);
    } else if (state == 1) {
        out.xco = F0.ZCo[0];
        out.VS.resize(1);
    }

    for (unsigned j = 0; j < F0.nScan(); ++j) {
        const CScan& S0 = F0.VS[j];
        const unsigned n = S0.size();
        unsigned lo = 0, hi = 0;
        const unsigned jj0 = every ? 0 : j;
        const unsigned jj1 = every ? F1.nScan() : j + 1;
        for (unsigned jj = jj0; jj < jj1; ++jj) {
            const CScan& S1 = F1.VS[jj];
            if (S1.size() != n) {
                std::printf("S0[j=%i].size=%i not equal S1[jj=%i].size=%i\n", static_cast<int>(j),
                            static_cast<int>(n), static_cast<int>(jj), static_cast<int>(S1.size()));
                return false;
            }
            if (!same_grid(S0, S1)) {
                std::printf("S0[j=%i] and S1[jj=%i] differ in their x grids\n", static_cast<int>(j),
                            static_cast<int>(jj));
                return false;
            }
            const Sums s = pair_sums(S0, S1, n, a);
            const double r = s.r();
            if (jj == jj0 || s.neff < lo)
                lo = s.neff;
            if (jj == jj0 || s.neff > hi)
                hi = s.neff;
            if (state == 2)
                out.VS[j].push_back(S1.z[0], r);
            else if (state == 1)
                out.VS[0].push_back(S0.z[0], r);
            else
                std::printf("1x1: corr = %g\n", r);
        }
        std::printf("column %d: min %d max %d nonnil correlations\n", static_cast<int>(j),
                    static_cast<int>(lo), static_cast<int>(hi));
    }
    if (state > 0)
        NOlm::OloAdd(std::move(out));
    return true;
}

// The output of ocd for the file f of scans of n points with a first z value
// into out, which holds f without scans.
void correl_diff(const COld& f, unsigned n, COld* out)
{
    out->lDoc.push_back("y := impact on correlation coefficient ");
    out->yco = CCoord("dr^2[" + f.yco.name + "]", "");
    out->ZCo.emplace_back(f.ZCo[0].name + "'", f.ZCo[0].unit);
    out->ZCo.emplace_back("r^2[" + f.yco.name + "]", "");
    const unsigned N = f.nScan();
    out->VS.reserve(static_cast<std::size_t>(N) * N);
    for (unsigned i = 0; i < N; ++i) {
        const CScan& Si = f.VS[i];
        for (unsigned j = 0; j < N; ++j) {
            const CScan& Sj = f.VS[j];
            const Sums s = nonnegative_sums(Si, Sj, n);
            CScan d = Si;
            d.z.push_back(Sj.z[0]);
            d.z.push_back(s.neff ? s.r() : std::nan("")); // no counted point: zero by zero
            for (unsigned p = 0; p < n; ++p) {
                const double l = Si.y[p], m = Sj.y[p];
                d.y[p] = l < 0 || m < 0 ? -1 : s.r_without(l, m);
            }
            out->VS.push_back(std::move(d));
        }
    }
}

} // namespace

namespace NOperate {

void Eigen()
{
    NOlm::IterateD it;
    NOlm::SelNew();
    while (COld* f = it()) {
        const unsigned n = f->nPts();
        if (n == 0) {
            std::printf("! Eigen: scans must have equal length\n");
            continue;
        }
        if (f->nScan() != n) {
            std::printf("! Eigen: file must contain a quadratic matrix\n");
            continue;
        }
        eigen_file(*f, n);
    }
}

void CalcCorrel()
{
    NOlm::IterateD it;
    if (!NOlm::overwrite)
        NOlm::SelNew();
    std::printf("Calculate correlation coefficients between:\n"
                "  (1) x[j] and y[j]\n"
                "  (2) y[j] and y'[j]\n"
                "  (3) y[j] and y[j']\n"
                "  (4) y[j] and y'[j']\n");
    CorrelAnswers& a = correl_answers;
    a.modeFile = iask("Option", a.modeFile);
    if (a.modeFile <= 0)
        return;
    a.modeIgnore = iask("Ignore (0:nothing 1:equal yI 2: below yI", a.modeIgnore);
    if (a.modeIgnore != 0)
        a.yIgnore = dask("yI (ignore when equal/below)", a.yIgnore);

    while (const COld* F0 = it()) {
        const unsigned k0 = it.SelNo();
        const COld* F1 = F0;
        unsigned k1 = k0;
        if (with_second_file(a.modeFile)) {
            F1 = second_file(&a);
            if (!F1)
                return;
            k1 = static_cast<unsigned>(a.k1);
        }
        if (!correl_file(*F0, k0, *F1, k1, a))
            return;
    }
}

void CalcCorrelDiff()
{
    std::printf(" warning: KELU version: ignore 0.0 data\n");
    NOlm::OperateD(
        [](unsigned k, COld* f, COld* out) {
            const unsigned n = f->nPts();
            if (n == 0) {
                std::printf("! CalcCorrelDiff: spectra must have equal length\n"
                            "(do not delete invalid items: set them to zero)\n");
                return OpRes::Skipped;
            }
            if (!one_grid(*f)) {
                std::printf("! CalcCorrelDiff: spectra must have equal x grids\n");
                return OpRes::Skipped;
            }
            // The two new z values follow every one of the input's.
            if (!has_z0(*f, k, f->nZ()))
                return OpRes::Skipped;
            // N scans give N^2: a large file may not fit, which must not end
            // the program.
            const long long N = f->nScan();
            if (N * N * n > NManip::max_points) {
                std::printf("! CalcCorrelDiff: %u^2 scans of %u points are too many: a file holds at most "
                            "%lld points\n",
                            f->nScan(), n, NManip::max_points);
                return OpRes::Skipped;
            }
            try {
                correl_diff(*f, n, out);
            } catch (const std::bad_alloc&) {
                std::printf("! CalcCorrelDiff: not enough memory for %u^2 scans of %u points\n", f->nScan(),
                            n);
                return OpRes::Skipped;
            }
            return OpRes::Done;
        },
        kAppended, NOlm::WithoutScans);
}

void CalcAvgeDiff()
{
    NOlm::OperateD(
        [](unsigned k, COld* f, COld* out) {
            const unsigned n = f->nPts();
            if (n == 0) {
                std::printf("! CalcCorrel: scans must have equal length\n");
                return OpRes::Skipped;
            }
            if (f->nScan() < 2) {
                std::printf("! Expect at least 2 scans\n");
                return OpRes::Failed;
            }
            if (!one_grid(*f)) {
                std::printf("! CalcCorrel: scans must have equal x grids\n");
                return OpRes::Skipped;
            }
            if (!has_z0(*f, k))
                return OpRes::Skipped;
            out->lDoc.push_back("y := average differences");
            out->yco = CCoord("<y>-<y'>", "");
            out->ZCo.assign(1, f->ZCo[0]);
            out->xco = f->ZCo[0];
            const unsigned N = f->nScan();
            out->VS.resize(N);
            for (unsigned j = 0; j < N; ++j) {
                CScan& o = out->VS[j];
                o.z.assign(1, f->VS[j].z[0]);
                for (unsigned jj = 0; jj < N; ++jj) {
                    const Sums s = nonnegative_sums(f->VS[j], f->VS[jj], n);
                    o.push_back(f->VS[jj].z[0], (s.s0 - s.s1) / s.neff);
                }
            }
            return OpRes::Done;
        },
        kAppended, NOlm::WithoutScans);
}

} // namespace NOperate
