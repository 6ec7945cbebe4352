// Point manipulations (mpd, mpdb, mpa, mpq, mpb, mpo) and the weighted
// grouping mpgw: what the new files hold, the messages, the remembered
// answers, and which answers and files end or quit a command.
#include <gtest/gtest.h>

#include <gsl/gsl_sort.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "coord.h"
#include "manip.h"
#include "support/fixture.h"
#include "support/random.h"

namespace {

using V = std::vector<double>;

using ManipPts = support::OnlineFiles;

// One scan of the given x and y values, its grid built point by point
// (linear while the x values are equidistant).
COld scan_file(const V& x, const V& y)
{
    // MakeData supplies a grid of its own, which is thrown away and refilled one value at a time,
    // so that the grid itself settles whether it stays linear.
    COld f = support::MakeData({.name = "p", .ys = {y}});
    f.VS[0].x.clear();
    for (double v : x)
        f.VS[0].x.push_back(v);
    return f;
}

// ---------------------------------------------------------------------- mpd

TEST_F(ManipPts, MpdKeepsOrDeletesByNumberXOrY)
{
    // Two scans of ten points: x 0..9, y 10 j + i.
    struct Case {
        // The odd options delete and the even ones keep. Options 1 and 2 go by point number, 3 and
        // 4 by x, 5 and 6 by y.
        const char* input; // option and list or range
        V y0, y1;          // y values left in scans 0 and 1 (empty: scan dropped)
        unsigned scans;
    };
    // Ranges include both ends: deleting x from 2 to 8 leaves 0, 1 and 9. In a list, a number
    // given twice counts once and one beyond the scan, such as 99, does no harm. The star stands
    // for a range without limits, so option 4 keeps all ten points.
    const Case cases[] = {
        {"2\n0-4\n", {0, 1, 2, 3, 4}, {10, 11, 12, 13, 14}, 2},
        {"1\n0-4\n", {5, 6, 7, 8, 9}, {15, 16, 17, 18, 19}, 2},
        {"1\n3,3,99\n", {0, 1, 2, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 14, 15, 16, 17, 18, 19}, 2},
        {"4\n*\n", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 2},
        {"3\n2 8\n", {0, 1, 9}, {10, 11, 19}, 2},
        {"6\n5 12\n", {5, 6, 7, 8, 9}, {10, 11, 12}, 2},
        // every point of scan 0 goes: the scan is dropped
        {"5\n0 9\n", {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        SetUp();
        add_loaded(support::MakeData({.name = "a", .scans = 2, .points = 10, .z = {CCoord("T", "K")}}));
        typed(c.input, NManip::PtsDelete);
        ASSERT_EQ(count(), 2u);
        const COld* out = D(1);
        ASSERT_EQ(out->nScan(), c.scans);
        EXPECT_EQ(out->VS[0].y, c.y0);
        // When scan 0 is dropped the old scan 1 moves up to index 0, and there is no second scan
        // to compare.
        if (c.scans == 2) {
            EXPECT_EQ(out->VS[1].y, c.y1);
        }
        // x follows its y; z values stay with their scans.
        for (const CScan& s : out->VS) {
            const V x = xs(s);
            // As y is 10 j + i, z is j and x is i, subtracting 10 z from y must give x again. This
            // holds for any scan that survives, whatever its new index, and fails if points, grid
            // or z values get out of step.
            for (unsigned i = 0; i < x.size(); ++i)
                EXPECT_EQ(s.y[i] - 10 * s.z[0], x[i]);
        }
        EXPECT_EQ(out->lDoc.back(), "delete points ...");
        EXPECT_FALSE(out->as_on_disk);
        EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{1});
        // The command works on a copy, so the input keeps its ten points.
        EXPECT_EQ(D(0)->VS[0].y.size(), 10u);
    }
}

TEST_F(ManipPts, MpdRebuiltGridsStayLinearWhileEquidistant)
{
    add_loaded(support::MakeData({.name = "a", .points = 10}));
    // Points 2 to 6 are still evenly spaced, so the grid stays linear. Taking out point 4 in the
    // second run leaves a step of 2 between 3 and 5, and the grid has to list its points.
    typed("2\n2-6\n", NManip::PtsDelete);
    EXPECT_EQ(D(1)->VS[0].x.kind, CGrid::_LIN);
    EXPECT_EQ(xs(D(1)->VS[0]), (V{2, 3, 4, 5, 6}));
    // The first run left its result selected, so the original is selected again to start from ten
    // points.
    select("0");
    typed("1\n4\n", NManip::PtsDelete);
    EXPECT_EQ(D(2)->VS[0].x.kind, CGrid::_VEC);
    EXPECT_EQ(xs(D(2)->VS[0]), (V{0, 1, 2, 3, 5, 6, 7, 8, 9}));
}

TEST_F(ManipPts, MpdFileWithoutPointsLeftIsNotAddedAndTheNextFollows)
{
    // The y values of a are 0, 1, 2 and fall within the range 0 to 10, so all go. Those of b start
    // at 100 and all stay.
    add_loaded(support::MakeData({.name = "a", .points = 3}));
    add_loaded(support::MakeData(
        {.name = "b", .points = 3, .yf = [](unsigned, unsigned i, double) { return 100.0 + i; }}));
    const std::string out = typed("5\n0 10\n", NManip::PtsDelete);
    EXPECT_NE(out.find("no data point left\n"), std::string::npos);
    // Two inputs and one result: b is still processed after a came out empty, and its result
    // becomes the selection.
    ASSERT_EQ(count(), 3u);
    EXPECT_EQ(D(2)->name, "b");
    EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{2});
}

TEST_F(ManipPts, MpdOptionHasNoDefaultFirstAndZeroQuits)
{
    add_loaded(support::MakeData({.name = "a", .points = 3}));
    // Without a remembered option the empty answer is not accepted and the question is put again.
    // The 0 then quits, with the selection left alone.
    const std::string out = typed("\n0\n", NManip::PtsDelete);
    EXPECT_NE(out.find("Option no default available"), std::string::npos);
    EXPECT_EQ(count(), 1u);
    EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{0});
    // The 0 that quits is remembered too, so the next question offers it as the default.
    EXPECT_EQ(NManip::pts_answers.mOpt, 0);
    EXPECT_NE(typed("0\n", NManip::PtsDelete).find("Option [0] ? "), std::string::npos);
    // The list and the range are remembered apart.
    typed("2\n1\n", NManip::PtsDelete);
    typed("4\n0 1\n", NManip::PtsDelete);
    // The range answered in between has not replaced the list, and the list now answered has not
    // replaced the range.
    EXPECT_NE(typed("2\n\n", NManip::PtsDelete).find("Which points [1] ? "), std::string::npos);
    EXPECT_NE(typed("4\n\n", NManip::PtsDelete).find("Which range [(0 1)] ? "), std::string::npos);
}

