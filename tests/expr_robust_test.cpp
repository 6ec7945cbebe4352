// Robustness of the expression language: whatever text the parser is
// given, it returns a defined code and leaves the tree alone on failure;
// what parses evaluates in every kind of context with defined codes, the
// whole-scan forms giving what the point loop gives; the calculator returns
// on any lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calc.h"
#include "coord.h"
#include "expr.h"
#include "func.h"
#include "olm.h"
#include "readln.h"
#include "scan.h"
#include "support/files.h"
#include "support/input.h"
#include "support/robust.h"
#include "support/state.h"

namespace {

using support::ExprMaker;
using support::Findings;
using support::Mutate;
using support::Now;
using support::Quiet;
using support::Repeat;
using support::Rng;
using support::SameBits;

const std::vector<std::string> kExprTokens = {
    // numbers and constants
    "0", "1", "2", "3", "7", "0.5", ".5", ".", "5.", "1e5", "1e-5", "e5", "1e308", "1e309", "1e-400",
    "2147483647", "2147483648", "99999999999999999999", "4294967295", "0x10", "1.5E-3", "pi", "e",
    // references
    "x", "y", "i", "j", "k", "ni", "nj", "z0", "z1", "z2", "z99", "z4294967295", "z4294967296", "p0",
    "p1", "p2", "p4294967295", "fm0", "fm2", "fm3", "fm99999999999", "f",
    // operators and punctuation
    "+", "-", "*", "/", "^", "!", "==", "!=", "<", "<=", ">", ">=", "&&", "||", "xor", "mod", "div",
    "over", "in", "?", ":", "(", ")", "(", ")", "[", "]", "[", "]", ",", ",", "=", "%",
    // functions, and names that are not
    "sin", "cos", "tan", "sind", "cotd", "asin", "acosd", "atan", "acotd", "ln", "lg", "exp", "sqr",
    "sqrt", "abs", "gamma", "erf", "erfc", "erfQ", "erfP", "ceil", "floor", "nint", "min", "max",
    "q4w", "foo", "Sin", "PI",
    // comments, blanks and characters that no rule takes
    "{c}", "{", "}", " ", "\t", "\n", "&", "|", "#", "$", "\"", "'", ";", "@", "\\", "_", "`", "~",
    "\x01", "\x7f", "\xff"};

// The online files the expressions refer to.
void MakeExprFiles()
{
    support::ResetRegistry();
    COld d; // 0: two scans of 5 and 3 points, two z coordinates
    d.name = "d0";
    d.xco = CCoord("E", "meV");
    d.yco = CCoord("I", "cts");
    d.ZCo = {CCoord("T", "K"), CCoord("B", "T")};
    CScan s0;
    for (int n = 0; n < 5; ++n)
        s0.push_back(n, 10.0 * n);
    s0.z = {300, 0.5};
    CScan s1;
    for (double x : {1.5, std::nan(""), HUGE_VAL})
        s1.push_back(x, -x);
    s1.z = {310, 0.5};
    d.VS = {s0, s1};
    NOlm::OloAdd(&d);

    // Curve files fitted to file 0, with the parameters 1.5 + j + p.
    auto curve = [](const char* expr, unsigned npar, unsigned nsets) {
        support::Add(support::MakeCurve({.name = expr,
                                         .expr = expr,
                                         .npar = npar,
                                         .sets = nsets,
                                         .pf = [](unsigned j, unsigned p) { return 1.5 + j + p; },
                                         .x = CCoord(),
                                         .y = CCoord(),
                                         .z = {CCoord("z", "")},
                                         .kd = 0}));
    };
    curve("p0*x+p1", 2, 2);   // 1
    curve("f[2](x)+p0", 1, 1); // 2: applies itself
    curve("f[4](x)", 1, 1);    // 3: and 4 apply each other
    curve("f[3,0](x)*p0", 1, 1);
    COld none; // 5: no scans
    NOlm::OloAdd(&none);
    COld empty; // 6: one scan without points
    empty.VS.resize(1);
    NOlm::OloAdd(&empty);
    COlc unparsed; // 7: a curve file whose tree was never set
    unparsed.VC.resize(1);
    NOlm::OloAdd(&unparsed);
}

// Evaluates a parsed tree in every kind of context and checks what must hold:
// the result codes, that a failure leaves the value alone, that a copy gives
// the same, and that the whole-scan forms give what the point loop gives.
class TreeChecker {
  public:
    explicit TreeChecker(Findings* bad) : bad_(bad) {}

