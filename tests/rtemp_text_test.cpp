// The text dumps of the older acquisition program: acquire-v0 files (ra0,
// ra0t, ra0d), chopper histograms (rc0, rc0d) and pre-xml files (rx!, rx!t,
// rx0, rx0t), over small dumps made here. Their refusals are checked on the
// real program (tests/e2e/raw_old.sh).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mystd.h"
#include "olm.h"
#include "r-temp.h"
#include "support/disk.h"
#include "support/fixture.h"

namespace {

// Fixes the width of a dump line: after the marker come 21 numbers, x, 19 counts and the time. The
// scan counts expected below follow from it, 19 with ways summed and 38 with ways apart.
constexpr int kDet = 19;
// Seconds per tick of the dumps' time column. Expected times are written as ticks times this, so
// 600 ticks make 0.012 sec.
constexpr double kTick = 2e-5;

// A dump line: its marker, x, the counts of detectors 0 .. 18 (count(d)) and
// the measuring time.
std::string Line(double x, const std::function<double(int)>& count, double t, const char* marker = "#")
{
    // The marker goes straight to the front, and each number brings its own leading space. An
    // empty marker therefore gives a line that begins with a space, which one case of LineFormat
    // relies on.
    std::string s = marker;
    auto put = [&s](double v) {
        char b[32];
        // 17 significant digits let a double survive the trip through text unchanged, which the
        // exact comparison of points needs. A NaN is written as a word, so it can stand in the
        // time column.
        std::snprintf(b, sizeof b, " %.17g", v);
        s += b;
    };
    put(x);
    for (int d = 0; d < kDet; ++d)
        put(count(d));
    put(t);
    return s + "\n";
}

// Counts a + b d.
std::function<double(int)> Counts(double a, double b = 1)
{
    // Captures a and b by value, since the function returned outlives the parameters. Counts(2, 2)
    // gives 2 for detector 0, 4 for detector 1 and 38 for detector 18.
    return [a, b](int d) { return a + b * d; };
}

// The rate of counts c in t ticks.
double Rate(double c, double t) { return c / t / kTick; }

// A point of a scan, paired up so that a whole curve can be compared with an expected list in one
// step.
struct Pt {
    double x, y;
    // Exact equality, without tolerance. Expected rates must therefore round just as the reader's
    // do, which is why they all go through Rate, with its two divisions in that order.
    bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
};
// Lets gtest print the coordinates when a comparison fails. It has to live in the namespace of Pt
// to be found.
std::ostream& operator<<(std::ostream& os, const Pt& p) { return os << "(" << p.x << ", " << p.y << ")"; }

std::vector<Pt> Points(const CScan& s)
{
    std::vector<Pt> p;
    for (unsigned i = 0; i < s.size(); ++i)
        p.push_back({s.x[i], s.y[i]});
    return p;
}

// Takes the first parameter of that name. A missing one marks the test as failed but still returns
// 0, so the remaining checks of the test run too.
double Param(const COld* f, const std::string& name)
{
    for (const CParam& p : f->RPar)
        if (p.Co.name == name)
            return p.val;
    ADD_FAILURE() << "no parameter " << name << " in " << f->name;
    return 0;
}

// A fresh run in a scratch directory of its own.
class Dumps : public support::OnlineFiles {
  protected:
    // The base part comes first, then the change into the scratch directory. Tests can then use
    // bare names such as "a" for their dumps.
    void SetUp() override
    {
        OnlineFiles::SetUp();
        dir_.Enter();
    }

