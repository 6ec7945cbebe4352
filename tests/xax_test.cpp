// The scanner and parser of the expression language: tokens, precedence,
// reference forms, errors and nesting limits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "expr.h"
#include "func.h"
#include "support/random.h"
#include "support/robust.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Fixture behind every test here: parse() runs the parser with standard output captured, and
// value() builds on it to get from text to a number. Tests that expect a nonzero return or printed
// text call parse() with an out string and check both themselves.
class Xax : public testing::Test {
  protected:
    // Runs before each test, so Register() gets called repeatedly when the tests share one process
    // and has to tolerate that.
    void SetUp() override { NFunctions::Register(); }

    // Parses text into T (printing nothing is expected unless out is given).
    int parse(const std::string& text, CTree* T, std::string* out = nullptr)
    {
        // Googletest allows one stdout capture at a time, so each CaptureStdout must be closed by
        // GetCapturedStdout before the next parse() begins. A caller must not hold a capture of
        // its own.
        CaptureStdout();
        int rc = user_xaxparse(text.c_str(), T);
        std::string o = GetCapturedStdout();
        // Passing out hands the printed text to the caller and turns off the check for silence, so
        // a test that expects a message must pass it.
        if (out)
            *out = o;
        else
            EXPECT_EQ(o, "") << text;
        return rc;
    }

    // Value in the calculator's context (no file, no scan, no point).
    double value(const std::string& text)
    {
        // The tree lives only for this call. Since parse() gets no out string here, a text that
        // prints anything while being parsed also fails the test.
        CTree T;
        EXPECT_EQ(parse(text, &T), 0) << text;
        // NAN compares unequal to everything, so if tree_val leaves v unset the caller's
        // comparison fails instead of matching by chance.
        double v = NAN;
        EXPECT_EQ(T.tree_val(&v, nullptr, NoIndex, NoIndex, NoIndex), 0) << text;
        return v;
    }
};

using support::Repeat;

