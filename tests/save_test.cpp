// The data file writers (y08, a01, csv, tab) and the save dialogue.
#include <gtest/gtest.h>
#include <yaml.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "edif.h"
#include "file_io.h"
#include "mystd.h"
#include "olm.h"
#include "readln.h"
#include "support/disk.h"
#include "support/files.h"
#include "support/fixture.h"
#include "support/state.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// The file of the examples: named a1, one doc line, x t (s), y cts, one z
// coordinate T (K), one scan with z 300 and the points (0, 1), (1, 2).
COld example_file()
{
    // No x values and no x and y coordinates are passed, so the points' x of 0 and 1, t (s) and
    // cts come from MakeData's defaults. The byte-for-byte tests below spell these out, so a
    // change of the defaults breaks them.
    return support::MakeData(
        {.name = "a1", .ys = {{1, 2}}, .z = {CCoord("T", "K")}, .zs = {{300}}, .doc = {"made by hand"}});
}

// nscan scans of npts points; scan j has y = 10 j + i and, with z, z = j.
COld grid_file(const std::string& nam, unsigned nscan, unsigned npts, bool z)
{
    // Without z the coordinate list is empty, which is how the tests get files whose scans carry
    // no z value. nscan and npts may be 0: the export test uses a file without scans, the y08
    // check one with scans that hold no points.
    return support::MakeData({.name = nam,
                              .x = CCoord("x", ""),
                              .y = CCoord("y", ""),
                              .scans = nscan,
                              .points = npts,
                              .z = z ? std::vector<CCoord>{CCoord("z", "")} : std::vector<CCoord>{}});
}

// A curve file of nsets parameter sets {1, 2} of p0+p1*t (the text only:
// the writers do not look at the tree).
COlc curve_file(const std::string& nam, unsigned nsets)
{
    // pf gets the set number and the parameter number and ignores the first, so all sets are
    // alike: p = 0 gives 1 and p = 1 gives 2.
    COlc c = support::MakeCurve(
        {.name = nam, .npar = 2, .sets = nsets, .pf = [](unsigned, unsigned p) { return p + 1.0; }});
    c.expr = "p0+p1*t";
    return c;
}

// What CEle::Save writes for f in fmt; its code in *rc, its messages in *msg.
std::string save_text(CEle* e, const std::string& fmt, int* rc, std::string* msg = nullptr)
{
    // The stream from open_memstream keeps buf and len up to date only on a flush or close, so
    // both are read after fclose. The buffer then belongs to the caller, who must free it.
    char* buf = nullptr;
    std::size_t len = 0;
    FILE* fd = open_memstream(&buf, &len);
    // The capture encloses just the Save call, and it has to be ended before another one starts,
    // so callers must not be capturing stdout themselves when they call this.
    CaptureStdout();
    *rc = e->Save(fd, fmt);
    const std::string out = GetCapturedStdout();
    if (msg)
        *msg = out;
    std::fclose(fd);
    // Built from the length, not up to the first zero byte, so a stray zero in the output would
    // show up in a comparison.
    std::string text(buf, len);
    std::free(buf);
    return text;
}

// Saves e in a01 to path and loads the file back into the emptied registry:
// the file loaded, or null (and why in *printed) when it was not loaded.
// *printed gets what the reader printed.
const COld* save_and_load_a01(CEle* e, const std::string& path, std::string* printed)
{
    // A file that cannot be opened gives rc -1 and so fails the expectation below, just like a
    // refused save.
    FILE* fd = std::fopen(path.c_str(), "w");
    const int rc = fd ? e->Save(fd, "a01") : -1;
    if (fd)
        std::fclose(fd);
    EXPECT_EQ(rc, 0) << path;
    // The registry is emptied between writing and reading, so that an entry found afterwards can
    // come from the loader alone. The handle e has its own copy and survives this; callers go on
    // to compare with it.
    support::ResetRegistry();
    fd = std::fopen(path.c_str(), "r");
    if (!fd)
        return nullptr;
    // Set up before the loader runs, so its messages end up in *printed together with the text of
    // an exception. *printed is not touched if the file cannot be reopened.
    support::Captured cap;
    std::string error;
    // An exception is turned into text here, so the stream is closed on this path too and the test
    // can report the reason.
    try {
        NFileIO::Load_01(fd, path);
    } catch (const std::exception& x) {
        error = x.what();
    }
    std::fclose(fd);
    *printed = cap.out() + error;
    // Exactly one entry is required: a loader that adds nothing, or adds two, gives null. The
    // pointer leads into the registry, so the caller must finish its comparisons before the next
    // ResetRegistry.
    return error.empty() && NOlm::MOM.size() == 1 ? NOlm::MOM[0].D() : nullptr;
}

// A handle of a copy of f (the copy owned by the handle).
CEle handle(const COld& f) { return CEle(std::make_unique<COld>(f)); }
CEle handle(const COlc& f) { return CEle(std::make_unique<COlc>(f)); }

using support::Add;

// Made with the same mystd functions for each reading, so that a stamp in a file can be compared
// as plain text instead of being parsed.
std::string now() { return mystd::myasctime(mystd::justnow(), 0); }

// The 24 characters after key in text (the time stamp written there); it
// must be a stamp taken between before and after.
std::string stamp_after(const std::string& text, const std::string& key, const std::string& before,
                        const std::string& after)
{
    // EXPECT and an explicit return are used because gtest's ASSERT macros return without a value
    // and so work in void functions only.
    const std::size_t at = text.find(key);
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos)
        return "";
    const std::string st = text.substr(at + key.size(), 24);
    // The stamp must equal one of the two readings. That is enough as long as the clock's text
    // changes at most once between them, so callers take the readings right before and right after
    // the save.
    EXPECT_TRUE(st == before || st == after) << st;
    return st;
}

using support::Slurp;
using support::Spit;

// ---------------------------------------------------------------------------
// A small YAML tree, read with libyaml, to see what a YAML reader makes of a
// y08 file.

struct YNode {
    // The kind tells which of the three members below is filled; the other two stay empty. A
    // default node is an empty scalar.
    enum Kind { Scalar, Seq, Map } kind = Scalar;
    std::string val;
    // A vector of pairs keeps the keys in file order and would keep a repeated key as well; the
    // lookup then returns the first of them.
    std::vector<std::pair<std::string, YNode>> map;
    std::vector<YNode> seq;

    // A missing key fails the test but yields an empty node, not a null or an exception. A chain
    // such as doc["Coord"]["x"]["name"] therefore runs to its end and reports each key it missed.
    const YNode& operator[](const std::string& key) const
    {
        static const YNode none;
        for (const auto& kv : map)
            if (kv.first == key)
                return kv.second;
        ADD_FAILURE() << "no key " << key;
        return none;
    }
};

