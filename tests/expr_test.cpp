// Expression trees and references: decoding, predicates, copies, text forms,
// evaluation against online files (per point and over a whole scan), and
// names and units of results.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "coord.h"
#include "expr.h"
#include "func.h"
#include "grid.h"
#include "olm.h"
#include "scan.h"
#include "support/capture.h"
#include "support/files.h"
#include "support/random.h"
#include "support/state.h"
#include "support/threads.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A refused text is recorded as a failure but does not stop the test, since the fatal gtest macros
// cannot be used in a function that returns a value. The caller then goes on with whatever tree it
// gets.
CTree parse(const std::string& text)
{
    CTree T;
    EXPECT_EQ(user_xaxparse(text.c_str(), &T), 0) << text;
    return T;
}

// Online files for the references:
//  0: data file, x "E" (meV), y "I" (cts), z "T" (K) and "B" (Tesla),
//     scan 0: x 1..5, y 10..50, z {300, 2}; scan 1: 3 points.
//  1: curve file p0*x with one parameter set P {3}, z {7}, fit quality
//     {0, 0.9, 0.01}.
class ExprFiles : public testing::Test {
  protected:
    void SetUp() override
    {
        // Operators such as + are entries of the function table too, so it has to be filled before
        // anything is parsed. The registry is emptied next, so that the files added below get the
        // numbers 0 and 1 that the expressions use.
        NFunctions::Register();
        support::ResetRegistry();
        COld d;
        d.name = "d";
        d.xco = CCoord("E", "meV");
        d.yco = CCoord("I", "cts");
        d.ZCo = {CCoord("T", "K"), CCoord("B", "Tesla")};
        // In scan 0 y is ten times x, and point i has x = i + 1, which makes expected values easy
        // to work out: y[0,0,4] is 50. Scan 1 differs in length and in its z values, so a mix-up
        // of scans shows.
        d.VS.push_back(CScan(CGrid(std::vector<double>{1, 2, 3, 4, 5}), {10, 20, 30, 40, 50}, {300, 2}));
        d.VS.push_back(CScan(CGrid(std::vector<double>{7, 8, 9}), {1, 2, 3}, {310, 4}));
        support::Add(d);

        COlc c = support::MakeCurve({.name = "c",
                                     .expr = "p0*x",
                                     .ps = {{3}},
                                     .x = CCoord(),
                                     .y = CCoord(),
                                     .z = {CCoord("T", "K")},
                                     .zs = {{7}},
                                     .kd = 0});
        // Three entries make fm0, fm1 and fm2 valid and fm3 the first invalid one. With P and z
        // the sums can be checked by hand: p0 + fm2 + z0 is 3 + 0.01 + 7 = 10.01.
        c.VC[0].Quality = {0, 0.9, 0.01};
        support::Add(c);
    }
    void TearDown() override { support::ResetRegistry(); }

    // Both accessors rely on the order of the Add calls in SetUp; a file inserted before these
    // would shift them and the file numbers written in the test expressions.
    COld* data() { return NOlm::MOM[0].D(); }
    COlc* curve() { return NOlm::MOM[1].C(); }

    // Appends a curve file with the given expression and one parameter set.
    COlc* add_curve(const std::string& expr, std::vector<double> P)
    {
        // The new file takes the next free number, 2 for the first call on top of this fixture.
        // Expressions name it by that number, so the order of calls matters. The pointer refers to
        // the file in the registry and is good until the registry is reset.
        support::Add(support::MakeCurve({.expr = expr, .ps = {P}}));
        return NOlm::MOM.back().C();
    }
};

// ---------------------------------------------------------------------------
// References

TEST(RefDecode, NamesGiveKindAndNumber)
{
    // The less obvious rows: leading zeros are dropped (z007 is 7), a negative number wraps (z-1
    // is 4294967295), and fm without digits falls back to f. A letter after x is ignored, whereas
    // a digit after it makes the name undefined, and p without a number is undefined as well.
    struct Case {
        const char* text;
        CRef::TVar var;
        unsigned num;
    } cases[] = {
        {"x", CRef::_X, 0},      {"y", CRef::_Y, 0},      {"i", CRef::_I, 0},
        {"j", CRef::_J, 0},      {"k", CRef::_K, 0},      {"f", CRef::_FC, 0},
        {"nj", CRef::_NJ, 0},    {"ni", CRef::_NI, 0},    {"z12", CRef::_Z, 12},
        {"z007", CRef::_Z, 7},   {"p3", CRef::_FP, 3},    {"fm2", CRef::_FM, 2},
        {"ak4", CRef::_AK, 4},   {"aj", CRef::_AJ, 0},    {"ai1", CRef::_AI, 1},
        {"xa", CRef::_X, 0},     {"fmx", CRef::_FC, 0},   {"z-1", CRef::_Z, 4294967295u},
        {"n", CRef::_NOREF, 0},  {"nk", CRef::_NOREF, 0}, {"p", CRef::_NOREF, 0},
        {"x5", CRef::_NOREF, 0}, {"", CRef::_NOREF, 0},
    };
    for (const Case& c : cases) {
        // The three pointers are the index trees for file, scan and point, in that order; null
        // means that the index was not given.
        CRef r(c.text, nullptr, nullptr, nullptr);
        EXPECT_EQ(r.var, c.var) << c.text;
        EXPECT_EQ(r.num, c.num) << c.text;
    }
}

TEST(RefDecode, IndexKindsCannotBeIndexed)
{
    for (const char* name : {"k", "j", "i"}) {
        // Capturing anew for each name checks that every refusal prints its message exactly once.
        CaptureStdout();
        CRef r(name, new CTree(1.0), nullptr, nullptr);
        EXPECT_EQ(GetCapturedStdout(), "! invalid cross reference: index cannot be indexed\n");
        EXPECT_EQ(r.var, CRef::_NOREF) << name;
    }
    // Any subset of the indices may be given: here file and point are set while the scan is left
    // open, and that is enough to count as indexed.
    CRef x("x", new CTree(1.0), nullptr, new CTree(2.0));
    EXPECT_EQ(x.var, CRef::_X);
    EXPECT_TRUE(x.indexed());
}

