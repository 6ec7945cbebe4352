// expr_vals.cpp: evaluation of an expression tree over a whole scan.
#include "expr.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "func.h"
#include "grid.h"
#include "olm.h"
#include "scan.h"

//
// The tree is walked once per block of points; every node runs one loop over
// the block into a buffer of a workspace that is reused from call to call.
// Only trees whose evaluation cannot fail at any point of the scan take this
// road (checked once beforehand); the others, and trees that draw random
// numbers (whose order of drawing must stay that of the point loop), are
// evaluated point by point, which also prints any failure as the point loop
// does.

namespace {

constexpr unsigned kBlock = 256;

// What the leaves read from.
struct ScanSource {
    bool curve = false;
    const COld* d = nullptr;     // data mode
    const COlc* c = nullptr;     // curve mode
    const CScan* scan = nullptr; // data mode: scan j
    const double* xargs = nullptr;
    unsigned k = NoIndex, j = NoIndex;
};

bool uses_random(const CTree* t)
{
    if (t->fun && t->fun->fun2 == &func_ran) return true;
    for (const CTree* a : {t->arg1.get(), t->arg2.get(), t->arg3.get()})
        if (a && uses_random(a)) return true;
    if (t->varg2)
        for (const auto& e : *t->varg2)
            if (uses_random(e.get())) return true;
    return false;
}

// Whether every point 0 .. n-1 evaluates without failure, and the leaves can
// be read directly.
bool vec_ok(const CTree* t, const ScanSource& s, unsigned n)
{
    switch (t->typ) {
    case CTree::_VAL: return true;
    case CTree::_MONOP: return vec_ok(t->arg1.get(), s, n);
    case CTree::_BINOP: return vec_ok(t->arg1.get(), s, n) && vec_ok(t->arg2.get(), s, n);
    case CTree::_TEROP:
        return vec_ok(t->arg1.get(), s, n) && vec_ok(t->arg2.get(), s, n) &&
               vec_ok(t->arg3.get(), s, n);
    case CTree::_OP_T_V:
        if (!vec_ok(t->arg1.get(), s, n)) return false;
        for (const auto& e : *t->varg2)
            if (!vec_ok(e.get(), s, n)) return false;
        return true;
    case CTree::_REF: {
        const CRef& r = *t->ref;
        if (s.curve) {
            if (r.var == CRef::_X) return true;
            return r.var == CRef::_FP && s.c && s.j < s.c->nScan() &&
                   r.num < s.c->VC[s.j].P.size();
        }
        if (r.indexed()) return false;
        switch (r.var) {
        case CRef::_K:
        case CRef::_J:
        case CRef::_I:
        case CRef::_NJ: return true;
        case CRef::_X:
        case CRef::_Y: return s.scan && n <= s.scan->size();
        case CRef::_NI: return s.scan != nullptr;
        case CRef::_Z: return s.scan && r.num < s.d->nZ() && r.num < s.scan->z.size();
        default: return false;
        }
    }
    default: return false;
    }
}

class ScanEval {
  public:
    ScanEval(const ScanSource& src, std::vector<double>* work) : s(src), ws(work) {}

    // Values of t at the points i0 .. i0+n-1 into out; scratch from level on.
    void eval(const CTree* t, unsigned i0, unsigned n, double* out, size_t level)
    {
        switch (t->typ) {
        case CTree::_VAL: std::fill(out, out + n, t->val); return;
        case CTree::_REF: leaf(*t->ref, i0, n, out); return;
        case CTree::_MONOP: {
            eval(t->arg1.get(), i0, n, out, level);
            func_fun1 f = t->fun->fun1;
            if (f == &func_neg)
                for (unsigned q = 0; q < n; ++q) out[q] = -out[q];
            else
                for (unsigned q = 0; q < n; ++q) out[q] = f(out[q]);
            return;
        }
        case CTree::_BINOP: {
            eval(t->arg1.get(), i0, n, out, level);
            double* b = buf(level);
            eval(t->arg2.get(), i0, n, b, level + 1);
            func_fun2 f = t->fun->fun2;
            if (f == &func_add)
                for (unsigned q = 0; q < n; ++q) out[q] = out[q] + b[q];
            else if (f == &func_sub)
                for (unsigned q = 0; q < n; ++q) out[q] = out[q] - b[q];
            else if (f == &func_mul)
                for (unsigned q = 0; q < n; ++q) out[q] = out[q] * b[q];
            else
                for (unsigned q = 0; q < n; ++q) out[q] = f(out[q], b[q]);
            return;
        }
        case CTree::_TEROP: {
            eval(t->arg1.get(), i0, n, out, level);
            double* b = buf(level);
            eval(t->arg2.get(), i0, n, b, level + 1);
            double* c = buf(level + 1);
            eval(t->arg3.get(), i0, n, c, level + 2);
            func_fun3 f = t->fun->fun3;
            for (unsigned q = 0; q < n; ++q) out[q] = f(out[q], b[q], c[q]);
            return;
        }
        case CTree::_OP_T_V: {
            eval(t->arg1.get(), i0, n, out, level);
            const VCTree& el = *t->varg2;
            std::vector<double> vals(el.size() * n);
            for (size_t m = 0; m < el.size(); ++m) {
                double* b = buf(level);
                eval(el[m].get(), i0, n, b, level + 1);
                for (unsigned q = 0; q < n; ++q) vals[q * el.size() + m] = b[q];
            }
            std::vector<double> list(el.size());
            for (unsigned q = 0; q < n; ++q) {
                std::copy(vals.begin() + q * el.size(), vals.begin() + (q + 1) * el.size(),
                          list.begin());
                out[q] = t->fun->fun2tv(out[q], list);
            }
            return;
        }
        default: return; // excluded by vec_ok
        }
    }

