// manip_sca.cpp: scan manipulations (msd, msa, msg, msb, ms*, msx, mso,
// msoz) and the step that turns constant z coordinates into r parameters.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "asi.h"
#include "coord.h"
#include "expr.h"
#include "grid.h"
#include "list.h"
#include "manip.h"
#include "mystd.h"
#include "olm.h"
#include "scan.h"

namespace {

using NOlm::OpRes;

using NOlm::kAppended;
using NOlm::kCopies;

// z value iz of s; NaN (equal to nothing) when s lacks it.
double zval(const CScan& s, unsigned iz) { return iz < s.z.size() ? s.z[iz] : NAN; }

// Whether scans a and b hold exactly the same z values 0 .. nz-1.
bool same_z(const CScan& a, const CScan& b, unsigned nz)
{
    for (unsigned iz = 0; iz < nz; ++iz)
        if (!(zval(a, iz) == zval(b, iz)))
            return false;
    return true;
}

// Ascending doubles with every NaN after all numbers: a strict weak order
// also for data that hold NaN.
bool before(double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); }

// The order of msoz: lexicographic on the z values, z value 0 first. It is
// the order of CScanSortByZ wherever that one orders two scans, and stays a
// strict weak order where it does not (a NaN, z vectors of different
// length), which sorting needs.
bool z_before(const CScan& a, const CScan& b)
{
    if (a.z.size() != b.z.size())
        return a.z.size() < b.z.size();
    for (std::size_t iz = 0; iz < a.z.size(); ++iz) {
        if (before(a.z[iz], b.z[iz]))
            return true;
        if (before(b.z[iz], a.z[iz]))
            return false;
    }
    return false;
}

// The scan list L of a file of nscan scans, when its entries are scans of
// the file and increase strictly (msa's groups); false after the message.
bool increasing_scans(const CList& L, unsigned nscan, unsigned k)
{
    for (unsigned v = 0; v < L.n(); ++v) {
        if (L.V[v] >= nscan) {
            std::printf("! no scan %u in file %u\n", L.V[v], k);
            return false;
        }
        if (v > 0 && L.V[v] <= L.V[v - 1]) {
            std::printf("! scan list %s must increase strictly\n", L.str().c_str());
            return false;
        }
    }
    return true;
}

// The mean of the scans ji .. jf-1 of in: the grid of scan ji, the means of
// the y values and of the z values. False after the message when a grid
// differs from scan ji's.
bool average(const COld& in, unsigned ji, unsigned jf, CScan* out)
{
    const CScan& first = in.VS[ji];
    for (unsigned q = ji + 1; q < jf; ++q) {
        std::string why;
        if (!in.VS[q].x.compatible(first.x, &why)) {
            std::printf("! grids %d and %d differ: %s\n", static_cast<int>(q), static_cast<int>(ji),
                        why.c_str());
            return false;
        }
    }
    *out = first;
    const std::size_t n = first.y.size(), nz = in.nZ();
    out->z.resize(nz, NAN);
    const double m = jf - ji;
    for (unsigned q = ji + 1; q < jf; ++q) {
        const CScan& s = in.VS[q];
        const std::size_t nq = std::min(n, s.y.size());
        for (std::size_t i = 0; i < nq; ++i)
            out->y[i] += s.y[i];
        for (unsigned iz = 0; iz < nz; ++iz)
            out->z[iz] += zval(s, iz);
    }
    for (double& y : out->y)
        y /= m;
    for (double& z : out->z)
        z /= m;
    return true;
}

// Scan number ji of the first scan of a run of in, and one past the last:
// the scans whose z values 0 .. nz-1 equal scan ji's.
unsigned run_end(const COld& in, unsigned ji, unsigned nz)
{
    unsigned jf = ji + 1;
    while (jf < in.nScan() && same_z(in.VS[jf], in.VS[ji], nz))
        ++jf;
    return jf;
}

