// Fuzz target: the expression parser and evaluator.
//
// The input is one expression. It is parsed into a tree that holds another
// expression; a failed parse must leave that tree alone. A parsed tree is
// evaluated over a small fixed registry (data files with and without scans
// and points, curve files that refer to each other) in data and curve mode,
// per point and over whole scans; the two ways must agree, and so must a
// copy of the tree.
#include <cmath>
#include <string>
#include <vector>

#include "expr.h"
#include "fuzz_support.h"
#include "olm.h"
#include "rng.h"

namespace {

// The online files the expressions refer to.
void MakeFiles()
{
    fuzz::ResetRegistry();
    COld d;  // 0: two scans of 5 and 3 points, two z coordinates, an r parameter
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
            c.PCo.push_back(CCoord("p" + std::to_string(p), ""));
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
    curve("p0*x+p1", 2, 2);     // 1
    curve("f[2](x)+p0", 1, 1);  // 2: applies itself
    curve("f[4](x)", 1, 1);     // 3: and 4 apply each other
    curve("f[3,0](x)*p0", 1, 1);
    COld none;  // 5: no scans
    NOlm::OloAdd(&none);
    COld empty;  // 6: one scan without points
    empty.VS.resize(1);
    NOlm::OloAdd(&empty);
}

void CheckScan(const CTree& T, COlo* f, unsigned k, unsigned j, unsigned n)
{
    std::vector<double> all;
    const int rc = T.tree_vals(&all, f, k, j, n);
    std::vector<double> loop;
    int lrc = 0;
    for (unsigned i = 0; i < n; ++i) {
        double v;
        if (T.tree_val(&v, f, k, j, i)) {
            lrc = -1;
            break;
        }
        loop.push_back(v);
    }
    if (rc != lrc || all.size() != loop.size())
        fuzz::Fail("tree_vals differs from the point loop in scan " + std::to_string(j));
    for (std::size_t m = 0; m < all.size(); ++m)
        if (!roundtrip::SameBits(all[m], loop[m]))
            fuzz::Fail("tree_vals value differs at point " + std::to_string(m));
}

void CheckCurve(const CTree& T, COlc* fc, unsigned k, unsigned j)
{
    const std::vector<double> xs = {0, 1, -2.5, NAN, HUGE_VAL, 1e308};
    std::vector<double> all;
    const int rc = T.tree_curve_vals(&all, xs, fc, k, j);
    if (all.size() != xs.size())
        fuzz::Fail("tree_curve_vals gives a value count other than the x count");
    int lrc = 0;
    for (unsigned i = 0; i < xs.size(); ++i) {
        CContext ctx(fc, k, j, i, 1, xs[i]);
        double v;
        if (T.tree_val(&v, &ctx)) {
            lrc = -1;
            v = 0;
        }
        if (!roundtrip::SameBits(v, all[i]) || !roundtrip::SameBits(T.tree_curve_val(xs[i], fc, k, j, i), v))
            fuzz::Fail("tree_curve_vals differs from the point loop at x " + std::to_string(xs[i]));
    }
    if (rc != lrc)
        fuzz::Fail("tree_curve_vals code differs from the point loop");
}

void Check(const CTree& T, bool random)
{
    COlo* d0 = NOlm::MOM[0].P();
    COlo* c1 = NOlm::MOM[1].P();
    const CContext contexts[] = {
        {nullptr, NoIndex, NoIndex, NoIndex, 0, 0},
        {d0, 0, 0, 0, 0, 0},
        {d0, 0, 1, 2, 0, 0},
        {d0, 0, 0, 5, 0, 0},
        {d0, 0, 2, 0, 0, 0},
        {d0, 0, 0, NoIndex, 0, 0},
        {NOlm::MOM[5].P(), 5, 0, 0, 0, 0},
        {NOlm::MOM[6].P(), 6, 0, 0, 0, 0},
        {c1, 1, 1, 0, 1, 2.5},
        {c1, 1, 7, 0, 1, 2.5},
        {NOlm::MOM[2].P(), 2, 0, 0, 1, 1},
    };
    const CTree copy(T);
    for (const CContext& c : contexts) {
        CContext ctx = c, ctx2 = c;
        double v = 0.125, w = 0.125;
        const int rc = T.tree_val(&v, &ctx);
        if (rc != 0 && rc != -1)
            fuzz::Fail("tree_val code " + std::to_string(rc));
        if (rc != 0 && v != 0.125)
            fuzz::Fail("a failed evaluation wrote its value");
        const int rc2 = copy.tree_val(&w, &ctx2);
        if (!random && (rc2 != rc || (rc == 0 && !roundtrip::SameBits(v, w))))
            fuzz::Fail("the copy evaluates differently");
        unsigned u = 7;
        const int ru = T.tree_uival(&u, &ctx);
        if (ru != 0 && ru != -1)
            fuzz::Fail("tree_uival code " + std::to_string(ru));
    }
    if (!random) {
        CheckScan(T, d0, 0, 0, 5);
        CheckScan(T, d0, 0, 1, 3);
        CheckScan(T, d0, 0, 4, 2);
        CheckCurve(T, static_cast<COlc*>(c1), 1, 0);
        CheckCurve(T, static_cast<COlc*>(c1), 1, 9);
        CheckCurve(T, static_cast<COlc*>(NOlm::MOM[3].P()), 3, 0);
    }
    CCoord co;
    for (unsigned k : {0u, 1u, 5u})
        T.coord(&co, NOlm::MOM[k].P(), k);
    T.coord(&co, nullptr, NoIndex);
    for (CRef::TVar v : {CRef::_X, CRef::_FP, CRef::_Z, CRef::_FM})
        T.npar(v);
    if (T.tree_info().empty())
        fuzz::Fail("empty text form of a tree");
    if (T.depth() > CTree::max_depth)
        fuzz::Fail("a tree deeper than the limit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SetUpOnce();
    fuzz::Silence quiet;
    if (NOlm::MOM.size() != 7)
        MakeFiles();
    NRNG::init();  // the same random numbers in every run
    const std::string text(reinterpret_cast<const char*>(data), size);

    CTree T;
    user_xaxparse("2*x+1", &T);
    const std::string before = T.tree_info();
    const int rc = user_xaxparse(text.c_str(), &T);
    if (rc != 0 && rc != -1 && rc != 2)
        fuzz::Fail("parse code " + std::to_string(rc));
    if (rc != 0) {
        if (T.tree_info() != before)
            fuzz::Fail("a failed parse changed the tree");
        return 0;
    }
    // The scanner carries nothing from one parse into the next.
    CTree again;
    user_xaxparse(")x{", &again);
    if (user_xaxparse(text.c_str(), &again) != 0 || again.tree_info() != T.tree_info())
        fuzz::Fail("a second parse gives another tree");
    Check(T, text.find("ran") != std::string::npos);
    return 0;
}
