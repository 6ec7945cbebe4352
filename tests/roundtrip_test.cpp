// The round trip through the program's own formats, as a property over
// random files: names, units, doc lines and r parameters drawn from every
// character they may hold, values that include -0, subnormals, +-1e308,
// NaN and infinities, grids exactly, nearly and not at all equidistant.
// Each file written in a01 and read back holds what was written (only x
// values that lay within the grid rule of an equidistant grid may move onto
// it), from the second writing on the a01 texts agree byte for byte, and
// every y08 text written passes the y08 check.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "olm.h"
#include "support/roundtrip.h"
#include "support/disk.h"
#include "support/random.h"
#include "support/state.h"

namespace {

using support::Rng;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

const std::vector<double> kExtremes = {0.0,          -0.0,
                                       5e-324,       -5e-324,
                                       DBL_MIN,      -DBL_MIN,
                                       1e-310,       2.5e-320,
                                       1e308,        -1e308,
                                       DBL_MAX,      -DBL_MAX,
                                       kNaN,         -kNaN,
                                       kInf,         -kInf,
                                       1.0,          -2.5,
                                       1.0 / 3,      0.1,
                                       1e-5,         123456789012345678.0,
                                       4294967296.0, -1e-300,
                                       6.02214076e23};

// An extreme value, a random bit pattern (any double, NaN payloads
// included) or an ordinary number.
double Value(Rng& r)
{
    switch (r.below(3)) {
    case 0: return kExtremes[r.below(kExtremes.size())];
    case 1: {
        const uint64_t b = r.bits();
        double d;
        std::memcpy(&d, &b, sizeof d);
        return d;
    }
    default: return (static_cast<double>(r.below(2000001)) - 1000000.0) / (1 + r.below(1000));
    }
}

// Names and units hold no control characters; every other byte may occur.
std::string NameText(Rng& r, unsigned maxlen)
{
    std::string s;
    for (unsigned n = r.below(maxlen + 1); n > 0; --n) {
        unsigned c = 0x20 + r.below(0x100 - 0x20 - 1); // 0x20 .. 0xfe
        if (c >= 0x7f)
            ++c; // skips DEL
        s += static_cast<char>(c);
    }
    return s;
}

// Doc lines hold any byte but the line end (and the zero byte, which no
// typed line holds).
std::string DocText(Rng& r, unsigned maxlen)
{
    std::string s;
    for (unsigned n = r.below(maxlen + 1); n > 0; --n) {
        const char c = static_cast<char>(1 + r.below(255));
        s += c == '\n' ? ' ' : c;
    }
    return s;
}

CCoord Coord(Rng& r) { return CCoord(NameText(r, 12), NameText(r, 6)); }

// How the x values of a scan are drawn.
enum class Grid { Linear, NearlyLinear, Free };

CGrid XGrid(Rng& r, Grid kind, unsigned n)
{
    CGrid g;
    const double start = r.chance(80) ? (static_cast<double>(r.below(2001)) - 1000) / 8 : Value(r);
    const double step = r.chance(80) ? (1 + r.below(100)) / 16.0 : Value(r);
    for (unsigned i = 0; i < n; ++i) {
        double x;
        if (kind == Grid::Free)
            x = r.chance(70) ? start + i * step * (1 + r.below(5)) : Value(r);
        else if (kind == Grid::NearlyLinear)
            x = start + i * step +
                (i > 0 && i + 1 < n ? step * 1e-8 * (static_cast<double>(r.below(41)) - 20) : 0);
        else
            x = start + i * step;
        g.push_back(x);
    }
    return g;
}

COld RandomFile(Rng& r)
{
    COld f;
    f.name = NameText(r, 10);
    for (unsigned n = r.below(4); n > 0; --n)
        f.lDoc.push_back(DocText(r, 40));
    f.xco = Coord(r);
    f.yco = Coord(r);
    // Up to 12 z coordinates: from the eleventh on the label has no padding.
    const unsigned nz = r.chance(15) ? 10 + r.below(3) : r.below(3);
    for (unsigned k = 0; k < nz; ++k)
        f.ZCo.push_back(Coord(r));
    for (unsigned n = r.below(4); n > 0; --n)
        f.RPar.push_back(CParam(Coord(r), Value(r)));
    for (unsigned j = r.below(4); j > 0; --j) {
        CScan s;
        const unsigned np = r.chance(10) ? r.below(2) : r.below(30);
        s.x = XGrid(r, static_cast<Grid>(r.below(3)), np);
        for (unsigned i = 0; i < np; ++i)
            s.y.push_back(Value(r));
        for (unsigned k = 0; k < nz; ++k)
            s.z.push_back(Value(r));
        f.VS.push_back(s);
    }
    return f;
}

// How the file read back differs from the file written, "" when it holds
// the same: the name of the file it was read from, the same doc lines,
// coordinates, parameters and values (the same bits; NaN as any NaN), x
// values moved only onto a linear grid and by no more than the grid rule.
std::string Difference(const COld& w, const COld& b, const std::string& name)
{
    if (b.name != name)
        return "name [" + b.name + "]";
    if (b.lDoc != w.lDoc)
        return "doc lines";
    if (b.xco != w.xco || b.yco != w.yco)
        return "x or y coordinate [" + b.xco.fstr() + "] [" + b.yco.fstr() + "]";
    if (b.ZCo != w.ZCo)
        return "z coordinates";
    if (b.RPar.size() != w.RPar.size())
        return "number of r parameters";
    for (std::size_t p = 0; p < w.RPar.size(); ++p)
        if (b.RPar[p].Co != w.RPar[p].Co || !roundtrip::SameBits(b.RPar[p].val, w.RPar[p].val))
            return "r parameter " + std::to_string(p);
    if (b.VS.size() != w.VS.size())
        return "number of scans";
    for (std::size_t j = 0; j < w.VS.size(); ++j) {
        const CScan& sw = w.VS[j];
        const CScan& sb = b.VS[j];
        const std::string scan = "scan " + std::to_string(j) + ": ";
        if (sb.z.size() != sw.z.size() || sb.y.size() != sw.y.size() || sb.x.size() != sw.x.size())
            return scan + "sizes";
        for (std::size_t k = 0; k < sw.z.size(); ++k)
            if (!roundtrip::SameBits(sb.z[k], sw.z[k]))
                return scan + "z value " + std::to_string(k);
        for (std::size_t i = 0; i < sw.y.size(); ++i)
            if (!roundtrip::SameBits(sb.y[i], sw.y[i]))
                return scan + "y value " + std::to_string(i);
        const unsigned n = sw.x.size();
        const double step = n > 1 ? (sw.x[n - 1] - sw.x[0]) / (n - 1) : 0;
        for (unsigned i = 0; i < n; ++i) {
            if (roundtrip::SameBits(sb.x[i], sw.x[i]))
                continue;
            if (sb.x.kind != CGrid::_LIN || !(std::fabs(sb.x[i] - sw.x[i]) <= 1e-6 * std::fabs(step)))
                return scan + "x value " + std::to_string(i) + " moved from " + std::to_string(sw.x[i]) +
                       " to " + std::to_string(sb.x[i]);
        }
    }
    return "";
}

// The scratch files of the round trips go in a directory of their own.
class RoundTrip : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir_.path().empty());
        support::ResetRegistry();
    }
    void TearDown() override { support::ResetRegistry(); }

    // Writes f in a01 and y08 and reads it back: "" when the round trip
    // holds, else what broke, with the texts written.
    std::string RoundTripOf(const COld& f)
    {
        support::StdoutInMemory quiet; // the readers' rename warnings
        support::ResetRegistry();
        CEle* e = NOlm::OloAdd(&f);
        int rc = 0;
        std::string out;
        const std::string y08 = roundtrip::SaveText(*e, "y08", &rc);
        if (rc != 0 || !roundtrip::Y08Accepted(y08, dir_ / "check.y08", &out))
            return "y08 text refused (code " + std::to_string(rc) + "):\n" + y08 + "\nthe check said:\n" +
                   out;
        const std::string first = roundtrip::SaveText(*e, "a01", &rc);
        if (rc != 0)
            return "a01 save code " + std::to_string(rc);
        const COld written = *NOlm::MOM[0].D(); // with the line the save added
        std::string why;
        const long b = roundtrip::LoadA01(first, dir_ / "first.a01", &why);
        if (b < 0)
            return "the first writing does not load (" + why + "):\n" + first;
        const std::string diff = Difference(written, *NOlm::MOM[b].D(), "first");
        if (!diff.empty())
            return "read back differs in " + diff + "; written:\n" + first;
        std::string texts[3];
        const std::string bad = roundtrip::Check(static_cast<unsigned>(b), dir_.path(), texts);
        return bad.empty() ? "" : bad + "\n--- first writing\n" + first;
    }

    support::ScratchDir dir_{"roundtrip_test"};
};

