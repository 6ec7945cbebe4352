// expr.cpp: expression trees and references: construction, deep copy, the
// predicates and text forms, evaluation one point at a time and the names
// and units of results. The evaluation over a whole scan is in
// expr_vals.cpp.
#include "expr.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "coord.h"
#include "func.h"
#include "mystd.h"
#include "numread.h"
#include "olm.h"
#include "parallel.h"

namespace {

// ---------------------------------------------------------------------------
// Text buffers for the C-string forms: each call takes the next slot, so a
// text stays valid while a message with a few of them is printed. One ring
// per thread, since pieces on threads evaluate at the same time.

const char* keep_text(std::string s)
{
    // A returned pointer holds until the sixteenth further call on the same thread, which reuses
    // its slot. The text is meant to be printed at once, not stored.
    thread_local std::array<std::string, 16> ring;
    thread_local unsigned next = 0;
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
// instead of exhausting the stack. The depths are those of this thread's
// evaluation.

constexpr unsigned kMaxCurveDepth = 64;
// This counts the calls of tree_val that are nested at the moment, while curve_depth counts only
// the curve functions being applied. Both start at zero on a new thread, so work handed to another
// thread doesn't inherit the depth of the one that handed it over.
thread_local unsigned eval_depth = 0;
thread_local unsigned curve_depth = 0;

// Counts up when built and down when it goes out of scope, so each early return of tree_val leaves
// the counter balanced. It can't be copied, because a second destructor would count down twice and
// wrap the unsigned counter.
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
    // The kind of the reference decides which member holds a value after ref_val: c for _FC, d for
    // the others. tree_val therefore tests the kind before it reads either one.
    double d;
    CCurveRef c;
    RefValue() : d(0) {}
};

// Good for 1 to 3 only; any other number reads as 3rd.
const char* ordinal(int n) { return n == 1 ? "1st" : n == 2 ? "2nd" : "3rd"; }

// Whether an operator node may call f: a function of narg arguments that has
// the handler the node calls; prints why not.
template <class H> bool function_fits(const CFunc* f, int narg, H CFunc::*handler)
{
    // This test has to come first, since the next one reads members of f.
    if (!f) {
        std::printf("PROG ERR: Function not found\n");
        return false;
    }
    // The number of arguments alone doesn't settle it: a list operator also counts as two
    // arguments (the value and the list) but needs fun2tv, so a two-argument function that has
    // only fun2 is caught by the second half of the test.
    if (f->narg != narg || !(f->*handler)) {
        std::printf("PROG ERR: CTree(%d) with conflicting #arg\n", narg);
        return false;
    }
    return true;
}

} // namespace

// ===========================================================================
// Messages of the evaluation

void eval_msg(const CContext* ctx, const char* fmt, ...)
{
    // A null context counts as not quiet, so its messages are printed.
    if (ctx && ctx->quiet)
        return;
    va_list ap;
    va_start(ap, fmt);
    NParallel::VPrint(fmt, ap);
    va_end(ap);
}

// ===========================================================================
// CRef

CRef::CRef() = default;

