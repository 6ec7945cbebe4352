// Plots of many scans: the time of a plot must grow with its number of
// scans, not with its square. Found by fuzzing the command loop ("fm 2
// 20000 g", then "p" and "*": 8 s; 100000 scans take minutes): every scan
// rebuilds the plot command that names the data files of all scans so far,
// so a plot of n scans copies text of the order of n squared.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "dualplot.h"
#include "grid.h"

namespace {

// Seconds that plotting n more scans of two points takes when the plot
// holds `earlier` scans already, with the PostScript side and gnuplot
// absent (as when the scratch file could not be made).
double PlotSeconds(unsigned earlier, unsigned n)
{
    NPlot::X = CAxis();
    NPlot::Y = CAxis();
    NPlot::psout = nullptr;
    NPlot::gp_fno = 0;
    NPlot::gp_fnames.clear();
    for (unsigned j = 0; j < earlier; ++j)
        NPlot::gp_fnames +=
            std::string(j ? ", " : "") + "\"/tmp/earlier-" + std::to_string(j) + ".gnu\" notitle";
    const CGrid x(2, 0.0, 1.0);
    const std::vector<double> y = {1, 2};
    testing::internal::CaptureStdout(); // "internal file psout currently not open"
    const auto start = std::chrono::steady_clock::now();
    for (unsigned j = 0; j < n; ++j)
        NPlot::Line(0, x, y, nullptr, "x", "y");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    testing::internal::GetCapturedStdout();
    NPlot::gp_fno = 0;
    NPlot::gp_fnames.clear();
    return took.count();
}

// A scan added to a plot of 300000 scans may not cost more than a few times
// what one added to an empty plot costs.
TEST(PlotManyScans, AScanCostsTheSameInALargePlot)
{
    PlotSeconds(0, 200); // the data files exist from here on
    const double empty = PlotSeconds(0, 200);
    const double large = PlotSeconds(300000, 200);
    EXPECT_LT(large / empty, 4.0) << "200 scans: " << empty << " s into an empty plot, " << large
                                  << " s into one of 300000 scans";
}

} // namespace
