// taks_rates.cpp: count rates from the records of raw slots.
#include "taks_rates.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "parallel.h"

namespace NTaksRates {

namespace {

// Two lanes of doubles: the quotients of two detectors at once, each lane
// computed as the same operations on one double would compute it.
using Lanes = double __attribute__((vector_size(16)));
Lanes Load2(const double* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// The numbers at column c of record ra, or of ra and rb added, two at once.
Lanes Sum2(const double* ra, const double* rb, std::size_t c)
{
    return rb ? Load2(ra + c) + Load2(rb + c) : Load2(ra + c);
}

// The quotients of the nd detectors of the record ra (or of ra and rb
// added): put(i, q, t) for detector i, with q = count / t and its counting
// time t (with one time for all, shared). Two detectors at a time, the last
// one alone.
template <bool kPerDet, class Put>
void RecordRates(const double* ra, const double* rb, std::size_t nd, double shared, Put put)
{
    const std::size_t tcol = nd + 1;
    std::size_t i = 0;
    for (; i + 2 <= nd; i += 2) {
        const Lanes c = Sum2(ra, rb, 1 + i);
        const Lanes t = kPerDet ? Sum2(ra, rb, tcol + i) : Lanes{shared, shared};
        const Lanes q = c / t;
        put(i, q[0], t[0]);
        put(i + 1, q[1], t[1]);
    }
    if (i < nd) {
        const double c = rb ? ra[1 + i] + rb[1 + i] : ra[1 + i];
        const double t = kPerDet ? (rb ? ra[tcol + i] + rb[tcol + i] : ra[tcol + i]) : shared;
        put(i, c / t, t);
    }
}

template <bool kPerDet>
void ComputeRuns(const Layout& l, Records first, Records* second, std::size_t nrec, Runs* out)
{
    const std::size_t nd = l.nd, tcol = nd + 1, stride = nrec;
    double* xs = out->xs.get();
    double* qs = out->qs.get();
    std::size_t* got = out->got.data();
    for (std::size_t r = 0; r < nrec; ++r) {
        const double* ra = first.Next();
        const double* rb = second ? second->Next() : nullptr;
        const double x = ra[0];
        if constexpr (!kPerDet) {
            const double t = rb ? ra[tcol] + rb[tcol] : ra[tcol];
            if (!(t >= 1))
                continue;
            const std::size_t k = got[0]++;
            xs[k] = x;
            RecordRates<false>(ra, rb, nd, t,
                               [&](std::size_t i, double q, double) { qs[i * stride + k] = q; });
        } else {
            RecordRates<true>(ra, rb, nd, 0, [&](std::size_t i, double q, double t) {
                if (t >= 1) {
                    const std::size_t k = got[i]++;
                    xs[i * stride + k] = x;
                    qs[i * stride + k] = q;
                }
            });
        }
    }
}

} // namespace

const double* Records::Next()
{
    while (at_ == s_->n) { // spans without numbers left
        ++s_;
        at_ = 0;
    }
    if (s_->n - at_ >= len_) {
        const double* p = s_->p + at_;
        at_ += len_;
        return p;
    }
    gathered_.resize(len_);
    for (std::size_t k = 0; k < len_; ++k) {
        while (at_ == s_->n) {
            ++s_;
            at_ = 0;
        }
        gathered_[k] = s_->p[at_++];
    }
    return gathered_.data();
}

std::size_t FirstUnsound(Records r, std::size_t nrec, std::size_t len)
{
    for (std::size_t i = 0; i < nrec; ++i) {
        const double* d = r.Next();
        // One pass without a branch per number.
        bool ok = std::fabs(d[0]) <= DBL_MAX;
        for (std::size_t k = 1; k < len; ++k)
            ok &= (d[k] >= 0) & (d[k] <= DBL_MAX);
        if (!ok)
            return i;
    }
    return nrec;
}

void Compute(const Layout& l, Records first, Records* second, std::size_t nrec, Runs* out)
{
    out->stride = nrec;
    out->got.assign(l.perdet ? l.nd : 1, 0);
    if (l.nd == 0 || nrec == 0)
        return;
    out->xs.reset(new double[l.perdet ? l.nd * nrec : nrec]);
    out->qs.reset(new double[l.nd * nrec]);
    if (l.perdet)
        ComputeRuns<true>(l, first, second, nrec, out);
    else
        ComputeRuns<false>(l, first, second, nrec, out);
}

void Append(const Layout& l, double dts, const std::vector<const Runs*>& runs, CScan* scans)
{
    const std::size_t nd = l.nd;
    if (nd == 0)
        return;
    // The points of every detector; their room is made here, where the
    // memory of files dropped before is at hand (a thread allocates from an
    // arena of its own).
    std::vector<std::size_t> total(nd, 0);
    for (const Runs* r : runs)
        for (std::size_t j = 0; j < nd; ++j)
            total[j] += r->got[l.perdet ? j : 0];
    std::size_t points = 0;
    for (std::size_t j = 0; j < nd; ++j) {
        scans[j].y.reserve(total[j]);
        points += total[j];
    }
    auto fill = [&](std::size_t j) {
        CScan& s = scans[j];
        for (const Runs* r : runs) {
            const std::size_t n = r->got[l.perdet ? j : 0];
            if (n == 0)
                continue;
            const double* q = r->qs.get() + j * r->stride;
            for (std::size_t k = 0; k < n; ++k) // within the room made
                s.y.push_back(q[k] / dts);
            if (l.perdet)
                s.x.append(r->xs.get() + j * r->stride, n);
        }
    };
    const std::size_t n =
        std::clamp<std::size_t>(points >> 14, 1, std::min<std::size_t>(nd, NParallel::Threads()));
    auto part = [&](std::size_t k) {
        for (std::size_t j = nd * k / n; j < nd * (k + 1) / n; ++j)
            fill(j);
    };
    if (l.perdet) {
        NParallel::ForEach(n, part);
        return;
    }
    // One time for all: every scan has the same x values, whose grid is made
    // once, beside the rates, and then copied.
    CGrid grid;
    NParallel::ForEach(n + 1, [&](std::size_t k) {
        if (k == n) {
            for (const Runs* r : runs)
                grid.append(r->xs.get(), r->got[0]);
            return;
        }
        part(k);
    });
    NParallel::ForEach(n, [&](std::size_t k) {
        for (std::size_t j = nd * k / n; j < nd * (k + 1) / n; ++j)
            scans[j].x = grid;
    });
}

std::size_t BlockRecords(std::size_t len) { return std::max<std::size_t>(1, (std::size_t(1) << 16) / len); }

void FromSlots(const Layout& l, double dts, const std::vector<double>& a, const std::vector<double>* b,
               CScan* scans)
{
    const std::size_t len = l.Len();
    std::size_t nrec = a.size() / len;
    if (b)
        nrec = std::min(nrec, b->size() / len);
    const std::size_t per = BlockRecords(len);
    const std::size_t nblocks = l.nd == 0 ? 0 : (nrec + per - 1) / per;
    std::vector<Runs> runs(nblocks);
    NParallel::ForEach(nblocks, [&](std::size_t k) {
        const std::size_t r0 = k * per, r1 = std::min(nrec, r0 + per);
        const Span sa{a.data() + r0 * len, (r1 - r0) * len};
        if (!b) {
            Compute(l, Records(&sa, len), nullptr, r1 - r0, &runs[k]);
            return;
        }
        const Span sb{b->data() + r0 * len, (r1 - r0) * len};
        Records second(&sb, len);
        Compute(l, Records(&sa, len), &second, r1 - r0, &runs[k]);
    });
    std::vector<const Runs*> in_order;
    for (const Runs& r : runs)
        in_order.push_back(&r);
    Append(l, dts, in_order, scans);
}

} // namespace NTaksRates