// Takes ownership of the three index trees, each of which may be null. The text alone decides the
// kind; text that fits none gives _NOREF, because a constructor has no return value to report it
// with.
CRef::CRef(std::string text, CTree* tk_in, CTree* tj_in, CTree* ti_in) : tk(tk_in), tj(tj_in), ti(ti_in)
{
    const char* s = text.c_str();
    unsigned n = 0;
    // This form is tried before the single letters: fm2 has no number directly after its f, so the
    // switch below would take it for the curve function _FC.
    if (text.compare(0, 2, "fm") == 0 && read_unsigned(s + 2, &n)) {
        var = _FM;
        num = n;
    } else {
        bool have_c = !text.empty();
        char c = have_c ? s[0] : 0;
        bool have_n = have_c && read_unsigned(s + 1, &n);
        std::string two = text.substr(0, 2);
        // The number is part of these kinds: p3 gives _FP with num 3, while a bare p has no
        // number, reaches the switch and ends as _NOREF.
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
            // The number is optional here: ak gives num 0 and ak2 gives num 2.
            num = read_unsigned(s + 2, &m) ? m : 0;
        } else if (have_c && !have_n) {
            // Reached only when no number follows the first letter, so x gives _X but x3 ends as
            // _NOREF.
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
    // The index trees stay with the object and are freed with it; only the kind is withdrawn.
    if (isindex() && indexed()) {
        std::printf("! invalid cross reference: index cannot be indexed\n");
        var = _NOREF;
    }
}

// Goes through the assignment, so the deep copy of the index trees is written in one place.
CRef::CRef(const CRef& o) { *this = o; }

CRef& CRef::operator=(const CRef& o)
{
    if (this == &o)
        return *this;
    // Copies first: o may lie inside one of the trees replaced here.
    auto copy = [](const std::unique_ptr<CTree>& t) { return t ? std::make_unique<CTree>(*t) : nullptr; };
    auto k = copy(o.tk), j = copy(o.tj), i = copy(o.ti);
    // The plain members are read before the moves below, because the first move may destroy o
    // together with the old tree that holds it.
    var = o.var;
    num = o.num;
    tk = std::move(k);
    tj = std::move(j);
    ti = std::move(i);
    return *this;
}

// CRef and CTree own each other through unique_ptr, and deleting needs the complete type, which is
// known at this point.
CRef::~CRef() = default;

// Tells which kinds need a scan number j. ref_point_and_scan lets only these carry an index j, and
// ref_in_context refuses them when the context has no scan. The number of points _NI belongs to
// one scan and is listed, as is _FC, whose parameters are those of one scan.
bool CRef::scanwise() const
{
    return pointwise() || var == _Z || var == _FP || var == _FM || var == _J || var == _NI || var == _AJ ||
           var == _FC;
}

// Point kinds are left out of the unspecific ones because a curve file is read through its scans'
// z values, parameters and quality numbers, not through stored points.
bool CRef::incurvefile() const
{
    return (unspecific() && !pointwise()) || var == _FC || var == _FP || var == _FM || var == _Z;
}

// Gives the kind and, where it has one, the number, such as p2 for _FP with num 2. Index
// expressions are not shown, so a reference with an index prints the same as one without.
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
    if (numbered())
        s += strg(num);
    return s;
}

const char* CRef::ref_cstr() const { return keep_text(ref_info()); }