// Pulls libyaml events one at a time and builds the tree by recursive descent. A reader serves for
// one call of document, since the parser moves forward through the text and cannot be rewound.
class YReader {
  public:
    explicit YReader(const std::string& text)
    {
        yaml_parser_initialize(&p_);
        // libyaml keeps the pointer and does not copy the text, so the string must live as long as
        // the reader. A temporary passed as in YReader(save_text(...)).document(&doc) lasts until
        // the end of the full expression, which is long enough.
        yaml_parser_set_input_string(&p_, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
    ~YReader() { yaml_parser_delete(&p_); }

    // The one document of the text; false on any error.
    bool document(YNode* out)
    {
        int t = next(nullptr); // stream start
        if (t != YAML_STREAM_START_EVENT || next(nullptr) != YAML_DOCUMENT_START_EVENT)
            return false;
        std::string v;
        // The first event of the root node is read here, because node() expects its caller to have
        // fetched the event it starts from.
        t = next(&v);
        if (!node(t, v, out))
            return false;
        // Both end events are demanded, so trailing content or a second document makes the text
        // fail even if the first document parsed well.
        return next(nullptr) == YAML_DOCUMENT_END_EVENT && next(nullptr) == YAML_STREAM_END_EVENT;
    }

  private:
    // Returns the type of the next event, or -1 on a parse error, which is no event type and
    // therefore falls through to a failure in node() and document(). The text of a scalar goes to
    // *val; other events leave *val as it was.
    int next(std::string* val)
    {
        yaml_event_t ev;
        if (!yaml_parser_parse(&p_, &ev))
            return -1;
        const int t = ev.type;
        if (t == YAML_SCALAR_EVENT && val)
            val->assign(reinterpret_cast<const char*>(ev.data.scalar.value), ev.data.scalar.length);
        // Deleting the event frees the scalar's memory, so the text has to be copied out before
        // this. After a failed parse there is no event to delete.
        yaml_event_delete(&ev);
        return t;
    }
    // Builds the node whose first event, t with text v, was already read. The loops must look at
    // an event to see whether the sequence or mapping ends, so they pass it on instead of reading
    // it twice. Entries are appended to out, so it should come in empty. Aliases and errors match
    // no branch and give false.
    bool node(int t, const std::string& v, YNode* out)
    {
        std::string w;
        if (t == YAML_SCALAR_EVENT) {
            out->kind = YNode::Scalar;
            out->val = v;
            return true;
        }
        if (t == YAML_SEQUENCE_START_EVENT) {
            out->kind = YNode::Seq;
            while ((t = next(&w)) != YAML_SEQUENCE_END_EVENT) {
                // The element is built in place. The pointer to back() stays valid during the
                // recursion, since the deeper calls append to the element's own lists and not to
                // this one.
                out->seq.emplace_back();
                if (!node(t, w, &out->seq.back()))
                    return false;
            }
            return true;
        }
        if (t == YAML_MAPPING_START_EVENT) {
            out->kind = YNode::Map;
            while ((t = next(&w)) != YAML_MAPPING_END_EVENT) {
                // Only scalar keys are accepted. This also ends the loop on a parse error, where t
                // is -1 and the end event would not come.
                if (t != YAML_SCALAR_EVENT)
                    return false;
                // The key needs its own copy, because reading the value overwrites w.
                const std::string key = w;
                YNode val;
                // w is passed by reference, so node() sees the text that next() has just stored,
                // in whatever order the arguments are evaluated. A by-value parameter could be
                // copied before next() ran.
                if (!node(next(&w), w, &val))
                    return false;
                out->map.emplace_back(key, val);
            }
            return true;
        }
        return false;
    }

    yaml_parser_t p_;
};

} // namespace

// ---------------------------------------------------------------------------
// Numbers.

TEST(FormatG, IsPrintfsFormWhereItsDigitsSuffice)
{
    // The list mixes zeros of both signs, infinities, NaN, fixed and scientific forms, and width
    // 0, which means no padding. The last argument of FormatG asks for exact text: false must give
    // printf's output, true may add digits.
    struct Case {
        double v;
        int width, prec;
    } cases[] = {
        {0, 20, 15},         {1, 20, 15},        {-2.5, 20, 15},      {300, 18, 10},       {1e-5, 20, 15},
        {123456789, 20, 15}, {1e15, 20, 15},     {1e16, 20, 15},      {-7.25e300, 20, 15}, {0.1, 20, 15},
        {0.3, 18, 10},       {INFINITY, 20, 15}, {-INFINITY, 18, 10}, {NAN, 20, 15},       {1.0 / 3, 0, 6},
        {M_PI, 0, 6},        {-0.0, 20, 15},     {1e-300, 20, 15},
    };
    for (const Case& c : cases) {
        char want[64], got[64];
        std::snprintf(want, sizeof want, "%*.*g", c.width, c.prec, c.v);
        // The number of characters comes from the return value, and the comparison takes just that
        // many from the buffer.
        const unsigned n = FormatG(got, c.v, c.width, c.prec, false);
        EXPECT_EQ(std::string(got, n), want) << c.v;
        if (std::string(want).size() <= 32) {
            // Values that the format already writes exactly stay unchanged.
            const unsigned ne = FormatG(got, c.v, c.width, c.prec, true);
            // NaN is unequal to itself and needs its own test. For 1.0 / 3 with 6 digits want is
            // 0.333333, which reads back as another number, so there the exact form may differ and
            // is not compared.
            if (std::isnan(c.v) || std::strtod(want, nullptr) == c.v) {
                EXPECT_EQ(std::string(got, ne), want) << c.v;
            }
        }
    }
}

TEST(FormatG, ExactTextReadsBackAsTheSameDouble)
{
    // Chosen for their awkward digits: 0.1 + 0.2 needs 17 of them (0.30000000000000004), 4.9e-324
    // is the smallest positive double, -2.2250738585072009e-308 lies just below the normal range
    // in magnitude, and 1 - DBL_EPSILON is close to 1.
    std::vector<double> vals = {0.1 + 0.2,
                                1.0 / 3,
                                M_PI,
                                1e23,
                                DBL_MIN,
                                DBL_MAX,
                                -DBL_MAX,
                                4.9e-324,
                                -2.2250738585072009e-308,
                                123456789012345678.0,
                                0.000012345678901234567,
                                1 - DBL_EPSILON};
    // Fixed and scientific forms from 1e-6 to 1e17.
    for (int i = 1; i < 3000; ++i)
        vals.push_back(i / 7.0 * std::pow(10.0, i % 24 - 6));
    // A fixed seed gives the same numbers in each run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        // Random bit patterns spread over all exponents, unlike uniform random numbers, which
        // would crowd near the top of their range. Patterns that are NaN or infinite are dropped;
        // NaN could not pass the equality test below.
        const uint64_t bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v))
            vals.push_back(v);
    }
    for (const int prec : {15, 10}) {
        for (const double v : vals) {
            char got[64];
            const unsigned n = FormatG(got, v, 20, prec, true);
            const std::string s(got, n);
            // ASSERT stops at the first bad value; with more than 20000 values and two precisions,
            // EXPECT could flood the output.
            ASSERT_EQ(std::strtod(s.c_str(), nullptr), v) << s;
            // It is printf's form with some precision from prec to 17.
            bool printf_form = false;
            // 17 significant digits identify any double, so the search can end there. For 0.1 +
            // 0.2 the precisions 15 and 16 both print 0.3, which is a different double, and 17
            // prints the form that FormatG has to return.
            for (int p = prec; p <= 17 && !printf_form; ++p) {
                char want[64];
                std::snprintf(want, sizeof want, "%20.*g", p, v);
                printf_form = s == want;
            }
            ASSERT_TRUE(printf_form) << s;
        }
    }
}