// --------------------------------------------------------------------- mpdb

TEST_F(ManipPts, MpdbKeepsEquidistantBlocks)
{
    // One file of one scan per case. The whole printed text is compared, so the messages have to
    // be complete and in order.
    struct Case {
        const char* block;
        V x;              // input x; y = 10 x
        V kept;           // x left ({}: "no data point left")
        const char* says; // what it prints
        bool linear;      // the output grid
    };
    // A block that meets a wrong step is given up to the point before that step, and the next
    // block starts behind it. With blocks of 3 and x 0, 1, 2, 3, 4, 6, 7, 8 the first block is
    // good, 3 and 4 go because of the step to 6, and 6, 7, 8 form the second. Points left over
    // that cannot fill a block are the overhang: ten points in blocks of 4 leave 8 and 9. A block
    // of 1 has no step to test and keeps everything.
    const Case cases[] = {
        {"3\n", {0, 1, 2, 3, 4, 6, 7, 8}, {0, 1, 2, 6, 7, 8}, "unselect 3 to 4\n", false},
        {"4\n", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7}, "overhang 8 to 9\n", true},
        {"11\n", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, "overhang 0 to 9\nno data point left\n", false},
        {"1\n", {0, 1, 5, 6}, {0, 1, 5, 6}, "", false},
        // the first step counts for the whole scan; 1e-6 is absolute
        {"3\n", {0, 0.5, 1.5, 2, 2.5}, {1.5, 2, 2.5}, "unselect 0 to 1\n", false},
        // only steps within a block count
        {"2\n", {0, 0.5, 1.5, 2, 2.5}, {0, 0.5, 1.5, 2}, "overhang 4 to 4\n", false},
        // the tolerance is absolute, not relative to the step
        {"4\n", {0, 1e-9, 3e-7, 4e-7}, {0, 1e-9, 3e-7, 4e-7}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        SetUp();
        V y;
        for (double x : c.x)
            y.push_back(10 * x);
        add_loaded(scan_file(c.x, y));
        const std::string out = typed(c.block, NManip::PtsRetainEqui);
        // SetUp has also reset the remembered block size, so each case is offered the default of
        // 1.
        EXPECT_EQ(out, "Block size [1] ? " + std::string(c.says));
        if (c.kept.empty()) {
            EXPECT_EQ(count(), 1u);
            continue;
        }
        ASSERT_EQ(count(), 2u);
        const CScan& s = D(1)->VS[0];
        const V x = xs(s);
        ASSERT_EQ(x.size(), c.kept.size());
        ASSERT_EQ(s.y.size(), c.kept.size());
        for (unsigned i = 0; i < x.size(); ++i) {
            EXPECT_DOUBLE_EQ(x[i], c.kept[i]);
            EXPECT_DOUBLE_EQ(s.y[i], 10 * c.kept[i]);
        }
        // The kept points give a linear grid only where no gap remains between the blocks, as
        // after cutting the overhang from an even scan.
        EXPECT_EQ(s.x.kind == CGrid::_LIN, c.linear);
        EXPECT_EQ(D(1)->lDoc.back(), "delete points unless x is equidistant...");
    }
}

