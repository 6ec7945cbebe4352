// Tests of the number readers, held against the C library: strtod, strtol
// and strtoull, sscanf's "%lg", "%u" and "%i", and the fast reader of
// separated numbers with its stops and chunks.
#include "numread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::string Bits(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%a", v);
    return b;
}

// Texts of the forms number readers meet, common and odd.
const char* const kTexts[] = {
    "0",
    "7",
    "-12",
    "+4",
    "007",
    "1.5",
    "-.5",
    ".5",
    "5.",
    ".",
    "-",
    "+",
    "",
    " ",
    " \t\n\v\f\r42",
    "1e5",
    "1E-3",
    "1e",
    "1e+",
    "1e-x",
    "1.e5",
    ".e5",
    "e5",
    "2.5x",
    "1,5",
    "1e5e5",
    "--1",
    "+-1",
    "- 1",
    "0x10",
    "0X1P3",
    "0x1.8p1",
    "0x.8",
    "0x",
    "0x.",
    "0xg",
    "0x1p",
    "0x1p+",
    "-0x1p-3",
    "0x1p99999",
    "0x1p-99999",
    "08",
    "0777",
    "099",
    "inf",
    "-INF",
    "infinity",
    "Infinit",
    "inf1nity",
    "nan",
    "-NaN",
    "nan(1)",
    "nan(0x8)",
    "-nan(5)",
    "nan(abc)",
    "nan()",
    "nan(_)",
    "nan(1 )",
    "nan(",
    "nanx",
    "1e308",
    "1.8e308",
    "1e400",
    "-1e400",
    "1e-310",
    "4.9406564584124654e-324",
    "2.4703282292062327e-324",
    "2.4703282292062328e-324",
    "1e-400",
    "0e99999999999999999999",
    "1e-99999999999999999999",
    "0.30000000000000004",
    "9007199254740993",
    "2.2250738585072011e-308",
    "123456789012345678901234567890",
    "0.000000000000000000000000000001234567890123456789",
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "4294967295",
    "4294967296",
    "18446744073709551615",
    "18446744073709551616",
    "-18446744073709551616",
    "99999999999999999999999",
    "9223372036854775807",
    "9223372036854775808",
    "-9223372036854775809",
};

// Random texts built from the pieces numbers are made of.
std::vector<std::string> RandomTexts(unsigned n, unsigned seed)
{
    static const char* const pieces[] = {
        "0", "1",  "5",  "9",  "12", "007", "4294967296", "99999999999", "+",   "-",     ".",   "e",
        "E", "e-", "e+", "x",  "0x", "p",   "a",          "f",           "inf", "inity", "nan", "(",
        ")", "_",  " ",  "\t", "\n", ",",   "308",        "400",         "324", "m"};
    std::mt19937 rng(seed);
    std::uniform_int_distribution<unsigned> len(1, 8), pick(0, sizeof pieces / sizeof *pieces - 1);
    std::vector<std::string> out;
    for (unsigned i = 0; i < n; ++i) {
        std::string s;
        for (unsigned k = len(rng); k > 0; --k)
            s += pieces[pick(rng)];
        out.push_back(s);
    }
    return out;
}

// Random bytes, any of the 256, a NUL among them now and then.
std::vector<std::string> RandomBytes(unsigned n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<unsigned> len(1, 12), byte(0, 255), digit(0, 2);
    std::vector<std::string> out;
    for (unsigned i = 0; i < n; ++i) {
        std::string s;
        for (unsigned k = len(rng); k > 0; --k)
            s += digit(rng) ? static_cast<char>('0' + byte(rng) % 10) : static_cast<char>(byte(rng));
        out.push_back(s);
    }
    return out;
}

std::vector<std::string> AllTexts()
{
    std::vector<std::string> v(std::begin(kTexts), std::end(kTexts));
    for (std::string& s : RandomTexts(20000, 11))
        v.push_back(std::move(s));
    for (std::string& s : RandomBytes(5000, 12))
        v.push_back(std::move(s));
    return v;
}

} // namespace

// ---------------------------------------------------------------------------
// As strtod and strtol read.

