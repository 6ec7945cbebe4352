// index.cpp: the index-set parser, IndexSet, IndexSetIterator, IndexList and
// the question that reads an index list.
#include "index.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "list.h"

namespace {

// An index set is written in the grammar of a list: its help text is the
// list's, under a first line of its own.
const std::string index_help =
    std::string("a list (a set of indices):\n") + (std::strchr(CList::helptext, '\n') + 1);

} // namespace

namespace IndexDialog {
// Must stay below index_help: objects in one source file are initialised from top to bottom, and
// c_str() needs the finished string. The pointer stays valid because that string is const and
// lives for the whole run.
const char* helptext = index_help.c_str();
} // namespace IndexDialog

namespace {

// An index set's side of the grammar: limits p0, pn, skip factors of either
// sign, and messages that name only the offending part. A real parse checks
// every value against p0 <= v < p0 + pn (none is valid when pn is 0) and
// fails silently at a "*" without limits; the test parse reads pn 0 as "no
// limits", checks no bounds, and accepts "*" without values.
class IndexRules : public NListGrammar::Rules {
  public:
    // The rules do not own the set or the list, which must outlive the parse. The pointers that do
    // not fit the client are null.
    IndexRules(IndexParse::bla c, std::set<unsigned>* s, std::vector<unsigned>* l, unsigned v0, unsigned vn)
        : client(c), set(s), list(l), p0(v0), pn(vn)
    {}

    bool All(long long* first, long long* last) override
    {
        // Without limits there is no interval for "*" to stand for. Otherwise p0 = 5, pn = 3 gives
        // 5 to 7; the sum is formed in long long so that it cannot wrap before it is cut to
        // UINT_MAX.
        if (pn == 0)
            return false;
        *first = p0;
        // limits that reach past the largest index end there
        *last = std::min<long long>(static_cast<long long>(p0) + pn - 1, UINT_MAX);
        return true;
    }
    bool GoOnWithoutLimits() const override { return onlytest(); }
    bool SkipAllowed(long long skip) const override { return skip != 0; }
    bool Within(long long v) const override
    {
        // The upper end is exclusive and computed in long long: with p0 = 5 and pn = 3, 7 is
        // accepted and 8 is not.
        return onlytest() || (v >= p0 && v < static_cast<long long>(p0) + pn);
    }
    bool Wanted() const override { return !onlytest(); }
    // For a set this counts distinct values, for a list each entry including repeats. In a test
    // both pointers are null and the result is 0.
    std::size_t Held() const override { return set ? set->size() : list ? list->size() : 0; }
    void Add(unsigned v) override
    {
        // A value is stored only if the client and its container match. A list keeps order and
        // repeats, while a set drops repeats and sorts.
        if (client == IndexParse::LIST && list)
            list->push_back(v);
        else if (client == IndexParse::SET && set)
            set->insert(v);
    }

    void BadSkip(const std::string& skip) override
    {
        std::printf("! invalid input: invalid skip factor [%s]\n", skip.c_str());
    }
    void BadValue(const std::string& bound) override
    {
        std::printf("! invalid input: invalid list value [%s]\n", bound.c_str());
    }
    void OutOfBounds(const std::string& bound) override
    {
        std::printf("! invalid input: list value [%s] out of bounds (%u,%u( \n", bound.c_str(), p0, pn);
    }
    void BadInterval(const std::string& range, long long skip) override
    {
        if (skip > 0)
            std::printf("! invalid input: invalid interval [%s]\n", range.c_str());
        else
            std::printf("! ascending interval [%s] with skip=%lld<0\n", range.c_str(), skip);
    }
    void TooMany(const std::string& range) override
    {
        std::printf("! invalid input: too many values in [%s] (a list holds at most %zu)\n", range.c_str(),
                    IndexParse::max_values);
    }

  private:
    bool onlytest() const { return client == IndexParse::TEST; }

    IndexParse::bla client;
    std::set<unsigned>* set;
    std::vector<unsigned>* list;
    unsigned p0, pn;
};

// Parses text; true on error (a "*" without limits ends a real parse as one).
bool Exe(IndexRules rules, const std::string& text)
{
    // Each outcome other than read counts as an error, so callers cannot tell the causes apart
    // from the result. rules is a copy of its own, as Parse takes a pointer to a modifiable
    // object.
    return NListGrammar::Parse(text, &rules) != NListGrammar::Outcome::read;
}

} // namespace

