// expr.h: the expression language: parsed expression trees (CTree), the
// references to data of online files that are their leaves (CRef), the
// evaluation context (CContext), evaluation with units, and the parser entry
// user_xaxparse.
//
// A tree owns its children (arguments, the element list of an "in" node and
// the reference of a leaf); a reference owns its index trees. Copying a tree
// or a reference copies deeply; nothing is shared between copies.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CFunc;
class CCoord;
class COlo;
class COlc;
class CTree;

// The element list of an "in" node: a list of owned trees.
typedef std::vector<std::unique_ptr<CTree>> VCTree;

// The index value that means "no file", "no scan" or "no point".
inline constexpr unsigned NoIndex = 4294967295u;

// The value of a reference of kind f: a curve file and the scan whose
// parameters apply.
class CCurveRef {
  public:
    COlc* fc = nullptr;
    unsigned j = NoIndex;
};

// What an evaluation refers to: the file f (null when there is none), its
// number k, the current scan j and point i (NoIndex: none), flags (bit 0:
// curve mode, in which x is xarg and p<n> are the parameters of scan j of the
// curve file f) and the curve argument xarg.
class CContext {
  public:
    COlo* f;
    unsigned k, j, i;
    unsigned flags;
    double xarg;
    // Evaluate without a word: every message of the evaluation (eval_msg)
    // is dropped; results and return codes stay the same. For callers that
    // only want to know whether, or where, an evaluation fails.
    bool quiet = false;

    CContext(COlo* f_in, unsigned k_in, unsigned j_in, unsigned i_in, unsigned flags_in, double xarg_in)
        : f(f_in), k(k_in), j(j_in), i(i_in), flags(flags_in), xarg(xarg_in)
    {}
};

