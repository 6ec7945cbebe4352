// manip_pts.cpp: point manipulations (mpd, mpdb, mpa, mpq, mpb, mpo) and the
// helpers the manipulations share.
//
// Each command makes its new files through the registry's copy loop
// (NOlm::OperateD): the copy leaves the scans out, and the operation
// rebuilds them from the input's, one pass over each scan's values.
#include "manip.h"

#include <gsl/gsl_sort.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "asi.h"
#include "coord.h"
#include "expr.h"
#include "grid.h"
#include "index.h"
#include "list.h"
#include "olm.h"
#include "range.h"
#include "scan.h"

namespace {

using NOlm::OpRes;

using NOlm::kAppended;
using NOlm::kCopies;

// The start of a rebuilt scan: the z values of s, no points, room for n.
CScan rebuilt(const CScan& s, unsigned n)
{
    CScan out;
    out.z = s.z;
    out.y.reserve(n);
    return out;
}

// The points of s where keep is set, with its z values. The grid is what
// removing the other stretches from a copy with CScan::erase leaves: a
// linear grid stays linear while its remaining values are equidistant, any
// other grid becomes explicit.
CScan kept_points(const CScan& s, const std::vector<char>& keep)
{
    const unsigned n = s.size();
    CScan out = rebuilt(s, n);
    std::vector<double> xv;
    xv.reserve(n);
    for (unsigned i = 0; i < n; ++i)
        if (keep[i]) {
            xv.push_back(s.x[i]);
            out.y.push_back(s.y[i]);
        }
    if (xv.size() == n)
        return s;
    out.x.kind = CGrid::_VEC;
    out.x.v.swap(xv);
    if (s.x.kind == CGrid::_LIN && !out.y.empty())
        out.x.try_lin();
    return out;
}

// The common end of mpd and mpdb: an output left without scans is not
// added.
OpRes unless_empty(const COld* out)
{
    if (!out->VS.empty())
        return OpRes::Done;
    std::printf("no data point left\n");
    return OpRes::Skipped;
}

// The group starts of mpa for scans of n points: the answer parsed with the
// bounds 0 .. n-1, n appended. Scans of one file mostly share their length,
// so the last parse is kept.
class GroupStarts {
  public:
    explicit GroupStarts(const std::string& text) : text_(text) {}

    // False after the message for file k, scan j.
    bool get(unsigned n, unsigned k, unsigned j, const std::vector<unsigned>** starts)
    {
        if (!valid_ || n != n_) {
            valid_ = false;
            IndexSet set;
            if (set.parse(text_, 0, n)) {
                std::printf("File %u, scan %u: invalid group\n", k, j);
                return false;
            }
            if (!set.contained(0)) {
                std::printf("Group must start at 0\n");
                return false;
            }
            starts_.assign(set.T.begin(), set.T.end());
            starts_.push_back(n);
            n_ = n;
            valid_ = true;
        }
        *starts = &starts_;
        return true;
    }

  private:
    std::string text_;
    bool valid_ = false;
    unsigned n_ = 0;
    std::vector<unsigned> starts_;
};

// The permutation that sorts vals ascending, by a radix sort over the bits
// of the values, into *p; false when vals holds a NaN or two equal values
// (-0 and 0 included). Then the order gsl_sort_index gives them is wanted,
// and only that function knows it; otherwise the sorting permutation is
// unique, so it is the one that function would give, found in linear time.
bool radix_sort_index(const std::vector<double>& vals, std::vector<std::size_t>* p)
{
    const std::size_t n = vals.size();
    if (n < 64 || n > UINT32_MAX)
        return false;
    constexpr unsigned bits = 11, digits = 6, buckets = 1u << bits;
    // Keys whose unsigned order is the order of the values: the sign bit
    // flipped for positive values, every bit for negative ones.
    std::vector<std::uint64_t> key(n), key2(n);
    std::vector<std::uint32_t> idx(n), idx2(n);
    std::vector<std::uint32_t> count(digits * buckets, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(vals[i]))
            return false;
        std::uint64_t u;
        std::memcpy(&u, &vals[i], sizeof u);
        u = (u >> 63) ? ~u : (u | (std::uint64_t(1) << 63));
        key[i] = u;
        idx[i] = static_cast<std::uint32_t>(i);
        for (unsigned d = 0; d < digits; ++d)
            ++count[d * buckets + ((u >> (d * bits)) & (buckets - 1))];
    }
    for (unsigned d = 0; d < digits; ++d) {
        std::uint32_t* c = &count[d * buckets];
        // A digit that all keys share leaves the order as it is.
        if (c[(key[0] >> (d * bits)) & (buckets - 1)] == n)
            continue;
        std::uint32_t sum = 0;
        for (unsigned b = 0; b < buckets; ++b) {
            const std::uint32_t k = c[b];
            c[b] = sum;
            sum += k;
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t to = c[(key[i] >> (d * bits)) & (buckets - 1)]++;
            key2[to] = key[i];
            idx2[to] = idx[i];
        }
        key.swap(key2);
        idx.swap(idx2);
    }
    for (std::size_t i = 1; i < n; ++i)
        if (vals[idx[i]] == vals[idx[i - 1]])
            return false;
    for (std::size_t i = 0; i < n; ++i)
        (*p)[i] = idx[i];
    return true;
}

