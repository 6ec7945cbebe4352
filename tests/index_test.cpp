// Tests of the index-set parser: IndexSet, IndexList, IndexSetIterator,
// the syntax test at the question (index_ask) and the limits of real parses.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "index.h"
#include "list.h"
#include "readln.h"
#include "support/capture.h"
#include "support/input.h"

namespace {

using UV = std::vector<unsigned>;

// Copies the set's values in ascending order without duplicates, so expected vectors must be
// written that way even when the text runs downward.
UV values(const IndexSet& s) { return UV(s.T.begin(), s.T.end()); }

// Parses text into a set; returns the error flag, *out what was printed.
bool set_parse(IndexSet* s, const std::string& text, unsigned p0, unsigned pn, std::string* out)
{
    // Googletest allows one stdout capture at a time, so a caller must have ended its own capture
    // before calling this helper.
    testing::internal::CaptureStdout();
    const bool err = s->parse(text, p0, pn);
    *out = testing::internal::GetCapturedStdout();
    return err;
}

TEST(IndexSet, ParsesWithinLimits)
{
    struct Case {
        const char* text;
        unsigned pn;
        UV set;
    };
    // A star stands for the end of the limits on its side: with count 5, *-1 starts at 0 and 3-*
    // ends at 4. A negative skip needs a descending range, so 9-3.-2 gives 9, 7, 5, 3. Where both
    // ends coincide, as in 4-*.-2 with count 5, the sign does not matter and one value results. An
    // empty text, a lone dash and a trailing comma are all accepted.
    const Case cases[] = {
        {"*", 5, {0, 1, 2, 3, 4}},
        {"3-*", 5, {3, 4}},
        {"4-1.-1", 5, {1, 2, 3, 4}},
        {"*-1", 5, {0, 1}},
        {"2,2,1", 5, {1, 2}},
        {"2.-3", 5, {2}},
        {"0-0.-1", 5, {0}},
        {"1-9.4", 10, {1, 5, 9}},
        {"9-3.-2", 10, {3, 5, 7, 9}},
        {"4-*.-2", 5, {4}},
        {"-", 5, {}},
        {"", 5, {}},
        {"1,", 5, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IndexSet s;
        std::string out;
        EXPECT_FALSE(set_parse(&s, c.text, 0, c.pn, &out));
        EXPECT_EQ(out, "");
        EXPECT_EQ(values(s), c.set);
    }
}

TEST(IndexSet, RefusesWithMessages)
{
    struct Case {
        const char* text;
        unsigned pn;
        const char* out;
    };
    // The pair after "out of bounds" is the first index and the count, so (0,5( admits 0 to 4. In
    // 3--2 the first dash separates the bounds and the second belongs to the number, which is why
    // the message names -2.
    const Case cases[] = {
        {"1-4.-1", 5, "! ascending interval [1-4] with skip=-1<0\n"},
        {"*.-2", 5, "! ascending interval [*] with skip=-2<0\n"},
        {"0-4.0", 5, "! invalid input: invalid skip factor [0]\n"},
        {"7", 5, "! invalid input: list value [7] out of bounds (0,5( \n"},
        {"3--2", 5, "! invalid input: invalid list value [-2]\n"},
        {"4-1", 5, "! invalid input: invalid interval [4-1]\n"},
        {"1,,2", 5, "! invalid input: invalid list value []\n"},
        {"1-x", 5, "! invalid input: invalid list value [x]\n"},
        {"1.2x", 5, "! invalid input: invalid skip factor [2x]\n"},
        {"99999999999", 5, "! invalid input: invalid list value [99999999999]\n"},
        {"0-4.-99999999999", 5, "! invalid input: invalid skip factor [-99999999999]\n"},
        {"nan", 5, "! invalid input: invalid list value [nan]\n"},
        // A count of 0: no index exists, so every value is refused.
        {"12", 0, "! invalid input: list value [12] out of bounds (0,0( \n"},
        {"0", 0, "! invalid input: list value [0] out of bounds (0,0( \n"},
        {"*-3", 0, "! invalid input: list value [3] out of bounds (0,0( \n"},
        // A "*" without limits ends a real parse silently; read first, the
        // upper bound settles the range before the lower one is looked at.
        {"*", 0, ""},
        {"3-*", 0, ""},
        {"x-*", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IndexSet s;
        // With a value already present, the size check below proves that a failed parse empties
        // the set instead of leaving old contents.
        s.insert(3);
        std::string out;
        EXPECT_TRUE(set_parse(&s, c.text, 0, c.pn, &out));
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(s.size(), 0u);
    }
}

TEST(IndexSet, FirstIndexAndHugeCounts)
{
    IndexSet s;
    std::string out;
    // The last number is a count, not an end: first index 10 and count 3 give 10 to 12.
    EXPECT_FALSE(set_parse(&s, "*", 10, 3, &out));
    EXPECT_EQ(values(s), (UV{10, 11, 12}));
    EXPECT_TRUE(set_parse(&s, "9", 10, 3, &out));
    EXPECT_EQ(out, "! invalid input: list value [9] out of bounds (10,3( \n");

    // A huge count is not expanded into memory.
    EXPECT_TRUE(set_parse(&s, "*", 0, UINT_MAX, &out));
    EXPECT_EQ(out, "! invalid input: too many values in [*] (a list holds at most 100000000)\n");
    // The same huge limits are fine here because the range itself yields just three values. The
    // step after 2147483646 would be 2147483649, beyond the largest 32-bit int, so the stepping
    // must stop without overflowing.
    EXPECT_FALSE(set_parse(&s, "2147483640-2147483647.3", 0, UINT_MAX, &out));
    EXPECT_EQ(values(s), (UV{2147483640, 2147483643, 2147483646}));
    // One past the last index is exactly UINT_MAX here, the highest end that an unsigned sum can
    // hold without wrapping.
    EXPECT_FALSE(set_parse(&s, "*", UINT_MAX - 4, 4, &out));
    EXPECT_EQ(values(s), (UV{UINT_MAX - 4, UINT_MAX - 3, UINT_MAX - 2, UINT_MAX - 1}));
    // The test parse expands nothing, so the cap on the number of values does not apply to it.
    EXPECT_FALSE(IndexParse::ParseTest("*", 0, UINT_MAX));
}

TEST(IndexParse, TestParseAndList)
{
    // The syntax test: a count of 0 means no limits, and bounds are not checked.
    struct Case {
        const char* text;
        unsigned pn;
        bool err;
    };
    // With count 0, a star as upper bound settles the range before the lower one is read, so x-*
    // passes while *-x fails on its upper bound. With count 5 the x is read in both positions.
    // Likewise 4-*.-1 with count 5 shrinks to the single index 4 and passes, but 1-3.-1 ascends
    // against its skip and is refused.
    const Case cases[] = {
        {"3-*", 0, false}, {"12", 0, false},     {"*", 0, false},      {"*-x", 0, true},
        {"x-*", 0, false}, {"*-3", 0, false},    {"3-*.-1", 0, false}, {"x-*", 5, true},
        {"12", 5, false},  {"4-1", 0, true},     {"1-4.-1", 5, true},  {"*.0", 0, true},
        {"-", 0, false},   {"4-*.-1", 5, false}, {"1-3.-1", 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStdout();
        const bool err = IndexParse::ParseTest(c.text, 0, c.pn);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(err, c.err) << out;
    }

    IndexList L;
    EXPECT_FALSE(L.parse("2,2,1", 0, 5));
    // Unlike the set, the list keeps the order of the text and its duplicates.
    EXPECT_EQ(L.V, (UV{2, 2, 1}));
    EXPECT_FALSE(L.parse("9-3.-2", 0, 10));
    EXPECT_EQ(L.V, (UV{9, 7, 5, 3}));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(L.parse("1,2,9", 0, 5));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(L.V, (UV{1, 2})); // what came before the error stays
    // The 7 must vanish because ParseList clears its target first. The 1 is then appended, and the
    // star is refused before any of its values are added, which leaves just 1.
    std::vector<unsigned> big{7};
    testing::internal::CaptureStdout();
    EXPECT_TRUE(IndexParse::ParseList(&big, "1,*", 0, UINT_MAX));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "! invalid input: too many values in [*] (a list holds at most 100000000)\n");
    EXPECT_EQ(big, UV{1});
}

// CList and the index sets read one grammar: over the same span of indices
// they take the same texts to the same values, and refuse the others for the
// same reason at the same part of the text (their messages differ in how
// they name the whole text and the limits).
TEST(IndexSet, ReadsTheGrammarOfCList)
{
    const char* texts[] = {"*",     "3-*",  "*-2",  "1-9.4", "2,2,1",       "1,",    "0,3,5-7", "*.3",
                           "4-*.2", "-",    "",     " 3",    "+2",          ",",     "1,,2",    "-3",
                           "3-",    "3--2", "4-1",  "*-x",   "1-5.0",       "1-5.x", "1.2x",    "x",
                           "3 ",    "10",   "2-10", "1e2",   "99999999999", "1,*,x"};
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        testing::internal::CaptureStdout();
        // CLimits names the first and last index while parse takes a first index and a count, so
        // (0, 9) and (0, 10) describe the same span.
        const CList L(t, CLimits(0, 9));
        std::string lout = testing::internal::GetCapturedStdout();
        IndexSet s;
        std::string sout;
        const bool err = set_parse(&s, t, 0, 10, &sout);
        ASSERT_EQ(err, !L.synval) << lout << sout;
        if (!err) {
            // The values go through a set because the list may hold them in another order or more
            // than once, as for 2,2,1.
            const std::set<unsigned> want(L.V.begin(), L.V.end());
            EXPECT_EQ(values(s), UV(want.begin(), want.end()));
            continue;
        }
        const std::string whole = std::string("in list [") + t + "] ";
        // The prefix is 17 characters long. The assertion also guards the erase below, which would
        // otherwise cut at the wrong place, and it ends the whole test, so later texts are not
        // tried.
        ASSERT_EQ(lout.find(whole), 17u) << lout; // after "! invalid input: "
        lout.erase(17, whole.size());
        // The two messages spell the limits differently, so both are cut where that part starts.
        // What remains still names the reason and the offending value.
        for (std::string* m : {&lout, &sout})
            if (const std::size_t b = m->find(" out of bounds "); b != std::string::npos)
                m->resize(b);
        EXPECT_EQ(lout, sout);
    }
}

TEST(IndexSet, SetOperationsAndText)
{
    IndexSet s;
    s.insert(1);
    IndexSet t = s.insert(3);
    EXPECT_EQ(values(t), (UV{1, 3}));
    IndexSet c;
    // The last argument of complement is the end, not a count as in parse: 0 and 5 cover the
    // indices 0 to 4.
    EXPECT_EQ(values(c.complement(s, 0, 5)), (UV{0, 2, 4}));
    IndexSet z;
    z.insert(0);
    // The old contents of c are replaced, and the 0 in z has no effect because it lies below the
    // first index.
    EXPECT_EQ(values(c.complement(z, 2, 5)), (UV{2, 3, 4}));
    // Source and target are the same object, so the old values must be read before they are lost:
    // 2 to 5 without {2,3,4} leaves 5.
    c.complement(c, 2, 6); // its own complement
    EXPECT_EQ(values(c), UV{5});
    c.insert(s);
    EXPECT_EQ(values(c), (UV{1, 3, 5}));
    EXPECT_TRUE(c.contained(5));
    EXPECT_FALSE(c.contained(4));
    // Evenly spaced values are written as one range with a skip, here 1, 3, 5 as 1-5.2.
    EXPECT_EQ(c.str(), "1-5.2");
    EXPECT_EQ(c.clear().size(), 0u);
    // The empty set is written as a dash, which parse reads back as empty.
    EXPECT_EQ(c.str(), "-");

    IndexList L;
    L.append(5);
    EXPECT_EQ(L.append(1).V, (UV{5, 1})); // a copy of the changed list
    IndexList M;
    M.append(7);
    L.append(M);
    EXPECT_EQ(L.V, (UV{5, 1, 7}));
    EXPECT_EQ(L.str(), "5,1,7");
    EXPECT_EQ(L.sort().V, (UV{1, 5, 7}));
    EXPECT_EQ(L.backsort().V, (UV{7, 5, 1}));
    // The result shows that backsort changed L itself: reversing 7,5,1 gives 1,5,7, while
    // reversing the earlier sorted order would give 7,5,1.
    EXPECT_EQ(L.reverse().V, (UV{1, 5, 7}));
    EXPECT_TRUE(L.contained(5));
    EXPECT_EQ(L.size(), 3u);
    IndexList K;
    EXPECT_EQ(K.complement(L, 0, 8).V, (UV{0, 2, 3, 4, 6}));
    EXPECT_EQ(K.str(), "0,2-4,6");
    EXPECT_EQ(K.clear().size(), 0u);
}

TEST(IndexSetIterator, Walks)
{
    IndexSet s;
    std::string out;
    set_parse(&s, "4-1.-1", 0, 5, &out);
    IndexSetIterator it;
    // A default-constructed iterator has no set yet; this call both attaches one and places the
    // walk at its largest value.
    it.setback(s);
    UV got;
    unsigned v;
    while (it(&v))
        got.push_back(v);
    EXPECT_EQ(got, (UV{4, 3, 2, 1}));
    EXPECT_EQ(it.i, 0u);

    // Group starts in pairs: a start, the next start, one step back.
    IndexSet g;
    g.insert(1);
    g.insert(4);
    g.insert(6);
    IndexSetIterator w(g);
    got.clear();
    // On even rounds the value just read is handed back and becomes the start of the next pair.
    // The reads are 1, 4, again 4, 6, again 6, and the sixth call finds nothing, which ends the
    // loop before another step back.
    for (int k = 1; w(&v); ++k) {
        got.push_back(v);
        if (k % 2 == 0)
            w.stepback();
    }
    EXPECT_EQ(got, (UV{1, 4, 4, 6, 6}));

    // Backward with a step back; a copy walks on by itself.
    w.setback();
    ASSERT_TRUE(w(&v));
    EXPECT_EQ(v, 6u);
    // In a backward walk, stepping back means toward the larger values, so 6 is returned once
    // more.
    w.stepback();
    IndexSetIterator copy = w;
    ASSERT_TRUE(w(&v));
    EXPECT_EQ(v, 6u);
    ASSERT_TRUE(w(&v));
    EXPECT_EQ(v, 4u);
    ASSERT_TRUE(copy(&v));
    EXPECT_EQ(v, 6u);
    IndexSetIterator assigned;
    // Assignment carries over position and direction: w has already given 6 and 4, so the next
    // value is 1 and then the walk ends.
    assigned = w;
    ASSERT_TRUE(assigned(&v));
    EXPECT_EQ(v, 1u);
    EXPECT_FALSE(assigned(&v));

    // This restarts at the smallest value and also turns the walk forward again.
    w.reset();
    ASSERT_TRUE(w(&v));
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(w.i, 1u);
    IndexSetIterator none;
    EXPECT_FALSE(none(&v));
}

TEST(IndexDialog, Decode)
{
    std::string r = "old";
    const std::pair<unsigned, unsigned> five(0, 5);
    // An empty answer and a question mark are reported by their codes alone and leave r untouched;
    // r receives the text when the code is v.
    EXPECT_EQ(IndexDialog::decode("", &r, &five), 'd');
    EXPECT_EQ(IndexDialog::decode("?", &r, &five), 'h');
    EXPECT_EQ(r, "old");
    EXPECT_EQ(IndexDialog::decode("12", &r, &five), 'v'); // bounds wait for the real parse
    EXPECT_EQ(r, "12");
    EXPECT_EQ(IndexDialog::decode("3-*", &r, nullptr), 'v');
    testing::internal::CaptureStdout();
    // A syntax error prints its message and returns the same code as a question mark, so the
    // asking loop shows the help after the message.
    EXPECT_EQ(IndexDialog::decode("3-1", &r, nullptr), 'h');
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "! invalid input: invalid interval [3-1]\n");
}

class IndexAsk : public support::TypedInput {};

TEST_F(IndexAsk, AsksAndParses)
{
    feed("\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(index_ask("Delete z", "1-2", 0, 0), "1-2");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Delete z [1-2] ? "), std::string::npos);