    void check(const CTree& T, const std::string& text)
    {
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
                bad_->add("tree_val code " + std::to_string(rc), text);
            if (rc != 0 && v != 0.125)
                bad_->add("failed evaluation wrote its value", text);
            const int rc2 = copy.tree_val(&w, &ctx2);
            if (!random && (rc2 != rc || (rc == 0 && !SameBits(v, w))))
                bad_->add("the copy evaluates differently", text);
            unsigned u = 7;
            const int ru = T.tree_uival(&u, &ctx);
            if (ru != 0 && ru != -1)
                bad_->add("tree_uival code " + std::to_string(ru), text);
        }
        if (!random) {
            scan(T, text, d0, 0, 0, 5);
            scan(T, text, d0, 0, 0, 6);
            scan(T, text, d0, 0, 1, 3);
            scan(T, text, d0, 0, 4, 2);
            curves(T, text, static_cast<COlc*>(c1), 1, 0);
            curves(T, text, static_cast<COlc*>(c1), 1, 9);
            curves(T, text, static_cast<COlc*>(NOlm::MOM[3].P()), 3, 0);
        }
        CCoord co;
        for (unsigned k : {0u, 1u, 5u})
            T.coord(&co, NOlm::MOM[k].P(), k);
        T.coord(&co, nullptr, NoIndex);
        for (CRef::TVar v : {CRef::_X, CRef::_FP, CRef::_Z, CRef::_FM})
            T.npar(v);
        if (T.tree_info().empty())
            bad_->add("empty text form", text);
        if (T.depth() > CTree::max_depth)
            bad_->add("tree deeper than the limit", text);
    }

  private:
    // The whole-scan form against the loop over the points.
    void scan(const CTree& T, const std::string& text, COlo* f, unsigned k, unsigned j, unsigned n)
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
            bad_->add("tree_vals differs from the point loop in scan " + std::to_string(j), text);
        else
            for (size_t m = 0; m < all.size(); ++m)
                if (!SameBits(all[m], loop[m])) {
                    bad_->add("tree_vals value differs at point " + std::to_string(m), text);
                    break;
                }
    }

    void curves(const CTree& T, const std::string& text, COlc* fc, unsigned k, unsigned j)
    {
        const std::vector<double> xs = {0, 1, -2.5, NAN, HUGE_VAL, 1e308};
        std::vector<double> all;
        const int rc = T.tree_curve_vals(&all, xs, fc, k, j);
        int lrc = 0;
        bool same = all.size() == xs.size();
        for (unsigned i = 0; i < xs.size() && same; ++i) {
            CContext ctx(fc, k, j, i, 1, xs[i]);
            double v;
            if (T.tree_val(&v, &ctx)) {
                lrc = -1;
                v = 0;
            }
            same = SameBits(v, all[i]) && SameBits(T.tree_curve_val(xs[i], fc, k, j, i), v);
        }
        if (!same || rc != lrc)
            bad_->add("tree_curve_vals differs from the point loop", text);
    }

    Findings* bad_;
};

class RobustExpr : public testing::Test {
  protected:
    void SetUp() override
    {
        NFunctions::Register();
        Quiet q;
        MakeExprFiles();
    }
    void TearDown() override { support::ResetRegistry(); }

    // Parses text into a tree that holds a known expression: a failure must
    // leave it as it was; a success is checked through the evaluations.
    void ParseAndCheck(const std::string& text, TreeChecker* checker, Findings* bad)
    {
        CTree T;
        user_xaxparse("2*x+1", &T);
        const std::string before = T.tree_info();
        const int rc = user_xaxparse(text.c_str(), &T);
        if (rc != 0 && rc != -1 && rc != 2)
            bad->add("parse code " + std::to_string(rc), text);
        if (rc != 0) {
            if (T.tree_info() != before)
                bad->add("failed parse changed the tree", text);
            return;
        }
        // The scanner carries nothing from one parse into the next.
        CTree again;
        user_xaxparse(")x{", &again);
        if (user_xaxparse(text.c_str(), &again) != 0 || again.tree_info() != T.tree_info())
            bad->add("a second parse gives another tree", text);
        checker->check(T, text);
    }
};

