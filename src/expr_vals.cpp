// expr_vals.cpp: evaluation of an expression tree over a whole scan.
//
// The tree is walked once per block of points; every node runs one loop over
// the block. A node's values are read where they are (the x and y values of
// the scan, the curve arguments) or written into a block of a workspace that
// is reused from call to call; values that are the same at every point (a
// number, z, k, j, nj, ni, a curve parameter) enter the loop of their node
// as one number. Only trees whose evaluation cannot fail at any point of the
// scan take this road (checked once beforehand); the others, and trees that
// draw random numbers (whose order of drawing must stay that of the point
// loop), are evaluated point by point, which also prints any failure as the
// point loop does. Both roads give the same numbers, bit for bit: every node
// applies the same operation of the function registry to the same operands.
//
// Since every point of the block road is independent of the others and
// nothing on it can fail or print, a long scan is cut into pieces that run
// at the same time (NParallel), each with the workspace of its thread; the
// values are those of one piece. The point-by-point road keeps its order.
#include "expr.h"

#include <algorithm>
#include <cstdio>
#include <type_traits>
#include <vector>

#include "func.h"
#include "grid.h"
#include "olm.h"
#include "parallel.h"
#include "scan.h"

namespace {

// Points per block: the blocks of a tree stay in the first-level cache.
constexpr unsigned kBlock = 256;
// Points per piece at the least, a whole number of blocks: below it the
// start of a piece on another thread costs more than it gains. Up to
// kShares pieces per thread, so that a thread that the system holds back
// (on a busy machine) leaves its share to the others.
constexpr unsigned kMinPiece = 128 * kBlock;
constexpr unsigned kShares = 4;

// What the leaves read from.
struct ScanSource {
    bool curve = false;
    const COld* d = nullptr;     // data mode
    const COlc* c = nullptr;     // curve mode
    const CScan* scan = nullptr; // data mode: scan j
    const double* xargs = nullptr;
    unsigned k = NoIndex, j = NoIndex;
};

// Whether every point 0 .. n-1 evaluates without failure, and the leaves can
// be read directly.
bool vec_ok(const CTree* t, const ScanSource& s, unsigned n)
{
    switch (t->typ) {
    case CTree::_VAL: return true;
    case CTree::_MONOP: return vec_ok(t->arg1.get(), s, n);
    case CTree::_BINOP: return vec_ok(t->arg1.get(), s, n) && vec_ok(t->arg2.get(), s, n);
    case CTree::_TEROP:
        return vec_ok(t->arg1.get(), s, n) && vec_ok(t->arg2.get(), s, n) && vec_ok(t->arg3.get(), s, n);
    case CTree::_OP_T_V:
        if (!vec_ok(t->arg1.get(), s, n))
            return false;
        for (const auto& e : *t->varg2)
            if (!vec_ok(e.get(), s, n))
                return false;
        return true;
    case CTree::_REF: {
        const CRef& r = *t->ref;
        if (s.curve) {
            if (r.var == CRef::_X)
                return true;
            return r.var == CRef::_FP && s.c && s.j < s.c->nScan() && r.num < s.c->VC[s.j].P.size();
        }
        if (r.indexed())
            return false;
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

// The operands of a loop: values of the block, or one value for all.
struct Block {
    const double* p;
    double operator[](unsigned q) const { return p[q]; }
};
struct Same {
    double v;
    double operator[](unsigned) const { return v; }
};

// out = f(a, b) over the block; the arithmetic of the registry's most used
// entries is written out so that it runs without a call per point.
template <class A, class B> void binary(func_fun2 f, A a, B b, unsigned n, double* out)
{
    if (f == &func_add)
        for (unsigned q = 0; q < n; ++q)
            out[q] = a[q] + b[q];
    else if (f == &func_sub)
        for (unsigned q = 0; q < n; ++q)
            out[q] = a[q] - b[q];
    else if (f == &func_mul)
        for (unsigned q = 0; q < n; ++q)
            out[q] = a[q] * b[q];
    else if (f == &func_div)
        for (unsigned q = 0; q < n; ++q)
            out[q] = b[q] == 0 ? 0 : a[q] / b[q];
    else if constexpr (std::is_same_v<B, Same>) {
        // A square is func_pow's product (the same value at every point,
        // NaN included), without the call.
        if (f == &func_pow && b.v == 2)
            for (unsigned q = 0; q < n; ++q)
                out[q] = a[q] * a[q];
        else
            for (unsigned q = 0; q < n; ++q)
                out[q] = f(a[q], b[q]);
    } else
        for (unsigned q = 0; q < n; ++q)
            out[q] = f(a[q], b[q]);
}

// What a whole-scan evaluation works in; kept from call to call.
struct Workspace {
    std::vector<double> blocks;             // the node blocks, kBlock each
    std::vector<std::vector<double>> lists; // per level: the lists of an "in" node
    std::vector<double> list;               // the list of one point
};

class ScanEval {
  public:
    // Sizes the workspace for t: a node takes at most two levels, so no
    // block moves while the tree is walked.
    ScanEval(const ScanSource& src, Workspace* work, const CTree* t) : s(src), w(work)
    {
        const size_t levels = 2 * static_cast<size_t>(t->depth()) + 3;
        if (w->blocks.size() < (levels + 1) * kBlock)
            w->blocks.resize((levels + 1) * kBlock);
        if (w->lists.size() < levels)
            w->lists.resize(levels);
    }

    // The values of t at the points i0 .. i0+n-1: in out, or where they are
    // kept (the scan's values, the curve arguments). The blocks from level on
    // serve as scratch; out is none of them.
    const double* eval(const CTree* t, unsigned i0, unsigned n, double* out, size_t level)
    {
        double c;
        if (same(t, &c)) {
            std::fill(out, out + n, c);
            return out;
        }
        switch (t->typ) {
        case CTree::_REF: return leaf(*t->ref, i0, n, out);
        case CTree::_MONOP: {
            const double* a = eval(t->arg1.get(), i0, n, out, level);
            func_fun1 f = t->fun->fun1;
            if (f == &func_neg)
                for (unsigned q = 0; q < n; ++q)
                    out[q] = -a[q];
            else
                for (unsigned q = 0; q < n; ++q)
                    out[q] = f(a[q]);
            return out;
        }
        case CTree::_BINOP: {
            const CTree* x = t->arg1.get();
            const CTree* y = t->arg2.get();
            func_fun2 f = t->fun->fun2;
            double cx, cy;
            if (same(y, &cy)) {
                binary(f, Block{eval(x, i0, n, out, level)}, Same{cy}, n, out);
            } else if (same(x, &cx)) {
                binary(f, Same{cx}, Block{eval(y, i0, n, out, level)}, n, out);
            } else {
                const double* a = eval(x, i0, n, out, level);
                const double* b = eval(y, i0, n, buf(level), level + 1);
                binary(f, Block{a}, Block{b}, n, out);
            }
            return out;
        }
        case CTree::_TEROP: {
            const double* a = eval(t->arg1.get(), i0, n, out, level);
            const double* b = eval(t->arg2.get(), i0, n, buf(level), level + 1);
            const double* c3 = eval(t->arg3.get(), i0, n, buf(level + 1), level + 2);
            func_fun3 f = t->fun->fun3;
            for (unsigned q = 0; q < n; ++q)
                out[q] = f(a[q], b[q], c3[q]);
            return out;
        }
        case CTree::_OP_T_V: {
            const double* a = eval(t->arg1.get(), i0, n, out, level);
            const VCTree& el = *t->varg2;
            const size_t m = el.size();
            // Element by element into a table of n rows of m values.
            std::vector<double>& vals = w->lists[level];
            vals.resize(m * n);
            for (size_t e = 0; e < m; ++e) {
                const double* b = eval(el[e].get(), i0, n, buf(level), level + 1);
                for (unsigned q = 0; q < n; ++q)
                    vals[q * m + e] = b[q];
            }
            std::vector<double>& list = w->list;
            list.resize(m);
            for (unsigned q = 0; q < n; ++q) {
                std::copy(vals.begin() + q * m, vals.begin() + (q + 1) * m, list.begin());
                out[q] = t->fun->fun2tv(a[q], list);
            }
            return out;
        }
        default: return out; // excluded by vec_ok
        }
    }

  private:
    const ScanSource& s;
    Workspace* w;

    double* buf(size_t level) { return w->blocks.data() + (level + 1) * kBlock; }

    // Whether t has one value for the whole scan, and that value.
    bool same(const CTree* t, double* v) const
    {
        if (t->typ == CTree::_VAL) {
            *v = t->val;
            return true;
        }
        if (t->typ != CTree::_REF)
            return false;
        const CRef& r = *t->ref;
        if (s.curve) {
            if (r.var != CRef::_FP)
                return false;
            *v = s.c->VC[s.j].P[r.num];
            return true;
        }
        switch (r.var) {
        case CRef::_K: *v = static_cast<double>(s.k); return true;
        case CRef::_J: *v = static_cast<double>(s.j); return true;
        case CRef::_NJ: *v = static_cast<double>(s.d->nScan()); return true;
        case CRef::_NI: *v = static_cast<double>(s.scan->size()); return true;
        case CRef::_Z: *v = s.scan->z[r.num]; return true;
        default: return false;
        }
    }

    // The leaves whose value changes from point to point.
    const double* leaf(const CRef& r, unsigned i0, unsigned n, double* out) const
    {
        if (s.curve)
            return s.xargs + i0; // x; p<n> is the same at every point
        switch (r.var) {
        case CRef::_X: {
            const CGrid& g = s.scan->x;
            if (g.kind == CGrid::_VEC)
                return g.v.data() + i0;
            for (unsigned q = 0; q < n; ++q)
                out[q] = g[i0 + q];
            return out;
        }
        case CRef::_Y: return s.scan->y.data() + i0;
        case CRef::_I:
            for (unsigned q = 0; q < n; ++q)
                out[q] = static_cast<double>(i0 + q);
            return out;
        default: return out; // excluded by vec_ok
        }
    }
};

Workspace& workspace()
{
    thread_local Workspace ws;
    return ws;
}

// The values of t at the points i0 .. i1-1 into out[i0 .. i1-1], a block at
// a time in this thread's workspace.
void run_range(const CTree* t, const ScanSource& s, unsigned i0, unsigned i1, double* out)
{
    // The workspace is held aside while in use, so that a nested whole-scan
    // evaluation could not overwrite it.
    Workspace ws = std::move(workspace());
    ScanEval ev(s, &ws, t);
    for (unsigned b = i0; b < i1; b += kBlock) {
        const unsigned len = std::min(kBlock, i1 - b);
        const double* v = ev.eval(t, b, len, out + b, 0);
        if (v != out + b)
            std::copy(v, v + len, out + b);
    }
    workspace() = std::move(ws);
}

void run_blocks(const CTree* t, const ScanSource& s, unsigned n, std::vector<double>* ret)
{
    NParallel::Resize(ret, n);
    double* out = ret->data();
    const unsigned pieces = std::min(kShares * NParallel::Threads(), std::max(n / kMinPiece, 1u));
    if (pieces <= 1) {
        run_range(t, s, 0, n, out);
        return;
    }
    // Piece k takes an even share of the blocks.
    const std::size_t blocks = (std::size_t(n) + kBlock - 1) / kBlock;
    auto start = [&](std::size_t k) {
        return static_cast<unsigned>(std::min<std::size_t>(n, blocks * k / pieces * kBlock));
    };
    NParallel::ForEach(pieces, [&](std::size_t k) { run_range(t, s, start(k), start(k + 1), out); });
}

} // namespace

bool CTree::draws_random() const
{
    if (fun && fun->fun2 == &func_ran)
        return true;
    for (const CTree* a : {arg1.get(), arg2.get(), arg3.get()})
        if (a && a->draws_random())
            return true;
    if (varg2)
        for (const auto& e : *varg2)
            if (e->draws_random())
                return true;
    if (ref)
        for (const CTree* a : {ref->tk.get(), ref->tj.get(), ref->ti.get()})
            if (a && a->draws_random())
                return true;
    return false;
}

int CTree::tree_vals(std::vector<double>* ret, COlo* f, unsigned k, unsigned j, unsigned n, bool quiet) const
{
    ret->clear();
    if (n == 0)
        return 0;
    ScanSource s;
    s.d = dynamic_cast<const COld*>(f);
    s.k = k;
    s.j = j;
    if (s.d && j < s.d->nScan())
        s.scan = &s.d->VS[j];
    if (s.d && typ != _NOTREE && depth() <= max_eval_depth && !draws_random() && vec_ok(this, s, n)) {
        run_blocks(this, s, n, ret);
        return 0;
    }
    ret->reserve(n);
    CContext ctx(f, k, j, 0, 0, 0.0);
    ctx.quiet = quiet;
    for (unsigned i = 0; i < n; ++i) {
        ctx.i = i;
        double v;
        if (tree_val(&v, &ctx))
            return -1;
        ret->push_back(v);
    }
    return 0;
}

int CTree::tree_curve_vals(std::vector<double>* ret, const std::vector<double>& xargs, COlc* fc, unsigned k,
                           unsigned j) const
{
    ret->clear();
    unsigned n = static_cast<unsigned>(xargs.size());
    if (n == 0)
        return 0;
    ScanSource s;
    s.curve = true;
    s.c = fc;
    s.xargs = xargs.data();
    s.k = k;
    s.j = j;
    if (typ != _NOTREE && depth() <= max_eval_depth && !draws_random() && vec_ok(this, s, n)) {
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
