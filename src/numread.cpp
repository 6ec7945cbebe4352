// numread.cpp: the number readers shared by every unit, in the forms of
// the C library (strtod, strtol, formatted input, a file read in chunks);
// the readers of many numbers at speed are in numread_bulk.cpp.
#include "numread.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace NNumRead {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsXDigit(char c)
{
    const char l = Lower(c);
    return IsDigit(c) || (l >= 'a' && l <= 'f');
}

// Whether [p, e) begins with word, compared without case.
bool BeginsNoCase(const char* p, const char* e, const char* word)
{
    // The word must be given in lower case, since folding is applied to the text alone. A text
    // that ends inside the word fails, so "in" does not begin with "inf".
    for (; *word; ++p, ++word)
        if (p == e || Lower(*p) != *word)
            return false;
    return true;
}

// The C library's strtod of exactly the characters [b, q), for the rare
// values that from_chars does not give (beyond the range of a double, NaN
// payloads). The text is short in every file the program writes; a long one
// is copied to the heap.
double CStrtod(const char* b, const char* q)
{
    const std::size_t n = static_cast<std::size_t>(q - b);
    char small[128];
    // strtod needs a terminating zero, which the range [b, q) need not have. The strict comparison
    // leaves room for it: 127 characters still fit the array, 128 go to the heap.
    if (n < sizeof small) {
        std::memcpy(small, b, n);
        small[n] = '\0';
        return std::strtod(small, nullptr);
    }
    return std::strtod(std::string(b, q).c_str(), nullptr);
}

// Digits in base 8, 10 or 16 from p, as strtoull takes them (saturating at
// the largest value).
const char* Digits(const char* p, const char* e, int base, Integer* n)
{
    unsigned long long acc = 0;
    for (; p < e; ++p) {
        int dig;
        if (IsDigit(*p))
            dig = *p - '0';
        else if (base == 16 && IsXDigit(*p))
            dig = Lower(*p) - 'a' + 10;
        else
            break;
        // In base 8 the digits 8 and 9 end the number: "08" gives 0 and stops at the 8.
        if (dig >= base)
            break;
        // Tested before multiplying, because the product itself would wrap. In base 10, after
        // 1844674407370955161 a 5 still fits and gives ULLONG_MAX, while a 6 sets over. Once over
        // is set, further digits are still passed, so that the stop lies behind the whole number.
        if (n->over || acc > (ULLONG_MAX - static_cast<unsigned>(dig)) / static_cast<unsigned>(base))
            n->over = true;
        else
            acc = acc * static_cast<unsigned>(base) + static_cast<unsigned>(dig);
        n->ok = true;
    }
    n->mag = n->over ? ULLONG_MAX : acc;
    return p;
}

} // namespace

// ---------------------------------------------------------------------------
// Integers.

Integer ReadInteger(const char* p, const char* e, int base)
{
    Integer n;
    n.stop = p;
    const char* q = p;
    if (q < e && (*q == '+' || *q == '-')) {
        n.neg = *q == '-';
        ++q;
    }
    int b = 10;
    if (base == 0 && q < e && *q == '0') {
        // A digit must follow the "x", otherwise the prefix is not taken and "0x" goes the octal
        // way, reading 0 and stopping at the "x". In the octal branch q stays on the leading 0, so
        // that a lone "0" still counts as a digit.
        if (e - q > 2 && Lower(q[1]) == 'x' && IsXDigit(q[2])) {
            b = 16;
            q += 2;
        } else {
            b = 8;
        }
    }
    const char* stop = Digits(q, e, b, &n);
    // Without digits stop remains at p, before a sign that was passed: a lone "-" consumes nothing
    // here. ScanfUnsigned and ScanfInt add the sign back themselves.
    if (n.ok)
        n.stop = stop;
    return n;
}

bool Integer::ToInt(int* v) const
{
    // The negative side reaches one further than the positive. The magnitude 2147483648 does not
    // fit an int, which is why the negation is done in long long.
    if (!ok || over || mag > (neg ? 2147483648ULL : 2147483647ULL))
        return false;
    *v = neg ? static_cast<int>(-static_cast<long long>(mag)) : static_cast<int>(mag);
    return true;
}

unsigned Integer::Wrapped() const
{
    // Saturation ignores the sign. "-1" becomes 0 - 1 and is cut to 4294967295; a number with too
    // many digits gives 4294967295 as well, with or without a "-".
    const unsigned long long u = over ? ULLONG_MAX : neg ? 0ULL - mag : mag;
    return static_cast<unsigned>(u);
}

int Integer::WrappedInt() const
{
    long long s;
    // First saturate to long long, then keep the low 32 bits. 4294967297 gives 1, a positive
    // number beyond the range gives -1 (all bits of LLONG_MAX's low half), a negative one gives 0.
    if (over || mag > static_cast<unsigned long long>(LLONG_MAX))
        s = neg ? LLONG_MIN : LLONG_MAX;
    else
        s = neg ? -static_cast<long long>(mag) : static_cast<long long>(mag);
    return static_cast<int>(static_cast<unsigned long long>(s) & 0xffffffffULL);
}

