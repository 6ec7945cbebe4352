// dualplot_ps.cpp: the PostScript half of the plot channel: the scratch
// file that collects the current plot (a copy of the header file, the frames
// with their ticks, a record per plotted scan) and the saved plot files.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include "dualplot.h"
#include "dualplot_ps.h"
#include "mystd.h"
#include "plotaux.h"
#include "readln.h"

namespace NPlot {

std::vector<std::string> ps_Doc;
std::string ps_header;
std::string ps_tmp;
FILE* psout = nullptr;
unsigned ps_fnum = 0;
unsigned ps_snum = 0;
unsigned ps_pnum = 0;

} // namespace NPlot

namespace {

// Text for a PostScript string "(...)". Balanced parentheses are legal
// there and stay as they are; a text with a backslash or an unbalanced
// parenthesis gets all three escaped, so that it shows as it is and can
// never end the string early and run as PostScript.
std::string ps_text(const std::string& s)
{
    int depth = 0;
    bool plain = true;
    for (char c : s) {
        if (c == '\\' || (c == ')' && --depth < 0))
            plain = false;
        else if (c == '(')
            ++depth;
    }
    if (plain && depth == 0)
        return s;
    std::string out;
    out.reserve(s.size() + 8);
    for (char c : s) {
        if (c == '\\' || c == '(' || c == ')')
            out += '\\';
        out += c;
    }
    return out;
}

// Text for a PostScript comment: a line end in it would end the comment and
// let the rest run as PostScript, so line ends become blanks.
std::string comment_text(std::string s)
{
    for (char& c : s)
        if (c == '\n' || c == '\r' || c == '\f')
            c = ' ';
    return s;
}

// A leading "~" or "~/" of a user's path means the home directory.
std::string expand_home(const std::string& path)
{
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/'))
        return path;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        if (const struct passwd* pw = getpwuid(getuid()))
            home = pw->pw_dir;
    }
    return home ? std::string(home) + path.substr(1) : path;
}

// Opens the file from to be copied: only a regular file is, a fifo or a
// device is refused with "! not a regular file: " and its name, without
// waiting on it. Null when it cannot be copied.
FILE* open_source(const std::string& from)
{
    std::string why;
    FILE* in = mystd::fopen_regular(from, &why);
    if (!in && why == mystd::not_regular)
        std::printf("! not a regular file: %s\n", from.c_str());
    return in;
}

// Copies in to the end of out and closes in; 0 or -1 (a failed write may
// show only when out is flushed).
int copy_stream(FILE* in, FILE* out)
{
    char buf[65536];
    bool ok = true;
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
        if (std::fwrite(buf, 1, n, out) != n) {
            ok = false;
            break;
        }
    }
    if (std::ferror(in))
        ok = false;
    std::fclose(in);
    return ok ? 0 : -1;
}

// Copies the file from into the file to (made or emptied); 0 or -1.
int copy_file(const std::string& from, const std::string& to)
{
    FILE* in = open_source(from);
    if (!in)
        return -1;
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!out) {
        if (fd >= 0)
            ::close(fd);
        std::fclose(in);
        return -1;
    }
    bool ok = copy_stream(in, out) == 0;
    if (std::fclose(out) != 0)
        ok = false;
    return ok ? 0 : -1;
}

// Whether a write to the scratch file failed (a full disk, the file-size
// limit) since the plot began: the plot is then incomplete until the next
// one starts, and is not saved.
bool scratch_failed = false;

// Writes the saved plot name: the scratch file and the trailer, beside the
// target, put in place only when complete. False when it could not be
// written; nothing is left behind then.
bool write_plot(const std::string& name)
{
    FILE* in = open_source(NPlot::ps_tmp);
    if (!in)
        return false;
    mystd::ReplacingFile out(expand_home(name));
    if (!out.open()) {
        std::fclose(in);
        return false;
    }
    if (copy_stream(in, out.file()) != 0)
        return false;
    FILE* f = out.file();
    std::fprintf(f, "\nblack 0 -4 13 newlist\n");
    for (const std::string& l : NPlot::ps_Doc)
        std::fprintf(f, "{(%s)} infline\n", ps_text(l).c_str());
    std::fprintf(f, "\n{(%s)}  /filename exch def 10 -2.8 18 showfilename\n\nEndFrame\n",
                 ps_text(name).c_str());
    return out.close() && out.commit();
}