TEST_F(RobustExpr, RandomBytesAndTokenSoups)
{
    Findings bad;
    TreeChecker checker(&bad);
    Rng r(401);
    {
        Quiet q;
        for (int n = 0; n < 6000; ++n) {
            const std::string text = n % 4 == 0 ? r.bytes(20, "0123456789xyijk+-*/^()[],.?:!<>=&|e") : r.soup(10, kExprTokens);
            Now("expression soup", text);
            ParseAndCheck(text, &checker, &bad);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST_F(RobustExpr, ValidExpressionsAndTheirMutations)
{
    Findings bad;
    TreeChecker checker(&bad);
    Rng r(402);
    ExprMaker maker(&r);
    {
        Quiet q;
        for (int n = 0; n < 300; ++n) {
            const std::string text = maker.make(1 + r.below(5));
            Now("valid expression", text);
            ParseAndCheck(text, &checker, &bad);
            const std::string mutant = Mutate(r, text, kExprTokens);
            Now("mutated expression", mutant);
            ParseAndCheck(mutant, &checker, &bad);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST_F(RobustExpr, DeepNestingIsRefusedOrEvaluated)
{
    struct Shape {
        const char *open, *leaf, *close;
    } shapes[] = {
        {"(", "1", ")"},      {"-", "1", ""},          {"!", "0", ""},           {"2^", "2", ""},
        {"sin(", "1", ")"},   {"x[", "0", "]"},        {"1+", "1", ""},          {"1 in [", "1", "]"},
        {"f[1](", "x", ")"},  {"1?", "1", ":1"},       {"y[0,0,", "0", "]"},     {"min(1,", "1", ")"},
        {"(1+", "1", ")"},    {"1 in [1,", "2", "]"},
    };
    Findings bad;
    TreeChecker checker(&bad);
    {
        Quiet q;
        for (const Shape& s : shapes)
            for (size_t n : {size_t(50), size_t(1000), size_t(2001), size_t(12000)}) {
                std::string text;
                for (size_t k = 0; k < n; ++k)
                    text += s.open;
                text += s.leaf;
                for (size_t k = 0; k < n; ++k)
                    text += s.close;
                const std::string name = std::string(s.open) + " x" + std::to_string(n);
                Now("deep expression", name);
                CTree T(3.0);
                const int rc = user_xaxparse(text.c_str(), &T);
                if (rc == 0) {
                    checker.check(T, name);
                } else if (rc != 2 || T.typ != CTree::_VAL || T.val != 3.0) {
                    bad.add("deep text gave " + std::to_string(rc), name);
                }
                if (n <= 1000 && rc != 0)
                    bad.add("moderate nesting refused", name);
                if (n >= 12000 && rc == 0)
                    bad.add("nesting beyond the parser's stack accepted", name);
            }
        // Long but flat texts.
        for (const std::string& text :
             {"1 in [" + Repeat("1,", 5000) + "2]", Repeat("1", 100000), "." + Repeat("5", 100000),
              Repeat(" ", 100000) + "1", "{" + Repeat("c", 100000) + "}1", Repeat("{}", 50000) + "x"}) {
            Now("long expression", text);
            ParseAndCheck(text, &checker, &bad);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST_F(RobustExpr, CalculatorReturnsOnAnyLines)
{
    Rng r(403);
    ExprMaker maker(&r);
    std::string lines;
    for (int n = 0; n < 300; ++n) {
        std::string l = n % 2 ? maker.make(3) : r.soup(8, kExprTokens);
        for (char& c : l)
            if (c == '\n' || c == '\\' || c == 'q')
                c = ' ';
        lines += l + "\n";
    }
    lines += Repeat("q\n", 20);
    std::string rest;
    {
        Quiet q;
        support::Typed typed(lines);
        Now("calculator", lines);
        NCalc::Calculator();
        rest = typed.unread();
    }
    EXPECT_EQ(rest, Repeat("q\n", 19));
}

} // namespace
