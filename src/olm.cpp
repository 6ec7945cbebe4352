// olm.cpp: online files and their registry.
#include "olm.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "mystd.h"

namespace {

// A handle without a file, or of no known kind: no path makes one, so
// meeting it ends the program.
[[noreturn]] void bad_handle(const char* where)
{
    std::printf("PROGRAM ERROR: invalid online-file handle in %s\n", where);
    std::fflush(stdout);
    std::exit(7);
}

// All file numbers 0 .. n-1 (the empty list when n is 0).
CList all_files()
{
    const std::size_t n = NOlm::MOM.size();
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

COld::COld(const COlc* c) : COlo(*c) {}

COld::COld(CCoord x, CCoord y, CGrid X, std::vector<double> Y)
{
    xco = std::move(x);
    yco = std::move(y);
    VS.emplace_back(X, Y, std::vector<double>());
}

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

COlc::COlc(const COlc& o)
    : COlo(o), expr(o.expr), T(copy_tree(o.T)), kd(o.kd), PCo(o.PCo), Fixed(o.Fixed), VC(o.VC),
      weight_y_log(o.weight_y_log)
{
}

COlc& COlc::operator=(const COlc& o)
{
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

CEle::CEle(std::unique_ptr<COld> d) : Typ(DATA), Ptr(std::move(d)) {}

CEle::CEle(std::unique_ptr<COlc> c) : Typ(CURVE), Ptr(std::move(c)) {}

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
    if (COlc* c = C())
        return c->nPar();
    bad_handle("nPts");
}

std::vector<double>* CEle::Z(unsigned j) const
{
    if (COld* d = D())
        return j < d->VS.size() ? &d->VS[j].z : nullptr;
    if (COlc* c = C())
        return j < c->VC.size() ? &c->VC[j].z : nullptr;
    bad_handle("Z");
}

void CEle::predelete() { Ptr.reset(); }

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
    for (unsigned k = 0; k < nz && nj > 0; ++k) {
        const std::vector<double>* z0 = Z(0);
        if (k >= z0->size())
            continue;
        bool same = true;
        for (unsigned j = 1; j < nj && same; ++j) {
            const std::vector<double>* zj = Z(j);
            same = k < zj->size() && (*zj)[k] == (*z0)[k];
        }
        if (same)
            konst.push_back(k);
    }
    for (unsigned k : konst)
        f->RPar.emplace_back(f->ZCo[k], (*Z(0))[k]);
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

std::vector<CEle> MOM;
CList FSel = CList();
CList FSelOld = CList();
CList FJSel = CList();
bool FJaskperF = false;
bool overwrite = false;

void Changed(COlo* f)
{
    if (f)
        f->as_on_disk = false;
}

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
    e.P()->as_on_disk = false;
    return OloPushBack(&e);
}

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
    std::sort(del.begin(), del.end());
    del.erase(std::unique(del.begin(), del.end()), del.end());

    // From the highest number down, so that the numbers still to be deleted
    // keep their meaning. Curve files follow their data file down the list,
    // or lose it when it goes.
    for (auto it = del.rbegin(); it != del.rend(); ++it) {
        const unsigned gone = *it;
        MOM[gone].predelete();
        MOM.erase(MOM.begin() + gone);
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

    SelPop();
    SelPop();
    SelNew();
    FSel = all_files();
}

void OlfCopy()
{
    IterateEle it;
    while (CEle* e = it())
        OloAdd(e->P());
}

void OlfLoop(const std::function<int(int fno, COld* fin, COld* fout)>& exec)
{
    IterateD it;
    if (!overwrite)
        SelNew();
    COld copy;
    while (COld* fin = it()) {
        const unsigned fno = it.SelNo();
        std::printf("-> operate on file %u\n", fno);
        COld* fout = fin;
        if (!overwrite) {
            copy = *fin;
            fout = &copy;
        }
        const int rc = exec(static_cast<int>(fno), fin, fout);
        // In place, the file may have changed even when the operation gave
        // up half-way.
        if (overwrite)
            Changed(fin);
        if (rc)
            return;
        if (!overwrite)
            OloAdd(fout);
    }
}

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

void Iterate::All() { Sel = all_files(); }

unsigned Iterate::SelNo() const { return iV > 0 && iV <= Sel.V.size() ? Sel.V[iV - 1] : NoIndex; }

unsigned Iterate::size() const { return Sel.n(); }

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

// ---------------------------------------------------------------------------
// File writers: the y08 and a01 formats and the csv and tab exports.

int err = 0;

static_assert(CEle::WriteFailed == 2, "scan blocks report a failed write as 2");

namespace {

// Output of the header and body writers: texts are collected and written to
// the file in large blocks; a failed write is remembered and later texts are
// dropped.
class Out {
  public:
    explicit Out(FILE* fd) : fd_(fd) { buf_.reserve(kBlock + 256); }