// msx for the run ji .. jf-1 of in (nz z coordinates): one scan per distinct
// x value, appended to *out.
void exchange_run(const COld& in, unsigned ji, unsigned jf, unsigned nz, std::vector<CScan>* out)
{
    std::vector<double> xs;
    for (unsigned q = ji; q < jf; ++q) {
        const CScan& s = in.VS[q];
        for (unsigned i = 0; i < s.size(); ++i)
            xs.push_back(s.x[i]);
    }
    std::sort(xs.begin(), xs.end(), before);
    mystd::unique(&xs, 1e-180, 1e-20);
    std::printf("group of scans %u .. %u has %u different x\n", ji, jf - 1, static_cast<unsigned>(xs.size()));

    // Per scan of the run its x values and, to find the first point with a
    // given x, its points ordered by x (the first of equals first).
    const unsigned nq = jf - ji;
    std::vector<std::vector<double>> xv(nq);
    std::vector<std::vector<unsigned>> byx(nq);
    for (unsigned q = 0; q < nq; ++q) {
        in.VS[ji + q].x.AsVec(&xv[q]);
        const std::vector<double>& x = xv[q];
        std::vector<unsigned>& o = byx[q];
        o.resize(x.size());
        for (unsigned i = 0; i < o.size(); ++i)
            o[i] = i;
        std::stable_sort(o.begin(), o.end(), [&x](unsigned a, unsigned b) { return before(x[a], x[b]); });
    }
    // The first point of scan q with x exactly X, or its number of points.
    auto find = [&](unsigned q, double X) {
        const std::vector<double>& x = xv[q];
        const std::vector<unsigned>& o = byx[q];
        auto it =
            std::lower_bound(o.begin(), o.end(), X, [&x](unsigned a, double v) { return before(x[a], v); });
        return it != o.end() && x[*it] == X ? *it : static_cast<unsigned>(x.size());
    };

    const CScan& lead = in.VS[ji];
    std::size_t hint = 0;
    for (double X : xs) {
        CScan s;
        s.z.assign(lead.z.begin(), lead.z.begin() + std::min<std::size_t>(nz - 1, lead.z.size()));
        s.z.resize(nz - 1, NAN);
        s.z.push_back(X);
        for (unsigned q = 0; q < nq; ++q) {
            const CScan& in_q = in.VS[ji + q];
            const std::vector<double>& x = xv[q];
            if (!(hint < x.size() && x[hint] == X))
                hint = find(q, X);
            if (hint < x.size() && hint < in_q.y.size())
                s.push_back(zval(in_q, nz - 1), in_q.y[hint]);
        }
        out->push_back(std::move(s));
        ++hint;
    }
}

} // namespace

