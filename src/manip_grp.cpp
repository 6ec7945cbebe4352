// manip_grp.cpp: weighted grouping of records (mpgw).
//
// Each scan of a file is one record: y[0] the key, y[1] the weight, y[2] ...
// the quantities. The records of a pool (a run of scans with equal
// next-to-last z value) are sorted by key and cut into groups of equal
// weight; each group gives the weighted mean of the key and, per quantity,
// the weighted mean and standard deviation.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "asi.h"
#include "coord.h"
#include "manip.h"
#include "mystd.h"
#include "olm.h"
#include "scan.h"

namespace {

// z value iz of s; NaN (equal to nothing) when s lacks it.
double zval(const CScan& s, unsigned iz) { return iz < s.z.size() ? s.z[iz] : NAN; }

// Whether scan j of f is the last of its pool: the last scan, or the next
// scan's next-to-last z value differs. With fewer than two z coordinates
// the file is one pool.
bool ends_pool(const COld& f, unsigned j)
{
    if (j + 1 >= f.nScan())
        return true;
    const unsigned nz = f.nZ();
    if (nz < 2)
        return false;
    return !(zval(f.VS[j], nz - 2) == zval(f.VS[j + 1], nz - 2));
}

// The records of one pool, and the sums of its groups.
class Pool {
  public:
    Pool(unsigned ny, unsigned ng) : ny_(ny), ng_(ng), y_(ny), xgrp_(ng), ygrp_(ny * ng), ygrp2_(ny * ng) {}

    void add(const CScan& s)
    {
        x_.push_back(s.y[0]);
        w_.push_back(s.y[1]);
        for (unsigned iy = 0; iy < ny_; ++iy)
            y_[iy].push_back(s.y[2 + iy]);
    }

    // Sorts the records by key and spreads their weights over the groups.
    // A record whose weight passes one or more group boundaries is split at
    // each of them, so every group gets weight summing to the group weight
    // and no part is negative.
    void group()
    {
        const std::vector<std::size_t> P = NManip::SortIndex(x_);
        double wgttot = 0;
        for (double w : w_)
            wgttot += w;
        wgtgrp_ = wgttot / ng_;
        std::fill(xgrp_.begin(), xgrp_.end(), 0.0);
        std::fill(ygrp_.begin(), ygrp_.end(), 0.0);
        std::fill(ygrp2_.begin(), ygrp2_.end(), 0.0);

        double wgtacc = 0;
        unsigned igrp = 0;
        for (std::size_t r : P) {
            const double w = w_[r];
            double pos = wgtacc; // where the unassigned rest of the record starts
            while (w + wgtacc > (igrp + 1) * wgtgrp_) {
                const double bound = (igrp + 1) * wgtgrp_;
                give(r, igrp, bound - pos);
                pos = bound;
                if (++igrp == ng_)
                    return;
            }
            give(r, igrp, w + wgtacc - pos);
            wgtacc += w;
        }
    }

    // The output scans of quantity iy: the means into *mean, the standard
    // deviations into *stdv, one point per group.
    void results(unsigned iy, CScan* mean, CScan* stdv) const
    {
        for (unsigned g = 0; g < ng_; ++g) {
            const double m = ygrp_[iy * ng_ + g];
            // Rounding can leave the variance of equal values just below 0.
            double var = ygrp2_[iy * ng_ + g] - m * m;
            if (var < 0)
                var = 0;
            mean->push_back(xgrp_[g], m);
            stdv->push_back(xgrp_[g], std::sqrt(var));
        }
    }

    void clear()
    {
        x_.clear();
        w_.clear();
        for (std::vector<double>& y : y_)
            y.clear();
    }

  private:
    // Part frac of record r goes to group g.
    void give(std::size_t r, unsigned g, double frac)
    {
        const double f = frac / wgtgrp_;
        xgrp_[g] += x_[r] * f;
        for (unsigned iy = 0; iy < ny_; ++iy) {
            const double v = y_[iy][r];
            ygrp_[iy * ng_ + g] += v * f;
            ygrp2_[iy * ng_ + g] += v * v * f;
        }
    }

    unsigned ny_, ng_;
    std::vector<double> x_, w_;
    std::vector<std::vector<double>> y_;
    double wgtgrp_ = 0;
    std::vector<double> xgrp_, ygrp_, ygrp2_; // ygrp_[iy * ng + g]
};

// The number of pools of f.
unsigned pools(const COld& f)
{
    unsigned n = 0;
    for (unsigned j = 0; j < f.nScan(); ++j)
        if (ends_pool(f, j))
            ++n;
    return n;
}

// The two results of f (number k): false after the message that ends the
// command.
bool group_file(const COld& f, unsigned k, unsigned ng, COld* fout, COld* fout2)
{
    if (f.nScan() == 0) {
        std::printf("! file %u has no scans\n", k);
        return false;
    }
    if (f.nZ() == 0) {
        std::printf("! file %u has no z coordinate\n", k);
        return false;
    }
    const unsigned m = f.VS[0].size();
    if (m < 3) {
        std::printf("ny<1\n");
        return false;
    }
    const unsigned ny = m - 2;
    const unsigned npool = pools(f);
    if (static_cast<long long>(npool) * ny * ng > NManip::max_points) {
        std::printf("! %u groups of %u quantities in %u pools are too many: "
                    "a file holds at most %lld points\n",
                    ng, ny, npool, NManip::max_points);
        return false;
    }

    const unsigned nz = f.nZ();
    *fout = NOlm::WithoutScans(f);
    fout->xco = CCoord("group", "");
    fout->ZCo.pop_back();
    if (ny >= 2)
        fout->ZCo.emplace_back("iy", "");
    *fout2 = *fout;
    fout2->yco.name = "stdv[" + f.yco.name + "]";
    fout->lDoc.push_back("mpgw ng=" + strg(ng));
    fout2->lDoc.push_back("error bars of mpgw ng=" + strg(ng));

    Pool pool(ny, ng);
    for (unsigned j = 0; j < f.nScan(); ++j) {
        const CScan& s = f.VS[j];
        if (s.size() != m) {
            std::printf("ny not constant\n");
            return false;
        }
        pool.add(s);
        if (!ends_pool(f, j))
            continue;
        pool.group();
        for (unsigned iy = 0; iy < ny; ++iy) {
            CScan out, out2;
            out.z = s.z;
            out.z.resize(nz - 1, 0.0);
            if (ny >= 2)
                out.z.push_back(iy);
            out2.z = out.z;
            pool.results(iy, &out, &out2);
            fout->VS.push_back(std::move(out));
            fout2->VS.push_back(std::move(out2));
        }
        pool.clear();
    }
    return true;
}

} // namespace

namespace NManip {

GrpAnswers grp_answers;

void PtsGroupWeighted()
{
    GrpAnswers& A = grp_answers;
    A.ng = iask("number of groups", A.ng);
    if (A.ng < 2)
        return;
    const unsigned ng = static_cast<unsigned>(A.ng);

    NOlm::IterateD it;
    if (!NOlm::overwrite)
        NOlm::SelNew();
    while (COld* f = it()) {
        COld fout, fout2;
        if (!group_file(*f, it.SelNo(), ng, &fout, &fout2))
            return;
        NOlm::OloAdd(std::move(fout));
        NOlm::OloAdd(std::move(fout2));
    }
}

} // namespace NManip
