// plotaux.h: the labelled ticks of a plot axis.
#pragma once

#include <vector>

namespace plotaux {

// Chooses the labelled tick values of an axis over vmin .. vmax (linear, or
// logarithmic when logscale is nonzero): *tack receives them in ascending
// order (its size is the number of ticks), *ntpt the minor-tick code handed
// to the PostScript header (linear: 4 or 5 minor intervals; log: 9, 1, or
// minus the decade step), ticklim[0..1] the interval over which tick marks
// are drawn. 0 on success; -1 after a message when the range is refused
// (bad limits, a log range touching zero or spanning more than 40 decades).
// A log range that holds no power of ten gets no labelled tick (after a
// message), limits the range itself, and result 0.
int calc_ticks(int logscale, double vmin, double vmax, std::vector<double>* tack, int* ntpt, double* ticklim);

} // namespace plotaux