namespace NManip {

ScaAnswers sca_answers;

void ScaRemoveConstantZ(COld* f)
{
    for (unsigned iz = f->nZ(); iz-- > 0;) {
        if (f->VS.empty()) {
            std::printf("WARNING: file contains no scan\n");
            return;
        }
        const double v0 = zval(f->VS[0], iz);
        bool constant = true;
        for (const CScan& s : f->VS)
            if (!(zval(s, iz) == v0)) {
                constant = false;
                break;
            }
        if (!constant)
            continue;
        std::printf(" constant z%i becomes r%i\n", static_cast<int>(iz), static_cast<int>(f->RPar.size()));
        f->RPar.emplace_back(f->ZCo[iz], v0);
        f->ZCo.erase(f->ZCo.begin() + iz);
        for (CScan& s : f->VS)
            s.z.erase(s.z.begin() + iz);
    }
}

void ScaDelete()
{
    if (NOlm::FJSelAsk("Delete which scans"))
        return;
    std::vector<char> gone;
    NOlm::OperateD(
        [&](unsigned k, COld* in, COld* out) {
            CList L;
            NOlm::FJSelGet(k, &L);
            out->lDoc.push_back("delete scans " + L.str());
            const unsigned nj = in->nScan();
            gone.assign(nj, 0);
            for (unsigned v = 0; v < L.n(); ++v)
                if (L.V[v] < nj)
                    gone[L.V[v]] = 1;
            out->VS.reserve(nj);
            for (unsigned j = 0; j < nj; ++j)
                if (!gone[j])
                    out->VS.push_back(in->VS[j]);
            ScaRemoveConstantZ(out);
            return OpRes::Done;
        },
        kCopies, NOlm::WithoutScans);
}

void ScaAvge()
{
    if (NOlm::FJSelAsk("Start groups at scans"))
        return;
    NOlm::OperateD(
        [&](unsigned k, COld* in, COld* out) {
            CList L;
            NOlm::FJSelGet(k, &L);
            if (L.n() == 0 || L.V[0] != 0) {
                std::printf("scan selection must contain 0\n");
                return OpRes::Failed;
            }
            const unsigned nj = in->nScan();
            if (!increasing_scans(L, nj, k))
                return OpRes::Failed;
            out->lDoc.push_back("average scans " + L.str());
            out->VS.resize(L.n());
            for (unsigned v = 0; v < L.n(); ++v) {
                const unsigned jf = v + 1 < L.n() ? L.V[v + 1] : nj;
                if (!average(*in, L.V[v], jf, &out->VS[v]))
                    return OpRes::Failed;
            }
            ScaRemoveConstantZ(out);
            return OpRes::Done;
        },
        kCopies, NOlm::WithoutScans);
}

void ScaGridSimplify()
{
    // The values stay what they are, so the files keep their on-disk mark.
    NOlm::IterateD it;
    while (COld* f = it())
        for (CScan& s : f->VS)
            s.x.simplify();
}

void ScaBreak()
{
    NOlm::IterateD it;
    NOlm::SelNew();
    while (COld* f = it()) {
        if (f->nZ() == 0) {
            std::printf("! invalid operation / no z coordinate\n");
            return;
        }
        const CCoord C = f->ZCo[0];
        std::printf(".. eliminate %s\n", C.str().c_str());
        COld tmpl = NOlm::WithoutScans(*f);
        tmpl.lDoc.push_back("scans -> files, eliminating " + C.str());
        tmpl.ZCo.erase(tmpl.ZCo.begin());

        const unsigned nj = f->nScan();
        for (unsigned ji = 0, jf; ji < nj; ji = jf) {
            const double v = zval(f->VS[ji], 0);
            jf = ji + 1;
            while (jf < nj && zval(f->VS[jf], 0) == v)
                ++jf;
            COld out = tmpl;
            out.RPar.emplace_back(C, v);
            out.VS.assign(f->VS.begin() + ji, f->VS.begin() + jf);
            for (CScan& s : out.VS)
                if (!s.z.empty())
                    s.z.erase(s.z.begin());
            NOlm::OloAdd(std::move(out));
        }
    }
}

void ScaSpawn()
{
    ScaAnswers& A = sca_answers;
    const int N = iask("output will have how many copies of input scan", A.njj);
    if (N <= 0)
        return;
    A.njj = N;

    // Refused before anything changes: a count that makes a file too big.
    NOlm::IterateD check;
    while (COld* f = check()) {
        long long size = f->nScan();
        for (const CScan& s : f->VS)
            size += s.y.size();
        if (size * N > max_points) {
            std::printf("! %d copies of file %u are too many: a file holds at most %lld points\n", N,
                        check.SelNo(), max_points);
            return;
        }
    }

    NOlm::OperateD(
        [N](unsigned, COld* in, COld* out) {
            const unsigned nz = in->nZ();
            out->ZCo.emplace_back("no-in-spawn", "");
            out->VS.reserve(static_cast<std::size_t>(N) * in->nScan());
            // Without scans there is nothing to copy, however many copies.
            for (int jj = 0; jj < N && !in->VS.empty(); ++jj)
                for (const CScan& s : in->VS) {
                    out->VS.push_back(s);
                    std::vector<double>& z = out->VS.back().z;
                    z.resize(nz, NAN);
                    z.push_back(jj);
                }
            return OpRes::Done;
        },
        kCopies, NOlm::WithoutScans);
}

void ScaExch()
{
    NOlm::OperateD(
        [](unsigned, COld* in, COld* out) {
            const unsigned nz = in->nZ();
            if (nz == 0) {
                std::printf("! no input z coordinate\n");
                return OpRes::Failed;
            }
            const std::string doc =
                "exchanging x=" + in->xco.str() + " against z" + strg(nz - 1) + "=" + in->ZCo[nz - 1].str();
            std::printf("%s\n", doc.c_str());
            out->lDoc.push_back(doc);
            out->xco = in->ZCo[nz - 1];
            out->ZCo[nz - 1] = in->xco;
            if (in->nScan() == 0) {
                std::printf("no scans in file\n");
                return OpRes::Failed;
            }
            for (unsigned ji = 0, jf; ji < in->nScan(); ji = jf) {
                jf = run_end(*in, ji, nz - 1);
                exchange_run(*in, ji, jf, nz, &out->VS);
            }
            return OpRes::Done;
        },
        kCopies, NOlm::WithoutScans);
}

void ScaSortByExpr()
{
    std::string expr;
    CTree T;
    if (!AskExpr("Sort spectra according to", &expr, &T))
        return;

    std::vector<double> vals;
    NOlm::OperateD(
        [&](unsigned k, COld* in, COld* out) {
            out->lDoc.push_back("mso according to " + expr);
            const unsigned nj = in->nScan();
            vals.resize(nj);
            for (unsigned j = 0; j < nj; ++j)
                if (T.tree_val(&vals[j], in, k, j, NoIndex))
                    return OpRes::Failed;
            const std::vector<std::size_t> p = SortIndex(vals);
            out->VS.reserve(nj);
            for (std::size_t j : p)
                out->VS.push_back(in->VS[j]);
            return OpRes::Done;
        },
        kAppended, NOlm::WithoutScans);
}

void ScaSortByZ()
{
    NOlm::OperateD(
        [](unsigned, COld*, COld* out) {
            std::sort(out->VS.begin(), out->VS.end(), z_before);
            return OpRes::Done;
        },
        kCopies);
}

} // namespace NManip
