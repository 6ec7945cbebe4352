// index.cpp: the index-set parser, IndexSet, IndexSetIterator, IndexList and
// the question that reads an index list.
#include "index.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iostream>
#include <iterator>

#include "list.h"
#include "mystd.h"

namespace {

// An index set is written in the grammar of a list: its help text is the
// list's, under a first line of its own.
const std::string index_help =
    std::string("a list (a set of indices):\n") + (std::strchr(CList::helptext, '\n') + 1);

} // namespace

namespace IndexDialog {
const char* helptext = index_help.c_str();
} // namespace IndexDialog

namespace {

// One parse: what to do with the values and the limits p0, pn. A real parse
// checks every value against p0 <= v < p0 + pn (none is valid when pn is 0);
// only the test parse reads pn 0 as "no limits".
class Parser {
  public:
    Parser(IndexParse::bla c, std::set<unsigned>* s, std::vector<unsigned>* l, unsigned v0, unsigned vn)
        : client(c), set(s), list(l), p0(v0), pn(vn)
    {
    }

    // The whole text; true on error.
    bool Exe(const std::string& text)
    {
        if (text == "-" || text.empty())
            return false;
        std::size_t start = 0;
        for (;;) {
            const std::size_t comma = text.find(',', start);
            if (comma == std::string::npos) {
                if (start < text.size() || start == 0)
                    return Skipinterval(text.substr(start));
                return false;
            }
            if (Skipinterval(text.substr(start, comma - start)))
                return true;
            start = comma + 1;
        }
    }

  private:
    IndexParse::bla client;
    std::set<unsigned>* set;
    std::vector<unsigned>* list;
    unsigned p0, pn;

    bool onlytest() const { return client == IndexParse::TEST; }
    long long first() const { return p0; }
    // The last valid index; limits that reach past the largest index end there.
    long long last() const { return std::min<long long>(static_cast<long long>(p0) + pn - 1, UINT_MAX); }
    std::size_t held() const { return set ? set->size() : list ? list->size() : 0; }

    // One item: a range with an optional skip.
    bool Skipinterval(const std::string& item)
    {
        const std::size_t dot = item.find('.');
        if (dot == std::string::npos)
            return Interval(item, 1);
        long long skip = 0;
        if (Skipfactor(item.substr(dot + 1), &skip))
            return true;
        return Interval(item.substr(0, dot), skip);
    }

    bool Skipfactor(const std::string& s, long long* skip)
    {
        if (!mystd::scan_int(s, skip) || *skip == 0) {
            std::cout << "! invalid input: invalid skip factor [" << s << "]\n";
            return true;
        }
        return false;
    }

    // One bound: 1 a value in *v, 0 "*" without limits, -1 an error.
    int Value(const std::string& s, bool upper, long long* v)
    {
        if (s == "*") {
            if (pn == 0)
                return 0;
            *v = upper ? last() : first();
            return 1;
        }
        long long x;
        if (!mystd::scan_int(s, &x) || x < 0) {
            std::cout << "! invalid input: invalid list value [" << s << "]\n";
            return -1;
        }
        if (!onlytest() && (x < first() || x > last())) {
            std::cout << "! invalid input: list value [" << s << "] out of bounds (" << p0 << "," << pn << "( \n";
            return -1;
        }
        *v = x;
        return 1;
    }

