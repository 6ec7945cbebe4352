// The online files that random expressions are evaluated against, and what
// must hold for every expression that parses: shared by the robustness test
// and the fuzz target of the expression language, so without the test
// framework.
#pragma once

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "coord.h"
#include "expr.h"
#include "olm.h"
#include "scan.h"
#include "state.h"

namespace support {

// 0: a data file of two scans of 5 and 3 points (NaN and infinite x among
// them), two z coordinates and an r parameter; 1 to 4: curve files fitted to
// file 0 with the parameters 1.5 + j + p, of which 2 applies itself and 3
// and 4 apply each other; 5: a data file without scans; 6: one with a scan
// without points; 7: a curve file whose tree was never set.
inline void MakeExprFiles()
{
    ResetRegistry();
    COld d;
    d.name = "d0";
    d.xco = CCoord("E", "meV");
    d.yco = CCoord("I", "cts");
    d.ZCo = {CCoord("T", "K"), CCoord("B", "T")};
    d.RPar = {CParam("lambda", "AA", 6.27)};
    CScan s0;
    for (int n = 0; n < 5; ++n)
        s0.push_back(n, 10.0 * n);
    s0.z = {300, 0.5};
    CScan s1;
    for (double x : {1.5, std::nan(""), HUGE_VAL})
        s1.push_back(x, -x);
    s1.z = {310, -0.0};
    d.VS = {s0, s1};
    NOlm::OloAdd(&d);

    auto curve = [](const char* expr, unsigned npar, unsigned nsets) {
        COlc c;
        c.name = expr;
        c.expr = expr;
        user_xaxparse(expr, &c.T);
        for (unsigned p = 0; p < npar; ++p)
            c.PCo.emplace_back("p" + std::to_string(p), "");
        c.Fixed.assign(npar, 0);
        for (unsigned j = 0; j < nsets; ++j) {
            CCurve cc;
            for (unsigned p = 0; p < npar; ++p)
                cc.P.push_back(1.5 + j + p);
            cc.z = {1.0 * j};
            c.VC.push_back(cc);
        }
        c.ZCo = {CCoord("z", "")};
        c.kd = 0;
        NOlm::OloAdd(&c);
    };
    curve("p0*x+p1", 2, 2);
    curve("f[2](x)+p0", 1, 1);
    curve("f[4](x)", 1, 1);
    curve("f[3,0](x)*p0", 1, 1);
    COld none;
    NOlm::OloAdd(&none);
    COld empty;
    empty.VS.resize(1);
    NOlm::OloAdd(&empty);
    COlc unparsed;
    unparsed.VC.resize(1);
    NOlm::OloAdd(&unparsed);
}
inline constexpr unsigned kExprFiles = 8;

// Evaluates T, parsed from text, over the files of MakeExprFiles in every
// kind of context and says through report what does not hold: the result
// codes, that a failure leaves the value alone, that a copy gives the same,
// that the whole-scan forms give what the point loop gives (both left out
// where the expression draws random numbers), the coordinate and parameter
// walks, the text form and the depth.
inline void CheckTree(const CTree& T, const std::string& text,
                      const std::function<void(const std::string&)>& report)
{
    auto same = [](double a, double b) {
        return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
    };
    const bool random = text.find("ran") != std::string::npos;
    COlo* d0 = NOlm::MOM[0].P();
    COlo* c1 = NOlm::MOM[1].P();
    const CContext contexts[] = {
        {nullptr, NoIndex, NoIndex, NoIndex, 0, 0},
        {d0, 0, 0, 0, 0, 0},
        {d0, 0, 0, 4, 0, 0},
        {d0, 0, 1, 2, 0, 0},
        {d0, 0, 0, 5, 0, 0},
        {d0, 0, 2, 0, 0, 0},
        {d0, 0, 0, NoIndex, 0, 0},
        {d0, 0, NoIndex, NoIndex, 0, 0},
        {NOlm::MOM[5].P(), 5, 0, 0, 0, 0},
        {NOlm::MOM[6].P(), 6, 0, 0, 0, 0},
        {c1, 1, 0, NoIndex, 0, 0},
        {c1, 1, 1, 0, 1, 2.5},
        {c1, 1, 7, 0, 1, 2.5},
        {c1, 1, NoIndex, 0, 1, NAN},
        {NOlm::MOM[2].P(), 2, 0, 0, 1, 1},
        {NOlm::MOM[7].P(), 7, 0, 0, 1, 1},
    };
    const CTree copy(T);
    for (const CContext& c : contexts) {
        CContext ctx = c, ctx2 = c;
        double v = 0.125, w = 0.125;
        const int rc = T.tree_val(&v, &ctx);
        if (rc != 0 && rc != -1)
            report("tree_val code " + std::to_string(rc));
        if (rc != 0 && v != 0.125)
            report("a failed evaluation wrote its value");
        const int rc2 = copy.tree_val(&w, &ctx2);
        if (!random && (rc2 != rc || (rc == 0 && !same(v, w))))
            report("the copy evaluates differently");
        unsigned u = 7;
        const int ru = T.tree_uival(&u, &ctx);
        if (ru != 0 && ru != -1)
            report("tree_uival code " + std::to_string(ru));
    }
    if (!random) {
        // The whole-scan form against the loop over the points.
        auto scan = [&](unsigned j, unsigned n) {
            std::vector<double> all;
            const int rc = T.tree_vals(&all, d0, 0, j, n);
            std::vector<double> loop;
            int lrc = 0;
            for (unsigned i = 0; i < n; ++i) {
                double v;
                if (T.tree_val(&v, d0, 0, j, i)) {
                    lrc = -1;
                    break;
                }
                loop.push_back(v);
            }
            if (rc != lrc || all.size() != loop.size()) {
                report("tree_vals differs from the point loop in scan " + std::to_string(j));
                return;
            }
            for (std::size_t m = 0; m < all.size(); ++m)
                if (!same(all[m], loop[m])) {
                    report("tree_vals value differs at point " + std::to_string(m));
                    return;
                }
        };
        auto curves = [&](COlc* fc, unsigned k, unsigned j) {
            const std::vector<double> xs = {0, 1, -2.5, NAN, HUGE_VAL, 1e308};
            std::vector<double> all;
            const int rc = T.tree_curve_vals(&all, xs, fc, k, j);
            int lrc = 0;
            bool ok = all.size() == xs.size();
            for (unsigned i = 0; i < xs.size() && ok; ++i) {
                CContext ctx(fc, k, j, i, 1, xs[i]);
                double v;
                if (T.tree_val(&v, &ctx)) {
                    lrc = -1;
                    v = 0;
                }
                ok = same(v, all[i]) && same(T.tree_curve_val(xs[i], fc, k, j, i), v);
            }
            if (!ok || rc != lrc)
                report("tree_curve_vals differs from the point loop");
        };
        scan(0, 5);
        scan(0, 6);
        scan(1, 3);
        scan(4, 2);
        curves(static_cast<COlc*>(c1), 1, 0);
        curves(static_cast<COlc*>(c1), 1, 9);
        curves(static_cast<COlc*>(NOlm::MOM[3].P()), 3, 0);
    }
    CCoord co;
    for (unsigned k : {0u, 1u, 5u})
        T.coord(&co, NOlm::MOM[k].P(), k);
    T.coord(&co, nullptr, NoIndex);
    for (CRef::TVar v : {CRef::_X, CRef::_FP, CRef::_Z, CRef::_FM})
        T.npar(v);
    if (T.tree_info().empty())
        report("empty text form");
    if (T.depth() > CTree::max_depth)
        report("tree deeper than the limit");
}

// Parses text into a tree that holds a known expression: a failed parse
// must leave it as it was and a second parse must give the same tree; a
// tree that parses is checked by CheckTree. What does not hold goes to
// report.
inline void ParseAndCheck(const std::string& text, const std::function<void(const std::string&)>& report)
{
    CTree T;
    user_xaxparse("2*x+1", &T);
    const std::string before = T.tree_info();
    const int rc = user_xaxparse(text.c_str(), &T);
    if (rc != 0 && rc != -1 && rc != 2)
        report("parse code " + std::to_string(rc));
    if (rc != 0) {
        if (T.tree_info() != before)
            report("failed parse changed the tree");
        return;
    }
    // The scanner carries nothing from one parse into the next.
    CTree again;
    user_xaxparse(")x{", &again);
    if (user_xaxparse(text.c_str(), &again) != 0 || again.tree_info() != T.tree_info())
        report("a second parse gives another tree");
    CheckTree(T, text, report);
}

} // namespace support
