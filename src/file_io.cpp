// Loading the program's own data files: the command "fl", the readers of
// a01 and i96, and the structure check of y08.
//
// The a01 and i96 readers take the file through NNumRead::FileScan, which
// fetches it in large chunks and reads plain numbers with std::from_chars,
// so that loading stays linear in the file's size. What it accepts is what
// the C library's formatted input ("%lg", "%u", "%i", "%4c") accepts,
// including its odd corners, so that files load the same as they always
// did.
#include "file_io.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asi.h"
#include "myexception.h"
#include "mystd.h"
#include "numread.h"
#include "olm.h"
#include "scan.h"

#include "yin.tab.hpp"

namespace {

// ---------------------------------------------------------------------------
// a01

std::string ShortName(const std::string& flong)
{
    std::string fshort;
    mystd::fname_divide(flong, nullptr, &fshort, nullptr);
    return fshort;
}

// "%4c%u\n" of a scan's head line. Result as fscanf's.
int HeadLine(NNumRead::FileScan& in, char lab[4], unsigned* n)
{
    int r = in.Chars(lab, 4);
    if (r < 1)
        return r;
    if (in.Unsigned(n) == 1) {
        ++r;
        in.SkipSpace();
    }
    return r;
}

std::string Label(const char lab[4]) { return std::string(lab, 4); }

// The next line as FileScan::Line gives it; a line beyond the bound of the
// readers is refused.
int ReadLine(NNumRead::FileScan& in, std::string* s)
{
    const int r = in.Line(s);
    if (r == -2)
        throw BadData("line longer than " + strg(mystd::max_line) + " characters");
    return r;
}

// The tab form of a coordinate (name, tab, unit) into *c, from the a01 line
// lin. A second tab or another control character could not have been
// written by the a01 writer and would be lost or carried into a writer that
// cannot hold it: the file is refused.
void LoadCoord(CCoord* c, const std::string& text, const std::string& lin)
{
    std::string rest = text;
    const size_t tab = rest.find('\t');
    if (tab != std::string::npos)
        rest.erase(tab, 1);
    if (mystd::has_control(rest)) {
        const size_t shown = 100;
        throw BadData("! tab or control character in name or unit [" + mystd::visible(lin.substr(0, shown)) +
                      (lin.size() > shown ? "..." : "") + "]\n");
    }
    c->load(text);
}

void ReadScan01(NNumRead::FileScan& in, CScan* sout, int nz)
{
    sout->Clear();
    char lab[4];
    unsigned m = 0;
    int r = HeadLine(in, lab, &m);
    if (r < 2)
        throw BadData("expecting Z head line, found " + strg(r) + " entries\n");
    if (Label(lab) != "Z   ")
        throw BadData("found [" + Label(lab) + "] in Z head line\n");
    if (static_cast<long long>(m) != nz)
        throw BadData("found " + strg(m) + " Z entries, expecting " + strg(nz) + "\n");
    // Each conversion skips the white space before it, so the skipping that
    // the formats' blanks and line ends ask for is left to the next one and,
    // after the last, done once.
    for (unsigned k = 0; k < m; ++k) {
        double v;
        r = in.Double(&v);
        if (r != 1)
            throw BadData("expecting z value, found " + strg(r) + " entries\n");
        sout->z.push_back(v);
    }
    in.SkipSpace();
    unsigned n = 0;
    r = HeadLine(in, lab, &n);
    if (r < 2)
        throw BadData("expecting XY head line, found " + strg(r) + " entries\n");
    if (Label(lab) != "XY  ")
        throw BadData("found [" + Label(lab) + "] in XY head line\n");
    // Each point takes at least four bytes, so a count beyond what the file
    // can hold reserves no more than the file could fill.
    sout->y.reserve(static_cast<size_t>(std::min<unsigned long long>(n, in.Left() / 4 + 1)));
    for (unsigned i = 0; i < n; ++i) {
        double x, y;
        r = in.Double(&x);
        if (r == 1 && in.Double(&y) == 1)
            r = 2;
        if (r != 2)
            throw BadData("! expecting xy pair, found " + strg(r) + " entries\n");
        sout->push_back(x, y);
    }
    in.SkipSpace();
}

// The text after "rpa ": the value, right-aligned in 20 columns (wider when
// its text needs more), a blank and the coordinate's tab form. The value is
// read as one word, so that a wide value neither loses digits nor runs into
// the name; nan and inf, which the writer produces too, are read as well.
// 0, or nonzero when there is no value.
int ReadParam(const std::string& v, CParam* p, const std::string& lin)
{
    const size_t b = v.find_first_not_of(" \t");
    if (b == std::string::npos || b >= 20)
        return -9;
    size_t e = v.find_first_of(" \t", b);
    if (e == std::string::npos)
        e = v.size();
    const std::string word = v.substr(b, e - b);
    double d;
    const size_t s = (word[0] == '+' || word[0] == '-') ? 1 : 0;
    const char l = s < word.size() ? word[s] : '\0';
    if (l == 'n' || l == 'N' || l == 'i' || l == 'I') {
        if (!NNumRead::ScanfDouble(word.data(), word.data() + word.size(), &d).ok)
            return -9;
    } else if (const int ret = mystd::any2dbl(word, &d)) {
        return ret;
    }
    p->val = d;
    const size_t c = std::max<size_t>(21, e + 1);
    LoadCoord(&p->Co, v.size() > c ? v.substr(c) : std::string(), lin);
    return 0;
}

void Read01(NNumRead::FileScan& in, const std::string& flong)
{
    const std::string fshort = ShortName(flong);
    COld f;
    f.name = fshort;
    std::string lin;

    if (ReadLine(in, &lin) < 1)
        throw BadData("file empty or starting with empty line");
    if (lin != "ASCII-01 KMo")
        throw BadData(".a01 file starts with illegal header [" + lin + "]");

    if (ReadLine(in, &lin) < 1 || lin.size() < 5 || lin.compare(0, 4, "typ "))
        throw BadData("no valid typ line");
    const std::string typ = lin.substr(4);
    if (typ == "C")
        throw BadData("! reading curve files not implemented");
    if (typ != "D")
        throw BadData("! invalid type [" + typ + "]");

    CScan sc;
    for (;;) {
        if (ReadLine(in, &lin) == -1)
            throw BadData("unexpected end-of-file");
        if (lin == "eof")
            break;
        if (lin.size() <= 3)
            throw BadData("incomplete line");
        const std::string key = lin.substr(0, 4);
        const std::string val = lin.substr(4);
        if (key == "fil ") {
            if (val != fshort)
                std::printf("warning: file %s renamed from %s\n", fshort.c_str(), val.c_str());
            f.name = fshort;
        } else if (key == "doc ") {
            f.lDoc.push_back(val);
        } else if (key == "x   ") {
            LoadCoord(&f.xco, val, lin);
        } else if (key == "y   ") {
            LoadCoord(&f.yco, val, lin);
        } else if (lin[0] == 'z') {
            // The index is read as a whole number (the writer's "z%-2u "
            // makes labels longer than four characters from index 100 on);
            // the coordinate starts at column 4, or after the blank that
            // follows a longer index.
            unsigned iz = 0;
            const char* b = lin.data() + 1;
            const char* e = lin.data() + lin.size();
            b = NNumRead::SkipSpace(b, e);
            // the number begins within the label's three characters
            const NNumRead::Conv c =
                b < lin.data() + 4 ? NNumRead::ScanfUnsigned(b, e, &iz) : NNumRead::Conv{b, false};
            if (!c.ok)
                throw BadData("z coordinates must be numbered");
            if (iz != f.nZ())
                throw BadData("z coordinates must be sorted");
            // The scans read so far hold one z value per z coordinate
            // known then: a later z coordinate would leave them short.
            if (f.nScan() > 0)
                throw BadData("z coordinates must precede the scans");
            size_t at = static_cast<size_t>(c.stop - lin.data());
            if (at >= 4 && at < lin.size() && lin[at] == ' ')
                ++at;
            at = std::max<size_t>(at, 4);
            f.ZCo.emplace_back();
            LoadCoord(&f.ZCo.back(), at < lin.size() ? lin.substr(at) : std::string(), lin);
        } else if (key == "rpa ") {
            f.RPar.emplace_back();
            if (ReadParam(val, &f.RPar.back(), lin))
                throw BadData("! invalid rpa line\n");
        } else if (key == "#j  ") {
            unsigned nj;
            if (!NNumRead::TextScan(val).Unsigned(&nj))
                throw BadData("after key #j no no. of scans\n");
        } else if (key == "scn ") {
            unsigned label;
            if (NNumRead::TextScan(val).Unsigned(&label)) {
                if (label != f.nScan())
                    std::printf("warning: scan %u has label %u\n", f.nScan(), label);
            } else {
                std::printf("warning: number of scan not given\n");
            }
            ReadScan01(in, &sc, static_cast<int>(f.nZ()));
            f.VS.push_back(std::move(sc));
        } else {
            throw BadData("! Unexpected key [" + key + "]\n");
        }
    }
    if (CEle* e = NOlm::OloAdd(std::move(f)))
        e->P()->as_on_disk = true;
}

// ---------------------------------------------------------------------------
// i96

bool Begins(const std::string& s, const char* head) { return s.compare(0, std::strlen(head), head) == 0; }

// Column text from `from` on, at most n characters ("" beyond the end).
std::string Cols(const std::string& s, size_t from, size_t n = std::string::npos)
{
    return from < s.size() ? s.substr(from, n) : std::string();
}

// A name and unit cut from the columns of an i96 line; what holds a tab or
// another control character is refused (what names the line).
CCoord Named(std::string name, std::string unit, const char* what)
{
    if (mystd::has_control(name) || mystd::has_control(unit))
        throw BadData(std::string("tab or control character in ") + what);
    return CCoord(std::move(name), std::move(unit));
}

// The reading of an i96 file, one member per block of the format; each
// throws BadData with the reason where its block is not as the format has
// it. Blocks 2 to 6 end with an "&eob" line, block 7 holds the spectra.
class I96Reader {
  public:
    explicit I96Reader(NNumRead::FileScan& in) : in_(in) {}

