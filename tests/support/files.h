// Small online files for tests, described by what matters to the test:
//
//     COld d = support::MakeData({.name = "a", .scans = 2, .points = 3,
//                                 .z = {CCoord("T", "K")}});
//     COlc c = support::MakeCurve({.name = "fit", .expr = "p0*x+p1", .npar = 2});
//     support::Add(d);   // into the registry, like a producing command
//
// Every member has a default, so a description names only what it sets
// (designated initializers, in the order of the members below).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "coord.h"
#include "expr.h"
#include "func.h"
#include "grid.h"
#include "olm.h"
#include "scan.h"

namespace support {

// The nz z values of scan j: from the list when it has them, else from the
// function, else j + k.
inline std::vector<double> ZValues(size_t nz, unsigned j, const std::function<double(unsigned, unsigned)>& zf,
                                   const std::vector<std::vector<double>>& zs)
{
    if (j < zs.size()) {
        EXPECT_EQ(zs[j].size(), nz) << "z values of scan " << j;
        return zs[j];
    }
    std::vector<double> z;
    for (unsigned k = 0; k < nz; ++k)
        z.push_back(zf ? zf(j, k) : j + k);
    return z;
}

// A data file of scans that share one layout.
struct DataSpec {
    std::string name = {};
    CCoord x{"t", "s"};
    CCoord y{"cts", ""};
    unsigned scans = 1;
    unsigned points = 0;             // points of every scan (without a grid)
    std::vector<unsigned> each = {}; // or: points of scan 0, 1, ... (gives the scans)
    CGrid grid = {};                 // x of every scan when it has values;
                                     // else x = 0, 1, 2 ... (a linear grid)
    std::function<double(unsigned j, unsigned i, double x)> yf = {}; // y of point i of scan j;
                                                                     // default 10 j + i
    std::vector<std::vector<double>> ys = {};              // or: the y values of each scan (gives the
                                                           // scans and their points)
    std::vector<CCoord> z = {};                            // z coordinates
    std::function<double(unsigned j, unsigned k)> zf = {}; // z value k of scan j; default j + k
    std::vector<std::vector<double>> zs = {};              // or: the z values of each scan
    std::vector<CParam> r = {};                            // numeric parameters
    std::vector<std::string> doc = {};                     // doc lines
};

// What every online file has: the name, the coordinates.
template <class Spec> void SetCommonPart(COlo* f, const Spec& s)
{
    f->name = s.name;
    f->xco = s.x;
    f->yco = s.y;
    f->ZCo = s.z;
}

inline COld MakeData(const DataSpec& s)
{
    COld d;
    SetCommonPart(&d, s);
    d.RPar = s.r;
    d.lDoc = s.doc;
    const unsigned nscan = !s.ys.empty()     ? static_cast<unsigned>(s.ys.size())
                           : !s.each.empty() ? static_cast<unsigned>(s.each.size())
                                             : s.scans;
    for (unsigned j = 0; j < nscan; ++j) {
        const unsigned n = !s.ys.empty()       ? static_cast<unsigned>(s.ys[j].size())
                           : !s.each.empty()   ? s.each[j]
                           : s.grid.size() > 0 ? s.grid.size()
                                               : s.points;
        CScan sc;
        for (unsigned i = 0; i < n; ++i) {
            const double x = s.grid.size() > 0 ? s.grid[i] : i;
            const double y = !s.ys.empty() ? s.ys[j][i] : s.yf ? s.yf(j, i, x) : 10.0 * j + i;
            sc.push_back(x, y);
        }
        if (s.grid.size() > 0) {
            EXPECT_EQ(n, s.grid.size()) << "points of scan " << j << " and grid";
            sc.x = s.grid;
        }
        sc.z = ZValues(s.z.size(), j, s.zf, s.zs);
        d.VS.push_back(sc);
    }
    return d;
}

// A curve file with one parameter set per scan.
struct CurveSpec {
    std::string name = {};
    std::string expr = {};                    // the curve expression; parsed into the tree unless empty
    unsigned npar = 0;                        // parameters p0, p1, ...; none held fixed
    unsigned sets = 1;                        // parameter sets
    std::vector<std::vector<double>> ps = {}; // or: the values of each set (gives the sets;
                                              // npar at least the size of the first)
    std::function<double(unsigned j, unsigned p)> pf = {}; // value of p in set j; default 1
    CCoord x{"t", "s"};
    CCoord y{"cts", ""};
    std::vector<CCoord> z = {};                            // z coordinates
    std::function<double(unsigned j, unsigned k)> zf = {}; // z value k of set j; default j + k
    std::vector<std::vector<double>> zs = {};              // or: the z values of each set
    unsigned kd = COlc::kdNone;                            // the data file it is fitted to
};

inline COlc MakeCurve(const CurveSpec& s)
{
    COlc c;
    SetCommonPart(&c, s);
    c.kd = s.kd;
    c.expr = s.expr;
    if (!s.expr.empty()) {
        NFunctions::Register();
        EXPECT_EQ(user_xaxparse(s.expr.c_str(), &c.T), 0) << "curve expression " << s.expr;
    }
    const unsigned nsets = s.ps.empty() ? s.sets : static_cast<unsigned>(s.ps.size());
    unsigned npar = s.npar;
    if (!s.ps.empty() && s.ps[0].size() > npar)
        npar = static_cast<unsigned>(s.ps[0].size());
    for (unsigned p = 0; p < npar; ++p)
        c.PCo.emplace_back("p" + std::to_string(p), "");
    c.Fixed.assign(npar, 0);
    for (unsigned j = 0; j < nsets; ++j) {
        CCurve cv;
        if (!s.ps.empty())
            cv.P = s.ps[j];
        else
            for (unsigned p = 0; p < npar; ++p)
                cv.P.push_back(s.pf ? s.pf(j, p) : 1.0);
        cv.z = ZValues(s.z.size(), j, s.zf, s.zs);
        c.VC.push_back(cv);
    }
    return c;
}

// Stores a copy of f as a producing command does (NOlm::OloAdd: at the end
// of the list, joining the selection), marked as on disk when asked. Returns
// the stored file (valid until the list next changes).
inline COlo* Add(const COlo& f, bool on_disk = false)
{
    CEle* e = NOlm::OloAdd(&f);
    EXPECT_NE(e, nullptr);
    if (!e)
        return nullptr;
    e->P()->as_on_disk = on_disk;
    return e->P();
}

} // namespace support
