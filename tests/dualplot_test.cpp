// Tests of the plot channel: the axis dialogue, the settings, the filter and
// decimation of plotted scans, the PostScript text of frames and scans, the
// scratch file, and the pipe to gnuplot.
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "dualplot.h"
#include "edif.h"
#include "expr.h"
#include "func.h"
#include "olm.h"
#include "readln.h"
#include "support/disk.h"
#include "support/files.h"
#include "support/input.h"
#include "support/state.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

using support::Slurp;

// The read end of a pipe that stands in for gnuplot's.
class FakeGnuplot {
  public:
    // Makes a pipe and hands its write end to NPlot through gp_fifo, so that whatever the plot
    // code sends to gnuplot can be read back here. The object owns both ends while it lives.
    FakeGnuplot()
    {
        int fds[2];
        EXPECT_EQ(0, pipe(fds));
        rd = fds[0];
        // The write end must not block: the test that writes is often the one that reads
        // afterwards, and a blocking write into a full pipe would hang it.
        fcntl(fds[1], F_SETFL, O_NONBLOCK);
        NPlot::gp_fifo = fds[1];
    }
    // Either end may be closed already: CloseReader leaves rd at -1, and NPlot itself sets gp_fifo
    // to -1 when the reader is gone. Putting gp_fifo back to -1 keeps the next test from writing
    // to a closed descriptor.
    ~FakeGnuplot()
    {
        if (rd >= 0)
            close(rd);
        if (NPlot::gp_fifo >= 0)
            close(NPlot::gp_fifo);
        NPlot::gp_fifo = -1;
    }
    // Everything sent so far.
    std::string Read()
    {
        std::string got;
        // The write end stays open, so the pipe never reports an end of file; only a read that
        // does not block lets the loop below stop once the pipe is empty.
        fcntl(rd, F_SETFL, O_NONBLOCK);
        char buf[65536];
        ssize_t n;
        while ((n = read(rd, buf, sizeof buf)) > 0)
            got.append(buf, static_cast<std::size_t>(n));
        return got;
    }
    // From here on a write by NPlot fails with EPIPE. The -1 keeps the destructor from closing the
    // descriptor a second time.
    void CloseReader()
    {
        close(rd);
        rd = -1;
    }
    int rd = -1;
};

// The plot state sits in statics of NPlot and outlives a test, so this fixture resets it before
// each one. Tests may also call SetUp and TearDown themselves to start over within a loop.
class PlotTest : public testing::Test {
  protected:
    // Sets psout to null without closing it, so a test that calls this by hand must have closed an
    // open stream before. The pipe is not touched here; FakeGnuplot sets and resets gp_fifo.
    void SetUp() override
    {
        NPlot::X = CAxis();
        NPlot::Y = CAxis();
        NPlot::maxpoints = 12000;
        NPlot::gp_fno = 0;
        NPlot::gp_fnames.clear();
        NPlot::ps_snum = NPlot::ps_pnum = 0;
        NPlot::ps_Doc.clear();
        NPlot::psout = nullptr;
    }
    // May run twice in a row: the members are nulled after use, so a second call finds nothing to
    // close and frees a null pointer, which does nothing.
    void TearDown() override
    {
        // Close before free: fclose on a memory stream still writes to the buffer and updates
        // membuf and memsize.
        if (NPlot::psout)
            std::fclose(NPlot::psout);
        NPlot::psout = nullptr;
        std::free(membuf);
        membuf = nullptr;
        memsize = 0;
    }
    // Typed answers for the asking routines.
    void Type(const std::string& text) { typed.feed(text); }
    // The PostScript output goes to memory.
    void PsToMemory() { NPlot::psout = open_memstream(&membuf, &memsize); }
    // Works only after PsToMemory. The flush is what brings membuf and memsize up to date; without
    // it the text could be short or the pointer stale.
    std::string Ps()
    {
        std::fflush(NPlot::psout);
        return std::string(membuf, memsize);
    }
    // The x values of the gnuplot data file number n.
    static std::vector<double> DataX(unsigned n)
    {
        // Pads to three digits as in the file names, so 0 reads the file ending in -000.gnu. The
        // buffer has room for seven digits.
        char num[8];
        std::snprintf(num, sizeof num, "%03u", n);
        std::istringstream in(Slurp(NPlot::RunDir() + "/" + NPlot::User() + "-" + num + ".gnu"));
        std::vector<double> xs;
        double x, y;
        while (in >> x >> y)
            xs.push_back(x);
        return xs;
    }

    support::Typed typed;
    // Allocated by open_memstream but owned by the test, which must free it after the stream is
    // closed.
    char* membuf = nullptr;
    std::size_t memsize = 0;
};

// ------------------------------------------------------------ axis dialogue

TEST_F(PlotTest, AxisDialogueSetsRangeAndScale)
{
    struct Case {
        bool log;          // scale before
        const char* typed; // the answers
        bool log_after;
        const char* range_after;
        const char* message; // printed on the way, or ""
    };
    // Each entry runs one dialogue to its end. In the fifth, "g 0 10" is refused because a log
    // range cannot start at 0, the question comes again, and "g 1 10" gives log with (1 10). An
    // entry with several lines thus needs one line for each time the question is put.
    const Case cases[] = {
        {false, "2 4\n", false, "(2 4)", ""},
        {false, "\n", false, "*", ""}, // the default ends it
        {false, "g 1 100\n", true, "(1 100)", ""},
        {true, "i -3 3\n", false, "(-3 3)", ""},
        {false, "g 0 10\ng 1 10\n", true, "(1 10)", "! log scale requires range above 0\n"},
        {true, "*\n0.5 8\n", true, "(0.5 8)", "! log scale requires range above 0\n"},
        {false, "abc\n5 1\n1 5\n", false, "(1 5)", ""}, // not a range, reversed: asked again
        {false, "l\n\n", true, "*", ""},                // toggled, then the new default
    };
    for (const Case& c : cases) {
        // A new axis for each case, so both its linear and its log range start as automatic and
        // "*" is the default offered.
        CAxis A;
        A.SetLog(c.log);
        Type(c.typed);
        CaptureStdout();
        A.Ask("Set x range");
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(c.log_after, A.log) << c.typed;
        EXPECT_EQ(c.range_after, A.R.str()) << c.typed;
        // The output also holds the prompts, so the message is only searched for; where none is
        // expected, no "!" may appear at all.
        if (*c.message)
            EXPECT_NE(std::string::npos, out.find(c.message)) << c.typed << out;
        else
            EXPECT_EQ(std::string::npos, out.find("!")) << c.typed << out;
    }
}

