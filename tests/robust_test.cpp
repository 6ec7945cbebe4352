// Robustness of the parsers and readers: whatever text or bytes they are
// given, they return with a defined result and keep the few promises that
// are cheap to check (a failed parse leaves the tree alone, a failed read
// adds no file, a list holds no value outside its limits ...). Every group
// draws its inputs from fixed seeds, so a failure repeats; the program's
// console output is silenced while a group runs and the broken promises are
// reported afterwards, each with the input that broke it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "calc.h"
#include "coord.h"
#include "expr.h"
#include "file_io.h"
#include "func.h"
#include "index.h"
#include "list.h"
#include "myexception.h"
#include "mystd.h"
#include "olm.h"
#include "range.h"
#include "readln.h"
#include "scan.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the address sanitizer by a predefined macro, Clang through __has_feature; both
// routes end in the one name that the code below tests.
#define ROBUST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in an #if of its own, because a compiler without __has_feature could not
// parse the call even behind a false condition on the same line.
#define ROBUST_SANITIZED 1
#endif
#endif
#ifdef ROBUST_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

// ===========================================================================
// Tools

// Deterministic random choices (the engine's output is fixed by the
// standard, so the inputs are the same everywhere).
class Rng {
  public:
    // The seed is the sole source of variation. Each test uses its own, so a change in one group
    // does not shift the inputs of another.
    explicit Rng(uint32_t seed) : g_(seed) {}
    // Gives 0 to n - 1. For n = 0 it gives 0 without a draw. Every other call uses up one number
    // of the engine, so adding or removing a call changes all inputs generated after it. The
    // remainder favours low values very slightly, which does not matter here.
    unsigned below(size_t n) { return n ? static_cast<unsigned>(g_() % n) : 0; }
    // A draw from 0 to 99 is below the percentage, so 0 is never true and 100 always is.
    bool chance(unsigned percent) { return below(100) < percent; }
    // Taking the array by reference lets the compiler supply its length N.
    template <class T, size_t N> const T& pick(const T (&a)[N]) { return a[below(N)]; }
    // The vector must not be empty: below(0) yields 0, and there would be no element 0. The result
    // refers into the vector and lives no longer than it.
    template <class T> const T& pick(const std::vector<T>& v) { return v[below(v.size())]; }

    // Up to maxlen bytes, half of them from alphabet, half of any value.
    std::string bytes(size_t maxlen, const std::string& alphabet)
    {
        // The length runs from 0 to maxlen inclusive, so the empty text is among the inputs.
        std::string s(below(maxlen + 1), '\0');
        for (char& c : s)
            c = (!alphabet.empty() && chance(50)) ? alphabet[below(alphabet.size())]
                                                  : static_cast<char>(below(256));
        return s;
    }
    // Up to maxn tokens, each followed by a blank now and then.
    std::string soup(size_t maxn, const std::vector<std::string>& tokens)
    {
        std::string s;
        // The count is drawn once, before the loop, and can be 0.
        for (unsigned n = below(maxn + 1); n > 0; --n) {
            s += pick(tokens);
            if (chance(30))
                s += ' ';
        }
        return s;
    }

  private:
    // Used with a plain remainder and not with the standard distribution classes, whose results
    // may differ from one library to another.
    std::mt19937 g_;
};

// Makes any bytes printable on one line. The backslash is itself written as \x5c, so an escape in
// the output cannot be confused with the same characters in the input.
std::string Escaped(const std::string& s)
{
    std::string r;
    // As a signed char, a byte such as 0xff would be passed on as a negative number and printed
    // with leading f digits.
    for (unsigned char c : s) {
        // Tested before a character is added, so the text ends at 404 characters at most, followed
        // by the dots.
        if (r.size() > 400) {
            r += "...";
            break;
        }
        if (c >= 32 && c < 127 && c != '\\') {
            r += static_cast<char>(c);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            r += b;
        }
    }
    return "[" + r + "]";
}

std::string Repeat(const std::string& s, size_t n)
{
    std::string r;
    // The long inputs reach well over 100000 characters; reserving once avoids growing the string
    // step by step.
    r.reserve(s.size() * n);
    for (size_t k = 0; k < n; ++k)
        r += s;
    return r;
}

// The input under test, named on the standard error when a sanitizer ends
// the run, so that a report can be repeated.
std::string g_input;
// Holds just the pointer, so Now must be given text that is never freed; its callers pass string
// literals.
const char* g_group = "";

// Has to be called before the code under test, because OnDeath can report only what was stored by
// then.
void Now(const char* group, const std::string& input)
{
    g_group = group;
    g_input = input;
}

#ifdef ROBUST_SANITIZED
// Called by the sanitizer when it ends the process. The message goes directly to descriptor 2,
// which Quiet leaves untouched in a sanitizer build, and does not pass through stream buffers that
// may never be flushed.
void OnDeath()
{
    const std::string m = std::string("robust_test: died in ") + g_group + " on input " + Escaped(g_input) + "\n";
    const ssize_t ignored = ::write(2, m.data(), m.size());
    (void)ignored;
}
// The comma expression registers the callback while globals are initialized, before any test runs;
// the value true merely gives the constant something to hold.
[[maybe_unused]] const bool death_callback_set = (__sanitizer_set_death_callback(OnDeath), true);
#endif

// Sends the program's console output to /dev/null while it lives. In a
// sanitizer build the standard error stays, so that a report reaches the log
// (the parsers and readers write nothing there themselves).
class Quiet {
  public:
    Quiet()
    {
        // Text already buffered belongs to the real output; without this flush it would be written
        // after the switch and vanish.
        Flush();
        null_ = ::open("/dev/null", O_WRONLY);
        // A duplicate of descriptor 1 is the way back: dup2 overwrites 1 itself, and the
        // destructor copies this one over it again.
        out_ = ::dup(1);
        ::dup2(null_, 1);
#ifndef ROBUST_SANITIZED
        // Left at -1 in a sanitizer build, from which the destructor knows that the standard error
        // was never redirected.
        err_ = ::dup(2);
        ::dup2(null_, 2);
#endif
    }
    // The tests open a block around their loop, so that this runs before EXPECT_TRUE and the
    // collected findings are printed where they can be seen.
    ~Quiet()
    {
        // What the program still holds in its buffers has to go to /dev/null now; after the
        // restore it would appear on the console.
        Flush();
        ::dup2(out_, 1);
        ::close(out_);
        if (err_ >= 0) {
            ::dup2(err_, 2);
            ::close(err_);
        }
        ::close(null_);
    }
    // A copy would restore and close the same descriptors a second time.
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

  private:
    // C++ streams and C streams have buffers of their own, and the code under test may write to
    // either, so both kinds are emptied.
    static void Flush()
    {
        std::cout.flush();
        std::cerr.flush();
        std::fflush(stdout);
        std::fflush(stderr);
    }
    int null_ = -1, out_ = -1, err_ = -1;
};

// What the C library's stdout receives while it lives, kept in memory (the
// GNU C library lets stdout be set like any variable), so that no system
// call is made per case.
class CapturedStdout {
  public:
    // Works inside a Quiet too: it replaces the stdout variable and not descriptor 1, so the two
    // do not interfere. If the memory stream cannot be opened, stdout stays as it was and text()
    // returns nothing.
    CapturedStdout()
    {
        // Earlier output still in the buffer belongs to the old stream and is sent there first.
        std::fflush(stdout);
        // The stream keeps the address of both members and updates them when it is flushed or
        // closed, so the object must not move while it is open.
        mem_ = open_memstream(&buf_, &len_);
        if (mem_) {
            saved_ = stdout;
            stdout = mem_;
        }
    }
    ~CapturedStdout()
    {
        if (!mem_)
            return;
        std::fflush(mem_);
        // stdout is put back before the stream is closed, so that at no moment does it name a
        // closed stream.
        stdout = saved_;
        std::fclose(mem_);
        // The buffer of open_memstream belongs to the caller and may be freed only once the stream
        // is closed.
        std::free(buf_);
    }
    // A copy would close the stream and free the buffer twice, and the stream would know the
    // members of the first object alone.
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;

    std::string text()
    {
        if (!mem_)
            return {};
        // The buffer pointer and length are current only after a flush. The text is everything
        // since construction, and it is copied, so it outlives the capture.
        std::fflush(mem_);
        return std::string(buf_, len_);
    }

  private:
    FILE* mem_ = nullptr;
    FILE* saved_ = nullptr;
    char* buf_ = nullptr;
    size_t len_ = 0;
};

// Broken promises, collected while the output is silenced.
class Findings {
  public:
    // The first 25 are kept in words and the rest are just counted, so one broken promise that
    // hits thousands of inputs does not flood the log.
    void add(const std::string& what, const std::string& input)
    {
        if (list_.size() < 25)
            list_.push_back(what + " for " + Escaped(input));
        ++count_;
    }
    // Goes by the count and not by the list, which stops growing at 25.
    bool empty() const { return count_ == 0; }
    std::string str() const
    {
        std::string s = std::to_string(count_) + " broken:\n";
        for (const std::string& l : list_)
            s += "  " + l + "\n";
        return s;
    }

  private:
    std::vector<std::string> list_;
    size_t count_ = 0;
};

// Small random edits of a valid input.
const std::vector<std::string> kExtremeNumbers = {
    "0", "-1", "-0", "4294967295", "4294967296", "2147483647", "2147483648", "-2147483649",
    "99999999999999999999", "1e308", "1e309", "-1e309", "1e-400", "nan", "-nan", "inf", "-inf",
    "infinity", "0x7fffffff", "0x1p1024", "1m-400", "1m400", "1m99999999999", ".", "-", "+",
    "e5", "1e", "0x", "00000000000000000000000000000001", "1e-5", "-2.5", "3m2"};

// Deliberately crude: it takes signs and "e" anywhere but not "m" or capital letters, so of "3m2"
// only the "3" is seen as the number.
bool NumberChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e'; }