TEST_F(ManipPts, MpdbToleranceIsAbsolute)
{
    // A step 5e-4 short of 1000 passes the grid's own relative test, not
    // the block test.
    add_loaded(support::MakeData({.name = "a",
                                  .grid = CGrid(V{0, 1000, 2000, 2999.9995}),
                                  .yf = [](unsigned, unsigned i, double) { return double(i); }}));
    // The last step is 999.9995 instead of 1000. The difference of 5e-4 is only 5e-7 of the step
    // but well above the absolute 1e-6, so point 2 is given up and point 3 remains alone, too few
    // for a block of 2.
    EXPECT_EQ(typed("2\n", NManip::PtsRetainEqui), "Block size [1] ? unselect 2 to 2\noverhang 3 to 3\n");
    EXPECT_EQ(xs(D(1)->VS[0]), (V{0, 1000}));
    EXPECT_EQ(D(1)->VS[0].y, (V{0, 1}));
}

TEST_F(ManipPts, MpdbBlockBelowOneQuits)
{
    add_loaded(support::MakeData({.name = "a", .points = 4}));
    for (const char* b : {"0\n", "-3\n"}) {
        SCOPED_TRACE(b);
        EXPECT_EQ(typed(b, NManip::PtsRetainEqui).find("unselect"), std::string::npos);
        EXPECT_EQ(count(), 1u);
        EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{0});
    }
    // An answer that quits is still kept as the next default, even when it is negative.
    EXPECT_EQ(NManip::pts_answers.nblock, -3);
}

TEST_F(ManipPts, MpdbEndsAtAScanOfFewerThanTwoPoints)
{
    add_loaded(support::MakeData({.name = "a", .points = 4}));
    // The second scan of b has a single point, hence no step to compare the others with.
    add_loaded(support::MakeData({.name = "b", .each = {4, 1}}));
    add_loaded(support::MakeData({.name = "c", .points = 4}));
    const std::string out = typed("2\n", NManip::PtsRetainEqui);
    EXPECT_NE(out.find("!!! not enough data points\n"), std::string::npos);
    // Three inputs and the result of a, which was finished before b failed. File c would have been
    // fit, but is no longer reached.
    ASSERT_EQ(count(), 4u);
    EXPECT_EQ(D(3)->name, "a");
    EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{3});
}

// ---------------------------------------------------------------- mpa, mpq

