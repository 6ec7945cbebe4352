// numread.h: reading numbers from text, the way the C library reads them.
//
// Every reader of numbers in the program is built on the pieces here. They
// know the syntax and the exact values; what a caller does around a number
// (a whole word or a prefix of it, several on a line, its messages and return
// codes) stays with the caller. Three kinds of reading:
//
//  - as strtod and strtol/strtoull read: Strtod, ReadInteger, ReadInt,
//    ExactInt;
//  - as glibc's formatted input ("%lg", "%u", "%i") takes characters, which
//    differs from strtod in odd corners ("1e" is read whole, "nan(1)" is
//    not): ScanfDouble, ScanfUnsigned, ScanfInt, and TextScan (sscanf on a
//    text in memory) and FileScan (fscanf on a file, read in large chunks);
//  - many numbers at speed, separated by white space and commas, from a char
//    range of any size: DoubleScanner and ReadDoubles (numread_bulk.cpp,
//    apart from the exact forms of numread.cpp).
//
// The common case, a plain decimal number, goes through std::from_chars
// (FastDecimal), which gives the same value as the C library; the rare forms
// (a "+" sign, hexadecimal, values beyond the range of a double, NaN
// payloads) take an exact path. Nothing here depends on the locale (the
// decimal point is always "."), prints, throws or allocates per number.
#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace NNumRead {

