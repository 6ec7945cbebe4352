// curve.cpp: making curve files (cc) and fitting them (cf), with the
// minimiser's callbacks and the checks of curve expressions.
//
// A fit evaluates the curve at every point of a scan for every parameter
// step, Jacobian columns included, so the callback evaluates the whole scan
// at once (CTree::tree_curve_vals) into buffers made before the scan's fit.
// The scans of a curve file are fitted at the same time where the curve
// can be evaluated on its own; their lines are printed in scan order, the
// same as those of one scan after the other.
#include "curve.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "asi.h"
#include "coord.h"
#include "expr.h"
#include "lmmin.h"
#include "olm.h"
#include "parallel.h"
#include "scan.h"

namespace {

using NCurve::CurveUse;

std::string walk(const CTree* t, CurveUse* use);

std::string walk_all(std::initializer_list<const CTree*> trees, CurveUse* use)
{
    for (const CTree* a : trees) {
        if (!a)
            continue;
        std::string why = walk(a, use);
        if (!why.empty())
            return why;
    }
    return "";
}

// The checks of CurveRefusal over the part of a tree that curve evaluation
// evaluates: there x is the curve argument and p<n> a parameter of the
// scan's set; no other datum exists, and the index expressions of a
// reference would be ignored.
std::string walk(const CTree* t, CurveUse* use)
{
    switch (t->typ) {
    case CTree::_VAL: return "";
    case CTree::_MONOP:
    case CTree::_BINOP:
    case CTree::_TEROP: return walk_all({t->arg1.get(), t->arg2.get(), t->arg3.get()}, use);
    case CTree::_OP_T_V: {
        std::string why = walk(t->arg1.get(), use);
        for (size_t n = 0; why.empty() && n < t->varg2->size(); ++n)
            why = walk((*t->varg2)[n].get(), use);
        return why;
    }
    case CTree::_REF: {
        const CRef& r = *t->ref;
        if (r.indexed())
            return "! curve function cannot refer to other files or scans: " + r.ref_info() + "\n";
        if (r.var == CRef::_X) {
            use->x = true;
            return "";
        }
        if (r.var == CRef::_FP) {
            if (r.num >= NCurve::CurveMaxPar)
                return "! curve function has too many parameters: " + r.ref_info() + "\n";
            use->np = std::max(use->np, r.num + 1);
            return "";
        }
        return "! curve function cannot use " + r.ref_info() + "\n";
    }
    case CTree::_FRF: {
        // f[k, j](e): e, k and j are evaluated as curve expressions, too.
        const CRef& r = *t->ref;
        use->frf = true;
        return walk_all({r.tk.get(), r.tj.get(), t->arg1.get()}, use);
    }
    default: return "! curve function cannot be evaluated\n";
    }
}

// Whether curve file c, to become file k, evaluates in every set at the
// first x of the data scan of the same number (0 for an empty scan); a
// failure prints the messages of the evaluation.
bool trial(const COlc& c, unsigned k, const COld& d)
{
    for (unsigned j = 0; j < c.nScan(); ++j) {
        const CGrid& g = d.VS[j].x;
        CContext ctx(const_cast<COlc*>(&c), k, j, 0, 1, g.size() ? g[0] : 0.0);
        double v;
        if (c.T.tree_val(&v, &ctx))
            return false;
    }
    return true;
}

std::unique_ptr<CFitting> the_fitting;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

namespace NCurve {

bool AskExpression(const char* quest, std::string* text, CTree* T)
{
    // The default, hidden, is the empty text.
    *text = sask(quest, kAskDefault | kAskHidden, "");
    if (text->empty())
        return false;
    return parse_expression(*text, T);
}

std::string CurveRefusal(const CTree& T, CurveUse* use)
{
    *use = CurveUse();
    return walk(&T, use);
}

void MakeFitting() { the_fitting = std::make_unique<CFitting>(); }

CFitting& Fitting()
{
    if (!the_fitting)
        MakeFitting();
    return *the_fitting;
}

} // namespace NCurve

// ---------------------------------------------------------------------------
// The minimiser's callbacks

void globalEvaluate(double* par, int m_dat, double* fvec, void* data, int* info)
{
    FitData* fd = static_cast<FitData*>(data);
    COlc* fc = fd->fc;
    CCurve& set = fc->VC[fd->j];
    for (size_t q = 0; q < fd->free.size(); ++q)
        set.P[fd->free[q]] = par[q];

    const unsigned m = static_cast<unsigned>(m_dat);
    double* f = fd->f.data();
    unsigned good = m; // the points evaluated before a failure
    if (!fd->pointwise) {
        if (fc->T.tree_curve_vals(&fd->f, fd->x, fc, fd->k, fd->j))
            good = 0;
        f = fd->f.data();
    } else {
        for (unsigned i = 0; i < m; ++i) {
            CContext ctx(fc, fd->k, fd->j, i, 1, fd->x[i]);
            if (fc->T.tree_val(&f[i], &ctx)) {
                good = i;
                break;
            }
        }
    }

    const double* y = fd->fd->VS[fd->j].y.data();
    if (!fc->weight_y_log) {
        for (unsigned i = 0; i < good; ++i)
            fvec[i] = y[i] - f[i];
    } else {
        for (unsigned i = 0; i < good; ++i)
            fvec[i] = (y[i] < 1e-15 || f[i] < 1e-15) ? 0 : std::log(y[i] / f[i]);
    }
    if (good < m) {
        std::fill(fvec + good, fvec + m, kNaN);
        *info = -1;
    }
}

void globalPrintout(int, double*, int, double*, void*, int, int, int) {}

// ---------------------------------------------------------------------------
// cc

void CFitting::Create()
{
    std::string text;
    CTree T;
    if (!NCurve::AskExpression("Fit function ?", &text, &T))
        return;
    CurveUse use;
    const std::string why = NCurve::CurveRefusal(T, &use);
    if (!why.empty()) {
        std::fputs(why.c_str(), stdout);
        return;
    }

    // All curve files are made and tried before any joins the list.
    NOlm::IterateD it;
    std::vector<COlc> made;
    while (COld* d = it()) {
        COlc c(d);
        c.expr = text;
        c.T = T;
        c.name = "fit_" + d->name;
        c.kd = it.SelNo();
        c.weight_y_log = false;
        for (unsigned ip = 0; ip < use.np; ++ip) {
            c.PCo.push_back(CCoord("p" + std::to_string(ip), ""));
            c.Fixed.push_back(0);
        }
        for (const CScan& s : d->VS) {
            CCurve set;
            set.Clear();
            set.z = s.z;
            set.P.assign(use.np, 1.0);
            c.VC.push_back(std::move(set));
        }
        const unsigned k = static_cast<unsigned>(NOlm::MOM.size() + made.size());
        if (use.frf && !trial(c, k, *d)) {
            std::printf("! curve function cannot be evaluated with data file %u\n", c.kd);
            return;
        }
        made.push_back(std::move(c));
    }
    NOlm::SelNew();
    for (COlc& c : made)
        NOlm::OloAdd(std::move(c));
}

// ---------------------------------------------------------------------------
// cf

namespace {

// What the scans of one curve file share while they are fitted: read only
// from the start of the first scan's fit to the end of the last.
struct CurveFit {
    COld* d = nullptr;
    COlc* fc = nullptr;
    unsigned k = 0;             // the curve file's number
    std::vector<unsigned> free; // the free parameters, in increasing order
    bool pointwise = false;     // see FitData
    lm_control_block control{}; // the minimiser's setup
    bool nPrint = false;        // break the line after "[n*m]"
    int metric = 1;             // the quality figure printed
};

// What the fit of one scan leaves for the end of its line.
struct ScanFit {
    std::string text;           // its lines so far, when collected
    lm_control_block control{}; // the minimiser's block after the fit
    std::vector<double> par;    // the free parameters found
};

// Fits scan j of the curve file: prints the start of its line ("%3d
// [npfree*points]", the line break of nPrint) and whatever the evaluation
// prints, through NParallel::Print; writes the parameters found and the
// quality figures into set j, and the minimiser's block and the
// parameters into *out. It touches nothing but set j, so the scans of a
// curve that can be evaluated on its own (no f[..](..), no random numbers)
// may be fitted at the same time, each collecting its text.
void FitScan(const CurveFit& cf, unsigned j, ScanFit* out)
{
    const COld& d = *cf.d;
    CCurve& set = cf.fc->VC[j];
    const CScan& s = d.VS[j];
    const unsigned nd = d.nPts(j);
    const int npfree = static_cast<int>(cf.free.size());
    NParallel::Print("%3d", static_cast<int>(j));
    std::vector<double>& Par = out->par;
    Par.resize(cf.free.size());
    for (size_t q = 0; q < Par.size(); ++q)
        Par[q] = set.P[cf.free[q]];
    NParallel::Print(" [%d*%d]", npfree, static_cast<int>(nd));
    if (cf.nPrint)
        NParallel::Print("\n");

    FitData fd;
    fd.fd = cf.d;
    fd.fc = cf.fc;
    fd.k = cf.k;
    fd.j = j;
    fd.free = cf.free;
    fd.pointwise = cf.pointwise;
    s.x.AsVec(&fd.x);
    fd.x.resize(nd);
    fd.f.resize(nd);

    lm_control_block& control = out->control;
    control = cf.control;
    lm_minimize(static_cast<int>(nd), npfree, Par.data(), globalEvaluate, globalPrintout, &fd, &control);
    for (size_t q = 0; q < Par.size(); ++q)
        set.P[cf.free[q]] = Par[q];

    // Quality figures; unset (-1) when the minimiser computed no residuals
    // or they are not numbers.
    set.Quality[0] = control.info;
    const double chi2 = control.fnorm * control.fnorm;
    if (control.info == 0 || control.info == 9 || !std::isfinite(chi2)) {
        set.Quality[1] = -1.0;
        set.Quality[2] = -1.0;
    } else {
        double S1 = 0, S2 = 0;
        for (unsigned i = 0; i < nd; ++i) {
            S1 += s.y[i];
            S2 += s.y[i] * s.y[i];
        }
        const double D = S2 - S1 * S1 / nd;
        set.Quality[1] = D == 0 ? -1.0 : 1 - chi2 / D;
        set.Quality[2] = chi2 / nd;
    }
}

// The end of scan j's line: " %4d" with the evaluations, the parameters,
// the quality figure and the status. The scans share one minimiser's block
// as they are fitted one after the other, so where the minimiser got no
// memory (status 9, which leaves the count as it was) the count is that of
// the scan before, *nfev, which is then updated.
void ScanLine(const CurveFit& cf, unsigned j, const ScanFit& r, int* nfev)
{
    if (r.control.info != 9)
        *nfev = r.control.nfev;
    std::printf(" %4d", *nfev);
    for (double p : r.par)
        std::printf(" %12g", p);
    const CCurve& set = cf.fc->VC[j];
    const int info = r.control.info >= 0 && r.control.info <= 10 ? r.control.info : 0;
    std::printf(" (%9.7g)%s\n", set.Quality[cf.metric == 2 ? 2 : 1], lm_shortmsg[info]);
}

// Fits every scan of the curve file and prints their lines in scan order:
// at the same time when its curve can be evaluated on its own, each scan's
// lines printed as soon as the scans before it are done.
void FitScans(const CurveFit& cf)
{
    const unsigned nj = cf.fc->nScan();
    int nfev = 0;
    const bool apart = !cf.pointwise && !cf.fc->T.draws_random() && nj > 1 && NParallel::Threads() > 1;
    if (!apart) {
        ScanFit r;
        for (unsigned j = 0; j < nj; ++j) {
            FitScan(cf, j, &r);
            ScanLine(cf, j, r, &nfev);
        }
        return;
    }
    std::vector<ScanFit> fits(nj);
    NParallel::ForEachInOrder(
        nj,
        [&](std::size_t j) {
            NParallel::Collect into(&fits[j].text);
            FitScan(cf, static_cast<unsigned>(j), &fits[j]);
        },
        [&](std::size_t j) {
            std::fwrite(fits[j].text.data(), 1, fits[j].text.size(), stdout);
            ScanLine(cf, static_cast<unsigned>(j), fits[j], &nfev);
            fits[j] = ScanFit();
        });
}

} // namespace

void CFitting::Fit()
{
    NOlm::IterateC it;
    while (COlc* fc = it()) {
        CurveFit cf;
        cf.k = it.SelNo();

        // The answer is kept at once, before it is checked; a negative one
        // names no file, and one that names none offers no default.
        const char* quest = "Fit data file no.";
        const bool def = fc->kdValid() && fc->kd <= static_cast<unsigned>(INT_MAX);
        const int ans = def ? iask(quest, static_cast<int>(fc->kd)) : iask(quest);
        const unsigned kd = ans < 0 ? COlc::kdNone : static_cast<unsigned>(ans);
        if (kd != fc->kd) {
            fc->kd = kd;
            NOlm::Changed(fc);
        }

        COld* d = kd < NOlm::MOM.size() ? NOlm::MOM[kd].D() : nullptr;
        if (!d) {
            std::printf("! is not a data file\n");
            return;
        }
        if (d->nScan() != fc->nScan()) {
            std::printf("! data file and curve file have different number of scans\n");
            return;
        }
        CurveUse use;
        const std::string why = NCurve::CurveRefusal(fc->T, &use);
        if (!why.empty()) {
            std::fputs(why.c_str(), stdout);
            return;
        }
        if (!use.x) {
            std::printf("! function must depend on x\n");
            return;
        }
        for (unsigned ip = 0; ip < use.np && ip < fc->Fixed.size(); ++ip)
            if (fc->Fixed[ip] == 0)
                cf.free.push_back(ip);
        if (cf.free.empty()) {
            std::printf("! function must depend on some free p-parameters\n");
            return;
        }

        cf.fc = fc;
        cf.d = d;
        cf.pointwise = use.frf;
        lm_initialize_control(&cf.control);
        cf.control.epsilon = Epsilon;
        cf.control.stepbound = Factor;
        cf.control.maxcall = nCall;
        cf.nPrint = nPrint != 0;
        cf.metric = mFitMetric;

        if (fc->nScan() > 0)
            NOlm::Changed(fc);
        FitScans(cf);
    }
}