    void Read(const std::string& flong)
    {
        const std::string fshort = ShortName(flong);
        f_.name = fshort;
        Header();
        Names(fshort);
        FitSettings();
        Parameters();
        Coordinates();
        TextLines();
        Spectra();
        if (CEle* e = NOlm::OloAdd(std::move(f_)))
            e->P()->as_on_disk = true;
    }

  private:
    NNumRead::FileScan& in_;
    COld f_;
    std::string lin_;
    int r_ = 0;

    // Reads the next line; true when it is not empty, at least `min` long
    // and begins with head.
    bool Next(size_t min, const char* head)
    {
        r_ = ReadLine(in_, &lin_);
        return r_ >= 1 && lin_.size() >= min && Begins(lin_, head);
    }

    // line 1
    void Header()
    {
        if (ReadLine(in_, &lin_) < 1)
            throw BadData("file empty or starting with empty line");
        if (lin_ != "ASCII-96")
            throw BadData(".i96 file starts with illegal header [" + lin_ + "]");
    }

    // block 2: file name, title, doc lines
    void Names(const std::string& fshort)
    {
        if (!Next(9, "(a24,a56)"))
            throw BadData("no valid intro to block 2");
        if (!Next(24, "fil"))
            throw BadData("tag 'fil' not found in block 2");
        const std::string stored = Cols(lin_, 24);
        if (stored != fshort)
            std::printf("warning: file '%s' renamed from '%s'\n", fshort.c_str(), stored.c_str());
        if (!Next(24, "tit"))
            throw BadData("tag 'tit' not found in block 2");
        f_.lDoc.push_back(Cols(lin_, 24));
        while (Next(24, "doc"))
            f_.lDoc.push_back(Cols(lin_, 24));
        if (r_ < 1 || !Begins(lin_, "dir"))
            throw BadData("tag 'dir' not found in block 2");
        if (!Next(6, "&eob 2"))
            throw BadData("no valid eob 2");
    }