TEST(NumRead, StrtodGivesTheCLibrarysEndValueAndRange)
{
    for (const std::string& s : AllTexts()) {
        SCOPED_TRACE("[" + s + "]");
        char* cend;
        errno = 0;
        const double want = std::strtod(s.c_str(), &cend);
        const bool erange = errno == ERANGE;
        double got = -777;
        bool range = true;
        const char* end = NNumRead::Strtod(s.data(), s.data() + s.size(), &got, &range);
        if (cend == s.c_str()) {
            EXPECT_EQ(end, nullptr);
            EXPECT_EQ(got, -777); // unchanged
            continue;
        }
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end - s.data(), cend - s.c_str());
        EXPECT_TRUE(SameBits(got, want)) << Bits(got) << " for " << Bits(want);
        // Out of range: an overflow, or a number read as 0 that is not 0;
        // subnormals are values.
        EXPECT_EQ(range, erange && (std::isinf(want) || want == 0));
    }
}

TEST(NumRead, StrtodStopsAtTheEndOfItsRange)
{
    // The range ends the text where the C library would need a terminator.
    const std::string s = "12345e67";
    double v = 0;
    EXPECT_EQ(NNumRead::Strtod(s.data(), s.data() + 3, &v), s.data() + 3);
    EXPECT_EQ(v, 123);
    EXPECT_EQ(NNumRead::Strtod(s.data(), s.data() + 6, &v), s.data() + 5); // "12345e": the "e" is left
    EXPECT_EQ(v, 12345);
    EXPECT_EQ(NNumRead::Strtod(s.data(), s.data(), &v), nullptr);
}

TEST(NumRead, ReadIntegerTakesWhatStrtoullAndStrtollTake)
{
    for (const std::string& s : AllTexts()) {
        if (!s.empty() && NNumRead::IsSpace(s[0]))
            continue; // the C functions skip white space; ReadInteger does not
        for (int base : {10, 0}) {
            SCOPED_TRACE("[" + s + "] base " + std::to_string(base));
            const NNumRead::Integer n = NNumRead::ReadInteger(s.data(), s.data() + s.size(), base);
            char* uend;
            errno = 0;
            const unsigned long long u = std::strtoull(s.c_str(), &uend, base);
            const bool uover = errno == ERANGE;
            char* lend;
            errno = 0;
            const long long l = std::strtoll(s.c_str(), &lend, base);
            EXPECT_EQ(n.ok, uend != s.c_str());
            EXPECT_EQ(n.stop - s.data(), uend - s.c_str());
            if (!n.ok)
                continue;
            EXPECT_EQ(n.over, uover);
            // scanf stores "%u" and "%i" cut to 32 bits
            EXPECT_EQ(n.Wrapped(), static_cast<unsigned>(u));
            EXPECT_EQ(n.WrappedInt(), static_cast<int>(static_cast<unsigned long long>(l) & 0xffffffffULL));
            int iv = -777;
            const bool fits = l >= INT_MIN && l <= INT_MAX && !(l == LLONG_MAX || l == LLONG_MIN);
            EXPECT_EQ(n.ToInt(&iv), fits);
            EXPECT_EQ(iv, fits ? l : -777);
        }
    }
}

