// Tests of scans.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "scan.h"
#include "support/capture.h"

namespace {

// Feeds the points one at a time through push_back, so the kind of the x grid is the one that
// growing a scan yields. The z values are set afterwards as a whole and need not match the points
// in number; with no points at all the result is a scan that has z alone, as the sorting test uses
// it.
CScan points(const std::vector<std::pair<double, double>>& xy, std::vector<double> z = {})
{
    CScan s;
    for (auto [x, y] : xy)
        s.push_back(x, y);
    s.z = std::move(z);
    return s;
}

TEST(ScanTest, BuildAndErase)
{
    // The x values 0, 1, 2 keep one step, so the grid stays linear while it grows.
    CScan s = points({{0, 1}, {1, 1}, {2, 1}}, {300});
    EXPECT_EQ(s.x.kind, CGrid::_LIN);
    EXPECT_EQ(s.size(), 3u);
    // A point off the step turns the grid explicit; x and y stay in step.
    const CScan off = points({{0, 1}, {1, 2}, {5, 9}}, {7});
    EXPECT_EQ(off.x.kind, CGrid::_VEC);
    ASSERT_EQ(off.size(), 3u);
    EXPECT_EQ(off.x[2], 5);
    EXPECT_EQ(off.y, (std::vector<double>{1, 2, 9}));
    // The bounds are half-open: erase(1, 2) takes out index 1 alone, which leaves x = 0 and 2 with
    // their y. The z value belongs to the scan as a whole and survives.
    s.erase(1, 2);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s.x[0], 0);
    EXPECT_EQ(s.x[1], 2);
    EXPECT_EQ(s.y, (std::vector<double>{1, 1}));
    EXPECT_EQ(s.z, std::vector<double>{300});

    // Bounds beyond the scan are cut to it, on x and y alike.
    s.erase(1, 99);
    EXPECT_EQ(s.size(), 1u);
    EXPECT_EQ(s.y, std::vector<double>{1});

    s.Clear();
    EXPECT_EQ(s.x.kind, CGrid::_NOGRID);
    EXPECT_EQ(s.size(), 0u);
    EXPECT_TRUE(s.z.empty());
}

TEST(ScanTest, ConstructorChecksLengths)
{
    // Three grid points need three y values; z may have another length, here two.
    const CScan ok(CGrid(3, 0.0, 1.0), {4, 5, 6}, {1, 2});
    EXPECT_EQ(ok.size(), 3u);
    EXPECT_EQ(ok.z, (std::vector<double>{1, 2}));

    // The capture has to exist before the faulty scan is built, because the constructor itself
    // prints the message. With 3 x against 2 y the scan is left empty, and the z that was passed
    // is dropped too.
    support::Captured cap;
    const CScan bad(CGrid(3, 0.0, 1.0), {4, 5}, {1});
    EXPECT_EQ(cap.out(), "CScan::Make/ incompatible input vectors\n");
    EXPECT_EQ(bad.x.kind, CGrid::_NOGRID);
    EXPECT_TRUE(bad.y.empty());
    EXPECT_TRUE(bad.z.empty());
}

TEST(ScanTest, SizeReportsDisagreement)
{
    CScan s;
    // Setting x and y directly goes round push_back, which would keep them equal in length. size()
    // then prints both lengths and answers 0, so a loop over the scan does nothing.
    s.x = CGrid(9, 0.0, 1.0);
    s.y.assign(10, 1.0);
    support::Captured cap;
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(cap.out(), "PROG ERR scan::size #x [9] <> #y [10]\n");
}

TEST(ScanTest, YRange)
{
    const CScan s = points({{0, 5}, {1, -2}, {2, 7}});
    // With log set, y values of zero or below are left out, so the lower end becomes 5 instead of
    // -2. The string "-" stands for an empty range.
    struct Case {
        CRange xsub;
        bool log;
        std::string range;
        const char* msg;
    } cases[] = {
        {CRange(), false, "(-2 7)", ""},
        {CRange(), true, "(5 7)", ""},
        {CRange(1.5, 3), false, "(7 7)", ""},
        {CRange(0, 1), false, "(-2 5)", ""},
        {CRange(0.5, 1.5), true, "-", ""}, // only y <= 0 in the window
        {CRange(4, 5), false, "-", "no x in subrange\n"},
        {CRange(4, 5), true, "-", "no x in subrange\n"},
        {CRange(2), false, "-", "no x in subrange\n"},
        {CRange(4, 0, 1), false, "(-2 -2)", ""}, // open lower end: x = 0 is outside
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps the message of one from showing up in the next. The
        // message tells two empty results apart: no x in the window is reported, while a window
        // whose y are all unfit for a log scale stays silent.
        support::Captured cap;
        const CRange r = s.get_yrange(c.xsub, c.log);
        EXPECT_EQ(cap.out(), c.msg) << c.xsub.str() << " " << c.log;
        EXPECT_EQ(r.str(), c.range) << c.xsub.str() << " " << c.log;
    }
    // The overload without a window takes the whole scan. In the second scan y = 0 is dropped
    // along with -1, since zero has no logarithm.
    EXPECT_EQ(s.get_yrange(false).str(), "(-2 7)");
    EXPECT_EQ(points({{0, -1}, {1, 0}}).get_yrange(true).str(), "-");

    support::Captured cap;
    EXPECT_EQ(CScan().get_yrange(false).str(), "-");
    EXPECT_EQ(cap.out(), "no x in subrange\n");
}

