// scan.cpp: scans.

#include "scan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "numread.h"

CScan::CScan(const CGrid& X, const std::vector<double>& Y, const std::vector<double>& Z)
{
    if (X.size() != Y.size()) {
        std::printf("CScan::Make/ incompatible input vectors\n");
        return;
    }
    x = X;
    y = Y;
    z = Z;
}

void CScan::push_back(double xv, double yv)
{
    x.push_back(xv);
    y.push_back(yv);
}

void CScan::append(const double* xs, const double* ys, std::size_t n)
{
    x.append(xs, n);
    y.insert(y.end(), ys, ys + n);
}

void CScan::erase(unsigned i0, unsigned i1)
{
    x.erase(i0, i1);
    const size_t e = std::min<size_t>(i1, y.size());
    const size_t b = std::min<size_t>(i0, e);
    y.erase(y.begin() + b, y.begin() + e);
}

void CScan::Clear()
{
    x.clear();
    y.clear();
    z.clear();
}

unsigned CScan::size() const
{
    const unsigned nx = x.size();
    if (nx != y.size()) {
        std::printf("PROG ERR scan::size #x [%u] <> #y [%u]\n", nx, static_cast<unsigned>(y.size()));
        return 0;
    }
    return nx;
}

CRange CScan::get_yrange(const CRange& xsub, bool log) const
{
    const unsigned n = size();
    const bool all = xsub.infinite();
    bool found = false;
    double lo = 0, hi = 0;
    for (unsigned i = 0; i < n; ++i) {
        if (!all && !xsub.contained(x[i]))
            continue;
        const double yi = y[i];
        if (!found) {
            lo = hi = yi;
            found = true;
        } else {
            if (yi < lo)
                lo = yi;
            if (yi > hi)
                hi = yi;
        }
    }
    if (!found) {
        std::printf("no x in subrange\n");
        return CRange(2);
    }
    if (log) {
        if (hi <= 0)
            return CRange(2);
        lo = hi;
        for (unsigned i = 0; i < n; ++i) {
            if (!all && !xsub.contained(x[i]))
                continue;
            if (y[i] > 0 && y[i] < lo)
                lo = y[i];
        }
    }
    return CRange(lo, hi);
}

CRange CScan::get_yrange(bool log) const { return get_yrange(CRange(), log); }

CRange CScan::get_xrange(bool log) const
{
    const unsigned n = size();
    if (n == 0)
        return CRange(2);
    double lo = x[0], hi = x[0];
    for (unsigned i = 1; i < n; ++i) {
        const double xi = x[i];
        if (xi < lo)
            lo = xi;
        if (xi > hi)
            hi = xi;
    }
    if (log) {
        if (hi <= 0)
            return CRange(2);
        lo = hi;
        for (unsigned i = 0; i < n; ++i)
            if (x[i] > 0 && x[i] < lo)
                lo = x[i];
    }
    return CRange(lo, hi);
}

void CScan::Info() const
{
    const unsigned n = size();
    std::printf("This scan contains %u entries\n", n);
    if (n == 0)
        return;
    const unsigned k = std::max(1u, n / 16);
    for (unsigned i = 0; i < n; i += k)
        std::printf("%5d %14f %14f\n", static_cast<int>(i), x[i], y[i]);
    std::printf("%5d %14f %14f\n", static_cast<int>(n - 1), x[n - 1], y[n - 1]);
}