IntRead ReadInt(const char* p, const char* e, int* v, const char** stop)
{
    const Integer n = ReadInteger(SkipSpace(p, e), e, 10);
    if (!n.ok)
        return IntRead::none;
    // Set for too_big as well, so that a caller can step over a number that does not fit.
    if (stop)
        *stop = n.stop;
    return n.ToInt(v) ? IntRead::ok : IntRead::too_big;
}

bool ExactInt(std::string_view s, int* v)
{
    const char* e = s.data() + s.size();
    const char* stop = nullptr;
    // Read into a local first: "12x" is a valid int with text behind it, and *v must not change
    // then.
    int x;
    if (ReadInt(s.data(), e, &x, &stop) != IntRead::ok || stop != e)
        return false;
    *v = x;
    return true;
}

// ---------------------------------------------------------------------------
// Floating point as strtod reads it.

const char* Strtod(const char* p, const char* e, double* v, bool* range)
{
    p = SkipSpace(p, e);
    bool neg = false;
    if (p < e && (*p == '+' || *p == '-')) {
        neg = *p == '-';
        ++p;
    }
    if (p >= e)
        return nullptr;
    double d = 0;
    const char* stop;
    bool out = false;
    // The length tests come before the characters they guard, so nothing at or past e is read.
    // "0x" without a digit, or with only a "." after it, is left to the decimal branch, which
    // reads the 0 and stops at the "x".
    const bool hex = e - p > 2 && p[0] == '0' && Lower(p[1]) == 'x' &&
                     (IsXDigit(p[2]) || (p[2] == '.' && e - p > 3 && IsXDigit(p[3])));
    if (hex) {
        // from_chars takes hexadecimal digits without the "0x". When the value is out of range it
        // leaves d alone but still reports the end of the number, so CStrtod rereads exactly that
        // text, prefix included.
        const auto r = std::from_chars(p + 2, e, d, std::chars_format::hex);
        stop = r.ptr;
        if (r.ec == std::errc::result_out_of_range) {
            d = CStrtod(p, stop);
            out = true;
        }
    } else if (BeginsNoCase(p, e, "inf")) {
        // from_chars does not know "infinity" beyond "inf" in every library
        // version: the words are spelled out here.
        d = HUGE_VAL;
        stop = p + (BeginsNoCase(p, e, "infinity") ? 8 : 3);
    } else if (BeginsNoCase(p, e, "nan")) {
        d = std::nan("");
        stop = p + 3;
        if (stop < e && *stop == '(') {
            const char* q = stop + 1;
            while (q < e && (IsDigit(*q) || (Lower(*q) >= 'a' && Lower(*q) <= 'z') || *q == '_'))
                ++q;
            // The parentheses count only when closed: "nan(1)" is taken whole, "nan(1" stops after
            // the three letters. Empty ones are passed too, but carry no payload.
            if (q < e && *q == ')') {
                if (q > stop + 1)
                    d = CStrtod(p, q + 1); // the payload
                stop = q + 1;
            }
        }
    } else {
        // from_chars would itself accept a "-" or a word here. As the sign is already taken, this
        // test is what refuses "+-1".
        if (!(IsDigit(*p) || (*p == '.' && p + 1 < e && IsDigit(p[1]))))
            return nullptr;
        const auto r = std::from_chars(p, e, d, std::chars_format::general);
        stop = r.ptr;
        if (r.ec == std::errc::result_out_of_range) {
            d = CStrtod(p, stop);
            out = true;
        }
    }
    if (range)
        *range = out;
    *v = neg ? -d : d;
    return stop;
}

// ---------------------------------------------------------------------------
// Conversions as glibc's formatted input does them.

Conv ScanfDouble(const char* p, const char* e, double* v)
{
    if (p == e)
        return {p, false};
    bool neg = false;
    if (p < e && (*p == '+' || *p == '-')) {
        neg = *p == '-';
        // A lone sign fails, yet the stop lies after it: the sign counts as consumed.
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
        // An "i" after "inf" commits to the long word: "infix" fails, while "infx" reads infinity
        // and stops at the "x".
        if (p < e && Lower(*p) == 'i') {
            if (!BeginsNoCase(p, e, "inity"))
                return {p, false};
            p += 5;
        }
        d = HUGE_VAL;
    } else {
        // The characters glibc takes; their value is strtod's.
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
        // A sign is taken only directly after the exponent letter; got_e guarantees that p[-1]
        // exists. Setting got_dot along with got_e keeps a "." out of the exponent. In hexadecimal
        // "e" is a digit and "p" starts the exponent.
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
        // "0x" followed by no number ("0x.") reads as strtod takes it: 0.
        if (p == b || (hex && p - b == 2) || !Strtod(b, p, &d))
            return {p, false};
    }
    *v = neg ? -d : d;
    // The stop is the end of the characters taken, not Strtod's end: "1e+" consumes three
    // characters though Strtod uses just the first.
    return {p, true};
}

