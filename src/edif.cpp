// Listings and metadata edits of the online files (df, dz, dn, dc, ed, ec...,
// en). The commands that make data files are in edif_make.cpp.
#include "edif.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "asi.h"
#include "coord.h"
#include "expr.h"
#include "index.h"
#include "mystd.h"
#include "numread.h"
#include "olm.h"

namespace {

// The first n characters of s (all of it when shorter).
std::string cut(const std::string& s, std::size_t n) { return s.substr(0, std::min(n, s.size())); }

// The z coordinates of a file, cut to fit the 16 columns of the listing.
std::string z_summary(const std::vector<CCoord>& Z)
{
    switch (Z.size()) {
    case 0: return "";
    case 1: return cut(Z[0].str(), 16);
    case 2: return cut(Z[0].str(), 10) + ", " + cut(Z[1].str(), 4);
    case 3: return cut(Z[0].str(), 5) + ", " + cut(Z[1].str(), 4) + ", " + cut(Z[2].str(), 3);
    default: return cut(Z[0].str(), 4) + ", " + cut(Z[1].str(), 3) + ", " + cut(Z[2].str(), 2) + " &c";
    }
}

// Sets the r parameter Co of file f to v, appending it where f lacks it.
void set_rpar(COlo* f, const CCoord& Co, double v)
{
    for (CParam& p : f->RPar) {
        if (p.Co == Co) {
            p.val = v;
            NOlm::Changed(f);
            return;
        }
    }
    f->RPar.emplace_back(Co, v);
    NOlm::Changed(f);
}

} // namespace

