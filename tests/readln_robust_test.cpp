// Robustness of the macro engine: any text expands and returns, and
// expansions that feed themselves or grow without bound stop.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "mystd.h"
#include "readln.h"
#include "support/disk.h"
#include "support/input.h"
#include "support/robust.h"

namespace {

using support::Escaped;
using support::Findings;
using support::Mutate;
using support::Now;
using support::Quiet;
using support::Repeat;
using support::Rng;

std::string StubWait(std::string r)
{
    std::string word, rest;
    mystd::string_extract_word(std::move(r), &word, &rest);
    return rest;
}

// Runs in a directory of its own with a few include files, HOME pointing
// there, answers for \a, and \w replaced by a stub that does not sleep.
class RobustMacro : public testing::Test {
  protected:
    void SetUp() override
    {
        dir_.MakeDir("mac");
        dir_.Write("inc1.mac", "\\d incm one\nplain line \\y\n");
        dir_.Write("self.mac", "\\i self.mac\n");
        dir_.Write("ping.mac", "\\i pong\n");
        dir_.Write("pong.mac", "\\i ping\n");
        dir_.Write("nonl.mac", "\\d qq7 two");
        dir_.Write("undef.mac", "a\nb\n\\nosuchmacro\n");
        std::string bin;
        Rng r(500);
        for (int n = 0; n < 300; ++n)
            bin += static_cast<char>(r.below(256));
        dir_.Write("bin.mac", bin);
        dir_.Write("mac/home.mac", "\\! from home\n");
        dir_.Enter();
        dir_.SetHome();
        NRead::initialize();
        wait_ = NRead::mmap.at("w").action;
        NRead::mmap.at("w").action = StubWait;
        NRead::set_quit_hook(support::AnswersExhausted);
        NRead::set_source(&answers_);
    }
    void TearDown() override
    {
        NRead::set_source(nullptr);
        NRead::set_quit_hook(nullptr);
        NRead::mmap.at("w").action = wait_;
        NRead::clear();
        NRead::video = true;
    }

    // Fresh answers for every \a of one expansion.
    void Refill()
    {
        answers_.clear();
        answers_.str(Repeat("answer \\y\n", 400));
    }

    // Expands text; a text without a backslash comes back unchanged.
    void Expand(const std::string& text, Findings* bad)
    {
        Now("macro expansion", text);
        Refill();
        const std::string out = NRead::exemac(text);
        if (text.find('\\') == std::string::npos && out != text)
            bad->add("text without macros changed", text);
    }

    // The real \w, which the stub stands in for.
    std::string wait_real(std::string r) { return wait_(std::move(r)); }

    std::istringstream answers_;

  private:
    support::ScratchDir dir_{"robust_macro"};
    NRead::mac_fct* wait_ = nullptr;
};

TEST_F(RobustMacro, AnyTextExpandsAndReturns)
{
    const std::vector<std::string> tokens = {
        "\\",     "\\d ",   "\\d",  "\\i ",   "\\!",        "\\l",    "\\v ",    "\\a ",
        "\\y",    "\\w ",   "\\zz", "\\ ",    "\\\\",       "\\m1",   "\\m2",    "\\rec",
        "\\incm", "\\nonl", "m1 ",  "m2 ",    "rec ",       "\\\\m1", "\\\\rec", "0",
        "on",     "off",    "x",    "inc1",   "inc1.mac",   "self",   "ping",    "nonl",
        "bin",    "undef",  "home", "nosuch", "~/mac/home", "/",      "`a b`",   "`unterminated",
        "\n",     "{",      "}",    "[",      "(",          "=",      "+",       "-",
        " ",      "  ",     "\t",   "\\EOL",  "~",          "*",      "?",       "\x01",
        "\xff"};
    const std::vector<std::string> valid = {
        "\\d m1 \\y x\n\\m1 z", "\\i inc1\n\\incm", "a\\ b\\\\y \\y z",      "\\v off \\v on \\l",
        "\\! c\n\\d m2 v\n",    "\\a m1 rest",      "\\i home \\w 0.5 tail", "end\\"};
    Findings bad;
    Rng r(501);
    {
        Quiet q;
        const support::RandomText texts{tokens, 12, "\\d i!lvayw \n`", 40, valid};
        for (unsigned n = 0; n < 4000; ++n)
            Expand(texts(r, n), &bad);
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
        {"\\i /", ""}, // a directory is not included
        {"\\i /dev/null", ""},
        {"\\i /dev/zero", ""},
        {"\\i *", ""}, // several matches
    };
    Findings bad;
    {
        Quiet q;
        for (const Case& c : cases) {
            Now("macro case", c.text);
            Refill();
            const std::string out = NRead::exemac(c.text);
            if (c.expect && out != c.expect)
                bad.add("expanded to " + Escaped(out), c.text);
        }
        // Macros that double at every level: the expansion must still end,
        // with the text dropped once it grows too long.
        std::string defs = "\\d bomb0 ab\n";
        for (int k = 1; k <= 40; ++k)
            defs += "\\d bomb" + std::to_string(k) + " \\\\bomb" + std::to_string(k - 1) + "\\\\bomb" +
                    std::to_string(k - 1) + "\n";
        Now("macro bomb definitions", defs);
        NRead::exemac(defs);
        for (int k : {10, 40}) {
            const std::string call = "\\bomb" + std::to_string(k);
            Now("macro bomb", call);
            const std::string out = NRead::exemac(call);
            if (out != (k == 10 ? Repeat("ab", 1024) : ""))
                bad.add("doubling macro expanded to " + std::to_string(out.size()) + " characters", call);
        }
        // Long lines of many calls.
        for (const std::string& text : {Repeat("\\y", 5000), Repeat("\\ ", 30000), Repeat("\\\\", 30000),
                                        Repeat("\\v on ", 300), Repeat("\\d a b\n", 2000) + "end"}) {
            Now("long macro text", text);
            Refill();
            NRead::exemac(text);
        }
        // The wait itself with words that are no time, or no time to wait.
        for (const char* w : {"x", "0", "-1", "-inf", "nan", "1e-9", "-1e300", "0x"}) {
            Now("\\w", w);
            if (wait_real(std::string(w) + " rest") != "rest")
                bad.add("\\w did not hand on the rest", w);
        }
        if (wait_real("") != "")
            bad.add("\\w without a word", "");
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

} // namespace