// Applies one to three edits, each to the result of the one before. The text is taken by value, so
// the valid original stays usable. The list of inserts must not be empty.
std::string Mutate(Rng& r, std::string s, const std::vector<std::string>& inserts)
{
    for (unsigned n = 1 + r.below(3); n > 0; --n) {
        // The position may be one past the end. Edits of an existing byte then do nothing, while
        // insertions append.
        const size_t at = r.below(s.size() + 1);
        switch (r.below(9)) {
        case 0: // a byte replaced
            if (at < s.size())
                s[at] = static_cast<char>(r.below(256));
            break;
        case 1: // a bit flipped
            if (at < s.size())
                s[at] = static_cast<char>(s[at] ^ (1 << r.below(8)));
            break;
        case 2: // a stretch deleted
            // Removes 0 to 11 bytes; erase stops at the end of the text by itself.
            s.erase(at, r.below(12));
            break;
        case 3: // a token inserted
            s.insert(at, r.pick(inserts));
            break;
        case 4: { // a stretch duplicated
            // A copy of up to 39 bytes, shorter near the end, is placed in front of the stretch it
            // came from.
            const std::string piece = s.substr(at, r.below(40));
            s.insert(at, piece);
            break;
        }
        case 5: // cut short
            // Never longer than before, so nothing is padded; a position of 0 leaves an empty
            // text.
            s.resize(at);
            break;
        case 6: { // the number at or after a place replaced by an extreme one
            // In "x12.5+y" from position 0, the first digit is at 1 and the number characters run
            // up to the "y". The whole "12.5+" is replaced, its trailing sign included. A sign in
            // front of the first digit stays, so a replacement can form "--1".
            size_t b = at;
            while (b < s.size() && !(s[b] >= '0' && s[b] <= '9'))
                ++b;
            size_t e = b;
            while (e < s.size() && NumberChar(s[e]))
                ++e;
            // Without a digit from the position onwards, the text stays as it is.
            if (b < s.size())
                s.replace(b, e - b, r.pick(kExtremeNumbers));
            break;
        }
        case 7: { // a line duplicated
            // Finds the line around the position: in "ab\ncd\n" at position 4 the newline before
            // it is at 2, so the line starts at 3 and "cd\n" is inserted there once more. A last
            // line without a newline is not duplicated.
            const size_t b = s.rfind('\n', at == 0 ? 0 : at - 1);
            const size_t from = b == std::string::npos ? 0 : b + 1;
            const size_t e = s.find('\n', from);
            if (e != std::string::npos)
                s.insert(from, s.substr(from, e - from + 1));
            break;
        }
        default: // a line end made a carriage return and line end
            // Away from a line end, one byte of any value is inserted instead.
            if (at < s.size() && s[at] == '\n')
                s.insert(at, "\r");
            else
                s.insert(at, 1, static_cast<char>(r.below(256)));
            break;
        }
    }
    return s;
}

// The table of online files is global. Emptying it makes the next file number 0 again, which the
// expressions and the counts of added files rely on.
void ResetRegistry()
{
    NOlm::MOM.clear();
    NOlm::SelNew();
    NOlm::SelNew();
}

