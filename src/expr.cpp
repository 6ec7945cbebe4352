// expr.cpp: expression trees and references: construction, deep copy, the
// predicates and text forms, evaluation (per point and over a whole scan)
// and the names and units of results.
#include "expr.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "coord.h"
#include "func.h"
#include "mystd.h"
#include "numread.h"
#include "olm.h"

namespace {

// ---------------------------------------------------------------------------
// Text buffers for the C-string forms: each call takes the next slot, so a
// text stays valid while a message with a few of them is printed.

const char* keep_text(std::string s)
{
    static std::array<std::string, 16> ring;
    static unsigned next = 0;
    std::string& slot = ring[next];
    next = (next + 1) % ring.size();
    slot = std::move(s);
    return slot.c_str();
}

// An unsigned number as the C library's "%u" conversion reads it: leading
// white space and a sign are accepted, a negative number wraps modulo 2^32.
// Digit runs beyond the range give the largest value.
bool read_unsigned(const char* s, unsigned* n) { return NNumRead::TextScan(s).Unsigned(n); }

// ---------------------------------------------------------------------------
// Nesting guards of the evaluation: curve functions may apply each other
// (and themselves) through f[..](..); the evaluation stops with a failure
// instead of exhausting the stack.

constexpr unsigned kMaxEvalDepth = 3 * CTree::max_depth;
constexpr unsigned kMaxCurveDepth = 64;
unsigned eval_depth = 0;
unsigned curve_depth = 0;

class DepthGuard {
  public:
    explicit DepthGuard(unsigned* counter) : c(counter) { ++*c; }
    ~DepthGuard() { --*c; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

  private:
    unsigned* c;
};

// The reference buffer: a number, or for kind f a curve reference.
union RefValue {
    double d;
    CCurveRef c;
    RefValue() : d(0) {}
};

const char* ordinal(int n) { return n == 1 ? "1st" : n == 2 ? "2nd" : "3rd"; }

// Whether an operator node may call f: a function of narg arguments that has
// the handler the node calls; prints why not.
template <class H> bool function_fits(const CFunc* f, int narg, H CFunc::*handler)
{
    if (!f) {
        printf("PROG ERR: Function not found\n");
        return false;
    }
    if (f->narg != narg || !(f->*handler)) {
        printf("PROG ERR: CTree(%d) with conflicting #arg\n", narg);
        return false;
    }
    return true;
}

} // namespace

// ===========================================================================
// CRef

CRef::CRef() = default;

CRef::CRef(std::string text, CTree* tk_in, CTree* tj_in, CTree* ti_in)
    : tk(tk_in), tj(tj_in), ti(ti_in)
{
    const char* s = text.c_str();
    unsigned n = 0;
    if (text.compare(0, 2, "fm") == 0 && read_unsigned(s + 2, &n)) {
        var = _FM;
        num = n;
    } else {
        bool have_c = !text.empty();
        char c = have_c ? s[0] : 0;
        bool have_n = have_c && read_unsigned(s + 1, &n);
        std::string two = text.substr(0, 2);
        if (have_n && c == 'p') {
            var = _FP;
            num = n;
        } else if (have_n && c == 'z') {
            var = _Z;
            num = n;
        } else if (two == "nj") {
            var = _NJ;
        } else if (two == "ni") {
            var = _NI;
        } else if (two == "ak" || two == "aj" || two == "ai") {
            var = two == "ak" ? _AK : two == "aj" ? _AJ : _AI;
            unsigned m = 0;
            num = read_unsigned(s + 2, &m) ? m : 0;
        } else if (have_c && !have_n) {
            switch (c) {
            case 'x': var = _X; break;
            case 'y': var = _Y; break;
            case 'f': var = _FC; break;
            case 'k': var = _K; break;
            case 'j': var = _J; break;
            case 'i': var = _I; break;
            default: var = _NOREF; break;
            }
        } else {
            var = _NOREF;
        }
    }
    if (isindex() && indexed()) {
        printf("! invalid cross reference: index cannot be indexed\n");
        var = _NOREF;
    }
}

CRef::CRef(const CRef& o) { *this = o; }

CRef& CRef::operator=(const CRef& o)
{
    if (this == &o) return *this;
    // Copies first: o may lie inside one of the trees replaced here.
    auto copy = [](const std::unique_ptr<CTree>& t) {
        return t ? std::make_unique<CTree>(*t) : nullptr;
    };
    auto k = copy(o.tk), j = copy(o.tj), i = copy(o.ti);
    var = o.var;
    num = o.num;
    tk = std::move(k);
    tj = std::move(j);
    ti = std::move(i);
    return *this;
}

CRef::~CRef() = default;

bool CRef::scanwise() const
{
    return pointwise() || var == _Z || var == _FP || var == _FM || var == _J || var == _NI ||
           var == _AJ || var == _FC;
}

bool CRef::incurvefile() const
{
    return (unspecific() && !pointwise()) || var == _FC || var == _FP || var == _FM ||
           var == _Z;
}

std::string CRef::ref_info() const
{
    std::string s;
    switch (var) {
    case _X: s = "x"; break;
    case _Y: s = "y"; break;
    case _Z: s = "z"; break;
    case _FC: s = "f"; break;
    case _FP: s = "p"; break;
    case _FM: s = "fm"; break;
    case _K: s = "k"; break;
    case _J: s = "j"; break;
    case _I: s = "i"; break;
    case _NJ: s = "nj"; break;
    case _NI: s = "ni"; break;
    default: s = "?"; break;
    }
    if (numbered()) s += strg(num);
    return s;
}

const char* CRef::ref_cstr() const { return keep_text(ref_info()); }

int CRef::ref_val(void* ret, CContext* ctx) const
{
    // Index kinds: the context's numbers.
    if (isindex()) {
        unsigned v = var == _K ? ctx->k : var == _J ? ctx->j : ctx->i;
        *static_cast<double*>(ret) = v;
        return 0;
    }

    unsigned i = ctx->i;
    if (ti) {
        if (!pointwise()) {
            printf("! index i incompatible with ref %s\n", ref_cstr());
            return -1;
        }
        if (ti->tree_uival(&i, ctx)) {
            printf("! could not eval index i=%s\n", ti->tree_cstr());
            return -1;
        }
    }
    unsigned j = ctx->j;
    if (tj) {
        if (!scanwise()) {
            printf("! index j incompatible with ref %s\n", ref_cstr());
            return -1;
        }
        if (tj->tree_uival(&j, ctx)) {
            printf("! could not eval index j=%s\n", tj->tree_cstr());
            return -1;
        }
    }
    COlo* file = ctx->f;
    if (tk) {
        unsigned k;
        if (tk->tree_uival(&k, ctx)) {
            printf("! could not eval index k=%s\n", tk->tree_cstr());
            return -1;
        }
        if (k >= NOlm::MOM.size()) {
            printf("! file index %u invalid, maximum is %u\n", k,
                   static_cast<unsigned>(NOlm::MOM.size() - 1));
            return -1;
        }
        file = NOlm::MOM[k].P();
    }

    COld* d = dynamic_cast<COld*>(file);
    COlc* c = d ? nullptr : dynamic_cast<COlc*>(file);
    if (!d && !c) {
        printf("! ref where not referring to a file\n");
        return -1;
    }
    if (pointwise() && i == NoIndex) {
        printf("! ref(point) out of context\n");
        return -1;
    }
    if (scanwise() && j == NoIndex) {
        printf("! ref(scan) out of context\n");
        return -1;
    }

    double* out = static_cast<double*>(ret);
    if (d) {
        if (!indatafile()) {
            printf("! ref not allowed in data file\n");
            return -1;
        }
        if (scanwise() && j >= d->nScan()) {
            printf("! ref(scan) out of range\n");
            return -1;
        }
        if (pointwise() && i >= d->VS[j].size()) {
            printf("! ref(point) out of range\n");
            return -1;
        }
        switch (var) {
        case _X: *out = d->VS[j].x[i]; return 0;
        case _Y: *out = d->VS[j].y[i]; return 0;
        case _Z:
            if (num >= d->nZ() || num >= d->VS[j].z.size()) {
                printf("!!! invalid z ref(%s) in data file\n", ref_cstr());
                return -2;
            }
            *out = d->VS[j].z[num];
            return 0;
        case _NJ: *out = d->nScan(); return 0;
        case _NI: *out = d->VS[j].size(); return 0;
        default: printf("!!! invalid ref(%s) in data file\n", ref_cstr()); return -2;
        }
    }

    if (!incurvefile()) {
        printf("! ref not allowed in curve file\n");
        return -1;
    }
    if (scanwise() && j >= c->nScan()) {
        printf("! ref(scan) out of range\n");
        return -1;
    }
    switch (var) {
    case _Z:
        if (num >= c->nZ() || num >= c->VC[j].z.size()) {
            printf("!!! invalid z ref(%s) in curve file\n", ref_cstr());
            return -2;
        }
        *out = c->VC[j].z[num];
        return 0;
    case _FC: {
        CCurveRef* cr = static_cast<CCurveRef*>(ret);
        cr->fc = c;
        cr->j = j;
        return 0;
    }
    case _FP:
        if (num >= c->nPar() || num >= c->VC[j].P.size()) {
            printf("!!! invalid p ref(%s) in curve file\n", ref_cstr());
            return -2;
        }
        *out = c->VC[j].P[num];
        return 0;
    case _FM:
        if (num > 2) {
            printf("!!! invalid fm ref(%s) in curve file\n", ref_cstr());
            return -2;
        }
        *out = c->VC[j].Quality[num];
        return 0;
    case _NJ: *out = c->nScan(); return 0;
    default: printf("!!! invalid Ref(%s) in curve file\n", ref_cstr()); return -2;
    }
}

int CRef::coord(CCoord* ret, COlo* f, unsigned k) const
{
    COlo* file = f;
    if (tk) {
        CContext ctx(f, k, 0, 0, 0, 0.0);
        unsigned kk;
        if (tk->tree_uival(&kk, &ctx)) {
            printf("! could not eval index k=%s\n", tk->tree_cstr());
            return -1;
        }
        if (kk >= NOlm::MOM.size()) {
            printf("! file index %u invalid, maximum is %u\n", kk,
                   static_cast<unsigned>(NOlm::MOM.size() - 1));
            return -1;
        }
        k = kk;
        file = NOlm::MOM[kk].P();
    }
    COld* d = dynamic_cast<COld*>(file);
    COlc* c = d ? nullptr : dynamic_cast<COlc*>(file);
    if (!d && !c) {
        printf("! ref where not refering to a file\n");
        return -1;
    }
    if (isindex()) {
        *ret = CCoord(var == _J ? "j" : var == _K ? "k" : "i", "");
        return 0;
    }
    if (d) {
        if (!indatafile()) {
            printf("! coord ref %s not allowed in data file %i\n", ref_cstr(), static_cast<int>(k));
            return -1;
        }
        switch (var) {
        case _X: *ret = d->xco; return 0;
        case _Y: *ret = d->yco; return 0;
        case _Z:
            if (num >= d->nZ()) {
                printf("! z%u undefined\n", num);
                return -1;
            }
            *ret = d->ZCo[num];
            return 0;
        case _NJ: *ret = CCoord("#scans", ""); return 0;
        case _NI: *ret = CCoord("#entries", ""); return 0;
        default: printf("!!! coord data:ref(%s) nyi\n", ref_cstr()); return -2;
        }
    }
    if (!incurvefile()) {
        printf("! coord ref %s not allowed in curve file\n", ref_cstr());
        return -1;
    }
    switch (var) {
    case _Z:
        if (num >= c->nZ()) {
            printf("! z%u undefined\n", num);
            return -1;
        }
        *ret = c->ZCo[num];
        return 0;
    case _FC: *ret = CCoord("function", ""); return 0;
    case _FP:
        if (num >= c->nPar()) {
            printf("! p%u undefined\n", num);
            return -1;
        }
        *ret = c->PCo[num];
        return 0;
    case _FM: *ret = CCoord("fit_quality_indicator_" + strg(num), ""); return 0;
    case _NJ: *ret = CCoord("#scans", ""); return 0;
    default: printf("!!! coord curv:ref(%s) nyi\n", ref_cstr()); return -2;
    }
}

// ===========================================================================
// CTree: construction, copy, release

CTree::CTree() = default;

CTree::CTree(double v) : typ(_VAL), val(v) {}

CTree::CTree(CRef* r) : typ(_REF), ref(r) { set_depth(); }

CTree::CTree(CRef* r, CTree* a1) : typ(_FRF), arg1(a1), ref(r) { set_depth(); }

CTree::CTree(CFunc* f, CTree* a1) : typ(_MONOP), fun(f), arg1(a1)
{
    if (!function_fits(f, 1, &CFunc::fun1))
        typ = _NOTREE;
    set_depth();
}

CTree::CTree(CFunc* f, CTree* a1, CTree* a2) : typ(_BINOP), fun(f), arg1(a1), arg2(a2)
{
    if (!function_fits(f, 2, &CFunc::fun2))
        typ = _NOTREE;
    set_depth();
}

CTree::CTree(CFunc* f, CTree* a1, CTree* a2, CTree* a3)
    : typ(_TEROP), fun(f), arg1(a1), arg2(a2), arg3(a3)
{
    if (!function_fits(f, 3, &CFunc::fun3))
        typ = _NOTREE;
    set_depth();
}

CTree::CTree(CFunc* f, CTree* a1, VCTree* va2) : typ(_OP_T_V), fun(f), arg1(a1), varg2(va2)
{
    if (!function_fits(f, 2, &CFunc::fun2tv))
        typ = _NOTREE;
    set_depth();
}

CTree::CTree(const CTree& o) { copy_from(o); }

CTree::CTree(CTree&& o) noexcept { *this = std::move(o); }

CTree& CTree::operator=(const CTree& o)
{
    if (this == &o) return *this;
    // Built aside first: o may lie inside the tree released here.
    CTree copy;
    copy.copy_from(o);
    *this = std::move(copy);
    return *this;
}

void CTree::copy_from(const CTree& o)
{
    if (o.typ == _NOTREE) {
        printf("PROGRAM ERROR: CTree operator=: assign undef'd tree\n");
        return;
    }
    typ = o.typ;
    switch (typ) {
    case _TEROP: arg3 = std::make_unique<CTree>(*o.arg3); [[fallthrough]];
    case _BINOP: arg2 = std::make_unique<CTree>(*o.arg2); [[fallthrough]];
    case _MONOP:
        arg1 = std::make_unique<CTree>(*o.arg1);
        fun = o.fun;
        break;
    case _OP_T_V:
        arg1 = std::make_unique<CTree>(*o.arg1);
        varg2 = std::make_unique<VCTree>();
        varg2->reserve(o.varg2->size());
        for (const auto& e : *o.varg2) varg2->push_back(std::make_unique<CTree>(*e));
        fun = o.fun;
        break;
    case _VAL: val = o.val; break;
    case _REF: ref = std::make_unique<CRef>(*o.ref); break;
    case _FRF:
        arg1 = std::make_unique<CTree>(*o.arg1);
        ref = std::make_unique<CRef>(*o.ref);
        break;
    default: break;
    }
    dep = o.dep;
}

CTree& CTree::operator=(CTree&& o) noexcept
{
    if (this == &o) return *this;
    // Taken out of o before anything of this is released: o may lie inside
    // this tree.
    TreeTyp t = o.typ;
    double v = o.val;
    CFunc* f = o.fun;
    unsigned d = o.dep;
    auto a1 = std::move(o.arg1);
    auto a2 = std::move(o.arg2);
    auto va = std::move(o.varg2);
    auto a3 = std::move(o.arg3);
    auto r = std::move(o.ref);
    o.typ = _NOTREE;
    o.fun = nullptr;
    o.dep = 1;
    typ = t;
    val = v;
    fun = f;
    dep = d;
    arg1 = std::move(a1);
    arg2 = std::move(a2);
    varg2 = std::move(va);
    arg3 = std::move(a3);
    ref = std::move(r);
    return *this;
}

CTree::~CTree() = default;

void CTree::set_depth()
{
    unsigned d = 0;
    auto see = [&d](const CTree* t) {
        if (t && t->dep > d) d = t->dep;
    };
    see(arg1.get());
    see(arg2.get());
    see(arg3.get());
    if (varg2)
        for (const auto& e : *varg2) see(e.get());
    if (ref) {
        see(ref->tk.get());
        see(ref->tj.get());
        see(ref->ti.get());
    }
    dep = d + 1;
}

// ===========================================================================
// CTree: parameter count and text form

namespace {

void npar_walk(const CTree* t, CRef::TVar v, unsigned* n)
{
    switch (t->typ) {
    case CTree::_MONOP: npar_walk(t->arg1.get(), v, n); break;
    case CTree::_BINOP:
        npar_walk(t->arg1.get(), v, n);
        npar_walk(t->arg2.get(), v, n);
        break;
    case CTree::_TEROP:
        npar_walk(t->arg1.get(), v, n);
        npar_walk(t->arg2.get(), v, n);
        npar_walk(t->arg3.get(), v, n);
        break;
    case CTree::_OP_T_V:
        npar_walk(t->arg1.get(), v, n);
        for (const auto& e : *t->varg2) npar_walk(e.get(), v, n);
        break;
    case CTree::_VAL: break;
    case CTree::_REF:
        if (t->ref->var == v) {
            if (t->ref->numbered())
                *n = std::max(*n, t->ref->num + 1);
            else
                *n = 1;
        }
        break;
    default: printf("PROGRAM ERROR: npar(UNDEF)\n"); break;
    }
}

} // namespace

unsigned CTree::npar(CRef::TVar v) const
{
    unsigned n = 0;
    npar_walk(this, v, &n);
    return n;
}

std::string CTree::tree_info() const
{
    switch (typ) {
    case _MONOP: return "mop[" + arg1->tree_info() + "]";
    case _BINOP: return "bop[" + arg1->tree_info() + "," + arg2->tree_info() + "]";
    case _TEROP:
        return "3op[" + arg1->tree_info() + "," + arg2->tree_info() + "," + arg3->tree_info() +
               "]";
    case _OP_T_V: return "optv[" + arg1->tree_info() + ", [..] ]";
    case _VAL: return "val[" + strg(val) + "]";
    case _REF: return "ref[" + ref->ref_info() + "]";
    case _FRF: return "frf[" + ref->ref_info() + "]";
    default: return "notree (PROGRAM ERROR ?)";
    }
}

const char* CTree::tree_cstr() const { return keep_text(tree_info()); }

// ===========================================================================
// CTree: evaluation, one point at a time

int CTree::tree_val(double* ret, CContext* ctx) const
{
    DepthGuard guard(&eval_depth);
    if (eval_depth > kMaxEvalDepth) {
        printf("! expression nested too deeply to evaluate\n");
        return -1;
    }
    double a, b, c;
    switch (typ) {
    case _NOTREE: printf("PROGRAM ERROR: tree_val(tree_typ=NOTREE)\n"); return -1;
    case _MONOP:
        if (arg1->tree_val(&a, ctx)) {
            printf("! tree could not eval 1st arg of %s\n", tree_cstr());
            return -1;
        }
        *ret = fun->fun1(a);
        return 0;
    case _BINOP:
        if (arg1->tree_val(&a, ctx)) {
            printf("! tree could not eval 1st arg of %s\n", tree_cstr());
            return -1;
        }
        if (arg2->tree_val(&b, ctx)) {
            printf("! tree could not eval 2nd arg of %s\n", tree_cstr());
            return -1;
        }
        *ret = fun->fun2(a, b);
        return 0;
    case _TEROP: {
        const CTree* args[3] = {arg1.get(), arg2.get(), arg3.get()};
        double* vals[3] = {&a, &b, &c};
        for (int n = 0; n < 3; ++n)
            if (args[n]->tree_val(vals[n], ctx)) {
                printf("! tree could not eval %s arg of %s\n", ordinal(n + 1), tree_cstr());
                return -1;
            }
        *ret = fun->fun3(a, b, c);
        return 0;
    }
    case _OP_T_V: {
        if (arg1->tree_val(&a, ctx)) {
            printf("! tree could not eval 1st arg of %s\n", tree_cstr());
            return -1;
        }
        std::vector<double> list(varg2->size());
        for (size_t n = 0; n < varg2->size(); ++n)
            if ((*varg2)[n]->tree_val(&list[n], ctx)) {
                printf("! tree could not eval %dth elem of 2nd arg of %s\n", static_cast<int>(n),
                       tree_cstr());
                return -1;
            }
        *ret = fun->fun2tv(a, list);
        return 0;
    }
    case _VAL: *ret = val; return 0;
    case _REF:
        if (ctx->flags & 1) {
            switch (ref->var) {
            case CRef::_X: *ret = ctx->xarg; return 0;
            case CRef::_FP: {
                if (ctx->j == NoIndex) {
                    printf("PROGRAM ERROR: missing j in tree_curve_val:REF:FP\n");
                    return -1;
                }
                COlc* fc = dynamic_cast<COlc*>(ctx->f);
                if (!fc) {
                    printf("! ref where not referring to a file\n");
                    return -1;
                }
                if (ctx->j >= fc->nScan()) {
                    printf("! ref(scan) out of range\n");
                    return -1;
                }
                const std::vector<double>& P = fc->VC[ctx->j].P;
                if (ref->num >= P.size()) {
                    printf("!!! invalid p ref(%s) in curve file\n", ref->ref_cstr());
                    return -1;
                }
                *ret = P[ref->num];
                return 0;
            }
            case CRef::_NOREF: printf("PROGRAM ERROR: tree_curve_val(ref_typ=NOREF)\n"); return -1;
            default: printf("PROGRAM ERROR: tree_curve_val(ref_typ=?)\n"); return -1;
            }
        } else {
            // A curve function needs its argument: f is only valid as f[..](..).
            RefValue rv;
            if (ref->var == CRef::_FC || ref->ref_val(&rv, ctx)) {
                printf("! tree could not eval %s\n", tree_cstr());
                return -1;
            }
            *ret = rv.d;
            return 0;
        }
    case _FRF: {
        if (arg1->tree_val(&a, ctx)) {
            printf("! tree could not eval external function arg of %s\n", tree_cstr());
            return -1;
        }
        RefValue rv;
        if (ref->var != CRef::_FC || ref->ref_val(&rv, ctx)) {
            printf("! tree could not eval external function ref of %s [%d,%d,%d](%f)\n",
                   tree_cstr(), static_cast<int>(ctx->k), static_cast<int>(ctx->j),
                   static_cast<int>(ctx->i), a);
            return -1;
        }
        DepthGuard cguard(&curve_depth);
        if (curve_depth > kMaxCurveDepth) {
            printf("! curve functions nested too deeply in %s\n", tree_cstr());
            return -1;
        }
        CContext inner(rv.c.fc, ctx->k, rv.c.j, ctx->i, 1, a);
        return rv.c.fc->T.tree_val(ret, &inner) ? -1 : 0;
    }
    default: printf("PROGRAM ERROR: tree_val(tree_typ=UNDEF)\n"); return -1;
    }
}

int CTree::tree_val(double* ret, COlo* f, unsigned k, unsigned j, unsigned i, unsigned,
                    double) const
{
    CContext ctx(f, k, j, i, 0, 0.0);
    return tree_val(ret, &ctx);
}

int CTree::tree_uival(unsigned* ret, CContext* ctx) const
{
    double v;
    if (tree_val(&v, ctx)) return -1;
    double r = v + 0.5;
    // Beyond the indices (and NaN): a number no file, scan or point has,
    // rather than one wrapped into range.
    if (!(r > -2147483648.0 && r < 4294967296.0)) {
        *ret = NoIndex - 1;
        return 0;
    }
    *ret = static_cast<unsigned>(static_cast<uint64_t>(static_cast<int64_t>(r)));
    return 0;
}

double CTree::tree_curve_val(double xarg, COlc* fc, unsigned k, unsigned j, unsigned i) const
{
    CContext ctx(fc, k, j, i, 1, xarg);
    double v;
    if (tree_val(&v, &ctx)) return 0;
    return v;
}

// ===========================================================================
// CTree: evaluation over a whole scan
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

int CTree::tree_vals(std::vector<double>* ret, COlo* f, unsigned k, unsigned j, unsigned n) const
{
    ret->clear();
    if (n == 0) return 0;
    ScanSource s;
    s.d = dynamic_cast<const COld*>(f);
    s.k = k;
    s.j = j;
    if (s.d && j < s.d->nScan()) s.scan = &s.d->VS[j];
    if (s.d && typ != _NOTREE && depth() <= kMaxEvalDepth && !uses_random(this) &&
        vec_ok(this, s, n)) {
        run_blocks(this, s, n, ret);
        return 0;
    }
    ret->reserve(n);
    CContext ctx(f, k, j, 0, 0, 0.0);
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
    if (typ != _NOTREE && depth() <= kMaxEvalDepth && !uses_random(this) &&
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

// ===========================================================================
// CTree: names and units

int CTree::coord(CCoord* ret, COlo* f, unsigned k) const
{
    CCoord c1, c2, c3;
    switch (typ) {
    case _MONOP:
    case _BINOP:
    case _TEROP:
    case _OP_T_V:
        if (arg1->coord(&c1, f, k)) {
            printf("! tree misses coord of 1st arg of %s\n", tree_cstr());
            return -1;
        }
        if ((typ == _BINOP || typ == _TEROP) && arg2->coord(&c2, f, k)) {
            printf("! tree misses coord of 2nd arg of %s\n", tree_cstr());
            return -1;
        }
        if (typ == _TEROP && arg3->coord(&c3, f, k)) {
            printf("! tree misses coord of 3rd arg of %s\n", tree_cstr());
            return -1;
        }
        break;
    default: break;
    }
    switch (typ) {
    case _MONOP: *ret = fun->coord(&c1); return 0;
    case _BINOP: *ret = fun->coord(&c1, &c2); return 0;
    case _TEROP: *ret = fun->coord(&c1, &c2, &c3); return 0;
    case _OP_T_V: *ret = CCoord("IN", ""); return 0;
    case _VAL: *ret = CCoord(strg(val), ""); return 0;
    case _REF:
        if (ref->coord(ret, f, k)) {
            printf("! tree misses coord of %s\n", tree_cstr());
            return -1;
        }
        return 0;
    case _FRF: *ret = CCoord("f", ""); return 0;
    default: printf("PROGRAM ERROR: tree::coord(tree_typ=UNDEF)\n"); return -1;
    }
}
