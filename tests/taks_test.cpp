// The raw XML files of the spectrometer: the reader (generations,
// parameters, angles, arrays and their refusals, hostile XML) and the
// commands that turn them into rates (rx ..., rs, rs2).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <cstdlib>
#include <new>
#include <random>
#include <ctime>
#include <string>
#include <vector>

#include "olm.h"
#include "support/capture.h"
#include "support/disk.h"
#include "support/files.h"
#include "support/fixture.h"
#include "support/input.h"
#include "support/robust.h"
#include "support/state.h"
#include "support/threads.h"
#include "taks.h"

// Allocations of at least this many bytes fail while it is not 0, as on a
// machine that lacks the memory.
namespace memory {
std::size_t fail_from = 0;

void* Allocate(std::size_t n)
{
    if (fail_from && n >= fail_from)
        throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void Release(void* p) noexcept { std::free(p); }
} // namespace memory

void* operator new(std::size_t n) { return memory::Allocate(n); }
void operator delete(void* p) noexcept { memory::Release(p); }
void operator delete(void* p, std::size_t) noexcept { memory::Release(p); }

namespace {

using support::Printed;

const char* const k41 = R"(syntax="zoml 4.1" generator="dvz 4.1")";
const char* const k07 = R"(format="2007-04-12")";
const char* const k08 = R"(format="2008-03-03")";
// What the reader says of an older file whose root has no "format"
// attribute: its message, word for word.
const char* const kNoFormat = "Old file has no format specification\n";

std::string Doc(const std::string& root, const std::string& body, const std::string& doctype = "")
{
    return "<?xml version=\"1.0\"?>\n" + doctype + "<data " + root + ">\n" + body + "</data>\n";
}
std::string Par(const std::string& key, const std::string& value)
{
    return "<par key=\"" + key + "\" value=\"" + value + "\"/>\n";
}
const std::string kStep = Par("daq_time_step", "0.5");

// Arrays with the older attribute names ...
std::string Energy(const std::string& half, const std::string& phase, const std::string& text)
{
    return "<array xaxis=\"energy\" halfspace=\"" + half + "\" chopper_phase=\"" + phase + "\">" + text +
           "</array>\n";
}
std::string Chopper(const std::string& range, const std::string& text)
{
    return "<array xaxis=\"chop_phase\" energy_range=\"" + range + "\">" + text + "</array>\n";
}
// ... and with the newer ones.
std::string Histogram(const std::string& attrs, const std::string& text)
{
    return "<array contents=\"histogram\" " + attrs + ">" + text + "</array>\n";
}
std::string Detectors(const std::string& text)
{
    return "<array contents=\"detector-info\">" + text + "</array>\n";
}
// One detector of the older files: an angle array of one angle.
const std::string kOneAngle = "<array xaxis=\"angle\">0 0</array>\n";

// TZ set for the life of the object.
class Zone {
  public:
    explicit Zone(const char* tz)
    {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        old_ = old ? old : "";
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~Zone()
    {
        if (had_)
            ::setenv("TZ", old_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

  private:
    bool had_;
    std::string old_;
};

class Taks : public support::OnlineFiles {
  protected:
    // Reads xml written as a file into *f: the result, and what was printed.
    struct Read {
        int rc = 0;
        std::string out, err;
    };
    Read ReadText(const std::string& xml, TaksRawFile* f, const std::string& name = "raw.xml")
    {
        return ReadFile(dir_.Write(name, xml), f);
    }
    static Read ReadFile(const std::string& path, TaksRawFile* f)
    {
        Read r;
        const Printed p = support::Capture([&] { r.rc = f->ReadRaw(path); });
        r.out = p.out;
        r.err = p.err;
        return r;
    }

    support::ScratchDir dir_;
};

// ---------------------------------------------------------------------------
// The reader.

TEST_F(Taks, GenerationsByTheRootAttributes)
{
    struct Case {
        std::string root;
        int rc;
        std::string err;
        int maj, min;
    } cases[] = {
        {k41, 0, "", 4, 1},
        {k07, 0, "", 2, 0},
        {k08, 0, "", 3, 0},
        {R"(syntax="zoml 4.1" generator="dvz 4.1" format="2009-01-01")", 0, "", 4, 1},
        {R"(syntax="zoml 4.2" generator="dvz 4.1")", -1, "Recognition of new syntax not yet implemented\n", 0,
         0},
        {R"(syntax="zoml 4.1")", -1, "Missing 'generator' information\n", 0, 0},
        {R"(syntax="zoml 4.1" generator="dvz 5.0")", -1, "Recognition of new output not yet implemented\n", 0,
         0},
        {"", -1, kNoFormat, 0, 0},
        {R"(format="2009-01-01")", -1, "Old file has unexpected format\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        TaksRawFile f;
        const Read r = ReadText(Doc(c.root, kStep), &f);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(f.maj_syntax, c.maj);
        EXPECT_EQ(f.min_syntax, c.min);
        EXPECT_EQ(f.maj_outform, c.maj);
        EXPECT_EQ(f.min_outform, c.min);
    }
}

TEST_F(Taks, RootOfAnotherNameOrADeclaredDefaultAttribute)
{
    TaksRawFile f;
    Read r = ReadText("<?xml version=\"1.0\"?>\n<dat format=\"2007-04-12\"/>\n", &f);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.err, "Data file of the wrong type, root node != data\n");

    // A default that the document's own type declaration gives counts as
    // the attribute.
    r = ReadText(Doc("", kStep, "<!DOCTYPE data [<!ATTLIST data format CDATA \"2008-03-03\">]>\n"), &f);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(f.maj_outform, 3);
}

TEST_F(Taks, FilesThatCannotBeReadGiveOneAndTheReason)
{
    const std::string dir = dir_.MakeDir("adir");
    const std::string fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string broken = dir_.Write("broken.xml", "<data format=\"2007-04-12\">\n<par key=");
    struct Case {
        std::string path, err;
    } cases[] = {
        {dir_ / "nosuch.xml", "I/O warning : failed to load external entity \"" + (dir_ / "nosuch.xml") +
                                  "\": No such file or directory\n"},
        {dir, "I/O warning : failed to load external entity \"" + dir + "\": not a regular file\n"},
        {fifo, "I/O warning : failed to load external entity \"" + fifo + "\": not a regular file\n"},
        {broken, broken + ":2: parser error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TaksRawFile f;
        const Read r = ReadFile(c.path, &f);
        EXPECT_EQ(r.rc, 1);
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Taks, ATimeStepIsNeededAndTheArraysAreNotLookedAtWithoutIt)
{
    const std::string kNo = "Data file has no parameter \"daq_time_step\".\n";
    const std::string kBad = "Data file has a parameter \"daq_time_step\" that is no positive number.\n";
    struct Case {
        std::string pars, err;
    } cases[] = {
        {"", kNo},
        {Par("daq_time_step", "0"), kNo},
        {Par("daq_time_step", "soon"), kNo},
        {Par("daq_time_step", "2e-5") + Par("daq_time_step", "0"), kNo},
        {Par("daq_time_step", "-2e-5"), kBad},
        {Par("daq_time_step", "nan"), kBad},
        {Par("daq_time_step", "inf"), kBad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pars);
        TaksRawFile f;
        const Read r = ReadText(Doc(k07, "<array/>\n" + c.pars), &f);
        EXPECT_EQ(r.rc, -1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Taks, ParametersAreReadBeforeTheArraysAndALaterOneWins)
{
    TaksRawFile f;
    const Read r =
        ReadText(Doc(k07, kOneAngle + Energy("left", "refl", "1 2 3") + Par("temp.temp0", "4.5") +
                              Par("temp.temp0", "5.5") + Par("temp.temp1", "1e1") +
                              Par("final_setp", "300 K") + "<par key=\"temp.temp1\"/>\n" +
                              "<par value=\"7\"/>\n" + Par("unknown", "1") + Par("daq_time_step", "2e-5")),
                 &f);
    ASSERT_EQ(r.rc, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(f.daq_time_step, 2e-5);
    EXPECT_EQ(f.temp0, 5.5);
    EXPECT_EQ(f.temp1, 10);
    EXPECT_EQ(f.final_setp, 300);
    EXPECT_TRUE(f.incremental);
    EXPECT_EQ(f.measured_until, -999);
    EXPECT_EQ(f.rawdata[0], (std::vector<double>{1, 2, 3}));

    // Without them: the defaults.
    TaksRawFile g;
    ASSERT_EQ(ReadText(Doc(k08, kStep), &g).rc, 0);
    EXPECT_EQ(g.temp0, -1);
    EXPECT_EQ(g.temp1, -1);
    EXPECT_EQ(g.final_setp, -1);
}

TEST_F(Taks, IncrementalUnderEitherKey)
{
    struct Case {
        std::string pars;
        bool incremental;
    } cases[] = {
        {Par("incremental", "0"), false},      {Par("incremental save", "0"), false},
        {Par("incremental", "2"), true},       {Par("incremental", "0x0"), false},
        {Par("incremental save", "no"), true}, {Par("incremental", "0") + Par("incremental save", "1"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pars);
        TaksRawFile f;
        ASSERT_EQ(ReadText(Doc(k41, kStep + c.pars), &f).rc, 0);
        EXPECT_EQ(f.incremental, c.incremental);
    }
}

TEST_F(Taks, MeasuredUntilIsReadWholeInLocalTime)
{
    const std::string kWarn = "warning: measured_until [";
    struct Case {
        const char* tz;
        std::string value;
        time_t t; // -999: not read, with the warning
    } cases[] = {
        // A full weekday name makes the text longer than 24 characters.
        {"UTC", "2008-03-05 Wednesday 12:34:56", 1204720496},
        {"UTC", "2008-03-05 Wed 12:34:56  ", 1204720496},
        {"Europe/Berlin", "2008-07-01 Tuesday 12:00:00", 1214906400}, // summer time
        {"Europe/Berlin", "2008-01-01 Tuesday 12:00:00", 1199185200},
        {"UTC", "2008-03-05 12:34:56", -999},
        {"UTC", "2008-03-05 Wednesday 12:34:56 UTC", -999},
        {"UTC", "2008-03-05 Wednesday 12:34", -999},
        {"UTC", "", -999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Zone zone(c.tz);
        TaksRawFile f;
        const Read r = ReadText(Doc(k41, kStep + Par("measured_until", c.value)), &f);
        ASSERT_EQ(r.rc, 0);
        EXPECT_EQ(f.measured_until, c.t);
        EXPECT_EQ(r.out, c.t == -999 ? kWarn + c.value +
                                           "] is no time of the form YYYY-MM-DD weekday HH:MM:SS, ignored\n"
                                     : "");
    }
}

TEST_F(Taks, Angles)
{
    struct Case {
        const char* root;
        std::string arrays;
        std::vector<double> angles;
    } cases[] = {
        {k07, "", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {k08, "", {}},
        {k41, "", {}},
        {k41, Detectors("10, 0, 0, 20, 0, 0"), {10, 20}},
        {k41, "<array xaxis=\"angle\">10, 0, 0, 20, 0, 0</array>", {10, 0, 0}},
        {k07, "<array xaxis=\"angle\">5 1 6 1</array>", {5, 6}},
        {k07, "<array xaxis=\"angle\"></array>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrays);
        TaksRawFile f;
        ASSERT_EQ(ReadText(Doc(c.root, kStep + c.arrays), &f).rc, 0);
        EXPECT_EQ(f.angles, c.angles);
    }
}

TEST_F(Taks, ArraysFillTheSlotsInTurn)
{
    // One detector, its own time: records of three numbers. The angle array
    // may come after the raw arrays.
    const std::string body =
        kStep +
        Histogram("categorization=\"energy\" Doppler_halfspace=\"right\" chopper_phase=\"refl\"", "0 1 1") +
        Energy("left", "refl", "1 1 1") + Energy("right", "open", "2 1 1") +
        Histogram(
            "categorization=\"energy\" halfspace=\"left\" Doppler_halfspace=\"right\" chopper_phase=\"open\"",
            "3 1 1") +
        Chopper("elast", "4 1 1") +
        Histogram("categorization=\"chopper_phase\" energy_range=\"inela\"", "5 1 1\n6 1 1") +
        Detectors("7 0 0");
    TaksRawFile f;
    const Read r = ReadText(Doc(k41, body), &f);
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(r.out, support::Repeat("unexpected halfspace in energy array\n", 4));
    const std::vector<std::vector<double>> want = {{0, 1, 1}, {1, 1, 1}, {2, 1, 1},
                                                   {3, 1, 1}, {4, 1, 1}, {5, 1, 1, 6, 1, 1}};
    for (unsigned s = 0; s < 6; ++s)
        EXPECT_EQ(f.rawdata[s], want[s]) << "slot " << s;
    EXPECT_EQ(f.angles, std::vector<double>{7});

    // The text in memory reads the same.
    TaksRawFile m;
    const std::string xml = Doc(k41, body);
    const Printed p = support::Capture([&] { EXPECT_EQ(m.ReadRawMemory(xml.data(), xml.size(), "mem"), 0); });
    EXPECT_EQ(p.out, r.out);
    EXPECT_EQ(m.rawdata, f.rawdata);
    EXPECT_EQ(m.angles, f.angles);
}

TEST_F(Taks, ArrayRefusals)
{
    const std::string refl = "chopper_phase=\"refl\"";
    struct Case {
        const char* root;
        std::string arrays, out;
    } cases[] = {
        {k41, "<array/>", "array has neither old axis nor new contents attribute\n"},
        {k41, "<array xaxis=\"energy\" contents=\"histogram\"/>",
         "array has conflicting attributes: old axis and new contents\n"},
        {k07, "<array xaxis=\"energy\" halfspace=\"left\"/>", "array with erg axis missing some attribute\n"},
        {k41, Histogram("categorization=\"energy\" " + refl, ""),
         "array with erg axis missing some attribute\n"},
        {k07, Energy("left", "open", ""), "unexpected chopper_phase in energy array\n"},
        {k07,
         Energy("left", "refl", "") + Energy("right", "refl", "") + Energy("left", "open", "") +
             Energy("right", "open", "") + Energy("left", "open", ""),
         "unexpected chopper_phase in energy array\n"},
        {k07, "<array xaxis=\"chop_phase\"/>", "array with cho axis missing energy_range\n"},
        {k07, Chopper("inela", ""), "unexpected energy_range in chopper array\n"},
        {k07, Chopper("elast", "") + Chopper("inela", "") + Chopper("inela", ""),
         "unexpected energy_range in chopper array\n"},
        {k07, "<array xaxis=\"time\"/>", "unexpected array axis\n"},
        {k41, "<array contents=\"histogram\" halfspace=\"left\" " + refl + "/>", "unexpected array axis\n"},
        // Texts that cannot be raw data.
        {k07, kOneAngle + Energy("left", "refl", "1 2 1.5kg 3"), "!! array text: [1.5kg] is not a number\n"},
        {k07, kOneAngle + Energy("left", "refl", "1 2 3,,4 5 6e999"),
         "!! array text: [6e999] is out of range\n"},
        {k41, Detectors("1 0 0 x"), "!! array text: [x] is not a number\n"},
        {k41, Detectors("0 0 0") + Energy("left", "refl", "0 -1 5"),
         "!! raw array 0, record 0: count -1 is negative\n"},
        {k41, Detectors("0 0 0") + Energy("left", "refl", "0 1 1 0 1 -2"),
         "!! raw array 0, record 1: time -2 is negative\n"},
        {k07, kOneAngle + Energy("left", "refl", "0 1 1") + Energy("right", "refl", "0 1 inf"),
         "!! raw array 1, record 0: time inf is not finite\n"},
        {k07, kOneAngle + Chopper("elast", "0 1 1 -inf 1 1"),
         "!! raw array 4, record 1: x -inf is not finite\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrays);
        TaksRawFile f;
        const Read r = ReadText(Doc(c.root, kStep + c.arrays), &f);
        EXPECT_EQ(r.rc, -1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
}

// Long arrays are read and checked in pieces at the same time: a fault is
// still the first one in the text, wherever the pieces are cut.
TEST_F(Taks, LongArraysAreReadWholeAndRefusedAtTheirFirstFault)
{
    const unsigned nrec = 300000; // x, a count, a time
    auto text = [&](const std::vector<std::pair<unsigned, std::string>>& faults) {
        std::string t;
        std::size_t f = 0;
        for (unsigned r = 0; r < nrec; ++r) {
            const std::string count =
                f < faults.size() && faults[f].first == r ? faults[f++].second : std::to_string(r % 97);
            t += std::to_string(r) + " " + count + " 3\n";
        }
        return t;
    };
    struct Case {
        std::vector<std::pair<unsigned, std::string>> faults;
        std::string out;
    } cases[] = {
        {{}, ""},
        {{{299999, "-1"}}, "!! raw array 0, record 299999: count -1 is negative\n"},
        {{{150001, "-2"}, {250000, "-1"}, {299000, "nan"}},
         "!! raw array 0, record 150001: count -2 is negative\n"},
        {{{200000, "1.5kg"}, {250000, "x"}}, "!! array text: [1.5kg] is not a number\n"},
        {{{290000, "1e999"}}, "!! array text: [1e999] is out of range\n"},
        // Texts that are no numbers are found before any record is checked.
        {{{5, "-7"}, {290000, "y"}}, "!! array text: [y] is not a number\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        TaksRawFile f;
        const Read r = ReadText(Doc(k07, kStep + kOneAngle + Energy("left", "refl", text(c.faults))), &f);
        EXPECT_EQ(r.out, c.out);
        if (!c.out.empty()) {
            EXPECT_EQ(r.rc, -1);
            continue;
        }
        ASSERT_EQ(r.rc, 0);
        const std::vector<double>& v = f.rawdata.at(0);
        ASSERT_EQ(v.size(), 3u * nrec);
        for (unsigned i = 0; i < nrec; ++i)
            if (v[3 * i] != i || v[3 * i + 1] != i % 97 || v[3 * i + 2] != 3) {
                ADD_FAILURE() << "record " << i;
                break;
            }
    }
}

TEST_F(Taks, ArrayTextsWithSeparatorsReferencesAndSections)
{
    // The text of an array is that of its own text and sections, joined:
    // a comment or an element inside it adds nothing (and joins what stands
    // on either side of it), a character reference its character.
    TaksRawFile f;
    const Read r =
        ReadText(Doc(k07, kStep + kOneAngle +
                              Energy("left", "refl",
                                     "1,2 ,\t3\n4 5, 6 <![CDATA[7 8]]><!-- 99 --> 9 1<!-- -->0 <b>77</b>11") +
                              Energy("right", "refl", "-1e3 0X1p4 &#50;") + Chopper("elast", "")),
                 &f);
    ASSERT_EQ(r.rc, 0) << r.out;
    EXPECT_EQ(f.rawdata[0], (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(f.rawdata[1], (std::vector<double>{-1000, 16, 2}));
    EXPECT_TRUE(f.rawdata[4].empty());

    // A predefined entity gives its character, which is no number.
    const Read amp = ReadText(Doc(k07, kStep + kOneAngle + Energy("left", "refl", "1 &amp; 2")), &f);
    EXPECT_EQ(amp.rc, -1);
    EXPECT_EQ(amp.out, "!! array text: [&] is not a number\n");
}

// A record that the acquisition did not finish ends a slot: the numbers
// after the last whole record are named on standard error and stay in the
// slot, and the file is read.
TEST_F(Taks, APartialLastRecordIsNamedAndLeftOver)
{
    const std::string k2 = "<array xaxis=\"angle\">0 0 1 0</array>\n";
    struct Case {
        const char* root;
        std::string arrays;
        unsigned slot;
        std::vector<double> numbers;
        std::string err;
    } cases[] = {
        {k07,
         kOneAngle + Energy("left", "refl", "1 2"),
         0,
         {1, 2},
         "! raw array 0: 2 numbers after the last whole record of 3, ignored\n"},
        {k07,
         k2 + Energy("left", "refl", "0 1 1 1\n1 2 2 1\n2 3") + Energy("right", "refl", "5 1 1 1 6"),
         0,
         {0, 1, 1, 1, 1, 2, 2, 1, 2, 3},
         "! raw array 0: 2 numbers after the last whole record of 4, ignored\n"
         "! raw array 1: 1 numbers after the last whole record of 4, ignored\n"},
        {k08,
         k2 + Energy("left", "refl", "") + Energy("right", "refl", "1 1 1 1 1 2 2"),
         1,
         {1, 1, 1, 1, 1, 2, 2},
         "! raw array 1: 2 numbers after the last whole record of 5, ignored\n"},
        {k41,
         Detectors("0 0 0 1 0 0") + Chopper("elast", "1 2 3 4"),
         4,
         {1, 2, 3, 4},
         "! raw array 4: 4 numbers after the last whole record of 5, ignored\n"},
        // The left-over numbers are not checked: the record is not used.
        {k41,
         Detectors("0 0 0") + Chopper("elast", "1 2 3 4 -1"),
         4,
         {1, 2, 3, 4, -1},
         "! raw array 4: 2 numbers after the last whole record of 3, ignored\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrays);
        TaksRawFile f;
        const Read r = ReadText(Doc(c.root, kStep + c.arrays), &f);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(f.rawdata[c.slot], c.numbers);
    }
}

// Raw files declare no entities, so a document that declares one is
// refused before any reference to it is expanded: what would grow without
// bound once replaced never grows, and no outside file is read. Deep
// nesting is refused too.
TEST_F(Taks, HostileXmlIsRefusedWithinBounds)
{
    std::string laughs = "<!DOCTYPE data [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" +
                  support::Repeat("&l" + std::to_string(i - 1) + ";", 10) + "\">";
    laughs += "]>\n";
    const std::string wide = "<!DOCTYPE data [<!ENTITY w \"" + support::Repeat("1 ", 25000) + "\">]>\n";
    const std::string refs = support::Repeat("&w;", 20000);
    const std::string ent = dir_.Write("ent.txt", "2 0 0");
    const std::string kEntities =
        "Data file declares entities in its document type; raw data files have none.\n";
    struct Case {
        std::string name, xml;
        int rc;
        std::string err;
    } cases[] = {
        {"exponential", Doc(k41, kStep + Detectors("&l9;"), laughs), -1, kEntities},
        {"quadratic text", Doc(k41, kStep + Detectors(refs), wide), -1, kEntities},
        {"quadratic attribute", Doc(k41, kStep + Par("temp.temp0", refs), wide), -1, kEntities},
        {"outside entity",
         Doc(k41, kStep + Detectors("1 0 0 &ext;"),
             "<!DOCTYPE data [<!ENTITY ext SYSTEM \"file://" + ent + "\">]>\n"),
         -1, kEntities},
        {"unused entity", Doc(k41, kStep, "<!DOCTYPE data [<!ENTITY e \"1\">]>\n"), -1, kEntities},
        {"parameter entity", Doc(k41, kStep, "<!DOCTYPE data [<!ENTITY % p \"\">]>\n"), -1, kEntities},
        {"unparsed entity",
         Doc(k41, kStep, "<!DOCTYPE data [<!NOTATION n SYSTEM \"n\"><!ENTITY u SYSTEM \"u\" NDATA n>]>\n"),
         -1, kEntities},
        {"deep", Doc(k41, kStep + support::Repeat("<a>", 300) + support::Repeat("</a>", 300)), 1,
         "Data file nests elements deeper than 256 levels.\n"},
        // A type declaration without entities is read.
        {"attribute list", Doc("", kStep, "<!DOCTYPE data [<!ATTLIST data format CDATA \"2008-03-03\">]>\n"),
         0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaksRawFile f;
        const Read r = ReadText(c.xml, &f);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(f.angles.empty());
    }

    // Elements may nest as deep as the bound.
    TaksRawFile f;
    Read r = ReadText(Doc(k41, kStep + support::Repeat("<a>", 255) + support::Repeat("</a>", 255)), &f);
    EXPECT_EQ(r.rc, 0) << r.err;

    // No outside type declaration is loaded.
    const std::string dtd = dir_.Write("type.dtd", "<!ATTLIST data format CDATA \"2007-04-12\">");
    r = ReadText(Doc("", kStep, "<!DOCTYPE data SYSTEM \"file://" + dtd + "\">\n"), &f);
    EXPECT_EQ(r.rc, -1);
    EXPECT_EQ(r.err, kNoFormat);
}

// An array text longer than libxml2's bound on one text node (10^7
// characters) is read whole, from a file and from memory.
TEST_F(Taks, ArraysLongerThanTenMillionCharactersAreRead)
{
    const unsigned nrec = 1200000; // x, a count, a time: 9 characters a record
    std::string text;
    text.reserve(11u * nrec);
    char b[16];
    for (unsigned r = 0; r < nrec; ++r) {
        std::snprintf(b, sizeof b, "%04u %u 1\n", r % 10000, r % 9);
        text += b;
    }
    ASSERT_GT(text.size(), 10000000u);
    const std::string xml = Doc(k07, kStep + kOneAngle + Energy("left", "refl", text));
    TaksRawFile f, m;
    const Read r = ReadText(xml, &f);
    ASSERT_EQ(r.rc, 0) << r.err << r.out;
    EXPECT_EQ(r.out + r.err, "");
    const Printed p = support::Capture([&] { EXPECT_EQ(m.ReadRawMemory(xml.data(), xml.size(), "mem"), 0); });
    EXPECT_EQ(p.out + p.err, "");
    const std::vector<double>& v = f.rawdata[0];
    ASSERT_EQ(v.size(), 3u * nrec);
    for (unsigned i = 0; i < nrec; ++i)
        if (v[3 * i] != i % 10000 || v[3 * i + 1] != i % 9 || v[3 * i + 2] != 1) {
            ADD_FAILURE() << "record " << i;
            break;
        }
    EXPECT_TRUE(m.rawdata[0] == v);
}

// The numbers are read as the text arrives, a batch at a time, while the
// parser goes on: whatever the batches, they are those of the array texts
// split at the separators and read item by item, and the first item that
// is no number is the one named.
TEST_F(Taks, StreamedNumbersAreThoseOfTheItemsOneByOne)
{
    std::mt19937 rng(7);
    const char* const kSeps[] = {" ", ",", "\t", "\n", "  ", ", ", "\r\n"};
    const char* const kItems[] = {"0", "7", "12", "-3.25", "1e5", "0x1p-2", "+4", "123456789012", ".5", "-0"};
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        // Two energy arrays of random items and separators; the text is cut
        // by comments and sections (which leave it as it is) at random places.
        std::vector<double> want[2];
        std::string xml, bad;
        const bool faulty = round % 4 == 3;
        const int fault_at = static_cast<int>(rng() % 1500);
        for (int h = 0; h < 2; ++h) {
            std::string text;
            const int n = 1 + static_cast<int>(rng() % 1500);
            for (int i = 0; i < n; ++i) {
                std::string item = kItems[rng() % std::size(kItems)];
                if (faulty && h == 1 && i == fault_at % n && bad.empty())
                    item = bad = "1.5kg";
                for (char c : item) {
                    if (rng() % 50 == 0)
                        text += rng() % 2 ? "<!-- c -->" : "<![CDATA[]]>";
                    text += c;
                }
                const char* sep = kSeps[rng() % std::size(kSeps)];
                text += sep;
                if (bad.empty() || h == 0)
                    want[h].push_back(std::strtod(item.c_str(), nullptr));
            }
            xml += Energy(h ? "right" : "left", "refl", text);
        }
        xml = Doc(k41, kStep + xml);
        std::string out_want;
        if (!bad.empty())
            out_want = "!! array text: [" + bad + "] is not a number\n";
        for (std::size_t batch : {1, 2, 5, 64, 1000, 0}) {
            SCOPED_TRACE(batch);
            TaksRawFile f;
            int rc = 0;
            const Printed p =
                support::Capture([&] { rc = f.ReadRawMemory(xml.data(), xml.size(), "mem", batch); });
            EXPECT_EQ(p.out, out_want);
            if (!bad.empty()) {
                EXPECT_EQ(rc, -1);
                continue;
            }
            ASSERT_EQ(rc, 0) << p.out << p.err;
            EXPECT_TRUE(f.rawdata[0] == want[0]);
            EXPECT_TRUE(f.rawdata[1] == want[1]);
        }
    }
}

// A file is parsed in place, in the memory it was read into; where that
// cannot stand (libxml2 converts the encoding, or the file is not
// well-formed) it is parsed again as libxml2 reads a file by itself. Either
// way the result, the numbers and every message are those of libxml2's own
// reading.
TEST_F(Taks, FilesReadInPlaceGiveWhatLibxml2sOwnReadingGives)
{
    std::string records;
    for (unsigned r = 0; r < 30000; ++r)
        records += std::to_string(r) + " " + std::to_string(r % 7) + " 3\n";
    const std::string body = kStep + kOneAngle + Energy("left", "refl", records);
    const std::string plain = Doc(k07, body);
    std::string utf16 = "\xff\xfe";
    for (char c : plain) {
        utf16 += c;
        utf16 += '\0';
    }
    // Markup in the last bytes of a file: where libxml2 (2.9) shrinks its
    // input, which goes wrong for an input that is not its own.
    std::string pars;
    for (int i = 0; i < 40; ++i)
        pars += Par("p" + std::to_string(i), "1");
    const std::size_t kAll = 3 * 30000;
    struct Case {
        std::string name, xml;
        int rc;
        std::size_t numbers; // of slot 0
    } cases[] = {
        {"plain", plain, 0, kAll},
        {"markup at the end", Doc(k07, body + pars + "<!-- the end -->\n"), 0, kAll},
        // Shrunk wrongly, this one is well-formed with every array read
        // twice (slots 2 and 3 refl: refused).
        {"arrays read twice",
         Doc(k07, std::string(40, ' ') + kStep + kOneAngle + Energy("left", "refl", "0 1 1") +
                      Energy("right", "refl", "0 1 1") + support::Repeat(Par("n", "1"), 30)),
         0, 3},
        {"latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- caf\xe9 -->\n" + plain.substr(22),
         0, kAll},
        {"utf-16", utf16, 0, kAll},
        {"cut in the text", plain.substr(0, plain.size() / 2), 1, 0},
        {"cut in a tag", plain.substr(0, plain.find("halfspace") + 3), 1, 0},
        {"zero byte in the text", plain.substr(0, 5000) + std::string(1, '\0') + plain.substr(5000), 1, 0},
        {"garbage after the root", plain + "junk", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.Write("in_place.xml", c.xml);
        TaksRawFile f, g;
        const Read r = ReadFile(path, &f);
        int rc = 0;
        const Printed own =
            support::Capture([&] { rc = g.ReadRawMemory(c.xml.data(), c.xml.size(), path, 0, true); });
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(r.out, own.out);
        EXPECT_EQ(r.err, own.err);
        EXPECT_EQ(r.err.find("0x0 out of allowed range") == std::string::npos, c.name.find("zero") != 0);
        EXPECT_TRUE(f.rawdata == g.rawdata);
        EXPECT_EQ(f.rawdata[0].size(), c.numbers);
    }
}

// An item that goes on and on (here 2^24 characters, one number) is copied
// at most once, wherever the text is cut: reading stays linear in the length
// of the text. It used to be copied again into every batch of text while it
// grew, which took minutes for an item of this length.
TEST_F(Taks, AnItemMillionsOfCharactersLongIsReadWhole)
{
    const std::string item = "1." + std::string((std::size_t(1) << 24) - 2, '0');
    const std::string xml = Doc(k07, kStep + kOneAngle + Energy("left", "refl", "7 " + item + " 2\n"));
    TaksRawFile f;
    const Read r = ReadText(xml, &f);
    ASSERT_EQ(r.rc, 0) << r.err << r.out;
    EXPECT_EQ(f.rawdata[0], (std::vector<double>{7, 1, 2}));
    for (bool stream : {false, true})
        for (std::size_t batch : {std::size_t(4096), std::size_t(0)}) {
            SCOPED_TRACE(std::to_string(stream) + " " + std::to_string(batch));
            TaksRawFile m;
            const Printed p = support::Capture(
                [&] { EXPECT_EQ(m.ReadRawMemory(xml.data(), xml.size(), "mem", batch, stream), 0); });
            EXPECT_EQ(p.out + p.err, "");
            EXPECT_EQ(m.rawdata[0], f.rawdata[0]);
        }
}

// ---------------------------------------------------------------------------
// rx, rx2, rx4, rx8, rxd.

// The scans of a data file as (x, y) points, scan by scan.
using Points = std::vector<std::vector<std::pair<double, double>>>;
Points PointsOf(const COld& d)
{
    Points p;
    for (const CScan& s : d.VS) {
        p.emplace_back();
        for (unsigned i = 0; i < s.size(); ++i)
            p.back().emplace_back(s.x[i], s.y[i]);
    }
    return p;
}

std::vector<std::string> Names()
{
    std::vector<std::string> v;
    for (const CEle& e : NOlm::MOM)
        v.push_back(e.P()->name);
    return v;
}

class TaksCommand : public Taks {
  protected:
    void SetUp() override
    {
        Taks::SetUp();
        add(support::MakeData({.name = "before", .points = 1}));
    }
    static Printed Scan(int flag, const std::string& answer)
    {
        return support::Dialogue(answer + "\n", [&] { NTAKS::ReadScan(flag); });
    }
    static Printed Series(int flag, const std::string& answer)
    {
        return support::Dialogue(answer + "\n", [&] { NTAKS::ReadSeries(flag); });
    }
    static const COld& File(unsigned k) { return *D(k); }
    // Only the file made in SetUp, and it is selected.
    static void ExpectNothingAdded()
    {
        EXPECT_EQ(Names(), std::vector<std::string>{"before"});
        EXPECT_EQ(NOlm::FSel.str(), "0");
    }
};

// A file of the older layout (one time per record) with two detectors: all
// six slots, each record x, two counts, the time in ticks of 0.5 s.
std::string TwoDetectorsShared()
{
    return Doc(k07, kStep + "<array xaxis=\"angle\">30 0 60 0</array>\n" +
                        Energy("left", "refl", "-1 2 4 2\n0 3 6 0\n1 5 5 4") +
                        Energy("right", "refl", "-1 2 4 2\n0 3 6 1\n1 5 5 4") +
                        Energy("left", "open", "-1 1 1 1\n0 1 1 0.5\n1 1 1 0") +
                        Energy("right", "open", "-1 1 1 1\n0 1 1 0.5\n1 1 1 0") +
                        Chopper("elast", "10 8 4 4") + Chopper("inela", "20 6 3 3"));
}

TEST_F(TaksCommand, FlagsChooseTheFilesAndTheirOrder)
{
    const std::string path = dir_.Write("sub/run7.xml", TwoDetectorsShared());
    struct Case {
        int flag;
        std::vector<std::string> names;
    } cases[] = {
        {0, {"run7"}},
        {1, {"run7open", "run7"}},
        {3, {"run7chop_elast", "run7chop_inela", "run7open", "run7"}},
        {7,
         {"run7chop_elast", "run7chop_inela", "run7open_left", "run7open_right", "run7left", "run7right",
          "run7open", "run7"}},
        {12, {"run7left", "run7right"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        SetUp();
        const Printed p = Scan(c.flag, path);
        EXPECT_EQ(p.out, "Read TALBERN data from xml file ");
        EXPECT_EQ(p.err, "");
        std::vector<std::string> want = {"before"};
        want.insert(want.end(), c.names.begin(), c.names.end());
        EXPECT_EQ(Names(), want);
        const size_t n = c.names.size();
        EXPECT_EQ(NOlm::FSel.str(), n == 1 ? "1" : n == 2 ? "1,2" : "1-" + std::to_string(n));
        for (unsigned k = 1; k < NOlm::MOM.size(); ++k) {
            const COld& d = File(k);
            EXPECT_EQ(d.lDoc.at(0), "acquire data from " + path);
            EXPECT_EQ(d.yco.str(), "cts (sec-1)");
            ASSERT_EQ(d.nZ(), 1u);
            EXPECT_EQ(d.ZCo[0].str(), "det");
            ASSERT_EQ(d.nScan(), 2u);
            EXPECT_EQ(d.VS[0].z, std::vector<double>{30});
            EXPECT_EQ(d.VS[1].z, std::vector<double>{60});
            EXPECT_FALSE(d.as_on_disk);
        }
    }
}

TEST_F(TaksCommand, RatesWithOneTimePerRecord)
{
    const std::string path = dir_.Write("run.xml", TwoDetectorsShared());
    Scan(7, path);
    ASSERT_EQ(NOlm::MOM.size(), 9u);
    struct Want {
        const char* name;
        const char* doc;
        const char* x;
        Points points;
    } want[] = {
        {"runchop_elast", "elastic region", "phase (deg)", {{{10, 4}}, {{10, 2}}}},
        {"runchop_inela", "inelastic region", "phase (deg)", {{{20, 4}}, {{20, 2}}}},
        {"runopen_left", "open, left halfspace", "E (ueV)", {{{-1, 2}}, {{-1, 2}}}},
        {"runopen_right", "open, right halfspace", "E (ueV)", {{{-1, 2}}, {{-1, 2}}}},
        {"runleft", "refl, left halfspace", "E (ueV)", {{{-1, 2}, {1, 2.5}}, {{-1, 4}, {1, 2.5}}}},
        {"runright",
         "refl, right halfspace",
         "E (ueV)",
         {{{-1, 2}, {0, 6}, {1, 2.5}}, {{-1, 4}, {0, 12}, {1, 2.5}}}},
        // Counts and times of both halfspaces added, then divided; the sum of
        // the times decides.
        {"runopen", "open, average over both halfspaces", "E (ueV)", {{{-1, 2}, {0, 4}}, {{-1, 2}, {0, 4}}}},
        {"run",
         "refl, average over both halfspaces",
         "E (ueV)",
         {{{-1, 2}, {0, 12}, {1, 2.5}}, {{-1, 4}, {0, 24}, {1, 2.5}}}},
    };
    for (unsigned k = 0; k < 8; ++k) {
        SCOPED_TRACE(want[k].name);
        const COld& d = File(k + 1);
        EXPECT_EQ(d.name, want[k].name);
        EXPECT_EQ(d.lDoc, (std::vector<std::string>{"acquire data from " + path, want[k].doc}));
        EXPECT_EQ(d.xco.str(), want[k].x);
        EXPECT_EQ(PointsOf(d), want[k].points);
    }
}

TEST_F(TaksCommand, RatesWithATimePerDetector)
{
    // Records x, counts of two detectors, their times; ticks of 0.25 s.
    for (const char* root : {k41, k08}) {
        SCOPED_TRACE(root);
        SetUp();
        const std::string path =
            dir_.Write("new.xml", Doc(root, Par("daq_time_step", "0.25") + Detectors("5 0 0 6 0 0") +
                                                Energy("left", "refl", "1 4 8 2 0\n2 1 3 0.5 0.5") +
                                                Energy("right", "refl", "1 4 8 0 4\n2 1 3 0.5 0")));
        Scan(4, path); // left, right and their average
        ASSERT_EQ(Names(), (std::vector<std::string>{"before", "newleft", "newright", "new"}));
        EXPECT_EQ(PointsOf(File(1)), (Points{{{1, 8}}, {}}));
        EXPECT_EQ(PointsOf(File(2)), (Points{{}, {{1, 8}}}));
        EXPECT_EQ(PointsOf(File(3)), (Points{{{1, 16}, {2, 8}}, {{1, 16}}}));
        EXPECT_EQ(File(3).VS[1].z, std::vector<double>{6});
    }
}

// Long arrays, read and divided many records at a time, groups of
// detectors at the same time: every scan, its grid included, is what the
// records give taken one by one, for either layout and any number of
// detectors.
TEST_F(TaksCommand, RatesOfLongArraysAreThoseOfTheRecordsInTurn)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> count(0, 50);
    const double kTicks[] = {1, 3, 150000, 0, 0.5}; // the last two are no tick
    for (const char* root : {k07, k08})
        for (unsigned nd : {1u, 3u, 4u, 19u})
            for (int variant = 0; variant < 3; ++variant) { // linear x, a jump in x, gaps
                SCOPED_TRACE(std::string(root) + " " + std::to_string(nd) + " detectors, variant " +
                             std::to_string(variant));
                SetUp();
                const bool perdet = root == k08;
                const unsigned len = 1 + nd + (perdet ? nd : 1), nrec = nd > 4 ? 6000 : 20000;
                std::uniform_int_distribution<int> tick(0, variant == 2 ? 4 : 2);
                std::vector<double> half[2];
                std::string text[2], angles;
                for (int h = 0; h < 2; ++h)
                    for (unsigned r = 0; r < nrec; ++r) {
                        const double x = -100 + 0.5 * r + (variant == 1 && r + 3000 >= nrec ? 0.25 : 0);
                        half[h].push_back(x);
                        for (unsigned k = 1; k < len; ++k)
                            half[h].push_back(k <= nd ? count(rng) : kTicks[tick(rng)]);
                        char b[32];
                        for (unsigned k = 0; k < len; ++k) {
                            std::snprintf(b, sizeof b, k ? " %.17g" : "%.17g", half[h][r * len + k]);
                            text[h] += b;
                        }
                        text[h] += '\n';
                    }
                for (unsigned j = 0; j < nd; ++j)
                    angles += std::to_string(10 * j) + (perdet ? " 0 0 " : " 0 ");
                const std::string path = dir_.Write(
                    "long.xml",
                    Doc(root,
                        Par("daq_time_step", "2e-5") +
                            (perdet ? Detectors(angles) : "<array xaxis=\"angle\">" + angles + "</array>\n") +
                            Energy("left", "refl", text[0]) + Energy("right", "refl", text[1])));
                Scan(4, path); // left, right and their average
                ASSERT_EQ(Names(), (std::vector<std::string>{"before", "longleft", "longright", "long"}));
                for (int k = 0; k < 3; ++k) {
                    SCOPED_TRACE(k);
                    const COld& d = File(k + 1);
                    ASSERT_EQ(d.nScan(), nd);
                    for (unsigned j = 0; j < nd; ++j) {
                        CScan want;
                        for (unsigned r = 0; r < nrec; ++r) {
                            const double* a = &half[k == 1][r * len];
                            const double* b = k == 2 ? &half[1][r * len] : nullptr;
                            const unsigned tc = perdet ? 1 + nd + j : 1 + nd;
                            const double t = b ? a[tc] + b[tc] : a[tc];
                            if (t >= 1)
                                want.push_back(a[0], (b ? a[1 + j] + b[1 + j] : a[1 + j]) / t / 2e-5);
                        }
                        const CScan& got = d.VS[j];
                        ASSERT_EQ(got.x.kind, want.x.kind) << "scan " << j;
                        ASSERT_EQ(got.size(), want.size()) << "scan " << j;
                        if (want.x.kind == CGrid::_LIN)
                            EXPECT_TRUE(got.x.gi == want.x.gi && got.x.gf == want.x.gf &&
                                        got.x.ng == want.x.ng);
                        else
                            EXPECT_TRUE(got.x.v == want.x.v) << "scan " << j;
                        EXPECT_TRUE(got.y == want.y) << "scan " << j;
                    }
                }
                if (variant == 0) { // every time is a tick or more: one step throughout
                    EXPECT_EQ(File(3).VS[0].x.kind, CGrid::_LIN);
                }
            }
}

// n doubles the same to the last bit.
bool SameBits(const double* a, const double* b, std::size_t n)
{
    return n == 0 || std::memcmp(a, b, n * sizeof(double)) == 0;
}
// Two scans the same to the last bit: the kind of the grid and what it
// stores, and the y values.
bool SameScan(const CScan& a, const CScan& b)
{
    if (a.x.kind != b.x.kind || a.y.size() != b.y.size() || a.z != b.z)
        return false;
    if (a.x.kind == CGrid::_VEC) {
        if (a.x.v.size() != b.x.v.size() || !SameBits(a.x.v.data(), b.x.v.data(), a.x.v.size()))
            return false;
    } else if (a.x.kind != CGrid::_NOGRID &&
               (a.x.ng != b.x.ng || !SameBits(&a.x.gi, &b.x.gi, 1) || !SameBits(&a.x.gf, &b.x.gf, 1))) {
        return false;
    }
    return SameBits(a.y.data(), b.y.data(), a.y.size());
}
bool SameScans(const std::vector<CScan>& a, const std::vector<CScan>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t j = 0; j < a.size(); ++j)
        if (!SameScan(a[j], b[j]))
            return false;
    return true;
}

// A raw file drawn at random: its layout, the numbers of its six slots, and
// its text with the elements in one of several orders.
struct RandomRaw {
    enum Order { usual, pars_last, angles_last, angles_between };
    const char* root; // k07: one time for all detectors; k08, k41: one each
    unsigned nd;
    bool angles; // an angle array (without one: k07's 19 detectors)
    std::array<std::vector<double>, 6> slots;

    // ragged: slots of different lengths and records cut short now and then.
    RandomRaw(std::mt19937& rng, const char* root_, unsigned nd_, unsigned nrec, bool angles_ = true,
              bool ragged = true)
        : root(root_), nd(nd_), angles(angles_)
    {
        const bool perdet = root != k07;
        const unsigned len = 1 + nd + (perdet ? nd : 1);
        const double kTicks[] = {1, 3, 150000, 2, 0, 0.5, 0.999}; // the last three are no tick
        for (unsigned s = 0; s < 6; ++s) {
            // Pairs of slots of different lengths now and then, a record cut
            // short at the end now and then.
            const unsigned n = ragged && rng() % 4 == 0 ? nrec - std::min(nrec, unsigned(rng() % 3)) : nrec;
            const bool jump = rng() % 2;
            for (unsigned r = 0; r < n; ++r) {
                slots[s].push_back(-100 + 0.5 * r + (jump && r == n / 2 ? 0.125 : 0));
                for (unsigned k = 1; k < len; ++k)
                    slots[s].push_back(k <= nd ? rng() % 51 : kTicks[rng() % 7]);
            }
            if (ragged && rng() % 4 == 0)
                for (unsigned k = rng() % len; k > 0; --k)
                    slots[s].push_back(rng() % 9);
        }
    }

    std::string Xml(Order order) const
    {
        auto text = [](const std::vector<double>& v) {
            std::string t;
            char b[32];
            for (std::size_t i = 0; i < v.size(); ++i) {
                std::snprintf(b, sizeof b, "%.17g%s", v[i], i % 7 == 6 ? "\n" : i % 3 ? " " : ", ");
                t += b;
            }
            return t;
        };
        std::string angle_text;
        for (unsigned j = 0; j < nd; ++j)
            angle_text += std::to_string(10 * j + 5) + (root == k07 ? " 0 " : " 0 0 ");
        const std::string a = !angles       ? ""
                              : root == k07 ? "<array xaxis=\"angle\">" + angle_text + "</array>\n"
                                            : Detectors(angle_text);
        const std::string pars = Par("daq_time_step", "2e-5") + Par("temp.temp0", "4");
        const std::string first = Energy("left", "refl", text(slots[0]));
        const std::string rest = Energy("right", "refl", text(slots[1])) +
                                 Energy("left", "open", text(slots[2])) +
                                 Energy("right", "open", text(slots[3])) + Chopper("elast", text(slots[4])) +
                                 Chopper("inela", text(slots[5]));
        switch (order) {
        case usual: return Doc(root, pars + a + first + rest);
        case pars_last: return Doc(root, a + first + rest + pars);
        case angles_last: return Doc(root, pars + first + rest + a);
        default: return Doc(root, pars + first + a + rest);
        }
    }

    // The wanted files made from the records one by one, point by point.
    std::array<std::vector<CScan>, 8> Rates() const
    {
        const bool perdet = root != k07;
        const unsigned len = 1 + nd + (perdet ? nd : 1);
        std::array<std::vector<CScan>, 8> files;
        for (int o = 0; o < 8; ++o) {
            files[o].resize(nd);
            const std::vector<double>& a = slots[o < 6 ? o : 2 * (o - 6)];
            const std::vector<double>* b = o < 6 ? nullptr : &slots[2 * (o - 6) + 1];
            const std::size_t nrec = std::min(a.size() / len, b ? b->size() / len : a.size());
            for (std::size_t r = 0; r < nrec; ++r)
                for (unsigned j = 0; j < nd; ++j) {
                    const std::size_t tc = r * len + (perdet ? 1 + nd + j : 1 + nd), cc = r * len + 1 + j;
                    const double t = b ? a[tc] + (*b)[tc] : a[tc];
                    if (t >= 1)
                        files[o][j].push_back(a[r * len], (b ? a[cc] + (*b)[cc] : a[cc]) / t / 2e-5);
                }
        }
        return files;
    }
};

// The rates that the reader makes while it reads are those made from the
// slots afterwards and those of the records taken one by one, to the last
// bit, whatever the order of the elements: with the angle array and the
// parameters before the arrays, with the parameters after them (the time
// step is applied at the end), and with the angle array after or between
// them, where the layout of the first slots is not known as they are read
// and the rates are made after the parse. Read in place, in small batches,
// and from libxml2's own buffer.
TEST_F(Taks, RatesMadeWhileReadingAreThoseMadeFromTheSlots)
{
    std::mt19937 rng(11);
    const RandomRaw::Order kOrders[] = {RandomRaw::usual, RandomRaw::pars_last, RandomRaw::angles_last,
                                        RandomRaw::angles_between};
    for (const char* root : {k07, k08, k41})
        for (unsigned nd : {1u, 2u, 3u, 19u})
            for (RandomRaw::Order order : kOrders) {
                const bool angles = !(root == k07 && nd == 19 && order == RandomRaw::angles_last);
                const RandomRaw raw(rng, root, nd, 1 + rng() % (nd > 3 ? 300 : 2000), angles);
                SCOPED_TRACE(std::string(root) + ", " + std::to_string(nd) + " detectors, order " +
                             std::to_string(order));
                const std::string xml = raw.Xml(order);
                const std::string path = dir_.Write("rates.xml", xml);
                const std::array<std::vector<CScan>, 8> want = raw.Rates();

                TaksRawFile plain;
                ASSERT_EQ(ReadFile(path, &plain).rc, 0);
                TaksRates after;
                after.want.fill(true);
                after.MakeFrom(plain);
                for (int k = 0; k < 3; ++k) {
                    SCOPED_TRACE(k);
                    TaksRawFile f;
                    TaksRates rates;
                    rates.want.fill(true);
                    int rc = -2;
                    const Printed p = support::Capture([&] {
                        rc = k == 0 ? f.ReadRaw(path, &rates)
                                    : f.ReadRawMemory(xml.data(), xml.size(), "mem", k == 1 ? 61 : 4099,
                                                      k == 2, &rates);
                    });
                    ASSERT_EQ(rc, 0) << p.out << p.err;
                    EXPECT_TRUE(rates.made);
                    for (int s = 0; s < 6; ++s) {
                        EXPECT_EQ(rates.slot_sizes[s], raw.slots[s].size());
                        EXPECT_TRUE(f.rawdata[s].empty());
                    }
                    EXPECT_EQ(f.angles, plain.angles);
                    for (int o = 0; o < 8; ++o) {
                        SCOPED_TRACE(o);
                        EXPECT_TRUE(SameScans(rates.files[o], want[o]));
                        EXPECT_TRUE(SameScans(rates.files[o], after.files[o]));
                    }
                }
            }
}

// A wanted file that needs a slot the file does not fill, but which the
// object held from before, is not made while reading: the slots are kept,
// and the file is made from them.
TEST_F(Taks, RatesNeedTheFilesOwnSlots)
{
    const std::string path =
        dir_.Write("left.xml", Doc(k07, kStep + kOneAngle + Energy("left", "refl", "0 4 2\n1 6 2")));
    for (bool held : {false, true}) {
        SCOPED_TRACE(held);
        TaksRawFile f;
        if (held)
            f.rawdata[1] = {0, 2, 2, 1, 2, 2};
        TaksRates rates;
        rates.want[6] = true;
        ASSERT_EQ(ReadFile(path, &f).rc, 0); // (the slots as ReadRaw gives them)
        TaksRawFile g;
        if (held)
            g.rawdata[1] = f.rawdata[1];
        const Printed p = support::Capture([&] { EXPECT_EQ(g.ReadRaw(path, &rates), 0); });
        EXPECT_EQ(p.out + p.err, "");
        EXPECT_EQ(rates.made, !held);
        EXPECT_EQ(rates.slot_sizes[0], 6u);
        EXPECT_EQ(rates.slot_sizes[1], held ? 6u : 0u);
        EXPECT_EQ(g.rawdata[0], held ? f.rawdata[0] : std::vector<double>{});
        EXPECT_EQ(g.rawdata[1], f.rawdata[1]);
        if (!rates.made)
            rates.MakeFrom(g);
        ASSERT_EQ(rates.files[6].size(), 1u);
        // (4 + 2) / (2 + 2) / 0.5 and (6 + 2) / 4 / 0.5 with the held slot.
        EXPECT_EQ(rates.files[6][0].y, (held ? std::vector<double>{3, 4} : std::vector<double>{}));
    }
}

// The files of rx8 and rs2, and the slots read, on one thread and on many:
// a file long enough to be read by many pieces, with the rates made while
// reading and (the angle array last) after.
TEST_F(TaksCommand, OneThreadAndManyGiveTheSameFiles)
{
    std::mt19937 rng(5);
    const RandomRaw raw(rng, k08, 5, 30000, true, false);
    const Zone utc("UTC");
    for (RandomRaw::Order order : {RandomRaw::usual, RandomRaw::angles_last}) {
        SCOPED_TRACE(order);
        const std::string xml = raw.Xml(order);
        const std::string path = dir_.Write("many.xml", xml);
        const std::string series = dir_ / "many";
        // The series: the same file twice, of the older layout.
        const RandomRaw old(rng, k07, 3, 20000, true, false);
        dir_.Write("manyc0", old.Xml(order));
        dir_.Write("manyc1", old.Xml(order));
        ASSERT_GT(xml.size(), std::size_t(4) << 20);
        std::vector<COld> files[2];
        std::vector<std::string> printed[2];
        TaksRawFile slots[2];
        for (int t = 0; t < 2; ++t) {
            support::Threads threads(t == 0 ? 1 : 8);
            SetUp();
            printed[t].push_back(Scan(7, path).out);
            printed[t].push_back(Series(1, series).out);
            for (unsigned k = 1; k < NOlm::MOM.size(); ++k)
                files[t].push_back(File(k));
            ASSERT_EQ(ReadFile(path, &slots[t]).rc, 0);
        }
        EXPECT_EQ(printed[0], printed[1]);
        ASSERT_EQ(files[0].size(), 10u);
        ASSERT_EQ(files[1].size(), 10u);
        for (unsigned k = 0; k < files[0].size(); ++k) {
            SCOPED_TRACE(files[0][k].name);
            EXPECT_EQ(files[0][k].name, files[1][k].name);
            EXPECT_TRUE(SameScans(files[0][k].VS, files[1][k].VS));
        }
        EXPECT_TRUE(slots[0].rawdata == slots[1].rawdata);
        EXPECT_EQ(slots[0].angles, slots[1].angles);
    }
}

// A record cut short at the end of both halfspaces: the rates are those of
// the whole records, in each layout, and standard error names what was left.
TEST_F(TaksCommand, APartialLastRecordIsLeftOutOfTheRates)
{
    struct Case {
        const char* root;
        std::string angles, left, right;
        Points l, r, avg;
        std::string err;
    } cases[] = {
        {k07,
         kOneAngle,
         "1 2 4\n2 3",
         "1 6 4\n2 5",
         {{{1, 1}}},
         {{{1, 3}}},
         {{{1, 2}}},
         "! raw array 0: 2 numbers after the last whole record of 3, ignored\n"
         "! raw array 1: 2 numbers after the last whole record of 3, ignored\n"},
        {k08,
         "<array xaxis=\"angle\">0 0 1 0</array>\n",
         "1 2 4 1 2\n7 7",
         "1 6 4 1 2\n7 7",
         {{{1, 4}}, {{1, 4}}},
         {{{1, 12}}, {{1, 4}}},
         {{{1, 8}}, {{1, 4}}},
         "! raw array 0: 2 numbers after the last whole record of 5, ignored\n"
         "! raw array 1: 2 numbers after the last whole record of 5, ignored\n"},
        {k41,
         Detectors("0 0 0 1 0 0"),
         "1 2 4 1 2 7 7 7 7",
         "1 6 4 1 2 7 7 7 7",
         {{{1, 4}}, {{1, 4}}},
         {{{1, 12}}, {{1, 4}}},
         {{{1, 8}}, {{1, 4}}},
         "! raw array 0: 4 numbers after the last whole record of 5, ignored\n"
         "! raw array 1: 4 numbers after the last whole record of 5, ignored\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        SetUp();
        const std::string path =
            dir_.Write("cut.xml", Doc(c.root, kStep + c.angles + Energy("left", "refl", c.left) +
                                                  Energy("right", "refl", c.right)));
        const Printed p = Scan(4, path);
        EXPECT_EQ(p.out, "Read TALBERN data from xml file ");
        EXPECT_EQ(p.err, c.err);
        ASSERT_EQ(Names(), (std::vector<std::string>{"before", "cutleft", "cutright", "cut"}));
        EXPECT_EQ(PointsOf(File(1)), c.l);
        EXPECT_EQ(PointsOf(File(2)), c.r);
        EXPECT_EQ(PointsOf(File(3)), c.avg);
    }
}

TEST_F(TaksCommand, AFileWithoutOpenArraysStillGivesItsOpenFile)
{
    const std::string path =
        dir_.Write("refl.xml", Doc(k07, kStep + kOneAngle + Energy("left", "refl", "0 1 1") +
                                            Energy("right", "refl", "0 1 1")));
    Scan(1, path);
    ASSERT_EQ(Names(), (std::vector<std::string>{"before", "reflopen", "refl"}));
    EXPECT_EQ(PointsOf(File(1)), Points(1));
    EXPECT_EQ(PointsOf(File(2)), (Points{{{0, 2}}}));
}

TEST_F(TaksCommand, RefusalsAddNothingAndKeepTheSelection)
{
    const std::string pair01 =
        dir_.Write("p01.xml", Doc(k07, kStep + kOneAngle + Energy("left", "refl", "0 1 1 1 1 1") +
                                           Energy("right", "refl", "0 1 1")));
    const std::string pair23 =
        dir_.Write("p23.xml", Doc(k07, kStep + kOneAngle + Energy("left", "refl", "") +
                                           Energy("right", "refl", "") + Energy("left", "open", "0 1 1")));
    const std::string refused = dir_.Write("bad.xml", Doc(k07, ""));
    const std::string broken = dir_.Write("broken.xml", "<data");
    struct Case {
        std::string path, out, err;
    } cases[] = {
        {pair01, "inconsistent raw array sizes\n", ""},
        {pair23, "inconsistent raw array sizes\n", ""},
        {refused, "", "Data file has no parameter \"daq_time_step\".\n"},
        {broken, "", "Data file not parsed successfully.\n"},
        {dir_ / "missing.xml", "", "Data file not parsed successfully.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Printed p = Scan(0, c.path);
        EXPECT_EQ(p.out, "Read TALBERN data from xml file " + c.out);
        EXPECT_EQ(p.err.substr(p.err.size() - std::min(p.err.size(), c.err.size())), c.err);
        if (c.err.empty()) {
            EXPECT_EQ(p.err, "");
        }
        ExpectNothingAdded();
    }
}

TEST_F(TaksCommand, FilesTooLargeForTheMemoryAddNothing)
{
    // 100000 detectors: the scans of one file take more than the 8 MB that
    // one allocation may have here; the numbers of the arrays do not.
    const Zone utc("UTC");
    const std::string angles = support::Repeat("0 0 ", 100000);
    const std::string one =
        dir_.Write("wide.xml", Doc(k07, kStep + "<array xaxis=\"angle\">" + angles + "</array>\n"));
    dir_.Write("widec0", Doc(k07, kStep + "<array xaxis=\"angle\">" + angles + "</array>\n"));
    dir_.Write("widec1", Doc(k07, kStep + "<array xaxis=\"angle\">" + angles + "</array>\n"));
    memory::fail_from = 8 << 20;
    Printed p = Scan(7, one);
    EXPECT_EQ(p.out, "Read TALBERN data from xml file ! not enough memory for the spectra of " + one + "\n");
    ExpectNothingAdded();
    p = Series(1, dir_ / "wide");
    memory::fail_from = 0;
    EXPECT_EQ(p.out.substr(p.out.find("successfully read")),
              "successfully read 2 files\nmean measuring time 0 seconds per file\n"
              "measurement times relative to start time 1969-12-31 Dec 23:43:21\n"
              "reversing incrementation\n! not enough memory for the series " +
                  (dir_ / "wide") + "\n");
    ExpectNothingAdded();

    // With the memory they are read.
    Scan(0, one);
    ASSERT_EQ(Names(), (std::vector<std::string>{"before", "wide"}));
    EXPECT_EQ(File(1).nScan(), 100000u);
}

// ---------------------------------------------------------------------------
// rs, rs2.

// One file of a series of the older layout: two detectors, energy records
// (x, two counts, time) in all four energy slots.
struct SeriesFile {
    std::string until = "1970-01-01 Thursday 00:16:40";
    std::string root = k07;
    std::string step = "0.5";
    std::string pars = "";
    std::string refl = "-1 10 20 100";    // slots 0 and 1
    std::string open_left = "-1 1 1 10";  // slot 2
    std::string open_right = "-1 1 1 10"; // slot 3
};

std::string SeriesXml(const SeriesFile& s)
{
    return Doc(s.root, Par("daq_time_step", s.step) + Par("measured_until", s.until) + s.pars +
                           "<array xaxis=\"angle\">30 0 60 0</array>\n" + Energy("left", "refl", s.refl) +
                           Energy("right", "refl", s.refl) + Energy("left", "open", s.open_left) +
                           Energy("right", "open", s.open_right));
}

class TaksSeries : public TaksCommand {
  protected:
    // Writes the files prefix + "c0", "c1", ...; returns the prefix.
    std::string Write(const std::vector<SeriesFile>& files, const std::string& prefix = "ser")
    {
        for (unsigned i = 0; i < files.size(); ++i)
            dir_.Write(prefix + "c" + std::to_string(i), SeriesXml(files[i]));
        return dir_ / prefix;
    }
    const Zone utc_{"UTC"};
};

SeriesFile At(const char* until, const std::string& refl, const std::string& pars = "")
{
    SeriesFile f;
    f.until = until;
    f.refl = refl;
    f.pars = pars;
    // Open records as many as reflected ones.
    f.open_left = "-1 1 1 10";
    for (char c : refl)
        if (c == '\n')
            f.open_left += "\n1 1 1 10";
    f.open_right = f.open_left;
    return f;
}

TEST_F(TaksSeries, IncrementsAreUndoneFromTheLastFileDown)
{
    // Cumulative counts 10, 20, 30 (and 20, 40, 60) over cumulative times
    // 100, 200, 300 ticks: every file has 10 (20) counts in 100 ticks of its own.
    const std::string p = Write({At("1970-01-01 Thursday 00:16:40", "-1 10 20 100", Par("temp.temp0", "4")),
                                 At("1970-01-01 Thursday 00:33:20", "-1 20 40 200", Par("temp.temp0", "5")),
                                 At("1970-01-01 Thursday 00:50:00", "-1 30 60 300", Par("temp.temp0", "6"))});
    const Printed pr = Series(0, p);
    EXPECT_EQ(pr.out, "Read TALBERN data from series ignore the above warning\n"
                      "successfully read 3 files\n"
                      "mean measuring time 1000 seconds per file\n"
                      "measurement times relative to start time 1970-01-01 Jan 00:00:00\n"
                      "reversing incrementation\n");
    EXPECT_EQ(pr.err,
              "I/O warning : failed to load external entity \"" + p + "c3\": No such file or directory\n");
    ASSERT_EQ(Names(), (std::vector<std::string>{"before", "ser"}));
    EXPECT_EQ(NOlm::FSel.str(), "1");
    const COld& d = File(1);
    EXPECT_EQ(d.lDoc, (std::vector<std::string>{"acquire data from series" + p,
                                                "refl, average over both halfspaces"}));
    ASSERT_EQ(d.nZ(), 3u);
    EXPECT_EQ(d.ZCo[0].str() + "|" + d.ZCo[1].str() + "|" + d.ZCo[2].str(), "T0 (K)|T1 (K)|det");
    EXPECT_EQ(d.xco.str(), "E (ueV)");
    EXPECT_EQ(d.yco.str(), "cts (sec-1)");
    // (10 + 10) / (100 + 100) / 0.5 and (20 + 20) / 200 / 0.5, for each file.
    ASSERT_EQ(d.nScan(), 6u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(d.VS[2 * i].z, (std::vector<double>{4.0 + i, -1, 30}));
        EXPECT_EQ(d.VS[2 * i + 1].z, (std::vector<double>{4.0 + i, -1, 60}));
        EXPECT_EQ(PointsOf(d)[2 * i], (std::vector<std::pair<double, double>>{{-1, 0.2}}));
        EXPECT_EQ(PointsOf(d)[2 * i + 1], (std::vector<std::pair<double, double>>{{-1, 0.4}}));
    }
}

TEST_F(TaksSeries, WithoutIncrementsTheCountsStandAndRs2AddsTheOpenFileFirst)
{
    const std::string inc0 = Par("incremental", "0");
    const std::string p =
        Write({At("2008-03-05 Wednesday 10:00:00", "-1 10 20 100\n1 1 1 0", inc0 + Par("temp.temp1", "7")),
               At("2008-03-05 Wednesday 10:10:00", "-1 30 60 300\n1 1 1 1", inc0)});
    const Printed pr = Series(1, p);
    EXPECT_EQ(pr.out, "Read TALBERN data from series ignore the above warning\n"
                      "successfully read 2 files\n"
                      "mean measuring time 600 seconds per file\n"
                      "measurement times relative to start time 2008-03-05 Mar 09:50:00\n");
    ASSERT_EQ(Names(), (std::vector<std::string>{"before", "seropen", "ser"}));
    EXPECT_EQ(NOlm::FSel.str(), "1,2");
    EXPECT_EQ(File(1).lDoc.at(1), "open, average over both halfspaces");
    EXPECT_EQ(
        PointsOf(File(1)),
        (Points{{{-1, 0.2}, {1, 0.2}}, {{-1, 0.2}, {1, 0.2}}, {{-1, 0.2}, {1, 0.2}}, {{-1, 0.2}, {1, 0.2}}}));
    // A record whose summed time is below one tick gives no point.
    EXPECT_EQ(PointsOf(File(2)),
              (Points{{{-1, 0.2}}, {{-1, 0.4}}, {{-1, 0.2}, {1, 2}}, {{-1, 0.4}, {1, 2}}}));
    EXPECT_EQ(File(2).VS[0].z, (std::vector<double>{-1, 7, 30}));
    EXPECT_EQ(File(2).VS[3].z, (std::vector<double>{-1, -1, 60}));
}

// Files of a series whose reflected slots end in a record cut short: the
// energy records are the whole ones, the increments are undone on them, and
// nothing beyond a slot is read.
TEST_F(TaksSeries, APartialLastRecordIsLeftOutOfEveryFile)
{
    SeriesFile a = At("1970-01-01 Thursday 00:16:40", "-1 10 20 100 9 9");
    SeriesFile b = At("1970-01-01 Thursday 00:33:20", "-1 20 40 200 9");
    b.open_left = b.open_right = "-1 2 2 20";
    const std::string p = Write({a, b});
    const Printed pr = Series(0, p);
    EXPECT_EQ(pr.out, "Read TALBERN data from series ignore the above warning\n"
                      "successfully read 2 files\n"
                      "mean measuring time 1000 seconds per file\n"
                      "measurement times relative to start time 1970-01-01 Jan 00:00:00\n"
                      "reversing incrementation\n");
    EXPECT_EQ(pr.err, "! raw array 0: 2 numbers after the last whole record of 4, ignored\n"
                      "! raw array 1: 2 numbers after the last whole record of 4, ignored\n"
                      "! raw array 0: 1 numbers after the last whole record of 4, ignored\n"
                      "! raw array 1: 1 numbers after the last whole record of 4, ignored\n"
                      "I/O warning : failed to load external entity \"" +
                          p + "c2\": No such file or directory\n");
    ASSERT_EQ(Names(), (std::vector<std::string>{"before", "ser"}));
    EXPECT_EQ(PointsOf(File(1)), (Points{{{-1, 0.2}}, {{-1, 0.4}}, {{-1, 0.2}}, {{-1, 0.4}}}));
}

TEST_F(TaksSeries, Refusals)
{
    const std::string kHead = "Read TALBERN data from series ignore the above warning\n";
    const std::string kTwo = kHead + "successfully read 2 files\nmean measuring time 1000 seconds per file\n"
                                     "measurement times relative to start time 1970-01-01 Jan 00:00:00\n";
    SeriesFile a = At("1970-01-01 Thursday 00:16:40", "-1 10 20 100");
    SeriesFile b = At("1970-01-01 Thursday 00:33:20", "-1 20 40 200");
    auto with = [&](auto change) {
        SeriesFile c = b;
        change(&c);
        return std::vector<SeriesFile>{a, c};
    };
    struct Case {
        const char* name;
        std::vector<SeriesFile> files;
        std::string out;
    } cases[] = {
        {"no first file", {}, kHead},
        {"one file", {a}, kHead + "series contains just one scan -> use a simpler method\n"},
        {"time step", with([](SeriesFile* f) { f->step = "0.25"; }),
         kTwo + "SEVERE essential parameters are inconsistent\n"},
        {"energy records", with([](SeriesFile* f) { f->refl = "-1 20 40 200\n1 1 1 1\n2 1 1 1"; }),
         kTwo + "SEVERE essential parameters are inconsistent\n"},
        {"incremental", with([](SeriesFile* f) { f->pars = Par("incremental", "0"); }),
         kTwo + "SEVERE essential parameters are inconsistent\n"},
        {"layout", with([](SeriesFile* f) {
             // Records of five numbers: as many of them as of four.
             f->root = k08;
             f->refl = "-1 20 40 200 200";
             f->open_left = f->open_right = "-1 1 1 1 1";
         }),
         kTwo + "SEVERE essential parameters are inconsistent\n"},
        {"newer layout",
         [&] {
             SeriesFile n = a, m = b;
             for (SeriesFile* f : {&n, &m}) {
                 f->root = k41;
                 f->refl = "-1 20 40 200 200 1 1 1 1 1";
                 f->open_left = f->open_right = f->refl;
             }
             return std::vector<SeriesFile>{n, m};
         }(),
         kTwo + "series / format080303 not yet implemented\n"},
        // Slot 2 or 3 of the second file is short: the subtraction would
        // read and write past its end.
        {"short slot 2", with([](SeriesFile* f) { f->open_left = ""; }),
         kTwo + "inconsistent raw array sizes\n"},
        {"short slot 3", with([](SeriesFile* f) { f->open_right = ""; }),
         kTwo + "inconsistent raw array sizes\n"},
        {"long slot 2", with([](SeriesFile* f) { f->open_left = "-1 1 1 10\n1 1 1 1"; }),
         kTwo + "inconsistent raw array sizes\n"},
        {"refused content", with([](SeriesFile* f) { f->refl = "1 x"; }),
         "Read TALBERN data from series !! array text: [x] is not a number\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::string p = Write(c.files, "s" + std::to_string(n++));
        const Printed pr = Series(1, p);
        EXPECT_EQ(pr.out, c.out);
        ExpectNothingAdded();
    }
}

} // namespace