// Writes one PostScript frame definition; false when the ticks failed.
bool frame(const char* name, const CAxis& A, const char* block)
{
    FILE* f = NPlot::psout;
    std::fprintf(f, "\n/%s {", name);
    std::vector<double> tack;
    int ntpt = 0;
    double ticklim[2] = {0, 0};
    if (plotaux::calc_ticks(A.log ? 1 : 0, A.R.inf, A.R.sup, &tack, &ntpt, ticklim) != 0) {
        std::printf("PROGRAM ERROR/ Ticks\n");
        return false;
    }
    NPlot::ps_ticktack(tack, ntpt, ticklim, A);
    std::fprintf(f, "   {(%s)}\n", ps_text(A.C.ps_str()).c_str());
    std::fputs(block, f);
    return true;
}

const char* const x_block = "   schoolstyle 1 eq {\n"
                            "      0 10   0  0 wy  0  90 ArrAxx Axx xTacC % xNumL % low x axis\n"
                            "   } {\n"
                            "      0 10   0  0     0  90 OneAxx Axx Tic xTacL xNumL % low x axis\n"
                            "      0 10   0 10     0 270 OneAxx Axx Tic xTacH       % top x axis\n"
                            "      xCL\n"
                            "   } ifelse\n"
                            "} def\n";

const char* const y_block = "   schoolstyle 1 eq {\n"
                            "      0 10   0 wx 0  90   0 ArrAxx Axx yTacC % yNumL % left y axis\n"
                            "   } {\n"
                            "      0 10   0  0    90   0 OneAxx Axx Tic yTacL yNumL % left y axis\n"
                            "      0 10  10  0    90 180 OneAxx Axx Tic yTacH % yNumH % right y axis\n"
                            "      yCL\n"
                            "   } ifelse\n"
                            "} def\n";

} // namespace

