// Robustness of index lists (CList): any text gives a valid list within
// its limits or an invalid one without values, and a list's text parses
// back to its values.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "list.h"
#include "range.h"
#include "support/robust.h"

namespace {

using support::Findings;
using support::Mutate;
using support::Now;
using support::Quiet;
using support::Rng;

// Besides plain values and list signs, the tokens hold numbers on both sides of INT_MAX
// (2147483647), bad skips such as ".0" and ".-1", and words like "nan", "inf", "1e2" and "0x3"
// that a floating-point or hex parser would take.
const std::vector<std::string> kListTokens = {
    "0",   "1",          "2",          "3",          "4",           "5",   "7",   "9",  "10",
    "12",  "99",         "*",          "-",          ",",           ".",   ".2",  ".3", ".0",
    ".-1", "2147483647", "2147483648", "4294967295", "99999999999", "-1",  "+2",  " 4", "3 ",
    "x",   "",           "\t",         "1e2",        "0x3",         "nan", "inf", ","};

// Closed, infinite, empty and invalid limits, and limits at the end of int.
std::vector<CLimits> ListLimits()
{
    // (-9, -2) contains no index at all, since list values are unsigned, and (-5, 3) leaves only 0
    // to 3. The last pair ends at INT_MAX, where a loop that steps once past its upper end would
    // overflow an int.
    return {CLimits(),     CLimits(0, 9), CLimits(0, 0),  CLimits(3, 7),   CLimits(-5, 3),
            CLimits(5, 3), CLimits(2),    CLimits(0, 99), CLimits(-9, -2), CLimits(INT_MAX - 3, INT_MAX)};
}

// What must hold of any list, however it was made.
void CheckList(const CList& L, const std::string& text, Findings* bad)
{
    if (!L.synval && (L.n() != 0 || L.str() != "<invalid list>"))
        bad->add("invalid list with values or text " + L.str(), text);
    // The bound is n(), not V.size(), because the two can differ: "1,*,3" without limits keeps 1
    // in V while n() stays 0.
    for (unsigned k = 0; k < L.n(); ++k) {
        const unsigned v = L.V[k];
        // A negative int stored as unsigned would show up here, -1 for example as 4294967295.
        if (v > static_cast<unsigned>(INT_MAX))
            bad->add("value beyond int " + std::to_string(v), text);
        // Both sides are widened to long long because the lower limit may be negative. Compared as
        // unsigned, a limit of -5 would become 4294967291 and every small value would seem to lie
        // below it.
        if (L.Lims.finite() &&
            (static_cast<long long>(v) < L.Lims.inf || static_cast<long long>(v) > L.Lims.sup))
            bad->add("value " + std::to_string(v) + " outside " + L.Lims.str(), text);
    }
    // The iterator returns a position counted from 1, and 0 at the end, so a list value of 0 does
    // not stop the loop early.
    ListIter it(L);
    unsigned v, got = 0;
    while (it(&v))
        ++got;
    if (got != L.n())
        bad->add("iterator gave " + std::to_string(got) + " of " + std::to_string(L.n()), text);
}

TEST(RobustList, AnyTextGivesAValidOrAnInvalidListWithinItsLimits)
{
    const std::vector<CLimits> lims = ListLimits();
    // Well formed does not mean accepted: "0-4" is refused within (3, 7). CheckList therefore
    // allows either outcome and only demands that the list is consistent.
    const std::vector<std::string> valid = {"0-4", "1-9.2", "0,3,5-7", "*",    "4-*",
                                            "*.3", "2,2",   "-",       "1,*,3"};
    Findings bad;
    Rng r(201);
    {
        Quiet q;
        const support::RandomText texts{kListTokens, 8, "0123456789*-,. ", 12, valid};
        for (unsigned n = 0; n < 5000; ++n) {
            const std::string text = texts(r, n);
            const CLimits& lim = r.pick(lims);
            Now("CList", text + " within " + lim.str());
            const CList L(text, lim);
            CheckList(L, text, &bad);
            // A list whose "*" waited for limits takes them now.
            CList later(text, CLimits());
            // Infinite limits are skipped because ProvideLims answers them with a message and
            // leaves the list as it was.
            if (lim.finite() && lim.valid) {
                later.ProvideLims(lim);
                CheckList(later, text + " (limits provided)", &bad);
            }
            // Its text, compact or kept, parses back to the same values.
            if (L.synval && L.n() > 0) {
                // Lists with n() of 0 are left out above, as a waiting "*" may have only part of
                // its values in V. The second parse uses the limits the list itself carries, so
                // "*" expands to the same range.
                const CList again(L.str(), L.Lims);
                if (again.V != L.V)
                    bad.add("text " + L.str() + " does not parse back", text);
                // str() may return the text as typed, so the compact form is built from the values
                // here: "0,1,2,3" is tried again as "0-3".
                const CList compact(sel2text(std::vector<unsigned>(L.V.begin(), L.V.begin() + L.n())),
                                    L.Lims);
                if (compact.V != std::vector<unsigned>(L.V.begin(), L.V.begin() + L.n()))
                    bad.add("compact text " + sel2text(L.V) + " does not parse back", text);
            }
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST(RobustList, CompactTextOfAnyValuesParsesBack)
{
    Findings bad;
    Rng r(202);
    {
        Quiet q;
        for (int n = 0; n < 3000; ++n) {
            std::vector<unsigned> V(r.below(12));
            unsigned last = r.below(20);
            for (unsigned& v : V) {
                // runs with steps, repeats, descents and jumps
                switch (r.below(4)) {
                case 0: last += 1; break;
                case 1: last += r.below(4); break;
                // Descending only from values above 3 keeps the unsigned subtraction from wrapping
                // below 0.
                case 2: last = last > 3 ? last - r.below(4) : last; break;
                // After a jump to the top of the int range, the next step up can pass INT_MAX,
                // which is why the value is clamped after the switch.
                default: last = r.chance(10) ? INT_MAX - r.below(3) : r.below(50); break;
                }
                // a list text holds no value beyond int
                last = std::min<unsigned>(last, INT_MAX);
                v = last;
            }
            const std::string text = sel2text(V);
            Now("sel2text", text);
            const CList L(text, CLimits());
            if (L.V != V)
                bad.add("compact text does not parse back to its values", text);
            // A list changed by program keeps its values when limits come.
            CList made;
            std::vector<unsigned> unique;
            for (unsigned v : V) {
                // Adding a value that the list already has changes nothing, so the expected result
                // is the first occurrence of each value in order: 3,1,3 gives 3,1.
                made += v;
                if (std::find(unique.begin(), unique.end(), v) == unique.end())
                    unique.push_back(v);
            }
            // These limits admit every value generated above, so any loss comes from ProvideLims
            // itself.
            made.ProvideLims(CLimits(0, INT_MAX));
            CheckList(made, text, &bad);
            if (made.n() != unique.size() || made.V != unique)
                bad.add("list made by program lost values to its limits", text);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST(RobustList, HugeRangesAreRefusedWithoutFillingMemory)
{
    // Each text names more values than a list may hold. "0-100000000" is over by just one, as both
    // ends count, and "5,0-2147483647.2" has already read a good value when the range is refused.
    struct Case {
        const char* text;
        CLimits lims;
    } cases[] = {
        {"*", CLimits(0, INT_MAX)},
        {"0-*", CLimits(0, INT_MAX)},
        {"*.3", CLimits(0, INT_MAX)},
        {"0-2147483647", CLimits()},
        {"0-2147483647.1", CLimits(0, INT_MAX)},
        {"0-100000000", CLimits()},
        {"5,0-2147483647.2", CLimits()},
    };
    Findings bad;
    {
        Quiet q;
        for (const Case& c : cases) {
            Now("CList huge", c.text);
            const CList L(c.text, c.lims);
            // V.size() is tested as well, since n() could be 0 although memory had been filled.
            if (L.synval || L.n() != 0 || L.V.size() > CList::max_values)
                bad.add("huge list accepted", c.text);
        }
        // A sparse list over the whole range is fine.
        const CList sparse("*.100000000", CLimits(0, INT_MAX));
        // The values are 0, 100000000 and so on up to 2100000000: 2147483647 / 100000000 gives 21
        // steps, plus the 0.
        if (!sparse.synval || sparse.n() != 22)
            bad.add("sparse list over the int range", "*.100000000");
        // UINT_MAX is what an unsigned count of 0 minus 1 yields. The last pair spans only two
        // values, so the bound on the size does not catch it, but both lie beyond int.
        for (auto [ni, nf] : {std::pair<unsigned, unsigned>{0, UINT_MAX},
                              {0, UINT_MAX - 1},
                              {5, 3},
                              {UINT_MAX - 2, UINT_MAX - 1}}) {
            Now("CList(ni, nf)", std::to_string(ni) + "-" + std::to_string(nf));
            const CList L(ni, nf);
            if (L.V.size() > CList::max_values)
                bad.add("CList(ni, nf) too big", std::to_string(nf));
            const CList T("*", ni, nf);
            CheckList(T, "* with " + std::to_string(ni) + " " + std::to_string(nf), &bad);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

} // namespace