TEST(ScanTest, XRange)
{
    // The range runs from the smallest to the largest x whatever the order of the points, and log
    // leaves out x <= 0: of -1, 2, 3 it keeps (2 3), and of -3, 0 nothing.
    struct Case {
        CScan s;
        bool log;
        std::string range;
    } cases[] = {
        {points({{3, 0}, {1, 0}, {2, 0}}), false, "(1 3)"},
        {points({{-1, 0}, {2, 0}, {3, 0}}), true, "(2 3)"},
        {points({{-3, 0}, {0, 0}}), true, "-"},
        {points({{5, 0}, {4, 0}, {3, 0}}), false, "(3 5)"}, // downward linear grid
        {points({{7, 0}}), false, "(7 7)"},
        {CScan(), false, "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.s.get_xrange(c.log).str(), c.range) << c.s.x.str();
}

TEST(ScanTest, SortByZ)
{
    // The leading z decides: a precedes b because 1 < 2, although the second values are 5 and 0.
    // Scans a and d tie although d has no second value, so neither may come before the other.
    const CScan a = points({}, {1, 5});
    const CScan b = points({}, {2, 0});
    const CScan c = points({}, {1, 5});
    const CScan d = points({}, {1});
    const CScan n = points({}, {NAN, 0});
    EXPECT_TRUE(CScanSortByZ(a, b));
    EXPECT_FALSE(CScanSortByZ(b, a));
    EXPECT_FALSE(CScanSortByZ(a, c));
    EXPECT_FALSE(CScanSortByZ(c, a));
    EXPECT_FALSE(CScanSortByZ(a, d));
    EXPECT_FALSE(CScanSortByZ(d, a));
    // A NaN comes after every number and ties with another NaN.
    EXPECT_TRUE(CScanSortByZ(b, n));
    EXPECT_FALSE(CScanSortByZ(n, b));
    EXPECT_FALSE(CScanSortByZ(n, n));

    // Sorting with NaNs among the values stays well defined.
    std::vector<CScan> v;
    // Ten values with three NaNs, repeated five times, give 50 scans: 35 numbers and 15 NaNs. A
    // plain < would make NaN equal to each number, which breaks the strict weak ordering that
    // std::sort requires and makes its behaviour undefined.
    const double zs[] = {3, NAN, 1, 2, NAN, 0, 5, NAN, 4, 1};
    for (int rep = 0; rep < 5; ++rep)
        for (double z : zs)
            v.push_back(points({}, {z}));
    std::sort(v.begin(), v.end(), CScanSortByZ);
    std::vector<double> got;
    for (const CScan& s : v)
        got.push_back(s.z[0]);
    // The last 15 places being all NaN also proves that none is left among the first 35, where
    // is_sorted by itself could overlook one.
    EXPECT_TRUE(std::is_sorted(got.begin(), got.begin() + 35));
    EXPECT_TRUE(std::all_of(got.begin() + 35, got.end(), [](double z) { return std::isnan(z); }));
}

TEST(ScanTest, Info)
{
    // In a scan this short no point is skipped, and the closing line repeats the last point, hence
    // index 2 twice.
    EXPECT_EQ(support::Capture([] {
                  points({{0, 1}, {1, 2}, {2, 4}}).Info();
              }).out,
              "This scan contains 3 entries\n"
              "    0       0.000000       1.000000\n"
              "    1       1.000000       2.000000\n"
              "    2       2.000000       4.000000\n"
              "    2       2.000000       4.000000\n");

    CScan big;
    for (int i = 0; i < 40; ++i)
        big.push_back(i, 0);
    const std::string out = support::Capture([&] { big.Info(); }).out;
    // every second point (40/16 = 2), then the last one
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + 20 + 1);
    EXPECT_NE(out.find("   38      38.000000"), std::string::npos);
    EXPECT_NE(out.find("   39      39.000000"), std::string::npos);
    // The blank after 37 ties the search to the index column, so the x value 37.000000 could not
    // match it.
    EXPECT_EQ(out.find("   37 "), std::string::npos);
}

} // namespace
