// Robustness of the expression language: whatever text the parser is
// given, it returns a defined code and leaves the tree alone on failure;
// what parses evaluates in every kind of context with defined codes, the
// whole-scan forms giving what the point loop gives; the calculator returns
// on any lines.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "calc.h"
#include "expr.h"
#include "func.h"
#include "olm.h"
#include "readln.h"
#include "support/expr_check.h"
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

// Besides ordinary tokens the list holds values on either side of a limit: 2147483647 and
// 2147483648 for signed 32 bits, z4294967295 and z4294967296 for an unsigned number, 1e309 and
// 1e-400 beyond what a double can hold. Brackets and the comma are listed twice, which gives them
// more weight in an even draw. The soups, the mutations and the calculator lines all draw from
// here.
const std::vector<std::string> kExprTokens = {
    // numbers and constants
    "0", "1", "2", "3", "7", "0.5", ".5", ".", "5.", "1e5", "1e-5", "e5", "1e308", "1e309", "1e-400",
    "2147483647", "2147483648", "99999999999999999999", "4294967295", "0x10", "1.5E-3", "pi", "e",
    // references
    "x", "y", "i", "j", "k", "ni", "nj", "z0", "z1", "z2", "z99", "z4294967295", "z4294967296", "p0", "p1",
    "p2", "p4294967295", "fm0", "fm2", "fm3", "fm99999999999", "f",
    // operators and punctuation
    "+", "-", "*", "/", "^", "!", "==", "!=", "<", "<=", ">", ">=", "&&", "||", "xor", "mod", "div", "over",
    "in", "?", ":", "(", ")", "(", ")", "[", "]", "[", "]", ",", ",", "=", "%",
    // functions, and names that are not
    "sin", "cos", "tan", "sind", "cotd", "asin", "acosd", "atan", "acotd", "ln", "lg", "exp", "sqr", "sqrt",
    "abs", "gamma", "erf", "erfc", "erfQ", "erfP", "ceil", "floor", "nint", "min", "max", "q4w", "foo", "Sin",
    "PI",
    // comments, blanks and characters that no rule takes
    "{c}", "{", "}", " ", "\t", "\n", "&", "|", "#", "$", "\"", "'", ";", "@", "\\", "_", "`", "~", "\x01",
    "\x7f", "\xff"};

// What broke for text, into the findings.
std::function<void(const std::string&)> Into(Findings* bad, const std::string& text)
{
    // The text is captured by value, so the callback stays valid after the caller's string is
    // gone; the findings are held by pointer and must outlive it.
    return [bad, text](const std::string& what) { bad->add(what, text); };
}

class RobustExpr : public testing::Test {
  protected:
    void SetUp() override
    {
        NFunctions::Register();
        Quiet q;
        support::MakeExprFiles();
    }
    void TearDown() override { support::ResetRegistry(); }
};

TEST_F(RobustExpr, RandomBytesAndTokenSoups)
{
    // Findings are gathered over the whole loop and judged once after it. The inner block ends the
    // life of q first, so the report is not printed while q is in force.
    Findings bad;
    Rng r(401);
    {
        Quiet q;
        for (int n = 0; n < 6000; ++n) {
            // One text in four is made of single characters, 1500 of the 6000; the other 4500 are
            // token soups, which get further into the grammar.
            const std::string text =
                n % 4 == 0 ? r.bytes(20, "0123456789xyijk+-*/^()[],.?:!<>=&|e") : r.soup(10, kExprTokens);
            Now("expression soup", text);
            support::ParseAndCheck(text, Into(&bad, text));
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST_F(RobustExpr, ValidExpressionsAndTheirMutations)
{
    Findings bad;
    Rng r(402);
    // The maker draws from the same generator as the depth and the mutation below. An extra draw
    // anywhere in the loop therefore changes every later text.
    ExprMaker maker(&r);
    {
        Quiet q;
        for (int n = 0; n < 300; ++n) {
            const std::string text = maker.make(1 + r.below(5));
            Now("valid expression", text);
            support::ParseAndCheck(text, Into(&bad, text));
            const std::string mutant = Mutate(r, text, kExprTokens);
            Now("mutated expression", mutant);
            support::ParseAndCheck(mutant, Into(&bad, mutant));
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST_F(RobustExpr, DeepNestingIsRefusedOrEvaluated)
{
    // A text is open n times, the leaf, then close n times: "x[", "0", "]" with n = 2 gives
    // x[x[0]]. Shapes with an empty close are chains of prefixes.
    struct Shape {
        const char *open, *leaf, *close;
    } shapes[] = {
        {"(", "1", ")"},     {"-", "1", ""},         {"!", "0", ""},       {"2^", "2", ""},
        {"sin(", "1", ")"},  {"x[", "0", "]"},       {"1+", "1", ""},      {"1 in [", "1", "]"},
        {"f[1](", "x", ")"}, {"1?", "1", ":1"},      {"y[0,0,", "0", "]"}, {"min(1,", "1", ")"},
        {"(1+", "1", ")"},   {"1 in [1,", "2", "]"},
    };
    Findings bad;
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
                // Findings carry this short name instead of the text, which may run to tens of
                // thousands of characters.
                const std::string name = std::string(s.open) + " x" + std::to_string(n);
                Now("deep expression", name);
                // The value 3.0 is a marker: a refused text must leave the tree as this very
                // constant.
                CTree T(3.0);
                const int rc = user_xaxparse(text.c_str(), &T);
                if (rc == 0) {
                    support::CheckTree(T, name, Into(&bad, name));
                } else if (rc != 2 || T.typ != CTree::_VAL || T.val != 3.0) {
                    bad.add("deep text gave " + std::to_string(rc), name);
                }
                // Depths up to 1000 must parse and 12000 must be refused. At 2001 either outcome
                // will do, as long as it is a sound tree or code 2 with the marker intact.
                if (n <= 1000 && rc != 0)
                    bad.add("moderate nesting refused", name);
                if (n >= 12000 && rc == 0)
                    bad.add("nesting beyond the parser's stack accepted", name);
            }
        // Long but flat texts.
        for (const std::string& text :
             {"1 in [" + Repeat("1,", 5000) + "2]", Repeat("1", 100000), "." + Repeat("5", 100000),
              Repeat(" ", 100000) + "1", "{" + Repeat("c", 100000) + "}1", Repeat("{}", 50000) + "x"}) {
            // Of these texts just the first one builds a large tree, with 5001 list elements. The
            // others stretch a single number, blanks or comments around a small expression.
            Now("long expression", text);
            support::ParseAndCheck(text, Into(&bad, text));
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
        // A newline would split one entry into two, and a q could end the calculator before the
        // later lines are read.
        for (char& c : l)
            if (c == '\n' || c == '\\' || c == 'q')
                c = ' ';
        lines += l + "\n";
    }
    // One q should end the session. The other 19 are spare: if some line made the calculator ask
    // for further input, it would eat some of them and the comparison below would fail.
    lines += Repeat("q\n", 20);
    std::string rest;
    {
        Quiet q;
        support::Typed typed(lines);
        Now("calculator", lines);
        NCalc::Calculator();
        // The unread rest has to be fetched while typed still exists, hence the string declared
        // outside the block.
        rest = typed.unread();
    }
    EXPECT_EQ(rest, Repeat("q\n", 19));
}

} // namespace
