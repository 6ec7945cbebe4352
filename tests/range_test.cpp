// Tests of CRange and CLimits: text forms, predicates, hull, shifts,
// relative positions, rounding for axes, decoding and asking.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <sstream>

#include "mystd.h"
#include "readln.h"
#include "range.h"
#include "support/input.h"

namespace {

// Pins down CRange and its integer counterpart CLimits, largely by comparing str() with a literal
// text. The tests loop over local tables and name the current row with SCOPED_TRACE, or check
// single values directly. A range is built from bounds, a flag, both, or a text; the flag tells
// unbounded, empty and open-ended ranges apart and goes along through shifts and conversions.
// Where a call prints, its output is captured, and RangeAsk also feeds typed lines to the
// dialogue.
const double nan_ = std::numeric_limits<double>::quiet_NaN();

TEST(Range, TextFormAndPredicates)
{
    struct Case {
        CRange r;
        const char* text;
        bool infinite, empty, finite;
    };
    // The flags add up: 4 excludes the lower bound and 8 the upper, so 12 excludes both; 2 alone
    // is the empty range. With equal bounds one excluded end leaves no number, so 3 .. 3 is empty
    // with flag 4 or 8, but a finite single point without them.
    const Case cases[] = {
        {CRange(), "*", true, false, false},
        {CRange(2), "-", false, true, false},
        {CRange(5., 3.), "<invalid range>", false, true, false},
        {CRange(3., 3.), "(3 3)", false, false, true},
        {CRange(4, 3., 3.), "-", false, true, false},
        {CRange(8, 3., 3.), "-", false, true, false},
        {CRange(-1.5, 2.25), "(-1.5 2.25)", false, false, true},
        {CRange(12, 0., 10.), ")0 10(", false, false, true},
        {CRange(4, 0., 10.), ")0 10)", false, false, true},
        {CRange(0.123456789, 1e7), "(0.123457 1e+07)", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.r.str(), c.text);
        EXPECT_EQ(strg(c.r), c.text);
        EXPECT_EQ(c.r.infinite(), c.infinite);
        EXPECT_EQ(c.r.empty(), c.empty);
        EXPECT_EQ(c.r.finite(), c.finite);
    }
    EXPECT_FALSE(CRange(5., 3.).valid);
    EXPECT_TRUE(CRange(3., 3.).contained(3));
    EXPECT_EQ(CLimits(0, 9).str(), "(0 9)");
    EXPECT_EQ(CLimits(-3, -3).str(), "(-3 -3)");
    EXPECT_EQ(CLimits(1).str(), "*");

    std::ostringstream os;
    os << CRange(12, 0., 10.) << " " << CLimits(0, 9) << " " << CRange(9., 1.);
    EXPECT_EQ(os.str(), ")0 10( (0 9) <invalid range>");
}

TEST(Range, Contained)
{
    struct Case {
        CRange r;
        double x;
        bool in;
    };
    const CRange lopen(4, 0., 10.), hopen(8, 0., 10.);
    // NaN is not contained in 0 .. 1, because every ordered comparison with it is false.
    const Case cases[] = {
        {lopen, 0, false},          {lopen, 10, true},
        {lopen, 10.0001, false},    {lopen, 5, true},
        {hopen, 0, true},           {hopen, 10, false},
        {CRange(), -1e300, true},   {CRange(2), 0, false},
        {CRange(5., 3.), 4, false}, {CRange(0., 1.), nan_, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r.str() + " " + std::to_string(c.x));
        EXPECT_EQ(c.r.contained(c.x), c.in);
    }
    const CLimits L(0, 9);
    EXPECT_TRUE(L.contained(0));
    EXPECT_TRUE(L.contained(9));
    EXPECT_FALSE(L.contained(10));
    EXPECT_FALSE(L.contained(-1));
    EXPECT_TRUE(L.contained(8.5));
    // The argument must not be cut to an integer first: 9.5 would become 9 and count as inside.
    EXPECT_FALSE(L.contained(9.5));
}

TEST(Range, OverlapAndHull)
{
    EXPECT_TRUE(CRange(0., 2.).overlap(CRange(1., 3.)));
    // Nested ranges are tried in both orders, since a test that only asks whether a bound of the
    // argument lies in this range would find 2 in 0 .. 10 but miss the swapped call.
    EXPECT_TRUE(CRange(0., 10.).overlap(CRange(2., 3.)));
    EXPECT_TRUE(CRange(2., 3.).overlap(CRange(0., 10.)));
    EXPECT_FALSE(CRange(0., 1.).overlap(CRange(5., 6.)));
    EXPECT_TRUE(CRange().overlap(CRange(5., 6.)));
    EXPECT_FALSE(CRange().overlap(CRange(2)));

    struct Case {
        CRange a, b;
        const char* hull;
    };
    // The hull closes the gap between its operands: 0 .. 1 and 5 .. 6 give 0 .. 6. The empty range
    // is neutral, the unbounded one absorbs the other operand, and the open ends of flag 12 do not
    // survive a union with a closed range.
    const Case cases[] = {
        {CRange(0., 1.), CRange(5., 6.), "(0 6)"},
        {CRange(0., 1.), CRange(2), "(0 1)"},
        {CRange(2), CRange(0., 1.), "(0 1)"},
        {CRange(2), CRange(2), "-"},
        {CRange(0., 1.), CRange(), "*"},
        {CRange(2), CRange(), "*"},
        {CRange(12, 0., 1.), CRange(3., 4.), "(0 4)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.str() + " * " + c.b.str());
        EXPECT_EQ((c.a * c.b).str(), c.hull);
    }
    // Grows scan by scan from the empty range.
    CRange r(2);
    r *= CRange(3., 4.);
    // The assignment form also yields the updated range: 3 .. 4 joined with -1 .. 0 is -1 .. 4, in
    // r as well as in the copy.
    const CRange copy = r *= CRange(-1., 0.);
    EXPECT_EQ(r.str(), "(-1 4)");
    EXPECT_EQ(copy.str(), "(-1 4)");
}

TEST(Range, Shifts)
{
    CRange r(1., 2.);
    const CRange moved = r + 1.5;
    EXPECT_EQ(r.str(), "(1 2)");
    EXPECT_EQ(moved.str(), "(2.5 3.5)");
    EXPECT_EQ((r - 1.).str(), "(0 1)");
    r += 2;
    EXPECT_EQ(r.str(), "(3 4)");
    r -= 3;
    EXPECT_EQ(r.str(), "(0 1)");
    // An unbounded or empty range stays what it is under a shift.
    EXPECT_EQ((CRange() + 5.).str(), "*");
    EXPECT_EQ((CRange(2) - 5.).str(), "-");
    // Integer bounds saturate instead of overflowing.
    CLimits L(0, INT_MAX);
    L += 10;
    // INT_MAX + 10 would be undefined for a signed int. Only the upper bound is held back, while
    // the lower one moves from 0 to 10, so the range gets narrower.
    EXPECT_EQ(L.sup, INT_MAX);
    EXPECT_EQ(L.inf, 10);
}

TEST(Range, Relval)
{
    struct Case {
        CRange r;
        int logflag;
        double v, rel;
    };
    // The position is (v - inf) / (sup - inf), taken over logarithms when logflag is set: 10 in 1
    // .. 100 gives log 10 / log 100 = 0.5. Values outside are not clamped, so -5 in 0 .. 10 gives
    // -0.5; where no position can be computed the result is 0.
    const Case cases[] = {
        {CRange(0., 10.), 0, 2.5, 0.25},
        {CRange(0., 10.), 0, -5, -0.5},
        {CRange(1., 100.), 1, 10, 0.5},
        {CRange(1., 100.), 1, -1, 0},
        {CRange(), 0, 3, 0},
        {CRange(2), 0, 3, 0},
        // No width: a defined position instead of a division by zero.
        {CRange(3., 3.), 0, 3, 0},
        {CRange(3., 3.), 0, 7, 0},
        {CRange(3., 3.), 1, 7, 0},
        // No logarithm of a non-positive bound.
        {CRange(0., 10.), 1, 5, 0},
        {CRange(-1., 10.), 1, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r.str() + " log " + std::to_string(c.logflag) + " v " + std::to_string(c.v));
        EXPECT_NEAR(c.r.relval(c.logflag, c.v), c.rel, 1e-12);
    }
}

TEST(Range, RoundForAxes)
{
    struct Case {
        CRange r;
        const char* rounded;
    };
    // The margin is 0.05 of the width, and the result goes outward: 1 .. 3 has width 2 and becomes
    // 0.9 .. 3.1, while 0 .. 10 reaches 10.5 at the top and goes on to 11. A single point gets 1
    // on either side, and unbounded or empty ranges become -1 .. 1.
    const Case cases[] = {
        {CRange(5., 5.), "(4 6)"},
        {CRange(1., 3.), "(0.9 3.1)"},
        {CRange(0., 10.), "(-0.5 11)"},
        {CRange(100., 200.), "(95 210)"},
        {CRange(-3., -1.), "(-3.1 -0.9)"},
        {CRange(1., 1000.), "(0 1050)"},
        {CRange(), "(-1 1)"},
        {CRange(2), "(-1 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.r.str());
        // Round works in place, so each row is copied out of the const table.
        CRange r = c.r;
        r.Round(0, 0.05, 2);
        EXPECT_EQ(r.str(), c.rounded);
        EXPECT_EQ(r.flag, 0);
    }
    CRange bad(5., 3.);
    testing::internal::CaptureStdout();
    bad.Round(0, 0.05, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "WARNING by Range::Round: illegal params: <invalid range>\n");
    // A refused range is reported but keeps its bounds.
    EXPECT_EQ(bad.inf, 5);
    EXPECT_EQ(bad.sup, 3);
    // Passes with no digits at all cannot enclose a range: skipping them
    // gives the same result, and digits that cannot count up still end.
    struct DigitsCase {
        double digits;
        const char* rounded;
    };
    // In a double -1e300 + 1 is still -1e300, so counting up by ones from there would never reach
    // a positive number; the row must still end, with the same result as 0 or 1. Minus infinity,
    // NaN and 9 leave 1 .. 3 as it is.
    const DigitsCase dcases[] = {
        {-1, "(0.9 3.1)"},     {-0.5, "(0.9 3.1)"},  {0, "(0.9 3.1)"}, {1, "(0.9 3.1)"},
        {-1e300, "(0.9 3.1)"}, {-INFINITY, "(1 3)"}, {nan_, "(1 3)"},  {9, "(1 3)"},
    };
    for (const DigitsCase& c : dcases) {
        SCOPED_TRACE(c.digits);
        CRange r(1., 3.);
        r.Round(0, 0.05, c.digits);
        EXPECT_EQ(r.str(), c.rounded);
    }
    // Bounds without a finite width stay as they are.
    CRange wide(-INFINITY, INFINITY);
    wide.Round(0, 0.05, 2);
    EXPECT_EQ(wide.inf, -INFINITY);
}

TEST(Range, Decode)
{
    struct Case {
        const char* answer;
        char code;
        const char* value; // text of rval afterwards
        const char* out;   // what the number parsers print
    };
    // The code is 'v' for a value, 'd' for an empty answer and 'h' for an unusable one. After 'h'
    // the target depends on the cause: a number that cannot be parsed leaves it alone, but
    // reversed or NaN bounds overwrite it with an invalid range. A third word is ignored, and so
    // is the 3 in 5m3, which reads as 0.005.
    const Case cases[] = {
        {"1 2", 'v', "(1 2)", ""},
        {"1 2 3", 'v', "(1 2)", ""},
        {"5m3 1", 'v', "(0.005 1)", ""},
        {"*", 'v', "*", ""},
        {"-", 'v', "-", ""},
        {"", 'd', "(7 8)", ""},
        {"1", 'h', "(7 8)", "expecting double, found empty input\n"},
        {"x 1", 'h', "(7 8)", "expecting double, found bad char[0] in [x]\n"},
        {"2 1", 'h', "<invalid range>", ""},
        {"-nan 1", 'h', "<invalid range>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The target starts at 7 .. 8, a value that no answer contains, so an untouched range can
        // be told from a written one.
        CRange r(7., 8.);
        testing::internal::CaptureStdout();
        EXPECT_EQ(RangeDecode(c.answer, &r, nullptr), c.code);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(r.str(), c.value);
    }
    CLimits L(1, 2);
    EXPECT_EQ(RangeDecode("0 9", &L, nullptr), 'v');
    EXPECT_EQ(L.str(), "(0 9)");
    testing::internal::CaptureStdout();
    EXPECT_EQ(RangeDecode("0 1.5", &L, nullptr), 'v'); // text after the integer is ignored
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(L.str(), "(0 1)");
}

TEST(Range, FromText)
{
    EXPECT_EQ(CLimits(std::string("0 9")).str(), "(0 9)");
    EXPECT_EQ(CRange(std::string("*")).str(), "*");
    testing::internal::CaptureStdout();
    const CLimits bad(std::string("a b"));
    const CRange none(std::string(""));
    const CRange reversed(std::string("2 1"));
    testing::internal::GetCapturedStdout();
    for (const auto& r : {none, reversed}) {
        EXPECT_FALSE(r.valid);
        EXPECT_EQ(r.str(), "<invalid range>");
    }
    EXPECT_FALSE(bad.valid);
    EXPECT_EQ(bad.str(), "<invalid range>");
    EXPECT_EQ(bad.flag, 1);
    // Bounds from a reversed text are not kept: inf is 0 here and not 2, whereas CRange(5., 3.)
    // built from numbers still holds 5 and 3.
    EXPECT_EQ(reversed.inf, 0);
}

TEST(Range, Conversions)
{
    EXPECT_EQ(CRange(CLimits(0, 9)).str(), "(0 9)");
    EXPECT_EQ(CRange(CLimits(2)).str(), "-");
    struct Case {
        double inf, sup;
        int linf, lsup;
    };
    // Conversion cuts toward zero, so -2.9 becomes -2. NaN becomes 0, and values beyond int stop
    // at INT_MIN or INT_MAX; a plain cast would be undefined for them.
    const Case cases[] = {
        {2.9, 3.9, 2, 3},
        {-2.9, -1.5, -2, -1},
        {nan_, 5, 0, 5},
        {-1e300, 1e300, INT_MIN, INT_MAX},
        {-INFINITY, INFINITY, INT_MIN, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.inf) + " " + std::to_string(c.sup));
        const CLimits L(CRange(4, c.inf, c.sup));
        EXPECT_EQ(L.inf, c.linf);
        EXPECT_EQ(L.sup, c.lsup);
        EXPECT_EQ(L.flag, 4);
        EXPECT_TRUE(L.valid);
    }
}

class RangeAsk : public support::TypedInput {};

TEST_F(RangeAsk, ReadsTheRestOfTheLine)
{
    // An empty line accepts the default, which must arrive both as the return value and in r
    // itself.
    feed("\n");
    CRange r;
    testing::internal::CaptureStdout();
    const CRange got = r.Ask("X range", CRange(1., 2.));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(got.str(), "(1 2)");
    EXPECT_EQ(r.str(), "(1 2)");
    EXPECT_NE(out.find("X range [(1 2)] ? "), std::string::npos) << out;

    // The first answer lacks its second number, so Ask prints the parser message and the help text
    // and asks again; only the second line is taken.
    feed("3\n3 4.5\n");
    testing::internal::CaptureStdout();
    r.Ask("X range");
    const std::string out2 = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.str(), "(3 4.5)");
    EXPECT_NE(out2.find(std::string("expecting double, found empty input\n-> please enter ") +
                        CRange::helptext + ".\n"),
              std::string::npos)
        << out2;

    // Without a default an empty line cannot be accepted, so the question is repeated until 0 5
    // arrives.
    feed("\n0 5\n");
    CLimits L;
    testing::internal::CaptureStdout();
    L.Ask("Limits");
    const std::string out3 = testing::internal::GetCapturedStdout();
    EXPECT_EQ(L.str(), "(0 5)");
    EXPECT_NE(out3.find("no default available\n"), std::string::npos) << out3;
}

} // namespace