// ---------------------------------------------------------------- parser entries

namespace IndexParse {

bool ParseTest(const std::string& text, unsigned v0, unsigned vn)
{
    return Exe(IndexRules(TEST, nullptr, nullptr, v0, vn), text);
}

bool ParseSet(std::set<unsigned>* t, const std::string& text, unsigned v0, unsigned vn)
{
    // Old contents are gone even if the text turns out to be wrong. Nothing here takes back values
    // added before an error; IndexSet::parse does that for its set.
    t->clear();
    return Exe(IndexRules(SET, t, nullptr, v0, vn), text);
}

bool ParseList(std::vector<unsigned>* V, const std::string& text, unsigned v0, unsigned vn)
{
    V->clear();
    return Exe(IndexRules(LIST, nullptr, V, v0, vn), text);
}

} // namespace IndexParse

// ---------------------------------------------------------------- IndexSet

bool IndexSet::parse(const std::string& text, unsigned v0, unsigned vn)
{
    const bool err = IndexParse::ParseSet(&T, text, v0, vn);
    if (err)
        T.clear();
    return err;
}

bool IndexSet::ask(const std::string& quest, const std::string& def, unsigned v0, unsigned vn)
{
    // The question checks the answer with ParseTest, which ignores the bounds; they are applied in
    // this second parse. An index out of bounds therefore does not repeat the question but makes
    // ask return true with an empty set.
    return parse(index_ask(quest, def, v0, vn), v0, vn);
}

// Changes this set and returns a copy of it. In s.insert(1).insert(2) the second call works on the
// copy, so s gains only 1; the other methods that return an IndexSet behave the same way.
IndexSet IndexSet::insert(unsigned v)
{
    T.insert(v);
    return *this;
}

IndexSet IndexSet::insert(const IndexSet& other)
{
    // The copy allows a set to be inserted into itself, since a container must not be given
    // iterators into itself as the range to insert.
    const std::set<unsigned> add = other.T;
    T.insert(add.begin(), add.end());
    return *this;
}

IndexSet IndexSet::clear()
{
    T.clear();
    return *this;
}

IndexSet IndexSet::complement(const IndexSet& other, unsigned v0, unsigned vn)
{
    // Copied before T is cleared, so that other may be this same set.
    const std::set<unsigned> out = other.T;
    T.clear();
    for (unsigned long long v = v0; v < vn; ++v)
        if (!out.count(static_cast<unsigned>(v)))
            T.insert(T.end(), static_cast<unsigned>(v));
    return *this;
}

bool IndexSet::contained(unsigned v) const { return T.count(v) != 0; }

unsigned IndexSet::size() const { return static_cast<unsigned>(T.size()); }

std::string IndexSet::str() const { return sel2text(std::vector<unsigned>(T.begin(), T.end())); }

// ---------------------------------------------------------------- IndexSetIterator

IndexSetIterator::IndexSetIterator() : pos(T.begin()), i(0), dir(1) {}

// The base is built first, so pos points into this object's own copy of the set and not into s.
IndexSetIterator::IndexSetIterator(const IndexSet& s) : IndexSet(s), pos(T.begin()), i(0), dir(1) {}

IndexSetIterator::IndexSetIterator(const IndexSetIterator& other)
    : IndexSet(other), pos(T.begin()), i(other.i), dir(other.dir)
{
    // An iterator of the other set cannot be used here, so the position is carried over as a
    // distance from the beginning. A defaulted copy would leave pos pointing into other.
    std::advance(pos, std::distance(other.T.begin(), other.pos));
}

IndexSetIterator& IndexSetIterator::operator=(const IndexSetIterator& other)
{
    // The test matters for more than speed: on self-assignment pos would be set to the beginning
    // before the distance is taken, and the position would be lost.
    if (this != &other) {
        T = other.T;
        pos = T.begin();
        std::advance(pos, std::distance(other.T.begin(), other.pos));
        i = other.i;
        dir = other.dir;
    }
    return *this;
}

void IndexSetIterator::reset()
{
    pos = T.begin();
    i = 0;
    dir = 1;
}

void IndexSetIterator::reset(const IndexSet& s)
{
    // Assigning T invalidates pos, so the reset has to follow. The same holds after any other
    // change that removes elements from T: call reset or setback before stepping on.
    T = s.T;
    reset();
}