  private:
    const ScanSource& s;
    std::vector<double>* ws;

    // Scratch block of a level; the workspace is sized for the whole tree
    // beforehand (a node takes at most two levels), so no pointer moves.
    double* buf(size_t level) { return ws->data() + level * kBlock; }

    void leaf(const CRef& r, unsigned i0, unsigned n, double* out)
    {
        if (s.curve) {
            if (r.var == CRef::_X)
                std::copy(s.xargs + i0, s.xargs + i0 + n, out);
            else
                std::fill(out, out + n, s.c->VC[s.j].P[r.num]);
            return;
        }
        switch (r.var) {
        case CRef::_X: {
            const CGrid& g = s.scan->x;
            if (g.kind == CGrid::_VEC)
                std::copy(g.v.data() + i0, g.v.data() + i0 + n, out);
            else
                for (unsigned q = 0; q < n; ++q) out[q] = g[i0 + q];
            return;
        }
        case CRef::_Y: std::copy(s.scan->y.data() + i0, s.scan->y.data() + i0 + n, out); return;
        case CRef::_I:
            for (unsigned q = 0; q < n; ++q) out[q] = static_cast<double>(i0 + q);
            return;
        case CRef::_K: std::fill(out, out + n, static_cast<double>(s.k)); return;
        case CRef::_J: std::fill(out, out + n, static_cast<double>(s.j)); return;
        case CRef::_NJ: std::fill(out, out + n, static_cast<double>(s.d->nScan())); return;
        case CRef::_NI: std::fill(out, out + n, static_cast<double>(s.scan->size())); return;
        case CRef::_Z: std::fill(out, out + n, s.scan->z[r.num]); return;
        default: return; // excluded by vec_ok
        }
    }
};

std::vector<double>& workspace()
{
    static std::vector<double> ws;
    return ws;
}

void run_blocks(const CTree* t, const ScanSource& s, unsigned n, std::vector<double>* ret)
{
    ret->resize(n);
    // The workspace is held aside while in use, so that a nested whole-scan
    // evaluation could not overwrite it.
    std::vector<double> ws = std::move(workspace());
    size_t need = (2 * static_cast<size_t>(t->depth()) + 2) * kBlock;
    if (ws.size() < need) ws.resize(need);
    ScanEval ev(s, &ws);
    for (unsigned i0 = 0; i0 < n; i0 += kBlock) {
        unsigned len = std::min(kBlock, n - i0);
        ev.eval(t, i0, len, ret->data() + i0, 0);
    }
    workspace() = std::move(ws);
}

} // namespace

int CTree::tree_vals(std::vector<double>* ret, COlo* f, unsigned k, unsigned j, unsigned n,
                     bool quiet) const
{
    ret->clear();
    if (n == 0) return 0;
    ScanSource s;
    s.d = dynamic_cast<const COld*>(f);
    s.k = k;
    s.j = j;
    if (s.d && j < s.d->nScan()) s.scan = &s.d->VS[j];
    if (s.d && typ != _NOTREE && depth() <= max_eval_depth && !uses_random(this) &&
        vec_ok(this, s, n)) {
        run_blocks(this, s, n, ret);
        return 0;
    }
    ret->reserve(n);
    CContext ctx(f, k, j, 0, 0, 0.0);
    ctx.quiet = quiet;
    for (unsigned i = 0; i < n; ++i) {
        ctx.i = i;
        double v;
        if (tree_val(&v, &ctx)) return -1;
        ret->push_back(v);
    }
    return 0;
}

int CTree::tree_curve_vals(std::vector<double>* ret, const std::vector<double>& xargs, COlc* fc,
                           unsigned k, unsigned j) const
{
    ret->clear();
    unsigned n = static_cast<unsigned>(xargs.size());
    if (n == 0) return 0;
    ScanSource s;
    s.curve = true;
    s.c = fc;
    s.xargs = xargs.data();
    s.k = k;
    s.j = j;
    if (typ != _NOTREE && depth() <= max_eval_depth && !uses_random(this) &&
        vec_ok(this, s, n)) {
        run_blocks(this, s, n, ret);
        return 0;
    }
    ret->resize(n);
    int res = 0;
    for (unsigned i = 0; i < n; ++i) {
        CContext ctx(fc, k, j, i, 1, xargs[i]);
        double v;
        if (tree_val(&v, &ctx)) {
            v = 0;
            res = -1;
        }
        (*ret)[i] = v;
    }
    return res;
}
