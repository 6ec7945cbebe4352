// numread.cpp: the number readers shared by every unit.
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

#include "parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
        if (dig >= base)
            break;
        if (n->over || acc > (ULLONG_MAX - static_cast<unsigned>(dig)) / static_cast<unsigned>(base))
            n->over = true;
        else
            acc = acc * static_cast<unsigned>(base) + static_cast<unsigned>(dig);
        n->ok = true;
    }
    n->mag = n->over ? ULLONG_MAX : acc;
    return p;
}

// An item separator of the fast reader.
bool IsSeparator(char c) { return c == ',' || IsSpace(c); }

}  // namespace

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
        if (e - q > 2 && Lower(q[1]) == 'x' && IsXDigit(q[2])) {
            b = 16;
            q += 2;
        } else {
            b = 8;
        }
    }
    const char* stop = Digits(q, e, b, &n);
    if (n.ok)
        n.stop = stop;
    return n;
}

bool Integer::ToInt(int* v) const
{
    if (!ok || over || mag > (neg ? 2147483648ULL : 2147483647ULL))
        return false;
    *v = neg ? static_cast<int>(-static_cast<long long>(mag)) : static_cast<int>(mag);
    return true;
}

unsigned Integer::Wrapped() const
{
    const unsigned long long u = over ? ULLONG_MAX : neg ? 0ULL - mag : mag;
    return static_cast<unsigned>(u);
}

int Integer::WrappedInt() const
{
    long long s;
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
    if (stop)
        *stop = n.stop;
    return n.ToInt(v) ? IntRead::ok : IntRead::too_big;
}

bool ExactInt(std::string_view s, int* v)
{
    const char* e = s.data() + s.size();
    const char* stop = nullptr;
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
    const bool hex = e - p > 2 && p[0] == '0' && Lower(p[1]) == 'x'
                     && (IsXDigit(p[2]) || (p[2] == '.' && e - p > 3 && IsXDigit(p[3])));
    if (hex) {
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
            if (q < e && *q == ')') {
                if (q > stop + 1)
                    d = CStrtod(p, q + 1);  // the payload
                stop = q + 1;
            }
        }
    } else {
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
    if (n.ok && n.stop == q + 1 && *q == '0' && q + 1 < e && Lower(q[1]) == 'x') {
        *v = 0;  // "0x" without digits: both characters are taken
        return {q + 2, true};
    }
    if (!n.ok)
        return {q, false};
    *v = n.WrappedInt();
    return {n.stop, true};
}

// ---------------------------------------------------------------------------
// Many numbers at speed.

bool DoubleScanner::Halt(Stop why, const char* at)
{
    stopped_ = true;
    why_ = why;
    p_ = at;
    return false;
}

bool DoubleScanner::Next(double* v)
{
    if (stopped_)
        return false;
    const char* p = SkipSpace(p_, e_);
    while (p < e_ && *p == ',')
        p = SkipSpace(p + 1, e_);
    if (p == e_)
        return Halt(Stop::end, e_);
    const char* q = FastDecimal(p, e_, v);
    if (q && q < e_ && IsSeparator(*q)) {
        p_ = q;
        return true;
    }
    // A rare form, an item that is not a number, or one that the end of the
    // range cuts.
    const char* end = q ? q : p;
    while (end < e_ && !IsSeparator(*end))
        ++end;
    if (end == e_ && more_)
        return Halt(Stop::end, p);
    if (q && q == end) {
        p_ = q;
        return true;
    }
    double d;
    bool range = false;
    q = Strtod(p, end, &d, &range);
    if (q != end)
        return Halt(Stop::not_a_number, p);
    if (range) {
        *v = d;
        return Halt(Stop::out_of_range, p);
    }
    *v = d;
    p_ = q;
    return true;
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;  // 1 in every byte
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;  // the high bit of every byte

// Whether a byte separates items: one look-up.
constexpr std::array<bool, 256> kSeparator = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = c == ',' || c == ' ' || (c >= '\t' && c <= '\r');
    return t;
}();

