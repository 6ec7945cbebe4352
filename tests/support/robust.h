// Tools of the robustness tests: every group feeds a parser or reader
// thousands of inputs drawn from fixed seeds, with the program's console
// output silenced (support::Quiet), and collects the promises that broke,
// each with the input that broke it, to report them afterwards.
//
// Now() names the input under test; when a sanitizer ends the run, the
// group and the input are written to the standard error, so that a report
// can be repeated.
#pragma once

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "random.h"

#ifdef TOVRA2_TEST_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace support {

// s as printable text in brackets, other bytes as \xNN, cut after 400.
inline std::string Escaped(const std::string& s)
{
    std::string r;
    for (unsigned char c : s) {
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

// n copies of s.
inline std::string Repeat(const std::string& s, size_t n)
{
    std::string r;
    r.reserve(s.size() * n);
    for (size_t k = 0; k < n; ++k)
        r += s;
    return r;
}

// The input under test and its group.
inline std::string g_input;
inline const char* g_group = "";

inline void Now(const char* group, const std::string& input)
{
    g_group = group;
    g_input = input;
}

#ifdef TOVRA2_TEST_SANITIZED
inline void OnDeath()
{
    const std::string m =
        std::string("robustness test died in ") + g_group + " on input " + Escaped(g_input) + "\n";
    const ssize_t ignored = ::write(2, m.data(), m.size());
    (void)ignored;
}
[[maybe_unused]] inline const bool death_callback_set = (__sanitizer_set_death_callback(OnDeath), true);
#endif

// Broken promises, collected while the output is silenced.
class Findings {
  public:
    void add(const std::string& what, const std::string& input)
    {
        if (list_.size() < 25)
            list_.push_back(what + " for " + Escaped(input));
        ++count_;
    }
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

// Numbers at and beyond the edges of int, unsigned and double, and texts
// that only begin like a number.
inline const std::vector<std::string> kExtremeNumbers = {"0",
                                                         "-1",
                                                         "-0",
                                                         "4294967295",
                                                         "4294967296",
                                                         "2147483647",
                                                         "2147483648",
                                                         "-2147483649",
                                                         "99999999999999999999",
                                                         "1e308",
                                                         "1e309",
                                                         "-1e309",
                                                         "1e-400",
                                                         "nan",
                                                         "-nan",
                                                         "inf",
                                                         "-inf",
                                                         "infinity",
                                                         "0x7fffffff",
                                                         "0x1p1024",
                                                         "1m-400",
                                                         "1m400",
                                                         "1m99999999999",
                                                         ".",
                                                         "-",
                                                         "+",
                                                         "e5",
                                                         "1e",
                                                         "0x",
                                                         "00000000000000000000000000000001",
                                                         "1e-5",
                                                         "-2.5",
                                                         "3m2"};

inline bool NumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e';
}

// One to three small random edits of s (a valid input, as a rule): bytes
// replaced or bits flipped, stretches deleted or doubled, one of inserts
// put in, the text cut short, a number made extreme, a line doubled, a line
// end made "\r\n".
inline std::string Mutate(Rng& r, std::string s, const std::vector<std::string>& inserts)
{
    for (unsigned n = 1 + r.below(3); n > 0; --n) {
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
            s.erase(at, r.below(12));
            break;
        case 3: // a token inserted
            s.insert(at, r.pick(inserts));
            break;
        case 4: { // a stretch duplicated
            const std::string piece = s.substr(at, r.below(40));
            s.insert(at, piece);
            break;
        }
        case 5: // cut short
            s.resize(at);
            break;
        case 6: { // the number at or after a place replaced by an extreme one
            size_t b = at;
            while (b < s.size() && !(s[b] >= '0' && s[b] <= '9'))
                ++b;
            size_t e = b;
            while (e < s.size() && NumberChar(s[e]))
                ++e;
            if (b < s.size())
                s.replace(b, e - b, r.pick(kExtremeNumbers));
            break;
        }
        case 7: { // a line duplicated
            const size_t b = s.rfind('\n', at == 0 ? 0 : at - 1);
            const size_t from = b == std::string::npos ? 0 : b + 1;
            const size_t e = s.find('\n', from);
            if (e != std::string::npos)
                s.insert(from, s.substr(from, e - from + 1));
            break;
        }
        default: // a line end made a carriage return and line end
            if (at < s.size() && s[at] == '\n')
                s.insert(at, "\r");
            else
                s.insert(at, 1, static_cast<char>(r.below(256)));
            break;
        }
    }
    return s;
}

// The texts a robustness loop feeds its reader, one of three kinds by the
// number n of the draw, in turn: a soup of up to max_tokens tokens, up to
// max_bytes bytes (half from the alphabet, half of any value), and one of
// the valid texts with a few edits (Mutate, which puts in tokens).
struct RandomText {
    std::vector<std::string> tokens;
    size_t max_tokens = 8;
    std::string alphabet;
    size_t max_bytes = 12;
    std::vector<std::string> valid;

    std::string operator()(Rng& r, unsigned n) const
    {
        switch (n % 3) {
        case 0: return r.soup(max_tokens, tokens);
        case 1: return r.bytes(max_bytes, alphabet);
        default: return Mutate(r, r.pick(valid), tokens);
        }
    }
};

// Equal to the bit, or both NaN.
inline bool SameBits(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace support