namespace {

// The steps of CRef::ref_val. Each prints its refusal and gives -1 (or -2
// for a kind that the file lacks); 0 when it went through.

// The point and scan a reference reads: its index expressions i and j,
// evaluated in the current context, or the context's own.
int ref_point_and_scan(const CRef& r, CContext* ctx, unsigned* i, unsigned* j)
{
    *i = ctx->i;
    // An index on a kind that has no use for it is refused rather than ignored. The expression
    // sees the unchanged context: with ctx->i at 4, an index i-1 reads point 3.
    if (r.ti) {
        if (!r.pointwise()) {
            eval_msg(ctx, "! index i incompatible with ref %s\n", r.ref_cstr());
            return -1;
        }
        if (r.ti->tree_uival(i, ctx)) {
            eval_msg(ctx, "! could not eval index i=%s\n", r.ti->tree_cstr());
            return -1;
        }
    }
    *j = ctx->j;
    if (r.tj) {
        if (!r.scanwise()) {
            eval_msg(ctx, "! index j incompatible with ref %s\n", r.ref_cstr());
            return -1;
        }
        if (r.tj->tree_uival(j, ctx)) {
            eval_msg(ctx, "! could not eval index j=%s\n", r.tj->tree_cstr());
            return -1;
        }
    }
    return 0;
}

// The file a reference reads: the online file of its index expression k,
// evaluated in the current context, or the context's file.
int ref_file(const CRef& r, CContext* ctx, COlo** file)
{
    *file = ctx->f;
    // Without an index k the context's file is kept, even when it is null; ref_in_context deals
    // with that later.
    if (!r.tk)
        return 0;
    unsigned k;
    if (r.tk->tree_uival(&k, ctx)) {
        eval_msg(ctx, "! could not eval index k=%s\n", r.tk->tree_cstr());
        return -1;
    }
    *file = NOlm::EvalFile(k, ctx);
    return *file ? 0 : -1;
}

// Whether the file serves the reference at scan j and point i (none:
// NoIndex).
int ref_in_context(const CRef& r, const CContext* ctx, const COlo* file, unsigned j, unsigned i)
{
    // Null also stands for a file that is neither a data file nor a curve file, since ref_val
    // passes null in that case.
    if (!file) {
        eval_msg(ctx, "! ref where not referring to a file\n");
        return -1;
    }
    // NoIndex means that the context has no current point, which is a different failure from a
    // point number that is too large. The latter is left to the range tests, which know the file.
    if (r.pointwise() && i == NoIndex) {
        eval_msg(ctx, "! ref(point) out of context\n");
        return -1;
    }
    if (r.scanwise() && j == NoIndex) {
        eval_msg(ctx, "! ref(scan) out of context\n");
        return -1;
    }
    return 0;
}

// The value of the reference in the data file d at scan j and point i.
int data_value(const CRef& r, const CContext* ctx, const COld& d, unsigned j, unsigned i, double* out)
{
    if (!r.indatafile()) {
        eval_msg(ctx, "! ref not allowed in data file\n");
        return -1;
    }
    if (r.scanwise() && j >= d.nScan()) {
        eval_msg(ctx, "! ref(scan) out of range\n");
        return -1;
    }
    // VS[j] is within bounds here: each pointwise kind is also scanwise, so j has passed the test
    // above.
    if (r.pointwise() && i >= d.VS[j].size()) {
        eval_msg(ctx, "! ref(point) out of range\n");
        return -1;
    }
    switch (r.var) {
    case CRef::_X: *out = d.VS[j].x[i]; return 0;
    case CRef::_Y: *out = d.VS[j].y[i]; return 0;
    case CRef::_Z:
        // Two limits apply, the number of z values declared for the file and the number this scan
        // really holds; the access below needs the second one.
        if (r.num >= d.nZ() || r.num >= d.VS[j].z.size()) {
            eval_msg(ctx, "!!! invalid z ref(%s) in data file\n", r.ref_cstr());
            return -2;
        }
        *out = d.VS[j].z[r.num];
        return 0;
    case CRef::_NJ: *out = d.nScan(); return 0;
    case CRef::_NI: *out = d.VS[j].size(); return 0;
    default: eval_msg(ctx, "!!! invalid ref(%s) in data file\n", r.ref_cstr()); return -2;
    }
}

// The value of the reference in the curve file c at scan j: a number, or
// for kind f the curve reference.
int curve_value(const CRef& r, const CContext* ctx, COlc* c, unsigned j, void* ret)
{
    if (!r.incurvefile()) {
        eval_msg(ctx, "! ref not allowed in curve file\n");
        return -1;
    }
    if (r.scanwise() && j >= c->nScan()) {
        eval_msg(ctx, "! ref(scan) out of range\n");
        return -1;
    }
    // Valid for the kinds that yield a number. _FC casts ret to a CCurveRef instead and must not
    // write through this pointer.
    double* out = static_cast<double*>(ret);
    switch (r.var) {
    case CRef::_Z:
        if (r.num >= c->nZ() || r.num >= c->VC[j].z.size()) {
            eval_msg(ctx, "!!! invalid z ref(%s) in curve file\n", r.ref_cstr());
            return -2;
        }
        *out = c->VC[j].z[r.num];
        return 0;
    // Nothing is evaluated yet. The file and scan are handed back, and the _FRF branch of tree_val
    // applies the curve to its argument. The file pointer is only borrowed.
    case CRef::_FC: {
        CCurveRef* cr = static_cast<CCurveRef*>(ret);
        cr->fc = c;
        cr->j = j;
        return 0;
    }
    case CRef::_FP:
        if (r.num >= c->nPar() || r.num >= c->VC[j].P.size()) {
            eval_msg(ctx, "!!! invalid p ref(%s) in curve file\n", r.ref_cstr());
            return -2;
        }
        *out = c->VC[j].P[r.num];
        return 0;
    case CRef::_FM:
        // The quality numbers run from fm0 to fm2; fm3 is refused.
        if (r.num > 2) {
            eval_msg(ctx, "!!! invalid fm ref(%s) in curve file\n", r.ref_cstr());
            return -2;
        }
        *out = c->VC[j].Quality[r.num];
        return 0;
    case CRef::_NJ: *out = c->nScan(); return 0;
    default: eval_msg(ctx, "!!! invalid Ref(%s) in curve file\n", r.ref_cstr()); return -2;
    }
}

} // namespace

