// Tests of coordinates and parameters.

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "coord.h"
#include "mystd.h"
#include "readln.h"
#include "support/capture.h"
#include "support/input.h"

namespace {

// Checks the text forms of a coordinate (a name with a unit) and of a parameter (a number with a
// coordinate), and the readers that turn such text back into objects. Writers and readers are
// tested against each other: what fstr() writes goes back through load(), and through
// init_from_a01() behind a number. Typed answers take another path, from Ask() or directly through
// CoordDecode(). Targets are mostly preset with marker values, which shows whether a call
// overwrote them or left them alone.
TEST(CoordTest, TextForms)
{
    const CCoord e("energy", "meV");
    const CCoord c("counts", "");
    EXPECT_EQ(e.str(), "energy (meV)");
    EXPECT_EQ(c.str(), "counts");
    // ps_str() puts two blanks before the unit, str() one; without a unit both give the bare name.
    EXPECT_EQ(e.ps_str(), "energy  (meV)");
    EXPECT_EQ(c.ps_str(), "counts");
    EXPECT_EQ(e.fstr(), "energy\tmeV");
    // The tab stays even when the unit is empty, unlike the parentheses of str().
    EXPECT_EQ(c.fstr(), "counts\t");
    EXPECT_EQ(strg(e), "energy (meV)");
    std::ostringstream os;
    os << e;
    EXPECT_EQ(os.str(), "energy (meV)");
}

TEST(CoordTest, ConstructorsAndComparison)
{
    const std::string n = "T", u = "K";
    EXPECT_EQ(CCoord(&n, &u), CCoord("T", "K"));
    EXPECT_EQ(CCoord(n, u), CCoord("T", "K"));
    EXPECT_NE(CCoord("T", "K"), CCoord("T", "C"));
    EXPECT_NE(CCoord("T", "K"), CCoord("S", "K"));
    EXPECT_FALSE(CCoord().defined());
    // The name alone decides: a unit without a name leaves the coordinate undefined.
    EXPECT_FALSE(CCoord("", "K").defined());
    EXPECT_TRUE(CCoord("T", "").defined());
}

TEST(CoordTest, LoadTabForm)
{
    // The first tab ends the name and the second ends the unit; what follows is returned with its
    // own tabs kept, so "T\tK\tr\ts" leaves "r\ts".
    struct Case {
        std::string in, name, unit, rest;
    } cases[] = {
        {"", "", "", ""},
        {"T", "T", "", ""},
        {"T\tK", "T", "K", ""},
        {"T\tK\trest", "T", "K", "rest"},
        {"T\tK\tr\ts", "T", "K", "r\ts"},
        {"\t", "", "", ""},
        {"counts\t", "counts", "", ""},
    };
    for (const Case& c : cases) {
        // Preset fields show that load() clears what the input lacks: "T" must also empty the old
        // unit.
        CCoord co("old", "old");
        EXPECT_EQ(co.load(c.in), c.rest) << c.in;
        EXPECT_EQ(co.name, c.name) << c.in;
        EXPECT_EQ(co.unit, c.unit) << c.in;
        // fstr() writes name and unit without the rest, so the round trip is compared where no
        // rest was left over.
        if (c.rest.empty()) {
            CCoord back;
            EXPECT_EQ(back.load(co.fstr()), ""); // fstr and load are inverse
            EXPECT_EQ(back, co);
        }
    }
}

TEST(CoordTest, DecodeAnswers)
{
    // The unit is the group closed by the final parenthesis, matched from the end: "I (a.u.
    // (norm))" gives "a.u. (norm)", while "a b))" has no match and gives 'h'. Blanks before that
    // group are dropped, leading ones kept. Name and unit are null where the code is not 'v', as
    // they are not compared there.
    struct Case {
        const char* in;
        char code;
        const char* name;
        const char* unit;
    } cases[] = {
        {"energy (meV)", 'v', "energy", "meV"},
        {"x ()", 'v', "x", ""},
        {"f(x) (cm)", 'v', "f(x)", "cm"},
        {"I (a.u. (norm))", 'v', "I", "a.u. (norm)"},
        {"(a) (b)", 'v', "(a)", "b"},
        {"  pad \t(u)", 'v', "  pad", "u"},
        {"name(u)", 'v', "name", "u"},
        {"\\EOL", 'v', "", ""},
        {"", 'd', nullptr, nullptr},
        {"?", 'h', nullptr, nullptr},
        {"energy", 'h', nullptr, nullptr},
        {"energy (meV", 'h', nullptr, nullptr},
        {"energy meV)", 'h', nullptr, nullptr},
        {" (meV)", 'h', nullptr, nullptr},
        {"(meV)", 'h', nullptr, nullptr},
        {"a b))", 'h', nullptr, nullptr},
        {"\xc2\xb5 (\xc2\xb5s)", 'v', "\xc2\xb5", "\xc2\xb5s"},
    };
    for (const Case& c : cases) {
        CCoord r("keep", "keep");
        support::Captured cap;
        EXPECT_EQ(CoordDecode(c.in, &r, nullptr), c.code) << c.in;
        EXPECT_EQ(cap.out(), "") << c.in;
        if (c.code == 'v') {
            EXPECT_EQ(r.name, c.name) << c.in;
            EXPECT_EQ(r.unit, c.unit) << c.in;
        } else {
            // Any code but 'v' must leave the caller's coordinate as it was.
            EXPECT_EQ(r, CCoord("keep", "keep")) << c.in;
        }
    }
}

TEST(CoordTest, AskRefusesBareNameAndTakesDefault)
{
    CCoord c, got, dflt;
    // The first Ask() uses up two lines, since "energy" has no unit part and is refused; the empty
    // third line gives the second Ask() its default.
    const std::string out = support::Dialogue("energy\nenergy (meV)\n\n", [&] {
                                got = c.Ask("x coordinate", kAskDefault, CCoord("t", "s"));
                                dflt = CCoord().Ask("y coordinate", kAskDefault, CCoord("cts", ""));
                            }).out;
    EXPECT_EQ(got, CCoord("energy", "meV"));
    // Ask() both returns the answer and stores it in the object it is called on.
    EXPECT_EQ(c, got);
    EXPECT_EQ(dflt, CCoord("cts", ""));
    EXPECT_NE(out.find("x coordinate [t (s)] ? "), std::string::npos) << out;
    EXPECT_NE(out.find("-> please enter a coordinate: <name> (<unit>);\n"
                       "-> just enter RETURN to take the default [t (s)].\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("y coordinate [cts] ? "), std::string::npos) << out;
}

// No tab, line end or other control character in a name or unit: the a01
// writer could not carry it.
TEST(CoordTest, DecodeRefusesControlCharacters)
{
    // A tab inside the name or unit is refused, whereas one just before the parenthesis counts as
    // padding, as in "  pad \t(u)" above. DEL (0x7f) is refused too.
    for (const char* in : {"x (u\tv)", "a\tb (u)", "x (\r)", "x\x7f (u)", "\x1b[1mx (u)"}) {
        CCoord r("keep", "keep");
        support::Captured cap;
        EXPECT_EQ(CoordDecode(in, &r, nullptr), 'h') << in;
        EXPECT_EQ(cap.out(), CCoord::control_message) << in;
        EXPECT_EQ(r, CCoord("keep", "keep")) << in;
    }
}

TEST(CoordTest, AskAsksAgainAfterAControlCharacter)
{
    CCoord got;
    // The second answer differs from the first in having a blank for the tab, so a blank within a
    // unit is allowed.
    const std::string out = support::Dialogue("x (u\tv)\nx (u v)\n", [&] {
                                got.Ask("x coordinate", kAskNoDefault, CCoord());
                            }).out;
    EXPECT_EQ(got, CCoord("x", "u v"));
    EXPECT_NE(
        out.find(std::string(CCoord::control_message) + "-> please enter a coordinate: <name> (<unit>)"),
        std::string::npos)
        << out;
}

TEST(ParamTest, TextForm)
{
    EXPECT_EQ(CParam(CCoord("T", "K"), 300).str(), "300 T (K)");
    EXPECT_EQ(CParam("n", "", 0.5).str(), "0.5 n");
    // Six significant digits are kept, so 1234567 becomes 1.23457e+06.
    EXPECT_EQ(CParam("x", "", 1234567).str(), "1.23457e+06 x");
}

TEST(ParamTest, InitFromA01)
{
    char line[128];
    // The number is right-aligned in 20 columns, here 17 blanks and "300"; a blank and the tab
    // form of the coordinate follow.
    std::snprintf(line, sizeof line, "%20.15g %s", 300.0, CCoord("T", "K").fstr().c_str());
    CParam p;
    EXPECT_EQ(p.init_from_a01(line), 0);
    EXPECT_EQ(p.val, 300);
    EXPECT_EQ(p.Co, CCoord("T", "K"));

    // With nothing behind the number the call still succeeds, and the old coordinate is replaced
    // by an empty one.
    std::snprintf(line, sizeof line, "%20.15g ", -1.5);
    CParam q("old", "old", 7);
    EXPECT_EQ(q.init_from_a01(line), 0);
    EXPECT_EQ(q.val, -1.5);
    EXPECT_EQ(q.Co, CCoord());

    // The number is read from 20 characters: digits beyond them are cut.
    CParam w;
    EXPECT_EQ(w.init_from_a01("12345678901234567890123 n\tu"), 0);
    EXPECT_EQ(w.val, 12345678901234567890.0);
}

TEST(ParamTest, InitFromA01Failures)
{
    // A blank number field gives -9 silently, even if a number follows it: the 5 stands in column
    // 21. A lone "-" passes the character check but fails to convert, which also gives -9, this
    // time with a message. So the code and the output are both compared.
    struct Case {
        std::string in;
        int ret;
        const char* msg;
    } cases[] = {
        {std::string(25, ' '), -9, ""},
        {"", -9, ""},
        {std::string(20, ' ') + "5 T\tK", -9, ""},
        {"                   x T\tK", -2, "expecting double, found bad char[0] in [x T\tK]\n"},
        {"                   - T\tK", -9, "expecting double, sscanf failed\n"},
    };
    for (const Case& c : cases) {
        CParam p("keep", "u", 42);
        support::Captured cap;
        const int r = p.init_from_a01(c.in);
        const std::string out = cap.out();
        EXPECT_EQ(r, c.ret) << "[" << c.in << "]";
        EXPECT_EQ(out, c.msg) << "[" << c.in << "]";
        // A failed read changes neither the value nor the coordinate.
        EXPECT_EQ(p.val, 42);
        EXPECT_EQ(p.Co, CCoord("keep", "u"));
    }
}

} // namespace
