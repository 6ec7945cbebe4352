// Robustness of the number readers: whatever text they are given, they
// return one of their codes, leave the target alone on failure, and read
// back what the C library prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mystd.h"
#include "support/robust.h"

namespace {

using support::Findings;
using support::kExtremeNumbers;
using support::Mutate;
using support::Now;
using support::Quiet;
using support::Rng;
using support::SameBits;

// Covers decimal digits, both exponent letters, the "m" form, hex with its "p", the letters of nan
// and inf in either case, and blanks, newline and comma, which str2vec takes as separators.
const std::string kNumberAlphabet = "0123456789+-.eEmMxXnaifNAIF \t,\n()p";

TEST(RobustNumbers, ReadersGiveTheirCodesAndLeaveTheTargetOnFailure)
{
    Findings bad;
    Rng r(101);
    {
        // q lives only for this block, so it is gone before the final expectation prints its
        // findings.
        Quiet q;
        for (int n = 0; n < 6000; ++n) {
            std::string text = r.bytes(24, kNumberAlphabet);
            // Every third text is not pure noise but a damaged extreme number, and some of these
            // join two such numbers with "m" to strain the scaling as well.
            if (n % 3 == 0)
                text =
                    Mutate(r, r.pick(kExtremeNumbers) + (r.chance(50) ? "m" + r.pick(kExtremeNumbers) : ""),
                           kExtremeNumbers);
            Now("any2int/any2dbl", text);
            // A marker value: it is compared only after a failure, so a text that really reads as
            // 424242 does no harm.
            int iv = 424242;
            const int ri = mystd::any2int(text, &iv);
            if (ri != 0 && ri != -1 && ri != -2 && ri != -9)
                bad.add("any2int code " + std::to_string(ri), text);
            if (ri != 0 && iv != 424242)
                bad.add("any2int changed its target on failure", text);
            // Checked both ways: an empty text must give -1, and no other text may.
            if ((ri == -1) != text.empty())
                bad.add("any2int: code -1 iff empty", text);

            // 0.125 is exact in binary, so the comparison below sees any change; a NaN written
            // there would differ too.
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
            // The draws are shifted to bits 33 to 63, 2 to 32 and 0 to 1, so together they can set
            // all 64 bits. Copying the bytes turns them into a double without converting the
            // value.
            double v;
            std::memcpy(&v, &bits, sizeof v);
            char buf[64];
            // 17 significant digits are enough to tell any two doubles apart; the longest such
            // text has 24 characters.
            std::snprintf(buf, sizeof buf, "%.17g", v);
            Now("any2dbl round trip", buf);
            double back = 0;
            // "nan" and "inf" do not begin like a number and are refused.
            const int expect = (buf[0] == 'n' || buf[0] == 'i') ? -2 : 0;
            // "-nan" and "-inf" begin with a sign, so they must be read. A plain == could not
            // confirm a NaN, which differs from itself.
            if (mystd::any2dbl(buf, &back) != expect || (expect == 0 && !SameBits(back, v)))
                bad.add("double does not read back", buf);

            // The low 32 bits serve again as an int, so negative values come up too: 0xFFFFFFFF
            // gives -1.
            const int iv = static_cast<int>(static_cast<uint32_t>(bits));
            const std::string it = strg(iv);
            Now("any2int round trip", it);
            int iback = 0;
            if (mystd::any2int(it, &iback) != 0 || iback != iv)
                bad.add("int does not read back", it);
        }
        // Values beyond int are refused, not wrapped.
        for (const char* t : {"2147483648", "-2147483649", "99999999999999999999", "4294967296"}) {
            // 4294967296 is 2 to the 32nd and would wrap to 0; the 7 shows that nothing was
            // stored.
            int iv = 7;
            if (mystd::any2int(t, &iv) != -9 || iv != 7)
                bad.add("out-of-range int accepted", t);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST(RobustNumbers, Str2vecStopsAndSkipsConsistently)
{
    // Mixes good numbers, overflowing and underflowing ones, items with trailing letters, lone
    // signs and separators, so that good and bad items stand next to each other.
    const std::vector<std::string> items = {
        "1",      "-2.5", "1e5",  "1e309", "nan", "inf", "-inf",
        "0x1p3",  "1.5x", "x",    "-",     "+",   ".",   "1m3",
        "5,",     ",",    " ",    "\t",    "\n",  ",,",  "99999999999999999999",
        "1e-400", "\x01", "\xff", "3"};
    Findings bad;
    Rng r(103);
    {
        Quiet q;
        for (int n = 0; n < 3000; ++n) {
            std::string text = r.chance(25) ? r.bytes(30, kNumberAlphabet) : r.soup(12, items);
            Now("str2vec", text);
            std::vector<double> all, forced, few;
            const int ra = mystd::str2vec(text, &all, 0, false);
            const int rf = mystd::str2vec(text, &forced, 0, true);
            // Never 0, because 0 means no limit and the size check below would then expect an
            // empty result.
            const unsigned nmax = 1 + r.below(4);
            const int rn = mystd::str2vec(text, &few, nmax, false);
            if (ra != 0 || rn != 0 || (rf != 0 && rf != -1))
                bad.add("str2vec codes " + std::to_string(ra) + " " + std::to_string(rf) + " " +
                            std::to_string(rn),
                        text);
            // Compares bit patterns, since a NaN item would fail == even when both readings agree.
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
            // With three values in all, an nmax of 2 must give two and an nmax of 4 must give
            // three.
            if (!prefix(few, all) || few.size() != std::min<size_t>(nmax, all.size()))
                bad.add("nmax reading is not the first values", text);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

} // namespace
