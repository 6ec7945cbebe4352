// list.cpp: parsing, text forms and asking of index lists (CList), ListIter.
#include "list.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "numread.h"

// Turns list text into values and back. Parse cuts the text at commas, Item reads one range with
// its skip and Bound one end of it, while limits, messages and storage go through a Rules object;
// for a CList that is ListRules, which writes into the list as the parse runs. The kept
// instruction is both what str() shows and what ProvideLims parses again, so program changes to
// the values empty it and sel2text then supplies the text. Ask passes a typed answer through
// ListDecode, and ListIter reads through n(), which hides the values of refused or waiting lists.
const char* CList::helptext =
    "a list:\n    list:            <empty_list> | <finite_list> | <infinite_list>\n"
    "    empty_list:      -\n    finite_list:     <range_with_skip> { , <range_with_skip> }\n"
    "    infinite_list:   *\n    range_with_skip: <range> [ . <skip> ]\n"
    "    range:           <bound> [ - <bound>]\n    skip:            (integer >= 1)\n"
    "    bound:           * | (integer >= 0)\n";

// ---------------------------------------------------------------- the grammar

namespace NListGrammar {

namespace {

// One bound: 1 a value in *v, 0 none ("*" without limits), -1 refused.
int Bound(const std::string& s, bool upper, Rules* r, long long* v)
{
    // Handles "*" as one end of a range; a lone "*" is settled in Item. With limits 2 to 8, "*-5"
    // runs from 2 to 5 and "4-*" from 4 to 8.
    if (s == "*") {
        long long first, last;
        if (!r->All(&first, &last))
            return 0;
        *v = upper ? last : first;
        return 1;
    }
    int x;
    // A sign can still arrive here: "2--3" is cut at its first dash, which leaves "-3" as the
    // upper bound.
    if (!NNumRead::ExactInt(s, &x) || x < 0) {
        r->BadValue(s);
        return -1;
    }
    if (!r->Within(x)) {
        r->OutOfBounds(s);
        return -1;
    }
    *v = x;
    return 1;
}

// One item: a range with an optional skip factor.
Outcome Item(const std::string& item, Rules* r)
{
    std::string range = item;
    int skip = 1;
    const std::size_t dot = item.find('.');
    if (dot != std::string::npos) {
        // The skip comes off before the dash is looked for, so the sign of a negative skip is not
        // taken for a range: "9-1.-2" splits into "9-1" and -2.
        const std::string stext = item.substr(dot + 1);
        range = item.substr(0, dot);
        if (!NNumRead::ExactInt(stext, &skip) || !r->SkipAllowed(skip)) {
            r->BadSkip(stext);
            return Outcome::refused;
        }
    }
    // The first and the second bound; got: 1 both, 0 a "*" without limits.
    long long a = 0, b = 0;
    int got;
    if (range == "*") {
        got = r->All(&a, &b) ? 1 : 0;
    } else if (const std::size_t dash = range.find('-'); dash == std::string::npos) {
        got = Bound(range, false, r, &a);
        b = a;
    } else {
        // A "*" without limits as the upper bound settles the whole range
        // before the lower bound is looked at.
        got = Bound(range.substr(dash + 1), true, r, &b);
        if (got == 1)
            got = Bound(range.substr(0, dash), false, r, &a);
    }
    if (got < 0)
        return Outcome::refused;
    if (got == 0)
        return r->GoOnWithoutLimits() ? Outcome::read : Outcome::waits;
    // Equal bounds pass for either sign, so a single value may carry a skip. SkipAllowed has to
    // refuse 0, because the count below divides by the step.
    if ((skip > 0 && a > b) || (skip < 0 && a < b)) {
        r->BadInterval(range, skip);
        return Outcome::refused;
    }
    if (!r->Wanted())
        return Outcome::read;
    // Widened before the negation, since the smallest int has no positive counterpart in int.
    const long long step = skip > 0 ? skip : -static_cast<long long>(skip);
    // The division rounds down, so the second bound need not be hit: "1-8.3" gives 7 / 3 + 1 = 3
    // values, namely 1, 4 and 7.
    const long long count = (skip > 0 ? b - a : a - b) / step + 1;
    // Tested before the first Add, so a range that is too long stores nothing; values of earlier
    // items remain.
    if (r->Held() + static_cast<std::size_t>(count) > max_values) {
        r->TooMany(range);
        return Outcome::refused;
    }
    // The counter is a signed long long so that it can step past the largest int, or below 0 on
    // the way down, and still end the loop.
    if (skip > 0)
        for (long long v = a; v <= b; v += step)
            r->Add(static_cast<unsigned>(v));
    else
        for (long long v = a; v >= b; v -= step)
            r->Add(static_cast<unsigned>(v));
    return Outcome::read;
}

} // namespace

Outcome Parse(const std::string& text, Rules* rules)
{
    if (text == "-" || text.empty())
        return Outcome::read;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const bool last = comma == std::string::npos;
        // a "," at the very end adds no item
        if (last && start == text.size())
            return Outcome::read;
        const Outcome o = Item(text.substr(start, last ? std::string::npos : comma - start), rules);
        // Any outcome but read ends the parse at this item. For "*,x" without limits a CList stops
        // at the "*", so the bad "x" is reported only once limits are provided and the text is
        // parsed again.
        if (o != Outcome::read || last)
            return o;
        start = comma + 1;
    }
}

} // namespace NListGrammar