// The largest common number of points of the selected data files.
unsigned largest_common_length()
{
    NOlm::IterateD it;
    unsigned np = 0;
    while (COld* f = it())
        if (f->nPts() > np)
            np = f->nPts();
    return np;
}

} // namespace

namespace NManip {

PtsAnswers pts_answers;

bool AskExpr(const std::string& quest, std::string* expr, CTree* T)
{
    *expr = sask(quest);
    if (expr->empty())
        return false;
    return parse_expression(*expr, T);
}

std::vector<std::size_t> SortIndex(const std::vector<double>& vals)
{
    std::vector<std::size_t> p(vals.size());
    if (!vals.empty() && !radix_sort_index(vals, &p))
        gsl_sort_index(p.data(), vals.data(), 1, vals.size());
    return p;
}

void PtsDelete()
{
    PtsAnswers& A = pts_answers;
    std::printf("Points delete options:\n"
                "  (1) delete by number         (2) retain by number\n"
                "  (3) delete if x in range     (4) retain if x in range\n"
                "  (5) delete if y in range     (6) retain if y in range\n");
    A.mOpt = iask_lim("Option", A.mOpt, CLimits(0, 6));
    if (A.mOpt == 0)
        return;
    const bool seldel = A.mOpt & 1;
    const int crit = (A.mOpt + 1) / 2; // 1 by number, 2 by x, 3 by y
    if (crit == 1)
        A.LSel.Ask("Which points", A.LSel);
    else
        A.RSel.Ask("Which range", A.RSel);

    const CList L = A.LSel;
    const CRange R = A.RSel;
    std::vector<char> listed;
    NOlm::OperateD(
        [&](unsigned, COld* in, COld* out) {
            out->lDoc.push_back("delete points ...");
            for (const CScan& s : in->VS) {
                const unsigned n = s.size();
                if (crit == 1) {
                    listed.assign(n, 0);
                    for (unsigned v : L.V)
                        if (v < n)
                            listed[v] = 1;
                }
                CScan o = rebuilt(s, n);
                for (unsigned i = 0; i < n; ++i) {
                    const bool in_sel = crit == 1   ? listed[i] != 0
                                        : crit == 2 ? R.contained(s.x[i])
                                                    : R.contained(s.y[i]);
                    if (in_sel != seldel)
                        o.push_back(s.x[i], s.y[i]);
                }
                if (!o.y.empty())
                    out->VS.push_back(std::move(o));
            }
            return unless_empty(out);
        },
        kCopies, NOlm::WithoutScans);
}

void PtsRetainEqui()
{
    PtsAnswers& A = pts_answers;
    A.nblock = iask("Block size", A.nblock);
    // A block of fewer than one point has no meaning: such answers quit.
    if (A.nblock < 1)
        return;
    const std::size_t B = static_cast<std::size_t>(A.nblock);

    std::vector<double> x;
    std::vector<char> keep;
    NOlm::OperateD(
        [&](unsigned, COld* in, COld* out) {
            out->lDoc.push_back("delete points unless x is equidistant...");
            for (const CScan& s : in->VS) {
                const std::size_t n = s.x.AsVec(&x);
                if (n < 2 || s.size() != n) {
                    std::printf("!!! not enough data points\n");
                    return OpRes::Failed;
                }
                const double step = x[1] - x[0];
                constexpr double tol = 1e-6;
                keep.assign(n, 1);
                std::size_t i = 0;
                while (i + B <= n) {
                    std::size_t ii = i + 1;
                    while (ii < i + B && !(std::fabs(x[ii] - x[ii - 1] - step) > tol))
                        ++ii;
                    if (ii == i + B) {
                        i += B;
                        continue;
                    }
                    std::printf("unselect %u to %u\n", static_cast<unsigned>(i),
                                static_cast<unsigned>(ii - 1));
                    std::fill(keep.begin() + i, keep.begin() + ii, 0);
                    i = ii;
                }
                if (i < n) {
                    std::printf("overhang %u to %u\n", static_cast<unsigned>(i),
                                static_cast<unsigned>(n - 1));
                    std::fill(keep.begin() + i, keep.end(), 0);
                }
                CScan o = kept_points(s, keep);
                if (!o.y.empty())
                    out->VS.push_back(std::move(o));
            }
            return unless_empty(out);
        },
        kCopies, NOlm::WithoutScans);
}

void PtsAvge()
{
    PtsAnswers& A = pts_answers;
    A.groups = index_ask("Start groups at points", A.groups, 0, 0);

    GroupStarts groups(A.groups);
    NOlm::OperateD(
        [&](unsigned k, COld* in, COld* out) {
            out->lDoc.push_back("average points at " + A.groups);
            for (unsigned j = 0; j < in->nScan(); ++j) {
                const CScan& s = in->VS[j];
                const unsigned n = s.size();
                const std::vector<unsigned>* starts;
                if (!groups.get(n, k, j, &starts))
                    return OpRes::Failed;
                CScan o = rebuilt(s, static_cast<unsigned>(starts->size()));
                for (std::size_t g = 0; g + 1 < starts->size(); ++g) {
                    const unsigned i0 = (*starts)[g], i1 = (*starts)[g + 1];
                    double sx = 0, sy = 0;
                    for (unsigned i = i0; i < i1; ++i) {
                        sx += s.x[i];
                        sy += s.y[i];
                    }
                    o.push_back(sx / (i1 - i0), sy / (i1 - i0));
                }
                out->VS.push_back(std::move(o));
            }
            return OpRes::Done;
        },
        kCopies, NOlm::WithoutScans);
}

void PtsAvgeEq()
{
    NOlm::OperateD(
        [](unsigned, COld* in, COld* out) {
            out->lDoc.push_back("average points when x equal");
            for (const CScan& s : in->VS) {
                const unsigned n = s.size();
                CScan o = rebuilt(s, n);
                unsigned i = 0;
                while (i < n) {
                    const double x0 = s.x[i];
                    double sy = 0;
                    unsigned m = 0;
                    do {
                        sy += s.y[i];
                        ++m;
                        ++i;
                    } while (i < n && s.x[i] == x0);
                    o.push_back(x0, sy / m);
                }
                out->VS.push_back(std::move(o));
            }
            return OpRes::Done;
        },
        kCopies, NOlm::WithoutScans);
}

void PtsBreak()
{
    PtsAnswers& A = pts_answers;
    const unsigned np = largest_common_length();
    A.PSel.Ask("Subscans start at entry numbers", A.PSel, CLimits(0, static_cast<int>(np) - 1));
    // Without a first entry there is no start of a first subscan.
    if (A.PSel.n() == 0)
        return;

    const CList P = A.PSel;
    NOlm::OperateD(
        [&](unsigned, COld* in, COld* out) {
            out->ZCo.emplace_back(in->xco.name + "_break", in->xco.unit);
            out->lDoc.push_back("break scans at " + P.str());
            for (const CScan& s : in->VS) {
                const unsigned n = s.size();
                CList L = P;
                // An empty scan has no point to start at; ProvideLims would
                // refuse its limits and keep the old entries.
                if (n > 0)
                    L.ProvideLims(0, n - 1);
                bool inside = n > 0 && L.n() > 0;
                for (unsigned e = 0; inside && e < L.n(); ++e)
                    inside = L.V[e] < n;
                if (!inside) {
                    std::printf("!! invalid limits\n");
                    return OpRes::Failed;
                }
                unsigned i0 = L.V[0];
                for (unsigned e = 1; e <= L.n(); ++e) {
                    const unsigned ib = e < L.n() ? L.V[e] : n;
                    if (ib < i0) {
                        std::printf("!! invalid break %d < %d\n", static_cast<int>(ib), static_cast<int>(i0));
                        return OpRes::Failed;
                    }
                    CScan o = rebuilt(s, ib - i0);
                    for (unsigned i = i0; i < ib; ++i)
                        o.push_back(s.x[i], s.y[i]);
                    o.z.resize(in->nZ(), 0.0);
                    o.z.push_back(ib > i0 ? s.x[i0] : 0.0);
                    out->VS.push_back(std::move(o));
                    i0 = ib;
                }
            }
            return OpRes::Done;
        },
        kCopies, NOlm::WithoutScans);
}

void PtsSort()
{
    std::string expr;
    CTree T;
    if (!AskExpr("Sort points according to", &expr, &T))
        return;

    std::vector<double> vals;
    NOlm::OperateD(
        [&](unsigned k, COld* in, COld* out) {
            out->lDoc.push_back("mpo according to " + expr);
            for (unsigned j = 0; j < in->nScan(); ++j) {
                const CScan& s = in->VS[j];
                const unsigned n = s.size();
                if (T.tree_vals(&vals, in, k, j, n))
                    return OpRes::Failed;
                const std::vector<std::size_t> p = SortIndex(vals);
                CScan o = rebuilt(s, n);
                o.x.kind = CGrid::_VEC;
                o.x.v.resize(n);
                o.y.resize(n);
                for (unsigned i = 0; i < n; ++i) {
                    o.x.v[i] = s.x[p[i]];
                    o.y[i] = s.y[p[i]];
                }
                out->VS.push_back(std::move(o));
            }
            return OpRes::Done;
        },
        kAppended, NOlm::WithoutScans);
}

} // namespace NManip