// Resolves a reference in order: scan and point, file, fitness of the context, then the value.
// Each step relies on the checks of the one before. For _FC, ret must have room for a CCurveRef,
// which a plain double may not offer; callers can use a RefValue for either case.
int CRef::ref_val(void* ret, CContext* ctx) const
{
    // Index kinds: the context's numbers.
    if (isindex()) {
        // These need no file, so they also work in a context without one.
        unsigned v = var == _K ? ctx->k : var == _J ? ctx->j : ctx->i;
        *static_cast<double*>(ret) = v;
        return 0;
    }
    unsigned i, j;
    COlo* file;
    // The order doesn't affect the values: all three index expressions see the context's own file,
    // not the one that k selects, because ctx is left unchanged.
    if (ref_point_and_scan(*this, ctx, &i, &j) || ref_file(*this, ctx, &file))
        return -1;
    COld* d = dynamic_cast<COld*>(file);
    COlc* c = d ? nullptr : dynamic_cast<COlc*>(file);
    if (ref_in_context(*this, ctx, d || c ? file : nullptr, j, i))
        return -1;
    if (d)
        return data_value(*this, ctx, *d, j, i, static_cast<double*>(ret));
    // One of d and c is set once ref_in_context has passed, so c is not null here.
    return curve_value(*this, ctx, c, j, ret);
}

// Finds the name and unit for the reference, without evaluating it. These belong to the file as a
// whole, so index expressions i and j are not looked at; only k matters, since it may choose
// another file.
int CRef::coord(CCoord* ret, COlo* f, unsigned k) const
{
    COlo* file = f;
    if (tk) {
        // No scan or point is current here, so the index k is evaluated at scan 0 and point 0.
        CContext ctx(f, k, 0, 0, 0, 0.0);
        unsigned kk;
        if (tk->tree_uival(&kk, &ctx)) {
            std::printf("! could not eval index k=%s\n", tk->tree_cstr());
            return -1;
        }
        file = NOlm::EvalFile(kk, &ctx);
        if (!file)
            return -1;
        // Keeps the file number in the later message in step with the file actually read.
        k = kk;
    }
    COld* d = dynamic_cast<COld*>(file);
    COlc* c = d ? nullptr : dynamic_cast<COlc*>(file);
    if (!d && !c) {
        std::printf("! ref where not refering to a file\n");
        return -1;
    }
    // Unlike in ref_val, this comes after the file test, so even the name of an index needs a
    // valid file here.
    if (isindex()) {
        *ret = CCoord(var == _J ? "j" : var == _K ? "k" : "i", "");
        return 0;
    }
    if (d) {
        if (!indatafile()) {
            std::printf("! coord ref %s not allowed in data file %i\n", ref_cstr(), static_cast<int>(k));
            return -1;
        }
        switch (var) {
        case _X: *ret = d->xco; return 0;
        case _Y: *ret = d->yco; return 0;
        case _Z:
            if (num >= d->nZ()) {
                std::printf("! z%u undefined\n", num);
                return -1;
            }
            *ret = d->ZCo[num];
            return 0;
        case _NJ: *ret = CCoord("#scans", ""); return 0;
        case _NI: *ret = CCoord("#entries", ""); return 0;
        default: std::printf("!!! coord data:ref(%s) nyi\n", ref_cstr()); return -2;
        }
    }
    if (!incurvefile()) {
        std::printf("! coord ref %s not allowed in curve file\n", ref_cstr());
        return -1;
    }
    switch (var) {
    case _Z:
        if (num >= c->nZ()) {
            std::printf("! z%u undefined\n", num);
            return -1;
        }
        *ret = c->ZCo[num];
        return 0;
    case _FC: *ret = CCoord("function", ""); return 0;
    case _FP:
        if (num >= c->nPar()) {
            std::printf("! p%u undefined\n", num);
            return -1;
        }
        *ret = c->PCo[num];
        return 0;
    case _FM: *ret = CCoord("fit_quality_indicator_" + strg(num), ""); return 0;
    case _NJ: *ret = CCoord("#scans", ""); return 0;
    default: std::printf("!!! coord curv:ref(%s) nyi\n", ref_cstr()); return -2;
    }
}