TEST_F(Xax, NumbersAndConstants)
{
    // A bare exponent or a lone point reads as a number with zero mantissa: e5 gives 0, while e
    // alone is Euler's number. Leading zeros do not mean octal, and braces enclose comments.
    struct Case {
        const char* text;
        double v;
    } cases[] = {
        {"1.5e3", 1500},
        {".5", 0.5},
        {".", 0},
        {"e5", 0},
        {".e5", 0},
        {"E5", 0},
        {"5.", 5},
        {"1.e5", 1e5},
        {"1.5E-3", 0.0015},
        {"007", 7},
        {"pi", std::acos(-1.0)},
        {"e", 2.718281828459045},
        {"2147483647", 2147483647.0},
        {"2147483648", 2147483648.0}, // beyond int: read as a double
        {"99999999999999999999", 1e20},
        {"{a comment} 3 {another}", 3},
        {"\t1\n+\n2 ", 3},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(value(c.text), c.v) << c.text;
}

TEST_F(Xax, PrecedenceAndAssociativity)
{
    // Operands are chosen so that the wrong grouping usually gives another value. 2 ^ 2 in [2] is
    // 2 ^ (2 in [2]) = 2, where the other grouping gives 0. 2 * 3 over 2 is 2 * 3 = 6, not 6 over
    // 2 = 15. The conditional groups to the left: 1 ? 0 : 1 ? 5 : 6 becomes 0 ? 5 : 6, which is 6.
    // 0 && 1 xor 1 is 0 because xor binds tighter than &&.
    struct Case {
        const char* text;
        double v;
    } cases[] = {
        {"1 < 2", 1},
        {"2 < 2", 0},
        {"2 <= 2", 1},
        {"2 + 3 * 4 ^ 2", 50},
        {"-2 ^ 2", -4},
        {"2 ^ 3 ^ 2", 512},
        {"2 ^ -1", 0.5},
        {"-2 * 3 + 7", 1},
        {"8 / 4 / 2", 1},
        {"10 - 4 - 3", 3},
        {"1 ? 2 : 0 ? 3 : 4", 3},
        {"1 ? 0 : 1 ? 5 : 6", 6},
        {"3 in [1, 2, 3] + 1", 2},
        {"2 * 3 in [6]", 0},
        {"1 + 1 in [1]", 2},
        {"2 ^ 2 in [2]", 2},
        {"-1 in [1]", -1},
        {"1 in [1] in [0]", 0},
        {"2 == 2 == 2", 0},
        {"1 == 3 > 2", 1},
        {"1 < 2 + 3", 1},
        {"0 xor 2 == 2", 1},
        {"1 xor 1 || 1", 1},
        {"1 || 0 && 0", 1},
        {"0 && 1 xor 1", 0},
        {"0 || 1 ? 5 : 6", 5},
        {"2 * 3 over 2", 6},
        {"-7 div 2", -3},
        {"5 mod 3 * 2", 4},
        {"!0 + 1", 2},
        {"!0 * 5", 5},
        {"(1 + 2) * 3", 9},
        {"max(1, 2) + min(3, 4)", 5},
        {"q4w(0, 5, 0) + atan(1) * 4", std::acos(-1.0)},
        {"1 ? 2 : 3 + 10", 2},
        {"5 > 3 ? 1 + 1 : 0", 2},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(value(c.text), c.v) << c.text;
}

TEST_F(Xax, TreeShapes)
{
    // A null info marks text that must be rejected. Otherwise info is the exact tree_info()
    // output, which shows grouping: -x^2 has the mop outside the bop, so the power is taken first.
    // z007 prints as z7, so leading zeros of the number are dropped.
    struct Case {
        const char* text;
        const char* info;
    } cases[] = {
        {"x + y in [1]", "bop[ref[x],optv[ref[y], [..] ]]"},
        {"-x^2", "mop[bop[ref[x],val[2]]]"},
        {"x^-y", "bop[ref[x],mop[ref[y]]]"},
        {"2x", nullptr}, // a number followed by a reference: no rule
        {"x1 + 2", nullptr},
        {"exp(2)", "mop[val[2]]"},
        {"ran(1, 2)", "bop[val[1],val[2]]"},
        {"z007 + fm2 - p13 * ni / nj", "bop[bop[ref[z7],ref[fm2]],bop[bop[ref[p13],ref[ni]],ref[nj]]]"},
        {"f[1](x) + f[1, 2](3) + f[](y)", "bop[bop[frf[f],frf[f]],frf[f]]"},
    };
    for (const Case& c : cases) {
        CTree T;
        std::string out;
        // out is passed so that the message of a rejected text does not fail parse(); its content
        // is not compared here.
        int rc = parse(c.text, &T, &out);
        if (c.info) {
            EXPECT_EQ(rc, 0) << c.text;
            EXPECT_EQ(T.tree_info(), c.info) << c.text;
        } else {
            EXPECT_EQ(rc, -1) << c.text;
        }
    }
}

TEST_F(Xax, ReferenceIndexPlaces)
{
    // Which index trees (file, scan, point) each written form gives.
    struct Case {
        // Places are written in the order k, j, i, and a letter stands for an index tree that is
        // present. A place left empty gives a null tree, so y[, 2] yields -j-, and empty brackets
        // equal no brackets.
        const char* text;
        const char* places;
    } cases[] = {
        {"x", "---"},          {"x[]", "---"},    {"y[3]", "k--"},       {"y[, , i+1]", "--i"},
        {"y[1, 2, 3]", "kji"}, {"y[, 2]", "-j-"}, {"z1[k-1, j]", "kj-"}, {"f[1](x)", "k--"},
        {"f[1, 2](x)", "kj-"}, {"f[](x)", "---"}, {"f[, 0](x)", "-j-"},
    };
    for (const Case& c : cases) {
        CTree T;
        ASSERT_EQ(parse(c.text, &T), 0) << c.text;
        // ASSERT leaves the test on failure, which keeps the lines below from dereferencing a null
        // ref.
        ASSERT_TRUE(T.ref) << c.text;
        std::string got = {T.ref->tk ? 'k' : '-', T.ref->tj ? 'j' : '-', T.ref->ti ? 'i' : '-'};
        EXPECT_EQ(got, c.places) << c.text;
        // The first letter of the text decides the expected node type: f forms are _FRF, the
        // others _REF.
        EXPECT_EQ(T.typ, c.text[0] == 'f' ? CTree::_FRF : CTree::_REF) << c.text;
    }
}

TEST_F(Xax, ErrorsLeaveTheTreeAsItWas)
{
    // Scanner messages come first and are followed by this line, since the parse then fails too. A
    // wrong argument count prints only its own PROG ERR line, yet also returns -1.
    const std::string syntax = "xaxerror: syntax error\n";
    struct Case {
        // Identifiers are taken whole and are case-sensitive, so pix is not pi followed by x, and
        // PI is unknown. Scanning stops at the first bad character: of the two bytes \xc3\xa9 only
        // the first is reported, and 1 &&& 1 fails at the third ampersand.
        std::string text;
        std::string out;
    } cases[] = {
        {"", syntax},
        {"   ", syntax},
        {"1 +", syntax},
        {"(1", syntax},
        {"1 2", syntax},
        {"x[1, 2, 3, 4]", syntax},
        {"y[1", syntax},
        {"f(x)", syntax},
        {"f", syntax},
        {"f[1]", syntax},
        {"f[1, 2, 3](x)", syntax},
        {"x = y", syntax},
        {"5 % 2", syntax},
        {"1e+5", syntax},
        {"2pi", syntax},
        {"1 <<= 2", syntax},
        {"3 === 3", syntax},
        {"sin 1", syntax},
        {"foo + 1", "ERROR(lex) identifier foo is not a function\n" + syntax},
        {"1 + Exp(2)", "ERROR(lex) identifier Exp is not a function\n" + syntax},
        {"PI", "ERROR(lex) identifier PI is not a function\n" + syntax},
        {"X", "ERROR(lex) identifier X is not a function\n" + syntax},
        {"2 In [2]", "ERROR(lex) identifier In is not a function\n" + syntax},
        {"xy", "ERROR(lex) identifier xy is not a function\n" + syntax},
        {"pix", "ERROR(lex) identifier pix is not a function\n" + syntax},
        {"overx", "ERROR(lex) identifier overx is not a function\n" + syntax},
        {"fm", "ERROR(lex) identifier fm is not a function\n" + syntax},
        {"z", "ERROR(lex) identifier z is not a function\n" + syntax},
        {"hypot(1)", "ERROR(lex) identifier hypot is not a function\n" + syntax},
        {"1 &&& 1", "lex: invalid special character: &\n" + syntax},
        {"1 | 2", "lex: invalid special character: |\n" + syntax},
        {"x{unclosed + 1", "lex: invalid special character: {\n" + syntax},
        {"1 }", "lex: invalid special character: }\n" + syntax},
        {"\"1\"", "lex: invalid special character: \"\n" + syntax},
        {"1 _ 2", "lex: invalid special character: _\n" + syntax},
        {"2 # 3", "lex: invalid special character: #\n" + syntax},
        {"1 + \xc3\xa9", "lex: invalid special character: \xc3\n" + syntax},
        {"sin(1, 2)", "PROG ERR: CTree(2) with conflicting #arg\n"},
        {"1 + min(3)", "PROG ERR: CTree(1) with conflicting #arg\n"},
        {"q4w(1, 2)", "PROG ERR: CTree(2) with conflicting #arg\n"},
        {"max(1, 2, 3)", "PROG ERR: CTree(3) with conflicting #arg\n"},
    };
    for (const Case& c : cases) {
        // A constant 7 serves as a marker: after a failed parse both the node type and the value
        // must still be there.
        CTree T(7.0);
        std::string out;
        EXPECT_EQ(parse(c.text, &T, &out), -1) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
        EXPECT_EQ(T.typ, CTree::_VAL) << c.text;
        EXPECT_EQ(T.val, 7.0) << c.text;
    }
}

TEST_F(Xax, ASuccessfulParseReplacesTheTree)
{
    // One tree is reused for all three parses, so each success has to discard what the previous
    // one stored.
    CTree T;
    ASSERT_EQ(parse("1 + 2", &T), 0);
    ASSERT_EQ(parse("x in [1, 2]", &T), 0);
    EXPECT_EQ(T.tree_info(), "optv[ref[x], [..] ]");
    // An index kind with an index still parses; the reference is undefined.
    std::string out;
    // This parse succeeds although it prints a message, so out must be passed or parse() would
    // report the output as a failure.
    ASSERT_EQ(parse("k[1] + 1", &T, &out), 0);
    EXPECT_EQ(out, "! invalid cross reference: index cannot be indexed\n");
    EXPECT_EQ(T.tree_info(), "bop[ref[?],val[1]]");
}

TEST_F(Xax, NestingLimits)
{
    const std::string exhausted = "xaxerror: memory exhausted\n";
    struct Case {
        // A leaf counts as one level and every +1 or minus sign adds another, so max_depth - 1
        // repeats reach exactly max_depth. The chain of 60000 with a dangling + returns 2 rather
        // than -1 because the limit is hit before the parser gets to the bad ending.
        std::string text;
        int rc;
    } cases[] = {
        // Long chains, left- and right-associative, and deep prefixes.
        {"1" + Repeat("+1", 99999), 2},
        {"2" + Repeat("^2", 99999), 2},
        {Repeat("-", 100000) + "1", 2},
        {Repeat("(", 20000) + "1" + Repeat(")", 20000), 2},
        {Repeat("sin(", 3000) + "1" + Repeat(")", 3000), 2},
        {Repeat("y[", 3000) + "1" + Repeat("]", 3000), 2},
        {Repeat("f[", 3000) + "1" + Repeat("](1)", 3000), 2},
        {"1" + Repeat("+1", 60000) + " +", 2},
        // Within the limits: the parser's stack grows beyond its first 200
        // entries, and trees as deep as allowed parse.
        {Repeat("(", 9000) + "1" + Repeat(")", 9000), 0},
        {"1" + Repeat("+1", CTree::max_depth - 1), 0},
        {Repeat("-", CTree::max_depth - 1) + "1", 0},
    };
    for (const Case& c : cases) {
        CTree T(7.0);
        std::string out;
        // Texts run to many thousands of characters, so failure messages show just the first 30.
        EXPECT_EQ(parse(c.text, &T, &out), c.rc) << c.text.substr(0, 30);
        if (c.rc == 2) {
            EXPECT_EQ(out, exhausted) << c.text.substr(0, 30);
            EXPECT_EQ(T.val, 7.0);
        } else {
            EXPECT_EQ(out, "");
            // As deep as allowed: it copies and evaluates.
            CTree copy = T;
            double v;
            EXPECT_EQ(copy.tree_val(&v, nullptr, NoIndex, NoIndex, NoIndex), 0);
        }
    }
    // The sum has one leading 1 plus max_depth - 1 more, so its value equals max_depth and shows
    // that no term was lost.
    EXPECT_DOUBLE_EQ(value("1" + Repeat("+1", CTree::max_depth - 1)), CTree::max_depth);
}

TEST_F(Xax, RandomTexts)
{
    // Random expressions, each also with one piece dropped or inserted
    // somewhere: every parse ends cleanly, failures leave the tree alone,
    // and what parses copies, prints and evaluates without harm.
    const char* pieces[] = {"1", "x", "f", "sin", "in", "(", ")", "[",    "]",   ",", "?",
                            ":", "-", "^", "=",   "%",  "&", "{", "\x01", "foo", " "};
    // The fixed seed makes every run produce the same texts, so a failure can be repeated.
    support::Rng rng(12345);
    support::ExprMaker maker(&rng);
    int parsed = 0;
    // One capture spans the whole loop, which is why the loop calls user_xaxparse directly:
    // parse() would open a second capture inside this one.
    CaptureStdout();
    for (int n = 0; n < 6000; ++n) {
        std::string text = maker.make(4);
        // The + 1 lets at equal the text's length. Inserting there appends, and erase(at, 1) there
        // removes nothing without throwing.
        const size_t at = rng.below(text.size() + 1);
        // Remainder 0 keeps the generated text unchanged, so a third of the 6000 texts go in as
        // the generator made them.
        switch (n % 3) {
        case 1: text.insert(at, rng.pick(pieces)); break;
        case 2: text.erase(at, 1); break;
        default: break;
        }
        CTree T(7.0);
        int rc = user_xaxparse(text.c_str(), &T);
        // A return of 2 is not accepted, as these short expressions should stay far from the
        // nesting limits.
        ASSERT_TRUE(rc == 0 || rc == -1) << text;
        if (rc) {
            ASSERT_EQ(T.typ, CTree::_VAL) << text;
            ASSERT_EQ(T.val, 7.0) << text;
            continue;
        }
        ++parsed;
        CTree copy = T;
        ASSERT_EQ(copy.tree_info(), T.tree_info()) << text;
        double v;
        // The result is ignored on purpose: a random expression may have no value here, and the
        // call only has to return.
        T.tree_val(&v, nullptr, NoIndex, NoIndex, NoIndex);
    }
    // Ends the capture and drops the collected error messages.
    GetCapturedStdout();
    // Keeps the test from passing emptily, as the copy and evaluation checks run only for texts
    // that parse.
    EXPECT_GT(parsed, 1000); // the generator writes valid text often
}

} // namespace
