// curve_par.cpp: the parameter sets of curve files: ci (to data files), cp
// (listing), cx (fixed flags), cyli/cylg (weighting), cs (fit setup) and the
// op family (parameters from an expression).
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "asi.h"
#include "coord.h"
#include "curve.h"
#include "expr.h"
#include "list.h"
#include "olm.h"
#include "range.h"
#include "scan.h"

namespace {

// The data file of parameter ip of fc over its last z coordinate (nz > 0, at
// least one set): one point per set, a new scan wherever the z coordinate
// before the last changes from one set to the next.
COld ParameterFile(const COlc& fc, unsigned ip)
{
    const unsigned nz = fc.nZ();
    COld out(&fc);
    // The last z coordinate becomes x and leaves the z list, so each scan built below carries nz -
    // 1 z values to match. This needs nz > 0, since back and pop_back have no meaning on an empty
    // list.
    out.xco = out.ZCo.back();
    out.ZCo.pop_back();
    out.yco = fc.PCo[ip];

    // Begins an empty scan with all z values of the given set but the last, which goes into the
    // points as x.
    auto start = [nz](const CCurve& set) {
        CScan s;
        s.z.assign(set.z.begin(), set.z.begin() + (nz - 1));
        return s;
    };
    CScan s = start(fc.VC[0]);
    for (unsigned j = 0; j < fc.nScan(); ++j) {
        const CCurve& set = fc.VC[j];
        s.push_back(set.z[nz - 1], set.P[ip]);
        // The next set is compared before it is reached, so the finished scan is stored and a new
        // one begun with that set's z values. With nz = 2 and sets at z = (1,10), (1,20), (2,10),
        // the first scan gets two points and the second one. With nz = 1 nothing precedes x, and
        // all sets form a single scan.
        if (nz >= 2 && j + 1 < fc.nScan() && fc.VC[j + 1].z[nz - 2] != set.z[nz - 2]) {
            out.VS.push_back(s);
            s = start(fc.VC[j + 1]);
        }
    }
    // The last scan has no following set to close it, so it is stored here.
    out.VS.push_back(s);
    return out;
}

} // namespace

namespace NCurve {
ParAnswers par_answers;
}

// ---------------------------------------------------------------------------
// ci