// ===========================================================================
// CTree: construction, copy, release

CTree::CTree() = default;

CTree::CTree(double v) : typ(_VAL), val(v) {}

// Takes ownership of r. The depth is measured because r may carry index trees of its own.
CTree::CTree(CRef* r) : typ(_REF), ref(r) { set_depth(); }

// The application of a curve function: r says which curve, a1 is the argument it is applied to.
// Both are owned from here on.
CTree::CTree(CRef* r, CTree* a1) : typ(_FRF), arg1(a1), ref(r) { set_depth(); }

// When f doesn't fit, the node becomes _NOTREE but keeps its argument, so nothing leaks.
// Evaluating it then fails with a message instead of calling a missing handler. The other operator
// constructors work the same way.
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

CTree::CTree(CFunc* f, CTree* a1, CTree* a2, CTree* a3) : typ(_TEROP), fun(f), arg1(a1), arg2(a2), arg3(a3)
{
    if (!function_fits(f, 3, &CFunc::fun3))
        typ = _NOTREE;
    set_depth();
}

// An operator on a value and a list of any length. The list counts as one argument, hence the 2 in
// the check below.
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
    if (this == &o)
        return *this;
    // Built aside first: o may lie inside the tree released here.
    CTree copy;
    copy.copy_from(o);
    *this = std::move(copy);
    return *this;
}

// Expects a newly made tree, as both callers provide: it fills the members that the kind of o uses
// and doesn't clear the others. Copying a _NOTREE only prints a message and leaves the target as
// it was made.
void CTree::copy_from(const CTree& o)
{
    if (o.typ == _NOTREE) {
        std::printf("PROGRAM ERROR: CTree operator=: assign undef'd tree\n");
        return;
    }
    typ = o.typ;
    // The first three cases run into each other: _TEROP copies arg3, then arg2, then arg1 and the
    // function, _BINOP enters at arg2 and _MONOP at arg1. The function is shared by pointer, not
    // copied, since nodes don't own it.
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
        for (const auto& e : *o.varg2)
            varg2->push_back(std::make_unique<CTree>(*e));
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
    // The copy has the same shape, so its depth is taken over rather than measured again.
    dep = o.dep;
}

CTree& CTree::operator=(CTree&& o) noexcept
{
    if (this == &o)
        return *this;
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
    // o is left as an empty tree, which copy_from and tree_val both refuse. This has to be done
    // now, because o may no longer exist once the old children are released.
    o.typ = _NOTREE;
    o.fun = nullptr;
    o.dep = 1;
    typ = t;
    val = v;
    fun = f;
    dep = d;
    // From here on o must not be touched: this assignment may destroy the subtree that contains
    // it.
    arg1 = std::move(a1);
    arg2 = std::move(a2);
    varg2 = std::move(va);
    arg3 = std::move(a3);
    ref = std::move(r);
    return *this;
}

CTree::~CTree() = default;

