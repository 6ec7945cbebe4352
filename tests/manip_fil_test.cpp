// Joining whole data files (mfj scan-wise, mfjp pointwise) and histograms
// of y values (mhm): the joined layout, the proposed names, the histogram
// counts and normalisations, and every refusal with "nothing added".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "coord.h"
#include "grid.h"
#include "list.h"
#include "manip.h"
#include "olm.h"
#include "scan.h"
#include "support/files.h"
#include "support/fixture.h"

namespace {

// The coordinates the samples are built with and the expectations compare against.
// MhmCountsAtTheNearestGridPoint expects I, the y coordinate of the input, as the x coordinate of
// the histogram.
const CCoord E("E", "meV"), I("I", "cts"), T("T", "K");
// NaN compares unequal to everything, itself included, so a file holding it can only be checked
// through counts and messages, not by comparing its values.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Two scans of two points with the z coordinate T (at the value t) and the
// r parameters P (bar) = 1 and Q = q.
COld sample(const std::string& name, double t, double q)
{
    // P is 1 in every file, so among the r parameters only Q can differ between two samples. Both
    // scans carry the same z value t, and the documentation line names t cut to an integer, as in
    // "at 300".
    return support::MakeData({.name = name,
                              .x = E,
                              .y = I,
                              .ys = {{1, 2}, {3, 4}},
                              .z = {T},
                              .zs = {{t}, {t}},
                              .r = {CParam("P", "bar", 1), CParam("Q", "", q)},
                              .doc = {"at " + std::to_string(static_cast<int>(t))}});
}

using ManipFil = support::OnlineFiles;

// ===================================================================== mfj

TEST_F(ManipFil, MfjProposesWhatTheNamesShare)
{
    // The expected names fit a comparison character by character: sample_300K and sample_310K
    // differ only in the second digit, which drops out and leaves sample_30K. The order of the
    // files makes no difference for run1 and run12, blanks vanish (myrun), and a1 with b2 shares
    // nothing, so the numbered default steps in.
    const struct {
        std::vector<std::string> names;
        const char* proposal;
    } cases[] = {
        {{"sample_300K", "sample_310K"}, "sample_30K"},
        {{"run12", "run1"}, "run1"},
        {{"run1", "run12"}, "run1"},
        {{"my run1", "my run2", "my run3"}, "myrun"},
        {{"same"}, "same"},
        {{"a1", "b2"}, "merge000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proposal);
        // The framework has already called SetUp once for the test. Calling it again gives every
        // case an empty file list and a numbering that restarts at merge000.
        SetUp();
        for (const std::string& n : c.names)
            add(sample(n, 300, 5));
        // The empty answer accepts the proposal, so the name of the new file must equal the text
        // shown in the brackets.
        const std::string out = typed("\n", NManip::FilMerge);
        EXPECT_NE(out.find(std::string("Joined file name [") + c.proposal + "] ? "), std::string::npos)
            << out;
        // The inputs stay online and the joined file is appended behind them, which is why the
        // last file is the one to look at.
        ASSERT_EQ(count(), c.names.size() + 1);
        EXPECT_EQ(D(count() - 1)->name, c.proposal);
    }
    // Each default "merge%03u" counts up, whatever the answer.
    SetUp();
    files({sample("a1", 300, 5), sample("b2", 300, 5)});
    typed("other\n", NManip::FilMerge);
    EXPECT_EQ(D(2)->name, "other");
    // A merge leaves only its result selected, so the two inputs must be selected again before
    // they can be joined a second time.
    select("0,1");
    const std::string out = typed("\n", NManip::FilMerge);
    EXPECT_NE(out.find("[merge001]"), std::string::npos) << out;
}

TEST_F(ManipFil, MfjTurnsDifferingRParametersIntoZ)
{
    files({sample("s300", 300, 5), sample("s310", 310, 6)});
    typed("joined\n", NManip::FilMerge);
    ASSERT_EQ(count(), 3u);
    const COld& j = *D(2);
    // The z coordinate of the inputs comes first, then the number of the input file, then the r
    // parameter whose value differs. P, equal in both files, gets no z coordinate.
    EXPECT_EQ(j.ZCo, (std::vector<CCoord>{T, CCoord("no-in-merge", ""), CCoord("Q", "")}));
    // One row per scan, in the order T, input number, Q. The two scans of s300 give 300, 0, 5
    // twice, those of s310 give 310, 1, 6 twice.
    EXPECT_EQ(zvalues(j),
              (std::vector<std::vector<double>>{{300, 0, 5}, {300, 0, 5}, {310, 1, 6}, {310, 1, 6}}));
    EXPECT_TRUE(j.RPar.empty());
    EXPECT_EQ(j.xco, E);
    EXPECT_EQ(j.yco, I);
    // Scan 2 is the first scan of the second file: the scans are strung together file by file,
    // with their points unchanged.
    EXPECT_EQ(j.VS[2].y, (std::vector<double>{1, 2}));
    // A headline with the new name is followed, for each input, by its name behind one mark and
    // its own documentation lines behind two.
    EXPECT_EQ(j.lDoc, (std::vector<std::string>{"joined is merger of:", "> s300", "> > at 300", "> s310",
                                                "> > at 310"}));
    // The selection moves to the result, and the inputs remain available as the previous
    // selection.
    EXPECT_EQ(sel(), std::vector<unsigned>{2});
    EXPECT_EQ(NOlm::FSelOld.V, (std::vector<unsigned>{0, 1}));
}

// The curve between the two data files is passed over but keeps its number, so the scans of b get
// 2 and not 1. Q is 5 in both files and therefore adds no z column.
TEST_F(ManipFil, MfjNumbersInputsByTheirPlaceInTheSelection)
{
    files({sample("a", 1, 5)});
    add(support::MakeCurve({.name = "c", .npar = 1}));
    files({sample("b", 1, 5)});
    typed("j\n", NManip::FilMerge);
    ASSERT_EQ(count(), 4u);
    EXPECT_EQ(zvalues(*D(3)), (std::vector<std::vector<double>>{{1, 0}, {1, 0}, {1, 2}, {1, 2}}));
}

TEST_F(ManipFil, MfjRefusesFilesItCannotJoin)
{
    // Each change spoils one property of an otherwise joinable file, so the message shows which
    // comparison refused it. The lambdas capture nothing and can therefore be stored as plain
    // function pointers.
    const struct {
        const char* what;
        void (*change)(COld*);
        const char* printed;
    } cases[] = {
        {"x", [](COld* f) { f->xco = CCoord("t", "s"); }, "! different x coordinates\n"},
        {"y", [](COld* f) { f->yco.unit = ""; }, "! different y coordinates\n"},
        {"count of z", [](COld* f) { f->ZCo.clear(); }, "! different numer of z coordinates\n"},
        {"z1", [](COld* f) { f->ZCo[1] = CCoord("p", "bar"); }, "! different z1 coordinate\n"},
        {"count of r", [](COld* f) { f->RPar.pop_back(); }, "! different numer of r parameters\n"},
        {"r", [](COld* f) { f->RPar[1].Co.unit = "x"; }, "! different r parameter\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Two z coordinates, so that the second can differ.
        auto two_z = [](COld f) {
            // Every scan gets a value along with the new coordinate, so that the number of z
            // values still agrees with the number of z coordinates.
            f.ZCo.push_back(CCoord("n", ""));
            for (CScan& s : f.VS)
                s.z.push_back(0);
            return f;
        };
        // The change must come after the second z coordinate is added, because the z1 case writes
        // to ZCo[1].
        COld b = two_z(sample("b", 2, 6));
        c.change(&b);
        // The spoilt file comes last, behind two that fit together, so the refusal has to hold
        // even after a successful comparison.
        files({two_z(sample("a", 1, 5)), two_z(sample("c", 1, 5)), b});
        const std::string out = typed("", NManip::FilMerge);
        // The whole output is compared: the message stands alone, so the refusal comes before the
        // question for a name.
        EXPECT_EQ(out, c.printed);
        EXPECT_EQ(count(), 3u);
        // A refused mfj leaves nothing selected, but the three inputs can still be found in the
        // previous selection.
        EXPECT_TRUE(sel().empty());
        EXPECT_EQ(NOlm::FSelOld.V, (std::vector<unsigned>{0, 1, 2}));
    }
}

TEST_F(ManipFil, MfjAndMfjpWithoutDataOrName)
{
    add(support::MakeCurve({.name = "c", .npar = 1}));
    EXPECT_EQ(typed("", NManip::FilMerge), "! no input files given\n");
    NOlm::SelPop();
    EXPECT_EQ(typed("", NManip::FilMergePointwise), "! no input files given\n");
    EXPECT_EQ(count(), 1u);

    SetUp();
    files({sample("a", 1, 5), sample("b", 1, 5)});
    // The backslash quits at the question for the name, and no file is added.
    typed("\\\n", NManip::FilMerge);
    EXPECT_EQ(count(), 2u);
}

// ==================================================================== mfjp

TEST_F(ManipFil, MfjpAppendsScanJOfEveryFileToScanJ)
{
    // The scans have two, one and no points, so one file covers unequal lengths and an empty scan.
    // The offset y0 shows in the result which file each point came from.
    auto three = [](const std::string& name, double y0) {
        return support::MakeData({.name = name,
                                  .x = E,
                                  .y = I,
                                  .ys = {{y0, y0 + 1}, {y0 + 2}, {}},
                                  .z = {T},
                                  .zs = {{1}, {2}, {3}},
                                  .doc = {"made"}});
    };
    COld b = three("b", 10);
    b.VS[0].x = CGrid(2, 2.0, 1.0); // continues scan 0 of a: x 0, 1, 2, 3
    files({three("a", 0), b, three("c", 20)});
    typed("", NManip::FilMergePointwise);
    ASSERT_EQ(count(), 4u);
    // The result is a new file, number 3, that takes its name and documentation from the first
    // input and gains one line for each file appended.
    const COld& j = *D(3);
    EXPECT_EQ(j.name, "a");
    EXPECT_EQ(j.nScan(), 3u);
    EXPECT_EQ(j.VS[0].y, (std::vector<double>{0, 1, 10, 11, 20, 21}));
    EXPECT_EQ(j.VS[1].y, (std::vector<double>{2, 12, 22}));
    EXPECT_TRUE(j.VS[2].y.empty());
    // The x values of a and b run evenly from 0 to 3, but c starts at 0 again, so the joined scan
    // cannot be described by a linear grid.
    EXPECT_EQ(j.VS[0].x.kind, CGrid::_VEC);
    EXPECT_EQ(zvalues(j), (std::vector<std::vector<double>>{{1}, {2}, {3}}));
    EXPECT_EQ(j.lDoc, (std::vector<std::string>{"made", "appended pointwise b", "appended pointwise c"}));
    EXPECT_EQ(sel(), std::vector<unsigned>{3});
    EXPECT_FALSE(j.as_on_disk);
}

TEST_F(ManipFil, MfjpRefusals)
{
    // The file to be changed has the same scans, coordinates and z values as the others. One value
    // off is enough: 2.5 instead of 1, or a NaN, which equals no number.
    const struct {
        const char* what;
        void (*change)(COld*);
        const char* printed;
    } cases[] = {
        {"scans", [](COld* f) { f->VS.pop_back(); }, "!! different # scans\n"},
        {"x", [](COld* f) { f->xco.name = "t"; }, "! different x/y coordinates\n"},
        {"y", [](COld* f) { f->yco.name = "J"; }, "! different x/y coordinates\n"},
        {"z entries", [](COld* f) { f->VS[1].z.push_back(0); }, "!! different # z entries\n"},
        {"z values", [](COld* f) { f->VS[1].z[0] = 2.5; }, "!! different # z values\n"},
        {"NaN is no value", [](COld* f) { f->VS[0].z[0] = NaN; }, "!! different # z values\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        COld b = sample("b", 1, 5);
        c.change(&b);
        files({sample("a", 1, 5), sample("a", 1, 5), b});
        EXPECT_EQ(typed("", NManip::FilMergePointwise), c.printed);
        // Two files could be appended to each other before the third fails, yet no partial result
        // may stay in the list.
        EXPECT_EQ(count(), 3u);
        EXPECT_TRUE(sel().empty());
    }
}

// ===================================================================== mhm

// The typed answers of the grid dialogue for a linear grid of n points
// from first to last.
std::string lin_grid(unsigned n, double first, double last)
{
    char buf[96];
    // Seventeen significant digits let each double be read back exactly. A number takes at most 24
    // characters in this format, so with the fixed text and a ten-digit count the answers stay
    // below 70 characters and fit the buffer.
    std::snprintf(buf, sizeof buf, "1\n2\n%u %.17g %.17g\n", n, first, last);
    return buf;
}

// One scan of the y values 0.2, 0.6, 1.4, 5 (x 0..3), z T = 7.
COld values(std::vector<double> y = {0.2, 0.6, 1.4, 5})
{
    return support::MakeData({.name = "v", .x = E, .y = I, .ys = {y}, .z = {T}, .zs = {{7}}});
}

// A histogram per scan on a grid of n points: no more points than a file
// holds, refused before the rest is asked.
TEST_F(ManipFil, MhmBeyondAFileIsRefused)
{
    // Two scans of 60000000 points make 120000000, above the limit of 100000000 although each scan
    // alone would pass.
    files({support::MakeData({.name = "v", .ys = {{1}, {2}}})});
    const std::string out = typed(lin_grid(60000000, 0, 2), NManip::HistoMake);
    EXPECT_NE(out.find("! 2 scans of 60000000 histogram points are too many: a file holds at most 100000000 "
                       "points\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Normalize"), std::string::npos) << out;
    EXPECT_EQ(count(), 1u);
}

TEST_F(ManipFil, MhmCountsAtTheNearestGridPoint)
{
    // On the grid 0, 1, 2 the value 0.2 goes to 0, 0.6 and 1.4 go to 1, and 5, beyond the end, to
    // the last point: counts 1, 2, 1. Mode 1 divides by the total of 4. Mode 2 multiplies by 1.5,
    // which is 3 points over the range of 2. Mode 3 does both, so the middle point becomes 2 / 4 *
    // 1.5 = 0.75.
    const struct {
        int mode;
        std::vector<double> y;
    } cases[] = {
        {0, {1, 2, 1}},
        {1, {0.25, 0.5, 0.25}},
        {2, {1.5, 3, 1.5}},
        {3, {0.375, 0.75, 0.375}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SetUp();
        files({values()});
        const std::string out =
            typed(lin_grid(3, 0, 2) + std::to_string(c.mode) + " -1\n", NManip::HistoMake);
        EXPECT_NE(out.find("Input y data range from 0.2 to 5\n"), std::string::npos) << out;
        EXPECT_NE(out.find("DEBUG 1 grid [           0(           1)           2]\n"), std::string::npos)
            << out;
        ASSERT_EQ(count(), 2u);
        const COld& h = *D(1);
        ASSERT_EQ(h.nScan(), 1u);
        ASSERT_EQ(h.VS[0].y.size(), 3u);
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(h.VS[0].y[i], c.y[i]) << "point " << i;
        EXPECT_EQ(h.VS[0].x.kind, CGrid::_LIN);
        EXPECT_EQ(h.VS[0].x.size(), 3u);
        EXPECT_EQ(h.VS[0].z, std::vector<double>{7});
        EXPECT_EQ(h.xco, I);
        EXPECT_EQ(h.yco, CCoord("h(I)", "cts-1"));
        EXPECT_EQ(h.lDoc, D(0)->lDoc);
        EXPECT_EQ(sel(), std::vector<unsigned>{1});
    }
}

TEST_F(ManipFil, MhmModeFourAsksNoMore)
{
    files({values()});
    // The input ends after the 4: this mode returns before the weight file is asked for.
    const std::string out = typed(lin_grid(3, 0, 2) + "4\n", NManip::HistoMake);
    // The message with its line end is 18 characters long, so this checks that nothing is printed
    // after it.
    EXPECT_EQ(out.substr(out.size() - 18), "mode desactivated\n");
    EXPECT_EQ(count(), 1u);
    EXPECT_EQ(sel(), std::vector<unsigned>{0});
    // The answer is remembered although no histogram was made.
    EXPECT_EQ(NManip::fil_answers.modeN, 4);
    // The remembered answers are the next defaults.
    const std::string again = typed("\n\n\n\n\n\n", NManip::HistoMake);
    EXPECT_NE(again.find("Normalize to unity (+1), to dx (+2) to center (+4) [4] ? "), std::string::npos)
        << again;
}

TEST_F(ManipFil, MhmWeights)
{
    // File 1 holds the weights of file 0's points.
    files({values(), values({0.5, 1, 2, 0.25})});
    // Only file 0 is to be counted. File 1 stays online but unselected and is reached by its
    // number alone.
    select("0");
    typed(lin_grid(3, 0, 2) + "0 1\n", NManip::HistoMake);
    ASSERT_EQ(count(), 3u);
    // Each value adds its weight instead of 1: 0.5 at the first point, 1 + 2 = 3 at the second,
    // 0.25 at the last.
    EXPECT_EQ(D(2)->VS[0].y, (std::vector<double>{0.5, 3, 0.25}));
    EXPECT_EQ(NManip::fil_answers.k1, 1);

    const struct {
        const char* what;
        std::string k1;
        COld weights;
        const char* printed;
    } cases[] = {
        {"no such file", "9", values(), "invalid weight file number 9\n"},
        {"fewer scans", "1", support::MakeData({.scans = 0}), "! weight file differs in number of scans\n"},
        {"shorter scan", "1", values({1, 2, 3}), "! weight scan differs in length\n"},
        {"weights sum to 0", "1", values({1, -1, 0, 0}), "sum of weights <= 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        files({values(), c.weights});
        select("0");
        const std::string out = typed(lin_grid(3, 0, 2) + "0 " + c.k1 + "\n", NManip::HistoMake);
        EXPECT_NE(out.find(c.printed), std::string::npos) << out;
        EXPECT_EQ(count(), 2u);
        // These errors come up while the files are being worked on and leave nothing selected,
        // unlike a refused grid, which keeps the selection.
        EXPECT_TRUE(sel().empty());
    }
    SetUp();
    files({values()});
    add(support::MakeCurve({.name = "c", .npar = 1}));
    select("0");
    EXPECT_NE(
        typed(lin_grid(3, 0, 2) + "0 1\n", NManip::HistoMake).find("! weight file is not a data file\n"),
        std::string::npos);
    EXPECT_EQ(count(), 2u);
}

TEST_F(ManipFil, MhmRefusesGridsItCannotUse)
{
    // The first two dialogues yield a grid without points. The last two yield one whose points all
    // lie at 5, so its width is zero, which matters only in modes 2 and 3 because they divide by
    // it.
    const struct {
        const char* what;
        std::string typed;
        const char* printed;
    } cases[] = {
        {"no points", "3\nq\n", "! histogram grid has no points\n"},
        {"dialogue failed", "1\n0\n0 0\n", "! histogram grid has no points\n"},
        {"one point and dx", "0\n1 5\n2\n", "! histogram bin width is zero\n"},
        {"equal ends and dx", "0\n3 5\n3\n", "! histogram bin width is zero\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        files({values()});
        const std::string out = typed(c.typed, NManip::HistoMake);
        // The message must be the very end of the output, so no further question follows the
        // refusal.
        EXPECT_EQ(out.substr(out.size() - std::string(c.printed).size()), c.printed) << out;
        EXPECT_EQ(count(), 1u);
        EXPECT_EQ(sel(), std::vector<unsigned>{0});
    }
    // A single point without the division by dx counts everything.
    SetUp();
    files({values()});
    // All four values fall on the single point at 5, and mode 1 turns the count into 4 / 4 = 1.
    typed("0\n1 5\n1 -1\n", NManip::HistoMake);
    ASSERT_EQ(count(), 2u);
    EXPECT_EQ(D(1)->VS[0].y, std::vector<double>{1});
}

TEST_F(ManipFil, MhmCountsValuesThatAreNoNumbersNowhere)
{
    // In the first file only 0.2 and 1.9 count, and each is divided by 2, not by 4: a NaN does not
    // enter the total either. The three values reported are two from this file and one from the
    // next.
    files({values({NaN, 0.2, NaN, 1.9}), values({NaN})});
    const std::string out = typed(lin_grid(3, 0, 2) + "1 -1\n", NManip::HistoMake);
    // The second file has no weight left: the command ends there.
    EXPECT_NE(out.find("sum of weights <= 0\n! 3 values that are not numbers counted nowhere\n"),
              std::string::npos)
        << out;
    ASSERT_EQ(count(), 3u);
    EXPECT_EQ(D(2)->VS[0].y, (std::vector<double>{0.5, 0, 0.5}));
}

TEST_F(ManipFil, MhmWithoutDataShowsAnEmptyRange)
{
    // With no file online the dialogue still runs to its end, the range falls back to 0 to 0, and
    // nothing is created.
    const std::string out = typed(lin_grid(3, 0, 2) + "1 -1\n", NManip::HistoMake);
    EXPECT_NE(out.find("Input y data range from 0 to 0\n"), std::string::npos) << out;
    EXPECT_EQ(count(), 0u);
}

// An explicit grid: the counts land where CGrid::pos_force puts each value,
// for ascending grids (with equal neighbours) and for one that is not.
TEST_F(ManipFil, MhmOnExplicitGridsAgreesWithPosForce)
{
    std::mt19937 gen(16);
    // The values reach beyond both ends of the grid, which lies between 0 and 10, so the end
    // points must also take in what lies outside.
    std::uniform_real_distribution<double> u(-2, 12);
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "not ascending");
        SetUp();
        std::vector<double> g;
        // The ascending grid runs 0, 0.3, 0.6, 0.9, 1, 1.3 and so on, with steps of uneven width.
        // The other one jumps about: 0, 7.3, 4.6, 1.9, 9.2.
        for (int i = 0; i < 40; ++i)
            g.push_back(ascending ? i / 4 * 1.0 + (i % 4) * 0.3 : std::fmod(i * 7.3, 10.0));
        std::vector<double> y(2000);
        for (double& v : y)
            v = u(gen);
        y[0] = g[5];              // exactly on a point
        y[1] = (g[5] + g[6]) / 2; // on a midpoint
        files({values(y)});
        std::string input = "3\n";
        for (double v : g) {
            char buf[40];
            // The digits must bring back the very same doubles, or the grid typed in would differ
            // from G and values near a midpoint could land elsewhere.
            std::snprintf(buf, sizeof buf, "%.17g\n", v);
            input += buf;
        }
        // The q ends the list of points. Mode 0 without weights leaves plain counts, which are
        // whole numbers and can be compared exactly.
        input += "q\n0 -1\n";
        typed(input, NManip::HistoMake);
        ASSERT_EQ(count(), 2u);
        const CGrid G(g);
        std::vector<double> want(g.size(), 0.0);
        for (double v : y)
            want[G.pos_force(v)] += 1;
        EXPECT_EQ(D(1)->VS[0].y, want);
    }
}

} // namespace