TEST(RefPredicates, FollowTheKind)
{
    // defined isindex issize isask pointwise scanwise unspecific indatafile
    // incurvefile numbered
    struct Case {
        const char* text;
        // One digit per predicate, in the order listed above. For k, "1100001110" reads: defined,
        // an index, unspecific, allowed in data files and in curve files, and not numbered.
        const char* flags;
    } cases[] = {
        {"x", "1000110100"},  {"y", "1000110100"},   {"z1", "1000010111"}, {"f", "1000010010"},
        {"p0", "1000010011"}, {"fm0", "1000010011"}, {"k", "1100001110"},  {"j", "1100011110"},
        {"i", "1100111100"},  {"nj", "1010001110"},  {"ni", "1010011110"}, {"ak", "1001001111"},
        {"aj", "1001011111"}, {"ai", "1001111101"},  {"n", "0000000000"},
    };
    for (const Case& c : cases) {
        CRef r(c.text, nullptr, nullptr, nullptr);
        std::string got;
        // The order of this list must match the digits in the table; a predicate added in the
        // middle shifts every string above.
        for (bool b : {r.defined(), r.isindex(), r.issize(), r.isask(), r.pointwise(), r.scanwise(),
                       r.unspecific(), r.indatafile(), r.incurvefile(), r.numbered()})
            got += b ? '1' : '0';
        EXPECT_EQ(got, c.flags) << c.text;
        EXPECT_FALSE(r.indexed());
    }
}

TEST(RefText, ShortForms)
{
    // The ak kind prints as a question mark with its number, so ak2 gives "?2"; a bare "?" stands
    // for an undefined reference.
    struct Case {
        const char* text;
        const char* info;
    } cases[] = {{"x", "x"},   {"z0", "z0"}, {"p3", "p3"}, {"fm1", "fm1"}, {"nj", "nj"},
                 {"ni", "ni"}, {"f", "f"},   {"k", "k"},   {"ak2", "?2"},  {"n", "?"}};
    for (const Case& c : cases)
        EXPECT_STREQ(CRef(c.text, nullptr, nullptr, nullptr).ref_cstr(), c.info) << c.text;
}

TEST(RefCopy, CopiesIndexTreesDeeply)
{
    // File and point index are set and the scan index is not, so the copy has to carry over both
    // the trees and the gap between them.
    CRef a("y", new CTree(1.0), nullptr, new CTree(2.0));
    CRef b("x", nullptr, nullptr, nullptr);
    b = a;
    EXPECT_EQ(b.var, CRef::_Y);
    ASSERT_TRUE(b.tk && b.ti);
    EXPECT_FALSE(b.tj);
    EXPECT_NE(b.tk.get(), a.tk.get());
    // Dropping the source's tree before reading the copy shows that the copy owns a node of its
    // own. Comparing values alone would not tell a shared node from a copied one.
    a.tk.reset();
    EXPECT_EQ(b.tk->val, 1.0);
    EXPECT_EQ(b.ti->val, 2.0);
}

// ---------------------------------------------------------------------------
// Trees: construction, copies, parameter count, text

TEST(TreeBuild, ArityChecksLeaveAnUndefinedNode)
{
    NFunctions::Register();
    struct Case {
        // Selects the constructor: 1 to 3 operand trees, or 4 for the one that takes an operand
        // and a list. The list constructor names itself CTree(2) in its message, as the fourth row
        // expects.
        int args;
        const char* fun;
        const char* msg;
    } cases[] = {
        {1, "max", "PROG ERR: CTree(1) with conflicting #arg\n"},
        {2, "sin", "PROG ERR: CTree(2) with conflicting #arg\n"},
        {3, "sin", "PROG ERR: CTree(3) with conflicting #arg\n"},
        {4, "+", "PROG ERR: CTree(2) with conflicting #arg\n"}, // a list node needs "in"
        {4, "nosuch", "PROG ERR: Function not found\n"},
    };
    for (const Case& c : cases) {
        // For "nosuch" the lookup finds no function, and it is the constructor that has to report
        // this.
        CFunc* f = NFunctions::find(c.fun);
        CaptureStdout();
        std::unique_ptr<CTree> t;
        switch (c.args) {
        case 1: t = std::make_unique<CTree>(f, new CTree(1.0)); break;
        case 2: t = std::make_unique<CTree>(f, new CTree(1.0), new CTree(2.0)); break;
        case 3: t = std::make_unique<CTree>(f, new CTree(1.0), new CTree(2.0), new CTree(3.0)); break;
        default: t = std::make_unique<CTree>(f, new CTree(1.0), new VCTree); break;
        }
        EXPECT_EQ(GetCapturedStdout(), c.msg) << c.fun;
        EXPECT_EQ(t->typ, CTree::_NOTREE) << c.fun;
        // The operands were passed as raw pointers from new. Staying attached to the rejected node
        // gives them an owner that deletes them.
        EXPECT_TRUE(t->arg1) << "keeps what it was given";
    }
}

TEST(TreeCopy, UndefinedTreeIsReportedWithoutReadingInput)
{
    // Standard input holds a line; copying must not consume it.
    char path[] = "/tmp/expr_test_stdinXXXXXX";
    // mkstemp replaces the X's in path, which is why path is a writable array and not a pointer to
    // a literal.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "keep\n", 5), 5);
    close(fd);
    ASSERT_TRUE(freopen(path, "r", stdin));

    CTree undef;
    // The target begins as a valid constant, so the check for _NOTREE below proves that the
    // assignment really cleared it.
    CTree target(2.0);
    CaptureStdout();
    // Assignment and copy construction each print one message, and both name operator=, so the
    // same line is expected twice.
    target = undef;
    CTree constructed(undef);
    EXPECT_EQ(GetCapturedStdout(), "PROGRAM ERROR: CTree operator=: assign undef'd tree\n"
                                   "PROGRAM ERROR: CTree operator=: assign undef'd tree\n");
    EXPECT_EQ(target.typ, CTree::_NOTREE);
    EXPECT_EQ(constructed.typ, CTree::_NOTREE);
    char buf[16] = {};
    // Had a copy paused to read a key or a line, this read would find the text shortened or gone.
    ASSERT_TRUE(fgets(buf, sizeof buf, stdin));
    EXPECT_STREQ(buf, "keep\n");
    unlink(path);
}

TEST(TreeCopy, CopyIsIndependentOfItsSource)
{
    NFunctions::Register();
    // The three texts cover the places where a tree can hang: list elements, index trees of a
    // reference, and the arguments of a curve function and of the three-way operator.
    for (const char* text : {"2 in [1, x]", "y[1, j+1, i-1] * -x", "f[1](x^2) ? 3 : p0"}) {
        auto src = std::make_unique<CTree>(parse(text));
        std::string info = src->tree_info();
        CTree copy;
        copy = *src;
        CTree constructed(*src);
        // The source is destroyed before the copies are read, so a node still shared with it would
        // be a dangling one.
        src.reset();
        EXPECT_EQ(copy.tree_info(), info) << text;
        EXPECT_EQ(constructed.tree_info(), info) << text;
    }
    // The text form prints a list as [..], so comparing texts cannot show whether the elements
    // were copied. Evaluating does: the copy must still yield 1, for 2 is in the list, after the
    // original has been overwritten with 5.
    CTree in = parse("2 in [1, 2]");
    {
        CTree copy = in;
        in = CTree(5.0);
        double v = 0;
        EXPECT_EQ(copy.tree_val(&v, nullptr, NoIndex, NoIndex, NoIndex), 0);
        EXPECT_EQ(v, 1.0);
    }
}