// ---------------------------------------------------------------- construction

CList::CList() : synval(true), limneeded(false), Lims(1), instruction("-") {}

CList::CList(const std::string& text, const CLimits& lims) : synval(true), limneeded(false), Lims(lims)
{
    // After invalid limits the list is the valid empty one, so synval stays true and the message
    // is the only sign of the failure.
    if (!Lims.test()) {
        std::printf("!!! initializing CList(%s) with invalid limits %s\n", text.c_str(), Lims.str().c_str());
        *this = CList();
        return;
    }
    Parse(text);
}

CList::CList(const std::string& text, unsigned ni, unsigned nf)
    : CList(text, CLimits(static_cast<int>(ni), static_cast<int>(nf)))
{}

CList::CList(unsigned ni, unsigned nf) : CList()
{
    // An upper end computed as n - 1 with n equal to 0 wraps to the largest unsigned value and so
    // gives the empty list.
    if (nf < ni || nf == UINT_MAX)
        return;
    if (static_cast<std::size_t>(nf - ni) + 1 > max_values) {
        std::printf("! list %u-%u would hold more than %zu values\n", ni, nf, max_values);
        return;
    }
    // The delegated constructor left "-" here, which str() would otherwise show in place of the
    // values.
    instruction.clear();
    V.reserve(nf - ni + 1);
    for (unsigned long long v = ni; v <= nf; ++v)
        V.push_back(static_cast<unsigned>(v));
}

CList::CList(unsigned val) : CList()
{
    instruction.clear();
    V.push_back(val);
}

// ---------------------------------------------------------------- parsing

namespace {

// A CList's side of the grammar: its limits, skip factors of at least 1,
// and messages that name the whole text.
class ListRules : public NListGrammar::Rules {
  public:
    explicit ListRules(CList* l) : L(l) {}

    bool All(long long* first, long long* last) override
    {
        // Set even when limits are present, since semvalid() combines it with them. Negative
        // limits are cut to 0: with -3 to 4, "*" means 0 to 4.
        L->limneeded = true;
        if (!L->Lims.finite())
            return false;
        *first = std::max(L->Lims.inf, 0);
        *last = L->Lims.sup;
        return true;
    }
    bool SkipAllowed(long long skip) const override { return skip >= 1; }
    bool Within(long long v) const override { return L->Lims.contained(static_cast<double>(v)); }
    std::size_t Held() const override { return L->V.size(); }
    void Add(unsigned v) override { L->V.push_back(v); }

    void BadSkip(const std::string& skip) override { Fail("invalid skip factor", skip, "\n"); }
    void BadValue(const std::string& bound) override { Fail("invalid list value", bound, "\n"); }
    void OutOfBounds(const std::string& bound) override
    {
        Fail("list value", bound, " out of bounds " + L->Lims.str() + " \n");
    }
    void BadInterval(const std::string& range, long long) override { Fail("invalid interval", range, "\n"); }
    void TooMany(const std::string& range) override
    {
        Fail("too many values in", range,
             " (a list holds at most " + std::to_string(CList::max_values) + ")\n");
    }

  private:
    // Clears synval but leaves V alone: after "0-2,x" V still holds 0, 1 and 2, while n() gives 0.
    void Fail(const char* what, const std::string& part, const std::string& tail)
    {
        std::printf("! invalid input: in list [%s] %s [%s]%s", L->instruction.c_str(), what, part.c_str(),
                    tail.c_str());
        L->synval = false;
    }

    CList* L;
};

} // namespace

// V must be empty before the grammar runs, because Held() counts it towards the maximum. The
// outcome can be dropped, as the rules have already recorded it in synval and limneeded.
void CList::Parse(const std::string& text)
{
    instruction = text;
    synval = true;
    limneeded = false;
    V.clear();
    ListRules rules(this);
    NListGrammar::Parse(text, &rules);
}

unsigned CList::n() const { return semvalid() ? static_cast<unsigned>(V.size()) : 0; }

// ---------------------------------------------------------------- changes

bool CList::contained(unsigned v) const { return std::find(V.begin(), V.end(), v) != V.end(); }

// Returns a copy, not a reference: (l += 1) += 2 adds only the 1 to l.
CList CList::operator+=(unsigned v)
{
    instruction.clear();
    if (!contained(v))
        V.push_back(v);
    return *this;
}

CList CList::operator+=(const CList& other)
{
    // Takes the raw values whatever other.n() says. Repetitions within other are added once: 1
    // plus 2,2 gives 1,2.
    const std::vector<unsigned> add = other.V;
    instruction.clear();
    for (unsigned v : add)
        if (!contained(v))
            V.push_back(v);
    return *this;
}

CList CList::operator+(unsigned v) const
{
    CList r = *this;
    return r += v;
}

CList CList::operator+(const CList& other) const
{
    CList r = *this;
    return r += other;
}