// An axis holds two ranges, R for the current scale and AlternateR for the other one; changing the
// scale exchanges them.
TEST_F(PlotTest, EachScaleRemembersItsOwnRange)
{
    CAxis A;
    // One text feeds three dialogues: the first takes "0 10", the second "l 1 1000", the third "l"
    // and the blank line. That last "l" goes back to linear and brings (0 10) back as the default,
    // which the blank line accepts.
    Type("0 10\nl 1 1000\nl\n\n");
    CaptureStdout();
    A.Ask("Set x range"); // linear 0 .. 10
    A.Ask("Set x range"); // log 1 .. 1000
    A.Ask("Set x range"); // back to linear: asked again with its range
    const std::string out = GetCapturedStdout();
    EXPECT_FALSE(A.log);
    EXPECT_EQ("(0 10)", A.R.str());
    EXPECT_EQ("(1 1000)", A.AlternateR.str());
    // The prompt shows the default, with "log" before it on a log axis, so these two lines prove
    // which range was offered in the third dialogue.
    EXPECT_NE(std::string::npos, out.find("Set x range [log (1 1000)] ?")) << out;
    EXPECT_NE(std::string::npos, out.find("Set x range [(0 10)] ?")) << out;
}

// A call that does not change the scale must leave the ranges alone, or setting the same scale
// twice would bring back the wrong one. Any nonzero argument means log: 7 after 1 is no change.
TEST_F(PlotTest, SetLogSwapsOnlyOnChange)
{
    CAxis A;
    A.R = CRange(0, 10);
    A.SetLog(0);
    EXPECT_EQ("(0 10)", A.R.str());
    A.SetLog(1);
    EXPECT_TRUE(A.log);
    EXPECT_EQ("*", A.R.str());
    EXPECT_EQ("(0 10)", A.AlternateR.str());
    A.SetLog(7);
    EXPECT_EQ("*", A.R.str());
}

// The frame runs from 0 to 10 on either scale, and pc maps a value to its place there.
TEST_F(PlotTest, PositionOnTheFrame)
{
    CAxis A;
    EXPECT_EQ(0, A.pc(3)); // automatic range
    A.R = CRange(0, 20);
    // 10 is half of 0 .. 20, hence half of the frame length 10.
    EXPECT_DOUBLE_EQ(5, A.pc(10));
    // The scale comes first: SetLog exchanges the ranges, so a range set before it would end up in
    // AlternateR.
    A.SetLog(1);
    A.R = CRange(1, 1000);
    // One decade out of three: 10 * log10(10) / log10(1000) = 3.33.
    EXPECT_DOUBLE_EQ(10.0 / 3, A.pc(10));
    // A value without a logarithm gives 0 and not a NaN.
    EXPECT_EQ(0, A.pc(-1));
}

// ------------------------------------------------------------ settings

TEST_F(PlotTest, SettingsAskPointsAndForceFlags)
{
    // All answers stand on one line and are used up in turn: -5 is refused, 100 becomes the number
    // of points, y forces the x axis and n leaves y unforced.
    Type("-5 100 y n\n");
    CaptureStdout();
    NPlot::Multiask();
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(100u, NPlot::maxpoints);
    EXPECT_TRUE(NPlot::X.force);
    EXPECT_FALSE(NPlot::Y.force);
    EXPECT_NE(std::string::npos, out.find("Max # points in plot [12000] ?")) << out;
    EXPECT_NE(std::string::npos, out.find("value must be within limits")) << out;

    // One blank line for each of the three questions.
    Type("\n\n\n");
    CaptureStdout();
    NPlot::Multiask(); // the defaults are the current values
    GetCapturedStdout();
    EXPECT_EQ(100u, NPlot::maxpoints);
    EXPECT_TRUE(NPlot::X.force);
    EXPECT_FALSE(NPlot::Y.force);
}

TEST_F(PlotTest, DialogPassesLinesUntilQ)
{
    FakeGnuplot gp;
    // The line "quit" ends the dialogue although the greeting names only q, and it is not passed
    // on to gnuplot.
    Type("set grid\nreplot\nquit\n");
    CaptureStdout();
    NPlot::Dialog();
    const std::string out = GetCapturedStdout();
    EXPECT_EQ("set grid\nreplot\n", gp.Read());
    EXPECT_EQ(0u, out.find("entering mygnuplot - to leave, type q\n")) << out;
}

// ------------------------------------------------------------ one scan

TEST_F(PlotTest, DecimationKeepsFirstPointsThenEveryFewth)
{
    struct Case {
        unsigned maxpoints, n;
        std::vector<double> kept;
        const char* message;
    };
    // In the first case the points 0 to 4 fill maxpoints, then 5, 11 and 17 follow at a step of 6,
    // so eight points are kept: maxpoints is where thinning starts, not a hard limit. Exactly
    // maxpoints points, as in the second case, give no message. With maxpoints 0 the message comes
    // even though all four points are kept.
    const Case cases[] = {
        {5, 20, {0, 1, 2, 3, 4, 5, 11, 17}, "reached maxpoints at 5\n"},
        {5, 5, {0, 1, 2, 3, 4}, ""},
        {0, 4, {0, 1, 2, 3}, "reached maxpoints at 0\n"},
        {3, 7, {0, 1, 2, 3}, "reached maxpoints at 3\n"},
        {12000, 3, {0, 1, 2}, ""},
    };
    for (const Case& c : cases) {
        // Puts gp_fno back to 0, so each case writes data file 000 again and DataX(0) reads the
        // file of this case.
        SetUp();
        NPlot::maxpoints = c.maxpoints;
        std::vector<double> y(c.n, 1.0);
        CaptureStdout();
        NPlot::Line(0, CGrid(c.n, 0.0, 1.0), y, nullptr, "x", "y");
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(c.kept, DataX(0)) << c.maxpoints << " " << c.n;
        // With psout null the PostScript side only prints its message; the gnuplot data file is
        // written all the same.
        EXPECT_EQ(std::string(c.message) + "internal file psout currently not open\n", out);
    }
}

