// Listings and metadata edits of the online files (df, dz, dn, dc, ed, ec...,
// en), and the commands that make data files by hand or from tables (fm, ft,
// ftt, fts, ftts, fr).
#include "edif.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "asi.h"
#include "commands.h"
#include "coord.h"
#include "expr.h"
#include "grid.h"
#include "index.h"
#include "mystd.h"
#include "olm.h"
#include "range.h"
#include "scan.h"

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
    default:
        return cut(Z[0].str(), 4) + ", " + cut(Z[1].str(), 3) + ", " + cut(Z[2].str(), 2) + " &c";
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

// Whether text begins with a number ("%lg"); the number goes into *v.
bool leading_number(const std::string& text, double* v) { return std::sscanf(text.c_str(), "%lg", v) == 1; }

// Closes a table file when it goes out of scope.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The table file that the scripts of fts and ftts must write.
const char* const kScriptTable = "/ramdisk/tab";

// Runs the user's table script after removing the table of an earlier run.
// True when the script ran, ended with status 0 and left a table file.
bool run_table_script(const std::string& script)
{
    if (!NCommands::shell_allowed) {
        std::printf("! shell commands are disabled\n");
        return false;
    }
    if (unlink(kScriptTable) != 0 && errno != ENOENT) {
        std::printf("! cannot remove old table %s: %s\n", kScriptTable, std::strerror(errno));
        return false;
    }
    std::fflush(stdout);
    const int status = std::system(script.c_str());
    if (status == -1) {
        std::printf("! cannot run script [%s]\n", script.c_str());
        return false;
    }
    if (WIFSIGNALED(status)) {
        std::printf("! script [%s] ended by signal %d\n", script.c_str(), WTERMSIG(status));
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("! script [%s] failed with exit status %d\n", script.c_str(),
                    WIFEXITED(status) ? WEXITSTATUS(status) : status);
        return false;
    }
    if (access(kScriptTable, F_OK) != 0) {
        std::printf("! script [%s] wrote no table %s\n", script.c_str(), kScriptTable);
        return false;
    }
    return true;
}

// Reads a table into d: one scan per line, blocks separated by empty lines,
// in multiblock mode each block opened by a header line of z values.
// False after the header-length message (no file is to be made).
bool read_table(FILE* fd, bool multiblock, COld* d)
{
    int iblock = 0;          // increased at each block start and empty line
    int iline = -1;          // line within the block; -1 between blocks
    unsigned nz = 0;         // z values per scan, 0 until fixed
    int lineno = 0;          // line of the file, counted from 1
    std::vector<double> head;  // the z values of the current block header
    std::string line;
    for (;;) {
        // A last line without line end is a line like any other.
        const bool last = mystd::freadln(fd, &line) < 0;
        if (last && line.empty())
            break;
        ++lineno;

        if (line.compare(0, 4, "#rpa") == 0) {
            std::string rest = line.substr(4);
            rest.erase(0, rest.find_first_not_of(" \t"));
            std::string word, num;
            mystd::string_extract_word(rest, &word, &num);
            double v = 0;
            // The value is read even without a name, so that its message
            // comes first; a name is needed all the same.
            if (mystd::any2dbl(num, &v) != 0 || word.empty())
                std::printf("invalid parameter line [%s]\n", line.c_str());
            else
                d->RPar.emplace_back(word, "", v);
        } else if (!line.empty() && line[0] == '#') {
            // a comment
        } else if (iline == -1 && multiblock) {
            mystd::str2vec(line, &head);
            if (nz == 0) {
                nz = static_cast<unsigned>(head.size()) + 1;
                for (unsigned i = 0; i < head.size(); ++i)
                    d->ZCo.emplace_back("z" + strg(i), "");
                d->ZCo.emplace_back("line", "");
            } else if (head.size() + 1 != nz) {
                std::printf("read2tab header in line %i has length %i instead of %i-1", lineno,
                            static_cast<int>(head.size()), static_cast<int>(nz));
                return false;
            }
            iline = 0;
            ++iblock;
        } else if (iline != -1 && line.empty()) {
            iline = -1;
            ++iblock;
        } else {
            if (iline == -1) {
                if (nz == 0) {
                    nz = 1;
                    d->ZCo.emplace_back("line", "");
                }
                iline = 0;
                ++iblock;
            }
            std::vector<double> v;
            mystd::str2vec(line, &v);
            if (v.empty()) {
                std::printf("read2tab empty line %i in block %i [%s]\n", iline + 1, iblock,
                            line.c_str());
                break;
            }
            CScan s;
            for (unsigned i = 0; i < v.size(); ++i)
                s.push_back(i, v[i]);
            s.z = head;
            s.z.push_back(iline);
            d->VS.push_back(std::move(s));
            ++iline;
        }
        if (last)
            break;
    }
    return true;
}