TEST_F(ManipPts, MpaAveragesGroupsOfPoints)
{
    struct Case {
        const char* groups;
        V x, y; // of the result; empty: refused
        const char* says;
    };
    // The numbers are where groups start, and a group runs to the next start or to the end of the
    // scan. For the five points of scan 1, "0,3" averages 0, 1, 2 to 1 and 3, 4 to 3.5. With a
    // step of 2 the last point stays alone. The order typed is of no importance, but without a
    // start at 0 the first points would belong to no group.
    const Case cases[] = {
        {"0,3", {1, 3.5}, {11, 13.5}, ""},
        {"0-*", {0, 1, 2, 3, 4}, {10, 11, 12, 13, 14}, ""},
        {"0-*.2", {0.5, 2.5, 4}, {10.5, 12.5, 14}, ""},
        {"4,0", {1.5, 4}, {11.5, 14}, ""},
        {"3", {}, {}, "Group must start at 0\n"},
        {"-", {}, {}, "Group must start at 0\n"},
        {"0,7", {}, {}, "File 0, scan 1: invalid group\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        SetUp();
        // scan 0: 8 points, scan 1: 5 points; y = 10 j + i
        add_loaded(support::MakeData({.name = "a", .each = {8, 5}, .yf = [](unsigned j, unsigned i, double) {
                                          return j == 0 ? 0.0 : 10.0 + i;
                                      }}));
        select("0");
        if (std::string(c.groups) == "0,7") {
            // The list passes the question and fails only at the second scan. The file is then not
            // added, although its first scan could be averaged.
            const std::string out = typed("0,7\n", NManip::PtsAvge);
            EXPECT_NE(out.find("! invalid input: list value [7] out of bounds (0,5( \n"), std::string::npos);
            EXPECT_NE(out.find(c.says), std::string::npos);
            EXPECT_EQ(count(), 1u);
            continue;
        }
        const std::string out = typed(std::string(c.groups) + "\n", NManip::PtsAvge);
        if (c.x.empty()) {
            EXPECT_NE(out.find(c.says), std::string::npos);
            EXPECT_EQ(count(), 1u);
            // A refused list leaves nothing selected.
            EXPECT_TRUE(NOlm::FSel.V.empty());
            continue;
        }
        ASSERT_EQ(count(), 2u);
        EXPECT_EQ(xs(D(1)->VS[1]), c.x);
        EXPECT_EQ(D(1)->VS[1].y, c.y);
        EXPECT_EQ(D(1)->lDoc.back(), "average points at " + std::string(c.groups));
    }
}

TEST_F(ManipPts, MpaGroupsAreAskedOnceAndRemembered)
{
    add_loaded(support::MakeData({.name = "a", .points = 4}));
    // There is no default at first, so the empty answer is refused and the 0 is read next. From
    // then on it is remembered, and an empty answer will do.
    const std::string first = typed("\n0\n", NManip::PtsAvge);
    EXPECT_NE(first.find("Start groups at points no default available"), std::string::npos);
    EXPECT_NE(typed("\n", NManip::PtsAvge).find("Start groups at points [0] ? "), std::string::npos);
    // One group of all points.
    EXPECT_EQ(D(2)->VS[0].y, V{1.5});
}

TEST_F(ManipPts, MpqMergesOnlyConsecutiveEqualX)
{
    // The first two points give (2 + 4) / 2 = 3, the 6 stays alone, and the last three give (8 + 1
    // + 3) / 3 = 4. The later points at x = 1 do not join the earlier ones, so x = 1 appears twice
    // in the result.
    add_loaded(scan_file({1, 1, 2, 1, 1, 1}, {2, 4, 6, 8, 1, 3}));
    typed("", NManip::PtsAvgeEq);
    ASSERT_EQ(count(), 2u);
    EXPECT_EQ(xs(D(1)->VS[0]), (V{1, 2, 1}));
    EXPECT_EQ(D(1)->VS[0].y, (V{3, 6, 4}));
    EXPECT_EQ(D(1)->lDoc.back(), "average points when x equal");
}

// ---------------------------------------------------------------------- mpb

TEST_F(ManipPts, MpbCutsScansIntoSubscans)
{
    add_loaded(support::MakeData({.name = "a",
                                  .x = CCoord("E", "meV"),
                                  .scans = 2,
                                  .points = 8,
                                  .z = {CCoord("T", "K")},
                                  .zs = {{10}, {20}}}));
    // Each number starts a subscan that ends before the next number: 2 to 4, then nothing between
    // 5 and 5, then 5 to 7. Points 0 and 1 lie before the first start and are left out.
    const std::string out = typed("2,5,5\n", NManip::PtsBreak);
    EXPECT_EQ(out, "Subscans start at entry numbers [-] ? ");
    ASSERT_EQ(count(), 2u);
    const COld* f = D(1);
    ASSERT_EQ(f->nZ(), 2u);
    // The new z coordinate is named after x and takes its unit, since its values are the x values
    // at which the subscans start.
    EXPECT_EQ(f->ZCo[1], CCoord("E_break", "meV"));
    EXPECT_EQ(f->lDoc.back(), "break scans at 2,5,5");
    // Two scans with three entries each make six, the empty ones included. They are ordered by old
    // scan first, so index 5 is the last part of the second scan.
    ASSERT_EQ(f->nScan(), 6u);
    EXPECT_EQ(xs(f->VS[0]), (V{2, 3, 4}));
    EXPECT_EQ(f->VS[0].z, (V{10, 2}));
    EXPECT_TRUE(f->VS[1].y.empty()); // the repeated entry
    // An empty subscan has no first point to take x from, and its new z value is 0.
    EXPECT_EQ(f->VS[1].z, (V{10, 0}));
    EXPECT_EQ(xs(f->VS[2]), (V{5, 6, 7}));
    EXPECT_EQ(f->VS[2].z, (V{10, 5}));
    EXPECT_EQ(f->VS[5].y, (V{15, 16, 17}));
    EXPECT_EQ(f->VS[5].z, (V{20, 5}));
}

TEST_F(ManipPts, MpbRefusals)
{
    struct Case {
        std::vector<unsigned> each; // points per scan
        const char* input;
        const char* says;
        // Two means that the list was refused or quit before any file was done. Three means that
        // the result for file 0 was already added when a scan of file 1 failed.
        unsigned files; // online files afterwards
    };
    // File 0 has one scan of 8 points, file 1 the scans given; both are
    // selected, so the list is asked within 0..7.
    const Case cases[] = {
        {{8}, "5,2\n", "!! invalid break 2 < 5\n", 2},
        // an empty list quits
        {{8}, "-\n", "Subscans start at entry numbers [-] ? ", 2},
        // an empty scan has no points to start at
        {{8, 0}, "2\n", "!! invalid limits\n", 3},
        {{8, 3},
         "5\n",
         "! invalid input: in list [5] list value [5] out of bounds (0 2) \n!! invalid limits\n",
         3},
        {{8, 3}, "6-*\n", "!! invalid limits\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        SetUp();
        add_loaded(support::MakeData({.name = "long", .points = 8}));
        add_loaded(support::MakeData({.name = "a", .each = c.each}));
        const std::string out = typed(c.input, NManip::PtsBreak);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(count(), c.files);
    }
}

TEST_F(ManipPts, MpbWithoutCommonLengthReadsOnlyTheEmptyList)
{
    // The scans have 4 and 5 points, so there is no single length to set limits for the list. The
    // command then ends as if it had been quit: nothing is added and the selection stays.
    add_loaded(support::MakeData({.name = "a", .each = {4, 5}}));
    const std::string out = typed("2\n", NManip::PtsBreak);
    EXPECT_NE(out.find("with invalid limits"), std::string::npos);
    EXPECT_EQ(count(), 1u);
    EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{0});
}

// ---------------------------------------------------------------------- mpo

TEST_F(ManipPts, MpoSortsPointsByTheExpression)
{
    add_loaded(scan_file({0, 1, 2}, {3, 1, 2}));
    typed("y\n", NManip::PtsSort);
    ASSERT_EQ(count(), 2u);
    const CScan& s = D(1)->VS[0];
    EXPECT_EQ(s.x.kind, CGrid::_VEC);
    // The y values 3, 1, 2 in rising order come from points 1, 2, 0, and x has to follow in that
    // same order. The grid lists its points, so they are read straight from v.
    EXPECT_EQ(s.x.v, (V{1, 2, 0}));
    EXPECT_EQ(s.y, (V{1, 2, 3}));
    EXPECT_EQ(D(1)->lDoc.back(), "mpo according to y");
    select("0");
    // Sorting by -x reverses the scan, which is how a descending order is reached.
    typed("-x\n", NManip::PtsSort);
    EXPECT_EQ(D(2)->VS[0].x.v, (V{2, 1, 0}));
}

TEST_F(ManipPts, MpoQuitsAndEnds)
{
    add_loaded(scan_file({0, 1, 2}, {3, 1, 2}));
    add_loaded(scan_file({0, 1}, {3, 1}));
    // Neither quitting nor an expression that cannot be parsed touches the selection, so the next
    // command still finds both files.
    EXPECT_EQ(typed("\\\n", NManip::PtsSort), "Sort points according to ");
    EXPECT_NE(typed("y+(\n", NManip::PtsSort).find("! invalid expression\n"), std::string::npos);
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(NOlm::FSel.V, (std::vector<unsigned>{0, 1}));
    // point 2 exists in the first file only: the second ends the command
    const std::string out = typed("y[k,j,2]\n", NManip::PtsSort);
    EXPECT_NE(out.find("out of range"), std::string::npos);
    // The first file was finished and added before the second failed, and it alone is selected.
    EXPECT_EQ(count(), 3u);
    EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{2});
}

