// olm.cpp: online files and their registry. The file writers are in
// olm_save.cpp.
#include "olm.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <malloc.h>

#include "mystd.h"

namespace {

// All file numbers 0 .. n-1 (the empty list when n is 0).
CList all_files()
{
    const std::size_t n = NOlm::MOM.size();
    // Taken apart because n - 1 on an unsigned zero would wrap; three files give the list 0 .. 2.
    if (n == 0)
        return CList();
    return CList(0u, static_cast<unsigned>(n - 1));
}

// A deep copy of t. A file without a parsed expression has nothing to copy;
// the tree's own copy would complain about the empty source.
CTree copy_tree(const CTree& t) { return t.typ == CTree::_NOTREE ? CTree() : CTree(t); }

} // namespace

// ---------------------------------------------------------------------------
// Files.

COlo::~COlo() = default;

// Only the COlo part is taken over: the scans start out empty, and the curve's expression and tree
// are left behind.
COld::COld(const COlc* c) : COlo(*c) {}

COld::COld(CCoord x, CCoord y, CGrid X, std::vector<double> Y)
{
    xco = std::move(x);
    yco = std::move(y);
    // The new file has exactly one scan, with an empty list as its third vector.
    VS.emplace_back(X, Y, std::vector<double>());
}

// The number of points common to all scans. Zero is returned both for a file without scans and for
// scans of unequal size: sizes 100, 100, 99 give 0, so a caller that needs the size of one scan
// must use nPts(j).
unsigned COld::nPts() const
{
    if (VS.empty())
        return 0;
    const unsigned n = VS[0].size();
    for (const CScan& s : VS)
        if (s.size() != n)
            return 0;
    return n;
}

unsigned COld::nPts(unsigned j) const { return j < VS.size() ? VS[j].size() : 0; }

void CCurve::Clear()
{
    P.clear();
    z.clear();
    Quality.fill(-1.0);
}

int CCurve::Save(FILE*)
{
    std::printf("WARNING: curve saving not yet implemented\n");
    return 1;
}

int CCurve::Load(FILE*, unsigned)
{
    std::printf("WARNING: curve loading not yet implemented\n");
    Clear();
    return 0;
}

COlc::COlc(const COld* d) : COlo(*d) {}

// Written out by hand because T has to go through copy_tree. A member added to COlc must therefore
// be added here and in operator= as well, or copies will silently lack it.
COlc::COlc(const COlc& o)
    : COlo(o), expr(o.expr), T(copy_tree(o.T)), kd(o.kd), PCo(o.PCo), Fixed(o.Fixed), VC(o.VC),
      weight_y_log(o.weight_y_log)
{}

COlc& COlc::operator=(const COlc& o)
{
    // On self-assignment the tree would otherwise be copied onto itself.
    if (this == &o)
        return *this;
    COlo::operator=(o);
    expr = o.expr;
    T = copy_tree(o.T);
    kd = o.kd;
    PCo = o.PCo;
    Fixed = o.Fixed;
    VC = o.VC;
    weight_y_log = o.weight_y_log;
    return *this;
}

// ---------------------------------------------------------------------------
// Handles.

void CEle::bad_handle(const char* where)
{
    // Control never comes back from here, which is why nScan, nPts and Z can end with this call in
    // place of a return value.
    std::printf("PROGRAM ERROR: invalid online-file handle in %s\n", where);
    std::fflush(stdout);
    std::exit(7);
}

// Typ and Ptr are set together, here and in the constructor below. D() and C() cast statically on
// the strength of Typ alone, so the two must never disagree.
CEle::CEle(std::unique_ptr<COld> d) : Typ(DATA), Ptr(std::move(d)) {}

CEle::CEle(std::unique_ptr<COlc> c) : Typ(CURVE), Ptr(std::move(c)) {}

// Null for a curve, and also for a data handle whose file has been released, since the cast keeps
// a null pointer null.
COld* CEle::D() const { return Typ == DATA ? static_cast<COld*>(Ptr.get()) : nullptr; }