TEST_F(PlotTest, PointsOutsideTheRangesAreDroppedAndCounted)
{
    NPlot::X.R = CRange(10, 20);
    NPlot::Y.R = CRange(0, 10);
    // Together with y: 0 is left of the x range and 25 right of it, (15, -5) is below and (15, 50)
    // above. (15, 1) stays, and so do (10, 0) and (20, 10), since the bounds belong to the range.
    const CGrid x(std::vector<double>{0, 15, 25, 15, 15, 10, 20});
    const std::vector<double> y{1, 1, 1, -5, 50, 0, 10};
    CaptureStdout();
    NPlot::Line(0, x, y, nullptr, "x", "y");
    GetCapturedStdout();
    EXPECT_EQ((std::vector<double>{15, 10, 20}), DataX(0));

    // Nothing in range: the counts by side.
    CaptureStdout();
    // 0 and 1 lie left, 30 right, (15, -1) below and (15, 11) above, so none of the five points is
    // left to plot.
    NPlot::Line(0, CGrid(std::vector<double>{0, 1, 30, 15, 15}), std::vector<double>{1, 1, 1, -1, 11},
                nullptr, "x", "y");
    EXPECT_EQ("no points in data range:\nof 5 points are\n 2 left and 1 right of the x range,\n"
              " 1 below and 1 above of the y range\n",
              GetCapturedStdout());
    // The 1 comes from the first scan of this test; a scan without points uses up no file number.
    EXPECT_EQ(1u, NPlot::gp_fno); // no data file was made for it

    // The two sides are counted apart: on an empty range (bounds 0 0) a
    // point at 0 counts on both.
    NPlot::X.R = CRange(2);
    CaptureStdout();
    // -1 and 0 count as left, 0 and 1 as right, so the two numbers add up to 4 for 3 points. The y
    // range is still 0 .. 10, which holds all the y values.
    NPlot::Line(0, CGrid(std::vector<double>{-1, 0, 1}), std::vector<double>{1, 1, 1}, nullptr, "x", "y");
    EXPECT_EQ("no points in data range:\nof 3 points are\n 2 left and 2 right of the x range,\n"
              " 0 below and 0 above of the y range\n",
              GetCapturedStdout());

    // Forced axes keep what lies outside.
    SetUp();
    // The reset just before also replaced the axes, so the ranges must be set again; it also makes
    // this scan go to data file 000.
    NPlot::X.R = CRange(10, 20);
    NPlot::Y.R = CRange(0, 10);
    NPlot::X.force = NPlot::Y.force = true;
    CaptureStdout();
    NPlot::Line(0, x, y, nullptr, "x", "y");
    GetCapturedStdout();
    // All seven points are kept, the four outside the ranges included.
    EXPECT_EQ(7u, DataX(0).size());
}

TEST_F(PlotTest, LineRefusesMismatchedSizes)
{
    CaptureStdout();
    NPlot::Line(0, CGrid(3, 0.0, 1.0), std::vector<double>{1, 2}, nullptr, "x", "y");
    // The whole output is compared: the scan is refused before the PostScript side would print its
    // own message, and before a data file number is used.
    EXPECT_EQ("PROG ERR NPLot::Line x.size<>y.size\n", GetCapturedStdout());
    EXPECT_EQ(0u, NPlot::gp_fno);
}

TEST_F(PlotTest, EveryScanResendsTheWholeList)
{
    FakeGnuplot gp;
    // With both ranges set, the plot command carries their bounds, each in a field 20 characters
    // wide; the expected text below depends on that width.
    NPlot::X.R = CRange(0, 2);
    NPlot::Y.R = CRange(0, 2);
    const CGrid g(3, 0.0, 1.0);
    const std::vector<double> y{0, 1, 2};
    CaptureStdout();
    NPlot::Line(0, g, y, nullptr, "x", "y");
    NPlot::Line(0, g, y, nullptr, "x", "y");
    // The negative first argument marks a curve: its entry in the list gets "with lines", while
    // the two scans with 0 are drawn as points.
    NPlot::Line(-1, g, y, nullptr, "x", "y");
    GetCapturedStdout();
    const std::string d = NPlot::RunDir() + "/" + NPlot::User();
    const std::string head = "plot [                   0:                   2] "
                             "[                   0:                   2] ";
    const std::string f0 = "\"" + d + "-000.gnu\" notitle";
    const std::string f1 = "\"" + d + "-001.gnu\" notitle";
    const std::string f2 = "\"" + d + "-002.gnu\" notitle with lines";
    // Three scans give three commands, each with the ranges and the full list so far, because a
    // plot command in gnuplot replaces the picture and does not add to it.
    EXPECT_EQ(head + f0 + "\n" + head + f0 + ", " + f1 + "\n" + head + f0 + ", " + f1 + ", " + f2 + "\n",
              gp.Read());
    EXPECT_EQ("                   0                    0\n"
              "                   1                    1\n"
              "                   2                    2\n",
              Slurp(d + "-002.gnu"));
}

// ------------------------------------------------------------ PostScript text

TEST_F(PlotTest, PostScriptOfAScanAndACurve)
{
    // The first two columns of a record are places on the frame of length 10, the values after the
    // % are the data. With y in 1 .. 3 the value 2 gives 10 * (2 - 1) / 2 = 5.
    NPlot::X.R = CRange(0, 10);
    NPlot::Y.R = CRange(1, 3);
    PsToMemory();
    const std::vector<double> z{7.5};
    CaptureStdout();
    NPlot::Line(0, CGrid(3, 0.0, 5.0), std::vector<double>{1, 2, 3}, &z, "x (mm)", "y");
    NPlot::Line(0, CGrid(std::vector<double>{5}), std::vector<double>{2}, nullptr, "x (mm)", "y");
    NPlot::Line(-1, CGrid(std::vector<double>{5}), std::vector<double>{2}, nullptr, "x", "c");
    EXPECT_EQ("", GetCapturedStdout());
    // The number before zValues counts all records, while scans and curves have counters of their
    // own: the third record is the first curve, so it says "1 cstyle". The first point ends in ti
    // and the last in tf; a record of a single point has only the ti.
    EXPECT_EQ("\n  1 [          7.5 ] zValues\n"
              " 1 pstyle % (x (mm) -> y)\n"
              "  0.000  0.000  0.000 ti%  0           wx  1           wy\n"
              "  5.000  5.000  0.000 t %  5           wx  2           wy\n"
              " 10.000 10.000  0.000 tf%  10          wx  3           wy\n"
              "\n  2 [ ] zValues\n"
              " 2 pstyle % (x (mm) -> y)\n"
              "  5.000  5.000  0.000 ti%  5           wx  2           wy\n"
              "\n  3 [ ] zValues\n"
              " 1 cstyle % (x -> c)\n"
              "  5.000  5.000  0.000 ti%  5           wx  2           wy\n",
              Ps());
}