namespace NPlot {

void Clear()
{
    gp_fno = 0;
    gp_fnames.clear();
    if (psout) {
        std::fclose(psout);
        psout = nullptr;
    }
    std::string head;
    if (NRead::wofmac("\\pshead", &head) != 0) {
        std::printf("! please define \\pshead\n");
        return;
    }
    // The macro's value as one word.
    std::string rest;
    mystd::string_extract_word(head, &head, &rest);
    const std::size_t b = head.find_first_not_of(" \t");
    head = b == std::string::npos ? std::string() : head.substr(b);
    ps_header = head;
    scratch_failed = false;
    const std::string from = expand_home(ps_header);
    if (ps_tmp.empty() || from.empty() || copy_file(from, ps_tmp) != 0) {
        std::printf("! command [cp -f %s %s] failed\n", ps_header.c_str(), ps_tmp.c_str());
        return;
    }
    if (FILE* chk = mystd::fopen_regular(ps_tmp)) {
        std::fclose(chk);
    } else {
        std::printf("copy has not created %s\n", ps_tmp.c_str());
        return;
    }
    psout = std::fopen(ps_tmp.c_str(), "a");
    if (!psout) {
        std::printf("cannot write (append) to %s\n", ps_tmp.c_str());
        return;
    }
    std::fprintf(psout, "\n%% output created by pzo\n");
    ps_snum = 0;
    ps_pnum = 0;
    ps_Doc.clear();
}

void Box()
{
    std::string w;
    if (X.log)
        w += "x";
    if (Y.log)
        w += "y";
    gp_write(w.empty() ? "set nologscale" : "set logscale " + w);

    if (!psout)
        return;
    std::fprintf(psout, "\n%d %f %f xSetCoord\n", X.log ? 1 : 0, X.R.inf, X.R.sup);
    std::fprintf(psout, "%d %f %f ySetCoord\n", Y.log ? 1 : 0, Y.R.inf, Y.R.sup);
    std::fprintf(psout, "%% %d %f %f %d zSetCoord\n\n", 0, 0.0, 0.0, 0);
    if (!frame("xPlotFrame", X, x_block))
        return;
    if (!frame("yPlotFrame", Y, y_block))
        return;
    std::fprintf(psout, "\n%% modeDD\nplotbefore\n");
}

void ps_ticktack(const std::vector<double>& tack, int ntpt, const double* ticklim, const CAxis& A)
{
    FILE* f = psout;
    if (!f)
        return;
    std::fprintf(f, "[\n");
    const std::size_t n = tack.size();
    const bool powers = A.log && n >= 1 && (tack[0] < 0.001 || tack[n - 1] > 1000);
    for (double t : tack) {
        const double shown = static_cast<double>(static_cast<float>(t));
        if (powers)
            std::fprintf(f, "   %9.6f {(10)(%d)sp()} %%{(%g)}\n", A.pc(t), mystd::nint(std::log10(t)), shown);
        else
            std::fprintf(f, "   %9.6f {(%g)}\n", A.pc(t), shown);
    }
    std::fprintf(f, "   ] SetTacVec\n");
    std::fprintf(f, "   %g %g %d %d SetTicVec%s\n", A.pc(ticklim[0]), A.pc(ticklim[1]),
                 static_cast<int>(n) + 2, ntpt, A.log ? "Log" : "Lin");
}

void ps_scan(int lstyle, const CGrid& x, const std::vector<double>& y, const std::vector<unsigned>& kept,
             const std::vector<double>* z, const std::string& xco, const std::string& yco)
{
    if (!psout) {
        std::printf("internal file psout currently not open\n");
        return;
    }
    ++ps_snum;
    std::fprintf(psout, "\n%3u [", ps_snum);
    if (z)
        for (double zv : *z)
            std::fprintf(psout, " %12g", zv);
    std::fprintf(psout, " ] zValues\n");
    if (lstyle >= 0)
        std::fprintf(psout, "%2d pstyle", static_cast<int>(++ps_pnum));
    else
        std::fprintf(psout, "%2d cstyle", 1);
    std::fprintf(psout, " %% (%s -> %s)\n", comment_text(xco).c_str(), comment_text(yco).c_str());
    const std::size_t nk = kept.size();
    for (std::size_t k = 0; k < nk; ++k) {
        const double xi = x[kept[k]], yi = y[kept[k]];
        const char* mark = k == 0 ? "i" : (k + 1 == nk ? "f" : " ");
        std::fprintf(psout, "%7.3f%7.3f%7.3f t%s", X.pc(xi), Y.pc(yi), 0.0, mark);
        std::fprintf(psout, "%% %- 12.6g wx %- 12.6g wy\n", xi, yi);
    }
}

void Doc(const std::vector<std::string>& lDoc) { ps_Doc.insert(ps_Doc.end(), lDoc.begin(), lDoc.end()); }

void Save()
{
    if (!psout) {
        std::printf("internal file psout currently not open\n");
        return;
    }
    if (std::fflush(psout) != 0 || std::ferror(psout))
        scratch_failed = true;
    if (std::fclose(psout) != 0)
        scratch_failed = true;
    psout = nullptr;
    if (scratch_failed) {
        std::printf("! cannot write to file %s: the plot is incomplete and not saved\n", ps_tmp.c_str());
    } else {
        std::string prefix = NRead::exemac("\\psdir");
        if (!prefix.empty())
            prefix += "/";

        std::string name;
        bool found = false;
        while (ps_fnum < 999) {
            ++ps_fnum;
            name = prefix + "l" + strg(ps_fnum) + ".psa";
            // Any file of that name is kept, also one that cannot be read.
            std::string match;
            if (mystd::glob_one_file(name, "", "", &match) > 0)
                continue;
            found = true;
            break;
        }
        if (!found) {
            std::printf("graph file number overflow\n");
        } else {
            std::printf("save plot in %s\n", name.c_str());
            if (!write_plot(name))
                std::printf("cannot copy to %s\n", name.c_str());
        }
    }
    // The scratch file goes on collecting the current plot, also after a
    // save that failed.
    psout = std::fopen(ps_tmp.c_str(), "a");
    if (!psout)
        std::printf("cannot reopen internal file psout [%s]\n", ps_tmp.c_str());
}

} // namespace NPlot