TEST(NumRead, ReadIntAndExactInt)
{
    struct Case {
        const char* text;
        NNumRead::IntRead read; // ReadInt
        int value;
        int stop;   // where ReadInt stops, when there are digits
        bool exact; // ExactInt
    };
    using R = NNumRead::IntRead;
    const Case cases[] = {
        {"7", R::ok, 7, 1, true},
        {"  +7", R::ok, 7, 4, true},
        {"-12", R::ok, -12, 3, true},
        {"007", R::ok, 7, 3, true},
        {"2147483647", R::ok, INT_MAX, 10, true},
        {"-2147483648", R::ok, INT_MIN, 11, true},
        {"12abc", R::ok, 12, 2, false},
        {"3 ", R::ok, 3, 1, false},
        {"1.5", R::ok, 1, 1, false},
        {"0x1A", R::ok, 0, 1, false}, // decimal only
        {"2147483648", R::too_big, 0, 10, false},
        {"-2147483649", R::too_big, 0, 11, false},
        {"99999999999999999999999", R::too_big, 0, 23, false},
        {"-99999999999999999999999", R::too_big, 0, 24, false},
        {"", R::none, 0, 0, false},
        {" ", R::none, 0, 0, false},
        {"-", R::none, 0, 0, false},
        {"+-5", R::none, 0, 0, false},
        {"- 5", R::none, 0, 0, false},
        {"x7", R::none, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string s = c.text;
        int v = -777;
        const char* stop = nullptr;
        EXPECT_EQ(NNumRead::ReadInt(s.data(), s.data() + s.size(), &v, &stop), c.read);
        EXPECT_EQ(v, c.read == R::ok ? c.value : -777);
        EXPECT_EQ(stop, c.read == R::none ? nullptr : s.data() + c.stop);
        int x = -777;
        testing::internal::CaptureStdout();
        EXPECT_EQ(NNumRead::ExactInt(s, &x), c.exact);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // no message, whatever the text
        EXPECT_EQ(x, c.exact ? c.value : -777);
    }
}

// ---------------------------------------------------------------------------
// As sscanf converts.

namespace {

template <class T> bool Same(T a, T b) { return a == b; }
bool Same(double a, double b) { return SameBits(a, b); }

// One conversion at the first character after the white space of s, held
// against sscanf with the format fmt. Only what a conversion stores and how
// far it read are defined; on a failure sscanf tells neither.
template <class T>
void ExpectLikeSscanf(const std::string& s, NNumRead::Conv (*conv)(const char*, const char*, T*),
                      const char* fmt)
{
    const char* e = s.data() + s.size();
    T got{}, want{};
    int n = -1;
    const NNumRead::Conv c = conv(NNumRead::SkipSpace(s.data(), e), e, &got);
    const bool ok = std::sscanf(s.c_str(), (std::string(fmt) + "%n").c_str(), &want, &n) == 1;
    EXPECT_EQ(c.ok, ok) << fmt;
    if (ok && c.ok) {
        EXPECT_EQ(c.stop - s.data(), n) << fmt;
        EXPECT_TRUE(Same(got, want)) << fmt << ": " << got << " for " << want;
    }
}

} // namespace

TEST(NumRead, ScanfConversionsTakeWhatSscanfTakes)
{
    for (const std::string& s : AllTexts()) {
        SCOPED_TRACE("[" + s + "]");
        ExpectLikeSscanf(s, NNumRead::ScanfDouble, "%lg");
        ExpectLikeSscanf(s, NNumRead::ScanfUnsigned, "%u");
        ExpectLikeSscanf(s, NNumRead::ScanfInt, "%i");
        double d, want;
        EXPECT_EQ(NNumRead::TextScan(s).Double(&d), std::sscanf(s.c_str(), "%lg", &want) == 1);
    }
}

TEST(NumRead, TextScanReadsSeveralConversionsInTurn)
{
    NNumRead::TextScan t(" 3\t0x10 -2.5e1 17 nan");
    int a = 0, b = 0;
    double c = 0, e = 0;
    unsigned d = 0;
    ASSERT_TRUE(t.Int(&a));
    ASSERT_TRUE(t.Int(&b));
    ASSERT_TRUE(t.Double(&c));
    ASSERT_TRUE(t.Unsigned(&d));
    ASSERT_TRUE(t.Double(&e));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 16);
    EXPECT_EQ(c, -25);
    EXPECT_EQ(d, 17u);
    EXPECT_TRUE(std::isnan(e));
    EXPECT_FALSE(t.Double(&e)); // the end of the text
    EXPECT_FALSE(NNumRead::TextScan("x1").Double(&e));
}

// ---------------------------------------------------------------------------
// The fast reader.