TEST_F(PlotTest, PostScriptFrameOfLinearAxes)
{
    FakeGnuplot gp;
    NPlot::X.R = CRange(0, 10);
    NPlot::X.C = CCoord("x", "mm");
    NPlot::Y.R = CRange(1, 3);
    NPlot::Y.C = CCoord("cts", "");
    PsToMemory();
    NPlot::Box();
    // Box also tells gnuplot the scale, so both outputs show the same axes.
    EXPECT_EQ("set nologscale\n", gp.Read());
    // The whole text is fixed here, blanks included. Ticks stand at frame places with the data
    // value as label: on the y axis 1 .. 3 the label 1.5 belongs at 10 * 0.5 / 2 = 2.5.
    EXPECT_EQ("\n0 0.000000 10.000000 xSetCoord\n"
              "0 1.000000 3.000000 ySetCoord\n"
              "% 0 0.000000 0.000000 0 zSetCoord\n\n"
              "\n/xPlotFrame {[\n"
              "    0.000000 {(0)}\n"
              "    2.500000 {(2.5)}\n"
              "    5.000000 {(5)}\n"
              "    7.500000 {(7.5)}\n"
              "   10.000000 {(10)}\n"
              "   ] SetTacVec\n"
              "   -2.5 12.5 7 5 SetTicVecLin\n"
              "   {(x  (mm))}\n"
              "   schoolstyle 1 eq {\n"
              "      0 10   0  0 wy  0  90 ArrAxx Axx xTacC % xNumL % low x axis\n"
              "   } {\n"
              "      0 10   0  0     0  90 OneAxx Axx Tic xTacL xNumL % low x axis\n"
              "      0 10   0 10     0 270 OneAxx Axx Tic xTacH       % top x axis\n"
              "      xCL\n"
              "   } ifelse\n"
              "} def\n"
              "\n/yPlotFrame {[\n"
              "    0.000000 {(1)}\n"
              "    2.500000 {(1.5)}\n"
              "    5.000000 {(2)}\n"
              "    7.500000 {(2.5)}\n"
              "   10.000000 {(3)}\n"
              "   ] SetTacVec\n"
              "   0 12.5 7 5 SetTicVecLin\n"
              "   {(cts)}\n"
              "   schoolstyle 1 eq {\n"
              "      0 10   0 wx 0  90   0 ArrAxx Axx yTacC % yNumL % left y axis\n"
              "   } {\n"
              "      0 10   0  0    90   0 OneAxx Axx Tic yTacL yNumL % left y axis\n"
              "      0 10  10  0    90 180 OneAxx Axx Tic yTacH % yNumH % right y axis\n"
              "      yCL\n"
              "   } ifelse\n"
              "} def\n"
              "\n% modeDD\nplotbefore\n",
              Ps());
}

// The names in the comment of a scan record: a line end would end the
// comment and let the rest run as PostScript.
TEST_F(PlotTest, RecordCommentKeepsToItsLine)
{
    NPlot::X.R = CRange(0, 10);
    NPlot::Y.R = CRange(0, 10);
    PsToMemory();
    CaptureStdout();
    // The carriage return in the x name and the newline in the y name are both line ends to
    // PostScript.
    NPlot::Line(0, CGrid(std::vector<double>{5}), std::vector<double>{5}, nullptr, "E (meV\r)",
                "a\n) 0 0 moveto (");
    GetCapturedStdout();
    // Each line end has become one blank, so the whole text stays behind the %. Parentheses are
    // not escaped here, since in a comment they have no meaning; the last one closes the pair
    // opened after the %.
    EXPECT_NE(std::string::npos, Ps().find(" 1 pstyle % (E (meV ) -> a ) 0 0 moveto ()\n")) << Ps();
}

// Names go into PostScript strings: balanced parentheses stay as they are;
// a backslash or an unbalanced parenthesis is escaped, so that no name can
// end the string and run as PostScript.
TEST_F(PlotTest, PostScriptLabelsCannotEndTheirString)
{
    FakeGnuplot gp;
    // In the last case the counts of both parentheses match but their order does not: the first
    // one closes nothing and the second is never closed, so both are escaped. In "f(x)" they pair
    // up and stay as they are.
    const struct {
        CCoord c;
        const char* label;
    } cases[] = {
        {CCoord("x", "mm"), "   {(x  (mm))}\n"},
        {CCoord("f(x)", ""), "   {(f(x))}\n"},
        {CCoord("a) 0 0 moveto (", ""), "   {(a\\) 0 0 moveto \\()}\n"},
        {CCoord("x(", ""), "   {(x\\()}\n"},
        {CCoord("back\\slash", ""), "   {(back\\\\slash)}\n"},
        {CCoord(")(", ""), "   {(\\)\\()}\n"},
    };
    for (const auto& c : cases) {
        NPlot::X.R = CRange(0, 10);
        NPlot::X.C = c.c;
        NPlot::Y.R = CRange(1, 3);
        NPlot::Y.C = CCoord("cts", "");
        // Each case gets a new memory stream, so the label found cannot come from an earlier one;
        // it is closed and freed at the end of the loop, in that order.
        PsToMemory();
        NPlot::Box();
        // Empties the pipe, so the commands of the cases do not pile up in it.
        gp.Read();
        EXPECT_NE(std::string::npos, Ps().find(c.label)) << c.c.name;
        std::fclose(NPlot::psout);
        NPlot::psout = nullptr;
        std::free(membuf);
        membuf = nullptr;
        memsize = 0;
    }
}

TEST_F(PlotTest, PostScriptTicksOfLogAxes)
{
    FakeGnuplot gp;
    // As with any axis, the scale is set before the range, because SetLog exchanges the ranges.
    NPlot::X.SetLog(1);
    NPlot::X.R = CRange(1, 1e4);
    NPlot::Y.SetLog(1);
    NPlot::Y.R = CRange(1, 100);
    PsToMemory();
    NPlot::Box();
    // Both log axes go into one command.
    EXPECT_EQ("set logscale xy\n", gp.Read());
    // The x axis spans four decades, so 100 stands at 10 * 2 / 4 = 5. It goes beyond 1000 and all
    // its labels become powers of ten, with the plain number kept in a comment; the y axis ends at
    // 100 and keeps plain labels.
    const std::string ps = Ps();
    // Beyond 1000 the labels are powers of ten.
    EXPECT_NE(std::string::npos, ps.find("\n/xPlotFrame {[\n"
                                         "    0.000000 {(10)(0)sp()} %{(1)}\n"
                                         "    2.500000 {(10)(1)sp()} %{(10)}\n"
                                         "    5.000000 {(10)(2)sp()} %{(100)}\n"
                                         "    7.500000 {(10)(3)sp()} %{(1000)}\n"
                                         "   10.000000 {(10)(4)sp()} %{(10000)}\n"
                                         "   ] SetTacVec\n"
                                         "   -2.5 12.5 7 9 SetTicVecLog\n"))
        << ps;
    EXPECT_NE(std::string::npos, ps.find("\n/yPlotFrame {[\n"
                                         "    0.000000 {(1)}\n"
                                         "    5.000000 {(10)}\n"
                                         "   10.000000 {(100)}\n"
                                         "   ] SetTacVec\n"
                                         "   -5 15 5 9 SetTicVecLog\n"))
        << ps;
}

TEST_F(PlotTest, FrameStopsWhenTicksAreRefused)
{
    FakeGnuplot gp;
    NPlot::X.SetLog(1);
    NPlot::X.R = CRange(0, 10); // only reachable by hand: log from zero
    NPlot::Y.R = CRange(1, 3);
    PsToMemory();
    CaptureStdout();
    NPlot::Box();
    EXPECT_EQ("PROGRAM ERROR/ Ticks/ negative log argument\nPROGRAM ERROR/ Ticks\n", GetCapturedStdout());
    const std::string ps = Ps();
    // The head of the x frame is written before its ticks are worked out, so it remains in the
    // output; the y frame and the closing part do not follow.
    EXPECT_NE(std::string::npos, ps.find("\n/xPlotFrame {"));
    EXPECT_EQ(std::string::npos, ps.find("yPlotFrame"));
    EXPECT_EQ(std::string::npos, ps.find("plotbefore"));
}