TEST(TreeCopy, AssigningAPartOfItself)
{
    NFunctions::Register();
    // Here the source of the assignment is a child of its target. The operator has to secure the
    // child before it releases the old contents, or it would read freed nodes. The tree shrinks
    // from the product to x + 1, and then by a move to x alone.
    CTree T = parse("(x + 1) * y[z0 + 2]");
    T = *T.arg1;
    EXPECT_EQ(T.tree_info(), "bop[ref[x],val[1]]");
    T = std::move(*T.arg1);
    EXPECT_EQ(T.tree_info(), "ref[x]");

    // The same hazard for references: r is y with the file index z0[1] + 2. The first operand of
    // that sum is a reference owned by r's own index tree, and r takes it over together with its
    // index 1.
    CTree U = parse("y[z0[1] + 2]");
    CRef& r = *U.ref;
    r = *r.tk->arg1->ref; // z0[1], found inside r's own file index
    EXPECT_EQ(r.ref_info(), "z0");
    ASSERT_TRUE(r.tk);
    EXPECT_EQ(r.tk->val, 1.0);
}

TEST(TreeNpar, CountsParametersOfAKind)
{
    // The result is the highest number plus one, not a count of occurrences: p0*x+p3 needs 4
    // parameters although it uses two. A kind without numbers gives 1 when it occurs. List
    // elements are searched too, so p4 inside the brackets yields 5.
    NFunctions::Register();
    struct Case {
        const char* text;
        CRef::TVar v;
        unsigned n;
    } cases[] = {
        {"p0*x+p3", CRef::_FP, 4},
        {"p0*x+p3", CRef::_X, 1},
        {"x", CRef::_FP, 0},
        {"z2+z0", CRef::_Z, 3},
        {"fm1", CRef::_FM, 2},
        {"i", CRef::_I, 1},
        {"p1 in [p4, 2] ? sin(p2) : 0", CRef::_FP, 5},
        {"y[p7]", CRef::_FP, 0}, // index trees are not searched
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.text).npar(c.v), c.n) << c.text;

    // The argument of a curve function is not searched: p5 is passed over with a message, and p2
    // alone determines the 3.
    CaptureStdout();
    EXPECT_EQ(parse("p2 + f[1](p5)").npar(CRef::_FP), 3u);
    EXPECT_EQ(GetCapturedStdout(), "PROGRAM ERROR: npar(UNDEF)\n");
}