namespace {

struct Read {
    std::vector<double> values;
    NNumRead::Stop why;
    std::size_t at; // offset of the stop
};

Read ReadAll(const std::string& s)
{
    Read r;
    const NNumRead::DoublesRead d = NNumRead::ReadDoubles(s, &r.values);
    EXPECT_EQ(d.count, r.values.size());
    r.why = d.why;
    r.at = static_cast<std::size_t>(d.stop - s.data());
    return r;
}

// What a DoubleScanner over [b, e) reads, appended to *r, the stop as an
// offset from base.
void ScanAll(const char* b, const char* e, bool more, const char* base, Read* r)
{
    NNumRead::DoubleScanner ds(b, e, more);
    double v;
    while (ds.Next(&v))
        r->values.push_back(v);
    r->why = ds.why();
    r->at = static_cast<std::size_t>(ds.at() - base);
}

bool Separator(char c) { return c == ',' || NNumRead::IsSpace(c); }

// The same through strtod, item by item.
Read ReadWithStrtod(const std::string& s)
{
    Read r;
    std::size_t i = 0;
    for (;;) {
        while (i < s.size() && Separator(s[i]))
            ++i;
        if (i == s.size()) {
            r.why = NNumRead::Stop::end;
            r.at = i;
            return r;
        }
        std::size_t j = i;
        while (j < s.size() && !Separator(s[j]))
            ++j;
        const std::string item = s.substr(i, j - i);
        char* end;
        errno = 0;
        const double v = std::strtod(item.c_str(), &end);
        r.at = i;
        if (end != item.c_str() + item.size()) {
            r.why = NNumRead::Stop::not_a_number;
            return r;
        }
        if (errno == ERANGE && (std::isinf(v) || v == 0)) {
            r.why = NNumRead::Stop::out_of_range;
            return r;
        }
        r.values.push_back(v);
        i = j;
    }
}

void ExpectSame(const Read& got, const Read& want, const std::string& text)
{
    EXPECT_EQ(got.why, want.why) << "[" << text << "]";
    EXPECT_EQ(got.at, want.at) << "[" << text << "]";
    ASSERT_EQ(got.values.size(), want.values.size()) << "[" << text << "]";
    for (std::size_t k = 0; k < got.values.size(); ++k)
        EXPECT_TRUE(SameBits(got.values[k], want.values[k]))
            << "[" << text << "] value " << k << ": " << Bits(got.values[k]) << " for "
            << Bits(want.values[k]);
}

// Numbers in the forms that files hold, and now and then a rare one.
std::string RandomList(std::mt19937& rng, unsigned n)
{
    std::uniform_real_distribution<double> mant(-10, 10);
    std::uniform_int_distribution<int> ex(-330, 330), form(0, 9), sep(0, 5);
    static const char* const rare[] = {"+7",      "0x1p-3",   "-inf",  "nan",
                                       "NaN(12)", "Infinity", "1e400", "1e-400"};
    static const char* const seps[] = {" ", "\n", ", ", "\t", ",", " \r\n  "};
    std::string s;
    char b[64];
    for (unsigned i = 0; i < n; ++i) {
        const double v = mant(rng) * std::pow(10.0, ex(rng) / 10);
        switch (form(rng)) {
        case 0: std::snprintf(b, sizeof b, "%.17g", v); break;
        case 1: std::snprintf(b, sizeof b, "%a", v); break;
        case 2: std::snprintf(b, sizeof b, "%e", v); break;
        case 3: std::snprintf(b, sizeof b, "%.3f", v); break;
        case 4: std::snprintf(b, sizeof b, "%s", rare[rng() % (sizeof rare / sizeof *rare)]); break;
        default: std::snprintf(b, sizeof b, "%g", v); break;
        }
        s += b;
        s += seps[sep(rng)];
    }
    return s;
}

} // namespace