    support::ScratchDir dir_{"rtemp_text_test"};
};

// ---------------------------------------------------------------------------
// acquire-v0

TEST_F(Dumps, Acq0SummedWays)
{
    // Lines come in pairs of equal x, way 0 first and way 1 second. The subdirectory and the
    // extension are there to show that the file is named plain "run7", while the doc line keeps
    // the path as typed.
    dir_.Write("d.x/run7.dat", Line(10, Counts(1), 100) + Line(10, Counts(2, 2), 300) +
                                   Line(20, Counts(0), 50) + Line(20, Counts(3, 0), 150));
    // The command passed to typed takes no arguments, so a lambda binds the two flags: the first
    // asks for an earlier dump to subtract, the second keeps the ways apart.
    const std::string out = typed("d.x/run7.dat\n", [] { NR_Temp::ReadAcq0(false, false); });
    EXPECT_EQ(out, "Read data from acquire-v0 file effective acquisition time 0.012 sec\n");
    ASSERT_EQ(count(), 1u);
    const COld* f = D(0);
    EXPECT_EQ(f->name, "run7");
    EXPECT_EQ(f->lDoc, std::vector<std::string>{"acquire data from d.x/run7.dat"});
    EXPECT_EQ(f->xco, CCoord("E", "ueV"));
    EXPECT_EQ(f->yco, CCoord("cts", "sec-1"));
    EXPECT_EQ(f->ZCo, std::vector<CCoord>{CCoord("det", "")});
    ASSERT_EQ(f->RPar.size(), 1u);
    EXPECT_EQ(f->RPar[0].Co, CCoord("eff. acquisition time", "sec"));
    EXPECT_DOUBLE_EQ(f->RPar[0].val, 600 * kTick);
    ASSERT_EQ(f->nScan(), 19u);
    for (int d = 0; d < kDet; ++d) {
        EXPECT_EQ(f->VS[d].z, std::vector<double>{double(d)});
        // Counts and times are added over the pair before dividing. At x = 10 that is (1 + d) + (2
        // + 2d) = 3 + 3d in 100 + 300 ticks, at x = 20 it is d + 3 in 50 + 150.
        EXPECT_EQ(Points(f->VS[d]), (std::vector<Pt>{{10, Rate(3 + 3 * d, 400)}, {20, Rate(3 + d, 200)}}));
    }
    EXPECT_EQ(sel(), std::vector<unsigned>{0});
}

// The same four lines as in the summed test, now with one scan for each detector and way. Each
// line gives a point of its own with its own time, and the total time stays at 600 ticks.
TEST_F(Dumps, Acq0WaysApart)
{
    dir_.Write("a", Line(10, Counts(1), 100) + Line(10, Counts(2, 2), 300) + Line(20, Counts(0), 50) +
                        Line(20, Counts(3, 0), 150));
    typed("a\n", [] { NR_Temp::ReadAcq0(false, true); });
    const COld* f = D(0);
    EXPECT_EQ(f->ZCo, (std::vector<CCoord>{CCoord("det", ""), CCoord("way", "")}));
    ASSERT_EQ(f->nScan(), 38u);
    for (int d = 0; d < kDet; ++d) {
        // The way runs fastest: detector d has its scans at 2d and 2d + 1, so 19 detectors fill 38
        // scans.
        EXPECT_EQ(f->VS[2 * d].z, (std::vector<double>{double(d), 0}));
        EXPECT_EQ(f->VS[2 * d + 1].z, (std::vector<double>{double(d), 1}));
        EXPECT_EQ(Points(f->VS[2 * d]), (std::vector<Pt>{{10, Rate(1 + d, 100)}, {20, Rate(d, 50)}}));
        EXPECT_EQ(Points(f->VS[2 * d + 1]),
                  (std::vector<Pt>{{10, Rate(2 + 2 * d, 300)}, {20, Rate(3, 150)}}));
    }
    EXPECT_DOUBLE_EQ(Param(f, "eff. acquisition time"), 600 * kTick);
}

// Lines with too little time, or a time that is no number, add no point
// but keep their place in the alternation of the ways; a pair without its
// second line makes no point.
TEST_F(Dumps, Acq0SkippedAndUnpairedLines)
{
    struct Case {
        const char* what;
        std::string dump;
        std::vector<Pt> summed;         // detector 0, ways summed
        std::vector<Pt> way0, way1;     // detector 0, ways apart
        // The two readings can differ in total time, because a pair dropped from the sum may still
        // hold one line good enough to stand alone.
        double summed_time, apart_time; // in ticks
    };
    // Summed, a way-0 line without enough time loses its counts as well, leaving 7 in 100 ticks. A
    // way-1 line is added to its pair before the time is tested, so its counts stay: 5 + 7 = 12 in
    // 100 + 0 ticks. The pair of 100 and -99.5 ticks comes to 0.5 and gives no point, though its
    // first line alone gives one. An unpaired last line adds neither point nor time to the sum,
    // hence 200 ticks against 300.
    const std::vector<Case> cases = {
        {"a skipped way-0 line",
         Line(1, Counts(5), 0.5) + Line(1, Counts(7), 100) + Line(2, Counts(1), 100) +
             Line(2, Counts(3), 100),
         {{1, Rate(7, 100)}, {2, Rate(4, 200)}},
         {{2, Rate(1, 100)}},
         {{1, Rate(7, 100)}, {2, Rate(3, 100)}},
         300,
         300},
        {"a way-0 line whose time is no number",
         Line(1, Counts(5), NAN) + Line(1, Counts(7), 100) + Line(2, Counts(1), 100) +
             Line(2, Counts(3), 100),
         {{1, Rate(7, 100)}, {2, Rate(4, 200)}},
         {{2, Rate(1, 100)}},
         {{1, Rate(7, 100)}, {2, Rate(3, 100)}},
         300,
         300},
        {"a skipped way-1 line",
         Line(1, Counts(5), 100) + Line(1, Counts(7), 0) + Line(2, Counts(1), 100) + Line(2, Counts(3), 100),
         {{1, Rate(12, 100)}, {2, Rate(4, 200)}},
         {{1, Rate(5, 100)}, {2, Rate(1, 100)}},
         {{2, Rate(3, 100)}},
         300,
         300},
        {"a pair whose time is below a tick",
         Line(1, Counts(5), 100) + Line(1, Counts(7), -99.5),
         {},
         {{1, Rate(5, 100)}},
         {},
         0,
         100},
        {"an unpaired last line",
         Line(1, Counts(5), 100) + Line(1, Counts(7), 100) + Line(2, Counts(1), 100),
         {{1, Rate(12, 200)}},
         {{1, Rate(5, 100)}, {2, Rate(1, 100)}},
         {{1, Rate(7, 100)}},
         200,
         300},
    };
    for (const Case& c : cases) {
        support::Spit("a", c.dump);
        // Empties the list of files so that the summed reading is file 0 and the reading with ways
        // apart is file 1 in each case.
        NOlm::MOM.clear();
        typed("a\n", [] { NR_Temp::ReadAcq0(false, false); });
        typed("a\n", [] { NR_Temp::ReadAcq0(false, true); });
        ASSERT_EQ(count(), 2u) << c.what;
        EXPECT_EQ(Points(D(0)->VS[0]), c.summed) << c.what;
        EXPECT_EQ(Points(D(1)->VS[0]), c.way0) << c.what;
        // Scan 1 is way 1 of detector 0 here, not detector 1, as the ways are apart.
        EXPECT_EQ(Points(D(1)->VS[1]), c.way1) << c.what;
        EXPECT_DOUBLE_EQ(Param(D(0), "eff. acquisition time"), c.summed_time * kTick) << c.what;
        EXPECT_DOUBLE_EQ(Param(D(1), "eff. acquisition time"), c.apart_time * kTick) << c.what;
    }
}

// How lines are read: the marker is ignored whatever it is, numbers may be
// separated by commas and tabs, other items are dropped, a last line
// without a line end counts, and an empty line ends the dump.
TEST_F(Dumps, LineFormat)
{
    struct Case {
        const char* what;
        std::string dump;
        // Detector 1 is scan 2. Looking at it rather than at detector 0 also shows that the
        // columns did not shift: Counts(2) gives it 3.
        std::vector<Pt> way0; // detector 1, ways apart
    };
    // Drops the final line end. Placed third in its dump, this line falls to way 0 again, where
    // detector 1 has 2 counts in 50 ticks.
    std::string unterminated = Line(4, Counts(1), 50);
    unterminated.pop_back();
    // A marker of "7" read as a number would push every column along by one, making x 7 instead of
    // 3. In the comma case, x is 3, the counts run from 2 to 20 and 100 is the time. In the cases
    // with two equal lines, the second goes to way 1, so it does not show in the expected points.
    const std::vector<Case> cases = {
        {"a digit as marker", Line(3, Counts(2), 100, "7"), {{3, Rate(3, 100)}}},
        {"commas and tabs",
         "#3,2\t3 ,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,100\n",
         {{3, Rate(3, 100)}}},
        {"words dropped", "#abc" + Line(3, Counts(2), 100, "") + "\n", {{3, Rate(3, 100)}}},
        {"no final line end",
         Line(3, Counts(2), 100) + Line(3, Counts(2), 100) + unterminated,
         {{3, Rate(3, 100)}, {4, Rate(2, 50)}}},
        {"an empty line ends it",
         Line(3, Counts(2), 100) + Line(3, Counts(2), 100) + "\n" + Line(4, Counts(1), 50),
         {{3, Rate(3, 100)}}},
        {"an empty dump", "", {}},
        {"an empty first line", "\n" + Line(3, Counts(2), 100), {}},
    };
    for (const Case& c : cases) {
        support::Spit("a", c.dump);
        NOlm::MOM.clear();
        const std::string out = typed("a\n", [] { NR_Temp::ReadAcq0(false, true); });
        ASSERT_EQ(count(), 1u) << c.what << ": " << out;
        ASSERT_EQ(D(0)->nScan(), 38u);
        EXPECT_EQ(Points(D(0)->VS[2]), c.way0) << c.what;
        // A dump without any usable line is no refusal: a file with all 38 scans is still added,
        // its scans are empty and the time reported is 0.
        if (c.way0.empty()) {
            EXPECT_EQ(out, "Read data from acquire-v0 file effective acquisition time 0 sec\n") << c.what;
        }
    }
}

// A line beyond the bound of line reading ends the dump there, with a word
// why; what came before it is kept.
TEST_F(Dumps, LineBeyondTheBoundEndsTheDump)
{
    // The marker plus max_line digits is one character over the bound. The good line after it
    // would give way 0 a point at x = 4 if the long line were merely skipped.
    support::Spit("a", Line(3, Counts(2), 100) + Line(3, Counts(2), 100) + "#" +
                           std::string(mystd::max_line, '1') + "\n" + Line(4, Counts(1), 50));
    const std::string out = typed("a\n", [] { NR_Temp::ReadAcq0(false, true); });
    EXPECT_NE(out.find("!! line longer than 16777216 characters, reading ends\n"), std::string::npos) << out;
    ASSERT_EQ(count(), 1u);
    EXPECT_EQ(Points(D(0)->VS[2]), (std::vector<Pt>{{3, Rate(3, 100)}}));
}

// With an earlier dump: the rates of the differences, line by line; extra
// lines of the earlier dump are not read.
TEST_F(Dumps, Acq0Difference)
{
    // Each line of "early" is matched with the line at the same place in "late", so both need the
    // same order of x and ways. The last line of "early" has no partner.
    support::Spit("late", Line(10, Counts(10), 300) + Line(10, Counts(20), 300) + Line(20, Counts(5), 200) +
                              Line(20, Counts(6), 200));
    support::Spit("early", Line(10, Counts(4), 100) + Line(10, Counts(5), 100) + Line(20, Counts(1), 50) +
                               Line(20, Counts(2), 50) + "# more\n");
    // The later dump is asked for first, then the one to subtract.
    typed("late\nearly\n", [] { NR_Temp::ReadAcq0(true, false); });
    ASSERT_EQ(count(), 1u);
    const COld* f = D(0);
    EXPECT_EQ(f->lDoc,
              (std::vector<std::string>{"acquire data from late", ".. subtracted data up to early"}));
    // The detector term cancels, so the first and the last detector agree: 30 - 9 = 21 counts in
    // 600 - 200 = 400 ticks, then 11 - 3 = 8 in 400 - 100 = 300.
    for (int d : {0, 18})
        EXPECT_EQ(Points(f->VS[d]), (std::vector<Pt>{{10, Rate(21, 400)}, {20, Rate(8, 300)}})) << d;
    EXPECT_DOUBLE_EQ(Param(f, "eff. acquisition time"), 700 * kTick);
}

// ---------------------------------------------------------------------------
// chopper histograms

TEST_F(Dumps, Cho0)
{
    // The second line has no time: no point, but the next line is range 0.
    support::Spit("c.cho", Line(0, Counts(4), 100) + Line(0, Counts(9), 0) + Line(1, Counts(2), 50) +
                               Line(1, Counts(1), 25));
    typed("c.cho\n", [] { NR_Temp::ReadCho0(false); });
    ASSERT_EQ(count(), 1u);
    const COld* f = D(0);
    EXPECT_EQ(f->name, "c");
    EXPECT_EQ(f->lDoc, std::vector<std::string>{"chopper histogram from c.cho"});
    EXPECT_EQ(f->xco, CCoord("phase", ""));
    EXPECT_EQ(f->yco, CCoord("cts", "sec-1"));
    EXPECT_EQ(f->ZCo, (std::vector<CCoord>{CCoord("det", ""), CCoord("E-range", "")}));
    ASSERT_EQ(f->nScan(), 38u);
    // Scan 5 is detector 2, range 1, since the range runs fastest.
    EXPECT_EQ(f->VS[5].z, (std::vector<double>{2, 1}));
    // Phases come out half a step above the x of the dump, 0 as 0.5 and 1 as 1.5. Detector 2 has 4
    // + 2 = 6 counts in 100 ticks, then 2 + 2 = 4 in 50.
    EXPECT_EQ(Points(f->VS[4]), (std::vector<Pt>{{0.5, Rate(6, 100)}, {1.5, Rate(4, 50)}}));
    EXPECT_EQ(Points(f->VS[5]), (std::vector<Pt>{{1.5, Rate(3, 25)}}));
    EXPECT_DOUBLE_EQ(Param(f, "eff. acquisition time"), 175 * kTick);

    // Chosen so that range 1 has no time left after subtraction: 0 - 0 ticks at the first phase
    // and 25 - 25 at the second.
    support::Spit("early", Line(0, Counts(1), 50) + Line(0, Counts(9), 0) + Line(1, Counts(1), 10) +
                               Line(1, Counts(1), 25));
    typed("c.cho\nearly\n", [] { NR_Temp::ReadCho0(true); });
    ASSERT_EQ(count(), 2u);
    f = D(1);
    EXPECT_EQ(f->lDoc,
              (std::vector<std::string>{"chopper histogram from c.cho", ".. subtracted data up to early"}));
    // Range 0 keeps 4 - 1 = 3 counts in 100 - 50 ticks and 2 - 1 = 1 in 50 - 10. These 50 + 40
    // ticks are the whole effective time of 90.
    EXPECT_EQ(Points(f->VS[4]), (std::vector<Pt>{{0.5, Rate(3, 50)}, {1.5, Rate(1, 40)}}));
    EXPECT_TRUE(f->VS[5].y.empty());
    EXPECT_DOUBLE_EQ(Param(f, "eff. acquisition time"), 90 * kTick);
}

// ---------------------------------------------------------------------------
// pre-xml v0

// Eight energy lines (two groups of chopper state 0 way 0, 0 1, 1 0, 1 1),
// a "cho" line and four chopper lines.
std::string PreXml(const std::string& between = "cho\n")
{
    // Position q in a group stands for chopper state q / 2 and way q % 2, with q + 1 + d counts in
    // 10(q + 1) ticks. A group thus lasts 100 ticks and both together 200. The four chopper lines
    // add 20 ticks each.
    std::string s;
    for (int g = 0; g < 2; ++g)
        for (int q = 0; q < 4; ++q)
            s += Line(100 + g, Counts(q + 1), 10 * (q + 1));
    // The separator can be replaced, so that the same data can test different ends of the energy
    // part.
    s += between;
    for (int k = 0; k < 4; ++k)
        s += Line(k / 2, Counts(k + 10), 20);
    return s;
}

// One dump makes two files, first the energy file and then the chopper file, both named after the
// dump.
TEST_F(Dumps, PreX0)
{
    // An unrelated file goes in first, so the new ones get numbers 1 and 2 and the selections
    // checked at the end cannot pass by being 0.
    add(COld());
    support::Spit("p.x", PreXml());
    const std::string out = typed("p.x\n", [] { NR_Temp::ReadPreX0(false); });
    // The second time runs on from the first: 200 ticks of energy lines, then 200 + 80 = 280 with
    // the chopper lines.
    EXPECT_EQ(out, "Read data from pre-xml file effective acquisition time 0.004 sec\n"
                   "effective acquisition time 0.0056 sec\n");
    ASSERT_EQ(count(), 3u);
    const COld* e = D(1);
    EXPECT_EQ(e->name, "p");
    EXPECT_EQ(e->lDoc, std::vector<std::string>{"acquire data from p.x"});
    EXPECT_EQ(e->ZCo, (std::vector<CCoord>{CCoord("cho_state", ""), CCoord("det", "")}));
    ASSERT_EQ(e->nScan(), 38u);
    // Here the detector runs fastest, unlike in acquire-v0 files: scan 19 * state + detector.
    EXPECT_EQ(e->VS[19 + 3].z, (std::vector<double>{1, 3}));
    EXPECT_EQ(Points(e->VS[3]), (std::vector<Pt>{{100, Rate(4 + 5, 30)}, {101, Rate(9, 30)}}));
    // State 1 sums positions 2 and 3 of a group: detector 3 has 3 + 3 = 6 and 4 + 3 = 7 counts in
    // 30 + 40 ticks.
    EXPECT_EQ(Points(e->VS[19 + 3]), (std::vector<Pt>{{100, Rate(6 + 7, 70)}, {101, Rate(13, 70)}}));
    EXPECT_DOUBLE_EQ(Param(e, "eff. acquisition time"), 200 * kTick);

    const COld* c = D(2);
    EXPECT_EQ(c->name, "p");
    EXPECT_EQ(c->lDoc, std::vector<std::string>{"chopper histogram from p.x"});
    EXPECT_EQ(c->ZCo, (std::vector<CCoord>{CCoord("det", ""), CCoord("dop_state", "")}));
    ASSERT_EQ(c->nScan(), 38u);
    EXPECT_EQ(Points(c->VS[2]), (std::vector<Pt>{{0.5, Rate(11, 20)}, {1.5, Rate(13, 20)}}));
    EXPECT_EQ(Points(c->VS[3]), (std::vector<Pt>{{0.5, Rate(12, 20)}, {1.5, Rate(14, 20)}}));
    EXPECT_DOUBLE_EQ(Param(c, "eff. acquisition time"), 280 * kTick);

    // Each file after a selection of its own: the chopper file alone, "-"
    // gives the energy file.
    EXPECT_EQ(sel(), std::vector<unsigned>{2});
    EXPECT_EQ(NOlm::FSelOld.str(), "1");
}

// With the ways apart nothing is summed: the four positions of a group go to four blocks of 19
// scans, 76 in all, and the total time is the same as with the ways summed.
TEST_F(Dumps, PreX0WaysApart)
{
    support::Spit("p.x", PreXml());
    typed("p.x\n", [] { NR_Temp::ReadPreX0(true); });
    ASSERT_EQ(count(), 2u);
    const COld* e = D(0);
    EXPECT_EQ(e->ZCo, (std::vector<CCoord>{CCoord("cho_state", ""), CCoord("way", ""), CCoord("det", "")}));
    ASSERT_EQ(e->nScan(), 76u);
    for (int q = 0; q < 4; ++q) {
        EXPECT_EQ(e->VS[19 * q + 5].z, (std::vector<double>{double(q / 2), double(q % 2), 5}));
        EXPECT_EQ(Points(e->VS[19 * q + 5]),
                  (std::vector<Pt>{{100, Rate(q + 6, 10 * (q + 1))}, {101, Rate(q + 6, 10 * (q + 1))}}));
    }
    EXPECT_DOUBLE_EQ(Param(e, "eff. acquisition time"), 200 * kTick);
}

// Where the energy part ends and what is read after it.
TEST_F(Dumps, PreX0Parts)
{
    struct Case {
        const char* what;
        std::string dump;
        // Scans 0 and 1 of the chopper file are the two states of detector 0. For the energy file
        // the test looks at scans 0 and 19, detector 0 in either chopper state.
        unsigned energy_points, chopper_points; // in scans 0 and 1 of each
    };
    // In the case with a line after the chopper part, reading on would give a third point at phase
    // 7.5. Without a chopper part the second file is still added, only without points.
    const std::vector<Case> cases = {
        {"an empty line ends the energy part", PreXml("\n"), 2, 2},
        {"a line beginning with cho", PreXml("chopper follows\n"), 2, 2},
        {"an empty line ends the chopper part", PreXml() + "\n" + Line(7, Counts(1), 20), 2, 2},
        {"no chopper part", PreXml().substr(0, PreXml().find("cho")), 2, 0},
        // Group position 0 skipped: position 1 stands alone; position 2
        // without position 3 makes no point.
        {"skipped and unpaired lines",
         Line(1, Counts(1), 0) + Line(1, Counts(1), 10) + Line(1, Counts(1), 10), 1, 0},
    };
    for (const Case& c : cases) {
        support::Spit("p", c.dump);
        NOlm::MOM.clear();
        typed("p\n", [] { NR_Temp::ReadPreX0(false); });
        ASSERT_EQ(count(), 2u) << c.what;
        EXPECT_EQ(D(0)->VS[0].size(), c.energy_points) << c.what;
        // State 1 has points just in the dumps with full groups; the last case breaks off at
        // position 2. The 0u keeps the expected value unsigned, like the size it is compared with.
        EXPECT_EQ(D(0)->VS[19].size(), 0u + (c.energy_points == 2 ? 2 : 0)) << c.what;
        EXPECT_EQ(D(1)->VS[0].size(), c.chopper_points) << c.what;
        EXPECT_EQ(D(1)->VS[1].size(), c.chopper_points) << c.what;
    }
}

// ---------------------------------------------------------------------------
// pre-xml v01

TEST_F(Dumps, PreX01)
{
    add(COld());
    // In the second group the open state's way 1 has too little time.
    std::string dump;
    // Energy time is 100 ticks for the first group and 10 + 20 + 30 + 0.5 for the second, 160.5 in
    // all.
    for (int g = 0; g < 2; ++g)
        for (int q = 0; q < 4; ++q)
            dump += Line(100 + g, Counts(q + 1), g == 1 && q == 3 ? 0.5 : 10 * (q + 1));
    dir_.Write("d/v1.x", dump + "cho\n" + Line(0, Counts(3), 20) + Line(0, Counts(4), 0));
    for (bool apart : {false, true}) {
        // Keeps the file added at the start and drops those of the previous pass, so numbering
        // begins at 1 both times.
        NOlm::MOM.resize(1);
        const std::string out = typed("d/v1.x\n", [apart] { NR_Temp::ReadPreX01(apart); });
        EXPECT_EQ(out, "Read data from pre-xml file effective acquisition time 0.00321 sec\n"
                       "effective acquisition time 0.00361 sec\n");
        std::vector<std::string> names;
        for (unsigned k = 1; k < count(); ++k)
            names.push_back(D(k)->name);
        // State 0 has no word in its names, state 1 is "open". Keeping the ways apart puts four
        // files in front and still makes the averages.
        const std::vector<std::string> both = {"v1", "v1open", "v1chop"};
        const std::vector<std::string> all = {"v1way0", "v1way1", "v1open_way0", "v1open_way1",
                                              "v1",     "v1open", "v1chop"};
        // Must stop the test on a mismatch, as the file numbers used below rest on this order.
        ASSERT_EQ(names, apart ? all : both);
        const unsigned first = apart ? 5 : 1; // the file of both ways, state 0
        const COld* s0 = D(first);
        EXPECT_EQ(s0->lDoc, (std::vector<std::string>{"acquire data from d/v1.x", "average over both ways"}));
        EXPECT_EQ(s0->ZCo, std::vector<CCoord>{CCoord("det", "")});
        ASSERT_EQ(s0->nScan(), 19u);
        EXPECT_EQ(s0->VS[4].z, std::vector<double>{4});
        EXPECT_EQ(Points(s0->VS[4]), (std::vector<Pt>{{100, Rate(5 + 6, 30)}, {101, Rate(11, 30)}}));
        const COld* s1 = D(first + 1);
        EXPECT_EQ(s1->lDoc[1], "open, average over both ways");
        // The short way-1 line still counts in the average: 7 + 8 = 15 counts in 30 + 0.5 ticks.
        EXPECT_EQ(Points(s1->VS[4]), (std::vector<Pt>{{100, Rate(7 + 8, 70)}, {101, Rate(15, 30.5)}}));
        // Leaves out the last file, the chopper one. Each energy file carries the time of the
        // whole energy part, even a file that holds a single way.
        for (unsigned k = 1; k + 1 < count(); ++k)
            EXPECT_DOUBLE_EQ(Param(D(k), "eff. acquisition time"), 160.5 * kTick) << k;
        if (apart) {
            EXPECT_EQ(D(1)->lDoc[1], "way0");
            EXPECT_EQ(Points(D(1)->VS[4]), (std::vector<Pt>{{100, Rate(5, 10)}, {101, Rate(5, 10)}}));
            EXPECT_EQ(D(2)->lDoc[1], "way1");
            EXPECT_EQ(D(3)->lDoc[1], "open, way0");
            EXPECT_EQ(D(4)->lDoc[1], "open, way1");
            // On its own the line of 0.5 ticks gives no point, so x = 101 is absent here though
            // the average has it.
            EXPECT_EQ(Points(D(4)->VS[4]), (std::vector<Pt>{{100, Rate(8, 40)}}));
        }
        const COld* c = D(count() - 1);
        EXPECT_EQ(c->lDoc, std::vector<std::string>{"chopper histogram from d/v1.x"});
        EXPECT_EQ(Points(c->VS[0]), (std::vector<Pt>{{0.5, Rate(3, 20)}}));
        EXPECT_TRUE(c->VS[1].y.empty());
        // The 160.5 ticks of the energy part plus 20 from the first chopper line; the second has
        // no time to add.
        EXPECT_DOUBLE_EQ(Param(c, "eff. acquisition time"), 180.5 * kTick);
        // The chopper file alone is selected; "-" gives the energy files.
        EXPECT_EQ(sel(), std::vector<unsigned>{count() - 1});
        // Six energy files in a row are written as a range, two as a list.
        EXPECT_EQ(NOlm::FSelOld.str(), apart ? "1-6" : "1,2");
    }
}

} // namespace
