// The program's one random-number generator.
//
// init() takes the algorithm and seed from the environment (GSL_RNG_TYPE,
// GSL_RNG_SEED); without them the library's default generator and seed are
// used, so a run is reproducible.  Drawing before init() sets it up first.
#pragma once

#include <gsl/gsl_rng.h>

namespace NRNG {

extern gsl_rng* r; // null until init()

void init();

double uniform();                         // in [0, 1)
double uniform(double rmin, double rmax); // rmin + (rmax - rmin) * uniform()

// Normal deviate of mean 0 and standard deviation stdv, drawn again until its
// absolute value is at most cutoff.  A cutoff that is not positive, or an
// infinite or NaN stdv, is refused with a message and gives 0.
double gaussian(double stdv, double cutoff);

} // namespace NRNG
