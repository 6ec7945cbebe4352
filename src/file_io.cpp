// Loading the program's own data files: the command "fl", the readers of
// a01 and i96, and the structure check of y08.
//
// The a01 and i96 readers take the file through one buffered reader that
// fetches it in large chunks and reads numbers with std::from_chars, so that
// loading stays linear in the file's size. What it accepts is what the C
// library's formatted input ("%lg", "%u", "%i", "%4c") accepts, including its
// odd corners, so that files load the same as they always did.
#include "file_io.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "asi.h"
#include "myexception.h"
#include "mystd.h"
#include "olm.h"
#include "scan.h"

#include "yin.tab.hpp"

namespace {

// ---------------------------------------------------------------------------
// Numbers as the C library's formatted input reads them.

// A blank, tab, line end, vertical tab, form feed or carriage return: the
// last five are the codes 9 to 13.
bool IsSpace(char c)
{
    return c == ' ' || static_cast<unsigned char>(c - '\t') < 5;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsXDigit(char c)
{
    const char l = Lower(c);
    return IsDigit(c) || (l >= 'a' && l <= 'f');
}

// Whether [p, e) begins with word, compared without case.
bool BeginsNoCase(const char* p, const char* e, const char* word)
{
    for (; *word; ++p, ++word)
        if (p == e || Lower(*p) != *word)
            return false;
    return true;
}

// The outcome of one conversion: `stop` is where reading stopped (the
// characters up to it are consumed), `ok` whether a value was converted.
struct Conv {
    const char* stop;
    bool ok;
};

// The value of the characters [b, q) that the floating-point conversion
// collected: the longest prefix that is a number, as strtod takes it.
bool FloatValue(const char* b, const char* q, bool hex, double* v)
{
    double d = 0;
    const char* from = hex ? b + 2 : b;
    const auto r = std::from_chars(from, q, d, hex ? std::chars_format::hex : std::chars_format::general);
    if (r.ec == std::errc::invalid_argument) {
        if (!hex)
            return false;
        d = 0;  // "0x" followed by no number: strtod takes the 0
    } else if (r.ec == std::errc::result_out_of_range) {
        d = std::strtod(std::string(b, q).c_str(), nullptr);  // +-inf, 0 or a subnormal
    }
    *v = d;
    return true;
}

// "%lg" on [p, e), where p is the first character after the blanks. Takes the
// characters the way glibc does: a sign, then "nan", "inf" or "infinity"
// (any case), or a decimal or "0x" hexadecimal number with an optional
// exponent; an exponent letter or sign that no digit follows is taken too
// and ignored (so "1e" reads 1).
Conv ScanDouble(const char* p, const char* e, double* v)
{
    bool neg = false;
    if (p < e && (*p == '+' || *p == '-')) {
        neg = *p == '-';
        if (++p == e)
            return {p, false};
    }
    double d;
    const char l = Lower(*p);
    if (l == 'n') {
        if (!BeginsNoCase(p, e, "nan"))
            return {p, false};
        p += 3;
        d = std::nan("");
    } else if (l == 'i') {
        if (!BeginsNoCase(p, e, "inf"))
            return {p, false};
        p += 3;
        if (p < e && Lower(*p) == 'i') {
            if (!BeginsNoCase(p, e, "inity"))
                return {p, false};
            p += 5;
        }
        d = HUGE_VAL;
    } else {
        const char* b = p;
        bool hex = false, got_digit = false, got_dot = false, got_e = false;
        char exp_char = 'e';
        if (*p == '0') {
            ++p;
            if (p < e && Lower(*p) == 'x') {
                ++p;
                hex = true;
                exp_char = 'p';
            } else {
                got_digit = true;
            }
        }
        for (; p < e; ++p) {
            const char c = *p;
            if (IsDigit(c) || (hex && !got_e && IsXDigit(c)))
                got_digit = true;
            else if (got_e && Lower(p[-1]) == exp_char && (c == '-' || c == '+'))
                ;
            else if (got_digit && !got_e && Lower(c) == exp_char)
                got_e = got_dot = true;
            else if (!got_dot && c == '.')
                got_dot = true;
            else
                break;
        }
        if (p == b || (hex && p - b == 2) || !FloatValue(b, p, hex, &d))
            return {p, false};
    }
    *v = neg ? -d : d;
    return {p, true};
}

// The digits of an integer conversion at [p, e) in base 8, 10 or 16, as
// strtoull takes them (saturating at the largest value).
Conv Digits(const char* p, const char* e, int base, unsigned long long* v, bool* over)
{
    const char* b = p;
    unsigned long long acc = 0;
    *over = false;
    for (; p < e; ++p) {
        int dig;
        if (IsDigit(*p))
            dig = *p - '0';
        else if (base == 16 && IsXDigit(*p))
            dig = Lower(*p) - 'a' + 10;
        else
            break;
        if (dig >= base)
            break;
        if (acc > (ULLONG_MAX - static_cast<unsigned>(dig)) / static_cast<unsigned>(base))
            *over = true;
        else
            acc = acc * static_cast<unsigned>(base) + static_cast<unsigned>(dig);
    }
    *v = acc;
    return {p, p != b};
}

// "%u" on [p, e), p after the blanks: an optional sign and decimal digits;
// the value as strtoul gives it, cut to unsigned (so -1 is 4294967295).
Conv ScanUnsigned(const char* p, const char* e, unsigned* v)
{
    bool neg = false;
    if (p < e && (*p == '+' || *p == '-')) {
        neg = *p == '-';
        ++p;
    }
    unsigned long long acc;
    bool over;
    const Conv c = Digits(p, e, 10, &acc, &over);
    if (!c.ok)
        return c;
    if (over)
        acc = ULLONG_MAX;
    else if (neg)
        acc = 0ULL - acc;
    *v = static_cast<unsigned>(acc);
    return c;
}

// "%i" on [p, e), p after the blanks: an optional sign, then "0x" and
// hexadecimal digits, a 0 and octal digits, or decimal digits; the value as
// strtol gives it (saturating), cut to int.
Conv ScanInt(const char* p, const char* e, int* v)
{
    bool neg = false;
    if (p < e && (*p == '+' || *p == '-')) {
        neg = *p == '-';
        ++p;
    }
    int base = 10;
    const char* digits = p;
    if (p < e && *p == '0') {
        if (p + 1 < e && Lower(p[1]) == 'x') {
            base = 16;
            digits = p + 2;
        } else {
            base = 8;
        }
    }
    unsigned long long acc;
    bool over;
    Conv c = Digits(digits, e, base, &acc, &over);
    if (!c.ok) {
        if (base != 16)
            return c;
        c = {digits, true};  // "0x" without digits reads 0
        acc = 0;
    }
    long long s;
    if (over || acc > static_cast<unsigned long long>(LLONG_MAX))
        s = neg ? LLONG_MIN : LLONG_MAX;
    else
        s = neg ? -static_cast<long long>(acc) : static_cast<long long>(acc);
    *v = static_cast<int>(static_cast<unsigned long long>(s) & 0xffffffffULL);
    return c;
}

// Formatted reading of a text in memory, as sscanf does it. Each conversion
// skips the blanks before it; it fails at the end of the text or on a
// character that does not begin its kind of number.
class TextScan {
  public:
    explicit TextScan(std::string_view s) : p_(s.data()), e_(s.data() + s.size()) {}

    bool Double(double* v) { return Take(ScanDouble, v); }
    bool Int(int* v) { return Take(ScanInt, v); }
    bool Unsigned(unsigned* v) { return Take(ScanUnsigned, v); }

  private:
    template <class F, class T>
    bool Take(F scan, T* v)
    {
        while (p_ < e_ && IsSpace(*p_))
            ++p_;
        if (p_ == e_)
            return false;
        const Conv c = scan(p_, e_, v);
        p_ = c.stop;
        return c.ok;
    }

    const char* p_;
    const char* e_;
};

// ---------------------------------------------------------------------------
// The open file, read in large chunks.
//
// Line reads behave as mystd::freadln, the conversions as fscanf's. When the
// file can seek, its position is set back to just after what was read when
// the reader goes, so that a caller sees the file as if read by stdio.
class Reader {
  public:
    explicit Reader(FILE* f) : f_(f)
    {
        start_ = std::ftell(f_);
        struct stat st;
        if (start_ >= 0 && fstat(fileno(f_), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > start_)
            left_ = static_cast<unsigned long long>(st.st_size - start_);
    }
    ~Reader()
    {
        if (start_ >= 0)
            std::fseek(f_, start_ + static_cast<long>(base_ + pos_), SEEK_SET);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // One line into *s without its newline: its length, or -1 at the end of
    // input (*s then holds an unterminated last line).
    int Line(std::string* s)
    {
        s->clear();
        for (;;) {
            if (pos_ == len_ && !Fill(1))
                return -1;
            const char* b = buf_.data() + pos_;
            const void* nl = std::memchr(b, '\n', len_ - pos_);
            if (nl) {
                const size_t n = static_cast<const char*>(nl) - b;
                s->append(b, n);
                pos_ += n + 1;
                return static_cast<int>(std::min<size_t>(s->size(), INT_MAX));
            }
            s->append(b, len_ - pos_);
            pos_ = len_;
        }
    }

    // Skips white space; false at the end of input.
    bool SkipSpace()
    {
        for (;;) {
            const char* b = buf_.data();
            const char* p = b + pos_;
            const char* e = b + len_;
            while (p < e && IsSpace(*p))
                ++p;
            pos_ = static_cast<size_t>(p - b);
            if (pos_ < len_)
                return true;
            if (!Fill(1))
                return false;
        }
    }

    // "%4c": four characters, blanks and line ends included. 1 when at least
    // one was there (the C library counts a label cut short by the end of
    // input as read), -1 at the end of input.
    int Chars4(char lab[4])
    {
        Fill(4);
        if (pos_ == len_)
            return -1;
        const size_t n = std::min<size_t>(4, len_ - pos_);
        std::memset(lab, 0, 4);
        std::memcpy(lab, buf_.data() + pos_, n);
        pos_ += n;
        return 1;
    }

    // A conversion after skipping white space: 1 read, 0 no number there,
    // -1 end of input first.
    int Double(double* v) { return Take(ScanDouble, v); }
    int Unsigned(unsigned* v) { return Take(ScanUnsigned, v); }

    // Bytes of the file not read yet, when known (else 0).
    unsigned long long Left() const
    {
        const unsigned long long used = base_ + pos_;
        return left_ > used ? left_ - used : 0;
    }

  private:
    // The common case first: a plain decimal number followed by white space
    // is read the same by from_chars as by the C library.
    bool Plain(double* v)
    {
        const char* b = buf_.data() + pos_;
        const char* e = buf_.data() + len_;
        const char* d = (*b == '-' && b + 1 < e) ? b + 1 : b;
        if (!(IsDigit(*d) || *d == '.'))
            return false;
        const auto r = std::from_chars(b, e, *v);
        if (r.ec != std::errc() || r.ptr == e || !IsSpace(*r.ptr))
            return false;
        pos_ += r.ptr - b;
        return true;
    }
    bool Plain(unsigned*) { return false; }

    template <class F, class T>
    int Take(F scan, T* v)
    {
        if (!SkipSpace())
            return -1;
        if (Plain(v))
            return 1;
        for (;;) {
            const char* b = buf_.data() + pos_;
            const char* e = buf_.data() + len_;
            const Conv c = scan(b, e, v);
            // A number that runs into the end of the buffer may go on in the
            // next chunk: fetch more and read it again.
            if (c.stop == e && !eof_) {
                Fill(2 * (len_ - pos_) + kChunk);
                continue;
            }
            pos_ += c.stop - b;
            return c.ok ? 1 : 0;
        }
    }

    // Tries to have at least need unread bytes in the buffer; false when the
    // file ends before.
    bool Fill(size_t need)
    {
        while (len_ - pos_ < need && !eof_) {
            if (pos_ > 0) {
                std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
                base_ += pos_;
                len_ -= pos_;
                pos_ = 0;
            }
            if (buf_.size() < std::max(need, kChunk))
                buf_.resize(std::max({need, kChunk, 2 * buf_.size()}));
            const size_t n = std::fread(buf_.data() + len_, 1, buf_.size() - len_, f_);
            if (n == 0)
                eof_ = true;
            len_ += n;
        }
        return len_ - pos_ >= need;
    }

    static constexpr size_t kChunk = size_t(1) << 20;

    FILE* f_;
    long start_ = -1;                 // file position when the reader was made
    unsigned long long left_ = 0;     // bytes from there to the end, when known
    std::vector<char> buf_;
    size_t pos_ = 0, len_ = 0;        // next byte, end of the bytes held
    unsigned long long base_ = 0;     // bytes dropped from the front of buf_
    bool eof_ = false;
};

// ---------------------------------------------------------------------------
// a01

std::string ShortName(const std::string& flong)
{
    std::string fshort;
    mystd::fname_divide(flong, nullptr, &fshort, nullptr);
    return fshort;
}

// "%4c%u\n" of a scan's head line. Result as fscanf's.
int HeadLine(Reader& in, char lab[4], unsigned* n)
{
    int r = in.Chars4(lab);
    if (r < 1)
        return r;
    if (in.Unsigned(n) == 1) {
        ++r;
        in.SkipSpace();
    }
    return r;
}

std::string Label(const char lab[4]) { return std::string(lab, 4); }

void ReadScan01(Reader& in, CScan* sout, int nz)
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
int ReadParam(const std::string& v, CParam* p)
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
    const char l = s < word.size() ? Lower(word[s]) : '\0';
    if (l == 'n' || l == 'i') {
        if (!ScanDouble(word.data(), word.data() + word.size(), &d).ok)
            return -9;
    } else if (const int ret = mystd::any2dbl(word, &d)) {
        return ret;
    }
    p->val = d;
    const size_t c = std::max<size_t>(21, e + 1);
    p->Co.load(v.size() > c ? v.substr(c) : std::string());
    return 0;
}

void Read01(Reader& in, const std::string& flong)
{
    const std::string fshort = ShortName(flong);
    COld f;
    f.name = fshort;
    std::string lin;

    if (in.Line(&lin) < 1)
        throw BadData("file empty or starting with empty line");
    if (lin != "ASCII-01 KMo")
        throw BadData(".a01 file starts with illegal header [" + lin + "]");

    if (in.Line(&lin) < 1 || lin.size() < 5 || lin.compare(0, 4, "typ "))
        throw BadData("no valid typ line");
    const std::string typ = lin.substr(4);
    if (typ == "C")
        throw BadData("! reading curve files not implemented");
    if (typ != "D")
        throw BadData("! invalid type [" + typ + "]");

    CScan sc;
    for (;;) {
        if (in.Line(&lin) == -1)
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
            f.xco.load(val);
        } else if (key == "y   ") {
            f.yco.load(val);
        } else if (lin[0] == 'z') {
            // The index is read as a whole number (the writer's "z%-2u "
            // makes labels longer than four characters from index 100 on);
            // the coordinate starts at column 4, or after the blank that
            // follows a longer index.
            unsigned iz = 0;
            const char* b = lin.data() + 1;
            const char* e = lin.data() + lin.size();
            while (b < e && IsSpace(*b))
                ++b;
            // the number begins within the label's three characters
            const Conv c = b < lin.data() + 4 ? ScanUnsigned(b, e, &iz) : Conv{b, false};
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
            f.ZCo.back().load(at < lin.size() ? lin.substr(at) : std::string());
        } else if (key == "rpa ") {
            f.RPar.emplace_back();
            if (ReadParam(val, &f.RPar.back()))
                throw BadData("! invalid rpa line\n");
        } else if (key == "#j  ") {
            unsigned nj;
            if (!TextScan(val).Unsigned(&nj))
                throw BadData("after key #j no no. of scans\n");
        } else if (key == "scn ") {
            unsigned label;
            if (TextScan(val).Unsigned(&label)) {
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
    if (CEle* e = NOlm::OloAdd(&f))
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

void Read96(Reader& in, const std::string& flong)
{
    const std::string fshort = ShortName(flong);
    COld f;
    f.name = fshort;
    std::string lin;
    int r;
    // Reads the next line; true when it is not empty, at least `min` long and
    // begins with head.
    auto next = [&](size_t min, const char* head) {
        r = in.Line(&lin);
        return r >= 1 && lin.size() >= min && Begins(lin, head);
    };

    // line 1
    if (in.Line(&lin) < 1)
        throw BadData("file empty or starting with empty line");
    if (lin != "ASCII-96")
        throw BadData(".i96 file starts with illegal header [" + lin + "]");

    // block 2: file name, title, doc lines
    if (!next(9, "(a24,a56)"))
        throw BadData("no valid intro to block 2");
    if (!next(24, "fil"))
        throw BadData("tag 'fil' not found in block 2");
    const std::string stored = Cols(lin, 24);
    if (stored != fshort)
        std::printf("warning: file '%s' renamed from '%s'\n", fshort.c_str(), stored.c_str());
    if (!next(24, "tit"))
        throw BadData("tag 'tit' not found in block 2");
    f.lDoc.push_back(Cols(lin, 24));
    while (next(24, "doc"))
        f.lDoc.push_back(Cols(lin, 24));
    if (r < 1 || !Begins(lin, "dir"))
        throw BadData("tag 'dir' not found in block 2");
    if (!next(6, "&eob 2"))
        throw BadData("no valid eob 2");

    // block 3: fit settings, not used
    if (!next(9, "(a24,i16)"))
        throw BadData("no valid intro to block 3");
    if (!next(24, "?cu"))
        throw BadData("entry ?cu not found in block 3");
    if (!next(24, "@fixed"))
        throw BadData("entry '@fixed' not found in block 3");
    while (in.Line(&lin) >= 1 && !(lin.size() >= 6 && Begins(lin, "&eob 3")))
        ;

    // block 4: numeric parameters
    if (!next(16, "(a24,a24,g20.10)"))
        throw BadData(r < 1 ? "missed &eob 3" : "no valid intro to block 4");
    while ((r = in.Line(&lin)) >= 1 && lin.size() >= 48 && !Begins(lin, "&eob")) {
        double v;
        if (!TextScan(std::string_view(lin).substr(48)).Double(&v))
            throw BadData("no real value in rpar line");
        f.RPar.emplace_back(lin.substr(0, 24), lin.substr(24, 24), v);
    }
    if (r < 1 || !Begins(lin, "&eob 4"))
        throw BadData("no valid eob 4");

    // block 5: coordinates
    if (!next(9, "(a4,a24,a24)"))
        throw BadData("no valid intro to block 5");
    if (!next(28, "x"))
        throw BadData("no x coordinate");
    f.xco = CCoord(lin.substr(4, 24), Cols(lin, 28, 24));
    if (!next(28, "y"))
        throw BadData("no y coordinate");
    f.yco = CCoord(lin.substr(4, 24), Cols(lin, 28, 24));
    if (!next(28, "z"))
        throw BadData("no z coordinate");
    f.ZCo.emplace_back(lin.substr(4, 24), Cols(lin, 28, 24));
    if (!next(6, "&eob 5"))
        throw BadData("no valid eob 5");

    // block 6: text lines
    if (!next(5, "(a80)"))
        throw BadData("no valid intro to block 6");
    while ((r = in.Line(&lin)) >= 1 && !Begins(lin, "&eob 6"))
        f.lDoc.push_back(lin);

    // block 7: the spectra
    if (in.Line(&lin) < 1)
        throw BadData("missed &eob 6");
    for (int k = 0; k < 2; ++k)
        if (in.Line(&lin) < 1)
            throw BadData("no valid intro to block 7");
    int nspec = 0, second;
    {
        if (in.Line(&lin) < 1)
            throw BadData("no nspec or 2nd arg in intro to block 7");
        TextScan c(lin);
        if (!c.Int(&nspec) || !c.Int(&second))
            throw BadData("no nspec or 2nd arg in intro to block 7");
    }
    CScan sc;
    for (long long k = 1; k <= nspec; ++k) {
        int num;
        if (!next(10, "&spectrum") || !TextScan(std::string_view(lin).substr(10)).Int(&num) || num != k)
            throw BadData("no valid intro to spectrum");
        int npts;
        double z;
        {
            if (in.Line(&lin) < 1)
                throw BadData("no valid header in spectrum");
            TextScan h(lin);
            if (!h.Int(&npts) || !h.Double(&z))
                throw BadData("no valid header in spectrum");
        }
        sc.Clear();
        sc.z.push_back(z);
        for (long long i = 0; i < npts; ++i) {
            double x, y, w;
            if (in.Line(&lin) < 1)
                throw BadData("bad data line");
            TextScan d(lin);
            if (!d.Double(&x) || !d.Double(&y) || !d.Double(&w))
                throw BadData("bad data line");
            sc.push_back(x, y);
        }
        f.VS.push_back(std::move(sc));
    }
    if (CEle* e = NOlm::OloAdd(&f))
        e->P()->as_on_disk = true;
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

// ---------------------------------------------------------------------------

namespace NFileIO {

void Load_01(FILE* F_in, std::string flong)
{
    Reader in(F_in);
    Read01(in, flong);
}

void LoadScan_01(FILE* F_in, CScan* sout, int nz)
{
    Reader in(F_in);
    ReadScan01(in, sout, nz);
}

void Load_96(FILE* F_in, std::string flong)
{
    Reader in(F_in);
    Read96(in, flong);
}

void Load_08(FILE* F_in, std::string)
{
    std::memset(&NYin::parser, 0, sizeof NYin::parser);
    std::memset(&NYin::input_event, 0, sizeof NYin::input_event);
    if (!yaml_parser_initialize(&NYin::parser)) {
        std::fflush(stdout);
        std::fputs("Could not initialize the parser object\n", stderr);
        return;
    }
    yaml_parser_set_input_file(&NYin::parser, F_in);
    yinparse(nullptr);
    yaml_event_delete(&NYin::input_event);
    yaml_parser_delete(&NYin::parser);
    std::memset(&NYin::input_event, 0, sizeof NYin::input_event);
}

}  // namespace NFileIO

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
        std::unique_ptr<FILE, FileCloser> F;
        try {
            F.reset(std::fopen(name.c_str(), "r"));
            if (!F)
                throw BadInput("cannot open file " + name);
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

}  // namespace NFile