void IndexSetIterator::setback()
{
    // Starts behind the last element, because a backward step moves pos before it reads.
    pos = T.end();
    i = static_cast<unsigned>(T.size());
    dir = -1;
}

void IndexSetIterator::setback(const IndexSet& s)
{
    T = s.T;
    setback();
}

// Delivers the next value in the current direction, or returns false at the end and leaves *v
// unchanged. For 2, 5, 9 the forward values come with i = 1, 2, 3 and, after setback, the values
// 9, 5, 2 with i = 2, 1, 0.
bool IndexSetIterator::operator()(unsigned* v)
{
    if (dir >= 0) {
        if (pos == T.end())
            return false;
        *v = *pos;
        ++pos;
        ++i;
    } else {
        if (pos == T.begin())
            return false;
        --pos;
        *v = *pos;
        --i;
    }
    return true;
}

// Moves pos back against the current direction, so that the value just delivered comes again:
// going forward through 2, 5, 9, a call after 5 makes the next value 5. Before the first step it
// leaves pos where it is.
void IndexSetIterator::stepback()
{
    if (dir >= 0) {
        if (pos != T.begin())
            --pos;
    } else if (pos != T.end()) {
        ++pos;
    }
}

// ---------------------------------------------------------------- IndexList

bool IndexList::parse(const std::string& text, unsigned v0, unsigned vn)
{
    return IndexParse::ParseList(&V, text, v0, vn);
}

IndexList IndexList::append(unsigned v)
{
    V.push_back(v);
    return *this;
}

IndexList IndexList::append(const IndexList& other)
{
    // The copy is needed when a list is appended to itself: inserting into a vector from its own
    // range is undefined, as the insertion may move the elements.
    const std::vector<unsigned> add = other.V;
    V.insert(V.end(), add.begin(), add.end());
    return *this;
}

IndexList IndexList::clear()
{
    V.clear();
    return *this;
}

IndexList IndexList::reverse()
{
    std::reverse(V.begin(), V.end());
    return *this;
}

IndexList IndexList::sort()
{
    std::sort(V.begin(), V.end());
    return *this;
}

IndexList IndexList::backsort()
{
    std::sort(V.begin(), V.end(), [](unsigned a, unsigned b) { return a > b; });
    return *this;
}

IndexList IndexList::complement(const IndexList& other, unsigned v0, unsigned vn)
{
    // Taken before V is cleared, in case other is this list, and sorted because binary_search
    // needs ascending order while a list may have any. The result is ascending whatever the order
    // of other.
    std::vector<unsigned> out = other.V;
    std::sort(out.begin(), out.end());
    V.clear();
    for (unsigned long long v = v0; v < vn; ++v)
        if (!std::binary_search(out.begin(), out.end(), static_cast<unsigned>(v)))
            V.push_back(static_cast<unsigned>(v));
    return *this;
}

// A linear search, as the entries of a list need not be sorted.
bool IndexList::contained(unsigned v) const { return std::find(V.begin(), V.end(), v) != V.end(); }

unsigned IndexList::size() const { return static_cast<unsigned>(V.size()); }

std::string IndexList::str() const { return sel2text(V); }

// ---------------------------------------------------------------- asking

char IndexDialog::decode(const char* resp, std::string* rval, const CAskPars* AP)
{
    // A null answer is treated like an empty one and takes the default.
    const std::string answer = resp ? resp : "";
    if (answer.empty())
        return 'd';
    if (answer == "?")
        return 'h';
    *rval = answer;
    // AP must point to a pair of unsigned, first index and count, as index_ask passes it; the cast
    // cannot check this. A null AP reads as 0 and 0, meaning no limits.
    const auto* lim = static_cast<const std::pair<unsigned, unsigned>*>(AP);
    return IndexParse::ParseTest(answer, lim ? lim->first : 0, lim ? lim->second : 0) ? 'h' : 'v';
}

std::string index_ask(const std::string& quest, std::string def, unsigned p0, unsigned pn)
{
    // lim is handed on by address and has to live until myask returns, as decode reads it at each
    // answer.
    const std::pair<unsigned, unsigned> lim(p0, pn);
    // An empty def means that there is no default, so an empty answer leads to the help text and a
    // new question. The result is the text as typed, which the caller still has to parse.
    return myask<std::string>(quest, kAskWord | (def.empty() ? kAskNoDefault : kAskDefault), def,
                              IndexDialog::helptext, IndexDialog::decode, &lim, nullptr);
}