// ------------------------------------------------------------ scratch file

TEST_F(PlotTest, NewPlotCopiesTheHeader)
{
    const std::string head = std::string(TOVRA2_TEST_DATA) + "/plot_head.ps";
    NPlot::ps_tmp = NPlot::RunDir() + "/scratch.ps";

    // Without the macro nothing is made.
    NRead::initialize();
    // Macros are global and may be left from an earlier test, so the name is removed before each
    // definition and here to test the case without one.
    NRead::mmap.erase("pshead");
    CaptureStdout();
    NPlot::Clear();
    std::string out = GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("! please define \\pshead\n")) << out;
    EXPECT_EQ(nullptr, NPlot::psout);

    // A header that does not exist; one that is no regular file, refused
    // without waiting on a fifo or copying a device without end.
    support::ScratchDir dir("dualplot_test");
    // Nobody writes to this fifo, so merely opening it for reading in the usual way would block
    // for good.
    const std::string fifo = dir / "head.ps";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // The second member is the extra line that comes before the failed copy command. A path that
    // does not exist has none and gives only the failure of the copy.
    const std::pair<std::string, std::string> refused[] = {
        {"/nonexistent/head.ps", ""},
        {fifo, "! not a regular file: " + fifo + "\n"},
        {"/dev/zero", "! not a regular file: /dev/zero\n"},
    };
    for (const auto& [path, why] : refused) {
        NRead::mmap.erase("pshead");
        NRead::exemac("\\d pshead " + path);
        CaptureStdout();
        NPlot::Clear();
        EXPECT_EQ(why + "! command [cp -f " + path + " " + NPlot::ps_tmp + "] failed\n", GetCapturedStdout());
        EXPECT_EQ(nullptr, NPlot::psout);
    }

    NRead::mmap.erase("pshead");
    NRead::exemac("\\d pshead " + head);
    // Leftovers of an earlier plot, so that the checks below can tell a real reset from values
    // that were empty anyway.
    NPlot::gp_fno = 4;
    NPlot::gp_fnames = "old";
    NPlot::ps_snum = NPlot::ps_pnum = 3;
    NPlot::ps_Doc = {"old doc"};
    CaptureStdout();
    NPlot::Clear();
    EXPECT_EQ("", GetCapturedStdout());
    ASSERT_NE(nullptr, NPlot::psout);
    std::fflush(NPlot::psout);
    // The scratch file is a copy of the header followed by a marker line. The stream is flushed
    // first, as the marker could still be in its buffer.
    EXPECT_EQ(Slurp(head) + "\n% output created by pzo\n", Slurp(NPlot::ps_tmp));
    EXPECT_EQ(0u, NPlot::gp_fno);
    EXPECT_EQ("", NPlot::gp_fnames);
    EXPECT_EQ(0u, NPlot::ps_snum + NPlot::ps_pnum);
    EXPECT_TRUE(NPlot::ps_Doc.empty());
    EXPECT_EQ(head, NPlot::ps_header);
}

TEST_F(PlotTest, SaveWithoutAPlotRefuses)
{
    // SetUp leaves psout null, which is the state before the first plot.
    CaptureStdout();
    NPlot::Save();
    EXPECT_EQ("internal file psout currently not open\n", GetCapturedStdout());
}

// ------------------------------------------------------------ the pipe

