// list.h: ordered lists of non-negative indices typed by the user.
//
// A CList is parsed from a short text ("-" none, "*" all, 3, 0-4, 1-9.2,
// 0,3,5-7 ...), validated against integer limits and kept together with the
// text it came from. Every file and scan selection is one. ListIter walks
// its values; IListV walks the elements of a vector that a list selects.
//
// NListGrammar parses the notation for CList and for the index sets
// (index.h); each kind of list brings its own limits, skip factors and
// messages.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "gar.h"
#include "range.h"

// The list notation (CList::helptext):
//   list:            - | * | <range_with_skip> { , <range_with_skip> }
//   range_with_skip: <range> [ . <skip> ]
//   range:           <bound> [ - <bound> ]
//   bound:           * | integer
// The empty text is the empty list like "-". The text is cut at each ","
// into items (a "," at the very end adds no item); the skip is the text
// after the first "." of an item and is read first; a range is cut at its
// first "-", and its upper bound is read before its lower one. A "*" stands
// for the first and last index allowed. Numbers are ints as
// NNumRead::ExactInt reads them (a sign and leading blanks allowed, nothing
// after the digits) and must not be negative. The values of a range run from
// its first bound by the skip to the second: upward for a positive skip,
// downward for a negative one.
namespace NListGrammar {

// No list holds more values than this; a text that would is refused.
constexpr std::size_t max_values = 100000000;

// What one kind of list decides. Each refusal prints its message; the parse
// then stops.
class Rules {
  public:
    virtual ~Rules() = default;
    // The first and last index "*" stands for; false when there are no
    // limits to take them from (the range then has no values).
    virtual bool All(long long* first, long long* last) = 0;
    // After a "*" without limits: true to go on with the next item, false to
    // stop the parse there (it then waits for limits).
    virtual bool GoOnWithoutLimits() const { return false; }
    // Whether the skip factor is allowed.
    virtual bool SkipAllowed(long long skip) const = 0;
    // Whether a value lies within the limits.
    virtual bool Within(long long v) const = 0;
    // Whether the values are wanted; a test of the syntax wants none, and
    // the order of the bounds is then the last thing checked.
    virtual bool Wanted() const { return true; }
    // The number of values held so far, for the bound on their count.
    virtual std::size_t Held() const = 0;
    virtual void Add(unsigned v) = 0;

    virtual void BadSkip(const std::string& skip) = 0;
    virtual void BadValue(const std::string& bound) = 0;
    virtual void OutOfBounds(const std::string& bound) = 0;
    // First and second bound in the wrong order for the sign of the skip.
    virtual void BadInterval(const std::string& range, long long skip) = 0;
    virtual void TooMany(const std::string& range) = 0;
};

enum class Outcome {
    read,    // the whole text was read
    waits,   // stopped at a "*" without limits; the values so far stay
    refused, // stopped at the first error, after its message
};

Outcome Parse(const std::string& text, Rules* rules);

} // namespace NListGrammar

class CList {
  public:
    bool synval;             // the last parse found no syntax or bound error
    bool limneeded;          // the last parse met a "*"
    CLimits Lims;            // allowed values; infinite when none are given
    std::string instruction; // the text parsed; empty once changed by program
    std::vector<unsigned> V; // the values in text order, repetitions kept

    // Printed by the asking template after "-> please enter ".
    static const char* helptext;
    // No list holds more values than this; a text that would is refused.
    static constexpr std::size_t max_values = NListGrammar::max_values;

    // The empty list "-" with infinite limits (as CList("-", CLimits(1))).
    CList();
    // Parses text within lims; invalid lims give a message and the empty list.
    CList(const std::string& text, const CLimits& lims);
    // The same with CLimits(ni, nf), both taken as signed integers.
    CList(const std::string& text, unsigned ni, unsigned nf);
    // The values ni..nf (no text, infinite limits); empty ("-") when
    // nf < ni or nf is the largest unsigned value.
    CList(unsigned ni, unsigned nf);
    // The one value val.
    explicit CList(unsigned val);

    bool synvalid() const { return synval; }
    bool limgiven() const { return Lims.finite(); }
    bool semvalid() const { return synval && (!limneeded || limgiven()); }
    // The number of values when semvalid, else 0: read values through this.
    unsigned n() const;

    // v occurs among the stored values (whatever n says).
    bool contained(unsigned v) const;
    // Append v (or each value of other) unless already there; the
    // instruction is emptied.
    CList operator+=(unsigned v);
    CList operator+=(const CList& other);
    CList operator+(unsigned v) const;
    CList operator+(const CList& other) const;
    void Sort();        // ascending, instruction emptied
    void SortReverse(); // descending, instruction emptied

    // Finite lims: take them and parse the kept instruction again, which
    // resolves every "*"; infinite lims: "!! provided infinite limits to list".
    void ProvideLims(const CLimits& lims);
    void ProvideLims(unsigned ni, unsigned nf);

    // "<invalid list>", else the instruction, else the compact text.
    std::string str() const;

    // Reads a list as one word; the answer is assigned and returned. The
    // forms without lims use infinite limits, those without def no default.
    CList Ask(const char* quest, bool defflag, const CList& def, const CLimits& lims);
    CList Ask(const char* quest, const CList& def, const CLimits& lims);
    CList Ask(const char* quest, const CList& def);
    CList Ask(const char* quest, const CLimits& lims);
    CList Ask(const char* quest);

  private:
    void Parse(const std::string& text);
};

// Compact text of values: runs of three or more with a constant step of at
// least 1 become first-last (".step" when the step is not 1), others are
// written singly, separated by ","; "-" for no values.
std::string sel2text(const std::vector<unsigned>& V);

// Decoder for the asking template: "" gives 'd', "?" gives 'h'; else the
// answer is parsed with the limits AP points to (a CLimits; infinite when
// AP is null): 'v' when it parsed, else 'h' after the parse's message.
char ListDecode(const char* resp, CList* rval, const CAskPars* AP);
// Constraint check: each of the first n() values of the CList val lies
// within the CLimits args.
bool list_lim_check(const void* val, const void* args);

// Iterates over the values of (a copy of) a list.
class ListIter {
  public:
    unsigned i; // the next position
    CList L;    // its own copy

    ListIter();
    explicit ListIter(const CList& l);
    void Reset();
    void Reset(const CList& l);
    // Stores the next value in *v and returns the new position (1 for the
    // first value); 0 at the end, *v untouched.
    unsigned operator()(unsigned* v);
};

// Iterates over the elements of a vector selected by (a copy of) a list, in
// list order, repetitions included. A list value that is not an index of
// the vector ends the walk.
template <class T> class IListV {
  public:
    CList Selection;    // its own copy
    unsigned iV;        // the next position in the list
    std::vector<T>* TV; // not owned

    IListV(std::vector<T>* tv, const CList* sel) : Selection(*sel), iV(0), TV(tv) {}

    // The next selected element, or null when the list is exhausted.
    T* operator()()
    {
        if (!TV || iV >= Selection.n())
            return nullptr;
        const unsigned k = Selection.V[iV];
        if (k >= TV->size())
            return nullptr;
        ++iV;
        return &(*TV)[k];
    }
    // The index in the vector of the element last returned (0 before any).
    unsigned SelNo() const { return iV ? Selection.V[iV - 1] : 0; }
};