// The sort of mpo, mso and mpgw is gsl_sort_index's: the same permutation
// on values of every kind, ties, NaN and signed zeros included.
TEST(SortIndex, GivesThePermutationOfGslSortIndex)
{
    // A fixed seed makes each run draw the same values, so a failing round can be reproduced from
    // the message.
    support::Rng rng(15);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double specials[] = {0.0, -0.0, 1e-300, -1e300, inf, -inf, 5e-324};
    for (unsigned round = 0; round < 400; ++round) {
        // The first 200 rounds use short vectors and the rest long ones, so both small and large
        // inputs are covered.
        const unsigned n = rng.below(round < 200 ? 70 : 3000);
        const unsigned kind = rng.below(4); // continuous, small integers, specials, NaN
        V v(n);
        for (double& x : v) {
            x = (static_cast<double>(rng.below(2000001)) - 1e6) * 1.37e-3 * (1 + rng.below(1000));
            if (kind == 1)
                x = rng.below(20);
            else if (kind == 2 && rng.chance(20))
                x = rng.pick(specials);
            else if (kind == 3 && rng.chance(2))
                x = nan;
        }
        std::vector<std::size_t> want(n);
        // A vector may be empty, and then there is no data to hand to GSL. The expected
        // permutation is empty too.
        if (n > 0)
            gsl_sort_index(want.data(), v.data(), 1, n);
        ASSERT_EQ(NManip::SortIndex(v), want) << "round " << round << ", " << n << " values of kind " << kind;
    }
}