std::uint64_t Load8(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Bit i of *sep set where p[i] separates items, of *dig where p[i] is a
// decimal digit, for the 64 bytes at p.
#if defined(__SSE2__)
void Classify(const char* p, std::uint64_t* sep, std::uint64_t* dig)
{
    std::uint64_t s = 0, d = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        // A byte b is in [lo, lo + n] where b - lo, taken unsigned, is at most n.
        const __m128i ctl = _mm_sub_epi8(c, _mm_set1_epi8('\t'));
        const __m128i num = _mm_sub_epi8(c, _mm_set1_epi8('0'));
        const __m128i is_sep =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(c, _mm_set1_epi8(','))),
                         _mm_cmpeq_epi8(_mm_min_epu8(ctl, _mm_set1_epi8(4)), ctl));
        const __m128i is_dig = _mm_cmpeq_epi8(_mm_min_epu8(num, _mm_set1_epi8(9)), num);
        s |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(is_sep))) << (16 * k);
        d |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(is_dig))) << (16 * k);
    }
    *sep = s;
    *dig = d;
}
#else
// The high bit of each byte of w that is zero.
std::uint64_t ZeroBytes(std::uint64_t w) { return ~(((w & ~kHigh) + ~kHigh) | w) & kHigh; }

// The eight high bits of the bytes of m to the low byte: every bit lands on
// a place of its own, so the product carries nowhere.
unsigned HighBits(std::uint64_t m) { return static_cast<unsigned>((((m >> 7) * 0x0002040810204081ULL) >> 49) & 0xff); }

void Classify(const char* p, std::uint64_t* sep, std::uint64_t* dig)
{
    std::uint64_t s = 0, d = 0;
    for (int k = 0; k < 8; ++k) {
        const std::uint64_t w = Load8(p + 8 * k);
        const std::uint64_t low = w & ~kHigh;
        // 0x09 .. 0x0d: at least 9 and below 14, high bit clear
        const std::uint64_t ctrl = (low + (0x80 - 9) * kOnes) & ~(low + (0x80 - 14) * kOnes) & ~w & kHigh;
        const std::uint64_t digit = (low + (0x80 - '0') * kOnes) & ~(low + (0x80 - '9' - 1) * kOnes) & ~w & kHigh;
        s |= static_cast<std::uint64_t>(HighBits(ZeroBytes(w ^ (' ' * kOnes)) | ZeroBytes(w ^ (',' * kOnes)) | ctrl))
             << (8 * k);
        d |= static_cast<std::uint64_t>(HighBits(digit)) << (8 * k);
    }
    *sep = s;
    *dig = d;
}
#endif