TEST(TreeText, FormsOfEveryKind)
{
    NFunctions::Register();
    // The text form is a sketch and not a round trip: lists shrink to [..], a curve function loses
    // its file index and argument, and numbers keep six significant digits. The first row also
    // shows that the minus applies to the whole power, since -x^2 has the power inside it.
    struct Case {
        const char* text;
        const char* info;
    } cases[] = {
        {"-x^2", "mop[bop[ref[x],val[2]]]"},
        {"1 ? 2 : 3", "3op[val[1],val[2],val[3]]"},
        {"f[1](x)", "frf[f]"},
        {"y in [1, 2]", "optv[ref[y], [..] ]"},
        {"0.5 + z3", "bop[val[0.5],ref[z3]]"},
        {"1234567", "val[1.23457e+06]"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(parse(c.text).tree_cstr(), c.info) << c.text;
    EXPECT_STREQ(CTree().tree_cstr(), "notree (PROGRAM ERROR ?)");
}

// ---------------------------------------------------------------------------
// Evaluation

struct EvalCase {
    const char* text;
    unsigned k, j, i; // context; the file is file k when k is a file number
    // In these tables 0 means success and -1 failure; on failure the value is ignored and the
    // marker is checked instead.
    int rc;
    double value;    // when rc is 0
    const char* out; // expected messages
};

// Evaluates the case aloud and quietly: the same result both ways, the
// messages only aloud.
void check_eval(const EvalCase& c)
{
    // Parsing happens before the capture starts, so the expected messages are those of the
    // evaluation alone.
    CTree T = parse(c.text);
    // NoIndex is the largest unsigned value and so lies past the end of the registry, which yields
    // a null file, the context of the calculator.
    COlo* f = c.k < NOlm::MOM.size() ? NOlm::MOM[c.k].P() : nullptr;
    for (bool quiet : {false, true}) {
        CContext ctx(f, c.k, c.j, c.i, 0, 0.0);
        ctx.quiet = quiet;
        // A marker that no case yields, so that a value written despite a failure is noticed.
        double v = -12345;
        CaptureStdout();
        int rc = T.tree_val(&v, &ctx);
        std::string out = GetCapturedStdout();
        EXPECT_EQ(rc, c.rc) << c.text;
        if (c.rc == 0)
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, -12345) << "no value written on failure: " << c.text;
        EXPECT_EQ(out, quiet ? "" : c.out) << c.text << (quiet ? " (quiet)" : "");
    }
}

// Short name for "none" that keeps the tables readable; as a number it is 4294967295, which the
// row for k below relies on.
constexpr unsigned N = NoIndex;

TEST_F(ExprFiles, CalculatorContextReferences)
{
    // Indices stand in the order file, scan, point. "Out of context" means that an index is
    // missing, "out of range" that it is too large. Messages run from the innermost node outwards.
    // The operators do not cut short: 0 ? y[0,0,99] : 1 fails through the branch not chosen, and
    // && evaluates both sides. Index -1 reaches point 0, because 0.5 is added and the result cut
    // towards zero.
    EvalCase cases[] = {
        {"y[0,0,4]", N, N, N, 0, 50, ""},
        {"ni[0,0]", N, N, N, 0, 5, ""},
        {"nj[0]", N, N, N, 0, 2, ""},
        {"x[0,0,-1]", N, N, N, 0, 1, ""},
        {"x[0,1,2] + z1[0,1]", N, N, N, 0, 13, ""},
        {"k", N, N, N, 0, 4294967295.0, ""},
        {"y[0,0,5]", N, N, N, -1, 0, "! ref(point) out of range\n! tree could not eval ref[y]\n"},
        {"y[0,2,0]", N, N, N, -1, 0, "! ref(scan) out of range\n! tree could not eval ref[y]\n"},
        {"y[0,0]", N, N, N, -1, 0, "! ref(point) out of context\n! tree could not eval ref[y]\n"},
        {"z0[0]", N, N, N, -1, 0, "! ref(scan) out of context\n! tree could not eval ref[z0]\n"},
        {"y", N, N, N, -1, 0, "! ref where not referring to a file\n! tree could not eval ref[y]\n"},
        {"y[2]", N, N, N, -1, 0, "! file index 2 invalid, maximum is 1\n! tree could not eval ref[y]\n"},
        {"z3[0,0]", N, N, N, -1, 0, "!!! invalid z ref(z3) in data file\n! tree could not eval ref[z3]\n"},
        {"p0[0,0]", N, N, N, -1, 0, "! ref not allowed in data file\n! tree could not eval ref[p0]\n"},
        {"x[1,0,0]", N, N, N, -1, 0, "! ref not allowed in curve file\n! tree could not eval ref[x]\n"},
        {"fm3[1,0]", N, N, N, -1, 0,
         "!!! invalid fm ref(fm3) in curve file\n! tree could not eval ref[fm3]\n"},
        {"p1[1,0]", N, N, N, -1, 0, "!!! invalid p ref(p1) in curve file\n! tree could not eval ref[p1]\n"},
        {"ni[1,0]", N, N, N, -1, 0, "!!! invalid Ref(ni) in curve file\n! tree could not eval ref[ni]\n"},
        {"fm1[1,0] + p0[1,0] + z0[1,0] + nj[1]", N, N, N, 0, 11.9, ""},
        {"f[1,0](2)", N, N, N, 0, 6, ""},
        {"0 ? y[0,0,99] : 1", N, N, N, -1, 0,
         "! ref(point) out of range\n! tree could not eval ref[y]\n"
         "! tree could not eval 2nd arg of 3op[val[0],ref[y],val[1]]\n"},
        {"z1[0,0] && y[0,0,9]", N, N, N, -1, 0,
         "! ref(point) out of range\n! tree could not eval ref[y]\n"
         "! tree could not eval 2nd arg of bop[ref[z1],ref[y]]\n"},
        {"y[0,0,i]", N, N, N, -1, 0,
         "! ref(point) out of context\n! tree could not eval ref[y]\n"}, // i is none
        {"z0[0,0,1]", N, N, N, -1, 0, "! index i incompatible with ref z0\n! tree could not eval ref[z0]\n"},
        {"nj[0,0]", N, N, N, -1, 0, "! index j incompatible with ref nj\n! tree could not eval ref[nj]\n"},
        {"y[y]", N, N, N, -1, 0,
         "! ref where not referring to a file\n! tree could not eval ref[y]\n"
         "! could not eval index k=ref[y]\n! tree could not eval ref[y]\n"},
        {"f[0](1)", N, N, N, -1, 0,
         "! ref(scan) out of context\n"
         "! tree could not eval external function ref of frf[f] [-1,-1,-1](1.000000)\n"},
        {"f[0,0](1)", N, N, N, -1, 0,
         "! ref not allowed in data file\n"
         "! tree could not eval external function ref of frf[f] [-1,-1,-1](1.000000)\n"},
        {"f[1,0](y)", N, N, N, -1, 0,
         "! ref where not referring to a file\n! tree could not eval ref[y]\n"
         "! tree could not eval external function arg of frf[f]\n"},
    };
    for (const EvalCase& c : cases)
        check_eval(c);
}

TEST_F(ExprFiles, PerPointAndPerScanReferences)
{
    // Index slots left blank are filled from the context. At point 1, y[, , i+1] - y is 30 - 20 =
    // 10; at point 4 it asks for a point 5 that the scan lacks. In scan 1, ni + nj + z0 is 3 + 2 +
    // 310 = 315. List elements are numbered from 0 in messages, so "1th elem" is the second one.
    EvalCase cases[] = {
        {"y*2 + x", 0, 0, 2, 0, 63, ""},
        {"i + 10*j + 100*k", 0, 1, 2, 0, 12, ""},
        {"y[, , i+1] - y", 0, 0, 1, 0, 10, ""},
        {"y[, , i+1] - y", 0, 0, 4, -1, 0,
         "! ref(point) out of range\n! tree could not eval ref[y]\n"
         "! tree could not eval 1st arg of bop[ref[y],ref[y]]\n"},
        {"ni + nj + z0", 0, 1, N, 0, 315, ""},
        {"y", 0, 0, N, -1, 0, "! ref(point) out of context\n! tree could not eval ref[y]\n"},
        {"z3", 0, 0, N, -1, 0, "!!! invalid z ref(z3) in data file\n! tree could not eval ref[z3]\n"},
        {"p0 + fm2 + z0", 1, 0, N, 0, 10.01, ""},
        {"y[0]", 1, 0, 3, 0, 40, ""}, // file 0 at the context's scan and point
        {"2 in [1, y, 20]", 0, 0, 1, 0, 0, ""},
        {"20 in [1, y, 3]", 0, 0, 1, 0, 1, ""},
        {"2 in [1, y[,,9]]", 0, 0, 1, -1, 0,
         "! ref(point) out of range\n! tree could not eval ref[y]\n"
         "! tree could not eval 1th elem of 2nd arg of optv[val[2], [..] ]\n"},
    };
    for (const EvalCase& c : cases)
        check_eval(c);
}

TEST_F(ExprFiles, IndexValuesOutsideTheRangeAreOutOfRange)
{
    // Such indices must not wrap around to a valid point or file.
    const char* range = "! ref(point) out of range\n! tree could not eval ref[y]\n";
    // 4294967296 is 2^32 and -8589934592 is -2^33; cut to 32 bits both would become 0, a valid
    // index. 1e400 overflows to infinity, and the difference of two infinities is NaN. These
    // become 4294967294, one below NoIndex, so they are reported as out of range and not as a
    // missing index, and the message for the file shows that number.
    EvalCase cases[] = {
        {"y[0,0,4294967296]", N, N, N, -1, 0, range},
        {"y[0,0,4294967296.4]", N, N, N, -1, 0, range},
        {"y[0,0,1e400]", N, N, N, -1, 0, range},
        {"y[0,0,-1e400]", N, N, N, -1, 0, range},
        {"y[0,0,1e400-1e400]", N, N, N, -1, 0, range},
        {"y[0,0,-8589934592]", N, N, N, -1, 0, range},
        {"y[0,4294967296,0]", N, N, N, -1, 0, "! ref(scan) out of range\n! tree could not eval ref[y]\n"},
        {"y[4294967296,0,0]", N, N, N, -1, 0,
         "! file index 4294967294 invalid, maximum is 1\n! tree could not eval ref[y]\n"},
    };
    for (const EvalCase& c : cases)
        check_eval(c);
}

TEST(TreeUival, RoundsAndWraps)
{
    NFunctions::Register();
    // The rule is to add 0.5 and cut towards zero: 2.5 gives 3, -0.6 gives -0.1 and thus 0, and
    // -1.6 gives -1.1, thus -1, which wraps to 4294967295. Values too large for an unsigned,
    // infinity and NaN end at 4294967294.
    struct Case {
        const char* text;
        unsigned u;
    } cases[] = {
        {"2.4", 2},
        {"2.5", 3},
        {"-0.6", 0},
        {"-1.6", 4294967295u},
        {"-2.6", 4294967294u},
        {"4294967294.2", 4294967294u},
        {"1e400", 4294967294u},
        {"1e400-1e400", 4294967294u},
        {"5e9", 4294967294u},
    };
    // Constants need neither file nor indices. The same empty context makes the bare y further
    // down fail.
    CContext ctx(nullptr, N, N, N, 0, 0);
    for (const Case& c : cases) {
        unsigned u = 0;
        EXPECT_EQ(parse(c.text).tree_uival(&u, &ctx), 0) << c.text;
        EXPECT_EQ(u, c.u) << c.text;
    }
    // The marker 17 must survive the failed evaluation: the index is written on success alone.
    unsigned u = 17;
    CaptureStdout();
    EXPECT_EQ(parse("y").tree_uival(&u, &ctx), -1);
    GetCapturedStdout();
    EXPECT_EQ(u, 17u);
}

TEST_F(ExprFiles, CurveMode)
{
    COlc* c = curve();
    // Curve mode hands in x directly: with p0 = 3 from parameter set 0, p0*x at 2 is 6.
    EXPECT_DOUBLE_EQ(c->T.tree_curve_val(2.0, c, 1, 0, 0), 6.0);

    // tree_curve_val returns the value itself and has no result code, so a failure shows as a
    // printed message and the value 0.
    struct Case {
        const char* text;
        unsigned j;
        double value;
        const char* out;
    } cases[] = {
        {"p0*x + 1", 0, 7, ""},
        {"p0", N, 0, "PROGRAM ERROR: missing j in tree_curve_val:REF:FP\n"},
        {"p0", 3, 0, "! ref(scan) out of range\n"},
        {"p2", 0, 0, "!!! invalid p ref(p2) in curve file\n"},
        {"y", 0, 0, "PROGRAM ERROR: tree_curve_val(ref_typ=?)\n"},
        {"k[1]", 0, 0,
         "! invalid cross reference: index cannot be indexed\n"
         "PROGRAM ERROR: tree_curve_val(ref_typ=NOREF)\n"},
        {"x[0,0,0]", 0, 2, ""}, // index trees play no part in curve mode
    };
    for (const Case& k : cases) {
        // The capture starts before the parse because the message about k[1] comes from the
        // parser, which nevertheless returns 0 and leaves an undefined reference for the
        // evaluation to report.
        CaptureStdout();
        CTree T;
        ASSERT_EQ(user_xaxparse(k.text, &T), 0);
        EXPECT_DOUBLE_EQ(T.tree_curve_val(2.0, c, 1, k.j, 0), k.value) << k.text;
        EXPECT_EQ(GetCapturedStdout(), k.out) << k.text;
    }
}

TEST_F(ExprFiles, CurveFunctionsApplyOtherCurves)
{
    add_curve("f[1](x) + p0", {0.5}); // file 2: 3*x + 0.5
    add_curve("p0 + p5", {1});        // file 3: fails inside
    // An applied curve uses its own parameters but hands its scan number on. For f[2,0](2), file 2
    // evaluates f[1](x) with scan 0 of file 1, giving 3*2, and adds its own p0 of 0.5, which makes
    // 6.5.
    EvalCase cases[] = {
        {"f[2,0](2)", N, N, N, 0, 6.5, ""},
        {"f[2](x)", 0, 0, 1, 0, 6.5, ""},
        {"f[](2)", 2, 0, N, 0, 6.5, ""}, // file and scan from the context
        {"f[3,0](2)", N, N, N, -1, 0,
         "!!! invalid p ref(p5) in curve file\n"
         "! tree could not eval 2nd arg of bop[ref[p0],ref[p5]]\n"},
    };
    for (const EvalCase& c : cases)
        check_eval(c);
}

TEST_F(ExprFiles, SelfReferringCurveStopsAtADepthLimit)
{
    // The numbers inside these expressions depend on the order of the calls. File 3 may name file
    // 4 before it exists, since the number is resolved on evaluation.
    add_curve("f[2](x)", {1});          // file 2 applies itself
    add_curve("p0 * f[4](x + 1)", {2}); // file 3 applies file 4, which applies file 3
    add_curve("f[3](x) - 1", {0});
    // The texts start from the direct loop and from either end of the mutual one; the last also
    // has the failing call inside a sum.
    for (const char* text : {"f[2,0](1)", "f[3,0](1)", "f[4,0](1) + 1"}) {
        CTree T = parse(text);
        double v = -1;
        CaptureStdout();
        EXPECT_EQ(T.tree_val(&v, nullptr, N, N, N), -1) << text;
        std::string out = GetCapturedStdout();
        // The message is searched for and not compared as a whole, because the levels left on the
        // way out may add lines of their own.
        EXPECT_NE(out.find("! curve functions nested too deeply in frf[f]\n"), std::string::npos) << text;
        EXPECT_EQ(v, -1);
    }
    // The guard is released again: a sound evaluation still works.
    check_eval({"f[1,0](2)", N, N, N, 0, 6, ""});
}

// ---------------------------------------------------------------------------
// Whole-scan evaluation against the point loop

// The values of tree_val over points 0 .. n-1, stopping at the first failure.
int point_loop(const CTree& T, COlo* f, unsigned k, unsigned j, unsigned n, std::vector<double>* v)
{
    // On failure v keeps the values before the failing point. The tests demand the same of
    // tree_vals, so this loop serves as the reference for partial results as well.
    v->clear();
    for (unsigned i = 0; i < n; ++i) {
        double d;
        if (T.tree_val(&d, f, k, j, i))
            return -1;
        v->push_back(d);
    }
    return 0;
}

// Bits are compared because == would call two equal NaNs different and 0.0 and -0.0 the same. The
// test for empty vectors keeps memcmp from being given null pointers.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

class WholeScan : public ExprFiles {
  protected:
    void SetUp() override
    {
        // The base fixture comes first, so that the file built here gets number 2, which both_ways
        // and the expressions use.
        ExprFiles::SetUp();
        // File 2: a scan on a linear grid and one on explicit values, longer
        // than one block of the evaluation, and one of a single point.
        COld d;
        d.ZCo = {CCoord("T", "K"), CCoord("B", "T")};
        std::vector<double> y, xv;
        // Both long scans share the y values and differ in how x is stored, computed from start
        // and step or looked up, so either way of reading a grid is covered.
        for (unsigned n = 0; n < 700; ++n) {
            y.push_back(std::sin(0.01 * n) * 100 - 20);
            xv.push_back(0.37 * n - 50);
        }
        d.VS.push_back(CScan(CGrid(700, -3.0, 0.013), y, {1.5, -2}));
        d.VS.push_back(CScan(CGrid(xv), y, {4, 0}));
        d.VS.push_back(CScan(CGrid(std::vector<double>{2.0}), {5.0}, {0, 0}));
        NOlm::MOM.emplace_back(std::make_unique<COld>(d));
    }

    // Scan j of file 2 evaluated point by point and as a whole: the results,
    // the values and what each printed. The whole-scan evaluation made
    // quietly must give the same, without a word.
    struct BothWays {
        // Output is kept apart from the values, since the two ways must agree in the text and
        // order of their messages as well as in results.
        int loop_rc, whole_rc;
        std::vector<double> loop, whole;
        std::string loop_out, whole_out;
    };
    static BothWays both_ways(const CTree& T, unsigned j)
    {
        COlo* f = NOlm::MOM[2].P();
        // Both ways get the true length of the scan, so a failure stems from the expression and
        // not from too many points.
        const unsigned n = NOlm::MOM[2].D()->VS[j].size();
        BothWays b;
        CaptureStdout();
        b.loop_rc = point_loop(T, f, 2, j, n, &b.loop);
        b.loop_out = GetCapturedStdout();
        CaptureStdout();
        b.whole_rc = T.tree_vals(&b.whole, f, 2, j, n);
        b.whole_out = GetCapturedStdout();
        std::vector<double> quiet;
        CaptureStdout();
        // The quiet run repeats the evaluation with a fresh vector, so agreement cannot come from
        // values left over by the first run.
        EXPECT_EQ(T.tree_vals(&quiet, f, 2, j, n, true), b.whole_rc);
        EXPECT_EQ(GetCapturedStdout(), "");
        EXPECT_TRUE(same_bits(quiet, b.whole));
        return b;
    }
};

TEST_F(WholeScan, SameValuesAsThePointLoop)
{
    // Some rows fail on purpose, for partial results must agree as well: z5 does not exist, and
    // f[1](x) works in scan 0 but not in scans 1 and 2, as file 1 has a single scan. Others aim at
    // special values: sqrt(x)^2.5 is NaN for negative x, and 1e300*1e300 is infinite.
    const char* exprs[] = {
        "y*2+sin(x)/(x+1)",
        "x",
        "y",
        "i",
        "j + 10*k",
        "ni - i + nj",
        "z1*y - z0",
        "x > 3 ? y : -y",
        "y in [y[,,0], 3, -20]",
        "i in [0, 5, 699] + (x in [-3, 1])",
        "x mod 3",
        "x div 2",
        "sqrt(x)^2.5",
        "-x + !y",
        "y/(x-3)",
        "5 over (i mod 7)",
        "exp(-x*x) * cos(y) - 1e300*1e300",
        "q4w(x, 20, y)",
        "max(x, y) xor min(i, 3) || x == 0 && y != 1",
        "7",
        "gamma(x) + erf(y) + nint(x*y) + floor(x) - ceil(y) + lg(x) + ln(y)",
        "x - x[0, 0, 2]", // other file, constant point: point by point
        "y[, , i+1] - y", // fails at the last point
        "y[, , ni-1-i]",  // reversed
        "f[1](x) + p0[1,0]",
        "x[,,i] * y[2]",
        "z5",
    };
    for (const char* e : exprs) {
        CTree T = parse(e);
        for (unsigned j = 0; j < 3; ++j) {
            const BothWays b = both_ways(T, j);
            EXPECT_EQ(b.whole_rc, b.loop_rc) << e << " scan " << j;
            EXPECT_TRUE(same_bits(b.whole, b.loop)) << e << " scan " << j;
            EXPECT_EQ(b.whole_out, b.loop_out) << e << " scan " << j;
        }
    }
}

// Random data-mode expressions: references to data files, indices within
// and beyond the scans, no random draws (the two ways draw in another
// order) and no calls the parser refuses. About a fifth of the scans
// evaluate; the rest fail somewhere, which both ways must report alike.
TEST_F(WholeScan, RandomExpressionsSameValuesAsThePointLoop)
{
    support::Rng rng(4711);
    // The index choices mix blanks, context indices and constants. 0.49 rounds to 0, ni-1-i walks
    // the scan backwards, i+1 runs off its end, and 700 is one past the last point of the long
    // scans.
    support::ExprMaker maker(&rng,
                             {.refs = {"x", "y", "i", "j", "k", "ni", "nj", "z0", "z1", "z2"},
                              .fun2 = {"min", "max"},
                              .index = {"", "", "k", "j", "i", "0", "1", "1", "ni-1-i", "i+1", "0.49", "700"},
                              .wrong_arity = false});
    for (int n = 0; n < 600; ++n) {
        const std::string e = maker.make(4);
        CTree T;
        int rc = -1;
        // The parse is captured so that its messages appear in the report of a failure and not in
        // between the test output.
        const std::string said = support::Capture([&] { rc = user_xaxparse(e.c_str(), &T); }).out;
        ASSERT_EQ(rc, 0) << e << "\n" << said;
        for (unsigned j = 0; j < 3; ++j) {
            const BothWays b = both_ways(T, j);
            // A fatal check ends the test at the first expression that differs, which keeps the
            // report to one case.
            ASSERT_EQ(b.whole_rc, b.loop_rc) << e;
            ASSERT_TRUE(same_bits(b.whole, b.loop)) << e;
            ASSERT_EQ(b.whole_out, b.loop_out) << e;
        }
    }
}

TEST_F(WholeScan, MorePointsThanTheScanStopsWhereThePointLoopStops)
{
    COlo* f = NOlm::MOM[2].P();
    CTree T = parse("y + 1");
    std::vector<double> v;
    CaptureStdout();
    // Scan 2 has one point with y = 5, but three are asked for. Point 0 gives 6, point 1 fails,
    // and v must hold just the one value.
    EXPECT_EQ(T.tree_vals(&v, f, 2, 2, 3), -1);
    EXPECT_EQ(GetCapturedStdout(), "! ref(point) out of range\n! tree could not eval ref[y]\n"
                                   "! tree could not eval 1st arg of bop[ref[y],val[1]]\n");
    EXPECT_EQ(v, std::vector<double>{6.0});
    // Zero points count as success, and the vector still holding 6.0 from the call before must be
    // emptied.
    EXPECT_EQ(T.tree_vals(&v, f, 2, 0, 0), 0);
    EXPECT_TRUE(v.empty());
}

TEST_F(WholeScan, CurveModeSameValuesAsPointByPoint)
{
    // On top of this fixture the curve becomes file 3, the number passed to the evaluations below.
    // It supplies the parameters p0 to p2, while the expressions evaluated are those of the list.
    COlc* c = add_curve("p0*x + p1*sin(x) - p2/x", {1.5, -2, 0.25});
    std::vector<double> xs;
    // The arguments run from -3 to 2.99 and cross zero around n = 300, where p2/x grows without
    // bound.
    for (unsigned n = 0; n < 600; ++n)
        xs.push_back(-3 + 0.01 * n);
    const char* exprs[] = {
        "p0*x + p1*sin(x) - p2/x", "p2", "x^2 > 1 ? x : p1", "x in [0, p0]", "p3 * x", "f[1](x)", "y"};
    for (const char* e : exprs) {
        CTree T = parse(e);
        // With a single parameter set scan 0 is valid and scan 1 is not, so each expression that
        // uses a parameter is also run in its failing form.
        for (unsigned j : {0u, 1u}) {
            std::vector<double> each, whole;
            CaptureStdout();
            for (unsigned i = 0; i < xs.size(); ++i)
                each.push_back(T.tree_curve_val(xs[i], c, 3, j, i));
            std::string out_each = GetCapturedStdout();
            CaptureStdout();
            int rw = T.tree_curve_vals(&whole, xs, c, 3, j);
            std::string out_whole = GetCapturedStdout();
            // The single-point call gives no result code, so its silence stands for success: the
            // whole evaluation must return -1 exactly when the point calls printed something.
            EXPECT_EQ(rw, out_each.empty() ? 0 : -1) << e;
            EXPECT_TRUE(same_bits(whole, each)) << e;
            EXPECT_EQ(out_whole, out_each) << e;
        }
    }
}

// Long scans are evaluated in pieces at the same time: the values, results
// and messages are those of one piece, for data and curve mode, on fixed and
// random expressions (those that cannot fail take the road in pieces, the
// others the point loop, which keeps its order).
class WholeScanInPieces : public ExprFiles {
  protected:
    static constexpr unsigned kLong = 200003; // several pieces, a last block cut short

    void SetUp() override
    {
        ExprFiles::SetUp();
        // File 2: a long scan on a linear grid and one on explicit values
        // with NaN and infinite values among them.
        COld d;
        d.ZCo = {CCoord("T", "K"), CCoord("B", "T")};
        std::vector<double> y(kLong), xv(kLong);
        for (unsigned n = 0; n < kLong; ++n) {
            y[n] = std::sin(0.001 * n) * 100 - 20;
            // NaN sits at multiples of 9973 and infinity at multiples of 7919; at n = 0 both apply
            // and NaN wins, as it is tested first. The special values are thus scattered over the
            // whole scan.
            xv[n] = n % 9973 == 0 ? std::nan("") : n % 7919 == 0 ? HUGE_VAL : 0.37 * n - 5000;
        }
        d.VS.push_back(CScan(CGrid(kLong, -3.0, 0.013), y, {1.5, -2}));
        d.VS.push_back(CScan(CGrid(xv), y, {4, 0}));
        support::Add(d);
        // The arguments for curve mode run from about -30 to 30, with NaN at the same spacing as
        // in the scan.
        for (unsigned n = 0; n < kLong; ++n)
            xargs.push_back(n % 9973 == 0 ? std::nan("") : -30 + 0.0003 * n);
    }

    // Filled once in SetUp and read by curve_mode, which for this reason is not static, unlike
    // data_mode.
    std::vector<double> xargs;

    struct Result {
        int rc;
        std::vector<double> v;
        std::string out;
    };
    // Scan j of file 2 as a whole with the given thread count.
    static Result data_mode(const CTree& T, unsigned j, unsigned threads)
    {
        // The thread count is held by a local object, so it has to stay alive until the evaluation
        // below is done.
        support::Threads t(threads);
        Result r;
        CaptureStdout();
        r.rc = T.tree_vals(&r.v, NOlm::MOM[2].P(), 2, j, kLong);
        r.out = GetCapturedStdout();
        return r;
    }
    Result curve_mode(const CTree& T, COlc* c, unsigned threads) const
    {
        support::Threads t(threads);
        Result r;
        CaptureStdout();
        // File number 3 and scan 0 are fixed here: the curve passed in must be the first one added
        // on top of the fixture.
        r.rc = T.tree_curve_vals(&r.v, xargs, c, 3, 0);
        r.out = GetCapturedStdout();
        return r;
    }
    // Values are compared by their bits, without which the NaN entries would count as differences.
    static void expect_same(const Result& one, const Result& many, const std::string& what)
    {
        EXPECT_EQ(many.rc, one.rc) << what;
        EXPECT_TRUE(same_bits(many.v, one.v)) << what;
        EXPECT_EQ(many.out, one.out) << what;
    }
};

TEST_F(WholeScanInPieces, FixedExpressions)
{
    // Several rows concern powers with a NaN, negative or varying operand: 1e309 is infinite, so
    // (x*(1e309-1e309))^2 squares a NaN at every point. The last two rows fail, one because
    // parameters are not allowed in a data file, the other at the last point, where i+1 leaves the
    // scan.
    const char* exprs[] = {
        "y*2+sin(x)/(x+1)",
        "x",
        "y",
        "i",
        "j + 10*k - ni + nj",
        "z1*y - z0",
        "7",
        "x > 3 ? y : -y",
        "y in [3, -20, x]",
        "x mod 3",
        "sqrt(x)^2.5",
        "x^2",
        "(y - x)^2",
        "(x*(1e309-1e309))^2",
        "(-y)^2 + 2^x",
        "p0 + p1/(1+((x-p2)/p3)^2)",
        "y[, , i+1] - y",
    };
    for (const char* e : exprs) {
        CTree T = parse(e);
        for (unsigned j = 0; j < 2; ++j)
            expect_same(data_mode(T, j, 1), data_mode(T, j, 7),
                        std::string(e) + " scan " + std::to_string(j));
    }
    // The curve's own expression plays no part; what counts are its four parameters p0 to p3.
    // Hence p9 * x is the row that fails.
    COlc* c = add_curve("p0", {1.5, -2, 0.25, 3});
    const char* curves[] = {
        "p0*x + p1*sin(x) - p2/x", "p0 + p1/(1+((x-p2)/p3)^2)", "x^2", "p2", "x^2 > 1 ? x : p1", "p9 * x"};
    for (const char* e : curves) {
        CTree T = parse(e);
        expect_same(curve_mode(T, c, 1), curve_mode(T, c, 7), e);
    }
}

TEST_F(WholeScanInPieces, RandomExpressions)
{
    support::Rng rng(815);
    // With blank indices and without z2, which file 2 lacks, the references resolve at every
    // point. This steers the random expressions towards the evaluation in pieces.
    support::ExprMaker maker(&rng, {.refs = {"x", "y", "i", "j", "k", "ni", "nj", "z0", "z1"},
                                    .fun2 = {"min", "max"},
                                    .index = {""},
                                    .wrong_arity = false});
    for (int n = 0; n < 150; ++n) {
        const std::string e = maker.make(4);
        CTree T;
        ASSERT_EQ(user_xaxparse(e.c_str(), &T), 0) << e;
        for (unsigned j = 0; j < 2; ++j) {
            // Five threads here against seven above, so that the scan is also divided in another
            // way.
            const Result one = data_mode(T, j, 1), many = data_mode(T, j, 5);
            ASSERT_EQ(many.rc, one.rc) << e;
            ASSERT_TRUE(same_bits(many.v, one.v)) << e;
            ASSERT_EQ(many.out, one.out) << e;
        }
    }
}

// ---------------------------------------------------------------------------
// Names and units

TEST_F(ExprFiles, NamesAndUnitsOfResults)
{
    // Names are put together from the coordinates of the operands, so y*2 in file 0 becomes I*2.
    // Units follow the operator: a product joins them even when one is empty ("cts*"), and a sum
    // keeps the first. In the three-way form the branch after the ? gives name and unit. In z0[1]
    // the index leads to file 1, whatever file is passed in.
    struct Case {
        const char* text;
        unsigned k;
        const char* name;
        const char* unit;
        const char* out;
    } cases[] = {
        {"y*2", 0, "I*2", "cts*", ""},
        {"2*y", 0, "2*I", "*cts", ""},
        {"y+1", 0, "I+1", "cts", "? different units in additive operation\n"},
        {"x+x", 0, "E+E", "meV", ""},
        {"x^2", 0, "E^2", "meV^?", ""},
        {"x^y", 0, "E^I", "meV^?", "? exponent is not dimensionless\n"},
        {"-x", 0, "-E", "meV", ""},
        {"sqrt(x)", 0, "sqrt (E)", "(meV)^1/2", ""},
        {"ln(y)", 0, "ln I", "cts", ""},
        {"exp(x)", 0, "E", "meV", ""},
        {"x > 0 ? y : 0", 0, "I", "cts", ""},
        {"y in [1, 2]", 0, "IN", "", ""},
        {"3.5", 0, "3.5", "", ""},
        {"nj", 0, "#scans", "", ""},
        {"ni", 0, "#entries", "", ""},
        {"z1", 0, "B", "Tesla", ""},
        {"i + j", 0, "i+j", "", ""},
        {"p0", 1, "p0", "", ""},
        {"fm2", 1, "fit_quality_indicator_2", "", ""},
        {"f[1](x)", 0, "f", "", ""},
        {"z0[1]", 0, "T", "K", ""},
    };
    for (const Case& c : cases) {
        CTree T = parse(c.text);
        CCoord co;
        CaptureStdout();
        // Just a file and its number are passed, no scan or point, since a coordinate belongs to
        // the file as a whole.
        int rc = T.coord(&co, NOlm::MOM[c.k].P(), c.k);
        std::string out = GetCapturedStdout();
        // Messages that begin with "?" are warnings: the result code stays 0 and the coordinate is
        // still delivered.
        EXPECT_EQ(rc, 0) << c.text;
        EXPECT_EQ(co.name, c.name) << c.text;
        EXPECT_EQ(co.unit, c.unit) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
    }
}

TEST_F(ExprFiles, CoordinateRefusals)
{
    // As in evaluation, each tree node on the way out adds a line and names the argument that
    // failed. The branches of the three-way form are checked too: 1 ? 2 : x[9] is refused for its
    // third argument. An index changes which rules apply: y[1] is judged as a reference into the
    // curve file although file 0 is passed in.
    struct Case {
        const char* text;
        unsigned k; // NoIndex: no file
        const char* out;
    } cases[] = {
        {"z5", 0, "! z5 undefined\n! tree misses coord of ref[z5]\n"},
        {"2*z5", 0,
         "! z5 undefined\n! tree misses coord of ref[z5]\n"
         "! tree misses coord of 2nd arg of bop[val[2],ref[z5]]\n"},
        {"p0", 0, "! coord ref p0 not allowed in data file 0\n! tree misses coord of ref[p0]\n"},
        {"x", 1, "! coord ref x not allowed in curve file\n! tree misses coord of ref[x]\n"},
        {"ni", 1, "!!! coord curv:ref(ni) nyi\n! tree misses coord of ref[ni]\n"},
        {"p3", 1, "! p3 undefined\n! tree misses coord of ref[p3]\n"},
        {"z2", 1, "! z2 undefined\n! tree misses coord of ref[z2]\n"},
        {"y[1]", 0, "! coord ref y not allowed in curve file\n! tree misses coord of ref[y]\n"},
        {"x", N, "! ref where not refering to a file\n! tree misses coord of ref[x]\n"},
        {"x[7]", 0, "! file index 7 invalid, maximum is 1\n! tree misses coord of ref[x]\n"},
        {"x[y]", N,
         "! ref where not referring to a file\n! tree could not eval ref[y]\n"
         "! could not eval index k=ref[y]\n! tree misses coord of ref[x]\n"},
        {"1 ? 2 : x[9]", 0,
         "! file index 9 invalid, maximum is 1\n! tree misses coord of ref[x]\n"
         "! tree misses coord of 3rd arg of 3op[val[1],val[2],ref[x]]\n"},
        {"sin(x[9])", 0,
         "! file index 9 invalid, maximum is 1\n! tree misses coord of ref[x]\n"
         "! tree misses coord of 1st arg of mop[ref[x]]\n"},
    };
    for (const Case& c : cases) {
        CTree T = parse(c.text);
        CCoord co("keep", "u");
        COlo* f = c.k == N ? nullptr : NOlm::MOM[c.k].P();
        CaptureStdout();
        // The code is merely required to be nonzero, as it depends on the kind of refusal; the two
        // checks at the end pin down -1 and -2.
        EXPECT_NE(T.coord(&co, f, c.k), 0) << c.text;
        EXPECT_EQ(GetCapturedStdout(), c.out) << c.text;
    }
    CCoord co;
    CaptureStdout();
    EXPECT_EQ(CTree().coord(&co, data(), 0), -1);
    EXPECT_EQ(GetCapturedStdout(), "PROGRAM ERROR: tree::coord(tree_typ=UNDEF)\n");
    CaptureStdout();
    // Asking the reference directly, with no tree around it, yields its message alone, without the
    // "tree misses coord" line that a tree node would add.
    EXPECT_EQ(CRef("ak1", nullptr, nullptr, nullptr).coord(&co, data(), 0), -2);
    EXPECT_EQ(GetCapturedStdout(), "!!! coord data:ref(?1) nyi\n");
}

} // namespace