// A column question of fr: the answer, or -1 for a negative one (the end of
// the dialogue). *remembered keeps a valid answer as the next default.
int ask_column(const char* quest, int* remembered)
{
    const int c = iask(quest, *remembered);
    if (c < 0)
        return -1;
    *remembered = c;
    return c;
}

// Reads up to ncol numbers from text, refusing items that are no numbers:
// 0 when at least ncol were read, -1 when an item was refused, -2 when the
// text holds fewer.
int read_columns(const std::string& text, unsigned ncol, std::vector<double>* V)
{
    if (mystd::str2vec(text, V, ncol, true) != 0)
        return -1;
    return V->size() < ncol ? -2 : 0;
}

// One row of a table typed in, its first ncol numbers into V; when they are
// not there, says why (naming the value that was looked for: what and its
// column no) and returns false, so that the row is asked again.
bool read_row(const std::string& text, unsigned ncol, std::vector<double>* V, const char* what, unsigned no)
{
    const int r = read_columns(text, ncol, V);
    if (r == -1) {
        std::printf(" could not extract %s no. %u from string [%s]\n", what, no, text.c_str());
        return false;
    }
    if (r == -2) {
        std::printf("-> not enough entries in line\n");
        return false;
    }
    return true;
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
        std::printf("%3d%1s%-16s %5d %-16s %6s %-12s %-12s\n", static_cast<int>(k),
                    f->as_on_disk ? "=" : " ", cut(f->name, 16).c_str(),
                    static_cast<int>(e.nScan()), zs.c_str(), pts.c_str(),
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
    nc.Ask((which + " coordinate").c_str(), 0, CCoord());

    NOlm::IterateEle iter;
    const bool inplace = NOlm::overwrite;
    if (!inplace)
        NOlm::SelNew();
    while (CEle* e = iter()) {
        CEle copy;
        COlo* target = e->P();
        if (!inplace) {
            if (NOlm::OloDup(e->P(), &copy))
                return;
            target = copy.P();
        }
        CCoord* co = nullptr;
        if (ref.var == CRef::_X) {
            co = &target->xco;
        } else if (ref.var == CRef::_Y) {
            co = &target->yco;
        } else {
            if (ref.num >= target->nZ()) {
                std::printf("! not all files in selection have %s, use oz+\n", which.c_str());
                return;
            }
            co = &target->ZCo[ref.num];
        }
        const CCoord old = *co;
        *co = nc;
        target->lDoc.push_back("coordinate " + which + " renamed from " + old.str() + " into " +
                               nc.str());
        if (inplace)
            NOlm::Changed(target);
        else
            NOlm::OloPushBack(&copy);
    }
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

void EditNumpar()
{
    for (;;) {
        // The table over the union of the r parameters of the selection.
        std::vector<CCoord> co;
        NOlm::IterateEle iter;
        while (CEle* e = iter())
            for (const CParam& p : e->P()->RPar)
                if (std::find(co.begin(), co.end(), p.Co) == co.end())
                    co.push_back(p.Co);
        std::vector<int> status(co.size(), 0);
        std::vector<double> val(co.size(), 0.0);
        for (unsigned i = 0; i < co.size(); ++i) {
            bool found = false;
            iter.Reset();
            while (CEle* e = iter()) {
                const CParam* p = RFind(e, co[i]);
                if (!p) {
                    status[i] |= 2;
                } else if (!found) {
                    val[i] = p->val;
                    found = true;
                } else if (p->val != val[i]) {
                    status[i] |= 1;
                }
            }
        }
        for (unsigned i = 0; i < co.size(); ++i) {
            std::printf("   %3u %.40s", i, co[i].str().c_str());
            if (status[i] & 1)
                std::printf("<different values> ");
            else
                std::printf("%18.10g ", val[i]);
            if (status[i] & 2)
                std::printf("<partially undefined>\n");
            else
                std::printf("\n");
        }

        // What to do with it.
        IndexSet sel;
        for (;;) {
            const std::string ans = wask("Modify r-pars (h=help) ?", 1 | 2, "q");
            if (ans == "h") {
                std::printf("Enter either list of r-par numbers or a:add\n");
                continue;
            }
            if (ans == "q" || ans.empty())
                return;
            if (ans == "a") {
                CCoord nc;
                nc.Ask("New parameter", 0, CCoord());
                const double v = dask("Value");
                NOlm::IterateEle add;
                while (CEle* e = add()) {
                    e->P()->RPar.emplace_back(nc, v);
                    NOlm::Changed(e->P());
                }
                break;
            }
            // An index beyond the table is refused by the parse.
            if (sel.parse(ans, 0, static_cast<unsigned>(co.size()))) {
                mystd::bell();
                continue;
            }
            IndexSetIterator is(sel);
            unsigned i = 0;
            while (is(&i)) {
                if (i >= co.size())
                    continue;
                for (;;) {
                    const std::string act = wask("Action on r-par[" + strg(i) + "] <val,d,q,<>>");
                    if (act == "h") {
                        std::printf(" q     quit\n d     delete entry\n <val> set uniform value\n"
                                    " f     set value per file\n");
                        continue;
                    }
                    if (act == "q")
                        return;
                    if (act == "d" || act.empty())
                        break;
                    double v = 0;
                    if (leading_number(act, &v)) {
                        NOlm::IterateEle set;
                        while (CEle* e = set())
                            set_rpar(e->P(), co[i], v);
                        break;
                    }
                    mystd::bell();
                }
            }
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Making data files.

void MakeGrid()
{
    static int ni = 1;
    static int nj = 1;
    static std::string fnam;

    const int n = iask("Number of points per scan", ni);
    if (n <= 0)
        return;
    const int m = iask("Number of scans", nj);
    if (m <= 0) {
        ni = n;
        return;
    }
    // A file holds at most as many points as an x grid may have, so that a
    // mistyped count is refused instead of exhausting the memory.
    constexpr long long max_points = 100000000;
    if (static_cast<long long>(n) * m > max_points) {
        std::printf("! %d scans of %d points are too many: a file holds at most %lld points\n", m, n,
                    max_points);
        return;
    }
    ni = n;
    nj = m;
    fnam = "grid" + strg(ni);
    if (nj > 1)
        fnam += "x" + strg(nj);
    const std::string name = wask("Save as", fnam);

    try {
        COld d;
        d.name = name;
        d.xco = CCoord("x", "");
        d.yco = CCoord("y", "");
        if (nj > 1)
            d.ZCo.emplace_back("z", "");
        d.VS.reserve(static_cast<unsigned>(nj));
        for (int j = 0; j < nj; ++j) {
            CScan s;
            s.x = CGrid(static_cast<unsigned>(ni), 0.0, 1.0);
            s.y.assign(static_cast<unsigned>(ni), 0.0);
            if (nj > 1)
                s.z.push_back(j);
            d.VS.push_back(std::move(s));
        }
        NOlm::SelNew();
        NOlm::OloAdd(&d);
    } catch (const std::bad_alloc&) {
        std::printf("! not enough memory for %d scans of %d points\n", nj, ni);
    }
}

void ReadTab(bool multiblock, bool fromscript)
{
    static std::string script;

    NOlm::SelNew();
    std::string fname;
    if (fromscript) {
        fname = kScriptTable;
        std::printf("Script must write to %s\n", kScriptTable);
        script = wask("Script", script);
        if (!run_table_script(script))
            return;
    } else {
        fname = wask("Read tab from file");
    }
    FilePtr fd(std::fopen(fname.c_str(), "r"));
    struct stat st;
    if (!fd || fstat(fileno(fd.get()), &st) != 0 || S_ISDIR(st.st_mode)) {
        std::printf("! cannot open file %s\n", fname.c_str());
        return;
    }

    COld d;
    mystd::fname_divide(fname, nullptr, &d.name, nullptr);
    d.lDoc.push_back("data from table " + fname);
    d.xco = CCoord("x", "");
    d.yco = CCoord("y", "");
    if (!read_table(fd.get(), multiblock, &d))
        return;
    NOlm::SelNew();
    NOlm::OloAdd(&d);
}

void ReadIn()
{
    static CCoord xco, yco, zco;
    static const std::string fnam;
    static int mInpX = -1;
    static int mInpY_in = -1;
    static int mInpZ = 0;
    static int imcx = 0, imcy = 0, imcz = 0;
    static int imcy_delta = 0, imcy_last = 0;
    static CGrid ygrid;

    const std::string name = wask("Save as", fnam);
    xco.Ask("x", 1, xco);
    yco.Ask("y", 1, yco);
    std::printf("if there is only one scan, answer \"\\\" to the following:\n");
    zco.Ask("z", 1, zco);
    const bool withz = zco.defined();

    std::printf("input modes:\n  (1) enter x pointwise\n  (2) set regular x values\n"
                "  (3) enter x-y pairs\n  (4) select x,y from multicolumn input\n"
                "  (5) select x,y,z from multicolumn input\n");
    mInpX = iask_lim("Option", mInpX, CLimits(0, 5));
    if (mInpX == 0)
        return;
    if (mInpX == 5 && !withz) {
        std::printf("need z coordinate for this option\n");
        return;
    }

    int ymode = 0;  // how y is read in x modes 1 and 2
    if (mInpX == 3) {
        imcx = 0;
        imcy = 1;
    } else if (mInpX >= 4) {
        if (ask_column("x from column #", &imcx) < 0 || ask_column("y from column #", &imcy) < 0)
            return;
    } else {
        std::printf("input modes:\n  (1) enter y pointwise\n  (2) set regular y values\n"
                    "  (3) select y from multicolumn input\n");
        mInpY_in = iask_lim("Option", mInpY_in, CLimits(0, 3));
        if (mInpY_in == 0)
            return;
        ymode = mInpY_in;
        if (ymode == 3 && ask_column("y from column #", &imcy) < 0)
            return;
    }

    int zmode = 0;
    if (mInpX == 5) {
        zmode = 3;
    } else if (withz) {
        std::printf("at present, we allow only _one_ z value per scan\n");
        std::printf("input modes:\n  (1) enter z per spectrum\n  (2) select z from multi-z header line\n");
        mInpZ = iask_lim("Option", mInpZ, CLimits(0, 2));
        if (mInpZ == 0)
            return;
        zmode = mInpZ;
    }
    if (zmode == 2 && !(mInpX == 4 || ymode == 3)) {
        std::printf("invalid combination of options: y is not read from multicolumn format\n");
        return;
    }
    if (zmode == 3 && ask_column("z0 from column", &imcz) < 0)
        return;
    std::printf("DEBUG %d\n", zmode);

    if (zmode == 2) {
        imcy_delta = iask("step in number of y column", imcy_delta);
        if (imcy_delta != 0)
            imcy_last = iask("last y column", imcy_last);
    } else {
        imcy_delta = 0;
    }

    try {
        COld d;
        d.name = name;
        d.xco = xco;
        d.yco = yco;
        if (withz)
            d.ZCo.push_back(zco);

        for (;;) {
            CScan s;
            unsigned n = 0;
            std::vector<double> V;
            const unsigned ny = static_cast<unsigned>(imcy) + 1;

            // z value of the scan
            if (zmode == 1) {
                const std::string t = sask("Enter z value", "");
                if (mystd::str2vec(t, &V, 2, true) != 0) {
                    std::printf("-> invalid line [%s]\n", t.c_str());
                    break;
                }
                if (V.empty()) {
                    std::printf("found no z in line [%s] => assuming end-of-input\n", t.c_str());
                    break;
                }
                s.z = {V[0]};
            } else if (zmode == 2) {
                const std::string t = sask("Enter header line with z values", "");
                const int r = read_columns(t, ny, &V);
                if (r == -1) {
                    std::printf("-> bad input\n");
                    break;
                }
                if (r == -2) {
                    std::printf("-> not enough entries in header\n");
                    break;
                }
                s.z = {V[imcy]};
            }

            // x values (with y in the row modes)
            if (mInpX == 1) {
                std::printf("Enter x values (or empty line to exit):\n");
                double v = 0;
                while (leading_number(sask("[" + strg(n) + "] ", ""), &v)) {
                    s.x.push_back(v);
                    ++n;
                }
            } else if (mInpX == 2) {
                s.x.Ask("x", 0);
                n = s.x.size();
            } else {
                std::printf("Enter data row (or empty line to exit):\n");
                int m = std::max(imcx, imcy);
                if (mInpX == 5)
                    m = std::max(m, imcz);
                const unsigned ncol = static_cast<unsigned>(m) + 1;
                bool first = true;
                for (;;) {
                    const std::string t = sask("[" + strg(n) + "] ", "");
                    if (t.empty())
                        break;
                    if (!read_row(t, ncol, &V, "value", static_cast<unsigned>(m)))
                        continue;
                    if (mInpX == 5) {
                        const double z = V[imcz];
                        if (first) {
                            s.z = {z};
                        } else if (z != s.z[0]) {
                            d.VS.push_back(std::move(s));
                            s = CScan();
                            s.z = {z};
                        }
                    }
                    first = false;
                    s.push_back(V[imcx], V[imcy]);
                    ++n;
                }
            }
            // No points: the input is over; scans finished before are kept.
            if (n == 0)
                break;

            // y values (x modes 1 and 2)
            if (ymode == 1) {
                std::printf("Enter %u y values:\n", n);
                s.y.resize(n);
                for (unsigned i = 0; i < n; ++i) {
                    const std::string q = "x[" + strg(i) + "] = " + strg(s.x[i]) + " -> ";
                    // asked again until the answer begins with a number
                    while (!leading_number(sask(q), &s.y[i]))
                        ;
                }
            } else if (ymode == 2) {
                // Asked again while the count differs; a dialogue that ends
                // without values (such as 0 entries) ends the input, keeping
                // the scans finished before.
                for (;;) {
                    ygrid.Ask("y", n);
                    if (ygrid.size() == n || ygrid.size() == 0)
                        break;
                    std::printf("! the y grid has %u values, but there are %u x values\n",
                                ygrid.size(), n);
                }
                if (ygrid.size() == 0)
                    break;
                ygrid.AsVec(&s.y);
            } else if (ymode == 3) {
                std::printf("Enter %u lines with y values:\n", n);
                s.y.resize(n);
                for (unsigned i = 0; i < n; ++i) {
                    const std::string q = "x[" + strg(i) + "] =" + strg(s.x[i]) + " -> ";
                    while (!read_row(sask(q), ny, &V, "y value", static_cast<unsigned>(imcy)))
                        ;
                    s.y[i] = V[imcy];
                }
            }
            d.VS.push_back(std::move(s));

            if (zmode == 0 || zmode == 3)
                break;
            if (imcy_delta != 0) {
                // The next y column; a column below 0 or beyond the int range
                // ends the input as well.
                const long long next = static_cast<long long>(imcy) + imcy_delta;
                if (next < 0 || next > INT_MAX)
                    break;
                imcy = static_cast<int>(next);
                if (imcy_delta > 0 ? imcy > imcy_last : imcy < imcy_last)
                    break;
            }
        }

        if (d.nScan() > 0) {
            NOlm::SelNew();
            NOlm::OloAdd(&d);
        }
    } catch (const std::bad_alloc&) {
        std::printf("! not enough memory for the new file\n");
    }
}

} // namespace NEdif