// ---------------------------------------------------------------------------
// a01.

TEST(A01Writer, ExampleFileByteForByte)
{
    CEle e = handle(example_file());
    int rc;
    // The clock is read on both sides of the save, because the stamp in the text cannot be known
    // beforehand.
    const std::string t0 = now();
    const std::string text = save_text(&e, "a01", &rc);
    const std::string t1 = now();
    ASSERT_EQ(rc, 0);
    const std::string st = stamp_after(text, "doc saved as a1 on ", t0, t1);
    // Keys take four columns, and name and unit are parted by a tab that stays when the unit is
    // empty, as after cts. The numbers after #j, Z and XY count the scans, the z values and the
    // points. A z value is 18 columns wide, x and y are 20 each with a blank between them.
    EXPECT_EQ(text, "ASCII-01 KMo\n"
                    "typ D\n"
                    "fil a1\n"
                    "doc made by hand\n"
                    "doc saved as a1 on " +
                        st +
                        "\n"
                        "x   t\ts\n"
                        "y   cts\t\n"
                        "z0  T\tK\n"
                        "#j  1\n"
                        "scn 0\n"
                        "Z   1\n"
                        "               300\n"
                        "XY  2\n"
                        "                   0                    1\n"
                        "                   1                    2\n"
                        "eof\n");
    // A complete save in a file format sets the mark that the online file agrees with the disk;
    // example_file() starts with MakeData's value and the curve tests show the cases where the
    // mark stays off.
    EXPECT_TRUE(e.P()->as_on_disk);
    EXPECT_EQ(err, 0);
    // The line stays in memory; a second save adds another.
    ASSERT_EQ(e.P()->lDoc.size(), 2u);
    EXPECT_EQ(e.P()->lDoc[1], "saved as a1 on " + st);
    const std::string again = save_text(&e, "a01", &rc);
    EXPECT_EQ(e.P()->lDoc.size(), 3u);
    // Counts the stamp lines; starting the next search at at + 1 keeps it from finding the same
    // place again. The second text has both the line kept from the first save and its own.
    size_t n = 0;
    for (size_t at = again.find("doc saved as a1 on "); at != std::string::npos;
         at = again.find("doc saved as a1 on ", at + 1))
        ++n;
    EXPECT_EQ(n, 2u);
}