// Sets the depth to one more than the deepest child: a reference without indices has 1, a function
// of it 2, and a function of that 3. It reads the depths stored in the children, so they must be
// complete before their parent is built, and a later change to a child doesn't reach the parent.
void CTree::set_depth()
{
    unsigned d = 0;
    auto see = [&d](const CTree* t) {
        if (t && t->dep > d)
            d = t->dep;
    };
    see(arg1.get());
    see(arg2.get());
    see(arg3.get());
    if (varg2)
        for (const auto& e : *varg2)
            see(e.get());
    // Index trees count too, since evaluating the reference nests calls of tree_val for them.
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
        for (const auto& e : *t->varg2)
            npar_walk(e.get(), v, n);
        break;
    case CTree::_VAL: break;
    case CTree::_REF:
        if (t->ref->var == v) {
            // Numbers start at 0, so the highest one plus 1 is kept: p0 and p3 together give 4,
            // although p1 and p2 don't occur. A kind without numbers gives 1 however often it
            // appears.
            if (t->ref->numbered())
                *n = std::max(*n, t->ref->num + 1);
            else
                *n = 1;
        }
        break;
    default: std::printf("PROGRAM ERROR: npar(UNDEF)\n"); break;
    }
}

} // namespace

// Returns 0 when the kind is not found. For numbered kinds this is how many values must exist, not
// how many different ones are used.
unsigned CTree::npar(CRef::TVar v) const
{
    unsigned n = 0;
    npar_walk(this, v, &n);
    return n;
}

