// manip_z.cpp: scan reduction by z (msz) and the z-coordinate
// manipulations (mzx, mz-).
#include "manip.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "asi.h"
#include "coord.h"
#include "edif.h"
#include "index.h"
#include "list.h"
#include "mystd.h"
#include "numread.h"
#include "olm.h"
#include "range.h"
#include "scan.h"

namespace {

// ---------------------------------------------------------------------------
// Helpers on z coordinates.

// The entries of v whose flag in keep is set, in their order.
template <class T> std::vector<T> kept(const std::vector<T>& v, const std::vector<char>& keep)
{
    std::vector<T> out;
    for (size_t i = 0; i < v.size() && i < keep.size(); ++i)
        if (keep[i])
            out.push_back(v[i]);
    return out;
}

// Reorders the z coordinates of f and the z values of every scan: position
// i receives what was at position from[i].
void permute_z(COld* f, const std::vector<unsigned>& from)
{
    auto reorder = [&from](auto* v) {
        auto old = *v;
        for (size_t i = 0; i < from.size(); ++i)
            (*v)[i] = old[from[i]];
    };
    reorder(&f->ZCo);
    for (CScan& s : f->VS)
        if (s.z.size() == from.size())
            reorder(&s.z);
}

// ---------------------------------------------------------------------------
// msz: the dialogue.

constexpr char kDelete = 'd';
constexpr char kAverage = 'a';
constexpr char kBreak = 'b';

const char kActionHelp[] = "possible actions:\n"
                           "   d a b    change status of coordinates\n"
                           "   s        set list of breakpoints\n"
                           "   A M      average / merge scans\n"
                           "   B        break one file into several\n";

// What the dialogue decides, for the action on every file.
struct ZTable {
    std::vector<CCoord> co;  // the z coordinates of the selected data files
    std::string st;          // one status per coordinate
    std::string breaktext;   // the list of breakpoint scans; empty: none
    bool breakcoord = false; // some coordinate is a breakpoint
    unsigned maxscan = 0;    // the most scans of a selected data file