// Reads from the pipe until want bytes have come (or nothing comes for long).
std::string ReadBytes(int fd, std::size_t want)
{
    // Reads blocks of up to 4096 bytes, so it may return more than was wanted; callers compare the
    // size and so notice surplus text. After a timeout, an error or an end of file it returns what
    // has come so far, so a failing test ends instead of hanging.
    std::string got;
    char buf[4096];
    while (got.size() < want) {
        struct pollfd p = {fd, POLLIN, 0};
        // Waits at most 10 seconds for each block, not for the whole text.
        if (poll(&p, 1, 10000) <= 0)
            break;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

TEST_F(PlotTest, LongCommandIsSentWhole)
{
    FakeGnuplot gp;
    const std::string cmd(300000, 'c'); // several times a pipe's buffer
    std::string got;
    // The reader must run while gp_write is at work, since the text does not fit into the pipe at
    // once; it expects one byte more for the newline that gp_write adds.
    std::thread reader([&] { got = ReadBytes(gp.rd, cmd.size() + 1); });
    NPlot::gp_write(cmd);
    reader.join();
    EXPECT_EQ(cmd.size() + 1, got.size());
    // Compared with EXPECT_TRUE so that a failure does not print 300000 characters; the size check
    // before it gives the useful number.
    EXPECT_TRUE(got == cmd + "\n");
}

TEST_F(PlotTest, CommandsHeldBackWhileGnuplotDoesNotReadArriveInOrder)
{
    FakeGnuplot gp;
    // Does not begin with "plot", and so is not treated like the plots in the tests below: here
    // the stall is reported, there it is not.
    const std::string big(200000, 'b');
    CaptureStdout();
    NPlot::gp_write(big); // gnuplot reads nothing: the rest is held back
    const std::string out = GetCapturedStdout();
    EXPECT_EQ("SEVERE gnuplot does not read its commands - they are held back until it does\n", out);
    const std::string want = big + "\nreplot\n";
    std::string got;
    // The reader starts before the next command, which first has to push out the rest of the long
    // one.
    std::thread reader([&] { got = ReadBytes(gp.rd, want.size()); }); // now it reads
    CaptureStdout();
    // The held back text goes first and the new command after it. Sending them the other way round
    // would put "replot" into the middle of the long line.
    NPlot::gp_write("replot");
    reader.join();
    // No second message: the stall was reported when it began.
    EXPECT_EQ("", GetCapturedStdout());
    EXPECT_EQ(want.size(), got.size());
    EXPECT_TRUE(got == want);
}

// While gnuplot is still busy, a newer plot supersedes the plot commands
// that wait behind the one being sent, without waiting and without a stall
// message; the last plot arrives whole, after the first, with gp_flush.
TEST_F(PlotTest, BusyGnuplotGetsOnlyTheNewestPlot)
{
    FakeGnuplot gp;
    // Part of this command must still wait when the next ones come, or they would not have to
    // queue at all.
    const std::string big = "plot " + std::string(100000, 'b'); // more than the pipe holds
    CaptureStdout();
    NPlot::gp_write(big);
    // The first two of these are replaced while they wait, and only "plot 3" is left.
    NPlot::gp_write("plot 1");
    NPlot::gp_write("plot 2");
    NPlot::gp_write("plot 3");
    EXPECT_EQ("", GetCapturedStdout());
    // The long plot is already half sent, so it must be completed: dropping its rest would join
    // its beginning to the next command.
    const std::string want = big + "\nplot 3\n";
    std::string got;
    std::thread reader([&] { got = ReadBytes(gp.rd, want.size()); });
    CaptureStdout();
    // Needs the reader already running, since flushing sends more than the pipe can take.
    NPlot::gp_flush();
    reader.join();
    EXPECT_EQ("", GetCapturedStdout());
    EXPECT_EQ(want.size(), got.size());
    EXPECT_TRUE(got == want);
}

// While gnuplot is busy with an earlier plot, the scans of a new one are
// written and their plot command waits, built once gnuplot can take it:
// gnuplot gets the newest list of all scans, and nothing between.
TEST_F(PlotTest, BusyGnuplotGetsTheNewestListOfScans)
{
    FakeGnuplot gp;
    NPlot::X.R = CRange(0, 2);
    NPlot::Y.R = CRange(0, 2);
    const std::string big = "plot " + std::string(100000, 'b'); // more than the pipe holds
    CaptureStdout();
    NPlot::gp_write(big);
    const CGrid g(3, 0.0, 1.0);
    const std::vector<double> y{0, 1, 2};
    // Each scan still writes its own data file, 000 to 002; only the command that lists them is
    // put off.
    for (int k = 0; k < 3; ++k)
        NPlot::Line(0, g, y, nullptr, "x", "y");
    // Dropped unchecked: with psout null every scan prints a message here.
    GetCapturedStdout();
    const std::string d = NPlot::RunDir() + "/" + NPlot::User();
    const std::string want = big +
                             "\nplot [                   0:                   2] "
                             "[                   0:                   2] \"" +
                             d + "-000.gnu\" notitle, \"" + d + "-001.gnu\" notitle, \"" + d +
                             "-002.gnu\" notitle\n";
    std::string got;
    std::thread reader([&] { got = ReadBytes(gp.rd, want.size()); });
    CaptureStdout();
    NPlot::gp_flush();
    reader.join();
    GetCapturedStdout();
    EXPECT_EQ(want.size(), got.size());
    EXPECT_TRUE(got == want) << got.substr(big.size());
    // The read does not block, so an empty result shows that no shorter list was sent after the
    // full one.
    EXPECT_EQ("", gp.Read()); // and nothing after it
}

TEST_F(PlotTest, GnuplotGoneIsReportedOnceAndDoesNotKill)
{
    FakeGnuplot gp;
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process; that
    // the test goes on shows the signal does not get through.
    gp.CloseReader();
    CaptureStdout();
    NPlot::gp_write("plot 1");
    NPlot::gp_write("plot 2");
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(0u, out.find("SEVERE")) << out;
    // The search starts at 1 to pass over the message at the start, so a second one from "plot 2"
    // would be found.
    EXPECT_EQ(std::string::npos, out.find("SEVERE", 1)) << out;
    EXPECT_EQ(-1, NPlot::gp_fifo);
}

TEST_F(PlotTest, UserNameIsSafeForPaths)
{
    const char* saved = std::getenv("LOGNAME");
    // Copied, because the pointer from getenv may no longer be valid after setenv.
    const std::string keep = saved ? saved : "";
    setenv("LOGNAME", "a/b\"c d", 1);
    // The slash, the quote and the blank each become an underscore. The name is part of the data
    // file path: a slash would point to another directory, and a quote would end the file name
    // inside the plot command.
    EXPECT_EQ("a_b_c_d", NPlot::User());
    unsetenv("LOGNAME");
    EXPECT_FALSE(NPlot::User().empty()); // the login name of the password database
    EXPECT_EQ(std::string::npos, NPlot::User().find('/'));
    // If LOGNAME was not set before, the unsetenv above has already restored that.
    if (saved)
        setenv("LOGNAME", keep.c_str(), 1);
}

// ------------------------------------------------------------ the plot command

class PlotCommandTest : public PlotTest {
  protected:
    // Adds what the plot command needs beyond the plot state: the functions for curve expressions,
    // an empty registry of files and a header for the scratch file. The macros are defined after
    // NRead::initialize, so that they are there when Clear copies the header.
    void SetUp() override
    {
        PlotTest::SetUp();
        NFunctions::Register();
        support::ResetRegistry();
        NRead::initialize();
        NRead::mmap.erase("pshead");
        NRead::exemac("\\d pshead " + std::string(TOVRA2_TEST_DATA) + "/plot_head.ps");
        NPlot::ps_tmp = NPlot::RunDir() + "/scratch.ps";
    }
    void TearDown() override
    {
        support::ResetRegistry();
        PlotTest::TearDown();
    }
    // A data file of two scans over x 0 .. 10, y 1 .. 3.
    static void AddData()
    {
        COld d;
        d.xco = CCoord("E", "meV");
        d.yco = CCoord("I", "");
        d.ZCo = {CCoord("T", "K")};
        d.lDoc = {"data doc"};
        // y = 1 + 0.2 x at 11 points. The second scan, x 2 .. 4 at y 2, lies inside and does not
        // widen the automatic ranges.
        d.VS.push_back(CScan(CGrid(11, 0.0, 1.0), {1, 1.2, 1.4, 1.6, 1.8, 2, 2.2, 2.4, 2.6, 2.8, 3}, {300}));
        d.VS.push_back(CScan(CGrid(3, 2.0, 1.0), {2, 2, 2}, {310}));
        support::Add(d);
    }
    // A curve file of one parameter set (z 5, without a z coordinate).
    static void AddCurve(const std::string& expr, std::vector<double> P)
    {
        COlc c =
            support::MakeCurve({.expr = expr, .ps = {P}, .x = CCoord("E", "meV"), .y = CCoord("fit", "")});
        // Sets z by hand for the one parameter set; the tests find this 5 again in the zValues of
        // the PostScript record.
        c.VC[0].z = {5};
        support::Add(c);
    }
    // A directory of its own for saved plots, named by \\psdir (also when
    // the test runs again in one process).
    static std::string NewPlotDir()
    {
        std::string templ = NPlot::RunDir() + "/savedXXXXXX";
        // mkdtemp replaces the six X in place, so templ holds the real name afterwards and must be
        // writable.
        EXPECT_NE(nullptr, ::mkdtemp(templ.data()));
        NRead::mmap.erase("psdir");
        NRead::exemac("\\d psdir " + templ);
        return templ;
    }
    // All data lines of gnuplot data file n: x and y.
    static std::vector<std::pair<double, double>> Data(unsigned n)
    {
        // Same file name as in DataX, but the y values are kept too.
        char num[8];
        std::snprintf(num, sizeof num, "%03u", n);
        std::istringstream in(Slurp(NPlot::RunDir() + "/" + NPlot::User() + "-" + num + ".gnu"));
        std::vector<std::pair<double, double>> v;
        double x, y;
        while (in >> x >> y)
            v.emplace_back(x, y);
        return v;
    }
};

TEST_F(PlotCommandTest, TwoDataScansAndACurve)
{
    AddData();
    AddCurve("p0*x+p1", {0.2, 1});
    FakeGnuplot gp;
    // One answer for each file: both scans of the data file, then the only parameter set of the
    // curve.
    Type("0,1\n0\n"); // the files differ in scans: asked per file
    CaptureStdout();
    // The argument false starts a new plot; true would add to the one there.
    NEdif::Plot(false);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find(".. files have different number of scans")) << out;

    // Automatic ranges from the data file alone, kept in the axes with its names.
    EXPECT_EQ("(-0.5 11)", NPlot::X.R.str());
    EXPECT_EQ("(0.9 3.1)", NPlot::Y.R.str());
    EXPECT_EQ("E (meV)", NPlot::X.C.str());
    EXPECT_EQ("I", NPlot::Y.C.str());

    const std::string d = "\"" + NPlot::RunDir() + "/" + NPlot::User();
    const std::string sent = gp.Read();
    std::istringstream lines(sent);
    std::vector<std::string> L;
    for (std::string l; std::getline(lines, l);)
        L.push_back(l);
    // One command for the scale and one plot for each of the three scans; the last holds the full
    // list.
    ASSERT_EQ(4u, L.size()) << sent;
    EXPECT_EQ("set nologscale", L[0]);
    EXPECT_NE(std::string::npos, L[3].find(d + "-000.gnu\" notitle, " + d + "-001.gnu\" notitle, " + d +
                                           "-002.gnu\" notitle with lines"))
        << L[3];

    // The curve: sampled at 1000 points over the x range; those above the
    // y range are left out.
    const auto c = Data(2);
    // The curve 0.2 x + 1 starts at 0.9, just on the lower y bound, and passes 3.1 at x = 10.5.
    // The 1000 samples cover 11.5 in x, so those over the last 0.5 drop out and about 956 remain.
    ASSERT_GT(c.size(), 900u);
    EXPECT_LT(c.size(), 1000u);
    EXPECT_DOUBLE_EQ(-0.5, c.front().first);
    for (const auto& [x, y] : c)
        EXPECT_NEAR(0.2 * x + 1, y, 1e-9);

    // The file is read back through its path, so the buffered text must be on disk first.
    std::fflush(NPlot::psout);
    const std::string ps = Slurp(NPlot::ps_tmp);
    const std::size_t p1 = ps.find(" 1 pstyle % (E (meV) -> I)\n");
    const std::size_t p2 = ps.find(" 2 pstyle % (E (meV) -> I)\n");
    const std::size_t c1 = ps.find(" 1 cstyle % (E (meV) -> fit)\n");
    EXPECT_NE(std::string::npos, ps.find("  3 [            5 ] zValues\n"));
    ASSERT_NE(std::string::npos, c1) << ps;
    EXPECT_LT(p1, p2);
    EXPECT_LT(p2, c1);
    // Only the data file has a doc line; the curve adds none.
    EXPECT_EQ(std::vector<std::string>{"data doc"}, NPlot::ps_Doc);

    // The next plot keeps the ranges found.
    Type("0\n0\n");
    CaptureStdout();
    NEdif::Plot(false);
    GetCapturedStdout();
    EXPECT_EQ("(-0.5 11)", NPlot::X.R.str());
}

TEST_F(PlotCommandTest, OnlyCurvesWithAutomaticXRange)
{
    // A curve has no x values of its own, so with an automatic range there is nothing to sample it
    // over; the plot stops before anything is sent to gnuplot.
    AddCurve("p0*x", {1});
    FakeGnuplot gp;
    CaptureStdout();
    NEdif::Plot(false);
    EXPECT_EQ("x-range is empty\n", GetCapturedStdout());
    EXPECT_EQ("", gp.Read());
}

TEST_F(PlotCommandTest, NoDataPointInTheXRangeLeavesTheYRangeEmpty)
{
    AddData();
    // The data run over x 0 .. 10, so no point is left from which a y range could be found.
    NPlot::X.R = CRange(20, 30);
    FakeGnuplot gp;
    Type("0-1\n");
    CaptureStdout();
    NEdif::Plot(false);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("y-range is empty\n")) << out;
    EXPECT_EQ("", gp.Read());
}