namespace NEdif {

// ---------------------------------------------------------------------------
// Listings.

void Dir()
{
    for (unsigned k = 0; k < NOlm::MOM.size(); ++k) {
        const CEle& e = NOlm::MOM[k];
        const COlo* f = e.P();
        if (!f)
            continue;
        const unsigned np = e.nPts();
        const std::string pts = np ? strg(np) : std::string("?");
        const std::string zs = z_summary(f->ZCo);
        std::printf("%3d%1s%-16s %5d %-16s %6s %-12s %-12s\n", static_cast<int>(k), f->as_on_disk ? "=" : " ",
                    cut(f->name, 16).c_str(), static_cast<int>(e.nScan()), zs.c_str(), pts.c_str(),
                    cut(f->xco.str(), 12).c_str(), cut(f->yco.str(), 12).c_str());
    }
}

void DirZ()
{
    NOlm::IterateEle iter;
    while (CEle* e = iter()) {
        const COlo* f = e->P();
        std::printf("file %u:\n", iter.SelNo());
        std::printf("   ");
        for (const CCoord& z : f->ZCo)
            std::printf(" %12s", z.str().c_str());
        std::printf("%8s %38s\n", "#pts.", "x");
        const COld* d = e->D();
        for (unsigned j = 0; j < e->nScan(); ++j) {
            std::printf("%3u", j);
            const std::vector<double>* z = e->Z(j);
            for (unsigned i = 0; i < f->nZ(); ++i) {
                if (z && i < z->size())
                    std::printf(" %12.6g", (*z)[i]);
                else
                    std::printf(" %12s", "");
            }
            if (d)
                std::printf("%8u %.38s\n", d->nPts(j), d->VS[j].x.str().c_str());
            else
                std::printf("\n");
        }
    }
}

void DirNumpar()
{
    NOlm::IterateEle iter;
    while (CEle* e = iter()) {
        std::printf("file %u:\n", iter.SelNo());
        std::printf("   ");
        for (const CParam& p : e->P()->RPar)
            std::printf("  %s\n", p.str().c_str());
    }
}

void DirCoord()
{
    NOlm::IterateEle iter;
    while (CEle* e = iter()) {
        const COlo* f = e->P();
        std::printf("%3d x: %s  y: %s", static_cast<int>(iter.SelNo()), f->xco.str().c_str(),
                    f->yco.str().c_str());
        if (f->ZCo.empty())
            std::printf("\n");
        for (unsigned i = 0; i < f->nZ(); ++i)
            std::printf("  z%u: %s\n", i, f->ZCo[i].str().c_str());
    }
}

void ListZ()
{
    NOlm::IterateEle iter;
    CEle* first = iter();
    if (!first)
        return;
    const std::vector<CCoord> Z = first->P()->ZCo;
    for (unsigned i = 0; i < Z.size(); ++i)
        std::printf("  z%u: %s\n", i, Z[i].str().c_str());
    if (Z.empty())
        std::printf("  there are no z coordinates\n");
    while (CEle* e = iter()) {
        const std::vector<CCoord>& Zk = e->P()->ZCo;
        if (Zk.size() != Z.size()) {
            std::printf("! file %u has different number of z coordinates\n", iter.SelNo());
            return;
        }
        for (unsigned i = 0; i < Z.size(); ++i) {
            if (Zk[i] != Z[i]) {
                std::printf("! file %u has different z coordinate %u\n", iter.SelNo(), i);
                return;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Metadata edits.

void EditDoc()
{
    NOlm::IterateD iter;
    while (COld* d = iter()) {
        std::printf("file %u has doc-lines:\n", iter.SelNo());
        for (const std::string& l : d->lDoc)
            std::printf("%s\n", l.c_str());
    }
}

void EditCoord(const std::string& which)
{
    // Only x, y and z<n> name a coordinate that can be renamed.
    const CRef ref(which, nullptr, nullptr, nullptr);
    if (ref.var != CRef::_X && ref.var != CRef::_Y && ref.var != CRef::_Z) {
        std::printf("! invalid coordinate %s\n", which.c_str());
        return;
    }
    CCoord nc;
    nc.Ask((which + " coordinate").c_str(), kAskNoDefault, CCoord());

    // The copies are duplicates of their sources, on-disk mark included.
    NOlm::OperateEle(
        [&](unsigned, CEle*, CEle* out) {
            COlo* target = out->P();
            CCoord* co = nullptr;
            if (ref.var == CRef::_X) {
                co = &target->xco;
            } else if (ref.var == CRef::_Y) {
                co = &target->yco;
            } else {
                if (ref.num >= target->nZ()) {
                    std::printf("! not all files in selection have %s, use oz+\n", which.c_str());
                    return NOlm::OpRes::Failed;
                }
                co = &target->ZCo[ref.num];
            }
            const CCoord old = *co;
            *co = nc;
            target->lDoc.push_back("coordinate " + which + " renamed from " + old.str() + " into " +
                                   nc.str());
            return NOlm::OpRes::Done;
        },
        {.keep_mark = true});
}

CParam* RFind(CEle* e, const CCoord& OneR)
{
    if (!e || !e->P())
        return nullptr;
    for (CParam& p : e->P()->RPar)
        if (p.Co == OneR)
            return &p;
    return nullptr;
}

// The steps of en.
namespace {

// The table of en over the union of the r parameters of the selection, in
// order of first appearance.
struct RparTable {
    std::vector<CCoord> co;  // the parameters' coordinates
    std::vector<int> status; // bit 1: the values differ; bit 2: a file lacks it
    std::vector<double> val; // the value of the first file that has it
};

RparTable rpar_table()
{
    RparTable t;
    NOlm::IterateEle iter;
    while (CEle* e = iter())
        for (const CParam& p : e->P()->RPar)
            if (std::find(t.co.begin(), t.co.end(), p.Co) == t.co.end())
                t.co.push_back(p.Co);
    t.status.assign(t.co.size(), 0);
    t.val.assign(t.co.size(), 0.0);
    for (unsigned i = 0; i < t.co.size(); ++i) {
        bool found = false;
        iter.Reset();
        while (CEle* e = iter()) {
            const CParam* p = RFind(e, t.co[i]);
            if (!p) {
                t.status[i] |= 2;
            } else if (!found) {
                t.val[i] = p->val;
                found = true;
            } else if (p->val != t.val[i]) {
                t.status[i] |= 1;
            }
        }
    }
    return t;
}

void print_rpar_table(const RparTable& t)
{
    for (unsigned i = 0; i < t.co.size(); ++i) {
        std::printf("   %3u %.40s", i, t.co[i].str().c_str());
        if (t.status[i] & 1)
            std::printf("<different values> ");
        else
            std::printf("%18.10g ", t.val[i]);
        if (t.status[i] & 2)
            std::printf("<partially undefined>\n");
        else
            std::printf("\n");
    }
}

// "a": a new parameter with its value for every selected file.
void add_rpar()
{
    CCoord nc;
    nc.Ask("New parameter", kAskNoDefault, CCoord());
    const double v = dask("Value");
    NOlm::IterateEle add;
    while (CEle* e = add()) {
        e->P()->RPar.emplace_back(nc, v);
        NOlm::Changed(e->P());
    }
}

// The action on table entry i with coordinate Co; false when the command
// is to end ("q").
bool act_on_rpar(unsigned i, const CCoord& Co)
{
    for (;;) {
        const std::string act = wask("Action on r-par[" + strg(i) + "] <val,d,q,<>>");
        if (act == "h") {
            std::printf(" q     quit\n d     delete entry\n <val> set uniform value\n"
                        " f     set value per file\n");
            continue;
        }
        if (act == "q")
            return false;
        if (act == "d" || act.empty())
            return true;
        double v = 0;
        if (NNumRead::TextScan(act).Double(&v)) {
            NOlm::IterateEle set;
            while (CEle* e = set())
                set_rpar(e->P(), Co, v);
            return true;
        }
        mystd::bell();
    }
}

// The actions on the entries of sel, in the set's order; false when the
// command is to end.
bool act_on_rpars(const IndexSet& sel, const std::vector<CCoord>& co)
{
    IndexSetIterator is(sel);
    unsigned i = 0;
    while (is(&i)) {
        if (i >= co.size())
            continue;
        if (!act_on_rpar(i, co[i]))
            return false;
    }
    return true;
}

// Asks what to do with the table until an answer acts; false when the
// command is to end, true when the table is to be shown again.
bool ask_rpar_edit(const RparTable& t)
{
    IndexSet sel;
    for (;;) {
        const std::string ans = wask("Modify r-pars (h=help) ?", kAskDefault | kAskHidden, "q");
        if (ans == "h") {
            std::printf("Enter either list of r-par numbers or a:add\n");
            continue;
        }
        if (ans == "q" || ans.empty())
            return false;
        if (ans == "a") {
            add_rpar();
            return true;
        }
        // An index beyond the table is refused by the parse.
        if (sel.parse(ans, 0, static_cast<unsigned>(t.co.size()))) {
            mystd::bell();
            continue;
        }
        return act_on_rpars(sel, t.co);
    }
}

} // namespace

void EditNumpar()
{
    for (;;) {
        const RparTable t = rpar_table();
        print_rpar_table(t);
        if (!ask_rpar_edit(t))
            return;
    }
}

} // namespace NEdif