TEST_F(RoundTrip, RandomFilesReadBackAsWrittenAndAgreeFromTheSecondWriting)
{
    Rng r(1201);
    unsigned failed = 0;
    for (int n = 0; n < 400 && failed < 3; ++n) {
        const std::string bad = RoundTripOf(RandomFile(r));
        if (!bad.empty()) {
            ++failed;
            ADD_FAILURE() << "file " << n << ": " << bad;
        }
    }
}

// The cases that the random files reach only now and then, each on its own.
TEST_F(RoundTrip, EdgeFiles)
{
    struct Case {
        const char* what;
        COld f;
    };
    std::vector<Case> cases;
    auto add = [&cases](const char* what) -> COld& { return cases.emplace_back(Case{what, COld()}).f; };
    add("no coordinates, no scans");
    {
        COld& f = add("blanks around names and units, an empty doc line");
        f.lDoc = {"", "  two  blanks  "};
        f.xco = CCoord(" E ", " meV ");
        f.yco = CCoord("", "");
        f.ZCo = {CCoord("  ", "")};
        f.RPar = {CParam(CCoord(" a b ", " "), -0.0)};
        f.VS.resize(1);
        f.VS[0].z = {-0.0};
    }
    {
        COld& f = add("YAML indicators, quotes, comments and escapes in every text");
        f.lDoc = {"- item", "key: value", "# comment", "'single' \"double\" \\ back", "|", ">"};
        f.xco = CCoord("- x", "[s]");
        f.yco = CCoord("y: z", "{c}");
        f.ZCo = {CCoord("&anchor", "*alias"), CCoord("!tag", "%dir"), CCoord("@at", "`tick`"),
                 CCoord("? q", "a #b"), CCoord("c:", ",")};
        f.RPar = {CParam(CCoord("null", "~"), 1), CParam(CCoord("true", "no"), 2)};
    }
    {
        COld& f = add("doc lines with tabs, carriage returns and other control characters");
        f.lDoc = {"a\tb", "cr\r", "\x01\x1f\x7f", "\r", "latin-1 \xe9 and utf-8 \xc3\xa9"};
    }
    {
        COld& f = add("extreme r parameter values, wider than their 20 columns");
        for (double v : {-2.2250738585072014e-308, 4.9406564584124654e-324, -1.7976931348623157e308, kNaN,
                         -kNaN, kInf, -kInf, 0.1, 1.0 / 3})
            f.RPar.push_back(CParam(CCoord("p", "u"), v));
    }
    {
        COld& f = add("11 z coordinates: the label z10 has no padding");
        for (int k = 0; k < 11; ++k)
            f.ZCo.push_back(CCoord("z" + std::to_string(k), "u"));
        CScan s;
        s.push_back(1, 2);
        s.z.assign(11, 5e-324);
        f.VS = {s, s};
    }
    for (int nz : {101, 1001}) {
        COld& f = add(nz == 101 ? "101 z coordinates: labels of five characters from z100 on"
                                : "1001 z coordinates: labels of six characters from z1000 on");
        CScan s;
        for (int k = 0; k < nz; ++k) {
            f.ZCo.push_back(CCoord(k % 2 ? " lead" : "z" + std::to_string(k), "u"));
            s.z.push_back(k);
        }
        f.VS = {s};
    }
    {
        COld& f = add("x grids: one point, two points, +-1e308 and a NaN in x");
        CScan a, b, c, d;
        a.push_back(7, -0.0);
        b.push_back(-1e308, kNaN);
        b.push_back(1e308, kInf);
        for (double x : {0.0, 1.0, kNaN, 3.0})
            c.push_back(x, x);
        for (double x : {kInf, -kInf, 0.0})
            d.push_back(x, 1);
        f.VS = {a, b, c, d, CScan()};
    }
    {
        COld& f = add("a nearly equidistant grid moves onto the linear grid once");
        CScan s;
        for (int i = 0; i < 5; ++i)
            s.push_back(0.1 * i + (i == 2 ? 1e-9 : 0), i);
        f.VS = {s};
    }
    for (const Case& c : cases) {
        const std::string bad = RoundTripOf(c.f);
        EXPECT_EQ(bad, "") << c.what;
    }
}

} // namespace

// The check reads two copies of a file back into the registry and takes
// them out again, with the selection as it was: checking every file of a
// large session must not hold two more copies of each (a fuzzed session of
// 6000 files ran out of its memory budget in the check itself).
TEST_F(RoundTrip, TheCheckLeavesTheRegistryAsItWas)
{
    support::StdoutInMemory quiet;
    for (int k = 0; k < 3; ++k) {
        COld f;
        f.name = "f" + std::to_string(k);
        f.VS.resize(1);
        f.VS[0].push_back(1, 2);
        NOlm::OloAdd(&f);
    }
    NOlm::FSel = CList("0,2", CLimits(1));
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_EQ(roundtrip::Check(k, dir_.path()), "") << k;
    EXPECT_EQ(NOlm::MOM.size(), 3u);
    EXPECT_EQ(NOlm::FSel.str(), "0,2");
}