COlc* CEle::C() const { return Typ == CURVE ? static_cast<COlc*>(Ptr.get()) : nullptr; }

unsigned CEle::nScan() const
{
    if (COld* d = D())
        return d->nScan();
    if (COlc* c = C())
        return c->nScan();
    bad_handle("nScan");
}

unsigned CEle::nPts() const
{
    if (COld* d = D())
        return d->nPts();
    // A curve file has no points of its own, so its number of parameters stands in for them.
    if (COlc* c = C())
        return c->nPar();
    bad_handle("nPts");
}

// The pointer leads into the scan or curve itself, so writing through it changes the file. It is
// good only until VS or VC is resized; an index beyond the last one gives null.
std::vector<double>* CEle::Z(unsigned j) const
{
    if (COld* d = D())
        return j < d->VS.size() ? &d->VS[j].z : nullptr;
    if (COlc* c = C())
        return j < c->VC.size() ? &c->VC[j].z : nullptr;
    bad_handle("Z");
}

void CEle::predelete() { Ptr.reset(); }

// Moves each z coordinate that is constant over the scans to RPar. With z values (5,1), (5,2),
// (5,3), coordinate 0 goes to RPar with value 5 and the scans keep (1), (2), (3).
void CEle::Z2R()
{
    COlo* f = P();
    if (!f)
        bad_handle("Z2R");
    const unsigned nj = nScan();
    const unsigned nz = f->nZ();
    // A z coordinate counts as constant when every scan holds the same value
    // for it; a scan lacking the value makes it not constant.
    std::vector<unsigned> konst;
    // The test on nj keeps a file without scans out of the loop, where Z(0) would be null.
    for (unsigned k = 0; k < nz && nj > 0; ++k) {
        const std::vector<double>* z0 = Z(0);
        if (k >= z0->size())
            continue;
        bool same = true;
        // With a single scan there is nothing to compare, so every coordinate that has a value
        // counts as constant. The comparison is exact, without tolerance.
        for (unsigned j = 1; j < nj && same; ++j) {
            const std::vector<double>* zj = Z(j);
            same = k < zj->size() && (*zj)[k] == (*z0)[k];
        }
        if (same)
            konst.push_back(k);
    }
    // Done before anything is erased, while the indices in konst still fit both ZCo and the z
    // lists.
    for (unsigned k : konst)
        f->RPar.emplace_back(f->ZCo[k], (*Z(0))[k]);
    // From the highest index down, so that an erasure does not shift those still to come: for 0
    // and 2, position 2 goes first. The index exists in every scan, as the constancy test required
    // it.
    for (auto it = konst.rbegin(); it != konst.rend(); ++it) {
        f->ZCo.erase(f->ZCo.begin() + *it);
        for (unsigned j = 0; j < nj; ++j) {
            std::vector<double>* zj = Z(j);
            zj->erase(zj->begin() + *it);
        }
    }
}

// ---------------------------------------------------------------------------
// The registry.

