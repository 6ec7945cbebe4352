// The program's one random-number generator.
#include "rng.h"

#include <cmath>
#include <cstdio>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_randist.h>

namespace NRNG {

gsl_rng* r = nullptr;

void init()
{
    // An unknown GSL_RNG_TYPE is a library error: report it, do not abort.
    gsl_error_handler_t* old = gsl_set_error_handler_off();
    gsl_rng_env_setup();
    gsl_rng* g = gsl_rng_alloc(gsl_rng_default ? gsl_rng_default : gsl_rng_mt19937);
    if (!g)
        g = gsl_rng_alloc(gsl_rng_mt19937);
    gsl_set_error_handler(old);
    if (r)
        gsl_rng_free(r);
    r = g;
}

double uniform()
{
    if (!r)
        init();
    return gsl_rng_uniform(r);
}

double uniform(double rmin, double rmax) { return rmin + (rmax - rmin) * uniform(); }

double gaussian(double stdv, double cutoff)
{
    // Either would make the loop below draw for ever.
    if (!(cutoff > 0)) {
        std::printf("! gaussian: cutoff must be positive\n");
        return 0;
    }
    if (!std::isfinite(stdv)) {
        std::printf("! gaussian: standard deviation must be finite\n");
        return 0;
    }
    if (!r)
        init();
    double x;
    do
        x = gsl_ran_gaussian(r, stdv);
    while (!(std::fabs(x) <= cutoff));
    return x;
}

} // namespace NRNG