TEST_F(PlotCommandTest, CurveOnALogAxisIsSampledGeometrically)
{
    AddCurve("x", {});
    NPlot::X.SetLog(1);
    NPlot::X.R = CRange(1, 1000);
    // Wide enough for y = x up to 1000, so none of the samples is dropped and the count below is
    // exact.
    NPlot::Y.R = CRange(0, 2000);
    FakeGnuplot gp;
    CaptureStdout();
    NEdif::Plot(false);
    const std::string out = GetCapturedStdout();
    EXPECT_EQ("", out);
    const auto c = Data(0);
    ASSERT_EQ(1000u, c.size());
    EXPECT_NEAR(1, c.front().first, 1e-9);
    EXPECT_NEAR(1000, c.back().first, 1e-6);
    const double ratio = c[1].first / c[0].first;
    // 1000 samples have 999 steps between them, so each is larger than the last by the factor
    // 1000^(1/999). The same ratio far along the curve shows that the steps are even in the
    // logarithm.
    EXPECT_NEAR(std::pow(1000.0, 1.0 / 999), ratio, 1e-9);
    EXPECT_NEAR(ratio, c[600].first / c[599].first, 1e-9);
    EXPECT_NE(std::string::npos, gp.Read().find("set logscale x\n"));
}

TEST_F(PlotCommandTest, AddBeforeAnyPlotIsRefused)
{
    AddData();
    FakeGnuplot gp;
    CaptureStdout();
    // SetUp has left both axes automatic, so there is no frame yet that a scan could be added to.
    NEdif::Plot(true);
    EXPECT_EQ("! no plot to add to: plot with p first (or set both ranges with gx, gy)\n",
              GetCapturedStdout());
    EXPECT_EQ("", gp.Read());
}