TEST_F(ManipPts, MpoWithOverwriteAppendsToTheSelection)
{
    add_loaded(scan_file({0, 1, 2}, {3, 1, 2}));
    // The flag does not make mpo write over its input. It only decides that the result joins the
    // selection instead of replacing it.
    NOlm::overwrite = true;
    typed("y\n", NManip::PtsSort);
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(NOlm::FSel.V, (std::vector<unsigned>{0, 1}));
    EXPECT_EQ(D(0)->VS[0].y, (V{3, 1, 2}));
    EXPECT_TRUE(D(0)->as_on_disk);
}

TEST_F(ManipPts, PointCommandsIgnoreTheOverwriteFlag)
{
    add_loaded(support::MakeData({.name = "a", .points = 4}));
    NOlm::overwrite = true;
    typed("", NManip::PtsAvgeEq);
    EXPECT_EQ(count(), 2u);
    // Here, in contrast to mpo, the result replaces the selection even with the flag set.
    EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{1});
    EXPECT_TRUE(D(0)->as_on_disk);
}

// --------------------------------------------------------------------- mpgw

// A file of one record per scan: key, weight, quantities; z values per scan.
COld records(const std::vector<V>& recs, std::vector<CCoord> z, std::vector<V> zs)
{
    // Within a scan y[0] is the key to sort by, y[1] the weight, and everything from y[2] on a
    // quantity to average.
    return support::MakeData({.name = "r", .y = CCoord("v", "u"), .ys = recs, .z = z, .zs = zs});
}

