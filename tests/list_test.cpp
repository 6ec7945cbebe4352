// Tests of CList: parsing against limits, messages, compact text, changes
// by program, deferred "*", asking, and the iterators ListIter and IListV.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <vector>

#include "list.h"
#include "mystd.h"
#include "readln.h"
#include "support/input.h"

namespace {

using UV = std::vector<unsigned>;

// Parses text within lims and returns what it printed.
std::string parse(const std::string& text, const CLimits& lims, CList* L)
{
    // googletest allows one stdout capture at a time, so a caller must not have its own capture
    // open when it calls parse.
    testing::internal::CaptureStdout();
    *L = CList(text, lims);
    return testing::internal::GetCapturedStdout();
}

TEST(List, ParsesWithinLimits)
{
    struct Case {
        const char* text;
        UV values;
    };
    // The skip counts from the lower end: "1-5.2" gives 1, 3, 5. Repeats stay, one trailing comma
    // is ignored, and a plus sign or a leading blank is accepted. "-" and "" are valid lists that
    // happen to be empty, which is not the same as an invalid list.
    const Case cases[] = {
        {"*", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"*.3", {0, 3, 6, 9}},
        {"4-*", {4, 5, 6, 7, 8, 9}},
        {"*-2", {0, 1, 2}},
        {"2,2", {2, 2}},
        {"1-5.2", {1, 3, 5}},
        {"1,", {1}},
        {"0,3,5-7", {0, 3, 5, 6, 7}},
        {"+3, 4", {3, 4}},
        {"-", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CList L;
        EXPECT_EQ(parse(c.text, CLimits(0, 9), &L), "");
        EXPECT_TRUE(L.semvalid());
        EXPECT_EQ(L.V, c.values);
        EXPECT_EQ(L.n(), c.values.size());
    }
}

TEST(List, RefusesWithMessages)
{
    struct Case {
        const char* text;
        const char* out;
    };
    // The message quotes the whole text first, then the part that failed. In "-3" the minus is
    // read as an interval sign with nothing before it, hence the empty brackets. 4294967297 is
    // 2^32 + 1 and would pass as 1 if it were cut to 32 bits.
    const Case cases[] = {
        {"7-3", "! invalid input: in list [7-3] invalid interval [7-3]\n"},
        {"1,,2", "! invalid input: in list [1,,2] invalid list value []\n"},
        {",", "! invalid input: in list [,] invalid list value []\n"},
        {"-3", "! invalid input: in list [-3] invalid list value []\n"},
        {"3-", "! invalid input: in list [3-] invalid list value []\n"},
        {"1-5.0", "! invalid input: in list [1-5.0] invalid skip factor [0]\n"},
        {"1-5.x", "! invalid input: in list [1-5.x] invalid skip factor [x]\n"},
        {"1-5.-2", "! invalid input: in list [1-5.-2] invalid skip factor [-2]\n"},
        {"5-1", "! invalid input: in list [5-1] invalid interval [5-1]\n"},
        {"10", "! invalid input: in list [10] list value [10] out of bounds (0 9) \n"},
        {"3 ", "! invalid input: in list [3 ] invalid list value [3 ]\n"},
        {"1,x,2", "! invalid input: in list [1,x,2] invalid list value [x]\n"},
        // Numbers that do not fit, or are not numbers, never wrap.
        {"99999999999", "! invalid input: in list [99999999999] invalid list value [99999999999]\n"},
        {"4294967297", "! invalid input: in list [4294967297] invalid list value [4294967297]\n"},
        {"nan", "! invalid input: in list [nan] invalid list value [nan]\n"},
        {"1.99999999999", "! invalid input: in list [1.99999999999] invalid skip factor [99999999999]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CList L;
        EXPECT_EQ(parse(c.text, CLimits(0, 9), &L), c.out);
        // One bad item voids the whole list: "1,x,2" does not keep its 1.
        EXPECT_FALSE(L.synvalid());
        EXPECT_EQ(L.n(), 0u);
        EXPECT_EQ(L.str(), "<invalid list>");
    }
}

TEST(List, StarWaitsForLimits)
{
    CList L("*", CLimits());
    EXPECT_TRUE(L.synvalid());
    EXPECT_TRUE(L.limneeded);
    // The text is well formed, but its values are unknown until limits arrive, so only the syntax
    // flag is set.
    EXPECT_FALSE(L.semvalid());
    EXPECT_EQ(L.n(), 0u);
    EXPECT_EQ(L.str(), "*");
    L.ProvideLims(0, 4);
    EXPECT_EQ(L.V, (UV{0, 1, 2, 3, 4}));
    EXPECT_EQ(L.n(), 5u);

    CList M("1,*,3", CLimits());
    // Parsing stops at the "*", leaving the 1 before it in V. While limits are needed, n() is the
    // one to trust for the number of usable values.
    EXPECT_EQ(M.V, UV{1});
    EXPECT_EQ(M.n(), 0u);
    M.ProvideLims(CLimits(0, 5));
    // The whole text is parsed again, not continued: 1, then 0 to 5 for the "*", then 3, with
    // repeats kept.
    EXPECT_EQ(M.V, (UV{1, 0, 1, 2, 3, 4, 5, 3}));

    testing::internal::CaptureStdout();
    M.ProvideLims(CLimits());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "!! provided infinite limits to list\n");
    // The refused call leaves the eight values from the earlier limits in place.
    EXPECT_EQ(M.n(), 8u);

    // "*" in limits with a negative lower end gives only non-negative indices.
    CList N("*", CLimits(-3, 2));
    EXPECT_EQ(N.V, (UV{0, 1, 2}));
}

TEST(List, InvalidLimits)
{
    CList L;
    EXPECT_EQ(parse("1", CLimits(5, 3), &L),
              "!!! initializing CList(1) with invalid limits <invalid range>\n");
    testing::internal::CaptureStdout();
    const CList M("1", 0u, UINT_MAX); // a count of 0 minus 1
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "!!! initializing CList(1) with invalid limits <invalid range>\n");
    // The braces copy both lists, so the fallback state, an empty list "-" with infinite limits,
    // must also survive copying.
    for (const CList& l : {L, M}) {
        EXPECT_TRUE(l.synvalid());
        EXPECT_EQ(l.instruction, "-");
        EXPECT_TRUE(l.Lims.infinite());
        EXPECT_EQ(l.n(), 0u);
    }
    const CList N("2", 0u, 4u);
    EXPECT_EQ(N.V, UV{2});
    EXPECT_EQ(N.Lims.str(), "(0 4)");
}

TEST(List, HugeListsAreRefused)
{
    // Infinite limits: a range is not expanded beyond the bound of a list.
    CList L;
    EXPECT_EQ(parse("0-2000000000", CLimits(), &L),
              "! invalid input: in list [0-2000000000] too many values in [0-2000000000] "
              "(a list holds at most 100000000)\n");
    EXPECT_EQ(L.n(), 0u);
    // Finite limits do not help here: 0 to INT_MAX is still 2147483648 values.
    EXPECT_EQ(parse("*", CLimits(0, INT_MAX), &L),
              "! invalid input: in list [*] too many values in [*] (a list holds at most 100000000)\n");
    // The bound counts values, not the span: a wide range with a big skip is fine.
    EXPECT_EQ(parse("0-*.1000000000", CLimits(0, INT_MAX), &L), "");
    // The next step would be 3000000000, beyond the upper limit.
    EXPECT_EQ(L.V, (UV{0, 1000000000, 2000000000}));
    // The top of the int range does not overflow.
    EXPECT_EQ(parse("2147483645-*.2", CLimits(0, INT_MAX), &L), "");
    // One more step of 2 from 2147483647 does not fit an int, so the end has to be detected
    // without computing it in that type.
    EXPECT_EQ(L.V, (UV{2147483645, 2147483647}));

    testing::internal::CaptureStdout();
    // This constructor takes the ends as numbers and has no text to quote, so its message differs
    // from that of the parser.
    const CList M(0u, 200000000u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "! list 0-200000000 would hold more than 100000000 values\n");
    EXPECT_EQ(M.n(), 0u);
}

TEST(List, TextForms)
{
    EXPECT_EQ(CList(3, 5).str(), "3-5");
    // Reversed ends give an empty list here, whereas the text "5-3" would be an invalid interval.
    // An upper end of UINT_MAX, as from a count of 0 minus 1, is empty too.
    EXPECT_EQ(CList(5, 3).str(), "-");
    EXPECT_EQ(CList(0, UINT_MAX).str(), "-");
    EXPECT_EQ(CList(7u).str(), "7");
    EXPECT_EQ(CList().str(), "-");
    EXPECT_EQ(CList("", CLimits()).str(), "-");
    EXPECT_EQ(CList("0-4", CLimits()).str(), "0-4");
    EXPECT_EQ(strg(CList("2,4", CLimits())), "2,4");

    struct Case {
        UV values;
        const char* text;
    };
    // Three or more rising values with an equal step become a range, with the skip written if it
    // is not 1: 5,7,9 gives "5-9.2". Pairs, repeats and descents are written out. In 1,3,4,5 the
    // step changes after 3, so 1 stands alone and 3-5 forms the run.
    const Case cases[] = {
        {{}, "-"},
        {{1, 2, 3, 5, 7, 9}, "1-3,5-9.2"},
        {{1, 3, 4, 5}, "1,3-5"},
        {{4, 5}, "4,5"},
        {{5, 4, 3}, "5,4,3"},
        {{2, 2, 2}, "2,2,2"},
        {{0, 1}, "0,1"},
        {{0, 1, 2, 3, 10}, "0-3,10"},
        {{9, 0, 1, 2}, "9,0-2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sel2text(c.values), c.text);
        EXPECT_EQ(CList(sel2text(c.values), CLimits()).V, c.values); // parses back
    }
}

TEST(List, ChangesByProgram)
{
    CList L;
    L += 2;
    L += 4;
    const CList copy = L += 6;
    // A list built by += has no typed text, so str() derives it from the values.
    EXPECT_EQ(L.str(), "2-6.2");
    EXPECT_EQ(copy.V, L.V);

    CList M("1-3", CLimits());
    M += 2;
    EXPECT_EQ(M.V, (UV{1, 2, 3}));
    // Even an addition that changes no value drops the typed text; str() then builds "1-3" anew.
    EXPECT_EQ(M.instruction, "");
    EXPECT_EQ(M.str(), "1-3");

    const CList sum = M + CList("5,1,6", CLimits());
    // Missing values are appended in the order of the right-hand list, and the 1 that M already
    // has is skipped.
    EXPECT_EQ(sum.V, (UV{1, 2, 3, 5, 6}));
    EXPECT_EQ(M.V, (UV{1, 2, 3}));
    EXPECT_EQ((M + 9u).V, (UV{1, 2, 3, 9}));
    // Here the list read from is also the one being changed; nothing is new, so it must stay as it
    // is.
    M += M;
    EXPECT_EQ(M.V, (UV{1, 2, 3}));

    CList S("3,1,2", CLimits());
    S.SortReverse();
    EXPECT_EQ(S.V, (UV{3, 2, 1}));
    S.Sort();
    EXPECT_EQ(S.V, (UV{1, 2, 3}));
    // The text "3,1,2" no longer describes the sorted order, so sorting has to clear it.
    EXPECT_EQ(S.instruction, "");
    EXPECT_TRUE(S.contained(2));
    EXPECT_FALSE(S.contained(4));

    // New limits keep the values of a list built by program, and check them.
    CList P;
    P += 1;
    P += 3;
    P.ProvideLims(0, 5);
    EXPECT_EQ(P.V, (UV{1, 3}));
    testing::internal::CaptureStdout();
    // A single value outside the new limits makes the list invalid as a whole; the 1 is not kept
    // either. The message shows text made from the values.
    P.ProvideLims(0, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "! invalid input: in list [1,3] list value [3] out of bounds (0 2) \n");
    EXPECT_EQ(P.n(), 0u);
}

TEST(List, DecoderAndCheck)
{
    CList L(4u);
    const CLimits lims(0, 9);
    // The decoder returns 'd' for the default on empty input, 'h' for help and 'v' for a value.
    // The first two leave L at 4, as checked below.
    EXPECT_EQ(ListDecode("", &L, &lims), 'd');
    EXPECT_EQ(ListDecode("?", &L, &lims), 'h');
    EXPECT_EQ(L.V, UV{4});
    EXPECT_EQ(ListDecode("2-4", &L, &lims), 'v');
    EXPECT_EQ(L.V, (UV{2, 3, 4}));
    // Without limits the "*" is accepted but has to wait, so the list counts no values yet.
    EXPECT_EQ(ListDecode("*", &L, nullptr), 'v');
    EXPECT_EQ(L.n(), 0u);
    testing::internal::CaptureStdout();
    // A refused list also gives 'h', after printing its message.
    EXPECT_EQ(ListDecode("12", &L, &lims), 'h');
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "! invalid input: in list [12] list value [12] out of bounds (0 9) \n");

    const CList big("3,12", CLimits());
    EXPECT_FALSE(list_lim_check(&big, &lims));
    const CList ok("3,9", CLimits());
    EXPECT_TRUE(list_lim_check(&ok, &lims));
    const CList deferred("*", CLimits());
    // A waiting "*" has no values that could break the limits, so the check passes.
    EXPECT_TRUE(list_lim_check(&deferred, &lims));
}

class ListAsk : public support::TypedInput {
  protected:
    std::string ask(const std::string& text, const CList& def, bool defflag, const CLimits& lims, CList* got)
    {
        feed(text);
        testing::internal::CaptureStdout();
        CList L;
        *got = L.Ask("Scans", defflag, def, lims);
        // Ask delivers the answer twice, as its return value and in the object it is called on,
        // and both must agree.
        EXPECT_EQ(L.V, got->V);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(ListAsk, DefaultsAndLimits)
{
    CList got;
    std::string out = ask("\n", CList("1-2", CLimits()), true, CLimits(0, 5), &got);
    EXPECT_EQ(got.V, (UV{1, 2}));
    EXPECT_NE(out.find("Scans [1-2] ? "), std::string::npos) << out;

    // A default outside the limits is not offered.
    out = ask("\n3\n", CList("7", CLimits()), true, CLimits(0, 5), &got);
    // The empty first line cannot choose the unusable default, so the question is repeated and the
    // 3 answers it.
    EXPECT_EQ(got.V, UV{3});
    EXPECT_EQ(out.find("[7]"), std::string::npos) << out;
    EXPECT_NE(out.find("no default available\n-> please enter a list:\n"), std::string::npos) << out;

    // One word per question: two answers on one line.
    out = ask("9 0-1\n", CList(), false, CLimits(0, 5), &got);
    // The 9 is refused, and the rest of the same line, "0-1", answers the repeated question.
    EXPECT_EQ(got.V, (UV{0, 1}));
    EXPECT_NE(out.find("out of bounds (0 5) \n-> please enter a list:"), std::string::npos) << out;
}

TEST(ListIterators, ListIter)
{
    // The list is a temporary that ends with this statement, so the walk below relies on the
    // iterator having its own values.
    ListIter it(CList(0, 2));
    unsigned v = 99;
    std::vector<unsigned> pos, vals;
    while (unsigned p = it(&v)) {
        pos.push_back(p);
        vals.push_back(v);
    }
    EXPECT_EQ(pos, (UV{1, 2, 3}));
    EXPECT_EQ(vals, (UV{0, 1, 2}));
    // Calls after the end go on returning 0 and leave v at the last value.
    EXPECT_EQ(it(&v), 0u);
    EXPECT_EQ(v, 2u);
    it.Reset();
    EXPECT_EQ(it(&v), 1u);
    EXPECT_EQ(v, 0u);
    it.Reset(CList("*", CLimits())); // no values until limits are given
    EXPECT_EQ(it(&v), 0u);
    ListIter none;
    EXPECT_EQ(none(&v), 0u);
}

TEST(ListIterators, IListV)
{
    std::vector<int> data{10, 11, 12, 13};
    const CList sel("3,1,1", CLimits(0, 3));
    // The selection holds indices into data, so 3,1,1 visits 13, 11 and 11 in that order. Both
    // objects are passed by address and have to outlive the walk.
    IListV<int> it(&data, &sel);
    std::vector<int> got;
    UV nos;
    while (int* p = it()) {
        got.push_back(*p);
        // SelNo gives the index of the element just returned, not its position in the selection.
        nos.push_back(it.SelNo());
    }
    EXPECT_EQ(got, (std::vector<int>{13, 11, 11}));
    EXPECT_EQ(nos, (UV{3, 1, 1}));

    // A value beyond the vector ends the walk instead of reading past it.
    const CList wide("0,7,2", CLimits());
    IListV<int> it2(&data, &wide);
    EXPECT_EQ(*it2(), 10);
    // Index 7 is outside the four elements, so the walk stops there and the valid 2 behind it is
    // not reached.
    EXPECT_EQ(it2(), nullptr);
}

} // namespace