// Prints a message of the evaluation in ctx (printf's format and
// arguments): nothing when ctx is quiet; on a thread that collects its text
// (NParallel::Collect) into that text. Every message printed while an
// expression is evaluated goes through here.
void eval_msg(const CContext* ctx, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// A datum of an online file named in an expression: x, y, i, j, k, ni, nj,
// z<n>, p<n>, fm<n>, f, with optional index expressions for the file k, the
// scan j and the point i (null: taken from the context).
class CRef {
  public:
    enum TVar { _NOREF = 0, _X, _Y, _Z, _FC, _FP, _FM, _K, _J, _I, _NJ, _NI, _AK, _AJ, _AI };

    TVar var = _NOREF;
    unsigned num = 0; // the n of z<n>, p<n>, fm<n> and the ask kinds
    std::unique_ptr<CTree> tk, tj, ti;

    CRef();
    // Decodes the name and takes ownership of the index trees (each may be
    // null). An index kind (k, j, i) with an index tree prints
    // "! invalid cross reference: index cannot be indexed" and is _NOREF.
    CRef(std::string text, CTree* tk_in, CTree* tj_in, CTree* ti_in);
    CRef(const CRef& o);
    CRef& operator=(const CRef& o);
    ~CRef();

    bool defined() const { return var != _NOREF; }
    bool isindex() const { return var == _K || var == _J || var == _I; }
    bool issize() const { return var == _NJ || var == _NI; }
    bool isask() const { return var == _AK || var == _AJ || var == _AI; }
    bool pointwise() const { return var == _X || var == _Y || var == _I || var == _AI; }
    bool scanwise() const;
    bool unspecific() const { return isindex() || issize() || isask(); }
    bool indatafile() const { return unspecific() || var == _X || var == _Y || var == _Z; }
    bool incurvefile() const;
    bool numbered() const { return var == _FP || var == _FM || var == _Z || isask(); }
    bool indexed() const { return tk || tj || ti; }

    // Short text: "x", "z3", "p0", "fm1", ...; "?" for _NOREF and the ask
    // kinds. ref_cstr's text stays valid for some further calls.
    std::string ref_info() const;
    const char* ref_cstr() const;

    // Resolves the reference in the context. ret receives a double, or for
    // kind f a CCurveRef: it must have room for either. 0 (value written),
    // -1 (refused by context or data, message printed), -2 (a kind that the
    // file does not have, message printed). Messages go through eval_msg.
    // Online files named by the index k are taken through NOlm::EvalFile.
    int ref_val(void* ret, CContext* ctx) const;

    // Name and unit of the datum in file f (number k): 0, -1 refused, -2 a
    // kind without a coordinate.
    int coord(CCoord* ret, COlo* f, unsigned k) const;
};

// One node of a parsed expression.
class CTree {
  public:
    enum TreeTyp { _NOTREE = 0, _MONOP, _BINOP, _TEROP, _OP_T_V, _VAL, _REF, _FRF };

    TreeTyp typ = _NOTREE;
    double val = 0;
    CFunc* fun = nullptr;        // operator or function entry; not owned
    std::unique_ptr<CTree> arg1; // first argument; of _FRF the argument
    std::unique_ptr<CTree> arg2;
    std::unique_ptr<VCTree> varg2; // the list of an "in" node
    std::unique_ptr<CTree> arg3;
    std::unique_ptr<CRef> ref; // of _REF and _FRF

    // Deepest nesting a tree may have; the parser refuses deeper ones, so
    // that copying, releasing and evaluating never exhaust the stack.
    static constexpr unsigned max_depth = 2000;
    // Deepest nesting that evaluation goes into (index trees and the curve
    // functions applied included) before it fails.
    static constexpr unsigned max_eval_depth = 3 * max_depth;

    // The constructors take ownership of every pointer they are given, also
    // when an arity check fails and the node becomes _NOTREE.
    CTree();
    explicit CTree(double v);
    explicit CTree(CRef* r);
    CTree(CRef* r, CTree* a1);                        // _FRF: f[k, j](a1)
    CTree(CFunc* f, CTree* a1);                       // _MONOP
    CTree(CFunc* f, CTree* a1, CTree* a2);            // _BINOP
    CTree(CFunc* f, CTree* a1, CTree* a2, CTree* a3); // _TEROP
    CTree(CFunc* f, CTree* a1, VCTree* va2);          // _OP_T_V: a1 in [va2]
    CTree(const CTree& o);
    CTree(CTree&& o) noexcept;
    // Deep copy. Copying a _NOTREE tree prints
    // "PROGRAM ERROR: CTree operator=: assign undef'd tree" and leaves *this
    // _NOTREE.
    CTree& operator=(const CTree& o);
    CTree& operator=(CTree&& o) noexcept;
    ~CTree();

    // Nesting depth: 1 for a leaf; index trees of references count.
    unsigned depth() const { return dep; }

    // Number of parameters of kind v used: for a numbered kind the highest
    // num + 1, for an unnumbered kind 1 when used; 0 when not used.
    unsigned npar(CRef::TVar v) const;

    // Text form for messages: mop[..], bop[..,..], val[2], ref[x], ...
    // tree_cstr's text stays valid for some further calls.
    std::string tree_info() const;
    const char* tree_cstr() const;

    // Value in the context: 0 and *ret, or -1 after printing the reason
    // (through eval_msg: nothing when ctx is quiet).
    int tree_val(double* ret, CContext* ctx) const;
    // Data mode in file f (number k) at scan j and point i (NoIndex: once per
    // scan); flags and xarg are not used.
    int tree_val(double* ret, COlo* f, unsigned k, unsigned j, unsigned i, unsigned flags = 0,
                 double xarg = 0) const;
    // The value rounded to an index: (value + 0.5) truncated, low 32 bits;
    // -1.6 gives NoIndex. NaN, infinite and values outside the range of
    // indices give NoIndex-1, which no file, scan or point has.
    int tree_uival(unsigned* ret, CContext* ctx) const;
    // Curve mode: the curve file fc with the parameters of its scan j at x =
    // xarg. A failed evaluation gives 0 (after its messages).
    double tree_curve_val(double xarg, COlc* fc, unsigned k, unsigned j, unsigned i) const;

    // Whole-scan evaluation, in one walk of the tree with a tight loop per
    // node; the values are those of the per-point forms. A long scan that
    // cannot fail and draws no random numbers is evaluated in pieces at the
    // same time (NParallel), with the values of one piece.
    //
    // Data mode at the points 0 .. n-1 of scan j of file f (number k):
    // 0 with n values in *ret; -1 when point m fails: *ret holds the values of
    // points 0 .. m-1 and the messages of point m are printed (none when
    // quiet), as a loop of tree_val over the points that stops at the
    // failure would leave it.
    int tree_vals(std::vector<double>* ret, COlo* f, unsigned k, unsigned j, unsigned n,
                  bool quiet = false) const;
    // Curve mode at every x of xargs (point i = its position): *ret holds
    // tree_curve_val of each; 0, or -1 when any point failed (its value 0).
    int tree_curve_vals(std::vector<double>* ret, const std::vector<double>& xargs, COlc* fc, unsigned k,
                        unsigned j) const;

    // Whether evaluating the tree draws random numbers (ran anywhere, index
    // expressions of references included).
    bool draws_random() const;

    // Name and unit of the result, from the coordinates of file f (number k):
    // 0, or -1 after a message. May print unit warnings.
    int coord(CCoord* ret, COlo* f, unsigned k) const;

  private:
    unsigned dep = 1;
    void set_depth();
    void copy_from(const CTree& o); // into an empty node
};

// Parses the expression lin into *T: 0 (T replaced by the tree), -1 (syntax
// or lexical error, or a function called with a wrong number of arguments),
// 2 (nested too deeply); *T is unchanged on failure. Callers print
// "! invalid expression", most through parse_expression.
int user_xaxparse(const char* lin, CTree* T);

// Parses text into *T; on a failure prints "! invalid expression" and
// returns false (*T unchanged).
bool parse_expression(const std::string& text, CTree* T);