TEST(NumRead, FastReaderStopsAndTellsWhy)
{
    using S = NNumRead::Stop;
    const double inf = HUGE_VAL;
    struct Case {
        const char* text;
        std::vector<double> values;
        S why;
        std::size_t at;
    };
    const Case cases[] = {
        {"1, 2,,3\n", {1, 2, 3}, S::end, 8},
        {"", {}, S::end, 0},
        {" ,\t\r\n", {}, S::end, 5},
        {"-.5 5. 1e-3 +4", {-0.5, 5, 0.001, 4}, S::end, 14},
        {"0x10,-0X1P-1 -inf INFINITY", {16, -0.5, -inf, inf}, S::end, 26},
        {"4.9406564584124654e-324", {4.9406564584124654e-324}, S::end, 23}, // a subnormal is a value
        {"1 2x 3", {1}, S::not_a_number, 2},
        {"1e 2", {}, S::not_a_number, 0}, // strtod leaves the "e"
        {"7 1;2", {7}, S::not_a_number, 2},
        {"5 --1", {5}, S::not_a_number, 2},
        {"3 .", {3}, S::not_a_number, 2},
        {"1 1e400 2", {1}, S::out_of_range, 2},
        {"-1e-400", {}, S::out_of_range, 0},
        {"0e-400", {0}, S::end, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Read r = ReadAll(c.text);
        EXPECT_EQ(r.values, c.values);
        EXPECT_EQ(r.why, c.why);
        EXPECT_EQ(r.at, c.at);
    }

    // The value of an item out of range, and a stop that stays.
    const std::string s = "-1e999 3";
    NNumRead::DoubleScanner ds(s.data(), s.data() + s.size());
    double v = 0;
    EXPECT_FALSE(ds.Next(&v));
    EXPECT_EQ(ds.why(), S::out_of_range);
    EXPECT_EQ(v, -inf);
    EXPECT_FALSE(ds.Next(&v));
    EXPECT_EQ(ds.at(), s.data());
}

TEST(NumRead, FastReaderAgreesWithStrtodItemByItem)
{
    std::mt19937 rng(5);
    std::vector<std::string> texts;
    for (const std::string& t : AllTexts())
        texts.push_back(t + " 1," + t); // each text as an item between others
    for (int k = 0; k < 300; ++k)
        texts.push_back(RandomList(rng, 40));
    for (const std::string& t : texts)
        ExpectSame(ReadAll(t), ReadWithStrtod(t), t);
}

// Texts such as raw arrays hold: counts and times, short decimals, now and
// then an odd item or one that is no number, between runs of separators of
// every kind. Items fall on every place of the blocks the reader takes at
// once, and the text ends anywhere.
std::string RandomRawText(std::mt19937& rng)
{
    static const char* const odd[] = {".",   "-",     "-.",  "5.",  ".5",      "-.5",      "-0",
                                      "+3",  "0.000", "007", "1e5", "-2.5e-3", "1.2.3",    "12x",
                                      "1-2", "--1",   "9.",  "-0.", "nan",     "1234567.1"};
    static const char seps[] = " \n\t,\r\v\f";
    std::uniform_int_distribution<int> form(0, 99), digits(1, 20), few(0, 8), sepn(1, 3), sep(0, 6);
    auto run = [&](int n) {
        std::string d;
        for (int i = 0; i < n; ++i)
            d += static_cast<char>('0' + rng() % 10);
        return d;
    };
    std::string s;
    const int items = 1 + static_cast<int>(rng() % 400);
    for (int i = 0; i < items; ++i) {
        const int f = form(rng);
        if (f < 50)
            s += run(1 + few(rng) % 3); // a count
        else if (f < 70)
            s += run(digits(rng));
        else if (f < 90)
            s += std::string(f % 2 ? "-" : "") + run(few(rng)) + "." + run(few(rng));
        else if (f < 98 || i + 1 == items)
            s += odd[rng() % (sizeof odd / sizeof *odd)];
        else
            s += odd[12 + rng() % 4]; // no number, within the text
        for (int k = sepn(rng); k > 0; --k)
            s += seps[sep(rng)];
    }
    return s.substr(0, rng() % (s.size() + 1));
}

TEST(NumRead, FastReaderReadsRawArraysAsStrtodAndTheScanner)
{
    std::mt19937 rng(21);
    for (int k = 0; k < 3000; ++k) {
        const std::string text = RandomRawText(rng);
        ExpectSame(ReadAll(text), ReadWithStrtod(text), text);
        // With more text to come, an item at the end is left for it.
        const char* b = text.data();
        const char* e = b + text.size();
        Read got, want;
        const NNumRead::DoublesRead d = NNumRead::ReadDoubles(b, e, &got.values, true);
        got.why = d.why;
        got.at = static_cast<std::size_t>(d.stop - b);
        ScanAll(b, e, true, b, &want);
        ExpectSame(got, want, text);
    }
}

// Read in pieces at the same time, a text gives what it gives in one piece,
// after what the vector held before.
TEST(NumRead, ReadingInPiecesReadsAsInOne)
{
    auto read = [](const std::string& text, std::size_t pieces) {
        Read r;
        r.values = {-1, -2};
        const NNumRead::DoublesRead d = NNumRead::ReadDoublesInPieces(text, &r.values, pieces);
        EXPECT_EQ(d.count + 2, r.values.size());
        r.why = d.why;
        r.at = static_cast<std::size_t>(d.stop - text.data());
        return r;
    };
    std::mt19937 rng(23);
    for (int k = 0; k < 500; ++k) {
        const std::string text = RandomRawText(rng);
        const Read whole = read(text, 1);
        for (std::size_t pieces : {2, 3, 7})
            ExpectSame(read(text, pieces), whole, text + " in " + std::to_string(pieces) + " pieces");
    }
    // A long text in as many pieces as there are threads.
    std::string big;
    for (int k = 0; k < 3000; ++k)
        big += RandomRawText(rng) + "\n";
    ExpectSame(read(big, 0), read(big, 1), "long text");
    ExpectSame(read("", 4), read("", 1), "no text");
}

TEST(NumRead, SeparatorBitsMarkCommasAndWhiteSpace)
{
    char block[64];
    for (int c = 0; c < 256; ++c)
        for (int i = 0; i < 64; i += 7) {
            std::memset(block, '5', sizeof block);
            block[i] = static_cast<char>(c);
            const bool sep = c == ',' || NNumRead::IsSpace(static_cast<char>(c));
            EXPECT_EQ(NNumRead::SeparatorBits(block), sep ? std::uint64_t(1) << i : 0) << c << " at " << i;
        }
    std::memset(block, ' ', sizeof block);
    EXPECT_EQ(NNumRead::SeparatorBits(block), ~std::uint64_t(0));
}

// The two forms of the block classifier, the machine's (SSE2 here) and the
// word-at-a-time one of machines without it, agree on every byte value at
// every place and on random blocks, and mark exactly the separators and
// digits.
TEST(NumRead, BlockClassifiersAgree)
{
    auto check = [](const char* block, const std::string& what) {
        std::uint64_t sep, dig, wsep, wdig;
        NNumRead::Classify(block, &sep, &dig);
        NNumRead::ClassifyWords(block, &wsep, &wdig);
        std::uint64_t want_sep = 0, want_dig = 0;
        for (int i = 0; i < 64; ++i) {
            if (block[i] == ',' || NNumRead::IsSpace(block[i]))
                want_sep |= std::uint64_t(1) << i;
            if (NNumRead::IsDigit(block[i]))
                want_dig |= std::uint64_t(1) << i;
        }
        EXPECT_EQ(sep, want_sep) << what;
        EXPECT_EQ(dig, want_dig) << what;
        EXPECT_EQ(wsep, want_sep) << what;
        EXPECT_EQ(wdig, want_dig) << what;
    };
    char block[64];
    for (int c = 0; c < 256; ++c)
        for (int i = 0; i < 64; ++i) {
            std::memset(block, 'x', sizeof block);
            block[i] = static_cast<char>(c);
            check(block, "byte " + std::to_string(c) + " at " + std::to_string(i));
        }
    // Random blocks, half of their bytes from the characters of raw arrays.
    std::mt19937 g(77);
    const std::string often = "0123456789 ,\t\n\r\v\f.-+eE/:";
    for (int n = 0; n < 20000; ++n) {
        for (char& b : block)
            b = g() % 2 ? often[g() % often.size()] : static_cast<char>(g() % 256);
        check(block, "random block " + std::to_string(n));
    }
}

TEST(NumRead, FastReaderOverChunksReadsAsInOnePiece)
{
    std::mt19937 rng(9);
    for (int k = 0; k < 200; ++k) {
        const std::string text = RandomList(rng, 60);
        const Read whole = ReadAll(text);
        // Chunks of random size, from 1 byte on; a chunk that ends inside an
        // item is read again from that item with more text behind it.
        std::uniform_int_distribution<std::size_t> size(1, k % 2 ? 8 : 64);
        Read parts;
        const char* b = text.data();
        const char* e = text.data() + text.size();
        const char* from = b;
        std::size_t extra = 0;
        for (;;) {
            const char* to = std::min(e, from + size(rng) + extra);
            const bool more = to < e;
            ScanAll(from, to, more, b, &parts);
            const char* at = b + parts.at;
            if (parts.why != NNumRead::Stop::end || !more)
                break;
            ASSERT_GE(at, from);
            ASSERT_LE(at, to);
            // An item longer than the chunk: the next chunk must be larger.
            extra = at == from ? extra + 16 : 0;
            from = at;
        }
        ExpectSame(parts, whole, text);
    }
}

TEST(NumRead, FastReaderLeavesACutItemForTheNextChunk)
{
    const std::string s = "1 22 333";
    NNumRead::DoubleScanner ds(s.data(), s.data() + 6, true); // "1 22 3"
    double v;
    ASSERT_TRUE(ds.Next(&v));
    ASSERT_TRUE(ds.Next(&v));
    EXPECT_EQ(v, 22);
    EXPECT_FALSE(ds.Next(&v));
    EXPECT_EQ(ds.why(), NNumRead::Stop::end);
    EXPECT_EQ(ds.at(), s.data() + 5); // the "3" may go on
    // A number that ends the chunk may go on too, while separators may not.
    NNumRead::DoubleScanner cut(s.data(), s.data() + 4, true);
    ASSERT_TRUE(cut.Next(&v));
    EXPECT_FALSE(cut.Next(&v));
    EXPECT_EQ(cut.at(), s.data() + 2);
    NNumRead::DoubleScanner blank(s.data(), s.data() + 5, true);
    ASSERT_TRUE(blank.Next(&v));
    ASSERT_TRUE(blank.Next(&v));
    EXPECT_FALSE(blank.Next(&v));
    EXPECT_EQ(blank.at(), s.data() + 5);
}

// ---------------------------------------------------------------------------
// A file in chunks.

TEST(NumRead, FileScanConvertsAsFscanfAndGivesBackThePosition)
{
    char path[] = "/tmp/numread_test.XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // Numbers across lines, a label and a line, a number that is not one.
    const std::string text = "  1.5\n\n-2 0x1p2 1e 7\nXY  3\nrest\n4 x";
    FILE* f = std::fopen(path, "w+");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::rewind(f);
    {
        NNumRead::FileScan in(f);
        double v[5];
        for (double& d : v)
            ASSERT_EQ(in.Double(&d), 1);
        EXPECT_EQ(v[0], 1.5);
        EXPECT_EQ(v[1], -2);
        EXPECT_EQ(v[2], 4);
        EXPECT_EQ(v[3], 1); // "1e" is read whole
        EXPECT_EQ(v[4], 7);
        ASSERT_TRUE(in.SkipSpace());
        char lab[4];
        unsigned n = 0;
        EXPECT_EQ(in.Chars(lab, 4), 1);
        EXPECT_EQ(std::string(lab, 4), "XY  ");
        EXPECT_EQ(in.Unsigned(&n), 1);
        EXPECT_EQ(n, 3u);
        std::string line;
        EXPECT_EQ(in.Line(&line), 0); // the rest of the XY line
        EXPECT_EQ(in.Line(&line), 4);
        EXPECT_EQ(line, "rest");
        ASSERT_EQ(in.Double(v), 1);
        EXPECT_EQ(in.Double(v), 0); // "x"
    }
    // The file stands right after what was read.
    EXPECT_EQ(std::ftell(f), static_cast<long>(text.size() - 1));
    {
        NNumRead::FileScan in(f);
        std::string line;
        EXPECT_EQ(in.Line(&line), -1); // a last line without its newline
        EXPECT_EQ(line, "x");
        double d;
        EXPECT_EQ(in.Double(&d), -1); // the end of input
    }
    std::fclose(f);
    std::remove(path);
}

TEST(NumRead, FileScanRefusesLinesBeyondItsBound)
{
    char path[] = "/tmp/numread_test.XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    FILE* f = std::fopen(path, "w+");
    ASSERT_NE(f, nullptr);
    std::fputs("abcd\nabcde\nxy\nabcd", f);
    std::rewind(f);
    {
        NNumRead::FileScan in(f, 4);
        std::string line;
        EXPECT_EQ(in.Line(&line), 4); // at the bound
        EXPECT_EQ(line, "abcd");
        EXPECT_EQ(in.Line(&line), -2); // beyond it
        EXPECT_EQ(line, "abcd");
        EXPECT_EQ(in.Line(&line), 1); // the rest was left
        EXPECT_EQ(in.Line(&line), 2);
        EXPECT_EQ(in.Line(&line), -1); // at the bound, at the end
        EXPECT_EQ(line, "abcd");
    }
    std::fclose(f);
    std::remove(path);
}
