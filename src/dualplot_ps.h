// dualplot_ps.h: what the gnuplot half of the plot channel (dualplot.cpp)
// needs of its PostScript half (dualplot_ps.cpp); not for other units.
#pragma once

#include <string>
#include <vector>

#include "grid.h"

namespace NPlot {

// Appends the PostScript record of one plotted scan (lstyle 0) or curve
// (lstyle < 0) to the scratch file: its number, z values, style and the
// points kept[] of x and y on the frame. Without an open scratch file it
// prints "internal file psout currently not open".
void ps_scan(int lstyle, const CGrid& x, const std::vector<double>& y, const std::vector<unsigned>& kept,
             const std::vector<double>* z, const std::string& xco, const std::string& yco);

} // namespace NPlot
