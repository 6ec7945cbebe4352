// Robustness of index sets (IndexParse, IndexSet, IndexList): the set, list
// and test parses agree on any text and stay within their limits.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "index.h"
#include "support/robust.h"

namespace {

using support::Findings;
using support::Mutate;
using support::Now;
using support::Quiet;
using support::Rng;

// Feeds 5000 generated texts, each with limits picked from a small table, to the set, list and
// test parses and compares their outcomes. A parse returns true on error. A set that parsed
// without error is then written out and read back, and each set is walked in both directions.
// Mismatches are gathered in one Findings object and reported by a single check at the end, so one
// bad text does not hide later ones.
TEST(RobustIndex, ParsesAgreeAndStayWithinTheirLimits)
{
    // The large numbers sit on both sides of the largest 32-bit int, and .-2147483648 is a skip
    // whose negation does not fit that type.
    const std::vector<std::string> tokens = {"0",  "1",          "2",   "3",  "4",          "5",
                                             "9",  "12",         "*",   "-",  ",",          ".",
                                             ".2", ".-1",        ".-3", ".0", "2147483647", "2147483648",
                                             "-1", "+2",         " 4",  "x",  "",           ".-2147483648",
                                             "--", "99999999999"};
    const std::vector<std::string> valid = {"*",     "3-*",    "4-1.-1", "1-4.-1",
                                            "2,2,1", "9-3.-2", "0-0.-1", "1-9.4"};
    // Limits (p0, pn), also where p0 + pn passes the largest index.
    const std::pair<unsigned, unsigned> lims[] = {
        {0, 0}, {0, 1}, {0, 5}, {0, 100}, {3, 7}, {4294967290u, 100}, {4294967295u, 1}, {2147483647u, 9}};
    Findings bad;
    Rng r(301);
    {
        Quiet q;
        const support::RandomText texts{tokens, 7, "0123456789*-,. ", 10, valid};
        for (unsigned n = 0; n < 5000; ++n) {
            const std::string text = texts(r, n);
            const auto [p0, pn] = r.pick(lims);
            const std::string what = text + " in (" + std::to_string(p0) + "," + std::to_string(pn) + ")";
            Now("IndexParse", what);
            IndexSet S;
            // The stray value shows whether parse clears the set: it must be gone after a failure,
            // and after a success it would make S differ from L.
            S.insert(12345);
            const bool es = S.parse(text, p0, pn);
            std::vector<unsigned> L;
            const bool el = IndexParse::ParseList(&L, text, p0, pn);
            const bool et = IndexParse::ParseTest(text, p0, pn);
            if (es != el)
                bad.add("set and list parses disagree", what);
            if (es && !S.T.empty())
                bad.add("failed set parse left values", what);
            // Just one direction is checked, because the test parse may accept more: it leaves
            // bounds alone, so 12 passes it even when the real parse refuses it.
            if (!es && et)
                bad.add("the test parse refuses what a real parse takes", what);
            // The list keeps order and duplicates, so 2,2,1 must be folded into a set before
            // comparing.
            if (!es && std::set<unsigned>(L.begin(), L.end()) != S.T)
                bad.add("set and list hold different values", what);
            for (unsigned v : S.T)
                if (static_cast<unsigned long long>(v) < p0 ||
                    static_cast<unsigned long long>(v) >= 0ull + p0 + pn) {
                    bad.add("value " + std::to_string(v) + " outside the limits", what);
                    break;
                }
            // The size test must come first, since rbegin of an empty set may not be dereferenced.
            if (!es && S.size() > 0 && *S.T.rbegin() <= static_cast<unsigned>(INT_MAX)) {
                IndexSet again;
                if (again.parse(S.str(), p0, pn) || again.T != S.T)
                    bad.add("text " + S.str() + " does not parse back", what);
            }
            // Walks forward and backward give the set in order.
            IndexSetIterator it(S);
            std::vector<unsigned> fw, bw;
            unsigned v;
            while (it(&v))
                fw.push_back(v);
            it.setback();
            while (it(&v))
                bw.push_back(v);
            if (fw != std::vector<unsigned>(S.T.begin(), S.T.end()) ||
                bw != std::vector<unsigned>(S.T.rbegin(), S.T.rend()))
                bad.add("iterator walks differ from the set", what);
        }
        // Limits that reach past the largest index end there.
        IndexSet edge;
        // The indices 4294967290 to 4294967295 make 6 values, although the count asks for 100.
        if (edge.parse("*", 4294967290u, 100) || edge.size() != 6 || *edge.T.begin() != 4294967290u)
            bad.add("limits past the largest index give " + edge.str(), "* in (4294967290,100)");
        // A "*" over all indices is refused rather than filling memory.
        for (const char* t : {"*", "0-*", "*.-1", "1-*.1", "*.2"}) {
            Now("IndexParse huge", t);
            IndexSet S;
            if (!S.parse(t, 0, UINT_MAX) || !S.T.empty())
                bad.add("huge set accepted", t);
        }
    }
    // The block above has ended, so q is already destroyed when the findings are printed.
    EXPECT_TRUE(bad.empty()) << bad.str();
}

} // namespace