TEST_F(ManipPts, MpgwGroupsRecordsByWeight)
{
    // keys 5 1 4 2 6 3, weight 1, one quantity 10 key + (key odd)
    std::vector<V> recs;
    // The keys come unsorted, so the command must order the records itself. The quantities are 11,
    // 20, 31, 40, 51, 60 for the keys 1 to 6.
    for (double key : {5, 1, 4, 2, 6, 3})
        recs.push_back({key, 1, 10 * key + std::fmod(key, 2)});
    add_loaded(records(recs, {CCoord("T", "K")}, {{1}, {2}, {3}, {4}, {5}, {6}}));
    typed("3\n", NManip::PtsGroupWeighted);
    ASSERT_EQ(count(), 3u);
    // Each input yields two files, the means first and then the standard deviations, and both end
    // up selected.
    EXPECT_EQ(NOlm::FSel.V, (std::vector<unsigned>{1, 2}));
    const COld* m = D(1);
    const COld* e = D(2);
    EXPECT_EQ(m->xco, CCoord("group", ""));
    EXPECT_EQ(m->yco, CCoord("v", "u"));
    EXPECT_EQ(e->yco, CCoord("stdv[v]", "u"));
    // The only z coordinate told the records apart. They are now averaged over, so it disappears.
    EXPECT_EQ(m->nZ(), 0u);
    EXPECT_EQ(m->lDoc.back(), "mpgw ng=3");
    EXPECT_EQ(e->lDoc.back(), "error bars of mpgw ng=3");
    EXPECT_EQ(e->lDoc.size(), 1u);
    ASSERT_EQ(m->nScan(), 1u);
    EXPECT_TRUE(m->VS[0].z.empty());
    // The total weight of 6 over 3 groups gives 2 each, hence the keys 1 and 2, 3 and 4, 5 and 6.
    // The first group has the mean key 1.5 and the mean quantity (11 + 20) / 2 = 15.5.
    EXPECT_EQ(xs(m->VS[0]), (V{1.5, 3.5, 5.5}));
    EXPECT_EQ(m->VS[0].y, (V{15.5, 35.5, 55.5}));
    // the population standard deviation of each pair, 4.5
    for (unsigned g = 0; g < 3; ++g)
        EXPECT_DOUBLE_EQ(e->VS[0].y[g], 4.5) << g;
}

TEST_F(ManipPts, MpgwPoolsAndQuantities)
{
    // z0 runs 0 0 0 1 1 1: two pools; two quantities y2, y3.
    std::vector<V> recs;
    std::vector<V> zs;
    for (unsigned j = 0; j < 6; ++j) {
        recs.push_back({double(j), 1, double(j), 100.0 + j});
        // The integer division gives 0 for the first three records and 1 for the rest. The second
        // z value differs in every record, yet does not split the pools.
        zs.push_back({double(j / 3), 7.0 + j});
    }
    add_loaded(records(recs, {CCoord("A", ""), CCoord("B", "")}, zs));
    typed("3\n", NManip::PtsGroupWeighted);
    const COld* m = D(1);
    ASSERT_EQ(m->nZ(), 2u);
    // The last z coordinate is averaged over, and its place is taken by the number of the
    // quantity, counted from 0.
    EXPECT_EQ(m->ZCo[1], CCoord("iy", ""));
    // Two pools with two quantities each. The quantity runs faster, so index 1 is the second
    // quantity of the first pool.
    ASSERT_EQ(m->nScan(), 4u);
    EXPECT_EQ(m->VS[0].z, (V{0, 0}));
    EXPECT_EQ(m->VS[1].z, (V{0, 1}));
    EXPECT_EQ(m->VS[2].z, (V{1, 0}));
    EXPECT_EQ(m->VS[3].z, (V{1, 1}));
    EXPECT_EQ(m->VS[1].y, (V{100, 101, 102}));
    EXPECT_EQ(m->VS[3].y, (V{103, 104, 105}));
    EXPECT_EQ(D(2)->nScan(), 4u);
}

