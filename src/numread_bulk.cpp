// numread_bulk.cpp: many numbers at speed (declared in numread.h), apart
// from the C library's exact forms in numread.cpp: the scanner of separated
// numbers, the reading of a text a block of 64 bytes at a time (the bytes
// classified at once, short items and counts of up to eight digits read from
// one word), and the reading of a long text in pieces at the same time.
// Every value is the one the exact forms give.
#include "numread.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace NNumRead {

namespace {

bool IsSeparator(char c) { return c == ',' || IsSpace(c); }

} // namespace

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

constexpr std::uint64_t kOnes = 0x0101010101010101ULL; // 1 in every byte
constexpr std::uint64_t kHigh = 0x8080808080808080ULL; // the high bit of every byte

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

// The high bit of each byte of w that is zero.
std::uint64_t ZeroBytes(std::uint64_t w) { return ~(((w & ~kHigh) + ~kHigh) | w) & kHigh; }

// The eight high bits of the bytes of m to the low byte: every bit lands on
// a place of its own, so the product carries nowhere.
unsigned HighBits(std::uint64_t m)
{
    return static_cast<unsigned>((((m >> 7) * 0x0002040810204081ULL) >> 49) & 0xff);
}

} // namespace

void ClassifyWords(const char* p, std::uint64_t* sep, std::uint64_t* dig)
{
    std::uint64_t s = 0, d = 0;
    for (int k = 0; k < 8; ++k) {
        const std::uint64_t w = Load8(p + 8 * k);
        const std::uint64_t low = w & ~kHigh;
        // 0x09 .. 0x0d: at least 9 and below 14, high bit clear
        const std::uint64_t ctrl = (low + (0x80 - 9) * kOnes) & ~(low + (0x80 - 14) * kOnes) & ~w & kHigh;
        const std::uint64_t digit =
            (low + (0x80 - '0') * kOnes) & ~(low + (0x80 - '9' - 1) * kOnes) & ~w & kHigh;
        s |= static_cast<std::uint64_t>(
                 HighBits(ZeroBytes(w ^ (' ' * kOnes)) | ZeroBytes(w ^ (',' * kOnes)) | ctrl))
             << (8 * k);
        d |= static_cast<std::uint64_t>(HighBits(digit)) << (8 * k);
    }
    *sep = s;
    *dig = d;
}

#if defined(__SSE2__)
void Classify(const char* p, std::uint64_t* sep, std::uint64_t* dig)
{
    std::uint64_t s = 0, d = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        // A byte b is in [lo, lo + n] where b - lo, taken unsigned, is at most n.
        const __m128i ctl = _mm_sub_epi8(c, _mm_set1_epi8('\t'));
        const __m128i num = _mm_sub_epi8(c, _mm_set1_epi8('0'));
        const __m128i is_sep = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(c, _mm_set1_epi8(','))),
            _mm_cmpeq_epi8(_mm_min_epu8(ctl, _mm_set1_epi8(4)), ctl));
        const __m128i is_dig = _mm_cmpeq_epi8(_mm_min_epu8(num, _mm_set1_epi8(9)), num);
        s |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(is_sep))) << (16 * k);
        d |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(is_dig))) << (16 * k);
    }
    *sep = s;
    *dig = d;
}
#else
void Classify(const char* p, std::uint64_t* sep, std::uint64_t* dig) { ClassifyWords(p, sep, dig); }
#endif

namespace {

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

} // namespace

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
    w >>= 8 * neg;                             // after a sign the top byte is 0: no digit, no separator
    const std::uint64_t t = w ^ ('0' * kOnes); // digits become 0 .. 9
    // The high bit of each byte that is no digit (t above 9). A carry out of
    // such a byte only spoils the bytes after it: the first two non-digits
    // are found right, since the point makes no carry.
    const std::uint64_t nondigit = ((t + 0x76 * kOnes) | t) & kHigh;
    if (!nondigit)
        return 0;
    unsigned end = static_cast<unsigned>(std::countr_zero(nondigit)) / 8;
    unsigned nd = end; // digits
    unsigned nf = 0;   // of them after the point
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

} // namespace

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
        const char* next = b;     // after the last item read
        std::uint64_t before = 1; // whether the byte before the block separates (b: as if)
        for (; e - p >= 64 + 8; p += 64) {
            std::uint64_t sep, dig;
            Classify(p, &sep, &dig);
            std::uint64_t starts = ~sep & ((sep << 1) | before);
            before = sep >> 63;
            put.Room(32); // an item and a separator at least each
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
        const char* q =
            std::max(from.back(), b + static_cast<std::size_t>(text.size() * (double(k) / pieces)));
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
    NParallel::ForEach(
        n, [&](std::size_t k) { got[k] = ReadDoubles(from[k], from[k + 1], k == 0 ? out : &values[k]); });
    for (std::size_t k = 0;; ++k) {
        if (k > 0)
            out->insert(out->end(), values[k].begin(), values[k].end());
        if (got[k].why != Stop::end || k + 1 == n)
            return {out->size() - had, got[k].why, got[k].stop};
    }
}

} // namespace NNumRead
