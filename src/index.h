// index.h: sets and lists of indices in the list notation of CList, where
// the result must come out sorted and unique (IndexSet) or in text order
// (IndexList), and a skip factor may be negative (a descending range).
//
// Limits are a first index p0 and a count pn: the valid indices are p0 to
// p0 + pn - 1. A real parse (ParseSet, ParseList) checks every value
// against them, so with pn 0 no value is valid. Only the syntax test of an
// answer (ParseTest) reads pn 0 as "no limits": it checks no bounds, and
// accepts "*" without values.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gar.h"
#include "list.h"

namespace IndexParse {
// What a parse does with the values.
enum bla { TEST = 0, LIST = 1, SET = 2 };
// No parse delivers more values than this; a text that would is refused.
constexpr std::size_t max_values = NListGrammar::max_values;

// Each returns true on error, after a message on standard output (a real
// parse meeting "*" with pn 0 fails without one).
// Checks the text only.
bool ParseTest(const std::string& text, unsigned v0, unsigned vn);
// Empties *t, then inserts the values.
bool ParseSet(std::set<unsigned>* t, const std::string& text, unsigned v0, unsigned vn);
// Empties *V, then appends the values in text order.
bool ParseList(std::vector<unsigned>* V, const std::string& text, unsigned v0, unsigned vn);
} // namespace IndexParse

// An ordered set of indices, ascending and unique.
class IndexSet {
  public:
    std::set<unsigned> T;

    IndexSet() = default;

    // Parses text with limits (v0, vn); on error the set is emptied.
    // Returns true on error.
    bool parse(const std::string& text, unsigned v0, unsigned vn);
    // index_ask(quest, def, v0, vn), then parse of the answer; returns
    // parse's error flag.
    bool ask(const std::string& quest, const std::string& def, unsigned v0, unsigned vn);
    IndexSet insert(unsigned v);
    IndexSet insert(const IndexSet& other);
    IndexSet clear();
    // All v with v0 <= v < vn that are not in other, ascending.
    IndexSet complement(const IndexSet& other, unsigned v0, unsigned vn);
    bool contained(unsigned v) const;
    unsigned size() const;
    // Compact text as for CList; "-" when empty.
    std::string str() const;
};

// Walks its own copy of a set forward (ascending) or backward.
class IndexSetIterator : public IndexSet {
  public:
    std::set<unsigned>::const_iterator pos; // position in T
    unsigned i;                             // step counter
    int dir;                                // 1 forward, -1 backward

    IndexSetIterator();
    explicit IndexSetIterator(const IndexSet& s);
    IndexSetIterator(const IndexSetIterator& other);
    IndexSetIterator& operator=(const IndexSetIterator& other);

    void reset();                    // forward from the smallest (i = 0)
    void reset(const IndexSet& s);   // copy s, then reset()
    void setback();                  // backward from the largest (i = size)
    void setback(const IndexSet& s); // copy s, then setback()
    // Stores the next element in *v and returns true; false at the end.
    bool operator()(unsigned* v);
    // The element just returned comes again at the next call.
    void stepback();
};

// A vector of indices in insertion order.
class IndexList {
  public:
    std::vector<unsigned> V;

    IndexList() = default;

    // Returns true on error; V keeps what was parsed before it.
    bool parse(const std::string& text, unsigned v0, unsigned vn);
    IndexList append(unsigned v);
    IndexList append(const IndexList& other);
    IndexList clear();
    IndexList reverse();
    IndexList sort();     // ascending
    IndexList backsort(); // descending
    // All v with v0 <= v < vn that are not in other, ascending.
    IndexList complement(const IndexList& other, unsigned v0, unsigned vn);
    bool contained(unsigned v) const;
    unsigned size() const;
    std::string str() const;
};

namespace IndexDialog {
// Printed by the asking template after "-> please enter ".
extern const char* helptext;
// Decoder for index_ask: "" gives 'd', "?" gives 'h'; else *rval = resp,
// checked with ParseTest and the limits AP points to (a
// std::pair<unsigned, unsigned> of p0 and pn; 0 and 0 when null): 'h' on
// error, else 'v'.
char decode(const char* resp, std::string* rval, const CAskPars* AP);
} // namespace IndexDialog

// Asks an index list as one word (a default only when def is not empty),
// checks its syntax with limits (p0, pn) and returns the text. Values
// outside the limits pass; the caller's real parse refuses them.
std::string index_ask(const std::string& quest, std::string def, unsigned p0, unsigned pn);