bool CScanSortByZ(const CScan& S1, const CScan& S2)
{
    if (S1.z.size() != S2.z.size())
        return false;
    // A NaN equals another NaN and comes after every number, so that the
    // order stays a strict weak order that sorting can rely on.
    for (size_t i = 0; i < S1.z.size(); ++i) {
        const double a = S1.z[i], b = S2.z[i];
        const bool na = std::isnan(a), nb = std::isnan(b);
        if (na || nb) {
            if (na && nb)
                continue;
            return nb;
        }
        if (a != b)
            return a < b;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Scan blocks of the data files.

namespace {

// printf's "%.<k>g" of a value whose shortest exact text, in the scientific
// form of std::to_chars, has k digits: the same digits, placed as "%g"
// places them. Returns the end of the text written to out.
char* g_of_shortest(char* out, const char* sci, const char* end)
{
    const char* e = std::find(sci, end, 'e');
    // A text without digits (no caller makes one) reads as the digit 0.
    char digits[20] = {'0'};
    int k = 0;
    bool neg = false;
    for (const char* p = sci; p < e; ++p) {
        if (*p == '-')
            neg = true;
        else if (*p != '.' && k < 20)
            digits[k++] = *p;
    }
    int x = 0;
    NNumRead::ReadInt(e + 1, end, &x);

    char* q = out;
    if (neg)
        *q++ = '-';
    if (x < -4 || x >= k) {
        *q++ = digits[0];
        if (k > 1) {
            *q++ = '.';
            q = std::copy(digits + 1, digits + k, q);
        }
        *q++ = 'e';
        *q++ = x < 0 ? '-' : '+';
        const int ax = x < 0 ? -x : x;
        if (ax < 10)
            *q++ = '0';
        q = std::to_chars(q, q + 4, ax).ptr;
    } else if (x >= 0) {
        q = std::copy(digits, digits + x + 1, q);
        if (x + 1 < k) {
            *q++ = '.';
            q = std::copy(digits + x + 1, digits + k, q);
        }
    } else {
        *q++ = '0';
        *q++ = '.';
        for (int z = -x - 1; z > 0; --z)
            *q++ = '0';
        q = std::copy(digits, digits + k, q);
    }
    return q;
}

} // namespace

unsigned FormatG(char* out, double v, int width, int prec, bool exact)
{
    char tmp[48];
    if (prec < 1)
        prec = 1;
    const char* end = nullptr;
    if (exact && prec < 17 && std::isfinite(v) && v != 0) {
        // The shortest text that reads back as v has k digits. With k above
        // prec, "%.<k>g" has just these digits; else the correctly rounded
        // text with prec digits reads back as v too.
        char sci[48];
        const std::to_chars_result r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
        int k = 0;
        for (const char* p = sci; p < r.ptr && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9')
                ++k;
        if (k > prec)
            end = g_of_shortest(tmp, sci, r.ptr);
    }
    if (!end)
        end = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::general, prec).ptr;
    const unsigned len = static_cast<unsigned>(end - tmp);
    const unsigned pad = width > 0 && static_cast<unsigned>(width) > len ? width - len : 0;
    std::memset(out, ' ', pad);
    std::memcpy(out + pad, tmp, len);
    return pad + len;
}

namespace {

// The code of a failed write, as the file writers report it
// (CEle::WriteFailed).
constexpr int kWriteFailed = 2;

// Output of one scan block: lines are built in a buffer that goes to the
// file in large blocks; a failed write is remembered and ends the writing.
class BlockOut {
  public:
    static constexpr std::size_t kLine = 128; // longest line of a block

    explicit BlockOut(FILE* fd) : fd_(fd) {}

    // Where the next line (at most kLine characters) goes.
    char* room()
    {
        if (n_ > sizeof buf_ - kLine)
            flush();
        return buf_ + n_;
    }
    void commit(char* end) { n_ = static_cast<std::size_t>(end - buf_); }
    bool failed() const { return failed_; }

    // 0, or kWriteFailed.
    int finish()
    {
        flush();
        return failed_ ? kWriteFailed : 0;
    }

  private:
    void flush()
    {
        if (n_ && !failed_ && std::fwrite(buf_, 1, n_, fd_) != n_)
            failed_ = true;
        n_ = 0;
    }

    FILE* fd_;
    std::size_t n_ = 0;
    bool failed_ = false;
    char buf_[1 << 15];
};

char* put(char* p, const char* s)
{
    const std::size_t n = std::strlen(s);
    std::memcpy(p, s, n);
    return p + n;
}

char* put(char* p, unsigned u) { return std::to_chars(p, p + 12, u).ptr; }

} // namespace

int CScan::Save(FILE* fd, const std::string& fmt) const
{
    const bool y08 = fmt == "y08";
    if (!y08 && fmt != "a01")
        return 0;
    const unsigned n = size();
    BlockOut out(fd);
    char* p;
    if (y08) {
        for (unsigned k = 0; k < z.size(); ++k) {
            p = put(put(put(out.room(), "    z"), k), ": ");
            p += FormatG(p, z[k], 18, 10, true);
            out.commit(put(p, "\n"));
        }
        out.commit(put(put(put(out.room(), "    xy: |2 # "), n), " entries\n"));
    } else {
        out.commit(put(put(put(out.room(), "Z   "), static_cast<unsigned>(z.size())), "\n"));
        for (const double zk : z) {
            p = out.room();
            p += FormatG(p, zk, 18, 10, true);
            out.commit(put(p, "\n"));
        }
        out.commit(put(put(put(out.room(), "XY  "), n), "\n"));
    }
    const char* indent = y08 ? "      " : "";
    for (unsigned i = 0; i < n && !out.failed(); ++i) {
        p = put(out.room(), indent);
        p += FormatG(p, x[i], 20, 15, true);
        *p++ = ' ';
        p += FormatG(p, y[i], 20, 15, true);
        out.commit(put(p, "\n"));
    }
    return out.finish();
}

namespace {

// Reads a head line of a stored scan: the label (four characters, "Z   " or
// "XY  "; what names it in the messages) and a count into *m. False after a
// message when the line is not there.
bool read_head(FILE* fd, const char* label, const char* what, unsigned* m)
{
    char got[5] = {0, 0, 0, 0, 0};
    const int rc = std::fscanf(fd, "%4c%u\n", got, m);
    if (rc < 2) {
        std::printf("! expecting %s head line, found %d entries\n", what, rc);
        return false;
    }
    if (std::strcmp(got, label)) {
        std::printf("! found [%s] in %s head line\n", got, what);
        return false;
    }
    return true;
}

} // namespace

int CScan::Load(FILE* fd, unsigned nz)
{
    Clear();
    unsigned m = 0;
    if (!read_head(fd, "Z   ", "Z", &m))
        return -1;
    if (m != nz) {
        std::printf("! found %u Z entries, expecting %u\n", m, nz);
        return -1;
    }
    for (unsigned k = 0; k < nz; ++k) {
        double v;
        const int rc = std::fscanf(fd, "%lg\n", &v);
        if (rc != 1) {
            std::printf("! expecting z value, found %d entries\n", rc);
            return -1;
        }
        z.push_back(v);
    }
    if (!read_head(fd, "XY  ", "XY", &m))
        return -1;
    for (unsigned i = 0; i < m; ++i) {
        double xv, yv;
        const int rc = std::fscanf(fd, "%lg %lg\n", &xv, &yv);
        if (rc != 2) {
            std::printf("! expecting xy pair, found %d entries\n", rc);
            return -1;
        }
        push_back(xv, yv);
    }
    return 0;
}