TEST_F(ManipPts, MpgwSpreadsHeavyRecordsOverTheGroupsTheyReach)
{
    struct Case {
        V keys, weights;
        const char* ng;
        V x; // mean key per group
    };
    // Every group takes an equal share of the total weight, and a record crossing a border is
    // divided. In the first case the share is 1.5: the first group holds key 1 whole and key 2 by
    // half, (1 + 1) / 1.5 = 4/3. In the second it is 2: the weight of 5 fills two groups and
    // leaves 1 for the third, where key 2 makes the mean 1.5. In the last, key 1 with weight 9
    // fills four groups and half of the fifth.
    const Case cases[] = {
        // the second record goes half to each group
        {{1, 2, 3}, {1, 1, 1}, "2\n", {4.0 / 3, 8.0 / 3}},
        // group 1 gets 2 of the first record, group 2 its last 1: no group
        // gets a negative part
        {{1, 2, 3, 4}, {5, 1, 1, 1}, "4\n", {1, 1, 1.5, 3.5}},
        {{2, 1}, {1, 9}, "5\n", {1, 1, 1, 1, 1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ng);
        SetUp();
        std::vector<V> recs;
        std::vector<V> zs;
        for (unsigned r = 0; r < c.keys.size(); ++r) {
            recs.push_back({c.keys[r], c.weights[r], c.keys[r]});
            zs.push_back({double(r)});
        }
        add_loaded(records(recs, {CCoord("n", "")}, zs));
        typed(c.ng, NManip::PtsGroupWeighted);
        ASSERT_EQ(count(), 3u);
        const V x = xs(D(1)->VS[0]);
        ASSERT_EQ(x.size(), c.x.size());
        for (unsigned g = 0; g < x.size(); ++g) {
            EXPECT_DOUBLE_EQ(x[g], c.x[g]) << g;
            // This also catches a NaN, for which the comparison is false.
            EXPECT_GE(D(2)->VS[0].y[g], 0) << g;
        }
    }
}

TEST_F(ManipPts, MpgwVarianceOfEqualValuesIsZero)
{
    // 0.7 three times: the mean of the squares falls below the square of
    // the mean by rounding.
    std::vector<V> recs;
    // Both groups see only the value 0.7, whatever their share of the middle record.
    for (double key : {1, 2, 3})
        recs.push_back({key, 1, 0.7});
    add_loaded(records(recs, {CCoord("n", "")}, {{0}, {1}, {2}}));
    typed("2\n", NManip::PtsGroupWeighted);
    // The root of a tiny negative variance would be NaN and fail here, so the result has to be
    // exactly zero.
    for (double s : D(2)->VS[0].y)
        EXPECT_EQ(s, 0.0);
}

TEST_F(ManipPts, MpgwRefusals)
{
    struct Case {
        COld file;
        const char* says;
    };
    // A record needs at least key, weight and one quantity, and all records of a file must have
    // the same number of quantities. The last case has one quantity in the first record and none
    // in the second.
    const Case cases[] = {
        {support::MakeData({.name = "x", .scans = 0, .z = {CCoord("n", "")}}), "! file 1 has no scans\n"},
        {records({{1, 1, 1}}, {}, {}), "! file 1 has no z coordinate\n"},
        {records({{1, 1}, {2, 1}}, {CCoord("n", "")}, {{0}, {1}}), "ny<1\n"},
        {records({{1, 1, 1}, {2, 1}}, {CCoord("n", "")}, {{0}, {1}}), "ny not constant\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        SetUp();
        add_loaded(records({{1, 1, 5}, {2, 1, 6}}, {CCoord("n", "")}, {{0}, {1}}));
        add_loaded(c.file);
        // This file is as good as the first, so a command that carried on after the refusal would
        // show up in the count.
        add_loaded(records({{1, 1, 5}, {2, 1, 6}}, {CCoord("n", "")}, {{0}, {1}}));
        const std::string out = typed("2\n", NManip::PtsGroupWeighted);
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        // the first file's results stay, nothing after them
        EXPECT_EQ(count(), 5u);
        EXPECT_EQ(NOlm::FSel.V, (std::vector<unsigned>{3, 4}));
    }
}

TEST_F(ManipPts, MpgwAnswersAndSelection)
{
    add_loaded(records({{1, 1, 5}, {2, 1, 6}}, {CCoord("n", "")}, {{0}, {1}}));
    // The default of 40 groups is far more than the two records, which is allowed because records
    // are divided among groups.
    EXPECT_EQ(typed("\n", NManip::PtsGroupWeighted), "number of groups [40] ? ");
    EXPECT_EQ(count(), 3u);
    select("0");
    // A single group quits: nothing is added and the selection stays, but the 1 is remembered.
    typed("1\n", NManip::PtsGroupWeighted);
    EXPECT_EQ(count(), 3u);
    EXPECT_EQ(NOlm::FSel.V, std::vector<unsigned>{0});
    EXPECT_EQ(NManip::grp_answers.ng, 1);
    // With the overwrite flag the results join the selection.
    NOlm::overwrite = true;
    typed("2\n", NManip::PtsGroupWeighted);
    // Files 1 and 2 came from the first run, so the new pair has the numbers 3 and 4 and stands
    // behind the input that stays selected.
    EXPECT_EQ(NOlm::FSel.V, (std::vector<unsigned>{0, 3, 4}));
    // A count that would make files too big is refused.
    select("0");
    NOlm::overwrite = false;
    const std::string out = typed("2000000000\n", NManip::PtsGroupWeighted);
    EXPECT_NE(out.find("too many"), std::string::npos);
    // The refusal comes before either result file is added.
    EXPECT_EQ(count(), 5u);
}

} // namespace