// Blank, tab, line end, vertical tab, form feed or carriage return: the
// white space of the C library's "C" locale.
inline bool IsSpace(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') < 5; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// p moved past white space, at most to e. Runs of blanks, as in the
// right-aligned columns of the data files, are passed eight bytes at a time.
inline const char* SkipSpace(const char* p, const char* e)
{
    constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
    for (;;) {
        if constexpr (std::endian::native == std::endian::little) {
            if (e - p >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                const std::uint64_t other = w ^ kBlanks;
                if (other == 0) {
                    p += 8;
                    continue;
                }
                p += std::countr_zero(other) / 8; // to the first byte that is not a blank
            }
        }
        if (p < e && IsSpace(*p)) {
            ++p;
            continue;
        }
        return p;
    }
}

// ---------------------------------------------------------------------------
// Integers.

// The digits of an integer at p, as strtoull and strtoll take them (no white
// space is skipped): an optional sign, then for base 10 decimal digits; for
// base 0 "0x" or "0X" and hexadecimal digits, or a leading 0 and octal
// digits, or decimal digits. A "0x" that no hexadecimal digit follows is the
// number 0 ending after the "0".
struct Integer {
    const char* stop = nullptr; // after the last digit taken; p when none
    bool ok = false;            // at least one digit was there
    bool neg = false;           // the sign was "-"
    bool over = false;          // the digits exceed unsigned long long
    unsigned long long mag = 0; // the value of the digits (the largest when over)

    // The value when it lies in the range of an int.
    bool ToInt(int* v) const;
    // The value as strtoul gives it, cut to unsigned as scanf's "%u" stores
    // it: a negative number wraps, too many digits give the largest value.
    unsigned Wrapped() const;
    // The value as strtoll gives it (saturating at its range), cut to int as
    // scanf's "%i" stores it.
    int WrappedInt() const;
};
Integer ReadInteger(const char* p, const char* e, int base);

// A decimal int after white space, an optional sign and digits (as scanf's
// "%d" reads it, but checked): ok, too_big when the digits do not fit an int
// (*v unchanged), none when no digit follows. *stop (when given) is set after
// the digits when there are any.
enum class IntRead { none, too_big, ok };
IntRead ReadInt(const char* p, const char* e, int* v, const char** stop = nullptr);

// Exactly one int and nothing else in s ("%d%c" converting one field):
// white space before it and a sign allowed, nothing after the digits, the
// value within the range of an int. True when read; *v unchanged otherwise.
bool ExactInt(std::string_view s, int* v);

// ---------------------------------------------------------------------------
// Floating point as strtod reads it.

// The number at p after white space: an optional sign, then decimal digits
// with an optional "." and exponent, "0x" or "0X" and hexadecimal digits
// with an optional "p" exponent, or inf, infinity, nan or nan(letters, digits
// and "_") in any case. *v gets strtod's value exactly: beyond the range of a
// double too (+-HUGE_VAL, 0 or a subnormal) and a NaN's payload. Returns the
// end of the number, or null when no number begins there (*v unchanged).
// *range, when given, tells whether the value is out of range: a finite text
// beyond the largest double, or a number that is not zero read as 0.
const char* Strtod(const char* p, const char* e, double* v, bool* range = nullptr);

// The common case, taken first by the readers that need speed: a decimal
// number at p (an optional "-", digits with "." and exponent; no "+", no
// hexadecimal, no words) within the range of a double, read by from_chars,
// which gives strtod's value for it. Returns its end, or null when the text
// at p is not such a number (the caller then takes its exact path; *v is
// unchanged). Nothing is skipped before p.
//
// Numbers of at most 15 digits without an exponent (counts, most values of
// data files) are read here directly: their digits as an integer and the
// power of ten that divides them are both exact doubles, so one division
// gives the correctly rounded value, strtod's.
inline const char* FastDecimal(const char* p, const char* e, double* v)
{
    if (p == e)
        return nullptr;
    const bool neg = *p == '-' && p + 1 < e;
    const char* d = neg ? p + 1 : p;
    if (!(IsDigit(*d) || *d == '.'))
        return nullptr;
    std::uint64_t m = 0;
    int digits = 0, frac = -1; // frac: digits after the "." (-1: no "." yet)
    const char* q = d;
    for (; q < e && digits <= 15; ++q) {
        if (IsDigit(*q)) {
            m = m * 10 + static_cast<unsigned>(*q - '0');
            ++digits;
            frac += frac >= 0;
        } else if (*q == '.' && frac < 0) {
            frac = 0;
        } else {
            break;
        }
    }
    if (digits > 0 && digits <= 15 && (q == e || (*q != 'e' && *q != 'E' && !IsDigit(*q)))) {
        static constexpr double kPow10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const double a = frac > 0 ? static_cast<double>(m) / kPow10[frac] : static_cast<double>(m);
        *v = neg ? -a : a;
        return q;
    }
    const auto r = std::from_chars(p, e, *v);
    return r.ec == std::errc() ? r.ptr : nullptr;
}

// ---------------------------------------------------------------------------
// Conversions as glibc's formatted input does them. Each starts at p, the
// first character after the white space that the conversion skips, and
// returns where it stopped (the characters before are consumed) and whether
// a value was stored.

struct Conv {
    const char* stop;
    bool ok;
};

// "%lg": a sign, then "nan", "inf" or "infinity" (any case, no NaN payload),
// or a decimal or "0x" hexadecimal number with an optional exponent. An
// exponent letter or sign that no digit follows is taken too and ignored
// ("1e" reads 1, leaving nothing); "0x" alone, a lone sign or "." fail. The
// value is strtod's value of the characters taken.
Conv ScanfDouble(const char* p, const char* e, double* v);
// "%u": an optional sign and decimal digits, stored as Integer::Wrapped.
Conv ScanfUnsigned(const char* p, const char* e, unsigned* v);
// "%i": an optional sign, then "0x" and hexadecimal digits ("0x" alone reads
// 0 and takes both characters), a 0 and octal digits, or decimal digits;
// stored as Integer::WrappedInt.
Conv ScanfInt(const char* p, const char* e, int* v);

// Formatted reading of a text in memory, as sscanf reads it: each
// conversion skips the white space before it and fails at the end of the
// text or on characters that do not begin its kind of number. After a
// failure the text is not to be read further. sscanf(s, "%lg", &v) == 1 is
// TextScan(s).Double(&v).
class TextScan {
  public:
    explicit TextScan(std::string_view s) : p_(s.data()), e_(s.data() + s.size()) {}

    bool Double(double* v) { return Take(ScanfDouble, v); }
    bool Int(int* v) { return Take(ScanfInt, v); }
    bool Unsigned(unsigned* v) { return Take(ScanfUnsigned, v); }

  private:
    template <class F, class T> bool Take(F scan, T* v)
    {
        p_ = SkipSpace(p_, e_);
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
// Many numbers at speed.

// Why a DoubleScanner stopped.
enum class Stop {
    end,          // the end of the range (or, with more to come, a number cut by it)
    not_a_number, // an item that is not wholly one number (1.5x, abc, 1e, --1)
    out_of_range, // a number beyond the range of a double, or not zero but read as 0
};

// Reads the numbers of the range [b, e), separated by runs of white space
// and commas (leading and trailing ones too). An item is the text between
// separators; it must be wholly one number in strtod's syntax (Strtod),
// which gives its value. Reading stops at the end, or at the first item that
// is not a number or whose value is out of range; the stop is final.
//
// With `more`, the range is a chunk of a longer text that may go on after e:
// an item that reaches e is not read, since it may continue in the next
// chunk; reading stops at its start with Stop::end, and the caller reads on
// from there once more text is behind it (the last chunk with more false).
class DoubleScanner {
  public:
    DoubleScanner(const char* b, const char* e, bool more = false) : p_(b), e_(e), more_(more) {}

    // The next number into *v: true. False when reading stops; why() and at()
    // tell. For Stop::out_of_range *v gets the C library's value of the item
    // (+-HUGE_VAL or +-0).
    bool Next(double* v);
    Stop why() const { return why_; }
    // Where reading stopped: e at the end; the start of the item otherwise
    // (also of an item cut by the end of a chunk). While reading: after the
    // last number read.
    const char* at() const { return p_; }

  private:
    bool Halt(Stop why, const char* at);

    const char* p_;
    const char* e_;
    bool more_;
    bool stopped_ = false;
    Stop why_ = Stop::end;
};

// The 64 bytes at p as ReadDoubles takes them, a block at a time: bit i of
// *sep set where p[i] separates items (a comma or white space), of *dig
// where p[i] is a decimal digit. Classify is the form the machine runs
// (SSE2 where the compiler has it); ClassifyWords gives the same a word of
// eight bytes at a time, the form of machines without SSE2, compiled
// everywhere so that the two are held equal.
void Classify(const char* p, std::uint64_t* sep, std::uint64_t* dig);
void ClassifyWords(const char* p, std::uint64_t* sep, std::uint64_t* dig);

// Bit i set where p[i] separates items (a comma or white space), for the
// 64 bytes at p.
std::uint64_t SeparatorBits(const char* p);

// What ReadDoubles read: the count of numbers appended, and the stop.
struct DoublesRead {
    std::size_t count;
    Stop why;
    const char* stop;
};

// All the numbers of [b, e) as a DoubleScanner reads them (the same values,
// stop and place), appended to *out. Short plain items, such as counts and
// decimals like "-49.999", are read many at a time.
DoublesRead ReadDoubles(const char* b, const char* e, std::vector<double>* out, bool more = false);
inline DoublesRead ReadDoubles(std::string_view text, std::vector<double>* out)
{
    return ReadDoubles(text.data(), text.data() + text.size(), out, false);
}

// As ReadDoubles over all of text (the same values, stop and place), a long
// text read in pieces at the same time: pieces of at least 256 KiB on the
// threads of NParallel, or as many pieces as asked. Every piece but the last
// ends just after a separator, so that no item is cut.
DoublesRead ReadDoublesInPieces(std::string_view text, std::vector<double>* out, std::size_t pieces = 0);

// ---------------------------------------------------------------------------
// An open file read in large chunks, with line reads as mystd::freadln and
// conversions as fscanf's. When the file can seek, its position is set back
// to just after what was read when the FileScan goes, so that a caller sees
// the file as if read by stdio. The file is never closed here.
//
// max_line bounds what is held at once: a line longer than it is refused
// (Line gives -2), and so is a number whose text is longer (no number
// there), so that a file without line ends or white space cannot fill the
// memory.
class FileScan {
  public:
    explicit FileScan(FILE* f, std::size_t max_line = static_cast<std::size_t>(-1));
    ~FileScan();
    FileScan(const FileScan&) = delete;
    FileScan& operator=(const FileScan&) = delete;

    // One line into *s without its newline: its length (at most INT_MAX),
    // or -1 at the end of input (*s then holds an unterminated last line),
    // or -2 for a line longer than max_line (*s then holds its first
    // max_line characters, and the rest is not read).
    int Line(std::string* s);

    // Skips white space; false at the end of input.
    bool SkipSpace()
    {
        const char* b = buf_.data();
        pos_ = static_cast<std::size_t>(NNumRead::SkipSpace(b + pos_, b + len_) - b);
        return pos_ < len_ || SkipSpaceAfterFill();
    }

    // "%<n>c": n characters, blanks and line ends included, into out (the
    // missing ones zero). 1 when at least one was there (the C library
    // counts a text cut short by the end of input as read), -1 at the end.
    int Chars(char* out, std::size_t n);

    // A conversion after skipping white space: 1 read, 0 no number there,
    // -1 end of input first.
    int Double(double* v) { return Take(ScanfDouble, v); }
    int Unsigned(unsigned* v) { return Take(ScanfUnsigned, v); }
    int Int(int* v) { return Take(ScanfInt, v); }

    // Bytes of the file not read yet, when known (else 0).
    unsigned long long Left() const
    {
        const unsigned long long used = base_ + pos_;
        return left_ > used ? left_ - used : 0;
    }

  private:
    // The common case: a plain decimal number followed by white space.
    bool Plain(double* v)
    {
        const char* b = buf_.data() + pos_;
        const char* e = buf_.data() + len_;
        const char* q = FastDecimal(b, e, v);
        if (!q || q == e || !IsSpace(*q))
            return false;
        pos_ += q - b;
        return true;
    }
    bool Plain(unsigned*) { return false; }
    bool Plain(int*) { return false; }

    template <class F, class T> int Take(F scan, T* v)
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
            // next chunk: fetch more and read it again, up to the bound.
            if (c.stop == e && !eof_) {
                if (len_ - pos_ > max_)
                    return 0;
                // never more than one byte beyond the bound
                const std::size_t want = 2 * (len_ - pos_) + kChunk;
                Fill(want <= max_ ? want : max_ + 1);
                continue;
            }
            pos_ += c.stop - b;
            return c.ok ? 1 : 0;
        }
    }

    // Tries to have at least need unread bytes in the buffer; false when the
    // file ends before.
    bool Fill(std::size_t need);
    // SkipSpace where the white space reaches the end of the buffer.
    bool SkipSpaceAfterFill();

    static constexpr std::size_t kChunk = std::size_t(1) << 20;

    FILE* f_;
    std::size_t max_;             // the longest line or number taken
    long start_ = -1;             // file position when the reader was made
    unsigned long long left_ = 0; // bytes from there to the end, when known
    std::vector<char> buf_;
    std::size_t pos_ = 0, len_ = 0; // next byte, end of the bytes held
    unsigned long long base_ = 0;   // bytes dropped from the front of buf_
    bool eof_ = false;
};

} // namespace NNumRead
