// Tests of the asking routines: decoders, prompts, defaults, help texts,
// constraints and type-ahead, with the answers fed through the input channel.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cmath>
#include <sstream>
#include <string>

#include "asi.h"
#include "gar.h"
#include "range.h"
#include "readln.h"
#include "support/input.h"

namespace {

// Runs one question with the typed input; returns its value, and in *out
// everything it printed (prompts included).
template <class F> auto asked(const std::string& input, std::string* out, F question)
{
    // decltype does not evaluate its operand, so the question is not asked here. The variable
    // lives outside the lambda because Dialogue hands back the printed text, not the answer; the
    // answer type must therefore be default-constructible and assignable.
    decltype(question()) v{};
    *out = support::Dialogue(input, [&] { v = question(); }).out;
    return v;
}

const std::string int_help = "-> please enter an integer number.\n";

// Builds the help expected when a default exists. The first line then ends in a semicolon instead
// of the full stop of int_help, because the default line follows it. The default is passed as
// text, so "5" stands for the integer 5.
std::string int_help_def(const std::string& def)
{
    return "-> please enter an integer number;\n-> just enter RETURN to take the default [" + def + "].\n";
}

// ---------------------------------------------------------------- decoders

TEST(AsiDecode, Integers)
{
    // The code is the decoder's verdict: 'd' for an empty answer that calls for the default, 'v'
    // for a value that was read, 'h' for an unreadable answer that calls for the help text.
    struct Case {
        const char* in;
        char code;
        int val;
    };
    // An exponent multiplies by a power of ten, and the limit applies to the product: 2147483e3
    // gives 2147483000, just below INT_MAX, while 3e9 is refused although 3 and 9 are both small.
    // Zero stays zero under any exponent.
    const Case cases[] = {
        {"", 'd', 0},
        {"5", 'v', 5},
        {"+7", 'v', 7},
        {"-4", 'v', -4},
        {"2e1", 'v', 20},
        {"3E2", 'v', 300},
        {"-4e1", 'v', -40},
        {"3e0", 'v', 3},
        {"3e-2", 'v', 3}, // negative exponent: the integer alone
        {"3e", 'v', 3},
        {"3ex", 'v', 3},
        {"12abc", 'v', 12},
        {"0e999", 'v', 0},
        {"2147483647", 'v', INT_MAX},
        {"-2147483648", 'v', INT_MIN},
        {"2147483e3", 'v', 2147483000},
        {"x", 'h', 0},
        {"e3", 'h', 0},
        {"-", 'h', 0},
        {"2147483648", 'h', 0}, // beyond int: refused, not wrapped
        {"-2147483649", 'h', 0},
        {"99999999999", 'h', 0},
        {"3e9", 'h', 0},
        {"-3e9", 'h', 0},
        {"1e99999999999", 'h', 0},
    };
    for (const Case& c : cases) {
        // A fresh zero for each row lets the check below catch a decoder that stores the leading
        // digits before it notices the overflow, such as the 3 of "3e9".
        int v = 0;
        EXPECT_EQ(iask_decode(c.in, &v, nullptr), c.code) << "[" << c.in << "]";
        if (c.code == 'v')
            EXPECT_EQ(v, c.val) << "[" << c.in << "]";
        else
            EXPECT_EQ(v, 0) << "value touched by [" << c.in << "]";
    }
}

// The "m" in a number stands for a negative power of ten: 5m3 is 5 times 10 to the -3, or 0.005.
// Trailing text after a readable number is ignored, as it is for integers.
TEST(AsiDecode, Doubles)
{
    struct Case {
        const char* in;
        char code;
        double val;
    };
    const Case cases[] = {
        {"", 'd', 0},       {"5m3", 'v', 0.005}, {"1e-3", 'v', 1e-3}, {"-.5", 'v', -0.5},
        {"2.5x", 'v', 2.5}, {"x", 'h', 0},       {"-", 'h', 0},
    };
    for (const Case& c : cases) {
        double v = 0;
        testing::internal::CaptureStdout(); // the number parser's own messages
        // The code is kept in a variable so that the capture ends before the expectations run;
        // otherwise a failure message printed to stdout would be swallowed with the parser's
        // messages.
        const char code = dask_decode(c.in, &v, nullptr);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(code, c.code) << "[" << c.in << "]";
        EXPECT_DOUBLE_EQ(v, c.val) << "[" << c.in << "]";
    }
}

TEST(AsiDecode, TextsCharactersBooleans)
{
    struct SCase {
        const char* in;
        char code;
        const char* val;
    };
    // An empty answer already means the default, so an empty string needs a spelling of its own,
    // \EOL. The start value "old" shows that the 'd' and 'h' verdicts leave the variable alone.
    const SCase scases[] = {
        {"", 'd', "old"}, {"\\EOL", 'v', ""}, {"\\?", 'h', "old"}, {"abc", 'v', "abc"}, {"a b", 'v', "a b"},
    };
    for (const SCase& c : scases) {
        std::string v = "old";
        EXPECT_EQ(sask_decode(c.in, &v, nullptr), c.code) << "[" << c.in << "]";
        EXPECT_EQ(v, c.val) << "[" << c.in << "]";
    }

    struct CCase {
        const char* in;
        char code;
        char val;
    };
    const CCase ccases[] = {{"", 'd', '-'}, {"x", 'v', 'x'}, {"xy", 'h', '-'}};
    for (const CCase& c : ccases) {
        char v = '-';
        EXPECT_EQ(cask_decode(c.in, &v, nullptr), c.code) << "[" << c.in << "]";
        EXPECT_EQ(v, c.val) << "[" << c.in << "]";
    }

    struct BCase {
        const char* in;
        char code;
        bool val;
    };
    const BCase bcases[] = {{"y", 'v', true}, {"1", 'v', true}, {"n", 'v', false}, {"0", 'v', false}};
    for (const BCase& c : bcases) {
        // Starting from the opposite of the expected value exposes a decoder that reports 'v'
        // without storing anything: for "n" the variable begins as true and must become false.
        bool v = !c.val;
        EXPECT_EQ(bask_decode(c.in, &v, nullptr), c.code) << "[" << c.in << "]";
        EXPECT_EQ(v, c.val) << "[" << c.in << "]";
    }
    // The match is exact and case-sensitive: "Y" is not "y", and "10" is refused although it
    // begins with an accepted character.
    for (const char* in : {"yes", "x", "Y", "10"}) {
        bool v = false;
        EXPECT_EQ(bask_decode(in, &v, nullptr), 'h') << "[" << in << "]";
    }
    bool b = false;
    EXPECT_EQ(bask_decode("", &b, nullptr), 'd');
}

// ---------------------------------------------------------------- questions

TEST(AsiAsk, IntegerWithDefault)
{
    // Each call of asked replaces this text, so the output has to be checked before the next
    // question is asked.
    std::string out;
    EXPECT_EQ(asked("\n", &out, [] { return iask("Number of scans", kAskDefault, 5); }), 5);
    EXPECT_EQ(out, "Number of scans [5] ? ");

    EXPECT_EQ(asked("2e1\n", &out, [] { return iask("Number of scans", 5); }), 20);
    EXPECT_EQ(out, "Number of scans [5] ? ");

    // The first line is refused and brings the help and a second prompt; the empty second line
    // then takes the default 5.
    EXPECT_EQ(asked("x\n\n", &out, [] { return iask("Number of scans", kAskDefault, 5); }), 5);
    EXPECT_EQ(out, "Number of scans [5] ? " + int_help_def("5") + "Number of scans [5] ? ");

    // Too large for an int: refused like any unreadable answer.
    EXPECT_EQ(asked("99999999999\n7\n", &out, [] { return iask("n"); }), 7);
    EXPECT_EQ(out, "n " + int_help + "n ");
}

// An empty answer to a question without a default counts as a failed one: the notice follows
// directly on the prompt, then come the help text and the prompt again.
TEST(AsiAsk, NoDefault)
{
    std::string out;
    EXPECT_EQ(asked("\nabc\n", &out, [] { return wask("Command"); }), "abc");
    EXPECT_EQ(out, "Command no default available\n-> please enter a string.\nCommand ");

    EXPECT_EQ(asked("\n4\n", &out, [] { return iask("n"); }), 4);
    EXPECT_EQ(out, "n no default available\n" + int_help + "n ");
}

TEST(AsiAsk, HiddenDefault)
{
    std::string out;
    EXPECT_EQ(asked("\n", &out, [] { return iask("n", kAskDefault | kAskHidden, 8); }), 8);
    EXPECT_EQ(out, "n ");

    // The help message still names it.
    EXPECT_EQ(asked("q\n\n", &out, [] { return iask("n", kAskDefault | kAskHidden, 8); }), 8);
    EXPECT_EQ(out, "n " + int_help_def("8") + "n ");
}

TEST(AsiAsk, DoubleDefaultShownShortTakenInFull)
{
    std::string out;
    // The prompt rounds to six significant digits, but the comparison is exact, so a default read
    // back from its displayed form, 0.123457, would fail here.
    EXPECT_EQ(asked("\n", &out, [] { return dask("Step", 0.123456789); }), 0.123456789);
    EXPECT_EQ(out, "Step [0.123457] ? ");

    EXPECT_EQ(asked("5m3\n", &out, [] { return dask("Step"); }), 0.005);
    EXPECT_EQ(out, "Step ");
}

TEST(AsiAsk, Boolean)
{
    std::string out;
    // "yes" is refused because a boolean answer is a single character; the "1" on the next line is
    // what yields true.
    EXPECT_TRUE(asked("yes\n1\n", &out, [] { return bask("Go on", false); }));
    EXPECT_EQ(out,
              "Go on [n] ? "
              "-> please enter a boolean value (y or n);\n-> just enter RETURN to take the default [n].\n"
              "Go on [n] ? ");
    EXPECT_TRUE(asked("\n", &out, [] { return bask("Go on", true); }));
    EXPECT_EQ(out, "Go on [y] ? ");
}

TEST(AsiAsk, Character)
{
    std::string out;
    EXPECT_EQ(asked("xy\nz\n", &out, [] { return cask("Mode", 'a'); }), 'z');
    EXPECT_EQ(out, "Mode [a] ? "
                   "-> please enter one character;\n-> just enter RETURN to take the default [a].\n"
                   "Mode [a] ? ");
}

TEST(AsiAsk, Strings)
{
    std::string out;
    EXPECT_EQ(asked("\n", &out, [] { return sask("Name", "abc"); }), "abc");
    EXPECT_EQ(out, "Name [abc] ? ");

    // A lone backslash is the explicitly empty answer.
    EXPECT_EQ(asked("\\\n", &out, [] { return sask("Name", "abc"); }), "");

    // A line question takes the whole rest of the line, a word question one word.
    EXPECT_EQ(asked("a b  c\n", &out, [] { return sask("Name"); }), "a b  c");
    EXPECT_EQ(asked("a b  c\n", &out, [] { return wask("Name"); }), "a");
}

TEST(AsiAsk, HelpRequestOfAString)
{
    // Typed as "\\?": the macro engine turns the doubled backslash into one.
    std::string out;
    // The backslashes are halved twice: four in this literal are two typed ones, and the macro
    // engine leaves one, so the decoder sees \? and asks for the help.
    EXPECT_EQ(asked("\\\\?\nok\n", &out, [] { return sask("Name", "abc"); }), "ok");
    EXPECT_EQ(out, "Name [abc] ? "
                   "-> please enter a string;\n-> just enter RETURN to take the default [abc].\n"
                   "Name [abc] ? ");
}

TEST(AsiAsk, TypeAheadAnswersFollowingQuestions)
{
    std::string out;
    // The weighting makes the order of the answers visible: 3 then 4 gives 34, whereas swapped
    // answers would give 43.
    const int sum = asked("3 4\n", &out, [] {
        const int a = iask("First");
        const int b = iask("Second");
        return 10 * a + b;
    });
    EXPECT_EQ(sum, 34);
    EXPECT_EQ(out, "First "); // the second prompt is never shown

    // A failed pending answer is not repeated: the next word is read.
    EXPECT_EQ(asked("x 6\n", &out, [] { return iask("n"); }), 6);
    EXPECT_EQ(out, "n " + int_help);
}

// ---------------------------------------------------------------- constraints

TEST(AsiConstraint, IntegerLimits)
{
    const CLimits lim(0, 6);
    std::string out;

    // A default outside the limits is no default at all.
    EXPECT_EQ(asked("\n9\nx\n3\n", &out, [&] { return iask_lim("Option", 7, lim); }), 3);
    // The four prompts belong to the four typed lines: the empty one finds no default since 7
    // exceeds the limit 6, 9 is readable but out of limits, x is unreadable, and 3 is accepted.
    EXPECT_EQ(out, "Option no default available\n" + int_help +
                       "Option -> constraint: value must be within limits (0 6)\n" + "Option " +
                       int_help + // unreadable: help only, no constraint
                       "Option ");

    EXPECT_EQ(asked("\n", &out, [&] { return iask_lim("Option", 2, lim); }), 2);
    EXPECT_EQ(out, "Option [2] ? ");

    // A line question: the rest of the line is the answer.
    EXPECT_EQ(asked("4 5\n", &out, [&] { return iask_lim("Option", lim); }), 4);
    // The 5 must not remain as type-ahead, or it would silently answer the next question, as the
    // second word does for a plain iask.
    EXPECT_FALSE(NRead::nonempty());
}

TEST(AsiConstraint, DoubleRangeRefusesNanAndInfinity)
{
    const CRange rge(0., 1.);
    std::string out;
    // 1e999 exceeds the largest double. Like the NaN it passes the decoder as a value and is
    // stopped by the range check, which is why the constraint message appears and not the help
    // text.
    EXPECT_EQ(asked("-nan\n1e999\n2\n0.5\n", &out, [&] { return dask_rge("Fraction", 0.25, rge); }), 0.5);
    const std::string prompt = "Fraction [0.25] ? ";
    const std::string refused = "-> constraint: value must be in range (0 1)\n";
    EXPECT_EQ(out, prompt + refused + prompt + refused + prompt + refused + prompt);

    // Even the infinite range holds no NaN.
    EXPECT_EQ(asked("+nan\n-3\n", &out, [] { return dask_rge("x", CRange()); }), -3);
    EXPECT_EQ(out, "x -> constraint: value must be in range *\nx ");

    // Every ordered comparison with NaN is false, so a check that merely looks for values below or
    // above the bounds would let it through. The check is called directly here to pin that down
    // without a dialogue.
    double nan = std::nan("");
    EXPECT_FALSE(dask_lim_check(&nan, &rge));
}

TEST(AsiConstraint, EveryFailingConstraintIsReported)
{
    // The value arrives untyped, so the cast must match the type the question is asked for, here
    // the int of myask<int>.
    auto positive = [](const void* v, const void*) { return *static_cast<const int*>(v) > 0; };
    // In C++ the remainder keeps the sign of the dividend, -3 % 2 being -1; comparing with 0
    // therefore works for negative numbers too.
    auto even = [](const void* v, const void*) { return *static_cast<const int*>(v) % 2 == 0; };
    const VConstraints VC{CConstraints(positive, nullptr, "positive"), CConstraints(even, nullptr, "even")};

    std::ostringstream os;
    os << VC[0];
    EXPECT_EQ(os.str(), "-> constraint: positive\n");

    std::string out;
    EXPECT_EQ(
        asked("-3\n-2\n3\n4\n", &out,
              [&] { return myask<int>("k", kAskNoDefault, 0, iask_helptext, iask_decode, nullptr, &VC); }),
        4);
    // Messages come in the order of the constraint list: -3 breaks both rules, -2 only the first,
    // 3 only the second, and 4 passes.
    EXPECT_EQ(out, "k -> constraint: positive\n-> constraint: even\n"
                   "k -> constraint: positive\n"
                   "k -> constraint: even\n"
                   "k ");
}

// ---------------------------------------------------------------- the template

TEST(AsiTemplate, PassesArgumentsAndShowsTypesByTheirText)
{
    // The decoder receives AP unchanged.
    static const int marker = 42;
    std::string out;
    // The decoder ignores the typed "go" and stores what AP points to, so 42 can come back only if
    // the pointer got through. The marker is static, which lets the lambda use it without a
    // capture.
    const int v = asked("go\n", &out, [] {
        return myask<int>(
            "q", kAskNoDefault, 0, "x",
            [](const char*, int* r, const CAskPars* ap) {
                *r = *static_cast<const int*>(ap);
                return 'v';
            },
            &marker, nullptr);
    });
    EXPECT_EQ(v, 42);

    // A type with a text form of its own shows it as the default; the
    // answer is the rest of the line.
    const CRange r = asked("\n", &out, [] {
        return myask("Range", kAskDefault, CRange(0., 1.5), CRange::helptext, RangeDecode, nullptr, nullptr);
    });
    // The empty answer returns the default range, and its str() form is the same text the prompt
    // shows in brackets.
    EXPECT_EQ(r.str(), "(0 1.5)");
    EXPECT_EQ(out, "Range [(0 1.5)] ? ");
    EXPECT_EQ(asked("2 3\n", &out,
                    [] {
                        // The default argument is still required by the signature, but
                        // kAskNoDefault keeps it out of use. Both words of "2 3" reach the decoder
                        // as one answer, giving the two bounds.
                        return myask("Range", kAskNoDefault, CRange(), CRange::helptext, RangeDecode, nullptr,
                                     nullptr);
                    })
                  .str(),
              "(2 3)");
}

TEST(AsiEndOfInput, EndsTheRunInsteadOfAskingAgain)
{
    // The program's own end of input, not the test's guard against it.
    for (const char* typed : {"", "x\n\n"}) {
        // The statement runs in a child process, so the redirected stdout and the cleared quit
        // hook do not leak into other tests. In the second case x is unreadable and the empty line
        // has no default, so the question is still open when the input ends.
        EXPECT_EXIT(
            {
                std::freopen("/dev/null", "w", stdout);
                support::Typed t(typed);
                NRead::set_quit_hook(nullptr);
                iask("n");
            },
            testing::ExitedWithCode(0), "")
            << "[" << typed << "]";
    }
}

} // namespace
