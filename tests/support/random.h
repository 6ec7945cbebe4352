// Random inputs that repeat: a deterministic generator of choices, and a
// generator of random expressions of the program's expression language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace support {

// Deterministic random choices (the engine's output is fixed by the
// standard, so the inputs are the same everywhere).
class Rng {
  public:
    explicit Rng(uint32_t seed) : g_(seed) {}
    unsigned below(size_t n) { return n ? static_cast<unsigned>(g_() % n) : 0; }
    bool chance(unsigned percent) { return below(100) < percent; }
    // 64 random bits.
    uint64_t bits() { return (static_cast<uint64_t>(g_()) << 32) | g_(); }
    template <class T, size_t N> const T& pick(const T (&a)[N]) { return a[below(N)]; }
    template <class T> const T& pick(const std::vector<T>& v) { return v[below(v.size())]; }

    // Up to maxlen bytes, half of them from alphabet, half of any value.
    std::string bytes(size_t maxlen, const std::string& alphabet)
    {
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
        for (unsigned n = below(maxn + 1); n > 0; --n) {
            s += pick(tokens);
            if (chance(30))
                s += ' ';
        }
        return s;
    }

  private:
    std::mt19937 g_;
};

// The words random expressions are made of. The defaults cover every kind
// of node and reference, random draws ("ran") and index values that round
// to no index, to a wrapped one or to NaN.
struct ExprWords {
    std::vector<std::string> numbers = {"0",  "1", "2.5", "1e308", "1e-308", "1e309", "99999999999999999999",
                                        "pi", "e", "0.5", "171",   "-0"};
    std::vector<std::string> refs = {"x",  "y",  "i",  "j",  "k",  "ni",  "nj",  "z0",
                                     "z1", "z2", "p0", "p1", "p2", "fm0", "fm2", "fm3"};
    std::vector<std::string> ops = {
        "+", "-", "*", "/", "^", "==", "!=", "<", "<=", ">", ">=", "&&", "||", "xor", "mod", "div", "over"};
    std::vector<std::string> fun1 = {"sin",  "ln",   "lg",   "exp",  "sqrt", "abs",  "gamma", "erf",
                                     "erfc", "erfQ", "erfP", "nint", "tand", "cotd", "acotd", "asin"};
    std::vector<std::string> fun2 = {"min", "max", "ran"};
    std::vector<std::string> index = {"",      "0",      "1",       "2",          "-1",
                                      "-0.6",  "-1.6",   "0.49",    "4294967295", "4294967296",
                                      "1e300", "-1e300", "1 mod 0", "1e309",      "1e309-1e309",
                                      "k",     "j+1",    "i+1",     "ni",         "nj-1"};
    // Now and then a call with one argument too many or too few (which the
    // parser refuses).
    bool wrong_arity = true;
};

// Syntactically valid expressions of every kind, nested up to a given
// depth, with a few calls of the wrong number of arguments.
class ExprMaker {
  public:
    explicit ExprMaker(Rng* r, ExprWords words = {}) : r_(r), w_(std::move(words)) {}

    std::string make(unsigned depth)
    {
        if (depth == 0 || r_->chance(25))
            return leaf();
        const unsigned d = depth - 1;
        switch (r_->below(11)) {
        case 0: return "-" + make(d);
        case 1: return "!" + make(d);
        case 2:
        case 3: return make(d) + " " + r_->pick(w_.ops) + " " + make(d);
        case 4: return make(d) + " ? " + make(d) + " : " + make(d);
        case 5: return std::string(r_->pick(w_.fun1)) + "(" + make(d) + (extra() ? "," + make(d) : "") + ")";
        case 6: return std::string(r_->pick(w_.fun2)) + "(" + make(d) + (second() ? "," + make(d) : "") + ")";
        case 7: return "q4w(" + make(d) + "," + make(d) + "," + make(d) + ")";
        case 8: {
            std::string s = make(d) + " in [" + make(d);
            for (unsigned n = r_->below(4); n > 0; --n)
                s += "," + make(d);
            return s + "]";
        }
        case 9: return "f[" + index() + (r_->chance(50) ? "," + index() : "") + "](" + make(d) + ")";
        default: return "(" + make(d) + ")";
        }
    }

  private:
    // Whether a one-argument call gets a second argument, too many.
    bool extra() { return r_->chance(5) && w_.wrong_arity; }
    // Whether a two-argument call gets its second argument.
    bool second() { return r_->chance(95) || !w_.wrong_arity; }

    std::string index() { return r_->chance(60) ? r_->pick(w_.index) : make(1); }

    std::string leaf()
    {
        if (r_->chance(40))
            return r_->pick(w_.numbers);
        std::string s = r_->pick(w_.refs);
        switch (r_->below(5)) {
        case 0: return s + "[" + index() + "]";
        case 1: return s + "[" + index() + "," + index() + "]";
        case 2: return s + "[" + index() + "," + index() + "," + index() + "]";
        default: return s;
        }
    }

    Rng* r_;
    ExprWords w_;
};

} // namespace support