Conv ScanfUnsigned(const char* p, const char* e, unsigned* v)
{
    const Integer n = ReadInteger(p, e, 10);
    if (!n.ok)
        return {(p < e && (*p == '+' || *p == '-')) ? p + 1 : p, false};
    *v = n.Wrapped();
    return {n.stop, true};
}

Conv ScanfInt(const char* p, const char* e, int* v)
{
    const Integer n = ReadInteger(p, e, 0);
    const char* q = (p < e && (*p == '+' || *p == '-')) ? p + 1 : p;
    // ReadInteger stops after the "0" of a bare "0x"; finding an "x" right there identifies that
    // case. "0xg" thus gives 0 and leaves the "g".
    if (n.ok && n.stop == q + 1 && *q == '0' && q + 1 < e && Lower(q[1]) == 'x') {
        *v = 0; // "0x" without digits: both characters are taken
        return {q + 2, true};
    }
    if (!n.ok)
        return {q, false};
    *v = n.WrappedInt();
    return {n.stop, true};
}

// ---------------------------------------------------------------------------
// A file read in large chunks.

FileScan::FileScan(FILE* f, std::size_t max_line) : f_(f), max_(max_line)
{
    // ftell fails on input that cannot seek, such as a pipe. The negative start_ then keeps left_
    // at 0 and stops the destructor from seeking.
    start_ = std::ftell(f_);
    struct stat st;
    if (start_ >= 0 && fstat(fileno(f_), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > start_)
        left_ = static_cast<unsigned long long>(st.st_size - start_);
}

FileScan::~FileScan()
{
    // stdio has usually read further than the caller has. base_ + pos_ counts the bytes consumed
    // since start_: with start_ 100, base_ 1048576 and pos_ 20 the file is set to 1048696.
    if (start_ >= 0)
        std::fseek(f_, start_ + static_cast<long>(base_ + pos_), SEEK_SET);
}

int FileScan::Line(std::string* s)
{
    s->clear();
    for (;;) {
        if (pos_ == len_ && !Fill(1))
            return -1;
        const char* b = buf_.data() + pos_;
        const std::size_t room = max_ - s->size();
        const std::size_t look = std::min(len_ - pos_, room);
        const void* nl = std::memchr(b, '\n', look);
        if (nl) {
            const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nl) - b);
            s->append(b, n);
            pos_ += n + 1;
            return static_cast<int>(std::min<std::size_t>(s->size(), INT_MAX));
        }
        s->append(b, look);
        pos_ += look;
        // Full up to the bound: the line must end right here.
        if (look == room) {
            // One byte beyond the bound must be seen to tell a line that fits from a longer one.
            // With max_ 4, "abcd" and a newline gives 4, while "abcde" gives -2 with the "e"
            // unread.
            if (pos_ == len_ && !Fill(1))
                return -1;
            if (buf_[pos_] != '\n')
                return -2;
            ++pos_;
            return static_cast<int>(std::min<std::size_t>(s->size(), INT_MAX));
        }
    }
}

bool FileScan::SkipSpaceAfterFill()
{
    while (Fill(1)) {
        // Fetched anew in each round, because Fill moves the bytes and may reallocate the buffer.
        const char* b = buf_.data();
        pos_ = static_cast<std::size_t>(NNumRead::SkipSpace(b + pos_, b + len_) - b);
        if (pos_ < len_)
            return true;
    }
    return false;
}

int FileScan::Chars(char* out, std::size_t n)
{
    // The result is not needed, as a short rest is allowed: asked for 8 with 3 left, out gets 3
    // characters and 5 zeros.
    Fill(n);
    if (pos_ == len_)
        return -1;
    const std::size_t got = std::min(n, len_ - pos_);
    std::memset(out, 0, n);
    std::memcpy(out, buf_.data() + pos_, got);
    pos_ += got;
    return 1;
}

bool FileScan::Fill(std::size_t need)
{
    while (len_ - pos_ < need && !eof_) {
        if (pos_ > 0) {
            std::memmove(buf_.data(), buf_.data() + pos_, len_ - pos_);
            // What leaves the front is added to base_ as pos_ returns to 0, so base_ + pos_, on
            // which Left and the destructor rely, stays the same.
            base_ += pos_;
            len_ -= pos_;
            pos_ = 0;
        }
        // Growing at least twofold keeps the copying low when a long item needs several rounds.
        // The size is at least need and len_ is below need, so fread always has room for a byte.
        if (buf_.size() < std::max(need, kChunk))
            buf_.resize(std::max({need, kChunk, 2 * buf_.size()}));
        const std::size_t n = std::fread(buf_.data() + len_, 1, buf_.size() - len_, f_);
        // A short read is not yet the end; the loop asks again until nothing comes. A read error
        // that yields no bytes is therefore treated as the end of input.
        if (n == 0)
            eof_ = true;
        len_ += n;
    }
    return len_ - pos_ >= need;
}

} // namespace NNumRead