void CFitting::GetPar()
{
    NOlm::IterateC it;
    // This runs before the return below, so a new selection is started even when no parameter is
    // found.
    NOlm::SelNew();
    unsigned maxpar = 0;
    while (COlc* fc = it())
        maxpar = std::max(maxpar, fc->nPar());
    if (maxpar == 0)
        return;

    CList& parsel = NCurve::par_answers.parsel;
    // Ask writes into the remembered answer itself, so the default is passed as a separate copy.
    const CList def = parsel;
    parsel.Ask("Save which parameters", def, CLimits(0, static_cast<int>(maxpar)));

    // The search for the largest parameter count ran the iterator to its end.
    it.Reset();
    while (COlc* fc = it()) {
        const unsigned nz = fc->nZ();
        std::printf(" savable: %c\n", nz > 0 ? 'y' : 'n');
        // ParameterFile reads set 0 unconditionally, so a file without sets must not get that far.
        if (nz > 0 && fc->nScan() == 0) {
            std::printf("! curve file %u has no parameter sets\n", it.SelNo());
            continue;
        }
        for (unsigned q = 0; q < parsel.n(); ++q) {
            const unsigned ip = parsel.V[q];
            // One list serves all files: with files of 2 and 4 parameters, the answer 3 applies to
            // the second only.
            if (ip >= fc->nPar())
                continue;
            if (nz > 0) {
                NOlm::OloAdd(ParameterFile(*fc, ip));
            } else {
                for (unsigned j = 0; j < fc->nScan(); ++j)
                    std::printf("par%2d of scan%d has value %12g\n", static_cast<int>(ip),
                                static_cast<int>(j), fc->VC[j].P[ip]);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// cp

void CFitting::ShowPar()
{
    std::printf("Fit setup: nCall=%d, nPrint=%d, Factor=%g, Eps=%g\n", nCall, nPrint, Factor, Epsilon);
    NOlm::IterateC it;
    while (COlc* fc = it()) {
        std::printf("curve %d to fit data %d: %s\n", static_cast<int>(it.SelNo()), static_cast<int>(fc->kd),
                    fc->expr.c_str());
        std::printf("weight(ylog)=%d\n", fc->weight_y_log ? 1 : 0);
        // A parameter beyond the end of the flag list is shown as free.
        for (unsigned ip = 0; ip < fc->nPar(); ++ip)
            std::printf("p%2d %s        ", static_cast<int>(ip),
                        ip < fc->Fixed.size() && fc->Fixed[ip] ? "fix" : "   ");
        std::printf("\n");
        for (const CCurve& set : fc->VC) {
            for (double p : set.P)
                std::printf("%12.7g ", p);
            std::printf("\n");
        }
    }
}

// ---------------------------------------------------------------------------
// cx, cx+, cx-

void CFitting::SetFixed(std::string how)
{
    const char* quest;
    if (how == "")
        quest = "toggle fix status of pars";
    else if (how == "+")
        quest = "set fixed pars";
    else if (how == "-")
        quest = "unfix pars";
    else {
        std::printf("ERROR/ unknown option\n");
        return;
    }
    NOlm::IterateC it;
    while (COlc* fc = it()) {
        if (fc->nPar() == 0) {
            std::printf("! curve file %u has no parameters\n", it.SelNo());
            continue;
        }
        CList L;
        // Asked anew for each file because the upper limit is its own last parameter; without
        // parameters that limit would be -1, hence the check above.
        L.Ask(quest, CLimits(0, static_cast<int>(fc->nPar()) - 1));
        for (unsigned q = 0; q < L.n(); ++q) {
            int& flag = fc->Fixed[L.V[q]];
            flag = how == "" ? (flag ? 0 : 1) : how == "+" ? 1 : 0;
        }
        NOlm::Changed(fc);
    }
}

// ---------------------------------------------------------------------------
// cyli, cylg

void CFitting::SetProperties(std::string which)
{
    NOlm::IterateC it;
    while (COlc* fc = it()) {
        // Every word other than "ylg" selects linear weighting.
        fc->weight_y_log = which == "ylg";
        NOlm::Changed(fc);
    }
}

// ---------------------------------------------------------------------------
// csp, csc, csf, cse, csm

void CFitting::SetSetup(std::string which)
{
    if (which == "p") {
        nPrint = iask("Print frequency", nPrint);
    } else if (which == "c") {
        nCall = iask("Max no of calls", nCall);
    } else if (which == "f") {
        Factor = dask("Factor", Factor);
    } else if (which == "e") {
        Epsilon = dask("Epsilon", Epsilon);
    } else if (which == "m") {
        std::printf("Fit metric:\n(1) coefficient of determination\n(2) mean deviation\n");
        mFitMetric = iask_lim("Option", mFitMetric, CLimits(1, 2));
    }
}

// ---------------------------------------------------------------------------
// op<n>

void CFitting::OprPar(std::string llabel)
{
    const CRef lhs(llabel, nullptr, nullptr, nullptr);
    if (lhs.var != CRef::_FP) {
        std::printf("! invalid left-hand side %s\n", llabel.c_str());
        return;
    }
    const unsigned n = lhs.num;

    std::string text;
    CTree T;
    if (!NCurve::AskExpression("Function ?", &text, &T))
        return;

    NOlm::IterateC it;
    while (COlc* fc = it()) {
        // Ends the whole command, not just this file; files earlier in the selection keep their
        // new values.
        if (n >= fc->nPar()) {
            std::printf("! invalid left-hand side: not that many parameters\n");
            return;
        }
        for (unsigned j = 0; j < fc->nScan(); ++j) {
            double v;
            // A nonzero return means there is no value to store; the sets before j stay as already
            // written.
            if (T.tree_val(&v, fc, it.SelNo(), j, NoIndex))
                return;
            fc->VC[j].P[n] = v;
            // Marked after each set, so a failure at a later scan cannot leave altered sets
            // unmarked.
            NOlm::Changed(fc);
        }
    }
}