    // The question reads word by word: the empty line finds no default, 5-2 is refused, and the 3
    // left on the same line answers the next attempt.
    feed("\n5-2 3\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(index_ask("Delete z", "", 0, 0), "3");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(std::string("no default available\n-> please enter ") + IndexDialog::helptext + ".\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("! invalid input: invalid interval [5-2]\n-> please enter a list (a set"),
              std::string::npos)
        << out;

    // Answers outside the limits pass the question; the real parse refuses them.
    feed("9\n");
    IndexSet s;
    testing::internal::CaptureStdout();
    // Here ask returns true for an error, as parse does: count 4 admits 0 to 3.
    EXPECT_TRUE(s.ask("Points", "", 0, 4));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("list value [9] out of bounds (0,4( \n"),
              std::string::npos);
    feed("1-3\n");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(s.ask("Points", "", 0, 4));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(values(s), (UV{1, 2, 3}));
}

// An index question and a list question help with one grammar, each under
// a first line of its own.
TEST_F(IndexAsk, HelpIsTheListGrammarUnderItsOwnFirstLine)
{
    const std::string grammar =
        "    list:            <empty_list> | <finite_list> | <infinite_list>\n"
        "    empty_list:      -\n    finite_list:     <range_with_skip> { , <range_with_skip> }\n"
        "    infinite_list:   *\n    range_with_skip: <range> [ . <skip> ]\n"
        "    range:           <bound> [ - <bound>]\n    skip:            (integer >= 1)\n"
        "    bound:           * | (integer >= 0)\n";
    // The question mark brings up the help, after which the question is asked again; the 1 is
    // needed to answer it and let the call return.
    feed("?\n1\n");
    EXPECT_EQ(support::Capture([] { index_ask("Points", "", 0, 0); }).out,
              "Points -> please enter a list (a set of indices):\n" + grammar + ".\nPoints ");
    feed("?\n1\n");
    EXPECT_EQ(support::Capture([] { CList().Ask("Scans", false, CList(), CLimits(0, 5)); }).out,
              "Scans -> please enter a list:\n" + grammar + ".\nScans ");
}

} // namespace