    bool Interval(const std::string& range, long long skip)
    {
        long long a = 0, b = 0;
        bool deferred = false; // a "*" without limits: no values
        if (range == "*") {
            if (pn == 0)
                deferred = true;
            else {
                a = first();
                b = last();
            }
        } else {
            const std::size_t dash = range.find('-');
            if (dash == std::string::npos) {
                const int r = Value(range, false, &a);
                if (r < 0)
                    return true;
                deferred = r == 0;
                b = a;
            } else {
                // The upper bound is read first; a "*" there without limits
                // settles the whole range before the lower bound is looked at.
                const int ru = Value(range.substr(dash + 1), true, &b);
                if (ru < 0)
                    return true;
                if (ru == 0)
                    return !onlytest();
                const int rl = Value(range.substr(0, dash), false, &a);
                if (rl < 0)
                    return true;
                deferred = rl == 0;
            }
        }
        if (deferred)
            return !onlytest(); // the test accepts it; a real parse fails silently
        if (skip > 0 && a > b) {
            std::cout << "! invalid input: invalid interval [" << range << "]\n";
            return true;
        }
        if (skip < 0 && a < b) {
            std::cout << "! ascending interval [" << range << "] with skip=" << skip << "<0\n";
            return true;
        }
        if (onlytest())
            return false;
        const long long count = (skip > 0 ? b - a : a - b) / (skip > 0 ? skip : -skip) + 1;
        if (held() + static_cast<std::size_t>(count) > IndexParse::max_values) {
            std::cout << "! invalid input: too many values in [" << range << "] (a list holds at most "
                      << IndexParse::max_values << ")\n";
            return true;
        }
        if (skip > 0)
            for (long long v = a; v <= b; v += skip)
                newval(static_cast<unsigned>(v));
        else
            for (long long v = a; v >= b && v >= 0; v += skip)
                newval(static_cast<unsigned>(v));
        return false;
    }

    void newval(unsigned v)
    {
        if (client == IndexParse::LIST && list)
            list->push_back(v);
        else if (client == IndexParse::SET && set)
            set->insert(v);
    }
};

} // namespace

// ---------------------------------------------------------------- parser entries

namespace IndexParse {

bool ParseTest(const std::string& text, unsigned v0, unsigned vn)
{
    return Parser(TEST, nullptr, nullptr, v0, vn).Exe(text);
}

bool ParseSet(std::set<unsigned>* t, const std::string& text, unsigned v0, unsigned vn)
{
    t->clear();
    return Parser(SET, t, nullptr, v0, vn).Exe(text);
}

bool ParseList(std::vector<unsigned>* V, const std::string& text, unsigned v0, unsigned vn)
{
    V->clear();
    return Parser(LIST, nullptr, V, v0, vn).Exe(text);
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
    return parse(index_ask(quest, def, v0, vn), v0, vn);
}

IndexSet IndexSet::insert(unsigned v)
{
    T.insert(v);
    return *this;
}

IndexSet IndexSet::insert(const IndexSet& other)
{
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

IndexSetIterator::IndexSetIterator(const IndexSet& s) : IndexSet(s), pos(T.begin()), i(0), dir(1) {}

IndexSetIterator::IndexSetIterator(const IndexSetIterator& other)
    : IndexSet(other), pos(T.begin()), i(other.i), dir(other.dir)
{
    std::advance(pos, std::distance(other.T.begin(), other.pos));
}

IndexSetIterator& IndexSetIterator::operator=(const IndexSetIterator& other)
{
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
    T = s.T;
    reset();
}

void IndexSetIterator::setback()
{
    pos = T.end();
    i = static_cast<unsigned>(T.size());
    dir = -1;
}

void IndexSetIterator::setback(const IndexSet& s)
{
    T = s.T;
    setback();
}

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
    std::vector<unsigned> out = other.V;
    std::sort(out.begin(), out.end());
    V.clear();
    for (unsigned long long v = v0; v < vn; ++v)
        if (!std::binary_search(out.begin(), out.end(), static_cast<unsigned>(v)))
            V.push_back(static_cast<unsigned>(v));
    return *this;
}

bool IndexList::contained(unsigned v) const { return std::find(V.begin(), V.end(), v) != V.end(); }

unsigned IndexList::size() const { return static_cast<unsigned>(V.size()); }

std::string IndexList::str() const { return sel2text(V); }

// ---------------------------------------------------------------- asking

char IndexDialog::decode(const char* resp, std::string* rval, const CAskPars* AP)
{
    const std::string answer = resp ? resp : "";
    if (answer.empty())
        return 'd';
    if (answer == "?")
        return 'h';
    *rval = answer;
    const auto* lim = static_cast<const std::pair<unsigned, unsigned>*>(AP);
    return IndexParse::ParseTest(answer, lim ? lim->first : 0, lim ? lim->second : 0) ? 'h' : 'v';
}

std::string index_ask(const std::string& quest, std::string def, unsigned p0, unsigned pn)
{
    const std::pair<unsigned, unsigned> lim(p0, pn);
    return myask<std::string>(quest, 4 | (def.empty() ? 0 : 1), def, IndexDialog::helptext, IndexDialog::decode,
                              &lim, nullptr);
}