    // The status of coordinate c; delete for one not in the table.
    char status(const CCoord& c) const
    {
        for (size_t i = 0; i < co.size(); ++i)
            if (co[i] == c)
                return st[i];
        return kDelete;
    }
};

ZTable collect()
{
    ZTable t;
    NOlm::IterateD it;
    while (COld* f = it()) {
        t.maxscan = std::max(t.maxscan, f->nScan());
        for (const CCoord& c : f->ZCo)
            if (std::find(t.co.begin(), t.co.end(), c) == t.co.end())
                t.co.push_back(c);
    }
    t.st.assign(t.co.size(), kDelete);
    return t;
}

void show(ZTable* t)
{
    std::printf("Status of z coordinates: d(elete a(verage b(reakpoint\n");
    for (size_t i = 0; i < t->co.size(); ++i)
        std::printf(" %3d [%c] %s\n", static_cast<int>(i), t->st[i], t->co[i].str().c_str());
    t->breakcoord = t->st.find(kBreak) != std::string::npos;
    if (t->breakcoord) {
        t->breaktext.clear();
        std::printf("Breakpoints according to coordinates\n");
    } else if (!t->breaktext.empty()) {
        std::printf("Breakpoints: %s\n", t->breaktext.c_str());
    } else {
        std::printf("Default breakpoints: 0 for A/M, * for B\n");
    }
}

void set_status(ZTable* t, char status)
{
    CList L;
    L.Ask("Set status of coordinate no.", CLimits(0, static_cast<int>(t->co.size()) - 1));
    for (unsigned k = 0; k < L.n(); ++k)
        if (L.V[k] < t->st.size())
            t->st[L.V[k]] = status;
}

void set_breaktext(ZTable* t)
{
    t->breaktext = wask("Enter list of breakpoints");
    if (t->breaktext.empty())
        return;
    const CList L(t->breaktext, 0u, t->maxscan - 1);
    if (!L.semvalid())
        std::printf("! invalid list\n");
    else if (!L.contained(0))
        std::printf("! breakpoints must include 0\n");
    else
        std::replace(t->st.begin(), t->st.end(), kBreak, kDelete);
}

// Runs the dialogue; returns the action: A, M, B, or q for none.
char dialogue(ZTable* t)
{
    bool with_state = true;
    for (;;) {
        if (with_state)
            show(t);
        with_state = true;
        const char action = cask("Action", 'h');
        switch (action) {
        case 'A':
        case 'M':
        case 'B':
        case 'q': return action;
        case kAverage:
        case kBreak:
        case kDelete: set_status(t, action); break;
        case 's': set_breaktext(t); break;
        default:
            if (action != 'h')
                mystd::bell();
            std::printf("%s", kActionHelp);
            with_state = false;
        }
    }
}

// ---------------------------------------------------------------------------
// msz: the action on one file.

// The values of BP, ascending, each once.
std::vector<unsigned> ascending(const CList& BP)
{
    std::vector<unsigned> v(BP.V.begin(), BP.V.begin() + BP.n());
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// The breakpoints of fin (which has scans): false after the message when
// the stored list does not fit the file. The list comes out ascending with
// each scan once.
bool breakpoints(const ZTable& t, const COld& fin, const std::string& cost, char action, CList* BP)
{
    const unsigned n = fin.nScan();
    if (t.breakcoord) {
        *BP = CList(0u);
        for (unsigned s = 1; s < n; ++s) {
            for (size_t iz = 0; iz < cost.size(); ++iz) {
                // A NaN differs from everything, itself included.
                if (cost[iz] == kBreak && !(fin.VS[s].z[iz] == fin.VS[s - 1].z[iz])) {
                    *BP += s;
                    break;
                }
            }
        }
        return true;
    }
    if (!t.breaktext.empty()) {
        *BP = CList(t.breaktext, 0u, n - 1);
        if (!BP->semvalid()) {
            std::printf("! list of breakpoints invalid\n");
            return false;
        }
    } else if (action == 'B') {
        *BP = CList(0u, n - 1);
    } else {
        *BP = CList(0u);
    }
    const std::vector<unsigned> v = ascending(*BP);
    if (v.size() != BP->n() || !std::equal(v.begin(), v.end(), BP->V.begin())) {
        BP->V = v;
        BP->instruction.clear();
    }
    return true;
}

// Prepares fout (the common part of fin) for the action on the breakpoints
// BP: its z coordinates, doc line and one scan without points per
// breakpoint.
void prepare(const COld& fin, const std::string& cost, char action, const CList& BP, COld* fout)
{
    const unsigned n = fin.nScan();
    std::vector<char> keep(cost.size());
    for (size_t iz = 0; iz < cost.size(); ++iz)
        keep[iz] = cost[iz] != kDelete;
    fout->ZCo = kept(fin.ZCo, keep);

    const char* what = action == 'A'   ? "average scans"
                       : action == 'M' ? "merge scans"
                                       : "break file into several";
    fout->lDoc.push_back(std::string(what) + " breakpoints [" + BP.str() + "]");

    const std::vector<unsigned> bp = ascending(BP);
    fout->VS.clear();
    for (size_t k = 0; k < bp.size(); ++k) {
        const unsigned s = bp[k];
        const unsigned t = k + 1 < bp.size() ? bp[k + 1] : n;
        CScan S;
        for (size_t iz = 0; iz < cost.size(); ++iz) {
            if (cost[iz] == kBreak) {
                S.z.push_back(fin.VS[s].z[iz]);
            } else if (cost[iz] == kAverage) {
                double sum = 0;
                for (unsigned q = s; q < t; ++q)
                    sum += fin.VS[q].z[iz];
                S.z.push_back(sum / (t - s));
            }
        }
        fout->VS.push_back(std::move(S));
    }
}

// Whether scan s of f is a breakpoint of BP, for every scan.
std::vector<char> starts(const COld& f, const CList& BP)
{
    std::vector<char> is(f.nScan(), 0);
    for (unsigned k = 0; k < BP.n(); ++k)
        if (BP.V[k] < is.size())
            is[BP.V[k]] = 1;
    return is;
}

// msz on one file: the statuses of its z coordinates, its breakpoints and
// its prepared output in *fout (its common part given). False after the
// message when the command must end.
bool setup(const ZTable& t, char action, const COld& fin, COld* fout, CList* BP)
{
    if (fin.nScan() == 0) {
        std::printf("!! Empty file\n");
        return false;
    }
    std::string cost;
    for (const CCoord& c : fin.ZCo)
        cost += t.status(c);
    if (!breakpoints(t, fin, cost, action, BP))
        return false;
    prepare(fin, cost, action, *BP, fout);
    return true;
}

void act(const ZTable& t, char action)
{
    if (action == 'B') {
        NOlm::IterateD it;
        NOlm::SelNew();
        while (COld* fin = it()) {
            COld ftmp = NOlm::WithoutScans(*fin);
            CList BP;
            if (!setup(t, action, *fin, &ftmp, &BP))
                return;
            NManip::ScaExeBreak(fin, ftmp, BP);
        }
        return;
    }
    NOlm::OperateD(
        [&](unsigned, COld* fin, COld* fout) {
            CList BP;
            if (!setup(t, action, *fin, fout, &BP))
                return NOlm::OpRes::Failed;
            if (action == 'A')
                NManip::ScaExeAvge(fin, fout, BP);
            else
                NManip::ScaExeMerge(fin, fout, BP);
            return NOlm::OpRes::Done;
        },
        NOlm::kCopies, NOlm::WithoutScans);
}

// ---------------------------------------------------------------------------
// mzx: the operation asked.

struct ZOperation {
    enum { Rotate, Revert, Exchange } kind = Rotate;
    unsigned steps = 1;    // Rotate
    unsigned n = 0, m = 0; // Exchange
    unsigned nzmin = 2;    // fewer z coordinates: the file is only copied
    std::string com;       // the doc line

    // The reordering for a file of nz z coordinates (at least nzmin).
    std::vector<unsigned> order(unsigned nz) const
    {
        std::vector<unsigned> from(nz);
        for (unsigned i = 0; i < nz; ++i)
            from[i] = i;
        switch (kind) {
        case Rotate:
            for (unsigned i = 0; i < nz; ++i)
                from[(i + static_cast<size_t>(steps % nz)) % nz] = i;
            break;
        case Revert:
            for (unsigned i = 0; i < nz; ++i)
                from[i] = nz - 1 - i;
            break;
        case Exchange: std::swap(from[n], from[m]); break;
        }
        return from;
    }
};

// The number at the start of text (an optional sign and digits; what
// follows is ignored) into *v, a number beyond the range of int as the
// largest or smallest long; false when the text does not begin with one.
bool leading_integer(const std::string& text, long* v)
{
    int i;
    switch (NNumRead::ReadInt(text.data(), text.data() + text.size(), &i)) {
    case NNumRead::IntRead::ok: *v = i; return true;
    case NNumRead::IntRead::too_big: *v = text[0] == '-' ? LONG_MIN : LONG_MAX; return true;
    case NNumRead::IntRead::none: break;
    }
    return false;
}

// A z coordinate number from the exchange answers: false after the message
// when it is negative or not below nzmax.
bool coordinate_number(long v, unsigned nzmax, unsigned* out)
{
    if (v < 0) {
        std::printf("invalid selection\n");
        return false;
    }
    if (static_cast<unsigned long>(v) >= nzmax) {
        std::printf("no more than %i z coordinates\n", static_cast<int>(nzmax));
        return false;
    }
    *out = static_cast<unsigned>(v);
    return true;
}

// Asks the operation for files of up to nzmax (more than two) z
// coordinates; false after the message when the answer is refused.
bool ask_operation(unsigned nzmax, ZOperation* op)
{
    const std::string a = wask("rotate(r,rr,...), revert(m), exchange(<number>)");
    long v = 0;
    if (!a.empty() && a[0] == 'r') {
        if (a.find_first_not_of('r') != std::string::npos) {
            std::printf("invalid selection\n");
            return false;
        }
        op->kind = ZOperation::Rotate;
        op->steps = static_cast<unsigned>(a.size());
        op->com = "rotated z coordinates by " + strg(op->steps);
        return true;
    }
    if (a == "m") {
        op->kind = ZOperation::Revert;
        op->com = "reverted z coordinates";
        return true;
    }
    if (a.empty() || !leading_integer(a, &v)) {
        std::printf("invalid selection\n");
        return false;
    }
    if (!coordinate_number(v, nzmax, &op->n))
        return false;
    if (!coordinate_number(iask("exchange with coordinate"), nzmax, &op->m))
        return false;
    op->kind = ZOperation::Exchange;
    op->nzmin = std::max(op->n, op->m) + 1;
    op->com = "exchanged z coordinates " + strg(op->n) + " and " + strg(op->m);
    return true;
}

} // namespace

namespace NManip {

// ---------------------------------------------------------------------------
// msz

void ScaZ()
{
    ZTable t = collect();
    const char action = dialogue(&t);
    if (action != 'q')
        act(t, action);
}

void ScaExeAvge(const COld* fin, COld* fout, const CList& BP)
{
    const unsigned n = fin->nScan();
    for (unsigned v = 0; v < BP.n() && v < fout->nScan(); ++v) {
        const unsigned ji = BP.V[v];
        const unsigned jf = v + 1 < BP.n() ? std::min(BP.V[v + 1], n) : n;
        if (ji >= jf)
            continue; // no scans to average
        const CScan& first = fin->VS[ji];
        for (unsigned q = ji; q < jf; ++q) {
            std::string why;
            if (!fin->VS[q].x.compatible(first.x, &why)) {
                std::printf("! grids %d and %d differ: %s\n", static_cast<int>(q), static_cast<int>(ji),
                            why.c_str());
                return;
            }
        }
        CScan& target = fout->VS[v];
        target.x = first.x;
        const unsigned np = first.size();
        target.y.assign(np, 0.0);
        const double m = jf - ji;
        for (unsigned q = ji; q < jf; ++q) {
            const std::vector<double>& y = fin->VS[q].y;
            const size_t ni = std::min<size_t>(np, y.size());
            for (size_t i = 0; i < ni; ++i)
                target.y[i] += y[i] / m;
        }
    }
}

void ScaExeMerge(const COld* fin, COld* fout, const CList& BP)
{
    const std::vector<char> is = starts(*fin, BP);
    CScan* target = nullptr;
    unsigned next = 0;
    for (unsigned j = 0; j < fin->nScan(); ++j) {
        if (is[j])
            target = next < fout->nScan() ? &fout->VS[next++] : nullptr;
        if (!target)
            continue; // before the first breakpoint
        const CScan& s = fin->VS[j];
        const unsigned np = s.size();
        for (unsigned i = 0; i < np; ++i)
            target->push_back(s.x[i], s.y[i]);
    }
}

void ScaExeBreak(const COld* fin, const COld& ftmp, const CList& BP)
{
    // The positions of ftmp's z coordinates among fin's: ftmp keeps a part
    // of them in their order, and equal coordinates are kept together.
    std::vector<char> keep(fin->nZ(), 0);
    for (size_t iz = 0, k = 0; iz < fin->ZCo.size() && k < ftmp.ZCo.size(); ++iz)
        if (fin->ZCo[iz] == ftmp.ZCo[k]) {
            keep[iz] = 1;
            ++k;
        }

    const std::vector<char> is = starts(*fin, BP);
    const unsigned n = fin->nScan();
    for (unsigned j0 = 0; j0 < n;) {
        unsigned j1 = j0 + 1;
        while (j1 < n && !is[j1])
            ++j1;
        COld out = NOlm::WithoutScans(ftmp);
        out.VS.reserve(j1 - j0);
        for (unsigned j = j0; j < j1; ++j) {
            out.VS.push_back(fin->VS[j]);
            out.VS.back().z = kept(fin->VS[j].z, keep);
        }
        NOlm::OloAdd(std::move(out));
        j0 = j1;
    }
}

// ---------------------------------------------------------------------------
// mzx, mz-

void ZExchange()
{
    unsigned nzmax = 0;
    {
        NOlm::IterateD it;
        while (COld* f = it())
            nzmax = std::max(nzmax, f->nZ());
    }
    if (nzmax <= 1) {
        std::printf("nothing to exchange\n");
        return;
    }
    ZOperation op;
    if (nzmax == 2) {
        std::printf("exchanging two z coordinates\n");
        op.com = "exchanged two z coordinates";
    } else if (!ask_operation(nzmax, &op)) {
        return;
    }
    NOlm::OperateD(
        [&op](unsigned, COld*, COld* out) {
            out->lDoc.push_back(op.com);
            if (out->nZ() < op.nzmin)
                std::printf("WARNING nz<nzmin\n");
            else
                permute_z(out, op.order(out->nZ()));
            return NOlm::OpRes::Done;
        },
        NOlm::kCopies);
}

void ZDelete()
{
    NEdif::ListZ();
    const std::string a = wask("Delete z coordinates (-=quit)");
    if (a == "-" || a == "q")
        return;
    NOlm::OperateD(
        [&a](unsigned fno, COld*, COld* out) {
            IndexSet del;
            if (del.parse(a, 0, out->nZ())) {
                std::printf("! invalid selection for file %u\n", fno);
                return NOlm::OpRes::Failed;
            }
            out->lDoc.push_back("delete z coordinates: " + a);
            std::vector<char> keep(out->nZ(), 1);
            for (unsigned iz : del.T)
                keep[iz] = 0;
            out->ZCo = kept(out->ZCo, keep);
            for (CScan& s : out->VS)
                s.z = kept(s.z, keep);
            return NOlm::OpRes::Done;
        },
        NOlm::kCopies);
}

} // namespace NManip