// Log axes over data that begin at zero: the automatic ranges stay above
// zero, so the frame gets its ticks.
TEST_F(PlotCommandTest, AutomaticLogRangeStaysPositive)
{
    // y equals x in each case, so both axes meet the zero. The third case passes a grid built from
    // a start and a step, for which a message is printed on the way.
    const struct {
        bool xlog, ylog;
        CGrid x;
        const char* message; // printed on the way, or ""
    } cases[] = {
        {false, true, CGrid(std::vector<double>{0, 1, 10, 100}), ""},
        {true, false, CGrid(std::vector<double>{0, 1, 10, 100}), ""},
        {true, true, CGrid(101, 0.0, 1.0), "grid::range unfertig\n"}, // linear grid from 0
    };
    for (const auto& c : cases) {
        // Empties the registry and resets the axes, so each case plots only its own data. The
        // matching TearDown at the end of the loop closes the scratch file.
        SetUp();
        support::Add(support::MakeData(
            {.x = CCoord(), .y = CCoord(), .grid = c.x, .yf = [](unsigned, unsigned, double x) {
                 return x;
             }}));
        NPlot::X.SetLog(c.xlog);
        NPlot::Y.SetLog(c.ylog);
        FakeGnuplot gp;
        CaptureStdout();
        NEdif::Plot(false);
        const std::string out = GetCapturedStdout();
        for (const CAxis* A : {&NPlot::X, &NPlot::Y}) {
            ASSERT_TRUE(A->R.finite()) << out;
            // A log axis must start above 0, and not above 1, so that the smallest positive point
            // stays on it. A linear axis may start at 0 or somewhat below.
            EXPECT_GT(A->R.inf, A->log ? 0 : -100) << out;
            EXPECT_LE(A->R.inf, A->log ? 1 : 0) << out;
            EXPECT_GE(A->R.sup, 100) << out;
        }
        EXPECT_EQ(std::string::npos, out.find("PROGRAM ERROR")) << out;
        EXPECT_NE(std::string::npos, out.find(c.message)) << out;
        std::fflush(NPlot::psout);
        EXPECT_NE(std::string::npos, Slurp(NPlot::ps_tmp).find("SetTicVecLog\n"));
        TearDown();
    }
}

TEST_F(PlotCommandTest, SaveNumbersTheFilesAndKeepsThePlotOpen)
{
    const std::string dir = NewPlotDir();
    // A name taken by a link to nowhere: skipped, the link left alone.
    ASSERT_EQ(0, ::symlink((dir + "/nowhere").c_str(), (dir + "/l1.psa").c_str()));
    CaptureStdout();
    NPlot::Clear();
    NPlot::ps_Doc = {"doc (one", "two"};
    // Numbers are tried from ps_fnum + 1 on: l1 is taken by the link, so the plot goes to l2.
    NPlot::ps_fnum = 0;
    NPlot::Save();
    EXPECT_EQ("save plot in " + dir + "/l2.psa\n", GetCapturedStdout());
    EXPECT_EQ(0, ::access((dir + "/l2.psa").c_str(), F_OK));
    // Writing through the link would have created its target.
    EXPECT_NE(0, ::access((dir + "/nowhere").c_str(), F_OK));
    const std::string head = Slurp(std::string(TOVRA2_TEST_DATA) + "/plot_head.ps");
    // The saved file is the scratch file plus a closing part: the doc lines, the path and
    // EndFrame. The open parenthesis of "doc (one" is escaped, as it stands in a PostScript
    // string.
    EXPECT_EQ(head +
                  "\n% output created by pzo\n"
                  "\nblack 0 -4 13 newlist\n{(doc \\(one)} infline\n{(two)} infline\n"
                  "\n{(" +
                  dir + "/l2.psa)}  /filename exch def 10 -2.8 18 showfilename\n\nEndFrame\n",
              Slurp(dir + "/l2.psa"));

    // Failures: the scratch file stays open for more.
    const struct {
        unsigned fnum;
        const char* psdir;
        std::string out;
    } cases[] = {
        {999, "", "graph file number overflow\n"},
        {998, "/nonexistent", "save plot in /nonexistent/l999.psa\ncannot copy to /nonexistent/l999.psa\n"},
    };
    for (const auto& c : cases) {
        NRead::mmap.erase("psdir");
        NRead::exemac(std::string("\\d psdir ") + c.psdir);
        NPlot::ps_fnum = c.fnum;
        CaptureStdout();
        NPlot::Save();
        EXPECT_EQ(c.out, GetCapturedStdout());
        // Both failures leave psout open, so scans can still be added and Save can be called
        // again.
        EXPECT_NE(nullptr, NPlot::psout) << c.out;
    }
}

// A saved plot that cannot be written whole (here: past the largest file
// the process may write) is not left behind in part, nor its temporary file.
TEST_F(PlotCommandTest, SavedPlotPastTheSizeLimitLeavesNothing)
{
    const std::string dir = NewPlotDir();
    CaptureStdout();
    NPlot::Clear();
    GetCapturedStdout();
    NPlot::ps_fnum = 0;
    rlimit old{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    // Only the soft limit is lowered; keeping the hard limit lets the process raise the soft one
    // again.
    const rlimit small{100, old.rlim_max};
    // By default SIGXFSZ ends the process. Once it is ignored, the write past the limit fails with
    // an error that Save can handle.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    CaptureStdout();
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    NPlot::Save();
    // Restored before the captured output is fetched and checked, because gtest captures into a
    // file, which the limit would cut short as well.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ("save plot in " + dir + "/l1.psa\ncannot copy to " + dir + "/l1.psa\n", GetCapturedStdout());
    // Both the numbered file and the temporary one must be gone from the directory.
    EXPECT_EQ(std::vector<std::string>{}, support::Names(dir));
    EXPECT_NE(nullptr, NPlot::psout);
}

// A plot whose scratch file could not be written in full is not saved
// until the next plot begins.
TEST_F(PlotCommandTest, IncompletePlotIsNotSaved)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    const std::string dir = NewPlotDir();
    CaptureStdout();
    NPlot::Clear();
    GetCapturedStdout();
    ASSERT_NE(nullptr, NPlot::psout);
    std::fclose(NPlot::psout);
    // Every write to this device fails as on a full disk. The text below may stay in the stream's
    // buffer at first, so the failure can show up as late as the flush.
    NPlot::psout = std::fopen("/dev/full", "w"); // the disk fills while plotting
    std::fprintf(NPlot::psout, "a scan\n");
    NPlot::ps_fnum = 0;
    const std::string refused =
        "! cannot write to file " + NPlot::ps_tmp + ": the plot is incomplete and not saved\n";
    // The first Save opens the scratch file again, and writes to it could then succeed; the second
    // must still refuse, because the lost text does not come back.
    for (int twice = 0; twice < 2; ++twice) {
        CaptureStdout();
        NPlot::Save();
        EXPECT_EQ(refused, GetCapturedStdout());
        EXPECT_NE(nullptr, NPlot::psout) << "the scratch file is open again";
    }
    // A refused plot uses up no number, so the next one saved is l1.
    EXPECT_EQ(0u, NPlot::ps_fnum);
    EXPECT_EQ(std::vector<std::string>{}, support::Names(dir));
    // A new plot can be saved.
    CaptureStdout();
    // Starting a new scratch file is what ends the refusal.
    NPlot::Clear();
    NPlot::Save();
    EXPECT_EQ("save plot in " + dir + "/l1.psa\n", GetCapturedStdout());
    EXPECT_EQ(std::vector<std::string>{"l1.psa"}, support::Names(dir));
}

} // namespace