// Shows the structure for messages, not the input text: a product of p0 and x reads
// bop[ref[p0],ref[x]], with no name for the function. Lists and the arguments of curve functions
// are shortened away.
std::string CTree::tree_info() const
{
    switch (typ) {
    case _MONOP: return "mop[" + arg1->tree_info() + "]";
    case _BINOP: return "bop[" + arg1->tree_info() + "," + arg2->tree_info() + "]";
    case _TEROP: return "3op[" + arg1->tree_info() + "," + arg2->tree_info() + "," + arg3->tree_info() + "]";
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
    // Built before the test, so the count includes this call and is taken back even when the test
    // refuses. Calls for index expressions and for the bodies of curve functions add to the same
    // count.
    DepthGuard guard(&eval_depth);
    if (eval_depth > max_eval_depth) {
        eval_msg(ctx, "! expression nested too deeply to evaluate\n");
        return -1;
    }
    double a, b, c;
    switch (typ) {
    case _NOTREE: eval_msg(ctx, "PROGRAM ERROR: tree_val(tree_typ=NOTREE)\n"); return -1;
    case _MONOP:
        // Each level adds its own line when a child fails, so one bad leaf leaves a trail of
        // messages from the inside outwards. On failure *ret is not written.
        if (arg1->tree_val(&a, ctx)) {
            eval_msg(ctx, "! tree could not eval 1st arg of %s\n", tree_cstr());
            return -1;
        }
        *ret = fun->fun1(a);
        return 0;
    case _BINOP:
        if (arg1->tree_val(&a, ctx)) {
            eval_msg(ctx, "! tree could not eval 1st arg of %s\n", tree_cstr());
            return -1;
        }
        if (arg2->tree_val(&b, ctx)) {
            eval_msg(ctx, "! tree could not eval 2nd arg of %s\n", tree_cstr());
            return -1;
        }
        *ret = fun->fun2(a, b);
        return 0;
    case _TEROP: {
        const CTree* args[3] = {arg1.get(), arg2.get(), arg3.get()};
        double* vals[3] = {&a, &b, &c};
        for (int n = 0; n < 3; ++n)
            if (args[n]->tree_val(vals[n], ctx)) {
                eval_msg(ctx, "! tree could not eval %s arg of %s\n", ordinal(n + 1), tree_cstr());
                return -1;
            }
        *ret = fun->fun3(a, b, c);
        return 0;
    }
    case _OP_T_V: {
        if (arg1->tree_val(&a, ctx)) {
            eval_msg(ctx, "! tree could not eval 1st arg of %s\n", tree_cstr());
            return -1;
        }
        // The list is evaluated in full before the function is called, and the first failing
        // element ends it. The element number in the message counts from 0.
        std::vector<double> list(varg2->size());
        for (size_t n = 0; n < varg2->size(); ++n)
            if ((*varg2)[n]->tree_val(&list[n], ctx)) {
                eval_msg(ctx, "! tree could not eval %dth elem of 2nd arg of %s\n", static_cast<int>(n),
                         tree_cstr());
                return -1;
            }
        *ret = fun->fun2tv(a, list);
        return 0;
    }
    case _VAL: *ret = val; return 0;
    case _REF:
        // Bit 1 of flags marks the body of a curve function. There x means the argument xarg, and
        // p means a parameter of scan j of the context's curve file: with parameters {2} and xarg
        // 3, the body p0*x gives 6. Other references, such as y, z or an index, are refused.
        if (ctx->flags & 1) {
            switch (ref->var) {
            case CRef::_X: *ret = ctx->xarg; return 0;
            case CRef::_FP: {
                if (ctx->j == NoIndex) {
                    eval_msg(ctx, "PROGRAM ERROR: missing j in tree_curve_val:REF:FP\n");
                    return -1;
                }
                COlc* fc = dynamic_cast<COlc*>(ctx->f);
                if (!fc) {
                    eval_msg(ctx, "! ref where not referring to a file\n");
                    return -1;
                }
                if (ctx->j >= fc->nScan()) {
                    eval_msg(ctx, "! ref(scan) out of range\n");
                    return -1;
                }
                const std::vector<double>& P = fc->VC[ctx->j].P;
                // The test uses the scan's own list of parameters, because that is what is read
                // below.
                if (ref->num >= P.size()) {
                    eval_msg(ctx, "!!! invalid p ref(%s) in curve file\n", ref->ref_cstr());
                    return -1;
                }
                *ret = P[ref->num];
                return 0;
            }
            case CRef::_NOREF: eval_msg(ctx, "PROGRAM ERROR: tree_curve_val(ref_typ=NOREF)\n"); return -1;
            default: eval_msg(ctx, "PROGRAM ERROR: tree_curve_val(ref_typ=?)\n"); return -1;
            }
        } else {
            // A curve function needs its argument: f is only valid as f[..](..).
            RefValue rv;
            if (ref->var == CRef::_FC || ref->ref_val(&rv, ctx)) {
                eval_msg(ctx, "! tree could not eval %s\n", tree_cstr());
                return -1;
            }
            *ret = rv.d;
            return 0;
        }
    case _FRF: {
        // The argument belongs to the caller and is evaluated in the caller's context. It comes
        // before the reference because the message about a failed reference prints its value.
        if (arg1->tree_val(&a, ctx)) {
            eval_msg(ctx, "! tree could not eval external function arg of %s\n", tree_cstr());
            return -1;
        }
        RefValue rv;
        // The kind is tested first, so rv.c is read only after ref_val has filled it. Inside a
        // curve body the index expressions of f are evaluated with the same flag, so they can use
        // x and p there but not i, j or k.
        if (ref->var != CRef::_FC || ref->ref_val(&rv, ctx)) {
            eval_msg(ctx, "! tree could not eval external function ref of %s [%d,%d,%d](%f)\n", tree_cstr(),
                     static_cast<int>(ctx->k), static_cast<int>(ctx->j), static_cast<int>(ctx->i), a);
            return -1;
        }
        // Placed after the argument, so only bodies within bodies count. In f(f(x)) the inner
        // application has finished before the outer one is counted, and the depth stays at 1; a
        // curve whose own body applies itself goes on to 64 and is refused at 65.
        DepthGuard cguard(&curve_depth);
        if (curve_depth > kMaxCurveDepth) {
            eval_msg(ctx, "! curve functions nested too deeply in %s\n", tree_cstr());
            return -1;
        }
        // The body runs with the file and scan of the curve found, while k and i remain the
        // caller's numbers.
        CContext inner(rv.c.fc, ctx->k, rv.c.j, ctx->i, 1, a);
        // The constructor isn't given this setting, so it is passed on by hand; without it a quiet
        // evaluation could print messages from inside the curve.
        inner.quiet = ctx->quiet;
        return rv.c.fc->T.tree_val(ret, &inner) ? -1 : 0;
    }
    default: eval_msg(ctx, "PROGRAM ERROR: tree_val(tree_typ=UNDEF)\n"); return -1;
    }
}

// The last two parameters are ignored: this form evaluates with flags 0, so x is read from a data
// file and not from an argument.
int CTree::tree_val(double* ret, COlo* f, unsigned k, unsigned j, unsigned i, unsigned, double) const
{
    CContext ctx(f, k, j, i, 0, 0.0);
    return tree_val(ret, &ctx);
}

// Evaluates an index expression to a whole number. Only a failed evaluation returns -1; a value
// out of range counts as a success and is left for the caller's range tests.
int CTree::tree_uival(unsigned* ret, CContext* ctx) const
{
    double v;
    if (tree_val(&v, ctx))
        return -1;
    // Half is added and the fraction cut off below, which rounds to the nearest number: 2.4
    // becomes 2.9 and gives 2, 2.6 becomes 3.1 and gives 3. Small errors of computed indices
    // therefore do no harm.
    double r = v + 0.5;
    // Beyond the indices (and NaN): a number no file, scan or point has,
    // rather than one wrapped into range.
    if (!(r > -2147483648.0 && r < 4294967296.0)) {
        *ret = NoIndex - 1;
        // The number differs from NoIndex on purpose, as NoIndex would be reported as a missing
        // scan or point instead of one out of range.
        return 0;
    }
    *ret = static_cast<unsigned>(static_cast<uint64_t>(static_cast<int64_t>(r)));
    return 0;
}

// Evaluates the tree as a curve body at xarg. A failure gives 0, which the caller can't tell from
// a true value of 0; where that matters, tree_val with a context of flags 1 reports it.
double CTree::tree_curve_val(double xarg, COlc* fc, unsigned k, unsigned j, unsigned i) const
{
    CContext ctx(fc, k, j, i, 1, xarg);
    double v;
    if (tree_val(&v, &ctx))
        return 0;
    return v;
}

// ===========================================================================
// CTree: names and units

int CTree::coord(CCoord* ret, COlo* f, unsigned k) const
{
    // Filled by the first switch for as many arguments as the operator has, then combined by the
    // second one. The function decides the name and unit of the result.
    CCoord c1, c2, c3;
    switch (typ) {
    case _MONOP:
    case _BINOP:
    case _TEROP:
    case _OP_T_V:
        if (arg1->coord(&c1, f, k)) {
            std::printf("! tree misses coord of 1st arg of %s\n", tree_cstr());
            return -1;
        }
        if ((typ == _BINOP || typ == _TEROP) && arg2->coord(&c2, f, k)) {
            std::printf("! tree misses coord of 2nd arg of %s\n", tree_cstr());
            return -1;
        }
        if (typ == _TEROP && arg3->coord(&c3, f, k)) {
            std::printf("! tree misses coord of 3rd arg of %s\n", tree_cstr());
            return -1;
        }
        break;
    default: break;
    }
    switch (typ) {
    case _MONOP: *ret = fun->coord(&c1); return 0;
    case _BINOP: *ret = fun->coord(&c1, &c2); return 0;
    case _TEROP: *ret = fun->coord(&c1, &c2, &c3); return 0;
    // The result has a fixed name and no unit, but the first argument must still have passed the
    // check above.
    case _OP_T_V: *ret = CCoord("IN", ""); return 0;
    case _VAL: *ret = CCoord(strg(val), ""); return 0;
    case _REF:
        if (ref->coord(ret, f, k)) {
            std::printf("! tree misses coord of %s\n", tree_cstr());
            return -1;
        }
        return 0;
    // The reference and its argument are not looked up, so this succeeds whatever file f is.
    case _FRF: *ret = CCoord("f", ""); return 0;
    default: std::printf("PROGRAM ERROR: tree::coord(tree_typ=UNDEF)\n"); return -1;
    }
}

// The parser returns 0 on success. T is to be used only when this returns true.
bool parse_expression(const std::string& text, CTree* T)
{
    if (user_xaxparse(text.c_str(), T) == 0)
        return true;
    std::printf("! invalid expression\n");
    return false;
}