    // block 3: fit settings, not used
    void FitSettings()
    {
        if (!Next(9, "(a24,i16)"))
            throw BadData("no valid intro to block 3");
        if (!Next(24, "?cu"))
            throw BadData("entry ?cu not found in block 3");
        if (!Next(24, "@fixed"))
            throw BadData("entry '@fixed' not found in block 3");
        while (ReadLine(in_, &lin_) >= 1 && !(lin_.size() >= 6 && Begins(lin_, "&eob 3")))
            ;
    }

    // block 4: numeric parameters
    void Parameters()
    {
        if (!Next(16, "(a24,a24,g20.10)"))
            throw BadData(r_ < 1 ? "missed &eob 3" : "no valid intro to block 4");
        while ((r_ = ReadLine(in_, &lin_)) >= 1 && lin_.size() >= 48 && !Begins(lin_, "&eob")) {
            double v;
            if (!NNumRead::TextScan(std::string_view(lin_).substr(48)).Double(&v))
                throw BadData("no real value in rpar line");
            f_.RPar.emplace_back(Named(lin_.substr(0, 24), lin_.substr(24, 24), "rpar line"), v);
        }
        if (r_ < 1 || !Begins(lin_, "&eob 4"))
            throw BadData("no valid eob 4");
    }

    // block 5: coordinates
    void Coordinates()
    {
        if (!Next(9, "(a4,a24,a24)"))
            throw BadData("no valid intro to block 5");
        if (!Next(28, "x"))
            throw BadData("no x coordinate");
        f_.xco = Named(lin_.substr(4, 24), Cols(lin_, 28, 24), "x coordinate");
        if (!Next(28, "y"))
            throw BadData("no y coordinate");
        f_.yco = Named(lin_.substr(4, 24), Cols(lin_, 28, 24), "y coordinate");
        if (!Next(28, "z"))
            throw BadData("no z coordinate");
        f_.ZCo.push_back(Named(lin_.substr(4, 24), Cols(lin_, 28, 24), "z coordinate"));
        if (!Next(6, "&eob 5"))
            throw BadData("no valid eob 5");
    }