    Out& operator<<(std::string_view s)
    {
        buf_.append(s);
        if (buf_.size() >= kBlock)
            flush();
        return *this;
    }
    Out& operator<<(char c)
    {
        buf_ += c;
        return *this;
    }
    Out& operator<<(unsigned u)
    {
        char b[16];
        return *this << std::string_view(b, static_cast<std::size_t>(std::to_chars(b, b + sizeof b, u).ptr - b));
    }
    // printf's "%<width>.<prec>g", with more digits where needed to read
    // back as the same double (exact) or exactly so (not exact).
    Out& num(double v, int width, int prec, bool exact = true)
    {
        char b[64];
        return *this << std::string_view(b, FormatG(b, v, width, prec, exact));
    }
    // printf's "%g".
    Out& g(double v) { return num(v, 0, 6, false); }

    bool failed() const { return failed_; }
    // Writes what is left: 0, or CEle::WriteFailed.
    int finish()
    {
        flush();
        return failed_ ? CEle::WriteFailed : 0;
    }

  private:
    static constexpr std::size_t kBlock = 1 << 16;

    void flush()
    {
        if (!buf_.empty() && !failed_ && std::fwrite(buf_.data(), 1, buf_.size(), fd_) != buf_.size())
            failed_ = true;
        buf_.clear();
    }