namespace NOlm {

// Owns all files; a file's number is its index here. Adding or erasing may move the handles, so a
// CEle pointer does not outlast such a change, whereas a COlo pointer stays good as long as its
// file exists.
std::vector<CEle> MOM;
CList FSel = CList();
// One level of backup for FSel, written by SelNew and used up by SelPop.
CList FSelOld = CList();
CList FJSel = CList();
// Set by FJSelAsk when the selected files differ in their number of scans; FJSel then does not
// hold for all of them, and FJSelGet asks file by file.
bool FJaskperF = false;
bool overwrite = false;

void KeepFreedMemory()
{
    // Blocks of every size come from the heap, which is never trimmed.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

void Changed(COlo* f)
{
    if (f)
        f->as_on_disk = false;
}

// The dynamic type of in decides what is copied. A null pointer fails both casts and ends in the
// error return, with *out untouched.
int OloDup(const COlo* in, CEle* out)
{
    if (const COld* d = dynamic_cast<const COld*>(in)) {
        *out = CEle(std::make_unique<COld>(*d));
        return 0;
    }
    if (const COlc* c = dynamic_cast<const COlc*>(in)) {
        *out = CEle(std::make_unique<COlc>(*c));
        return 0;
    }
    std::printf("PROGAMM ERROR: invalid on-line object in OloDup\n");
    return -1;
}

// Takes the file out of *e, adds it to the selection under its new number, and returns a handle
// that is good only until the registry changes again.
CEle* OloPushBack(CEle* e)
{
    MOM.push_back(std::move(*e));
    FSel += static_cast<unsigned>(MOM.size() - 1);
    return &MOM.back();
}

CEle* OloAdd(const COlo* f)
{
    CEle e;
    if (OloDup(f, &e))
        return nullptr;
    // The copy inherits the mark of its source, but under its new number it has not been saved
    // yet.
    e.P()->as_on_disk = false;
    return OloPushBack(&e);
}

CEle* OloAdd(COld&& f)
{
    CEle e(std::make_unique<COld>(std::move(f)));
    e.P()->as_on_disk = false;
    return OloPushBack(&e);
}

CEle* OloAdd(COlc&& f)
{
    CEle e(std::make_unique<COlc>(std::move(f)));
    e.P()->as_on_disk = false;
    return OloPushBack(&e);
}

// Two calls in a row lose the first selection, since the second overwrites the backup with the
// empty list.
void SelNew()
{
    FSelOld = FSel;
    FSel = CList();
}

void SelPop()
{
    FSel = FSelOld;
    FSelOld = CList();
}

void OlfDel()
{
    std::vector<unsigned> del;
    for (unsigned i = 0; i < FSel.n(); ++i)
        if (FSel.V[i] < MOM.size())
            del.push_back(FSel.V[i]);
    // A number listed twice must count once: deleting 2 twice would also take the file that moved
    // up from 3.
    std::sort(del.begin(), del.end());
    del.erase(std::unique(del.begin(), del.end()), del.end());

    // From the highest number down, so that the numbers still to be deleted
    // keep their meaning. Curve files follow their data file down the list,
    // or lose it when it goes.
    for (auto it = del.rbegin(); it != del.rend(); ++it) {
        const unsigned gone = *it;
        MOM[gone].predelete();
        MOM.erase(MOM.begin() + gone);
        // With file 2 gone, a curve with kd 2 loses its data file, kd 5 becomes 4, and kd 1 stays.
        for (CEle& e : MOM) {
            COlc* c = e.C();
            if (!c || !c->kdValid())
                continue;
            if (c->kd == gone)
                c->kd = COlc::kdNone;
            else if (c->kd > gone)
                --c->kd;
        }
    }

    // Both the selection and its backup may hold numbers that the deletion made stale. Two pops
    // and a new selection leave both empty before all remaining files are selected.
    SelPop();
    SelPop();
    SelNew();
    FSel = all_files();
}

void OlfCopy()
{
    // The iterator walks the selection as it was when constructed, so the copies that OloAdd
    // appends to FSel are not copied in turn.
    IterateEle it;
    while (CEle* e = it())
        OloAdd(e->P());
}

namespace {

// What the operations of OperateD and OperateEle get of a handle, and the
// file behind what they get.
template <class Item> Item* item_of(CEle* e);
template <> COld* item_of<COld>(CEle* e) { return e->D(); }
template <> CEle* item_of<CEle>(CEle* e) { return e; }
COlo* as_file(COld* d) { return d; }
COlo* as_file(CEle* e) { return e->P(); }

// The loop of OperateD and OperateEle. It visits the files that the
// iterator returns; copy(in, &out) makes the handle of a copy in copy mode (false:
// no copy could be made, the file counts as failed).
template <class Iter, class Item, class Copy, class Op>
bool operate(Iter& it, Copy copy, const Op& op, const OpMode& mode)
{
    const bool inplace = overwrite && mode.over == OpMode::Over::InPlace;
    // The caller made the iterator before this point, so emptying FSel does not affect which files
    // are visited; FSel then collects the results. In the remaining case, new files join the
    // current selection.
    if (!overwrite || mode.over == OpMode::Over::Ignored)
        SelNew();
    bool all_done = true;
    while (Item* in = it()) {
        const unsigned fno = it.SelNo();
        OpRes res = OpRes::Failed;
        if (inplace) {
            COlo* file = as_file(in); // stays where it is, whatever op adds
            res = op(fno, in, in);
            // A spoiled file was altered in place, so it too no longer matches the disk. In copy
            // mode a spoiled copy is simply dropped with out.
            if (res == OpRes::Done || res == OpRes::Spoiled)
                Changed(file);
        } else {
            CEle out;
            if (copy(in, &out)) {
                res = op(fno, in, item_of<Item>(&out));
                if (res == OpRes::Done) {
                    // The mark has to be cleared before OloPushBack, which moves the file out of
                    // the handle.
                    if (!mode.keep_mark)
                        out.P()->as_on_disk = false;
                    OloPushBack(&out);
                }
            }
        }
        if (res == OpRes::Done)
            continue;
        all_done = false;
        // A skipped file makes the result false but never stops the loop; a failed or spoiled one
        // stops it unless go_on is set.
        if (res != OpRes::Skipped && !mode.go_on)
            break;
    }
    return all_done;
}

} // namespace

COld WithoutScans(const COld& in)
{
    COld out;
    // Assigning through the base copies the common part alone, so large scans are not duplicated
    // just to be thrown away.
    static_cast<COlo&>(out) = static_cast<const COlo&>(in);
    return out;
}

bool OperateD(const std::function<OpRes(unsigned fno, COld* in, COld* out)>& op, const OpMode& mode,
              const DataCopy& copy)
{
    IterateD it;
    auto make = [&copy](COld* in, CEle* out) {
        *out = CEle(std::make_unique<COld>(copy ? copy(*in) : *in));
        return true;
    };
    // The copy function is called only when not working in place. In place, op gets the same
    // pointer as in and out, with the scans still there, even if copy would have left them out.
    return operate<IterateD, COld>(it, make, op, mode);
}

bool OperateEle(const std::function<OpRes(unsigned fno, CEle* in, CEle* out)>& op, const OpMode& mode,
                const EleCopy& copy)
{
    IterateEle it;
    auto make = [&copy](CEle* in, CEle* out) {
        return copy ? copy(in->P(), out) : OloDup(in->P(), out) == 0;
    };
    return operate<IterateEle, CEle>(it, make, op, mode);
}

bool WithoutSets(const COlo* in, CEle* out)
{
    if (const COld* d = dynamic_cast<const COld*>(in)) {
        *out = CEle(std::make_unique<COld>(WithoutScans(*d)));
        return true;
    }
    if (const COlc* c = dynamic_cast<const COlc*>(in)) {
        auto o = std::make_unique<COlc>(*c);
        // The curve is first copied whole, then its sets are dropped; expression, tree and
        // parameters stay.
        o->VC.clear();
        *out = CEle(std::move(o));
        return true;
    }
    return OloDup(in, out) == 0; // says what is wrong
}

void OlfLoop(const std::function<int(int fno, COld* fin, COld* fout)>& exec)
{
    OperateD([&exec](unsigned fno, COld* in, COld* out) {
        std::printf("-> operate on file %u\n", fno);
        // Nonzero from exec means failure. It is reported as spoiled, not failed, because exec may
        // have altered the file before giving up, and only then is a file treated in place marked
        // as changed.
        return exec(static_cast<int>(fno), in, out) ? OpRes::Spoiled : OpRes::Done;
    });
}

COlo* EvalFile(unsigned k, const CContext* ctx)
{
    if (k < MOM.size())
        return MOM[k].P();
    eval_msg(ctx, "! file index %u invalid, maximum is %u\n", k, static_cast<unsigned>(MOM.size() - 1));
    return nullptr;
}

// Returns 1 when there is no file to choose scans for, else 0. One question serves all files if
// their scan counts agree; otherwise nothing is asked here.
int FJSelAsk(std::string quest)
{
    IterateEle it;
    if (FSel.n() == 0)
        return 1;
    FJaskperF = false;
    CEle* first = it();
    if (!first)
        return 1; // the selection names no existing file
    const unsigned nJ = first->nScan();
    while (CEle* e = it()) {
        if (e->nScan() != nJ) {
            std::printf(".. files have different number of scans\n");
            FJaskperF = true;
            break;
        }
    }
    if (!FJaskperF) {
        if (nJ == 0)
            FJSel = CList(); // no scan to choose
        else if (nJ == 1)
            FJSel = CList("0", CLimits(1));
        else
            FJSel.Ask(quest.c_str(), FJSel, CLimits(0, static_cast<int>(nJ) - 1));
    }
    return 0;
}

void FJSelGet(unsigned fno, CList* L)
{
    if (!FJaskperF) {
        *L = FJSel;
        return;
    }
    // Without scans the upper limit below would be -1, so no question is put.
    if (fno < MOM.size() && MOM[fno].nScan() == 0) {
        *L = CList(); // no scan to choose
        return;
    }
    if (fno < MOM.size()) {
        const std::string quest = "Enter spectra for file " + strg(fno);
        const int last = static_cast<int>(MOM[fno].nScan()) - 1;
        L->Ask(quest.c_str(), FJSel, CLimits(0, last));
        return;
    }
    std::printf("SEVERE PROG ERR in FJSelGet invalid fno=%u, size=%u\n", fno,
                static_cast<unsigned>(MOM.size()));
    std::fflush(stdout);
    *L = CList();
}

// Like FJSelGet, but where that would ask, all scans of the file are taken; an unknown file number
// gives the empty list.
void FJSelGetNoask(unsigned fno, CList* L)
{
    if (!FJaskperF) {
        *L = FJSel;
        return;
    }
    const unsigned nj = fno < MOM.size() ? MOM[fno].nScan() : 0;
    *L = nj ? CList(0u, nj - 1) : CList();
}

// ---------------------------------------------------------------------------
// Iterators.

Iterate::Iterate() : Sel(FSel) {}

// The position iV is not reset, so this belongs before the first step of the iteration.
void Iterate::All() { Sel = all_files(); }

// iV already points past the entry last taken, hence the - 1. Before the first step there is no
// such entry and NoIndex is returned.
unsigned Iterate::SelNo() const { return iV > 0 && iV <= Sel.V.size() ? Sel.V[iV - 1] : NoIndex; }

unsigned Iterate::size() const { return Sel.n(); }

// Gives the next selected file of type *want, or of either type if want is null. With three files
// and the selection 0, 7, 2 it returns files 0 and 2, then null.
CEle* Iterate::next(const eleTyp* want)
{
    while (iV < Sel.n()) {
        const unsigned k = Sel.V[iV++];
        // A number beyond the list (the list has shrunk since the selection
        // was taken) is passed over.
        if (k >= MOM.size() || !MOM[k].P())
            continue;
        if (want && MOM[k].Typ != *want)
            continue;
        return &MOM[k];
    }
    return nullptr;
}

COld* IterateD::operator()()
{
    const eleTyp want = DATA;
    CEle* el = next(&want);
    // The type was already matched in next, so D() is null here only at the end of the selection.
    e = el ? el->D() : nullptr;
    return e;
}

COlc* IterateC::operator()()
{
    const eleTyp want = CURVE;
    CEle* el = next(&want);
    e = el ? el->C() : nullptr;
    return e;
}

CEle* IterateEle::operator()() { return next(nullptr); }

} // namespace NOlm