TEST(A01Writer, ZLabelsAndParameterLines)
{
    // 101 z coordinates take the label through one, two and three digits. z0 and z10 are padded to
    // four columns, while z100 fills them and still needs a blank before the name.
    COld d = grid_file("p", 1, 1, false);
    for (unsigned k = 0; k <= 100; ++k) {
        d.ZCo.emplace_back("z" + std::to_string(k), "u");
        d.VS[0].z.push_back(k);
    }
    d.RPar.emplace_back("T", "K", 300);
    // Needs 17 digits and more than 20 columns: written in full, wider.
    d.RPar.emplace_back("tiny", "", -1.2345678901234567e-300);
    // Sixteen digits are enough for this value, so it still fits the 20 columns and is padded with
    // two blanks.
    d.RPar.emplace_back("third", "", 1.0 / 3);
    CEle e = handle(d);
    int rc;
    const std::string text = save_text(&e, "a01", &rc);
    ASSERT_EQ(rc, 0);
    for (const char* line : {"\nz0  z0\tu\n", "\nz9  z9\tu\n", "\nz10 z10\tu\n", "\nz100 z100\tu\n",
                             "\nrpa                  300 T\tK\n", "\nrpa -1.2345678901234568e-300 tiny\t\n",
                             "\nrpa   0.3333333333333333 third\t\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;

    // Every rpa value is the first word after the key and reads back as the
    // same double; the coordinate follows after one blank.
    std::istringstream in(text);
    std::string line;
    unsigned k = 0;
    while (std::getline(in, line))
        if (line.rfind("rpa ", 0) == 0) {
            // Checked before RPar is indexed below, so an unexpected extra rpa line fails the test
            // instead of reading past the end. d is still the file as built, since the handle
            // holds a copy.
            ASSERT_LT(k, d.RPar.size());
            // Column 4 is the first after the key and its blank. From there the padding is
            // skipped, the number runs to the next blank, and the rest of the line is the
            // coordinate with its tab.
            const size_t b = line.find_first_not_of(' ', 4);
            const size_t w = line.find(' ', b);
            ASSERT_NE(w, std::string::npos) << line;
            EXPECT_EQ(std::strtod(line.substr(b, w - b).c_str(), nullptr), d.RPar[k].val) << line;
            EXPECT_EQ(line.substr(w + 1), d.RPar[k].Co.fstr()) << line;
            ++k;
        }
    // Without this count the test would pass on a text with no rpa lines, because the loop would
    // then check nothing.
    EXPECT_EQ(k, 3u);
}

TEST(A01Writer, ScanBlockReadsBack)
{
    // Values that the formats of the layout would round: written with more
    // digits, they read back exactly.
    CScan s;
    // At fewer digits 0.1 + 0.2 would come back as 0.3; the smallest subnormal checks the far end
    // of the range.
    s.z = {0.1 + 0.2, 1.0 / 3, -4.9e-324};
    for (const double v : {0.0, 1.0 / 7, M_PI, 1e23, -DBL_MAX, 1e-310})
        s.push_back(v, -v / 3);
    char* buf = nullptr;
    std::size_t len = 0;
    FILE* fd = open_memstream(&buf, &len);
    ASSERT_EQ(s.Save(fd, "a01"), 0);
    std::fclose(fd);
    // The same memory is opened for reading, so buf may be freed only after this second stream is
    // closed.
    fd = fmemopen(buf, len, "r");
    CScan back;
    // The 3 is the number of z values the reader has to find in the block; it must match the Z
    // head line, as the refusal test below shows.
    ASSERT_EQ(back.Load(fd, 3), 0);
    std::fclose(fd);
    std::free(buf);
    EXPECT_EQ(back.z, s.z);
    EXPECT_EQ(back.y, s.y);
    ASSERT_EQ(back.size(), s.size());
    for (unsigned i = 0; i < s.size(); ++i)
        EXPECT_EQ(back.x[i], s.x[i]) << i;
}

TEST(A01Writer, FileLoadsBackAsItWas)
{
    // The file has doc lines with leading blanks and an empty one, an empty unit, two z
    // coordinates and parameters that need up to 17 digits, so that a loss in any of these parts
    // shows.
    COld d;
    d.name = "rt";
    d.lDoc = {"first", "  second: with blanks", ""};
    d.xco = CCoord("E", "meV");
    d.yco = CCoord("I", "");
    d.ZCo = {CCoord("T", "K"), CCoord("B", "")};
    d.RPar = {CParam("p", "", 0.1 + 0.2), CParam("q", "u", -1234.5678901234567), CParam("r", "", 42)};
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(-1e3, 1e3);
    for (unsigned j = 0; j < 3; ++j) {
        CScan s;
        s.z = {u(rng), 1.0 / (j + 3)};
        // The first scan has a regular x grid; the others have random x in no order, so the points
        // must come back in the order in which they were held, not sorted.
        for (unsigned i = 0; i < 50; ++i)
            s.push_back(j == 0 ? i * 0.1 : u(rng), u(rng) / 7);
        d.VS.push_back(s);
    }
    const support::ScratchDir dir("save_rt");
    CEle e = handle(d);
    std::string printed;
    const COld* b = save_and_load_a01(&e, dir / "rt.a01", &printed);
    EXPECT_EQ(printed, "");
    ASSERT_NE(b, nullptr);
    // The doc lines are compared with the saved file, not with d: saving in a01 adds the stamp
    // line to the copy in the handle, and d does not have it.
    const COlo* saved = e.P();
    EXPECT_EQ(b->name, "rt");
    EXPECT_EQ(b->lDoc, saved->lDoc);
    EXPECT_EQ(b->xco, d.xco);
    EXPECT_EQ(b->yco, d.yco);
    EXPECT_EQ(b->ZCo, d.ZCo);
    ASSERT_EQ(b->RPar.size(), d.RPar.size());
    for (unsigned k = 0; k < d.RPar.size(); ++k) {
        EXPECT_EQ(b->RPar[k].Co, d.RPar[k].Co);
        EXPECT_EQ(b->RPar[k].val, d.RPar[k].val) << k;
    }
    ASSERT_EQ(b->VS.size(), d.VS.size());
    for (unsigned j = 0; j < d.VS.size(); ++j) {
        EXPECT_EQ(b->VS[j].z, d.VS[j].z);
        EXPECT_EQ(b->VS[j].y, d.VS[j].y);
        ASSERT_EQ(b->VS[j].size(), d.VS[j].size());
        for (unsigned i = 0; i < d.VS[j].size(); ++i)
            ASSERT_EQ(b->VS[j].x[i], d.VS[j].x[i]) << j << " " << i;
    }
    // Comes last, because b points into the registry.
    support::ResetRegistry();
}

// Every text a name, unit or doc line may hold comes back from an a01 file
// as it was written: texts that look like keys, numbers or the layout's
// own parts, blanks at either end, bytes beyond ASCII. Doc lines may also
// hold control characters; names and units never do (they are refused
// where typed and where read).
TEST(A01Writer, TextsReadBackAsHeld)
{
    const std::vector<std::string> texts = {"",
                                            " lead",
                                            "trail ",
                                            "  ",
                                            "(",
                                            ")",
                                            "f(x)",
                                            "a (b)",
                                            "a: b",
                                            "# c",
                                            "-x",
                                            "[1]",
                                            "'q'",
                                            "\"dq\"",
                                            "back\\slash",
                                            "\xc2\xb5s",
                                            "\xb0"
                                            "C",
                                            "eof",
                                            "doc x",
                                            "rpa 1",
                                            "z0  a",
                                            "1.5",
                                            "nan",
                                            "   300",
                                            std::string(300, 'n')};
    // Kept apart from the texts above, because these are put into the doc lines only. They go into
    // the file together in each round, followed by the text under test.
    const std::vector<std::string> docs = {"ctl\x01", "cr\rlf", "del\x7f", "tab\tinside", "\tlead"};
    const support::ScratchDir dir("save_texts");
    const std::string path = dir / "t.a01";
    for (const std::string& t : texts) {
        COld d = example_file();
        d.xco = CCoord(t, t);
        d.yco = CCoord("y", t);
        d.ZCo = {CCoord(t, "K")};
        for (auto& s : d.VS)
            s.z = {1};
        // The text is used as name and unit together and then as a name with an empty unit, so the
        // border between the two is tested in both forms.
        d.RPar = {CParam(t, t, 2), CParam(t, "", -1e-300)};
        d.lDoc = docs;
        d.lDoc.push_back(t);
        CEle e = handle(d);
        std::string printed;
        const COld* b = save_and_load_a01(&e, path, &printed);
        ASSERT_NE(b, nullptr) << t << ": " << printed;
        EXPECT_EQ(b->xco, d.xco) << t;
        EXPECT_EQ(b->yco, d.yco) << t;
        EXPECT_EQ(b->ZCo, d.ZCo) << t;
        ASSERT_EQ(b->RPar.size(), 2u) << t;
        EXPECT_EQ(b->RPar[0].Co, d.RPar[0].Co) << t;
        EXPECT_EQ(b->RPar[1].Co, d.RPar[1].Co) << t;
        EXPECT_EQ(b->RPar[1].val, -1e-300) << t;
        // The saved copy is the reference here as well, as it includes the stamp line.
        EXPECT_EQ(b->lDoc, e.P()->lDoc) << t;
    }
    support::ResetRegistry();
}

TEST(A01Writer, ScanBlockReaderRefusesWhatIsNotABlock)
{
    // The entry counts in the messages follow scanf: -1 at the end of the input, 0 if the first
    // item does not fit, 1 if just the first does. In the last case the second line is 1.5 a, so x
    // is read and y is not, which gives 1.
    struct Case {
        const char* text;
        unsigned nz;
        const char* msg;
    } cases[] = {
        {"", 1, "! expecting Z head line, found -1 entries\n"},
        {"Q   1\n", 1, "! found [Q   ] in Z head line\n"},
        {"Z   1\n1\n", 2, "! found 1 Z entries, expecting 2\n"},
        {"Z   1\nx\n", 1, "! expecting z value, found 0 entries\n"},
        {"Z   0\nXY\n", 0, "! expecting XY head line, found 1 entries\n"},
        {"Z   0\nXZ  1\n", 0, "! found [XZ  ] in XY head line\n"},
        {"Z   0\nXY  2\n1 2\n1.5 a\n", 0, "! expecting xy pair, found 1 entries\n"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // Some libraries refuse a buffer of size 0, so an empty text is opened with one byte, the
        // string's closing zero. That byte is read away below, and Load starts at the end of the
        // input.
        FILE* fd = fmemopen(text.data(), text.size() ? text.size() : 1, "r");
        if (text.empty())
            std::fgetc(fd); // at the end already
        CScan s;
        CaptureStdout();
        EXPECT_EQ(s.Load(fd, c.nz), -1) << c.text;
        EXPECT_EQ(GetCapturedStdout(), c.msg) << c.text;
        std::fclose(fd);
    }
}

// ---------------------------------------------------------------------------
// y08.

TEST(Y08Writer, ExampleFileByteForByte)
{
    COld d = example_file();
    d.RPar.emplace_back("B", "T", 1.5);
    CEle e = handle(d);
    int rc;
    const std::string t0 = now();
    const std::string text = save_text(&e, "y08", &rc);
    const std::string t1 = now();
    ASSERT_EQ(rc, 0);
    const std::string st = stamp_after(text, "saved_at:  ", t0, t1);
    // The 2 in the block headers fixes the indentation, so further leading blanks belong to the
    // text. The xy lines are indented by 6, two more than their key, and the two 20-column numbers
    // follow. The comments after # are for human readers; YAML skips them.
    EXPECT_EQ(text, "Meta:\n"
                    "  format:  tovra/y08 for yaml1\n"
                    "  type:    data\n"
                    "  history:\n"
                    "    saved_as:  a1\n"
                    "    saved_at:  " +
                        st +
                        "\n"
                        "Doc: |2\n"
                        "  made by hand\n"
                        "Coord:\n"
                        "  x:\n    name: t\n    unit: s\n"
                        "  y:\n    name: cts\n    unit: \n"
                        "  z0:\n    name: T\n    unit: K\n"
                        "Param:\n"
                        "  -\n    name:  B\n    unit:  T\n    value:                  1.5\n"
                        "# NofScans: 1\n"
                        "Scans:\n"
                        "  - # scan 0\n"
                        "    z0:                300\n"
                        "    xy: |2 # 2 entries\n"
                        "                         0                    1\n"
                        "                         1                    2\n");
    EXPECT_TRUE(e.P()->as_on_disk);
    EXPECT_EQ(e.P()->lDoc.size(), 1u); // y08 adds no doc line
}

TEST(Y08Writer, YamlReadsTheTextsAsHeld)
{
    // Texts that YAML would take for something else unless quoted, and
    // texts that it takes as they are.
    const std::vector<std::string> texts = {"",       "-x",      "- x",         "?",         ":",
                                            "a: b",   "a:b",     "a:",          "a #b",      "a#b",
                                            "# c",    " lead",   "trail ",      "\ttab",     "in\tside",
                                            "[1]",    "{a}",     "'q'",         "\"dq\"",    "*ref",
                                            "&anc",   "!tag",    "|",           ">",         "%p",
                                            "@at",    "`bq",     "back\\slash", "\xc2\xb5s", "ctl\x01",
                                            "cr\rlf", "del\x7f", "null",        "1.5",       "a, b",
                                            "ok text"};
    // Each text is placed as file name, coordinate name and unit, and parameter name and unit. The
    // reader hands out plain text without types, so null and 1.5 must come back as these very
    // characters.
    for (const std::string& t : texts) {
        COld d = example_file();
        d.name = t;
        d.xco = CCoord(t, t);
        d.RPar.emplace_back(t, t, 2);
        CEle e = handle(d);
        int rc;
        const std::string text = save_text(&e, "y08", &rc);
        // Declared inside the loop, since document() appends and needs an empty node for each
        // text.
        YNode doc;
        ASSERT_TRUE(YReader(text).document(&doc)) << t << "\n" << text;
        EXPECT_EQ(doc["Meta"]["history"]["saved_as"].val, t);
        EXPECT_EQ(doc["Coord"]["x"]["name"].val, t);
        EXPECT_EQ(doc["Coord"]["x"]["unit"].val, t);
        ASSERT_EQ(doc["Param"].seq.size(), 1u);
        EXPECT_EQ(doc["Param"].seq[0]["name"].val, t);
        EXPECT_EQ(doc["Param"].seq[0]["unit"].val, t);
    }
    // Plain texts stay unquoted; the others are quoted.
    struct Form {
        std::string text, written;
    } forms[] = {{"cts", "cts"},
                 {"a:b", "a:b"},
                 {"\xc2\xb5s", "\xc2\xb5s"},
                 {"", ""},
                 {"a: b", "\"a: b\""},
                 {" x", "\" x\""},
                 {"ctl\x01", "\"ctl\\x01\""},
                 {"\xb0"
                  "C",
                  "\"\\xB0C\""},
                 {"-x", "\"-x\""}};
    // These pin down the written form, which the reading test cannot see: needless quotes would
    // read back just as well.
    for (const Form& f : forms) {
        COld d = example_file();
        d.xco = CCoord(f.text, "s");
        CEle e = handle(d);
        int rc;
        const std::string text = save_text(&e, "y08", &rc);
        // The search text includes the key before and the line end after the value, so a longer or
        // differently quoted value does not match.
        EXPECT_NE(text.find("  x:\n    name: " + f.written + "\n"), std::string::npos) << f.text;
    }
    // A byte that is no UTF-8 is read as Latin-1.
    COld d = example_file();
    d.xco = CCoord("\xb0"
                   "C",
                   "");
    CEle e = handle(d);
    int rc;
    YNode doc;
    ASSERT_TRUE(YReader(save_text(&e, "y08", &rc)).document(&doc));
    // The writer's escape \xB0 names the code point U+00B0, and libyaml returns that as the two
    // UTF-8 bytes c2 b0. This is why such a text is not in the list of those that read back
    // unchanged.
    EXPECT_EQ(doc["Coord"]["x"]["name"].val, "\xc2\xb0"
                                             "C");
}

TEST(Y08Writer, DocLinesReadBackAsHeld)
{
    // The hard cases are empty lines at the end, which YAML's default block handling cuts off,
    // lines of blanks, and control characters. A raw carriage return counts as a line break in
    // YAML and would come back as a newline.
    const std::vector<std::vector<std::string>> docs = {
        {},
        {"one"},
        {"  indented", "a: b", "# no comment", "- no item", "trail  ", "", "  "},
        {"last is empty", ""},
        {"", ""},
        {"control \x02 char", "next"},
        {"carriage\rreturn"},
        {"tab\tinside", "\tleading tab"},
    };
    for (const auto& lines : docs) {
        COld d = example_file();
        d.lDoc = lines;
        CEle e = handle(d);
        int rc;
        const std::string text = save_text(&e, "y08", &rc);
        YNode doc;
        ASSERT_TRUE(YReader(text).document(&doc)) << text;
        // Each line counts with its newline, trailing empty ones too: {"last is empty", ""} must
        // read back as "last is empty\n\n", and no lines at all as the empty string.
        std::string want;
        for (const std::string& l : lines)
            want += l + "\n";
        EXPECT_EQ(doc["Doc"].val, want) << text;
    }
}

TEST(Y08Writer, FileReadsAsYamlWithItsNumbers)
{
    COld d = grid_file("g", 2, 3, true);
    // A value that needs 17 digits, so that rounding in the xy block would be noticed.
    d.VS[1].y[2] = 0.1 + 0.2;
    CEle e = handle(d);
    int rc;
    YNode doc;
    ASSERT_TRUE(YReader(save_text(&e, "y08", &rc)).document(&doc));
    ASSERT_EQ(doc["Scans"].seq.size(), 2u);
    EXPECT_EQ(doc["Scans"].seq[1]["z0"].val, "1");
    // To YAML the xy block is one text; its numbers are read in pairs by the stream. For scan 1
    // they are 0 10, 1 11 and 2 0.30000000000000004.
    std::istringstream xy(doc["Scans"].seq[1]["xy"].val);
    double x, y;
    for (unsigned i = 0; i < 3; ++i) {
        ASSERT_TRUE(xy >> x >> y);
        EXPECT_EQ(x, d.VS[1].x[i]);
        EXPECT_EQ(y, d.VS[1].y[i]);
    }
    // Without r parameters and scans the blocks are empty values.
    COld empty;
    empty.name = "e";
    CEle e2 = handle(empty);
    // Just the return value matters here: doc still holds the tree of the first file, and a lookup
    // would find its entries first.
    ASSERT_TRUE(YReader(save_text(&e2, "y08", &rc)).document(&doc));
}

TEST(Y08Writer, PassesTheProgramsOwnCheck)
{
    std::vector<COld> files;
    // The texts that are hardest to quote, now in all the text fields at once, with an empty last
    // doc line.
    for (const char* t : {"", "a: b", " #x", "-", "ctl\x01",
                          "\xb0"
                          "C",
                          "trail "}) {
        COld d = example_file();
        d.name = t;
        d.xco = CCoord(t, t);
        d.lDoc = {t, ""};
        d.RPar.emplace_back(t, t, 1);
        files.push_back(d);
    }
    files.emplace_back();                        // nothing in it
    files.push_back(grid_file("g", 3, 0, true)); // scans without points
    for (const COld& d : files) {
        CEle e = handle(d);
        int rc;
        std::string text = save_text(&e, "y08", &rc);
        ASSERT_EQ(rc, 0);
        FILE* fd = fmemopen(text.data(), text.size(), "r");
        CaptureStdout();
        // The test reads the verdict from the printed output, which has to end in fine and must
        // not contain the word error.
        NFileIO::Load_08(fd, "check.y08");
        const std::string out = GetCapturedStdout();
        std::fclose(fd);
        // The size is tested first, because out.size() - 5 would wrap around for a shorter text
        // and compare would throw.
        EXPECT_TRUE(out.size() >= 5 && out.compare(out.size() - 5, 5, "fine\n") == 0) << out << text;
        EXPECT_EQ(out.find("error"), std::string::npos) << out << text;
    }
}

// ---------------------------------------------------------------------------
// Exports.

TEST(Exports, CsvAndTabLayouts)
{
    // In csv a scan is one row of y values, a tab after each, and x is left out. In tab a scan is
    // a line with its z, then the x and y pairs, then an empty line; without z the first line is
    // empty. A file without scans gives no output at all.
    struct Case {
        COld file;
        const char* fmt;
        std::string want;
    } cases[] = {
        {grid_file("g", 2, 3, false), "csv", "0\t1\t2\t\n10\t11\t12\t\n"},
        {grid_file("g", 2, 2, true), "tab", "0\n0\t0\n1\t1\n\n1\n0\t10\n1\t11\n\n"},
        {grid_file("g", 1, 2, false), "tab", "\n0\t0\n1\t1\n\n"},
        {grid_file("g", 0, 0, false), "csv", ""},
    };
    cases[0].file.VS[0].y[1] = 1.0 / 3; // "%g": six digits
    cases[0].want = "0\t0.333333\t2\t\n10\t11\t12\t\n";
    for (Case& c : cases) {
        // Run with the mark off and on, since an export must neither set nor clear it.
        for (const bool on_disk : {false, true}) {
            c.file.as_on_disk = on_disk;
            CEle e = handle(c.file);
            int rc;
            EXPECT_EQ(save_text(&e, c.fmt, &rc), c.want) << c.fmt;
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(e.P()->as_on_disk, on_disk) << "an export is no save";
        }
    }
}

// ---------------------------------------------------------------------------
// Curve files and refused formats.

TEST(CurveAndFormats, WhatIsWrittenAndTheCodes)
{
    // The codes fall into three groups: 0 for a full save, which sets the mark; 1 for a curve file
    // whose parameter sets are left out, where the text is written up to that point and the mark
    // stays off; -1 for an unknown format, where nothing is written.
    struct Case {
        bool curve;
        unsigned nsets;
        const char* fmt;
        int rc;
        const char* tail; // the written text ends with it ("" for nothing written)
        const char* msg;
        bool on_disk;
    } cases[] = {
        {true, 2, "y08", 1, "Param:\n#j  2\nscn 0\n", "WARNING: curve saving not yet implemented\n", false},
        {true, 2, "a01", 1, "y   cts\t\n#j  2\nscn 0\n", "WARNING: curve saving not yet implemented\n",
         false},
        {true, 0, "y08", 0, "Param:\n#j  0\n", "", true},
        {true, 0, "a01", 0, "#j  0\neof\n", "", true},
        {true, 1, "csv", -1, "", "CEle::Save> unknown format\n", false},
        {true, 1, "tab", -1, "", "CEle::Save> unknown format\n", false},
        {false, 1, "lis", -1, "", "CEle::Save> unknown format\n", false},
        {false, 1, "", -1, "", "CEle::Save> unknown format\n", false},
    };
    for (const Case& c : cases) {
        CEle e = c.curve ? handle(curve_file("c", c.nsets)) : handle(example_file());
        int rc;
        std::string msg;
        const std::string text = save_text(&e, c.fmt, &rc, &msg);
        EXPECT_EQ(rc, c.rc) << c.fmt;
        EXPECT_EQ(msg, c.msg) << c.fmt;
        const std::string tail = c.tail;
        // An empty tail has to be handled apart, because every text ends with the empty string and
        // the check below would then hold for any output.
        if (tail.empty())
            EXPECT_EQ(text, "") << c.fmt;
        else
            EXPECT_TRUE(text.size() >= tail.size() &&
                        text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
                << c.fmt << "\n"
                << text;
        // A positive code must also be found in the global err. The negative ones are not compared
        // with it here.
        if (c.rc > 0) {
            EXPECT_EQ(err, c.rc);
        }
        EXPECT_EQ(e.P()->as_on_disk, c.on_disk) << c.fmt;
        if (c.curve && std::string(c.fmt) == "y08") {
            // rfind with position 0 can match at the very start only, so this is a test for the
            // prefix.
            EXPECT_EQ(text.rfind("Meta:\n  format:  tovra/y08 for yaml1\n  type:    curve\n", 0), 0u);
        }
    }
}

// ---------------------------------------------------------------------------
// Failed writes.

TEST(WriteFailures, DiskFullIsNoSave)
{
    // On Linux each write to /dev/full fails with a full disk error, so no real disk has to be
    // filled. Where the device is missing the test is skipped.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    // Small files fail only when flushed, big ones while written.
    for (const unsigned npts : {2u, 200000u}) {
        for (const char* fmt : {"y08", "a01", "csv", "tab"}) {
            for (const bool on_disk : {false, true}) {
                COld d = grid_file("g", 1, npts, true);
                d.as_on_disk = on_disk;
                CEle e = handle(d);
                FILE* fd = std::fopen("/dev/full", "w");
                ASSERT_NE(fd, nullptr);
                CaptureStdout();
                // Save itself has to flush and notice the error: two points fit into the stream's
                // buffer, and the result of the fclose below is not looked at.
                const int rc = e.Save(fd, fmt);
                EXPECT_EQ(GetCapturedStdout(), "");
                std::fclose(fd);
                EXPECT_EQ(rc, CEle::WriteFailed) << fmt << " " << npts;
                // A failed save leaves the mark at the value it had, whether on or off.
                EXPECT_EQ(e.P()->as_on_disk, on_disk) << fmt << " " << npts;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The dialogue.

namespace {

// Runs in a fresh directory with an empty registry; typed answers come
// from a string.
class SaveDialogue : public support::OnlineFiles {
  protected:
    // The base class sets up first, and then the process enters the scratch directory. The tests
    // use relative file names and rely on this.
    void SetUp() override
    {
        OnlineFiles::SetUp();
        dir_.Enter();
    }

    // Runs NEdif::Save(fmt) on the selection with the typed answers; returns
    // what it printed.
    static std::string run(const std::string& fmt, const std::string& answers)
    {
        return typed(answers, [&] { NEdif::Save(fmt); });
    }

    // The names in the directory, sorted, hidden ones included.
    std::vector<std::string> names() const
    {
        std::vector<std::string> v;
        if (DIR* d = opendir(".")) {
            while (dirent* de = readdir(d))
                if (std::strcmp(de->d_name, ".") && std::strcmp(de->d_name, ".."))
                    v.push_back(de->d_name);
            closedir(d);
        }
        // readdir returns the names in no fixed order, and the tests compare whole lists.
        std::sort(v.begin(), v.end());
        return v;
    }

    // k counts in the order of Add. The pointer is asked for anew at each use, since ResetRegistry
    // drops the files.
    COlo* file(unsigned k) { return NOlm::MOM[k].P(); }

    support::ScratchDir dir_{"save_test"};
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(SaveDialogue, SavesEachSelectedFileUnderItsName)
{
    Add(grid_file("a", 1, 2, false));
    Add(grid_file("b", 1, 2, false));
    // One empty line per question: pressing Enter takes the name offered in brackets.
    const std::string out = run("y08", "\n\n");
    EXPECT_NE(out.find("Save as (.y08) [a] ? "), std::string::npos) << out;
    EXPECT_NE(out.find("Save as (.y08) [b] ? "), std::string::npos) << out;
    EXPECT_EQ(names(), (Names{"a.y08", "b.y08"}));
    EXPECT_NE(Slurp("b.y08").find("\n    saved_as:  b\n"), std::string::npos);
    EXPECT_TRUE(file(0)->as_on_disk);
    EXPECT_TRUE(file(1)->as_on_disk);
    EXPECT_EQ(file(0)->name, "a"); // y08 leaves the name alone
    // A new file gets the mode that creating it would give.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat("a.y08", &st), 0);
    // With a mask of 022 this is 0644. The 07777 strips the file type from st_mode.
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
}

TEST_F(SaveDialogue, A01TakesTheAnswerAsTheFilesName)
{
    Add(grid_file("run1", 1, 2, false));
    run("a01", "run2\n");
    EXPECT_EQ(file(0)->name, "run2");
    EXPECT_EQ(names(), (Names{"run2.a01"}));
    // The new name must be in the text as well as in memory, so the renaming has to come before
    // the writing.
    EXPECT_EQ(Slurp("run2.a01").rfind("ASCII-01 KMo\ntyp D\nfil run2\ndoc saved as run2 on ", 0), 0u);
    // Exports keep the name and the mark.
    run("csv", "other\n");
    EXPECT_EQ(file(0)->name, "run2");
    EXPECT_TRUE(file(0)->as_on_disk);
    EXPECT_EQ(Slurp("other.csv"), "0\t1\t\n");
}

TEST_F(SaveDialogue, OverwriteQuestion)
{
    // The first line typed is the name, the next ones answer the overwrite question. x is no valid
    // answer, so the question comes again and takes the n.
    struct Case {
        const char* typed;
        bool replaced;
    } cases[] = {{"a\ny\n", true}, {"a\nn\n", false}, {"a\nx\nn\n", false}};
    for (const Case& c : cases) {
        support::ResetRegistry();
        Add(grid_file("a", 1, 2, false));
        Spit("a.tab", "old\n");
        // 0640 differs from what a new file gets under the common mask 022, so a replacement that
        // forgets the old mode is noticed.
        chmod("a.tab", 0640);
        const std::string out = run("tab", c.typed);
        EXPECT_NE(out.find("Overwrite ? "), std::string::npos) << out;
        EXPECT_EQ(Slurp("a.tab"), c.replaced ? "\n0\t0\n1\t1\n\n" : "old\n") << c.typed;
        struct stat st;
        ASSERT_EQ(stat("a.tab", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << "the replaced file keeps its mode";
        // The whole directory is compared, so a temporary file left by the writer would fail the
        // test in all three cases.
        EXPECT_EQ(names(), Names{"a.tab"});
    }
}

TEST_F(SaveDialogue, DeclinedOverwriteEndsTheDialogue)
{
    for (const char* n : {"f0", "f1", "f2"})
        Add(grid_file(n, 1, 2, false));
    Spit("f0.y08", "old\n");
    // The two spare empty lines would accept the names f1 and f2 if the dialogue went on. That it
    // ends is thus due to the n and not to a lack of input.
    const std::string out = run("y08", "\nn\n\n\n");
    EXPECT_EQ(out.find("[f1]"), std::string::npos) << out;
    EXPECT_EQ(names(), Names{"f0.y08"});
    EXPECT_EQ(Slurp("f0.y08"), "old\n");
    EXPECT_FALSE(file(0)->as_on_disk);
}

TEST_F(SaveDialogue, EmptyNameEndsTheDialogue)
{
    Add(grid_file("", 1, 2, false));
    Add(grid_file("b", 1, 2, false));
    // The first file has no name, so Enter leaves the name empty; the second line would save b if
    // the dialogue went on.
    const std::string out = run("y08", "\n\n");
    EXPECT_EQ(out.find("[b]"), std::string::npos) << out;
    EXPECT_EQ(names(), Names{});
    // The explicitly empty answer too.
    NOlm::FSel = CList(1u);
    const std::string out2 = run("y08", "\\\n");
    EXPECT_EQ(names(), Names{}) << out2;
}

TEST_F(SaveDialogue, CurveFilesLeaveNothingBehind)
{
    Add(curve_file("c", 2));
    Add(grid_file("d", 1, 2, false));
    // csv and tab are refused before a file is made.
    for (const char* fmt : {"csv", "tab"}) {
        const std::string out = run(fmt, "c\n\n");
        EXPECT_NE(out.find("CEle::Save> unknown format\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("[d]"), std::string::npos) << out;
        EXPECT_EQ(names(), Names{});
    }
    // The parameter sets cannot be written: the file on disk stays as it was.
    Spit("c.y08", "old\n");
    // The answers are the name, yes to overwriting, and a spare line for d. Even after the yes the
    // old content must survive, so the target may not be emptied before the save has succeeded.
    const std::string out = run("y08", "c\ny\n\n");
    EXPECT_NE(out.find("WARNING: curve saving not yet implemented\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("[d]"), std::string::npos) << out;
    EXPECT_EQ(names(), Names{"c.y08"});
    EXPECT_EQ(Slurp("c.y08"), "old\n");
    EXPECT_FALSE(file(0)->as_on_disk);
    // Without parameter sets a curve file is saved.
    support::ResetRegistry();
    Add(curve_file("c0", 0));
    run("a01", "\n");
    EXPECT_TRUE(file(0)->as_on_disk);
    // The two lines are 13 and 6 characters long, newlines included, hence 19.
    EXPECT_EQ(Slurp("c0.a01").substr(0, 19), "ASCII-01 KMo\ntyp C\n");
}

TEST_F(SaveDialogue, FailedWriteIsReportedAndNoSave)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    for (const bool on_disk : {false, true}) {
        support::ResetRegistry();
        Add(grid_file("full", 1, 2, false));
        Add(grid_file("b", 1, 2, false));
        file(0)->as_on_disk = on_disk;
        // Removes the link left by the round before, as symlink fails if the name exists. In the
        // first round there is nothing to remove.
        unlink("full.y08");
        ASSERT_EQ(symlink("/dev/full", "full.y08"), 0);
        // The link counts as an existing file, so the overwrite question is asked and answered
        // with y. The last empty line is for b, which must not be reached.
        const std::string out = run("y08", "\ny\n\n");
        EXPECT_NE(out.find("! cannot write to file full.y08\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("[b]"), std::string::npos) << out;
        EXPECT_EQ(file(0)->as_on_disk, on_disk);
    }
    // A directory that does not exist cannot be written to.
    support::ResetRegistry();
    Add(grid_file("x", 1, 2, false));
    const std::string out = run("a01", "no/such/x\n");
    EXPECT_NE(out.find("! cannot write to file no/such/x.a01\n"), std::string::npos) << out;
    EXPECT_FALSE(file(0)->as_on_disk);
    // The link is still there and no partial file lies beside it.
    EXPECT_EQ(names(), Names{"full.y08"});
}

// fsa names the online file as it saves it: a renamed file that was not
// saved is on no disk under its name and loses its mark; a file that kept
// its name keeps its mark when the save fails.
TEST_F(SaveDialogue, RenamedFileThatIsNotSavedLosesItsMark)
{
    // saved tells whether a.a01 must have changed, marked what as_on_disk must be afterwards, and
    // name what the online file must be called. Each case starts with a file a that carries the
    // mark.
    struct Case {
        const char* fmt;
        const char* typed;
        bool saved, marked;
        const char* name;
    } cases[] = {
        {"a01", "a\ny\n", true, true, "a"},            // same name, saved
        {"a01", "nodir/b\n", false, false, "nodir/b"}, // renamed, cannot be written
        {"a01", "b\nn\n", false, false, "b"},          // renamed, overwrite declined
        {"a01", "d\ny\n", false, false, "d"},          // renamed, a directory in the way
        {"a01", "a\nn\n", false, true, "a"},           // same name, declined
        {"a01", "nodir/a\n", false, false, "nodir/a"}, // a new directory is a new name
        {"y08", "nodir/b\n", false, true, "a"},        // y08 renames nothing
        {"csv", "nodir/b\n", false, true, "a"},
    };
    for (const Case& c : cases) {
        support::ResetRegistry();
        Add(grid_file("a", 1, 2, false));
        Spit("a.a01", "old\n");
        Spit("b.a01", "other\n");
        // A directory under the very name of the target, so the write fails although the name
        // exists and overwriting was confirmed.
        mkdir("d.a01", 0700);
        file(0)->as_on_disk = true;
        const std::string out = run(c.fmt, c.typed);
        EXPECT_EQ(file(0)->name, c.name) << c.typed;
        EXPECT_EQ(file(0)->as_on_disk, c.marked) << c.fmt << " " << c.typed << out;
        EXPECT_EQ(Slurp("b.a01"), "other\n") << c.typed;
        EXPECT_EQ(Slurp("a.a01") != "old\n", c.saved) << c.typed;
        // rmdir removes empty directories only, so anything written into d.a01 would keep it in
        // place and fail the comparison of names.
        rmdir("d.a01");
        EXPECT_EQ(names(), (Names{"a.a01", "b.a01"})) << c.typed;
    }
}

TEST_F(SaveDialogue, WritesThroughSymbolicLinks)
{
    mkdir("real", 0755);
    Spit("real/t.csv", "old\n");
    ASSERT_EQ(symlink("real/t.csv", "t.csv"), 0);
    Add(grid_file("t", 1, 2, false));
    run("csv", "\ny\n");
    // The content must arrive in the file the link points to. A writer that puts a new file in the
    // place of t.csv would leave the old text here.
    EXPECT_EQ(Slurp("real/t.csv"), "0\t1\t\n");
    struct stat st;
    // lstat looks at the link itself; stat would follow it and report the regular file behind it.
    ASSERT_EQ(lstat("t.csv", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}