    // block 6: text lines
    void TextLines()
    {
        if (!Next(5, "(a80)"))
            throw BadData("no valid intro to block 6");
        while ((r_ = ReadLine(in_, &lin_)) >= 1 && !Begins(lin_, "&eob 6"))
            f_.lDoc.push_back(lin_);
    }

    // block 7: the spectra
    void Spectra()
    {
        if (ReadLine(in_, &lin_) < 1)
            throw BadData("missed &eob 6");
        for (int k = 0; k < 2; ++k)
            if (ReadLine(in_, &lin_) < 1)
                throw BadData("no valid intro to block 7");
        int nspec = 0, second;
        {
            if (ReadLine(in_, &lin_) < 1)
                throw BadData("no nspec or 2nd arg in intro to block 7");
            NNumRead::TextScan c(lin_);
            if (!c.Int(&nspec) || !c.Int(&second))
                throw BadData("no nspec or 2nd arg in intro to block 7");
        }
        CScan sc;
        for (long long k = 1; k <= nspec; ++k) {
            int num;
            if (!Next(10, "&spectrum") || !NNumRead::TextScan(std::string_view(lin_).substr(10)).Int(&num) ||
                num != k)
                throw BadData("no valid intro to spectrum");
            int npts;
            double z;
            {
                if (ReadLine(in_, &lin_) < 1)
                    throw BadData("no valid header in spectrum");
                NNumRead::TextScan h(lin_);
                if (!h.Int(&npts) || !h.Double(&z))
                    throw BadData("no valid header in spectrum");
            }
            sc.Clear();
            sc.z.push_back(z);
            for (long long i = 0; i < npts; ++i) {
                double x, y, w;
                if (ReadLine(in_, &lin_) < 1)
                    throw BadData("bad data line");
                NNumRead::TextScan d(lin_);
                if (!d.Double(&x) || !d.Double(&y) || !d.Double(&w))
                    throw BadData("bad data line");
                sc.push_back(x, y);
            }
            f_.VS.push_back(std::move(sc));
        }
    }
};

} // namespace

// ---------------------------------------------------------------------------

namespace NFileIO {

void Load_01(FILE* F_in, std::string flong)
{
    NNumRead::FileScan in(F_in, mystd::max_line);
    Read01(in, flong);
}

void LoadScan_01(FILE* F_in, CScan* sout, int nz)
{
    NNumRead::FileScan in(F_in, mystd::max_line);
    ReadScan01(in, sout, nz);
}

void Load_96(FILE* F_in, std::string flong)
{
    NNumRead::FileScan in(F_in, mystd::max_line);
    I96Reader(in).Read(flong);
}

void Load_08(FILE* F_in, std::string)
{
    std::memset(&NYin::parser, 0, sizeof NYin::parser);
    std::memset(&NYin::input_event, 0, sizeof NYin::input_event);
    if (!yaml_parser_initialize(&NYin::parser)) {
        std::fflush(stdout);
        std::fprintf(stderr, "Could not initialize the parser object\n");
        return;
    }
    yaml_parser_set_input_file(&NYin::parser, F_in);
    yinparse(nullptr);
    yaml_event_delete(&NYin::input_event);
    yaml_parser_delete(&NYin::parser);
    std::memset(&NYin::input_event, 0, sizeof NYin::input_event);
}

} // namespace NFileIO

namespace NFile {

void Load()
{
    const std::string word = wask("Load file(s)");
    std::vector<std::string> flong;
    if (mystd::glob_file_list(word, "", "y08", &flong, nullptr) <= 0) {
        std::printf("files %s not found\n", word.c_str());
        return;
    }
    for (const std::string& name : flong) {
        mystd::FilePtr F;
        try {
            // A fifo or a device is refused without waiting on it.
            std::string why;
            F.reset(mystd::fopen_regular(name, &why));
            if (!F)
                throw BadInput("cannot open file " + name +
                               (why == mystd::not_regular ? ": " + why : std::string()));
            std::printf(".. loading file %s\n", name.c_str());
            std::string ext;
            mystd::fname_divide(name, nullptr, nullptr, &ext);
            if (ext == "y08")
                NFileIO::Load_08(F.get(), name);
            else if (ext == "a01")
                NFileIO::Load_01(F.get(), name);
            else if (ext == "i96")
                NFileIO::Load_96(F.get(), name);
            else
                throw BadInput("unknown file extension [" + ext + "]");
        } catch (const std::exception& ex) {
            std::printf("DEBUG: catched locally\n");
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", ex.what());
            std::fflush(stderr);
        }
    }
    std::fflush(stdout);
}

} // namespace NFile