// Repetitions stay. Emptying the text also forgets a "*" still waiting for limits, so provide the
// limits before sorting.
void CList::Sort()
{
    std::sort(V.begin(), V.end());
    instruction.clear();
}

void CList::SortReverse()
{
    std::sort(V.begin(), V.end(), [](unsigned a, unsigned b) { return a > b; });
    instruction.clear();
}

// Infinite limits leave the list untouched. With finite ones, a single value outside them makes
// the whole list invalid, not just shorter.
void CList::ProvideLims(const CLimits& lims)
{
    if (!lims.finite()) {
        std::printf("!! provided infinite limits to list\n");
        return;
    }
    Lims = lims;
    // A list changed by program has no text of its own: its values are
    // checked against the new limits through their compact text.
    Parse((instruction.empty() && synval) ? sel2text(V) : instruction);
}

void CList::ProvideLims(unsigned ni, unsigned nf)
{
    ProvideLims(CLimits(static_cast<int>(ni), static_cast<int>(nf)));
}

// ---------------------------------------------------------------- text

std::string sel2text(const std::vector<unsigned>& V)
{
    if (V.empty())
        return "-";
    std::string s;
    const std::size_t n = V.size();
    std::size_t i = 0;
    for (;;) {
        // Signed and wide, so that a falling step comes out negative and fails the run test;
        // descending values are therefore written singly.
        const long long a = V[i];
        s += std::to_string(a);
        if (i + 1 == n)
            break;
        const long long b = V[i + 1];
        const long long d = b - a;
        if (i + 2 == n) {
            s += "," + std::to_string(b);
            break;
        }
        // Two equal steps make a run, which the loop then extends: 0,1,2,5,7,9,4 becomes
        // "0-2,5-9.2,4".
        if (d >= 1 && static_cast<long long>(V[i + 2]) == a + 2 * d) {
            std::size_t j = i + 2;
            while (j + 1 < n && static_cast<long long>(V[j + 1]) == static_cast<long long>(V[j]) + d)
                ++j;
            s += "-" + std::to_string(V[j]);
            if (d != 1)
                s += "." + std::to_string(d);
            if (j + 1 == n)
                break;
            s += ",";
            i = j + 1;
        } else {
            // Only the first value is written, as the second may open the next run: 1,2,4,6
            // becomes "1,2-6.2".
            s += ",";
            i = i + 1;
        }
    }
    return s;
}

std::string CList::str() const
{
    if (!synval)
        return "<invalid list>";
    if (!instruction.empty())
        return instruction;
    return sel2text(V);
}

// ---------------------------------------------------------------- asking

char ListDecode(const char* resp, CList* rval, const CAskPars* AP)
{
    const std::string answer = resp ? resp : "";
    if (answer.empty())
        return 'd';
    if (answer == "?")
        return 'h';
    *rval = CList(answer, AP ? *static_cast<const CLimits*>(AP) : CLimits());
    // Tests synval, not semvalid(): "*" without limits is accepted although n() is still 0. The
    // answer has overwritten *rval even when 'h' is returned.
    return rval->synval ? 'v' : 'h';
}

bool list_lim_check(const void* val, const void* args)
{
    const CList& L = *static_cast<const CList*>(val);
    const CLimits& lims = *static_cast<const CLimits*>(args);
    // A list whose n() is 0, whether empty, refused or waiting, passes.
    for (unsigned k = 0; k < L.n(); ++k)
        if (!lims.contained(static_cast<double>(L.V[k])))
            return false;
    return true;
}

CList CList::Ask(const char* quest, bool defflag, const CList& def, const CLimits& lims)
{
    // One object serves the decoder and the constraint. The constraint gets it as an untyped
    // pointer that list_lim_check casts back, so it must be a CLimits and outlive the myask call.
    const CLimits L = lims;
    const VConstraints VC{CConstraints(list_lim_check, &L, "list values must be within limits " + L.str())};
    *this = myask<CList>(quest, (defflag ? kAskDefault : kAskNoDefault) | kAskWord, def, helptext, ListDecode,
                         &L, &VC);
    return *this;
}

CList CList::Ask(const char* quest, const CList& def, const CLimits& lims)
{
    return Ask(quest, true, def, lims);
}

CList CList::Ask(const char* quest, const CList& def) { return Ask(quest, true, def, CLimits()); }

CList CList::Ask(const char* quest, const CLimits& lims) { return Ask(quest, false, CList(), lims); }

CList CList::Ask(const char* quest) { return Ask(quest, false, CList(), CLimits()); }

// ---------------------------------------------------------------- ListIter

ListIter::ListIter() : i(0) {}

ListIter::ListIter(const CList& l) : i(0), L(l) {}

void ListIter::Reset() { i = 0; }

void ListIter::Reset(const CList& l)
{
    L = l;
    i = 0;
}

unsigned ListIter::operator()(unsigned* v)
{
    // The position does not move at the end, so further calls keep giving 0 until Reset. For "4,7"
    // the calls return 1, 2 and 0.
    if (i >= L.n())
        return 0;
    *v = L.V[i];
    return ++i;
}
