// list.cpp: parsing, text forms and asking of index lists (CList), ListIter.
#include "list.h"

#include <algorithm>
#include <climits>
#include <iostream>

#include "mystd.h"

const char* CList::helptext =
    "a list:\n    list:            <empty_list> | <finite_list> | <infinite_list>\n"
    "    empty_list:      -\n    finite_list:     <range_with_skip> { , <range_with_skip> }\n"
    "    infinite_list:   *\n    range_with_skip: <range> [ . <skip> ]\n"
    "    range:           <bound> [ - <bound>]\n    skip:            (integer >= 1)\n"
    "    bound:           * | (integer >= 0)\n";

namespace {

// Cuts text at each ","; a "," at the very end adds no item.
std::vector<std::string> split_items(const std::string& text)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            if (start < text.size() || items.empty())
                items.push_back(text.substr(start));
            break;
        }
        items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

} // namespace

// ---------------------------------------------------------------- construction

CList::CList() : synval(true), limneeded(false), Lims(1), instruction("-") {}

CList::CList(const std::string& text, const CLimits& lims) : synval(true), limneeded(false), Lims(lims)
{
    if (!Lims.test()) {
        std::cout << "!!! initializing CList(" << text << ") with invalid limits " << Lims.str() << "\n";
        *this = CList();
        return;
    }
    Parse(text);
}

CList::CList(const std::string& text, unsigned ni, unsigned nf)
    : CList(text, CLimits(static_cast<int>(ni), static_cast<int>(nf)))
{
}

CList::CList(unsigned ni, unsigned nf) : CList()
{
    if (nf < ni || nf == UINT_MAX)
        return;
    if (static_cast<std::size_t>(nf - ni) + 1 > max_values) {
        std::cout << "! list " << ni << "-" << nf << " would hold more than " << max_values << " values\n";
        return;
    }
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

void CList::Parse(const std::string& text)
{
    instruction = text;
    synval = true;
    limneeded = false;
    V.clear();
    if (text == "-" || text.empty())
        return;

    auto fail = [this](const std::string& what, const std::string& part, const std::string& tail) {
        std::cout << "! invalid input: in list [" << instruction << "] " << what << " [" << part << "]" << tail;
        synval = false;
    };

    // A bound at the lower or upper position of a range: 1 a value in *v,
    // 0 nothing ("*" without finite limits), -1 an error (reported).
    auto bound = [&](const std::string& s, bool upper, long long* v) -> int {
        if (s == "*") {
            limneeded = true;
            if (!Lims.finite())
                return 0;
            *v = upper ? Lims.sup : std::max(Lims.inf, 0);
            return 1;
        }
        long long x;
        if (!mystd::scan_int(s, &x) || x < 0) {
            fail("invalid list value", s, "\n");
            return -1;
        }
        if (!Lims.contained(static_cast<double>(x))) {
            fail("list value", s, " out of bounds " + Lims.str() + " \n");
            return -1;
        }
        *v = x;
        return 1;
    };

    for (const std::string& item : split_items(text)) {
        std::string range = item;
        long long skip = 1;
        const std::size_t dot = item.find('.');
        if (dot != std::string::npos) {
            const std::string stext = item.substr(dot + 1);
            range = item.substr(0, dot);
            if (!mystd::scan_int(stext, &skip) || skip < 1) {
                fail("invalid skip factor", stext, "\n");
                break;
            }
        }
        long long lo = 0, hi = 0;
        bool have = false;
        if (range == "*") {
            limneeded = true;
            if (Lims.finite()) {
                lo = std::max(Lims.inf, 0);
                hi = Lims.sup;
                have = true;
            }
        } else {
            const std::size_t dash = range.find('-');
            if (dash == std::string::npos) {
                have = bound(range, false, &lo) == 1;
                hi = lo;
            } else {
                have = bound(range.substr(dash + 1), true, &hi) == 1 && bound(range.substr(0, dash), false, &lo) == 1;
            }
        }
        if (have) {
            if (hi < lo) {
                fail("invalid interval", range, "\n");
            } else if (V.size() + static_cast<std::size_t>((hi - lo) / skip + 1) > max_values) {
                fail("too many values in", range, " (a list holds at most " + std::to_string(max_values) + ")\n");
            } else {
                for (long long v = lo; v <= hi; v += skip)
                    V.push_back(static_cast<unsigned>(v));
            }
        }
        if (!semvalid())
            break;
    }
}

unsigned CList::n() const { return semvalid() ? static_cast<unsigned>(V.size()) : 0; }

// ---------------------------------------------------------------- changes

bool CList::contained(unsigned v) const { return std::find(V.begin(), V.end(), v) != V.end(); }

CList CList::operator+=(unsigned v)
{
    instruction.clear();
    if (!contained(v))
        V.push_back(v);
    return *this;
}

CList CList::operator+=(const CList& other)
{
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

void CList::ProvideLims(const CLimits& lims)
{
    if (!lims.finite()) {
        std::cout << "!! provided infinite limits to list\n";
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
    return rval->synval ? 'v' : 'h';
}

bool list_lim_check(const void* val, const void* args)
{
    const CList& L = *static_cast<const CList*>(val);
    const CLimits& lims = *static_cast<const CLimits*>(args);
    for (unsigned k = 0; k < L.n(); ++k)
        if (!lims.contained(static_cast<double>(L.V[k])))
            return false;
    return true;
}

CList CList::Ask(const char* quest, bool defflag, const CList& def, const CLimits& lims)
{
    const CLimits L = lims;
    const VConstraints VC{CConstraints(list_lim_check, &L, "list values must be within limits " + L.str())};
    *this = myask<CList>(quest, (defflag ? 1 : 0) | 4, def, helptext, ListDecode, &L, &VC);
    return *this;
}

CList CList::Ask(const char* quest, const CList& def, const CLimits& lims) { return Ask(quest, true, def, lims); }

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
    if (i >= L.n())
        return 0;
    *v = L.V[i];
    return ++i;
}