    FILE* fd_;
    std::string buf_;
    bool failed_ = false;
};

// The code point of the UTF-8 sequence that starts at s[i], its length in
// *len; -1 (length 1) when no valid sequence starts there.
long utf8_at(std::string_view s, std::size_t i, std::size_t* len)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    *len = 1;
    if (c < 0x80)
        return c;
    int more;
    long cp, least;
    if (c >= 0xC2 && c <= 0xDF) {
        more = 1, cp = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        more = 2, cp = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        more = 3, cp = c & 0x07, least = 0x10000;
    } else {
        return -1;
    }
    if (i + more >= s.size())
        return -1;
    for (int k = 1; k <= more; ++k) {
        const unsigned char b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    *len = static_cast<std::size_t>(more) + 1;
    return cp;
}

// Characters that YAML takes as they are inside a scalar on one line: no
// control characters, no line breaks, nothing a reader refuses.
bool yaml_char(long cp)
{
    return cp == 0x09 || (cp >= 0x20 && cp <= 0x7E) ||
           (cp >= 0xA0 && cp <= 0xD7FF && cp != 0x2028 && cp != 0x2029) ||
           (cp >= 0xE000 && cp <= 0xFFFD && cp != 0xFEFF) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

bool yaml_chars(std::string_view s)
{
    std::size_t len;
    for (std::size_t i = 0; i < s.size(); i += len)
        if (!yaml_char(utf8_at(s, i, &len)))
            return false;
    return true;
}

// s as a YAML double-quoted scalar. Bytes that are no valid UTF-8 are taken
// as Latin-1 characters.
std::string yaml_quoted(std::string_view s)
{
    std::string q = "\"";
    std::size_t len;
    char b[16];
    for (std::size_t i = 0; i < s.size(); i += len) {
        long cp = utf8_at(s, i, &len);
        if (cp < 0)
            cp = static_cast<unsigned char>(s[i]);
        switch (cp) {
        case '"': q += "\\\""; continue;
        case '\\': q += "\\\\"; continue;
        case '\t': q += "\\t"; continue;
        case '\n': q += "\\n"; continue;
        case '\r': q += "\\r"; continue;
        case 0x85: q += "\\N"; continue;
        case 0x2028: q += "\\L"; continue;
        case 0x2029: q += "\\P"; continue;
        default: break;
        }
        if (len > 1 ? yaml_char(cp) : (cp >= 0x20 && cp <= 0x7E)) {
            q.append(s.substr(i, len));
            continue;
        }
        if (cp <= 0xFF)
            std::snprintf(b, sizeof b, "\\x%02X", static_cast<unsigned>(cp));
        else if (cp <= 0xFFFF)
            std::snprintf(b, sizeof b, "\\u%04X", static_cast<unsigned>(cp));
        else
            std::snprintf(b, sizeof b, "\\U%08X", static_cast<unsigned>(cp));
        q += b;
    }
    return q + '"';
}

// A text as the value of a y08 mapping entry: as it is, unless a YAML
// reader would take it for something else (an indicator, a comment, a
// nested mapping, stripped blanks, a bad character); then quoted. The empty
// text stays empty: the entry's value is then the empty scalar.
std::string y08_text(std::string_view s)
{
    if (s.empty())
        return std::string();
    bool plain = !std::strchr("-?:,[]{}#&*!|>'\"%@`", s.front()) &&
                 s.front() != ' ' && s.front() != '\t' && s.back() != ' ' && s.back() != '\t' &&
                 s.back() != ':';
    for (const char* bad : {": ", ":\t", " #", "\t#"})
        plain = plain && s.find(bad) == std::string_view::npos;
    return plain && yaml_chars(s) ? std::string(s) : yaml_quoted(s);
}

// An rpa value: "%20.15g", with more digits where needed to read back as
// the same double. The reader takes the value as one word, so a value wider
// than its 20 columns pushes the name to the right instead of losing digits.
void a01_rpa_value(Out& out, double v)
{
    char b[64];
    const unsigned n = FormatG(b, v, 20, 15, true);
    out << std::string_view(b, n);
}

} // namespace

int COlo::SaveHeader(FILE* fd, bool isdata)
{
    Out out(fd);
    out << "Meta:\n  format:  tovra/y08 for yaml1\n  type:    " << (isdata ? "data" : "curve")
        << "\n  history:\n    saved_as:  " << y08_text(name)
        << "\n    saved_at:  " << y08_text(mystd::myasctime(mystd::justnow(), 0)) << '\n';

    // The doc lines go into a literal block, which holds them as they are,
    // unless one of them holds a character such a block cannot carry or the
    // last one is empty (a literal block drops trailing empty lines); then
    // the same text goes into one double-quoted scalar.
    bool literal = lDoc.empty() || !lDoc.back().empty();
    for (const std::string& l : lDoc)
        literal = literal && yaml_chars(l);
    if (literal) {
        out << "Doc: |2\n";
        for (const std::string& l : lDoc)
            out << "  " << l << '\n';
    } else {
        std::string all;
        for (const std::string& l : lDoc)
            all += l + '\n';
        out << "Doc: " << yaml_quoted(all) << '\n';
    }

    out << "Coord:\n";
    out << "  x:\n    name: " << y08_text(xco.name) << "\n    unit: " << y08_text(xco.unit) << '\n';
    out << "  y:\n    name: " << y08_text(yco.name) << "\n    unit: " << y08_text(yco.unit) << '\n';
    for (unsigned k = 0; k < ZCo.size(); ++k)
        out << "  z" << k << ":\n    name: " << y08_text(ZCo[k].name)
            << "\n    unit: " << y08_text(ZCo[k].unit) << '\n';
    out << "Param:\n";
    for (const CParam& r : RPar) {
        out << "  -\n    name:  " << y08_text(r.Co.name) << "\n    unit:  " << y08_text(r.Co.unit)
            << "\n    value: ";
        out.num(r.val, 20, 15) << '\n';
    }
    return out.finish();
}

int COlo::SaveHeader_a01(FILE* fd)
{
    lDoc.push_back("saved as " + name + " on " + mystd::myasctime(mystd::justnow(), 0));
    Out out(fd);
    out << "fil " << name << '\n';
    for (const std::string& l : lDoc)
        out << "doc " << l << '\n';
    out << "x   " << xco.fstr() << '\n';
    out << "y   " << yco.fstr() << '\n';
    for (unsigned k = 0; k < ZCo.size(); ++k) {
        char b[24];
        std::snprintf(b, sizeof b, "z%-2u ", k);
        out << b << ZCo[k].fstr() << '\n';
    }
    for (const CParam& r : RPar) {
        out << "rpa ";
        a01_rpa_value(out, r.val);
        out << ' ' << r.Co.fstr() << '\n';
    }
    return out.finish();
}

int COld::SaveBody(FILE* fd, std::string fmt)
{
    Out out(fd);
    const unsigned nj = nScan();
    if (fmt == "y08" || fmt == "a01") {
        const bool y08 = fmt == "y08";
        if (y08)
            out << "# NofScans: " << nj << "\nScans:\n";
        else
            out << "#j  " << nj << '\n';
        for (unsigned j = 0; j < nj; ++j) {
            out << (y08 ? "  - # scan " : "scn ") << j << '\n';
            // The scan writes to the file itself: what is collected here
            // must go first.
            if (const int rc = out.finish())
                return rc;
            if (const int rc = VS[j].Save(fd, fmt))
                return rc;
        }
        return out.finish();
    }
    if (fmt == "csv") {
        for (unsigned j = 0; j < nj && !out.failed(); ++j) {
            const CScan& s = VS[j];
            const unsigned n = s.size();
            for (unsigned i = 0; i < n; ++i)
                out.g(s.y[i]) << '\t';
            out << '\n';
        }
        return out.finish();
    }
    if (fmt == "tab") {
        for (unsigned j = 0; j < nj && !out.failed(); ++j) {
            const CScan& s = VS[j];
            for (std::size_t k = 0; k < s.z.size(); ++k) {
                if (k)
                    out << '\t';
                out.g(s.z[k]);
            }
            out << '\n';
            const unsigned n = s.size();
            for (unsigned i = 0; i < n; ++i) {
                out.g(s.x[i]) << '\t';
                out.g(s.y[i]) << '\n';
            }
            out << '\n';
        }
        return out.finish();
    }
    return -1;
}

int COlc::SaveBody(FILE* fd)
{
    Out out(fd);
    out << "#j  " << nScan() << '\n';
    for (unsigned j = 0; j < nScan(); ++j) {
        out << "scn " << j << '\n';
        if (const int rc = out.finish())
            return rc;
        if (const int rc = VC[j].Save(fd))
            return rc;
    }
    return out.finish();
}

int CEle::Save(FILE* fd, std::string fmt)
{
    COlo* f = P();
    if (!f || (Typ != DATA && Typ != CURVE))
        bad_handle("Save");
    const bool y08 = fmt == "y08";
    if (y08 || fmt == "a01") {
        if (y08) {
            err = f->SaveHeader(fd, isD());
        } else {
            Out out(fd);
            out << "ASCII-01 KMo\n" << (isD() ? "typ D\n" : "typ C\n");
            if (const int rc = out.finish())
                return rc;
            err = f->SaveHeader_a01(fd);
        }
        if (err)
            return err;
        err = isD() ? D()->SaveBody(fd, fmt) : C()->SaveBody(fd);
        if (err)
            return err;
        if (!y08 && std::fwrite("eof\n", 1, 4, fd) != 4)
            return WriteFailed;
        // Only what has reached the file counts as saved.
        if (std::fflush(fd) != 0 || std::ferror(fd))
            return WriteFailed;
        f->as_on_disk = true;
        return 0;
    }
    if (isD() && (fmt == "csv" || fmt == "tab")) {
        err = D()->SaveBody(fd, fmt);
        if (!err && (std::fflush(fd) != 0 || std::ferror(fd)))
            return WriteFailed;
        return err;
    }
    std::printf("CEle::Save> unknown format\n");
    return -1;
}

int CEle::Load(FILE*, std::string)
{
    std::printf(" sorry, in oct07 KMo thought Ele::Load was obsolete\n");
    return -1;
}
