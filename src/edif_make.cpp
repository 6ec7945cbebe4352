// edif_make.cpp: the commands that make data files by hand or from tables
// (fm, ft, ftt, fts, ftts, fr).
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "asi.h"
#include "coord.h"
#include "edif.h"
#include "grid.h"
#include "mystd.h"
#include "numread.h"
#include "olm.h"
#include "range.h"
#include "scan.h"

namespace NEdif {

MakeAnswers make_answers;

} // namespace NEdif

namespace {

// The name of a new file, asked until it holds no tab or other control
// character, which the data files could not carry.
std::string ask_file_name(const char* quest, const std::string& def)
{
    for (;;) {
        std::string name = wask(quest, def);
        if (!mystd::has_control(name))
            return name;
        std::printf("! file names hold no tabs or other control characters\n");
    }
}

// ---------------------------------------------------------------------------
// Tables (ft, ftt, fts, ftts).

using mystd::FilePtr;

// The table file that the scripts of fts and ftts must write.
const char* const kScriptTable = "/ramdisk/tab";

// Runs the user's table script after removing the table of an earlier run.
// True when the script ran, ended with status 0 and left a table file.
bool run_table_script(const std::string& script)
{
    if (unlink(kScriptTable) != 0 && errno != ENOENT) {
        std::printf("! cannot remove old table %s: %s\n", kScriptTable, std::strerror(errno));
        return false;
    }
    std::fflush(stdout);
    const int status = mystd::run_shell(script);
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
// False after the header-length message or a line longer than
// mystd::max_line (no file is to be made).
bool read_table(FILE* fd, bool multiblock, COld* d)
{
    int iblock = 0;           // increased at each block start and empty line
    int iline = -1;           // line within the block; -1 between blocks
    unsigned nz = 0;          // z values per scan, 0 until fixed
    int lineno = 0;           // line of the file, counted from 1
    std::vector<double> head; // the z values of the current block header
    std::string line;
    for (;;) {
        // A last line without line end is a line like any other.
        const int got = mystd::freadln(fd, &line, mystd::max_line);
        ++lineno;
        if (got == -2) {
            std::printf("! line %d of the table is longer than %zu characters\n", lineno, mystd::max_line);
            return false;
        }
        const bool last = got < 0;
        // A table written with CRLF line ends: the CR is part of the line
        // end, not of the last number.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (last && line.empty())
            break;

        if (line.compare(0, 4, "#rpa") == 0) {
            std::string rest = line.substr(4);
            rest.erase(0, rest.find_first_not_of(" \t"));
            std::string word, num;
            mystd::string_extract_word(rest, &word, &num);
            double v = 0;
            // The value is read even without a name, so that its message
            // comes first; a name is needed all the same, and one that no
            // data file could carry is refused.
            if (mystd::any2dbl(num, &v) != 0 || word.empty() || mystd::has_control(word))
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
                std::printf("read2tab empty line %i in block %i [%s]\n", iline + 1, iblock, line.c_str());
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

// ---------------------------------------------------------------------------
// The fr dialogue, in steps. Each step that can end the dialogue returns
// false when it does; its remembered answers live in NEdif::make_answers.

NEdif::MakeAnswers& last = NEdif::make_answers;

// What one run of fr has chosen.
struct ReadInRun {
    std::string name;   // the new file's name
    bool withz = false; // the file has a z coordinate
    int xmode = 0;      // how x is read (1..5)
    int ymode = 0;      // how y is read in x modes 1 and 2 (1..3), else 0
    int zmode = 0;      // how z is read (0..3)
};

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

// The name and the coordinates of the new file.
void ask_names(ReadInRun* r)
{
    r->name = ask_file_name("Save as", last.save_as);
    last.xco.Ask("x", kAskDefault, last.xco);
    last.yco.Ask("y", kAskDefault, last.yco);
    std::printf("if there is only one scan, answer \"\\\" to the following:\n");
    last.zco.Ask("z", kAskDefault, last.zco);
    r->withz = last.zco.defined();
}

bool ask_x_mode(ReadInRun* r)
{
    std::printf("input modes:\n  (1) enter x pointwise\n  (2) set regular x values\n"
                "  (3) enter x-y pairs\n  (4) select x,y from multicolumn input\n"
                "  (5) select x,y,z from multicolumn input\n");
    last.mInpX = iask_lim("Option", last.mInpX, CLimits(0, 5));
    r->xmode = last.mInpX;
    if (r->xmode == 0)
        return false;
    if (r->xmode == 5 && !r->withz) {
        std::printf("need z coordinate for this option\n");
        return false;
    }
    return true;
}

// Where y comes from: the columns of the rows (x modes 3 to 5), or its own
// input mode (x modes 1 and 2).
bool ask_y_source(ReadInRun* r)
{
    if (r->xmode == 3) {
        last.imcx = 0;
        last.imcy = 1;
        return true;
    }
    if (r->xmode >= 4)
        return ask_column("x from column #", &last.imcx) >= 0 &&
               ask_column("y from column #", &last.imcy) >= 0;
    std::printf("input modes:\n  (1) enter y pointwise\n  (2) set regular y values\n"
                "  (3) select y from multicolumn input\n");
    last.mInpY_in = iask_lim("Option", last.mInpY_in, CLimits(0, 3));
    if (last.mInpY_in == 0)
        return false;
    r->ymode = last.mInpY_in;
    return r->ymode != 3 || ask_column("y from column #", &last.imcy) >= 0;
}

bool ask_z_mode(ReadInRun* r)
{
    if (r->xmode == 5) {
        r->zmode = 3;
    } else if (r->withz) {
        std::printf("at present, we allow only _one_ z value per scan\n");
        std::printf("input modes:\n  (1) enter z per spectrum\n  (2) select z from multi-z header line\n");
        last.mInpZ = iask_lim("Option", last.mInpZ, CLimits(0, 2));
        if (last.mInpZ == 0)
            return false;
        r->zmode = last.mInpZ;
    }
    if (r->zmode == 2 && !(r->xmode == 4 || r->ymode == 3)) {
        std::printf("invalid combination of options: y is not read from multicolumn format\n");
        return false;
    }
    if (r->zmode == 3 && ask_column("z0 from column", &last.imcz) < 0)
        return false;
    std::printf("DEBUG %d\n", r->zmode);
    return true;
}

// With z from a header line, the y column may step from scan to scan.
void ask_y_column_step(const ReadInRun& r)
{
    if (r.zmode == 2) {
        last.imcy_delta = iask("step in number of y column", last.imcy_delta);
        if (last.imcy_delta != 0)
            last.imcy_last = iask("last y column", last.imcy_last);
    } else {
        last.imcy_delta = 0;
    }
}

// The z value of the next scan (z modes 1 and 2; the other modes ask
// nothing here); false at the end of the input.
bool read_z(const ReadInRun& r, CScan* s)
{
    std::vector<double> V;
    if (r.zmode == 1) {
        const std::string t = sask("Enter z value", "");
        if (mystd::str2vec(t, &V, 2, true) != 0) {
            std::printf("-> invalid line [%s]\n", t.c_str());
            return false;
        }
        if (V.empty()) {
            std::printf("found no z in line [%s] => assuming end-of-input\n", t.c_str());
            return false;
        }
        s->z = {V[0]};
    } else if (r.zmode == 2) {
        const std::string t = sask("Enter header line with z values", "");
        const int rc = read_columns(t, static_cast<unsigned>(last.imcy) + 1, &V);
        if (rc == -1) {
            std::printf("-> bad input\n");
            return false;
        }
        if (rc == -2) {
            std::printf("-> not enough entries in header\n");
            return false;
        }
        s->z = {V[last.imcy]};
    }
    return true;
}

// Rows of x, y (and in x mode 5 z) until an empty row. In x mode 5 a change
// of the z value closes the scan: it goes into d and a new one begins.
unsigned read_rows(const ReadInRun& r, CScan* s, COld* d)
{
    std::printf("Enter data row (or empty line to exit):\n");
    int m = std::max(last.imcx, last.imcy);
    if (r.xmode == 5)
        m = std::max(m, last.imcz);
    const unsigned ncol = static_cast<unsigned>(m) + 1;
    std::vector<double> V;
    unsigned n = 0;
    bool first = true;
    for (;;) {
        const std::string t = sask("[" + strg(n) + "] ", "");
        if (t.empty())
            break;
        if (!read_row(t, ncol, &V, "value", static_cast<unsigned>(m)))
            continue;
        if (r.xmode == 5) {
            const double z = V[last.imcz];
            if (first) {
                s->z = {z};
            } else if (z != s->z[0]) {
                d->VS.push_back(std::move(*s));
                *s = CScan();
                s->z = {z};
            }
        }
        first = false;
        s->push_back(V[last.imcx], V[last.imcy]);
        ++n;
    }
    return n;
}

// The x values of the scan (with y in the row modes); the number of points.
unsigned read_x(const ReadInRun& r, CScan* s, COld* d)
{
    if (r.xmode == 1) {
        std::printf("Enter x values (or empty line to exit):\n");
        unsigned n = 0;
        double v = 0;
        while (NNumRead::TextScan(sask("[" + strg(n) + "] ", "")).Double(&v)) {
            s->x.push_back(v);
            ++n;
        }
        return n;
    }
    if (r.xmode == 2) {
        s->x.Ask("x", 0);
        return s->x.size();
    }
    return read_rows(r, s, d);
}

// The y values of the n points (x modes 1 and 2); false when a y grid
// dialogue ends without values, which ends the input.
bool read_y(const ReadInRun& r, unsigned n, CScan* s)
{
    if (r.ymode == 1) {
        std::printf("Enter %u y values:\n", n);
        s->y.resize(n);
        for (unsigned i = 0; i < n; ++i) {
            const std::string q = "x[" + strg(i) + "] = " + strg(s->x[i]) + " -> ";
            // asked again until the answer begins with a number
            while (!NNumRead::TextScan(sask(q)).Double(&s->y[i]))
                ;
        }
    } else if (r.ymode == 2) {
        // Asked again while the count differs; a dialogue that ends without
        // values (such as 0 entries) ends the input, keeping the scans
        // finished before.
        for (;;) {
            last.ygrid.Ask("y", n);
            if (last.ygrid.size() == n || last.ygrid.size() == 0)
                break;
            std::printf("! the y grid has %u values, but there are %u x values\n", last.ygrid.size(), n);
        }
        if (last.ygrid.size() == 0)
            return false;
        last.ygrid.AsVec(&s->y);
    } else if (r.ymode == 3) {
        std::printf("Enter %u lines with y values:\n", n);
        s->y.resize(n);
        std::vector<double> V;
        const unsigned ny = static_cast<unsigned>(last.imcy) + 1;
        for (unsigned i = 0; i < n; ++i) {
            const std::string q = "x[" + strg(i) + "] =" + strg(s->x[i]) + " -> ";
            while (!read_row(sask(q), ny, &V, "y value", static_cast<unsigned>(last.imcy)))
                ;
            s->y[i] = V[last.imcy];
        }
    }
    return true;
}

// After a scan: whether another one follows. Only z modes 1 and 2 read
// several scans; a stepping y column ends them beyond its last column (a
// column below 0 or beyond the int range ends them as well).
bool next_scan(const ReadInRun& r)
{
    if (r.zmode == 0 || r.zmode == 3)
        return false;
    if (last.imcy_delta == 0)
        return true;
    const long long next = static_cast<long long>(last.imcy) + last.imcy_delta;
    if (next < 0 || next > INT_MAX)
        return false;
    last.imcy = static_cast<int>(next);
    return last.imcy_delta > 0 ? last.imcy <= last.imcy_last : last.imcy >= last.imcy_last;
}

// The scans of the new file, one pass each, until the input ends.
void read_scans(const ReadInRun& r, COld* d)
{
    for (;;) {
        CScan s;
        if (!read_z(r, &s))
            return;
        const unsigned n = read_x(r, &s, d);
        // No points: the input is over; scans finished before are kept.
        if (n == 0)
            return;
        if (!read_y(r, n, &s))
            return;
        d->VS.push_back(std::move(s));
        if (!next_scan(r))
            return;
    }
}

} // namespace

namespace NEdif {

void MakeGrid()
{
    MakeAnswers& M = make_answers;
    const int n = iask("Number of points per scan", M.ni);
    if (n <= 0)
        return;
    const int m = iask("Number of scans", M.nj);
    if (m <= 0) {
        M.ni = n;
        return;
    }
    // A mistyped count is refused instead of exhausting the memory.
    if (static_cast<long long>(n) * m > NOlm::max_points) {
        std::printf("! %d scans of %d points are too many: a file holds at most %lld points\n", m, n,
                    NOlm::max_points);
        return;
    }
    M.ni = n;
    M.nj = m;
    M.grid_name = "grid" + strg(M.ni);
    if (M.nj > 1)
        M.grid_name += "x" + strg(M.nj);
    const std::string name = ask_file_name("Save as", M.grid_name);

    try {
        COld d;
        d.name = name;
        d.xco = CCoord("x", "");
        d.yco = CCoord("y", "");
        if (M.nj > 1)
            d.ZCo.emplace_back("z", "");
        d.VS.reserve(static_cast<unsigned>(M.nj));
        for (int j = 0; j < M.nj; ++j) {
            CScan s;
            s.x = CGrid(static_cast<unsigned>(M.ni), 0.0, 1.0);
            s.y.assign(static_cast<unsigned>(M.ni), 0.0);
            if (M.nj > 1)
                s.z.push_back(j);
            d.VS.push_back(std::move(s));
        }
        NOlm::SelNew();
        NOlm::OloAdd(std::move(d));
    } catch (const std::bad_alloc&) {
        std::printf("! not enough memory for %d scans of %d points\n", M.nj, M.ni);
    }
}

void ReadTab(bool multiblock, bool fromscript)
{
    NOlm::SelNew();
    std::string fname;
    if (fromscript) {
        fname = kScriptTable;
        std::printf("Script must write to %s\n", kScriptTable);
        make_answers.script = wask("Script", make_answers.script);
        if (!mystd::shell_allowed) {
            std::printf("! shell commands are disabled\n");
            return;
        }
        if (!run_table_script(make_answers.script))
            return;
    } else {
        fname = wask("Read tab from file");
    }
    // A fifo or a device (also one that a script left) is refused without
    // waiting on it.
    std::string why;
    FilePtr fd(mystd::fopen_regular(fname, &why));
    if (!fd) {
        std::printf("! cannot open file %s%s\n", fname.c_str(),
                    why == mystd::not_regular ? ": not a regular file" : "");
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
    NOlm::OloAdd(std::move(d));
}

void ReadIn()
{
    ReadInRun r;
    ask_names(&r);
    if (!ask_x_mode(&r) || !ask_y_source(&r) || !ask_z_mode(&r))
        return;
    ask_y_column_step(r);

    try {
        COld d;
        d.name = r.name;
        d.xco = last.xco;
        d.yco = last.yco;
        if (r.withz)
            d.ZCo.push_back(last.zco);
        read_scans(r, &d);
        if (d.nScan() > 0) {
            NOlm::SelNew();
            NOlm::OloAdd(std::move(d));
        }
    } catch (const std::bad_alloc&) {
        std::printf("! not enough memory for the new file\n");
    }
}

} // namespace NEdif
