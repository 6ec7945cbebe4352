// list.h: ordered lists of non-negative indices typed by the user.
//
// A CList is parsed from a short text ("-" none, "*" all, 3, 0-4, 1-9.2,
// 0,3,5-7 ...), validated against integer limits and kept together with the
// text it came from. Every file and scan selection is one. ListIter walks
// its values; IListV walks the elements of a vector that a list selects.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "gar.h"
#include "range.h"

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
    static constexpr std::size_t max_values = 100000000;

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
