// Text, number, file-name and time utilities.
#include "mystd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <glob.h>
#include <sys/time.h>

#include "numread.h"

namespace {

// The text snprintf wrote into buf (n is its result).
std::string printed(const char* buf, int n, std::size_t size)
{
    // snprintf returns the length the whole text would need, which may exceed the buffer, so the
    // copy stops at size - 1, where the terminating zero is. An error (negative n) gives an empty
    // string.
    return std::string(buf, n < 0 ? 0 : std::min<std::size_t>(n, size - 1));
}

// m * 10^-e, exact where the power of ten is exact.
double scale_m(double m, long long e)
{
    static constexpr double exact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (m == 0 || !std::isfinite(m))
        return m;
    for (; e > 22; e -= 22)
        if ((m /= 1e22) == 0)
            return m;
    for (; e < -22; e += 22)
        if (!std::isfinite(m *= 1e22))
            return m;
    return e >= 0 ? m / exact[e] : m * exact[-e];
}

bool blank_or_tab(char c) { return c == ' ' || c == '\t'; }

// The checks before a number is read from inp: 0 when it may be read, else
// the refusal (-1 empty, -2 a first character not among `starts`) after its
// message; what is the kind of number expected ("integer", "double").
int check_start(std::string_view inp, const char* what, const char* starts)
{
    if (inp.empty()) {
        std::printf("expecting %s, found empty input\n", what);
        return -1;
    }
    // strchr also finds the terminating zero of its string, so a zero byte as first character
    // needs its own test to be refused.
    if (!std::strchr(starts, inp[0]) || inp[0] == '\0') {
        // A string_view need not end in a zero byte, so the length is passed along with the
        // pointer.
        std::printf("expecting %s, found bad char[0] in [%.*s]\n", what, (int)inp.size(), inp.data());
        return -2;
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Value to text.

#define STRG_PRINTF(T, F)                                                                                    \
    std::string strg(const T& v)                                                                             \
    {                                                                                                        \
        char buf[64];                                                                                        \
        return printed(buf, std::snprintf(buf, sizeof buf, F, v), sizeof buf);                               \
    }
STRG_PRINTF(unsigned int, "%u")
STRG_PRINTF(int, "%d")
STRG_PRINTF(unsigned long, "%lu")
STRG_PRINTF(long, "%ld")
STRG_PRINTF(unsigned long long, "%llu")
STRG_PRINTF(long long, "%lld")
STRG_PRINTF(double, "%g")
#undef STRG_PRINTF
std::string strg(const bool& v) { return v ? "y" : "n"; }
std::string strg(const char& v) { return std::string(1, v); }
std::string strg(const std::string& v) { return v; }
// Building a std::string from a null pointer is undefined, so null is turned into an empty text
// here.
std::string strg(const char* v) { return v ? std::string(v) : std::string(); }

namespace mystd {

// ---------------------------------------------------------------------------
// Number parsing.

int any2int(std::string_view inp, int* val)
{
    if (const int refused = check_start(inp, "integer", "+-0123456789"))
        return refused;
    // The number is read into a local first, so that *val stays as it was when the reading fails.
    int v;
    if (NNumRead::ReadInt(inp.data(), inp.data() + inp.size(), &v) != NNumRead::IntRead::ok) {
        std::printf("expecting integer, sscanf failed\n");
        return -9;
    }
    *val = v;
    return 0;
}

int any2dbl(std::string_view inp, double* val)
{
    // The list admits .5, but a text such as nan or inf without a sign is refused here with -2.
    if (const int refused = check_start(inp, "double", "+-0123456789."))
        return refused;
    const char* end = inp.data() + inp.size();
    double m;
    const char* p = NNumRead::Strtod(inp.data(), end, &m);
    if (!p) {
        std::printf("expecting double, sscanf failed\n");
        return -9;
    }
    // The m must follow the number directly, and p < end has to be tested first because p may
    // stand at the end of the view.
    if (p < end && *p == 'm') {
        // An exponent that is there but does not fit an int makes the whole
        // number unreadable rather than silently wrong; a missing one leaves
        // the plain number (3m is 3).
        int e;
        switch (NNumRead::ReadInt(p + 1, end, &e)) {
        case NNumRead::IntRead::ok: m = scale_m(m, e); break;
        case NNumRead::IntRead::too_big: std::printf("expecting double, sscanf failed\n"); return -9;
        case NNumRead::IntRead::none: break;
        }
    }
    *val = m;
    return 0;
}

int str2vec(std::string_view inp, std::vector<double>* V, unsigned nmax, bool force)
{
    V->clear();
    std::string_view text = inp.substr(
        static_cast<std::size_t>(NNumRead::SkipSpace(inp.data(), inp.data() + inp.size()) - inp.data()));
    auto is_sep = [](char c) { return c == ',' || c == ' ' || c == '\t' || c == '\n'; };
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t stop = pos;
        while (stop < text.size() && !is_sep(text[stop]))
            ++stop;
        const char* b = text.data() + pos;
        const char* e = text.data() + stop;
        double v;
        const char* p = NNumRead::Strtod(b, e, &v);
        if (p && p == e) {
            V->push_back(v);
            if (nmax && V->size() >= nmax)
                return 0;
        } else if (force) {
            std::printf("! str2vec: invalid value [%.*s] at pos %zu in [%.*s]\n", (int)(stop - pos), b, pos,
                        (int)text.size(), text.data());
            return -1;
        }
        pos = stop;
        while (pos < text.size() && is_sep(text[pos]))
            ++pos;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Splitting.

void string_extract_line(std::string in, std::string* out1, std::string* out2)
{
    std::size_t nl = in.find('\n');
    if (nl == std::string::npos) {
        *out1 = std::move(in);
        out2->clear();
    } else {
        *out2 = in.substr(nl + 1);
        // Only the first newline splits, so out2 may hold further lines for the next call. The
        // tail is copied before this cut removes it.
        in.resize(nl);
        *out1 = std::move(in);
    }
}

void string_extract_word(std::string in, std::string* out1, std::string* out2)
{
    // A backquote counts only as the very first character. From "`a b` c" the word is "a b" and
    // the rest is "c".
    if (!in.empty() && in[0] == '`') {
        std::size_t close = in.find('`', 1);
        // Without a closing backquote everything after the opening one is the word, and nothing is
        // left over.
        if (close == std::string::npos) {
            *out1 = in.substr(1);
            out2->clear();
            return;
        }
        std::size_t rest = close + 1;
        while (rest < in.size() && blank_or_tab(in[rest]))
            ++rest;
        *out2 = in.substr(rest);
        *out1 = in.substr(1, close - 1);
        return;
    }
    std::size_t n = in.size();
    std::size_t i = 0;
    while (i < n && blank_or_tab(in[i]))
        ++i;
    // The word takes at least one character after the blanks, even a newline, so repeated calls on
    // the rest always advance. The min keeps j inside a text that is all blanks.
    std::size_t j = std::min(i + 1, n);
    while (j < n && !blank_or_tab(in[j]) && in[j] != '\n')
        ++j;
    std::size_t rest = j;
    // A newline is not skipped: "ab\ncd" gives "ab" and "\ncd". For " ab  cd" i is 1, j is 3 and
    // rest is 5, giving " ab" and "cd".
    while (rest < n && blank_or_tab(in[rest]))
        ++rest;
    *out2 = in.substr(rest);
    in.resize(j);
    *out1 = std::move(in);
}

// ---------------------------------------------------------------------------
// File names.

void fname_divide(std::string fname, std::string* fdir, std::string* fshort, std::string* fext)
{
    std::size_t slash = fname.rfind('/');
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = fname.rfind('.');
    // A dot in the directory part is no extension: in a.b/c the dot is at 1 and the name starts at
    // 4. A name like .rc has an empty fshort and the extension rc.
    bool has_ext = dot != std::string::npos && dot >= start;
    if (fext)
        *fext = has_ext ? fname.substr(dot + 1) : std::string();
    if (fshort)
        *fshort = fname.substr(start, (has_ext ? dot : fname.size()) - start);
    if (fdir)
        *fdir = fname.substr(0, start);
}

int glob_file_list(std::string text, std::string pre, std::string ext, std::vector<std::string>* flong,
                   std::vector<std::string>* fshort)
{
    std::string pattern = pre.empty() ? text : pre + "/" + text;
    if (!ext.empty()) {
        std::size_t dot = text.rfind('.');
        std::size_t slash = text.rfind('/');
        if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot < slash))
            pattern += "." + ext;
    }
    glob_t g{};
    // glob's own error code is not looked at: a failure just gives no names.
    glob(pattern.c_str(), GLOB_TILDE, nullptr, &g);
    std::string dotext = "." + ext;
    for (std::size_t n = 0; n < g.gl_pathc; ++n) {
        std::string name = g.gl_pathv[n];
        flong->push_back(name);
        if (fshort) {
            std::size_t slash = name.rfind('/');
            std::size_t start = slash == std::string::npos ? 0 : slash + 1;
            std::size_t cut = name.rfind(dotext);
            if (cut == std::string::npos || cut < start)
                cut = name.size();
            fshort->push_back(name.substr(start, cut - start));
        }
    }
    globfree(&g);
    return static_cast<int>(flong->size());
}

int glob_one_file(std::string text, std::string pre, std::string ext, std::string* fname)
{
    std::vector<std::string> flong;
    int n = glob_file_list(std::move(text), std::move(pre), std::move(ext), &flong, nullptr);
    // glob sorts its matches, so the first is the lowest in the sort order of the locale. Without
    // a match *fname is left alone.
    if (n > 0)
        *fname = flong[0];
    return n;
}

FILE* glob_fopen(std::string text, std::string pre, std::string ext, const char* mod, std::string* fname)
{
    std::vector<std::string> flong;
    if (glob_file_list(std::move(text), std::move(pre), std::move(ext), &flong, nullptr) != 1)
        return nullptr;
    if (fname)
        *fname = flong[0];
    // A file to be read is opened as every named file is read.
    if (std::strcmp(mod, "r") == 0 || std::strcmp(mod, "rb") == 0)
        return fopen_regular(flong[0]);
    return std::fopen(flong[0].c_str(), mod);
}

// A string never reaches npos characters, so this form has no bound.
int freadln(FILE* fd, std::string* s) { return freadln(fd, s, std::string::npos); }

int freadln(FILE* fd, std::string* s, std::size_t max)
{
    s->clear();
    // The stream is locked once for the whole line, which lets getc_unlocked read each character
    // without locking. Each way out below must unlock it again.
    flockfile(fd);
    int c;
    while ((c = getc_unlocked(fd)) != EOF && c != '\n') {
        // The newline ends the loop before this test, so a line of exactly max characters passes.
        // With max 3, "abc\n" returns 3, while "abcd\n" returns -2 and puts the d back.
        if (s->size() == max) {
            ungetc(c, fd);
            funlockfile(fd);
            return -2;
        }
        s->push_back(static_cast<char>(c));
    }
    funlockfile(fd);
    return c == EOF ? -1 : static_cast<int>(s->size());
}

bool has_control(std::string_view s)
{
    // Where char is signed, bytes from 128 up are negative and would count as below 32 without the
    // cast, so UTF-8 letters would be taken for control characters.
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            return true;
    return false;
}

std::string visible(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 32 && u != 127) {
            out += c;
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", u);
            out += b;
        }
    }
    return out;
}

int freadln(std::istream* f, std::string* s)
{
    s->clear();
    std::getline(*f, *s);
    // getline sets eof when the last line has no newline, so that line also returns -1, with its
    // text in s. An empty line returns 0.
    if (f->eof() || f->fail())
        return -1;
    return static_cast<int>(s->size());
}

// ---------------------------------------------------------------------------
// Numbers.

double dnint(double x) { return std::floor(x + 0.5); }

int nint(double x)
{
    // Halves go upwards: 2.5 gives 3 and -2.5 gives -2.
    double r = dnint(x);
    // NaN fails both range tests below and would reach the cast, which is undefined for it, as it
    // is for values outside the int range.
    if (std::isnan(r))
        return 0;
    if (r >= 2147483647.0)
        return 2147483647;
    if (r <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(r);
}

double round(double val, double digits)
{
    if (val == 0 || !(digits > 0))
        return 0;
    if (!std::isfinite(val))
        return val;
    double a = std::fabs(val);
    double e = std::floor(digits - std::log10(a));
    double r;
    if (e >= 0) {
        double p = std::pow(10.0, e);
        if (!std::isfinite(a * p))
            return val; // more digits than a double holds: nothing to round
        r = dnint(a * p) / p;
    } else {
        double q = std::pow(10.0, -e); // divide by the exact power instead of multiplying by 10^e
        r = dnint(a / q) * q;
    }
    return val < 0 ? -r : r;
}

int get_const(std::vector<double>* V, double* val)
{
    if (V->empty())
        return -1;
    const double v0 = (*V)[0];
    // The comparison is exact, without tolerance. Written as a negated equality, it makes a NaN
    // count as different.
    for (std::size_t i = 1; i < V->size(); ++i)
        if (!((*V)[i] == v0))
            return 1;
    if (val)
        *val = v0;
    return 0;
}

void merge(std::vector<double>* V, double val)
{
    // The binary search relies on V being ascending, and inserting at the place it finds keeps it
    // so.
    auto it = std::lower_bound(V->begin(), V->end(), val);
    if (it != V->end() && *it == val)
        return;
    V->insert(it, val);
}

void unique(std::vector<double>* V, double tolabs, double /*tolrel*/)
{
    if (V->empty())
        return;
    // Index of the last kept value. It never passes i, so the list can be compacted in place.
    // Comparing with it, not with the neighbour, turns 0, 0.6, 1.2 with tolabs 1 into 0, 1.2.
    std::size_t kept = 0;
    for (std::size_t i = 1; i < V->size(); ++i)
        if (std::fabs((*V)[i] - (*V)[kept]) > tolabs)
            (*V)[++kept] = (*V)[i];
    V->resize(kept + 1);
}

// ---------------------------------------------------------------------------
// Time and terminal.

double justnow()
{
    // Only whole seconds are returned; the microseconds are dropped.
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec);
}

std::string myasctime(double time, int offs)
{
    // Times that are not representable are shown as the epoch.
    if (!(std::fabs(time) < 1e15))
        time = 0;
    std::time_t t = static_cast<std::time_t>(time);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return std::string();
    static const char* const wday[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const mon[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", wday[tm.tm_wday % 7],
                  mon[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 1900 + tm.tm_year);
    std::string s(buf, std::min<std::size_t>(std::strlen(buf), 24));
    if (offs <= 0)
        return s;
    return static_cast<std::size_t>(offs) >= s.size() ? std::string() : s.substr(offs);
}

void ssleep(double sec)
{
    // The negated test also turns away NaN, which must not reach the cast to time_t.
    if (!(sec > 0))
        return;
    if (sec > 2147483647.0)
        sec = 2147483647.0;
    timespec ts{};
    ts.tv_sec = static_cast<std::time_t>(sec);
    // The fraction becomes nanoseconds: 1.25 gives 1 s and 250000000 ns. nanosleep rejects a
    // billion or more, hence the limit that follows.
    ts.tv_nsec = static_cast<long>((sec - static_cast<double>(ts.tv_sec)) * 1e9);
    if (ts.tv_nsec > 999999999)
        ts.tv_nsec = 999999999;
    nanosleep(&ts, nullptr);
}

void bell() { std::fputc(7, stdout); }

} // namespace mystd