// The value of the 1 to 8 decimal digits that begin the word w (memory
// order): the digits to the top, zeros below them ("000dddd"), then pairs,
// then the whole, in three multiplications.
std::uint64_t DigitsValue(std::uint64_t w, unsigned n)
{
    std::uint64_t x = (w ^ ('0' * kOnes)) << (8 * (8 - n));
    x = (x * 10) + (x >> 8);
    return (((x & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
            (((x >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
           32;
}

}  // namespace

std::uint64_t SeparatorBits(const char* p)
{
    std::uint64_t sep, dig;
    Classify(p, &sep, &dig);
    return sep;
}

namespace {

// The item at s when it is short and plain: an optional "-", then digits
// with at most one "." among or after them (at least one digit), at most
// seven bytes in all, and a separator within the eight bytes at s. Returns
// its length and its value in *v (that of FastDecimal, strtod's), or 0 for
// any other item. The eight bytes at s must be readable.
//
// The digits are found in one word, the point taken out, and their value
// made by three multiplications.
inline std::size_t ShortItem(const char* s, double* v)
{
    static constexpr double kPow10[8] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
    std::uint64_t w = Load8(s);
    const unsigned neg = (w & 0xff) == '-';
    w >>= 8 * neg;  // after a sign the top byte is 0: no digit, no separator
    const std::uint64_t t = w ^ ('0' * kOnes);  // digits become 0 .. 9
    // The high bit of each byte that is no digit (t above 9). A carry out of
    // such a byte only spoils the bytes after it: the first two non-digits
    // are found right, since the point makes no carry.
    const std::uint64_t nondigit = ((t + 0x76 * kOnes) | t) & kHigh;
    if (!nondigit)
        return 0;
    unsigned end = static_cast<unsigned>(std::countr_zero(nondigit)) / 8;
    unsigned nd = end;  // digits
    unsigned nf = 0;    // of them after the point
    std::uint64_t digits = t;
    if (((w >> (8 * end)) & 0xff) == '.') {
        const std::uint64_t after = nondigit & (nondigit - 1);
        if (!after)
            return 0;
        const unsigned point = end;
        end = static_cast<unsigned>(std::countr_zero(after)) / 8;
        nf = end - point - 1;
        nd = end - 1;
        const std::uint64_t before = (std::uint64_t(1) << (8 * point)) - 1;
        digits = (t & before) | ((t >> 8) & ~before);
    }
    if (nd == 0 || !kSeparator[(w >> (8 * end)) & 0xff])
        return 0;
    const std::uint64_t x = DigitsValue(digits ^ ('0' * kOnes), nd);
    const double a = nf ? static_cast<double>(x) / kPow10[nf] : static_cast<double>(x);
    *v = neg ? -a : a;
    return end + neg;
}

// Appends to a vector through a pointer: room is made by one resize now
// and then (values the cache holds, soon written over), and the vector is
// cut to what was written at the end. Where the caller reserved, the room
// stays within the reserve, so the values are never moved.
class Appender {
  public:
    explicit Appender(std::vector<double>* out) : out_(out), w_(out->data() + out->size()), end_(w_) {}
    void Room(std::size_t n)
    {
        if (static_cast<std::size_t>(end_ - w_) < n)
            Grow(n);
    }
    void Put(double v) { *w_++ = v; }
    // Cuts the vector to the values written; returns their number.
    std::size_t Done(std::size_t had)
    {
        const std::size_t n = Written();
        out_->resize(n);
        end_ = w_ = out_->data() + n;
        return n - had;
    }

  private:
    std::size_t Written() const { return static_cast<std::size_t>(w_ - out_->data()); }
    void Grow(std::size_t n)
    {
        const std::size_t have = Written();
        out_->resize(have);
        std::size_t want = std::max<std::size_t>(n, 1024);
        if (out_->capacity() - have >= n)
            want = std::min(want, out_->capacity() - have);
        out_->resize(have + want);
        w_ = out_->data() + have;
        end_ = w_ + want;
    }

    std::vector<double>* out_;
    double* w_;
    double* end_;
};

}  // namespace

DoublesRead ReadDoubles(const char* b, const char* e, std::vector<double>* out, bool more)
{
    const std::size_t had = out->size();
    Appender put(out);
    const char* p = b;
    if constexpr (std::endian::native == std::endian::little) {
        // Blocks of 64 bytes: where the items begin is found for the whole
        // block at once, and each short plain item read from one word, so
        // that no item waits for the one before it. An item that is not
        // short and plain is read by the scanner. A block is taken while
        // the word at each of its bytes lies in the range.
        const char* next = b;  // after the last item read
        std::uint64_t before = 1;  // whether the byte before the block separates (b: as if)
        for (; e - p >= 64 + 8; p += 64) {
            std::uint64_t sep, dig;
            Classify(p, &sep, &dig);
            std::uint64_t starts = ~sep & ((sep << 1) | before);
            before = sep >> 63;
            put.Room(32);  // an item and a separator at least each
            while (starts) {
                const unsigned i = static_cast<unsigned>(std::countr_zero(starts));
                const char* s = p + i;
                starts &= starts - 1;
                // Up to eight digits and a separator within the block, as
                // most counts are.
                if (const std::uint64_t rest = sep >> i) {
                    const unsigned n = static_cast<unsigned>(std::countr_zero(rest));
                    if (n <= 8 && ((~dig >> i) & ((std::uint64_t(1) << n) - 1)) == 0) {
                        put.Put(static_cast<double>(DigitsValue(Load8(s), n)));
                        next = s + n;
                        continue;
                    }
                }
                double v;
                if (const std::size_t n = ShortItem(s, &v)) {
                    put.Put(v);
                    next = s + n;
                    continue;
                }
                DoubleScanner sc(s, e, more);
                if (!sc.Next(&v))
                    return {put.Done(had), sc.why(), sc.at()};
                put.Put(v);
                next = sc.at();
            }
        }
        p = std::max(p, next);
    }
    DoubleScanner sc(p, e, more);
    double v;
    for (;;) {
        put.Room(1);
        if (!sc.Next(&v))
            return {put.Done(had), sc.why(), sc.at()};
        put.Put(v);
    }
}

DoublesRead ReadDoublesInPieces(std::string_view text, std::vector<double>* out, std::size_t pieces)
{
    constexpr std::size_t kMinPiece = std::size_t(1) << 18;
    const char* b = text.data();
    const char* e = b + text.size();
    if (pieces == 0)
        pieces = std::min<std::size_t>(NParallel::Threads(), text.size() / kMinPiece);
    // Where the pieces begin: the first after the first separator from an
    // even share of the text on.
    std::vector<const char*> from = {b};
    for (std::size_t k = 1; k < pieces; ++k) {
        const char* q = std::max(from.back(), b + static_cast<std::size_t>(text.size() * (double(k) / pieces)));
        while (q < e && !IsSeparator(*q))
            ++q;
        if (q == e)
            break;
        from.push_back(q + 1);
    }
    const std::size_t n = from.size();
    if (n == 1)
        return ReadDoubles(b, e, out);
    from.push_back(e);

    // The first piece goes straight into *out, the others into vectors of
    // their own, appended in turn up to the first piece that stopped early.
    // Their room is made here, where the memory of vectors dropped before
    // is at hand (a thread allocates from an arena of its own).
    std::vector<std::vector<double>> values(n);
    for (std::size_t k = 1; k < n; ++k)
        values[k].reserve(static_cast<std::size_t>(from[k + 1] - from[k]) / 2 + 1);
    std::vector<DoublesRead> got(n);
    const std::size_t had = out->size();
    NParallel::ForEach(n, [&](std::size_t k) { got[k] = ReadDoubles(from[k], from[k + 1], k == 0 ? out : &values[k]); });
    for (std::size_t k = 0;; ++k) {
        if (k > 0)
            out->insert(out->end(), values[k].begin(), values[k].end());
        if (got[k].why != Stop::end || k + 1 == n)
            return {out->size() - had, got[k].why, got[k].stop};
    }
}

// ---------------------------------------------------------------------------
// A file read in large chunks.

FileScan::FileScan(FILE* f, std::size_t max_line) : f_(f), max_(max_line)
{
    start_ = std::ftell(f_);
    struct stat st;
    if (start_ >= 0 && fstat(fileno(f_), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > start_)
        left_ = static_cast<unsigned long long>(st.st_size - start_);
}

FileScan::~FileScan()
{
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
        const char* b = buf_.data();
        pos_ = static_cast<std::size_t>(NNumRead::SkipSpace(b + pos_, b + len_) - b);
        if (pos_ < len_)
            return true;
    }
    return false;
}

int FileScan::Chars(char* out, std::size_t n)
{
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
            base_ += pos_;
            len_ -= pos_;
            pos_ = 0;
        }
        if (buf_.size() < std::max(need, kChunk))
            buf_.resize(std::max({need, kChunk, 2 * buf_.size()}));
        const std::size_t n = std::fread(buf_.data() + len_, 1, buf_.size() - len_, f_);
        if (n == 0)
            eof_ = true;
        len_ += n;
    }
    return len_ - pos_ >= need;
}

}  // namespace NNumRead