bool SameBits(double a, double b)
{
    // Ordinary equality would call NaN different from itself and 0 equal to -0. Here NaNs match
    // whatever their payload, and all other values must agree in every bit, the sign of zero
    // included.
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// ===========================================================================
// Number readers

const std::string kNumberAlphabet = "0123456789+-.eEmMxXnaifNAIF \t,\n()p";

TEST(RobustNumbers, ReadersGiveTheirCodesAndLeaveTheTargetOnFailure)
{
    Findings bad;
    Rng r(101);
    {
        Quiet q;
        for (int n = 0; n < 6000; ++n) {
            std::string text = r.bytes(24, kNumberAlphabet);
            // Every third random text is replaced by an extreme number with one to three edits,
            // half of them built from two numbers joined by an "m". Purely random bytes would
            // seldom come near the ends of the range.
            if (n % 3 == 0)
                text = Mutate(r, r.pick(kExtremeNumbers) + (r.chance(50) ? "m" + r.pick(kExtremeNumbers) : ""),
                              kExtremeNumbers);
            Now("any2int/any2dbl", text);
            // A value unlikely to come out of a parse, so that a write to the target shows.
            int iv = 424242;
            const int ri = mystd::any2int(text, &iv);
            // Zero is success; the three negative codes are the complete set of refusals that
            // callers have to deal with.
            if (ri != 0 && ri != -1 && ri != -2 && ri != -9)
                bad.add("any2int code " + std::to_string(ri), text);
            if (ri != 0 && iv != 424242)
                bad.add("any2int changed its target on failure", text);
            // Checked in both directions: an empty text must give -1, and no other text may.
            if ((ri == -1) != text.empty())
                bad.add("any2int: code -1 iff empty", text);

            // A power of two is held exactly, so the test for an untouched target can compare
            // without a tolerance.
            double dv = 0.125;
            const int rd = mystd::any2dbl(text, &dv);
            if (rd != 0 && rd != -1 && rd != -2 && rd != -9)
                bad.add("any2dbl code " + std::to_string(rd), text);
            if (rd != 0 && dv != 0.125)
                bad.add("any2dbl changed its target on failure", text);
            // Every integer is a number too, of the same value.
            if (ri == 0 && rd == 0 && text.find_first_of("mxX.eE") == std::string::npos &&
                dv != static_cast<double>(iv))
                bad.add("any2int and any2dbl disagree", text);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST(RobustNumbers, PrintedValuesReadBack)
{
    Findings bad;
    Rng r(102);
    {
        Quiet q;
        for (int n = 0; n < 4000; ++n) {
            // Any bit pattern: subnormals, huge values, infinities and NaNs.
            uint64_t bits = (static_cast<uint64_t>(r.below(1u << 31)) << 33) ^
                            (static_cast<uint64_t>(r.below(1u << 31)) << 2) ^ r.below(4);
            double v;
            // Copies the bits and does not convert the number, which is what makes every kind of
            // double reachable.
            std::memcpy(&v, &bits, sizeof v);
            char buf[64];
            // Seventeen significant digits are enough to identify any finite double, so the value
            // read back must match to the last bit.
            std::snprintf(buf, sizeof buf, "%.17g", v);
            Now("any2dbl round trip", buf);
            double back = 0;
            // "nan" and "inf" do not begin like a number and are refused.
            const int expect = (buf[0] == 'n' || buf[0] == 'i') ? -2 : 0;
            // A negative NaN or infinity is printed with a leading minus, so it does begin like a
            // number and is expected to be read; the expectation depends on the first character
            // alone.
            if (mystd::any2dbl(buf, &back) != expect || (expect == 0 && !SameBits(back, v)))
                bad.add("double does not read back", buf);

            // The low half of the same random bits serves as the integer, so negative values and
            // both ends of the range can occur.
            const int iv = static_cast<int>(static_cast<uint32_t>(bits));
            const std::string it = strg(iv);
            Now("any2int round trip", it);
            int iback = 0;
            if (mystd::any2int(it, &iback) != 0 || iback != iv)
                bad.add("int does not read back", it);
        }
        // Values beyond int are refused, not wrapped.
        for (const char* t : {"2147483648", "-2147483649", "99999999999999999999", "4294967296"}) {
            // Cut to 32 bits, 4294967296 would become 0 and 2147483648 the smallest int. The code
            // -9 together with an unchanged 7 rules that out.
            int iv = 7;
            if (mystd::any2int(t, &iv) != -9 || iv != 7)
                bad.add("out-of-range int accepted", t);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST(RobustNumbers, Str2vecStopsAndSkipsConsistently)
{
    const std::vector<std::string> items = {"1", "-2.5", "1e5", "1e309", "nan", "inf", "-inf", "0x1p3", "1.5x",
                                            "x", "-", "+", ".", "1m3", "5,", ",", " ", "\t", "\n", ",,",
                                            "99999999999999999999", "1e-400", "\x01", "\xff", "3"};
    Findings bad;
    Rng r(103);
    {
        Quiet q;
        for (int n = 0; n < 3000; ++n) {
            std::string text = r.chance(25) ? r.bytes(30, kNumberAlphabet) : r.soup(12, items);
            Now("str2vec", text);
            // The same text is read three ways: leniently without a limit, strictly without a
            // limit, and leniently up to nmax values. The first serves as the reference for the
            // other two.
            std::vector<double> all, forced, few;
            const int ra = mystd::str2vec(text, &all, 0, false);
            const int rf = mystd::str2vec(text, &forced, 0, true);
            // Starts at 1, because 0 is the value that the calls above pass for "no limit".
            const unsigned nmax = 1 + r.below(4);
            const int rn = mystd::str2vec(text, &few, nmax, false);
            if (ra != 0 || rn != 0 || (rf != 0 && rf != -1))
                bad.add("str2vec codes " + std::to_string(ra) + " " + std::to_string(rf) + " " +
                            std::to_string(rn),
                        text);
            // Compares bit by bit, since the items include "nan" and ordinary equality would
            // reject a NaN that was read correctly.
            auto prefix = [](const std::vector<double>& p, const std::vector<double>& w) {
                if (p.size() > w.size())
                    return false;
                for (size_t k = 0; k < p.size(); ++k)
                    if (!SameBits(p[k], w[k]))
                        return false;
                return true;
            };
            // Forced reading stops at the first bad item: what it read is
            // what the lenient reading starts with; without a bad item the
            // two agree.
            if (!prefix(forced, all) || (rf == 0 && forced.size() != all.size()))
                bad.add("forced reading is not a prefix", text);
            // A limit may cut the result but not change it: with 5 readable values and nmax 3,
            // exactly the first 3 must come.
            if (!prefix(few, all) || few.size() != std::min<size_t>(nmax, all.size()))
                bad.add("nmax reading is not the first values", text);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

// ===========================================================================
// Index lists (CList)

const std::vector<std::string> kListTokens = {
    "0", "1", "2", "3", "4", "5", "7", "9", "10", "12", "99", "*", "-", ",", ".", ".2", ".3", ".0", ".-1",
    "2147483647", "2147483648", "4294967295", "99999999999", "-1", "+2", " 4", "3 ", "x", "", "\t", "1e2",
    "0x3", "nan", "inf", ","};

// Closed, infinite, empty and invalid limits, and limits at the end of int.
std::vector<CLimits> ListLimits()
{
    // The last entry allows four values that end at the largest int, so a loop that steps beyond
    // its upper limit before comparing would overflow there.
    return {CLimits(),     CLimits(0, 9), CLimits(0, 0),  CLimits(3, 7),   CLimits(-5, 3),
            CLimits(5, 3), CLimits(2),    CLimits(0, 99), CLimits(-9, -2), CLimits(INT_MAX - 3, INT_MAX)};
}

// What must hold of any list, however it was made.
void CheckList(const CList& L, const std::string& text, Findings* bad)
{
    // An invalid list must look empty to code that only walks over it, and its text must say so.
    if (!L.synval && (L.n() != 0 || L.str() != "<invalid list>"))
        bad->add("invalid list with values or text " + L.str(), text);
    for (unsigned k = 0; k < L.n(); ++k) {
        const unsigned v = L.V[k];
        // The values are unsigned, but the limits and the text form work with int, so the upper
        // half of the unsigned range is out of bounds.
        if (v > static_cast<unsigned>(INT_MAX))
            bad->add("value beyond int " + std::to_string(v), text);
        // Both sides are widened, because a negative limit such as -5 compared directly with an
        // unsigned value would turn into a very large number.
        if (L.Lims.finite() && (static_cast<long long>(v) < L.Lims.inf || static_cast<long long>(v) > L.Lims.sup))
            bad->add("value " + std::to_string(v) + " outside " + L.Lims.str(), text);
    }
    // Walks the list independently of its count, which catches an iterator that stops early or
    // runs on.
    ListIter it(L);
    unsigned v, got = 0;
    while (it(&v))
        ++got;
    if (got != L.n())
        bad->add("iterator gave " + std::to_string(got) + " of " + std::to_string(L.n()), text);
}

TEST(RobustList, AnyTextGivesAValidOrAnInvalidListWithinItsLimits)
{
    const std::vector<CLimits> lims = ListLimits();
    const std::vector<std::string> valid = {"0-4", "1-9.2", "0,3,5-7", "*", "4-*", "*.3", "2,2", "-", "1,*,3"};
    Findings bad;
    Rng r(201);
    {
        Quiet q;
        for (int n = 0; n < 5000; ++n) {
            std::string text;
            // One third token soups, one third random characters from the list syntax, one third
            // edited valid lists, which get further into the parser than the other two.
            switch (n % 3) {
            case 0: text = r.soup(8, kListTokens); break;
            case 1: text = r.bytes(12, "0123456789*-,. "); break;
            default: text = Mutate(r, r.pick(valid), kListTokens); break;
            }
            const CLimits& lim = r.pick(lims);
            Now("CList", text + " within " + lim.str());
            // The limits are known while this text is parsed; the second list below gets the same
            // limits afterwards.
            const CList L(text, lim);
            CheckList(L, text, &bad);
            // A list whose "*" waited for limits takes them now.
            CList later(text, CLimits());
            // Limits that are open or invalid, such as 5 to 3, are not supplied later; the late
            // list is checked for usable limits alone.
            if (lim.finite() && lim.valid) {
                later.ProvideLims(lim);
                CheckList(later, text + " (limits provided)", &bad);
            }
            // Its text, compact or kept, parses back to the same values.
            if (L.synval && L.n() > 0) {
                // Parsed with the limits the list itself carries, so a "*" in the kept text stands
                // for the same values again.
                const CList again(L.str(), L.Lims);
                if (again.V != L.V)
                    bad.add("text " + L.str() + " does not parse back", text);
                // Goes through a second writer, sel2text, which builds its text from the values
                // and not from what was typed.
                const CList compact(sel2text(std::vector<unsigned>(L.V.begin(), L.V.begin() + L.n())), L.Lims);
                if (compact.V != std::vector<unsigned>(L.V.begin(), L.V.begin() + L.n()))
                    bad.add("compact text " + sel2text(L.V) + " does not parse back", text);
            }
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST(RobustList, CompactTextOfAnyValuesParsesBack)
{
    Findings bad;
    Rng r(202);
    {
        Quiet q;
        for (int n = 0; n < 3000; ++n) {
            std::vector<unsigned> V(r.below(12));
            unsigned last = r.below(20);
            for (unsigned& v : V) {
                // runs with steps, repeats, descents and jumps
                switch (r.below(4)) {
                // Consecutive values are what a compact text folds into ranges; the other branches
                // break the runs in different ways.
                case 0: last += 1; break;
                case 1: last += r.below(4); break;
                // At most 3 is taken away, and only from a value above 3, so the unsigned number
                // cannot drop below zero and wrap.
                case 2: last = last > 3 ? last - r.below(4) : last; break;
                // One jump in ten lands on one of the three largest int values, where writing or
                // reading a range could overflow.
                default: last = r.chance(10) ? INT_MAX - r.below(3) : r.below(50); break;
                }
                // a list text holds no value beyond int
                last = std::min<unsigned>(last, INT_MAX);
                v = last;
            }
            const std::string text = sel2text(V);
            Now("sel2text", text);
            const CList L(text, CLimits());
            // Order and repeats must survive the text, so the vectors are compared as they are and
            // not as sets.
            if (L.V != V)
                bad.add("compact text does not parse back to its values", text);
            // A list changed by program keeps its values when limits come.
            CList made;
            // Adding by += keeps the first occurrence of a value and ignores later ones: 2, 2, 1
            // becomes 2, 1. The expected result is built in the same way.
            std::vector<unsigned> unique;
            for (unsigned v : V) {
                made += v;
                if (std::find(unique.begin(), unique.end(), v) == unique.end())
                    unique.push_back(v);
            }
            // Limits that admit every int must not remove or reorder anything in a list that was
            // never text.
            made.ProvideLims(CLimits(0, INT_MAX));
            CheckList(made, text, &bad);
            if (made.n() != unique.size() || made.V != unique)
                bad.add("list made by program lost values to its limits", text);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST(RobustList, HugeRangesAreRefusedWithoutFillingMemory)
{
    struct Case {
        const char* text;
        CLimits lims;
    } cases[] = {
        {"*", CLimits(0, INT_MAX)},   {"0-*", CLimits(0, INT_MAX)},         {"*.3", CLimits(0, INT_MAX)},
        {"0-2147483647", CLimits()},  {"0-2147483647.1", CLimits(0, INT_MAX)}, {"0-100000000", CLimits()},
        {"5,0-2147483647.2", CLimits()},
    };
    Findings bad;
    {
        Quiet q;
        for (const Case& c : cases) {
            Now("CList huge", c.text);
            const CList L(c.text, c.lims);
            // The list must be refused as a whole, not shortened to what fits, and the third
            // condition catches a vector that was filled before the refusal.
            if (L.synval || L.n() != 0 || L.V.size() > CList::max_values)
                bad.add("huge list accepted", c.text);
        }
        // A sparse list over the whole range is fine.
        const CList sparse("*.100000000", CLimits(0, INT_MAX));
        // Steps of 100000000 from 0 reach 2100000000 within int; the next would be 2200000000.
        // That makes 22 values. It shows that the count of values decides on refusal, not the
        // width of the range.
        if (!sparse.synval || sparse.n() != 22)
            bad.add("sparse list over the int range", "*.100000000");
        // The pairs cover the whole unsigned range, a range just short of it, a reversed one and
        // one that ends next to the largest value, where counting up with "<=" would wrap.
        for (auto [ni, nf] : {std::pair<unsigned, unsigned>{0, UINT_MAX}, {0, UINT_MAX - 1}, {5, 3},
                              {UINT_MAX - 2, UINT_MAX - 1}}) {
            Now("CList(ni, nf)", std::to_string(ni) + "-" + std::to_string(nf));
            const CList L(ni, nf);
            // Whether such a range is taken or refused is left open here; what must hold is the
            // bound on memory.
            if (L.V.size() > CList::max_values)
                bad.add("CList(ni, nf) too big", std::to_string(nf));
            const CList T("*", ni, nf);
            CheckList(T, "* with " + std::to_string(ni) + " " + std::to_string(nf), &bad);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

// ===========================================================================
// Index sets (IndexParse, IndexSet, IndexList)

TEST(RobustIndex, ParsesAgreeAndStayWithinTheirLimits)
{
    const std::vector<std::string> tokens = {
        "0", "1", "2", "3", "4", "5", "9", "12", "*", "-", ",", ".", ".2", ".-1", ".-3", ".0",
        "2147483647", "2147483648", "-1", "+2", " 4", "x", "", ".-2147483648", "--", "99999999999"};
    const std::vector<std::string> valid = {"*", "3-*", "4-1.-1", "1-4.-1", "2,2,1", "9-3.-2", "0-0.-1", "1-9.4"};
    // Limits (p0, pn), also where p0 + pn passes the largest index.
    const std::pair<unsigned, unsigned> lims[] = {{0, 0},   {0, 1},          {0, 5},          {0, 100},
                                                  {3, 7},   {4294967290u, 100}, {4294967295u, 1}, {2147483647u, 9}};
    Findings bad;
    Rng r(301);
    {
        Quiet q;
        for (int n = 0; n < 5000; ++n) {
            std::string text;
            switch (n % 3) {
            case 0: text = r.soup(7, tokens); break;
            case 1: text = r.bytes(10, "0123456789*-,. "); break;
            default: text = Mutate(r, r.pick(valid), tokens); break;
            }
            const auto [p0, pn] = r.pick(lims);
            const std::string what = text + " in (" + std::to_string(p0) + "," + std::to_string(pn) + ")";
            Now("IndexParse", what);
            IndexSet S;
            // A leftover from earlier use. The parse has to replace it, so it may not show up in
            // the result nor remain after a failure.
            S.insert(12345);
            // These parse functions return true on failure, the reverse of what their names
            // suggest when read in a condition.
            const bool es = S.parse(text, p0, pn);
            std::vector<unsigned> L;
            const bool el = IndexParse::ParseList(&L, text, p0, pn);
            // Checks the text without producing values.
            const bool et = IndexParse::ParseTest(text, p0, pn);
            if (es != el)
                bad.add("set and list parses disagree", what);
            if (es && !S.T.empty())
                bad.add("failed set parse left values", what);
            // Checked in one direction: what a real parse accepts, the test must accept. The
            // opposite case, a text that passes the test and then fails, is not reported.
            if (!es && et)
                bad.add("the test parse refuses what a real parse takes", what);
            // The list keeps the order and repeats of a text such as "2,2,1", so it is turned into
            // a set before the two are compared.
            if (!es && std::set<unsigned>(L.begin(), L.end()) != S.T)
                bad.add("set and list hold different values", what);
            // The upper limit is summed in 64 bits. In 32 bits, 4294967290 + 100 would wrap to 94
            // and every value would look wrong.
            for (unsigned v : S.T)
                if (static_cast<unsigned long long>(v) < p0 || static_cast<unsigned long long>(v) >= 0ull + p0 + pn) {
                    bad.add("value " + std::to_string(v) + " outside the limits", what);
                    break;
                }
            // The round trip is asked only of sets whose largest value fits an int. The size is
            // tested first, because an empty set has no last element to look at.
            if (!es && S.size() > 0 && *S.T.rbegin() <= static_cast<unsigned>(INT_MAX)) {
                IndexSet again;
                if (again.parse(S.str(), p0, pn) || again.T != S.T)
                    bad.add("text " + S.str() + " does not parse back", what);
            }
            // Walks forward and backward give the set in order.
            IndexSetIterator it(S);
            std::vector<unsigned> fw, bw;
            unsigned v;
            while (it(&v))
                fw.push_back(v);
            // After the forward walk has run out, this turns the iterator round, and the same loop
            // must then deliver the values from the last to the first.
            it.setback();
            while (it(&v))
                bw.push_back(v);
            if (fw != std::vector<unsigned>(S.T.begin(), S.T.end()) ||
                bw != std::vector<unsigned>(S.T.rbegin(), S.T.rend()))
                bad.add("iterator walks differ from the set", what);
        }
        // Limits that reach past the largest index end there.
        IndexSet edge;
        // From 4294967290 to 4294967295 there are 6 indices; the other 94 that the limits ask for
        // do not exist.
        if (edge.parse("*", 4294967290u, 100) || edge.size() != 6 || *edge.T.begin() != 4294967290u)
            bad.add("limits past the largest index give " + edge.str(), "* in (4294967290,100)");
        // A "*" over all indices is refused rather than filling memory.
        for (const char* t : {"*", "0-*", "*.-1", "1-*.1", "*.2"}) {
            Now("IndexParse huge", t);
            IndexSet S;
            // Both conditions matter: the call must report failure, and it must not keep the part
            // it had collected before giving up.
            if (!S.parse(t, 0, UINT_MAX) || !S.T.empty())
                bad.add("huge set accepted", t);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

// ===========================================================================
// Expressions: parser and evaluation

const std::vector<std::string> kExprTokens = {
    // numbers and constants
    "0", "1", "2", "3", "7", "0.5", ".5", ".", "5.", "1e5", "1e-5", "e5", "1e308", "1e309", "1e-400",
    "2147483647", "2147483648", "99999999999999999999", "4294967295", "0x10", "1.5E-3", "pi", "e",
    // references
    "x", "y", "i", "j", "k", "ni", "nj", "z0", "z1", "z2", "z99", "z4294967295", "z4294967296", "p0",
    "p1", "p2", "p4294967295", "fm0", "fm2", "fm3", "fm99999999999", "f",
    // operators and punctuation
    "+", "-", "*", "/", "^", "!", "==", "!=", "<", "<=", ">", ">=", "&&", "||", "xor", "mod", "div",
    "over", "in", "?", ":", "(", ")", "(", ")", "[", "]", "[", "]", ",", ",", "=", "%",
    // functions, and names that are not
    "sin", "cos", "tan", "sind", "cotd", "asin", "acosd", "atan", "acotd", "ln", "lg", "exp", "sqr",
    "sqrt", "abs", "gamma", "erf", "erfc", "erfQ", "erfP", "ceil", "floor", "nint", "min", "max",
    "q4w", "foo", "Sin", "PI",
    // comments, blanks and characters that no rule takes
    "{c}", "{", "}", " ", "\t", "\n", "&", "|", "#", "$", "\"", "'", ";", "@", "\\", "_", "`", "~",
    "\x01", "\x7f", "\xff"};

// Index values that round to no index, to a wrapped one or to NaN.
const std::vector<std::string> kIndexExprs = {
    "",     "0",        "1",     "2",    "-1",          "-0.6",        "-1.6",   "0.49", "4294967295",
    "4294967296", "1e300", "-1e300", "1 mod 0", "1e309", "1e309-1e309", "k", "j+1", "i+1", "ni", "nj-1"};

// Syntactically valid expressions of every kind, with a few calls of the
// wrong number of arguments.
class ExprMaker {
  public:
    // Borrows the caller's generator, so its draws and those of the caller form one sequence,
    // repeatable from the seed.
    explicit ExprMaker(Rng* r) : r_(r) {}

    std::string make(unsigned depth)
    {
        // Ends the recursion: every level passes on a smaller depth, and a quarter of the calls
        // stop early, which gives trees of uneven shape.
        if (depth == 0 || r_->chance(25))
            return leaf();
        static const char* const ops[] = {"+", "-", "*", "/", "^", "==", "!=", "<", "<=", ">", ">=",
                                          "&&", "||", "xor", "mod", "div", "over"};
        static const char* const fun1[] = {"sin", "ln", "lg", "exp", "sqrt", "abs", "gamma", "erf",
                                           "erfc", "erfQ", "erfP", "nint", "tand", "cotd", "acotd", "asin"};
        static const char* const fun2[] = {"min", "max", "ran"};
        const unsigned d = depth - 1;
        switch (r_->below(11)) {
        case 0: return "-" + make(d);
        case 1: return "!" + make(d);
        case 2:
        case 3: return make(d) + " " + r_->pick(ops) + " " + make(d);
        case 4: return make(d) + " ? " + make(d) + " : " + make(d);
        // Five times in a hundred a second argument is added, so that calls with too many
        // arguments reach the parser as well.
        case 5: return std::string(r_->pick(fun1)) + "(" + make(d) + (r_->chance(5) ? "," + make(d) : "") + ")";
        // The opposite slip: now and then a function of two arguments gets just one.
        case 6: return std::string(r_->pick(fun2)) + "(" + make(d) + (r_->chance(95) ? "," + make(d) : "") + ")";
        case 7: return "q4w(" + make(d) + "," + make(d) + "," + make(d) + ")";
        case 8: {
            // Builds one to four items, so the list in the brackets is never empty here; emptiness
            // is left to the mutations.
            std::string s = make(d) + " in [" + make(d);
            for (unsigned n = r_->below(4); n > 0; --n)
                s += "," + make(d);
            return s + "]";
        }
        // Applies an online file to an argument, with one or two indices. Such calls can lead into
        // the files of MakeExprFiles that refer to themselves.
        case 9: return "f[" + index() + (r_->chance(50) ? "," + index() : "") + "](" + make(d) + ")";
        default: return "(" + make(d) + ")";
        }
    }

  private:
    // Mostly takes values at the edge of what can be an index, the empty text included; otherwise
    // a small expression, whose nesting ends after one more level.
    std::string index() { return r_->chance(60) ? r_->pick(kIndexExprs) : make(1); }

    std::string leaf()
    {
        static const char* const nums[] = {"0",    "1",   "2.5",  "1e308", "1e-308", "1e309",
                                           "99999999999999999999", "pi", "e", "0.5", "171", "-0"};
        static const char* const refs[] = {"x",  "y",  "i",  "j",  "k",   "ni",  "nj",  "z0",
                                           "z1", "z2", "p0", "p1", "p2",  "fm0", "fm2", "fm3"};
        if (r_->chance(40))
            return r_->pick(nums);
        // Three references in five get one, two or three indices, whether or not that number makes
        // sense for the name; the rest stay bare.
        std::string s = r_->pick(refs);
        switch (r_->below(5)) {
        case 0: return s + "[" + index() + "]";
        case 1: return s + "[" + index() + "," + index() + "]";
        case 2: return s + "[" + index() + "," + index() + "," + index() + "]";
        default: return s;
        }
    }

    Rng* r_;
};

// The online files the expressions refer to.
void MakeExprFiles()
{
    // The numbers in the comments below are positions in the table, so it must be empty at the
    // start and the order of the additions must not change: "f[4]" means the fifth file added.
    ResetRegistry();
    COld d; // 0: two scans of 5 and 3 points, two z coordinates
    d.name = "d0";
    d.xco = CCoord("E", "meV");
    d.yco = CCoord("I", "cts");
    d.ZCo = {CCoord("T", "K"), CCoord("B", "T")};
    CScan s0;
    for (int n = 0; n < 5; ++n)
        s0.push_back(n, 10.0 * n);
    s0.z = {300, 0.5};
    CScan s1;
    // NaN and infinity are stored as data, so they enter an evaluation even when the expression
    // itself is harmless.
    for (double x : {1.5, std::nan(""), HUGE_VAL})
        s1.push_back(x, -x);
    s1.z = {310, 0.5};
    d.VS = {s0, s1};
    NOlm::OloAdd(&d);

    // Adds a curve file with the given number of parameters and of curves, its expression already
    // parsed. The parameter values are 1.5 plus the numbers of the curve and of the parameter, so
    // curve 1 of file 1 has 2.5 and 3.5, and p0*x+p1 at x = 2.5 gives 9.75.
    auto curve = [](const char* expr, unsigned npar, unsigned nsets) {
        COlc c;
        c.name = expr;
        c.expr = expr;
        user_xaxparse(expr, &c.T);
        for (unsigned p = 0; p < npar; ++p)
            c.PCo.push_back(CCoord("p" + std::to_string(p), ""));
        // One entry for each parameter, so that the two lists have equal length.
        c.Fixed.assign(npar, 0);
        for (unsigned j = 0; j < nsets; ++j) {
            CCurve cc;
            for (unsigned p = 0; p < npar; ++p)
                cc.P.push_back(1.5 + j + p);
            cc.z = {1.0 * j};
            c.VC.push_back(cc);
        }
        c.ZCo = {CCoord("z", "")};
        c.kd = 0;
        NOlm::OloAdd(&c);
    };
    curve("p0*x+p1", 2, 2);   // 1
    // Evaluating this one never reaches a result by itself, so the evaluation has to notice the
    // recursion and give up.
    curve("f[2](x)+p0", 1, 1); // 2: applies itself
    curve("f[4](x)", 1, 1);    // 3: and 4 apply each other
    curve("f[3,0](x)*p0", 1, 1);
    COld none; // 5: no scans
    NOlm::OloAdd(&none);
    COld empty; // 6: one scan without points
    empty.VS.resize(1);
    NOlm::OloAdd(&empty);
    COlc unparsed; // 7: a curve file whose tree was never set
    unparsed.VC.resize(1);
    NOlm::OloAdd(&unparsed);
}

// Evaluates a parsed tree in every kind of context and checks what must hold:
// the result codes, that a failure leaves the value alone, that a copy gives
// the same, and that the whole-scan forms give what the point loop gives.
class TreeChecker {
  public:
    // Keeps a pointer to the findings and does not own them; they must outlive the checker.
    explicit TreeChecker(Findings* bad) : bad_(bad) {}

    void check(const CTree& T, const std::string& text)
    {
        // Two evaluations of a text with "ran" may differ for good reason, so such texts skip the
        // comparisons between evaluations. The search is for the bare letters, which at worst
        // skips a comparison too many.
        const bool random = text.find("ran") != std::string::npos;
        COlo* d0 = NOlm::MOM[0].P();
        COlo* c1 = NOlm::MOM[1].P();
        // Covers no file at all, the first and last valid point, one past the last point (scan 0
        // has 5, so index 5), a scan that does not exist, missing indices, files without scans or
        // points, and curve files that recurse or have no tree.
        const CContext contexts[] = {
            {nullptr, NoIndex, NoIndex, NoIndex, 0, 0},
            {d0, 0, 0, 0, 0, 0},
            {d0, 0, 0, 4, 0, 0},
            {d0, 0, 1, 2, 0, 0},
            {d0, 0, 0, 5, 0, 0},
            {d0, 0, 2, 0, 0, 0},
            {d0, 0, 0, NoIndex, 0, 0},
            {d0, 0, NoIndex, NoIndex, 0, 0},
            {NOlm::MOM[5].P(), 5, 0, 0, 0, 0},
            {NOlm::MOM[6].P(), 6, 0, 0, 0, 0},
            {c1, 1, 0, NoIndex, 0, 0},
            {c1, 1, 1, 0, 1, 2.5},
            {c1, 1, 7, 0, 1, 2.5},
            {c1, 1, NoIndex, 0, 1, NAN},
            {NOlm::MOM[2].P(), 2, 0, 0, 1, 1},
            {NOlm::MOM[7].P(), 7, 0, 0, 1, 1},
        };
        // Copied before the first evaluation, so that anything an evaluation might change in the
        // original does not reach the copy.
        const CTree copy(T);
        for (const CContext& c : contexts) {
            // An evaluation gets a pointer to its context and may write to it; separate copies
            // give both trees the same start.
            CContext ctx = c, ctx2 = c;
            double v = 0.125, w = 0.125;
            const int rc = T.tree_val(&v, &ctx);
            if (rc != 0 && rc != -1)
                bad_->add("tree_val code " + std::to_string(rc), text);
            // The value was preset to 0.125, so any other content after a failure means that a
            // partial result got out.
            if (rc != 0 && v != 0.125)
                bad_->add("failed evaluation wrote its value", text);
            const int rc2 = copy.tree_val(&w, &ctx2);
            if (!random && (rc2 != rc || (rc == 0 && !SameBits(v, w))))
                bad_->add("the copy evaluates differently", text);
            // For the index form only the result code is checked, not the number.
            unsigned u = 7;
            const int ru = T.tree_uival(&u, &ctx);
            if (ru != 0 && ru != -1)
                bad_->add("tree_uival code " + std::to_string(ru), text);
        }
        if (!random) {
            // Scan 0 has 5 points and scan 1 has 3. The calls ask for exactly as many as there
            // are, for one too many, and for a scan that does not exist.
            scan(T, text, d0, 0, 0, 5);
            scan(T, text, d0, 0, 0, 6);
            scan(T, text, d0, 0, 1, 3);
            scan(T, text, d0, 0, 4, 2);
            // The same file is taken with a curve that exists and with number 9, which does not;
            // the third call uses a file whose expression leads back to itself through file 4.
            curves(T, text, static_cast<COlc*>(c1), 1, 0);
            curves(T, text, static_cast<COlc*>(c1), 1, 9);
            curves(T, text, static_cast<COlc*>(NOlm::MOM[3].P()), 3, 0);
        }
        CCoord co;
        // Nothing is compared here: the calls have to return for a data file, a curve file and a
        // file without scans, and below also for no file.
        for (unsigned k : {0u, 1u, 5u})
            T.coord(&co, NOlm::MOM[k].P(), k);
        T.coord(&co, nullptr, NoIndex);
        for (CRef::TVar v : {CRef::_X, CRef::_FP, CRef::_Z, CRef::_FM})
            T.npar(v);
        if (T.tree_info().empty())
            bad_->add("empty text form", text);
        // A tree that the parser lets through must respect the limit, since functions that descend
        // into it use stack for every level.
        if (T.depth() > CTree::max_depth)
            bad_->add("tree deeper than the limit", text);
    }

  private:
    // The whole-scan form against the loop over the points.
    void scan(const CTree& T, const std::string& text, COlo* f, unsigned k, unsigned j, unsigned n)
    {
        std::vector<double> all;
        // The whole-scan form must stop exactly where the point loop stops: if point 5 is the
        // first to fail, both hold the five values before it and report -1.
        const int rc = T.tree_vals(&all, f, k, j, n);
        std::vector<double> loop;
        int lrc = 0;
        for (unsigned i = 0; i < n; ++i) {
            double v;
            if (T.tree_val(&v, f, k, j, i)) {
                lrc = -1;
                break;
            }
            loop.push_back(v);
        }
        if (rc != lrc || all.size() != loop.size())
            bad_->add("tree_vals differs from the point loop in scan " + std::to_string(j), text);
        else
            for (size_t m = 0; m < all.size(); ++m)
                if (!SameBits(all[m], loop[m])) {
                    bad_->add("tree_vals value differs at point " + std::to_string(m), text);
                    break;
                }
    }

    void curves(const CTree& T, const std::string& text, COlc* fc, unsigned k, unsigned j)
    {
        // Arguments at which formulas tend to break down, so the comparison covers results that
        // are NaN or infinite too.
        const std::vector<double> xs = {0, 1, -2.5, NAN, HUGE_VAL, 1e308};
        std::vector<double> all;
        const int rc = T.tree_curve_vals(&all, xs, fc, k, j);
        int lrc = 0;
        // Settles the size first; with a different length, the loop is skipped and no element
        // beyond the end is read.
        bool same = all.size() == xs.size();
        for (unsigned i = 0; i < xs.size() && same; ++i) {
            CContext ctx(fc, k, j, i, 1, xs[i]);
            double v;
            if (T.tree_val(&v, &ctx)) {
                // Unlike in a scan, a failing point does not end the series. A 0 takes its place,
                // the code becomes -1, and the later points still count.
                lrc = -1;
                v = 0;
            }
            // Three results have to agree bit for bit: the general evaluation, the series and the
            // function for a single argument.
            same = SameBits(v, all[i]) && SameBits(T.tree_curve_val(xs[i], fc, k, j, i), v);
        }
        if (!same || rc != lrc)
            bad_->add("tree_curve_vals differs from the point loop", text);
    }

    Findings* bad_;
};

class RobustExpr : public testing::Test {
  protected:
    void SetUp() override
    {
        // The functions must be known before MakeExprFiles parses its curve expressions.
        NFunctions::Register();
        Quiet q;
        MakeExprFiles();
    }
    void TearDown() override { ResetRegistry(); }

    // Parses text into a tree that holds a known expression: a failure must
    // leave it as it was; a success is checked through the evaluations.
    void ParseAndCheck(const std::string& text, TreeChecker* checker, Findings* bad)
    {
        CTree T;
        // The known tree is what a failed parse must leave behind; an empty tree would hide a
        // parser that clears its target first.
        user_xaxparse("2*x+1", &T);
        const std::string before = T.tree_info();
        const int rc = user_xaxparse(text.c_str(), &T);
        // Three codes are allowed: 0 for success, -1 and 2 for refusals.
        if (rc != 0 && rc != -1 && rc != 2)
            bad->add("parse code " + std::to_string(rc), text);
        if (rc != 0) {
            if (T.tree_info() != before)
                bad->add("failed parse changed the tree", text);
            // After a refusal the tree is still "2*x+1", and evaluating that would tell nothing
            // about the text.
            return;
        }
        // The scanner carries nothing from one parse into the next.
        CTree again;
        // This text breaks off with an error and an open comment, the state most likely to linger
        // in a scanner. Its result is ignored; the parse after it must not notice.
        user_xaxparse(")x{", &again);
        if (user_xaxparse(text.c_str(), &again) != 0 || again.tree_info() != T.tree_info())
            bad->add("a second parse gives another tree", text);
        checker->check(T, text);
    }
};

TEST_F(RobustExpr, RandomBytesAndTokenSoups)
{
    Findings bad;
    TreeChecker checker(&bad);
    Rng r(401);
    {
        Quiet q;
        for (int n = 0; n < 6000; ++n) {
            // A quarter of the inputs are loose characters, the others sequences of whole tokens,
            // which get past the scanner more often and so exercise the grammar.
            const std::string text = n % 4 == 0 ? r.bytes(20, "0123456789xyijk+-*/^()[],.?:!<>=&|e") : r.soup(10, kExprTokens);
            Now("expression soup", text);
            ParseAndCheck(text, &checker, &bad);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST_F(RobustExpr, ValidExpressionsAndTheirMutations)
{
    Findings bad;
    TreeChecker checker(&bad);
    Rng r(402);
    ExprMaker maker(&r);
    {
        Quiet q;
        for (int n = 0; n < 300; ++n) {
            // The depth runs from 1 to 5. The number of subexpressions grows quickly with it, so
            // larger values would cost much time.
            const std::string text = maker.make(1 + r.below(5));
            Now("valid expression", text);
            ParseAndCheck(text, &checker, &bad);
            // The mutant is made from a text that has just been checked, so each pair puts the
            // same structure through the parser whole and damaged.
            const std::string mutant = Mutate(r, text, kExprTokens);
            Now("mutated expression", mutant);
            ParseAndCheck(mutant, &checker, &bad);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST_F(RobustExpr, DeepNestingIsRefusedOrEvaluated)
{
    // Repeats the opening part n times, then the leaf, then the closing part n times: "sin(" twice
    // around 1 gives sin(sin(1)). Each shape nests a different rule of the grammar.
    struct Shape {
        const char *open, *leaf, *close;
    } shapes[] = {
        {"(", "1", ")"},      {"-", "1", ""},          {"!", "0", ""},           {"2^", "2", ""},
        {"sin(", "1", ")"},   {"x[", "0", "]"},        {"1+", "1", ""},          {"1 in [", "1", "]"},
        {"f[1](", "x", ")"},  {"1?", "1", ":1"},       {"y[0,0,", "0", "]"},     {"min(1,", "1", ")"},
        {"(1+", "1", ")"},    {"1 in [1,", "2", "]"},
    };
    Findings bad;
    TreeChecker checker(&bad);
    {
        Quiet q;
        for (const Shape& s : shapes)
            for (size_t n : {size_t(50), size_t(1000), size_t(2001), size_t(12000)}) {
                std::string text;
                for (size_t k = 0; k < n; ++k)
                    text += s.open;
                text += s.leaf;
                for (size_t k = 0; k < n; ++k)
                    text += s.close;
                // The report names the shape and the count, since the text itself can be tens of
                // thousands of characters long.
                const std::string name = std::string(s.open) + " x" + std::to_string(n);
                Now("deep expression", name);
                // A single number as the starting tree, which makes it easy to see below whether a
                // refused parse has touched it.
                CTree T(3.0);
                const int rc = user_xaxparse(text.c_str(), &T);
                if (rc == 0) {
                    // A deep text that is accepted must also be evaluated, copied and printed
                    // without running out of stack.
                    checker.check(T, name);
                } else if (rc != 2 || T.typ != CTree::_VAL || T.val != 3.0) {
                    bad.add("deep text gave " + std::to_string(rc), name);
                }
                // Up to 1000 levels must be accepted and 12000 must be refused. The 2001 in
                // between may go either way, as long as a refusal has code 2 and leaves the tree
                // alone.
                if (n <= 1000 && rc != 0)
                    bad.add("moderate nesting refused", name);
                if (n >= 12000 && rc == 0)
                    bad.add("nesting beyond the parser's stack accepted", name);
            }
        // Long but flat texts.
        for (const std::string& text :
             {"1 in [" + Repeat("1,", 5000) + "2]", Repeat("1", 100000), "." + Repeat("5", 100000),
              Repeat(" ", 100000) + "1", "{" + Repeat("c", 100000) + "}1", Repeat("{}", 50000) + "x"}) {
            Now("long expression", text);
            ParseAndCheck(text, &checker, &bad);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST_F(RobustExpr, CalculatorReturnsOnAnyLines)
{
    Rng r(403);
    ExprMaker maker(&r);
    std::string lines;
    for (int n = 0; n < 300; ++n) {
        std::string l = n % 2 ? maker.make(3) : r.soup(8, kExprTokens);
        // These characters would change the course of the run and not the expression: a newline
        // splits the line, a backslash starts a macro, and "q" could end the calculator early. So
        // "sqrt" arrives as "s rt".
        for (char& c : l)
            if (c == '\n' || c == '\\' || c == 'q')
                c = ' ';
        lines += l + "\n";
    }
    // One "q" ends the calculator. The others are a reserve that shows how much was read, and they
    // keep the input from running dry if a line too many is taken.
    lines += Repeat("q\n", 20);
    std::istringstream in(lines);
    {
        Quiet q;
        NRead::clear();
        NRead::set_source(&in);
        Now("calculator", lines);
        NCalc::Calculator();
        // The stream is a local variable, so the channel must let go of it before the test
        // returns.
        NRead::set_source(nullptr);
        NRead::clear();
    }
    std::string rest, l;
    while (std::getline(in, l))
        rest += l + "\n";
    // Exactly one "q" is gone, so the calculator read each prepared line once, stopped at the
    // first "q" and took nothing after it.
    EXPECT_EQ(rest, Repeat("q\n", 19));
}

// ===========================================================================
// Macro engine

[[noreturn]] void InputExhausted()
{
    // An array and not a pointer, so that sizeof gives its length; the 1 taken off is the closing
    // zero byte.
    const char m[] = "robust_test: the macro engine read past its answers\n";
    const ssize_t ignored = ::write(2, m, sizeof m - 1);
    (void)ignored;
    // Ends the whole run, because an expansion that needs more than the 400 answers of Refill
    // counts as one that does not stop.
    std::abort();
}

std::string StubWait(std::string r)
{
    std::string word, rest;
    // Drops the first word, as \w does with its time, and hands the rest back for further
    // expansion.
    mystd::string_extract_word(std::move(r), &word, &rest);
    return rest;
}

// Runs in a directory of its own with a few include files, HOME pointing
// there, answers for \a, and \w replaced by a stub that does not sleep.
class RobustMacro : public testing::Test {
  protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/robust_macro.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // Must exist before mac/home.mac is written, since Write makes no directories.
        ASSERT_EQ(mkdir((dir_ + "/mac").c_str(), 0700), 0);
        Write("inc1.mac", "\\d incm one\nplain line \\y\n");
        Write("self.mac", "\\i self.mac\n");
        Write("ping.mac", "\\i pong\n");
        // Together with ping.mac this forms a loop over two files, which a check for a file that
        // includes itself directly would miss.
        Write("pong.mac", "\\i ping\n");
        // Without a newline at the end, the definition has to be completed by the end of the file.
        Write("nonl.mac", "\\d qq7 two");
        Write("undef.mac", "a\nb\n\\nosuchmacro\n");
        std::string bin;
        // A fixed seed of its own, so the binary file is the same in every test and every run.
        Rng r(500);
        for (int n = 0; n < 300; ++n)
            bin += static_cast<char>(r.below(256));
        Write("bin.mac", bin);
        Write("mac/home.mac", "\\! from home\n");
        char cwd[4096];
        // Remembered before the change of directory, because TearDown has to leave the scratch
        // directory in order to remove it.
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        cwd_ = cwd;
        const char* home = std::getenv("HOME");
        // An unset HOME and an empty one are different states, and both have to be restorable.
        had_home_ = home != nullptr;
        home_ = home ? home : "";
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        setenv("HOME", dir_.c_str(), 1);
        NRead::initialize();
        // The order matters: initialize() provides the entry, at() throws if it is absent, and the
        // original must be saved before the stub takes its place.
        wait_ = NRead::mmap.at("w").action;
        NRead::mmap.at("w").action = StubWait;
        NRead::set_quit_hook(InputExhausted);
        NRead::set_source(&answers_);
    }
    void TearDown() override
    {
        // The source is a member of the fixture and must be detached before it is destroyed.
        NRead::set_source(nullptr);
        NRead::set_quit_hook(nullptr);
        // The macro table is shared by the whole process; a stub left in it would serve later
        // tests as \w.
        NRead::mmap.at("w").action = wait_;
        NRead::clear();
        NRead::video = true;
        if (chdir(cwd_.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << cwd_;
        if (had_home_)
            setenv("HOME", home_.c_str(), 1);
        else
            unsetenv("HOME");
        // Removes exactly what Write recorded, latest first; the two directories can go afterwards
        // because rmdir takes only empty ones.
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            std::remove(it->c_str());
        rmdir((dir_ + "/mac").c_str());
        rmdir(dir_.c_str());
    }

    void Write(const std::string& name, const std::string& text)
    {
        const std::string path = dir_ + "/" + name;
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before anyone reads it. Binary mode keeps all 256 byte values as they are.
        std::ofstream(path, std::ios::binary) << text;
        made_.push_back(path);
    }

    // Fresh answers for every \a of one expansion.
    void Refill()
    {
        // Clears the end-of-file state an earlier expansion may have left, and only then sets the
        // new text; the answers contain a macro themselves, so typed text is also seen with a
        // backslash in it.
        answers_.clear();
        answers_.str(Repeat("answer \\y\n", 400));
    }

    // Expands text; a text without a backslash comes back unchanged.
    void Expand(const std::string& text, Findings* bad)
    {
        Now("macro expansion", text);
        Refill();
        // The result is checked only for a text without a backslash; for others it is enough that
        // the call returns.
        const std::string out = NRead::exemac(text);
        if (text.find('\\') == std::string::npos && out != text)
            bad->add("text without macros changed", text);
    }

    // The real \w, which the stub stands in for.
    std::string wait_real(std::string r) { return wait_(std::move(r)); }

    std::istringstream answers_;

  private:
    std::string dir_, cwd_, home_;
    // Needed besides home_, whose empty string could mean either case.
    bool had_home_ = false;
    std::vector<std::string> made_;
    // Holds the real \w between SetUp and TearDown; wait_real calls it while the table contains
    // the stub.
    NRead::mac_fct* wait_ = nullptr;
};

TEST_F(RobustMacro, AnyTextExpandsAndReturns)
{
    const std::vector<std::string> tokens = {
        "\\", "\\d ", "\\d", "\\i ", "\\!", "\\l", "\\v ", "\\a ", "\\y", "\\w ", "\\zz", "\\ ", "\\\\",
        "\\m1", "\\m2", "\\rec", "\\incm", "\\nonl", "m1 ", "m2 ", "rec ", "\\\\m1", "\\\\rec", "0", "on", "off",
        "x", "inc1", "inc1.mac", "self", "ping", "nonl", "bin", "undef", "home", "nosuch", "~/mac/home", "/",
        "`a b`", "`unterminated", "\n", "{", "}", "[", "(", "=", "+", "-", " ", "  ", "\t", "\\EOL", "~", "*",
        "?", "\x01", "\xff"};
    // Covers definition and use, include, escapes, the echo switch, a note, a question and a wait,
    // so that mutations start from text which reaches each of these.
    const std::vector<std::string> valid = {"\\d m1 \\y x\n\\m1 z",  "\\i inc1\n\\incm",   "a\\ b\\\\y \\y z",
                                            "\\v off \\v on \\l",    "\\! c\n\\d m2 v\n", "\\a m1 rest",
                                            "\\i home \\w 0.5 tail", "end\\"};
    Findings bad;
    Rng r(501);
    {
        Quiet q;
        for (int n = 0; n < 4000; ++n) {
            std::string text;
            // Half of the texts are token soups, a quarter random bytes, and a quarter edited
            // valid texts.
            switch (n % 4) {
            case 0: text = r.bytes(40, "\\d i!lvayw \n`"); break;
            case 1: text = Mutate(r, r.pick(valid), tokens); break;
            default: text = r.soup(12, tokens); break;
            }
            Expand(text, &bad);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST_F(RobustMacro, SelfExpandingMacrosAndFilesStop)
{
    struct Case {
        const char* text;
        const char* expect; // expected result, or null when only the return matters
    } cases[] = {
        {"\\d self1 \\\\self1\n\\self1", ""},
        {"\\d pa \\\\pb\n\\d pb \\\\pa\n\\pa", ""},
        {"\\i self", ""},
        {"\\i ping", ""},
        {"\\i undef\nafter", nullptr},
        {"\\i nonl\n\\qq7", "two"},
        {"\\i bin", nullptr},
        {"\\i /", "" }, // a directory is not included
        {"\\i /dev/null", ""},
        {"\\i /dev/zero", ""},
        {"\\i *", ""}, // several matches
    };
    Findings bad;
    {
        Quiet q;
        for (const Case& c : cases) {
            Now("macro case", c.text);
            // Each expansion starts with all 400 answers, so one that uses many cannot starve the
            // next.
            Refill();
            const std::string out = NRead::exemac(c.text);
            // A case with a null expectation is still run; then only its return counts.
            if (c.expect && out != c.expect)
                bad.add("expanded to " + Escaped(out), c.text);
        }
        // Macros that double at every level: the expansion must still end,
        // with the text dropped once it grows too long.
        std::string defs = "\\d bomb0 ab\n";
        // Level k calls level k - 1 twice, so \bombk stands for "ab" 2^k times. The doubled
        // backslashes keep the calls from being expanded while the definitions are made, so these
        // stay short.
        for (int k = 1; k <= 40; ++k)
            defs += "\\d bomb" + std::to_string(k) + " \\\\bomb" + std::to_string(k - 1) + "\\\\bomb" +
                    std::to_string(k - 1) + "\n";
        Now("macro bomb definitions", defs);
        NRead::exemac(defs);
        for (int k : {10, 40}) {
            const std::string call = "\\bomb" + std::to_string(k);
            Now("macro bomb", call);
            const std::string out = NRead::exemac(call);
            // Level 10 gives 1024 copies, 2048 characters, and must come out whole. Level 40 would
            // be over two million million characters, so it has to be dropped. Its nesting is only
            // 41 deep, which means that the length and not the depth must stop it.
            if (out != (k == 10 ? Repeat("ab", 1024) : ""))
                bad.add("doubling macro expanded to " + std::to_string(out.size()) + " characters", call);
        }
        // Long lines of many calls.
        for (const std::string& text : {Repeat("\\y", 5000), Repeat("\\ ", 30000), Repeat("\\\\", 30000),
                                        Repeat("\\v on ", 300), Repeat("\\d a b\n", 2000) + "end"}) {
            Now("long macro text", text);
            // The line of many \v calls and the one of repeated definitions ask nothing, but the
            // refill keeps every case independent of what ran before.
            Refill();
            NRead::exemac(text);
        }
        // The wait itself with words that are no time, or no time to wait.
        for (const char* w : {"x", "0", "-1", "-inf", "nan", "1e-9", "-1e300", "0x"}) {
            Now("\\w", w);
            // Calls the real action and not the stub. The words are chosen so that no noticeable
            // wait arises, and whatever the word is, the text after it has to come back.
            if (wait_real(std::string(w) + " rest") != "rest")
                bad.add("\\w did not hand on the rest", w);
        }
        if (wait_real("") != "")
            bad.add("\\w without a word", "");
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

// ===========================================================================
// File readers

using ReaderFn = void (*)(FILE*, std::string);

class RobustFiles : public testing::Test {
  protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/robust_files.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // The tests count the files that a reader adds, so they begin with an empty table.
        ResetRegistry();
    }
    void TearDown() override
    {
        // Read uses no other names than these in the directory. Removing one that was never
        // written merely fails, and that result is ignored.
        for (const char* ext : {"a01", "i96", "y08", "scn"})
            std::remove((dir_ + "/fz." + ext).c_str());
        rmdir(dir_.c_str());
        ResetRegistry();
    }

    // A fixture that cannot be opened comes back as an empty string, which is why the tests assert
    // that it is not empty before they use it.
    static std::string Fixture(const char* name)
    {
        std::ifstream f(std::string(TOVRA2_TEST_DATA) + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

    // Runs the reader on bytes and checks: a01 and i96 either throw BadData
    // and add nothing, or add one whole data file; y08 throws nothing, adds
    // nothing and ends with its verdict. The bytes are read from memory, or,
    // with on_disk, from a file fz.<ext> (file operations are slow where
    // system calls are, so most cases stay in memory).
    void Read(ReaderFn reader, const char* ext, const std::string& bytes, Findings* bad, bool on_disk = false)
    {
        // Given to the reader in either mode, also when nothing is on disk, because the name "fz"
        // of the loaded file is expected from it.
        const std::string path = dir_ + "/fz." + ext;
        FILE* f = nullptr;
        if (on_disk || bytes.empty()) { // fmemopen takes no empty buffer
            FILE* w = std::fopen(path.c_str(), "wb");
            ASSERT_NE(w, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), w);
            std::fclose(w);
            f = std::fopen(path.c_str(), "r");
        } else {
            // The cast is acceptable because the stream is opened for reading alone. The stream
            // uses the bytes in place, so it must be closed before they go away.
            f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
        }
        ASSERT_NE(f, nullptr);
        // Counting the difference, not the total, keeps a file left by an earlier finding from
        // being blamed on this input.
        const size_t before = NOlm::MOM.size();
        const bool y08 = std::strcmp(ext, "y08") == 0;
        // Catches the verdict that the y08 check prints, even while Quiet has descriptor 1
        // pointing to /dev/null.
        CapturedStdout out;
        std::string thrown;
        bool baddata = false;
        try {
            reader(f, path);
        } catch (const BadData& e) {
            // The one kind of exception a reader may use to refuse a file. Others derived from
            // std::exception are turned into a finding below, so they do not end the test.
            baddata = true;
            thrown = e.what();
        } catch (const std::exception& e) {
            thrown = std::string("unexpected exception ") + e.what();
        }
        // Closed here on every path, also after an exception: the stream belongs to this function
        // and not to the reader.
        std::fclose(f);
        const size_t added = NOlm::MOM.size() - before;
        if (y08) {
            const std::string text = out.text();
            if (!thrown.empty() || added != 0)
                bad->add("y08 check threw or added a file", bytes);
            // The verdict is either "fine" as the very last line or a message with "yaml read
            // error: " somewhere in the output; silence counts as a broken promise.
            const bool fine = text.size() >= 5 && text.compare(text.size() - 5, 5, "fine\n") == 0;
            if (!fine && text.find("yaml read error: ") == std::string::npos)
                bad->add("y08 check ended without a verdict: " + Escaped(text.substr(text.size() > 80 ? text.size() - 80 : 0)),
                         bytes);
            // Nothing was added in the regular case, so there is no table to empty and no loaded
            // file to check.
            return;
        }
        if (!thrown.empty() && !baddata)
            bad->add(thrown, bytes);
        // All or nothing: after an exception no file may have been added, and after a normal
        // return exactly one.
        if (!thrown.empty() ? added != 0 : added != 1) {
            bad->add(std::string(ext) + " reader added " + std::to_string(added) + " files", bytes);
            return;
        }
        if (added == 1)
            CheckLoaded(*NOlm::MOM.back().D(), std::strcmp(ext, "i96") == 0, bytes, bad);
        // Empties the table for the next input; with thousands of cases, the loaded files would
        // otherwise pile up.
        ResetRegistry();
    }

    static void CheckLoaded(const COld& d, bool i96, const std::string& bytes, Findings* bad)
    {
        if (!d.as_on_disk || d.name != "fz")
            bad->add("loaded file not marked or named", bytes);
        // This format always brings one coordinate besides x and y, whatever the contents.
        if (i96 && d.nZ() != 1)
            bad->add("i96 file without its one z coordinate", bytes);
        for (const CScan& s : d.VS)
            if (s.x.size() != s.y.size() || s.z.size() != d.nZ()) {
                bad->add("loaded scan with mismatched sizes", bytes);
                // One finding for a file is enough, even if many of its scans are affected.
                return;
            }
    }

    std::string dir_;
};

const std::vector<std::string> kFileTokens = {
    "\n", " ", "\t", "\r\n", "eof\n", "scn 0\n", "Z   1\n", "Z   0\n", "XY  2\n", "XY  4294967295\n",
    "z0  a\tb\n", "rpa  1 n\tu\n", "doc x\n", "#j  9\n", "&eob 4\n", "&spectrum 1\n", "nan", "inf", "0x1p3",
    "-", "1e999", "99999999999999999999", "4294967295", "2147483647 0\n", "- a\n", "[", "]", "{", "}", ": ",
    "&a ", "*a", "---\n", "...\n", "'q'", "\"", "|\n", "? ", "!t ", "%YAML 1.1\n"};

TEST_F(RobustFiles, A01ReaderOnRandomAndMutatedFiles)
{
    const std::string good = Fixture("load_good.a01");
    // A second starting point for mutations that already contains errors, so the edits meet code
    // that handles them.
    const std::string broken = Fixture("load_broken.a01");
    ASSERT_FALSE(good.empty());
    Findings bad;
    Rng r(601);
    {
        Quiet q;
        Now("a01 fixture", good);
        // Read from disk, and first: if the intact fixture were refused, its mutants would mostly
        // fail early and test very little.
        Read(NFileIO::Load_01, "a01", good, &bad, true); // the fixture itself loads
        if (!bad.empty())
            bad.add("the fixture does not load", good);
        for (int n = 0; n < 600; ++n) {
            std::string bytes;
            switch (n % 5) {
            case 0: bytes = r.bytes(200, "ASCII-01 KMo\ntyp D\nZXY 0123456789.e-"); break;
            // The valid header lets the reader get as far as the random tokens; without it most
            // texts would be turned away at the first line.
            case 1: bytes = "ASCII-01 KMo\ntyp D\n" + r.soup(20, kFileTokens); break;
            case 2: bytes = Mutate(r, broken, kFileTokens); break;
            default: bytes = Mutate(r, good, kFileTokens); break;
            }
            Now("a01 file", bytes);
            // Every eighth case goes through a real file, the others through memory.
            Read(NFileIO::Load_01, "a01", bytes, &bad, n % 8 == 0);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

// A z coordinate announced after a scan leaves the scans read before it
// without a value for it: the file loads with fewer z values per scan than
// z coordinates, is saved that way, and the saved file does not load again
// ("found 0 Z entries, expecting 1"). Disabled until the reader refuses
// such a file or completes its scans.
// A z coordinate after a scan would leave that scan without its z value
// (and the file unreadable once saved): the file is refused.
TEST_F(RobustFiles, A01ZCoordinateAfterAScan)
{
    // The scan declares no z value, and only then a coordinate is announced, so the scan could not
    // match it any more.
    const std::string text =
        "ASCII-01 KMo\ntyp D\nfil fz\nx   E\tmeV\ny   I\t\nscn 0\nZ   0\nXY  1\n1 2\nz0  T\tK\neof\n";
    Findings bad;
    const size_t before = NOlm::MOM.size();
    {
        Quiet q;
        Now("a01 z after a scan", text);
        // Read alone accepts a refusal as well as a consistent load. A file added with the short
        // scan would fail its comparison of sizes.
        Read(NFileIO::Load_01, "a01", text, &bad);
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
    EXPECT_EQ(NOlm::MOM.size(), before);
}

TEST_F(RobustFiles, A01ScanBodyWithAnyZCount)
{
    // Fits a count of 2. With the other counts even the unchanged text does not fit what the
    // caller announces.
    const std::string good = "Z   2\n 300\n 0.5\nXY  3\n 0 1\n 1 2\n 2 3\n";
    // Besides plausible values there are a negative one and both ends of int, which must not be
    // used as a size to allocate.
    const int counts[] = {0, 1, 2, -1, INT_MAX, INT_MIN};
    Findings bad;
    Rng r(602);
    {
        Quiet q;
        for (int n = 0; n < 400; ++n) {
            const std::string bytes = n % 3 ? Mutate(r, good, kFileTokens) : r.soup(10, kFileTokens);
            const int nz = r.pick(counts);
            Now("a01 scan body", bytes + " with nz " + std::to_string(nz));
            FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
            if (!f) // fmemopen refuses an empty buffer
                continue;
            CScan s;
            // The scan is not empty when the reader gets it, so a reader that handled only part of
            // the old contents would leave sizes that do not match.
            s.push_back(9, 9);
            try {
                NFileIO::LoadScan_01(f, &s, nz);
                // Converted to an unsigned size, a negative count becomes huge. A normal return
                // for such a count is therefore always reported; the way out is BadData.
                if (s.z.size() != static_cast<size_t>(nz) || s.x.size() != s.y.size())
                    bad.add("scan read with " + std::to_string(s.z.size()) + " z values for nz " + std::to_string(nz),
                            bytes);
            } catch (const BadData&) {
            } catch (const std::exception& e) {
                bad.add(std::string("unexpected exception ") + e.what(), bytes);
            }
            // Reached after success and after either kind of exception, so no stream stays open.
            std::fclose(f);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST_F(RobustFiles, I96ReaderOnRandomAndMutatedFiles)
{
    const std::string good = Fixture("load_good.i96");
    ASSERT_FALSE(good.empty());
    Findings bad;
    Rng r(603);
    {
        Quiet q;
        Now("i96 fixture", good);
        // The intact fixture comes first and from disk, as for the other format, so that a failure
        // here explains those that follow.
        Read(NFileIO::Load_96, "i96", good, &bad, true);
        if (!bad.empty())
            bad.add("the fixture does not load", good);
        for (int n = 0; n < 600; ++n) {
            std::string bytes;
            switch (n % 4) {
            case 0: bytes = r.bytes(200, "ASCII-96\n(a24,a56)fil &eob 0123456789"); break;
            case 1: { // the fixture cut before block 7 and continued at random
                // Keeps the genuine header, so the random tokens are met by the part that reads
                // the spectra. If the mark were absent, the whole fixture would be kept.
                const size_t b7 = good.find("(i16,i16)");
                bytes = good.substr(0, b7) + r.soup(14, kFileTokens);
                break;
            }
            default: bytes = Mutate(r, good, kFileTokens); break;
            }
            Now("i96 file", bytes);
            Read(NFileIO::Load_96, "i96", bytes, &bad, n % 8 == 0);
        }
        // Counts of spectra and points far beyond what the file holds.
        const size_t b7 = good.find("2 0\n&spectrum 1");
        for (const char* tail : {"2147483647 0\n&spectrum 1\n2147483647 300\n1 2 3\n", "-5 0\n",
                                 "0x7fffffff 0\n", "1 0\n&spectrum 1\n-2147483648 1\n",
                                 "1 0\n&spectrum 1\n99999999999999999999 nan\n1 2 3\n"}) {
            // Everything before the number of spectra stays genuine and the tail takes over from
            // there. The first tail announces 2147483647 spectra and as many points but holds
            // three numbers, so memory must not be reserved on the word of the file.
            const std::string bytes = good.substr(0, b7) + tail;
            Now("i96 counts", bytes);
            Read(NFileIO::Load_96, "i96", bytes, &bad);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST_F(RobustFiles, Y08CheckOnRandomMutatedAndDeepFiles)
{
    const std::string good = Fixture("load_good.y08");
    const std::string broken = Fixture("load_bad.y08");
    ASSERT_FALSE(good.empty());
    // Pieces of YAML syntax, with anchors and aliases, block markers, a byte order mark and bytes
    // that are not valid text.
    const std::vector<std::string> yaml = {"[", "]", "{", "}", "- ", ": ", "a", "b: ", "&x ", "*x", "---\n",
                                           "...\n", "\n", "  ", "#c", "'q'", "\"", "|\n", ">\n", "? ", "!t ",
                                           "%YAML 1.1\n", ",", "\t", "\xef\xbb\xbf", "\xff", "\x01"};
    Findings bad;
    Rng r(604);
    {
        Quiet q;
        for (int n = 0; n < 800; ++n) {
            std::string bytes;
            // Random sequences of YAML marks, random characters, and edits of a faulty and of a
            // correct file take turns.
            switch (n % 4) {
            case 0: bytes = r.soup(20, yaml); break;
            case 1: bytes = r.bytes(100, "[]{}-: a\n#&*'\""); break;
            case 2: bytes = Mutate(r, broken, yaml); break;
            default: bytes = Mutate(r, good, yaml); break;
            }
            Now("y08 file", bytes);
            Read(NFileIO::Load_08, "y08", bytes, &bad, n % 8 == 0);
        }
        for (const std::string& bytes :
             {Repeat("[", 12000), Repeat("[", 3000) + Repeat("]", 3000), Repeat("- ", 3000) + "a",
              Repeat("{a: ", 3000) + "b" + Repeat("}", 3000), Repeat("a: ", 20000), Repeat("---\n", 20000),
              Repeat("- a\n", 30000), std::string()}) {
            // The first 40 bytes are enough to recognize the case, since each text is one short
            // pattern repeated many times.
            Now("y08 deep file", bytes.substr(0, 40));
            // Covers nesting that is never closed, nesting that is closed, and long flat
            // sequences. The empty text at the end goes through a file on disk, as Read arranges
            // for it.
            Read(NFileIO::Load_08, "y08", bytes, &bad);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

} // namespace
