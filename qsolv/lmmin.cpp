// lmmin.cpp: the Levenberg-Marquardt minimiser (see lmmin.h).
#include "lmmin.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Machine constants, as literals.
constexpr double LM_MACHEP = 5.55e-17; // relative precision
// A positive floor for the damping parameter in lm_lmpar, so that neither paru nor *par stays at
// exactly zero there.
constexpr double LM_DWARF = 1e-323;    // smallest magnitude
// Squares of numbers below this would fall to about 1e-320 and lose digits or vanish, so lm_enorm
// sums such components in scaled form.
constexpr double LM_SQRT_DWARF = 1e-160;
// lm_enorm divides this by the vector length, which keeps a sum of n unscaled squares under 1e300
// and so within double range.
constexpr double LM_SQRT_GIANT = 1e150;

inline double sq(double v) { return v * v; }

// Evaluates at x into target, counts it and tells the printout; true when
// the client asked to stop (*info negative).
bool evaluate_at(double* x, int m, int n, double* target, void* data, int iflag, int iter, int* info,
                 int* nfev, lm_evaluate_ftype evaluate, lm_print_ftype printout)
{
    *info = 0;
    evaluate(x, m, target, data, info);
    ++*nfev;
    // iflag tells the client which call this is: 0 the starting point, 1 a Jacobian column, 2 a
    // trial step. lm_minimize adds a last call with -1.
    if (printout)
        printout(n, x, m, target, data, iflag, iter, *nfev);
    return *info < 0;
}

} // namespace

// Indexed by control->info after lm_minimize. Entries 0 to 8 are the codes of lm_lmdif; 9 and 10
// are set by lm_minimize itself, which turns a negative code into 10 so that the index stays in
// range.
const char* lm_shortmsg[11] = {
    "invalid input", "success (f)", "success (p)", "success (f,p)", "degenerate", "call limit",
    "failed (f)",    "failed (p)",  "failed (o)",  "no memory",     "user break",
};

// Same index as lm_shortmsg; the two tables must keep the same order and length.
const char* lm_infmsg[11] = {
    "improper input parameters",
    "the relative error in the sum of squares is at most tol",
    "the relative error between x and the solution is at most tol",
    "both errors are at most tol",
    "fvec is orthogonal to the columns of the jacobian to machine precision",
    "number of calls to fcn has reached or exceeded 200*(n+1)",
    "ftol is too small. no further reduction in the sum of squares is possible",
    "xtol too small. no further improvement in approximate solution x possible",
    "gtol too small. no further improvement in approximate solution x possible",
    "not enough memory",
    "break requested within function evaluation",
};

// Fills the settings that lm_minimize reads; the results info, nfev and fnorm are left alone, so
// call this before the first fit and then change single settings as needed.
void lm_initialize_control(lm_control_block* control)
{
    // A factor, not the limit itself: lm_minimize multiplies it by n_par + 1, so 3 parameters
    // allow 400 evaluations.
    control->maxcall = 100;
    // Its square root is the relative step of the difference quotients, here 1e-7.
    control->epsilon = 1e-14;
    control->stepbound = 100.0;
    control->ftol = 1e-14;
    control->xtol = 1e-14;
    control->gtol = 1e-14;
}

// Wraps lm_lmdif: allocates its work arrays, turns maxcall into a limit on evaluations, and
// reduces the outcome to info, nfev and fnorm in control. The fit is done in place, so par holds
// the start values on entry and the result on return.
void lm_minimize(int m_dat, int n_par, double* par, lm_evaluate_ftype evaluate, lm_print_ftype printout,
                 void* data, lm_control_block* control)
{
    // Work arrays, zeroed; at least one element each, so that a count of 0
    // (or a negative one, refused by the input check) is no lack of memory.
    const size_t m = m_dat > 0 ? static_cast<size_t>(m_dat) : 1;
    const size_t n = n_par > 0 ? static_cast<size_t>(n_par) : 1;
    // All null at first, so the cleanup can free every entry even when the allocation stopped half
    // way; free ignores a null pointer.
    void* blocks[9] = {};
    const size_t sizes[9][2] = {
        {m, sizeof(double)},     {n, sizeof(double)}, {n, sizeof(double)},
        {m * n, sizeof(double)}, {n, sizeof(double)}, {n, sizeof(double)},
        {n, sizeof(double)},     {m, sizeof(double)}, {n, sizeof(int)},
    };
    bool ok = m * n / n == m; // the Jacobian's size does not overflow
    for (int b = 0; ok && b < 9; ++b) {
        blocks[b] = std::calloc(sizes[b][0], sizes[b][1]);
        ok = blocks[b] != nullptr;
    }
    if (!ok) {
        for (void* p : blocks)
            std::free(p);
        control->info = 9;
        return;
    }
    double* fvec = static_cast<double*>(blocks[0]);
    double* diag = static_cast<double*>(blocks[1]);
    double* qtf = static_cast<double*>(blocks[2]);
    double* fjac = static_cast<double*>(blocks[3]);
    double* wa1 = static_cast<double*>(blocks[4]);
    double* wa2 = static_cast<double*>(blocks[5]);
    double* wa3 = static_cast<double*>(blocks[6]);
    double* wa4 = static_cast<double*>(blocks[7]);
    int* ipvt = static_cast<int*>(blocks[8]);

    control->info = 0;
    control->nfev = 0;

    // maxcall * (n + 1), held within int: beyond it the count of
    // evaluations itself could not be kept.
    long long maxfev = static_cast<long long>(control->maxcall) * (static_cast<long long>(n_par) + 1);
    // lm_lmdif tests the limit only after a trial step, and one more pass can add n_par Jacobian
    // calls and one trial. Leaving that much room below INT_MAX keeps nfev from overflowing.
    const long long top = static_cast<long long>(INT_MAX) - (n_par > 0 ? n_par : 0) - 1;
    if (maxfev > top)
        maxfev = top;
    // Keeps the cast to int in range. A limit of zero or less is then refused by the input check
    // of lm_lmdif.
    if (maxfev < INT_MIN)
        maxfev = INT_MIN;

    lm_lmdif(m_dat, n_par, par, fvec, control->ftol, control->xtol, control->gtol, static_cast<int>(maxfev),
             control->epsilon, diag, 1, control->stepbound, &control->info, &control->nfev, fjac, ipvt, qtf,
             wa1, wa2, wa3, wa4, evaluate, printout, data);

    // A stop by the client also leaves few evaluations, but never nfev 0; only the input check
    // returns with both values at zero.
    if (control->info == 0 && control->nfev == 0) {
        // Refused input: no residual was ever computed.
        control->fnorm = 0;
    } else {
        // The final report, marked by iflag -1. It shows fvec as lm_lmdif left it and does not
        // evaluate again, so nfev is unchanged.
        if (printout)
            printout(n_par, par, m_dat, fvec, data, -1, 0, control->nfev);
        control->fnorm = lm_enorm(m_dat, fvec);
        if (control->info < 0)
            control->info = 10;
    }

    for (void* p : blocks)
        std::free(p);
}

// Each outer pass builds a Jacobian at x, factorises it with lm_qrfac and forms the first n
// components of Q^T fvec. The inner loop then asks lm_lmpar for steps within delta until one
// lowers the residual enough. x and fvec change only on such a step. fjac is stored by columns, m
// numbers each; info carries the reason for the return.
void lm_lmdif(int m, int n, double* x, double* fvec, double ftol, double xtol, double gtol, int maxfev,
              double epsfcn, double* diag, int mode, double factor, int* info, int* nfev, double* fjac,
              int* ipvt, double* qtf, double* wa1, double* wa2, double* wa3, double* wa4,
              lm_evaluate_ftype evaluate, lm_print_ftype printout, void* data)
{
    static const double p1 = 0.1;
    static const double p5 = 0.5;
    static const double p25 = 0.25;
    static const double p75 = 0.75;
    static const double p0001 = 1.0e-4;

    *nfev = 0;
    *info = 0;

    // Input check: nothing is evaluated when it fails.
    if (n <= 0 || m < n || ftol < 0. || xtol < 0. || gtol < 0. || maxfev <= 0 || factor <= 0.)
        return;
    // The caller's own scale factors must be positive, since lm_lmpar divides by them.
    if (mode == 2)
        for (int j = 0; j < n; ++j)
            if (diag[j] <= 0.)
                return;

    int iter = 0;
    // The starting point.
    if (evaluate_at(x, m, n, fvec, data, 0, iter, info, nfev, evaluate, printout))
        return;
    double fnorm = lm_enorm(m, fvec);

    double par = 0;
    double delta = 0;
    double xnorm = 0;
    // The step is relative to the variable: with epsfcn 1e-14, eps is 1e-7 and x[j] = 2 is moved
    // by 2e-7. The lower limit keeps the step above rounding noise when epsfcn is tiny or zero.
    const double eps = std::sqrt(epsfcn > LM_MACHEP ? epsfcn : LM_MACHEP);
    iter = 1;

    // Outer loop: one Jacobian per accepted step.
    for (;;) {
        // Forward-difference Jacobian, one evaluation per column.
        for (int j = 0; j < n; ++j) {
            // The old value is kept and put back, because subtracting the step again could leave a
            // rounding error in x[j].
            const double temp = x[j];
            double step = eps * std::fabs(temp);
            if (step == 0.)
                step = eps;
            x[j] = temp + step;
            if (evaluate_at(x, m, n, wa4, data, 1, iter, info, nfev, evaluate, printout))
                return; // x[j] stays raised, as the stop found it
            x[j] = temp;
            double* col = fjac + static_cast<size_t>(j) * m;
            for (int i = 0; i < m; ++i)
                col[i] = (wa4[i] - fvec[i]) / step;
        }

        // QR factorisation with column pivoting.
        lm_qrfac(m, n, fjac, 1, ipvt, wa1, wa2, wa3);

        // The first Jacobian scales the variables and sets the step bound.
        if (iter == 1) {
            // wa2 holds the column norms of the Jacobian. A zero column gets the factor 1, so that
            // no diag entry is zero when lm_lmpar divides by it.
            if (mode != 2)
                for (int j = 0; j < n; ++j)
                    diag[j] = wa2[j] == 0. ? 1. : wa2[j];
            for (int j = 0; j < n; ++j)
                wa3[j] = diag[j] * x[j];
            xnorm = lm_enorm(n, wa3);
            // With factor 100 and a scaled length of 5, the first steps may be up to 500 long. A
            // start at the origin has length 0 and would allow no step, hence factor alone.
            delta = factor * xnorm;
            if (delta == 0.)
                delta = factor;
        }

        // Q^T fvec into wa4; its first n components into qtf.
        for (int i = 0; i < m; ++i)
            wa4[i] = fvec[i];
        // Column j still holds its Householder vector from the diagonal down, so the reflection is
        // applied to wa4 first; only then does the diagonal of R, kept in wa1, replace the
        // vector's first element. A zero there marks a reflection that lm_qrfac skipped.
        for (int j = 0; j < n; ++j) {
            double* col = fjac + static_cast<size_t>(j) * m;
            if (col[j] != 0.) {
                double sum = 0;
                for (int i = j; i < m; ++i)
                    sum += col[i] * wa4[i];
                const double temp = -sum / col[j];
                for (int i = j; i < m; ++i)
                    wa4[i] += col[i] * temp;
            }
            col[j] = wa1[j];
            qtf[j] = wa4[j];
        }

        // Norm of the scaled gradient.
        double gnorm = 0;
        // With a zero residual gnorm stays 0 and passes the test against gtol, which is not
        // negative. The run then ends with code 4 before anything below divides by fnorm.
        if (fnorm != 0.) {
            for (int j = 0; j < n; ++j) {
                // Column j of the factor belongs to variable ipvt[j], while wa2 keeps the order of
                // the variables.
                const int l = ipvt[j];
                if (wa2[l] == 0.)
                    continue;
                const double* col = fjac + static_cast<size_t>(j) * m;
                double sum = 0;
                for (int i = 0; i <= j; ++i)
                    sum += col[i] * qtf[i] / fnorm;
                // Each term is the cosine of the angle between fvec and one Jacobian column, so
                // gnorm does not depend on the units of the variables.
                gnorm = std::fmax(gnorm, std::fabs(sum / wa2[l]));
            }
        }
        if (gnorm <= gtol) {
            *info = 4;
            return;
        }

        // The scale factors can grow but not shrink from one Jacobian to the next. This has to
        // come before the inner loop, which reuses wa2 for the trial point.
        if (mode != 2)
            for (int j = 0; j < n; ++j)
                diag[j] = std::fmax(diag[j], wa2[j]);

        // Inner loop: trial steps until one is accepted.
        double ratio;
        do {
            // Only the upper triangle of fjac is still R after this call; the solver uses the part
            // below the diagonal as work space. wa4 is scratch here too and is refilled by the
            // next evaluation.
            lm_lmpar(n, fjac, m, ipvt, diag, qtf, delta, &par, wa1, wa2, wa3, wa4);

            // The step p = -wa1, the trial point x + p and its scaled length.
            for (int j = 0; j < n; ++j) {
                wa1[j] = -wa1[j];
                wa2[j] = x[j] + wa1[j];
                wa3[j] = diag[j] * wa1[j];
            }
            const double pnorm = lm_enorm(n, wa3);

            // Only the first trial step of the run bounds delta.
            if (*nfev <= n + 1)
                delta = std::fmin(delta, pnorm);

            // The trial goes to wa2 and wa4, so a rejected step leaves x and fvec as they were.
            if (evaluate_at(wa2, m, n, wa4, data, 2, iter, info, nfev, evaluate, printout))
                return;
            const double fnorm1 = lm_enorm(m, wa4);

            // Actual and predicted reduction, scaled.
            double actred = -1;
            // The relative drop in the sum of squares: from norm 2 to norm 1 it is 1 - 0.25 =
            // 0.75. A norm ten times larger or more counts simply as -1, which avoids overflow in
            // the square.
            if (p1 * fnorm1 < fnorm)
                actred = 1 - sq(fnorm1 / fnorm);
            // Multiplies R by the permuted step. The length of the result equals that of the
            // Jacobian times the step, since Q does not change lengths.
            for (int j = 0; j < n; ++j) {
                wa3[j] = 0;
                const int l = ipvt[j];
                const double temp = wa1[l];
                const double* col = fjac + static_cast<size_t>(j) * m;
                for (int i = 0; i <= j; ++i)
                    wa3[i] += col[i] * temp;
            }
            const double temp1 = lm_enorm(n, wa3) / fnorm;
            const double temp2 = std::sqrt(par) * pnorm / fnorm;
            // The drop that the linear model promises, in the same relative units as actred;
            // dirder is the matching directional derivative.
            const double prered = temp1 * temp1 + 2 * temp2 * temp2;
            const double dirder = -(temp1 * temp1 + temp2 * temp2);

            // Near 1 when the linear model is good. Without a predicted drop the ratio is 0 and
            // the step counts as rejected.
            ratio = prered != 0. ? actred / prered : 0;

            // Update of the step bound.
            if (ratio <= p25) {
                // The shrink factor is kept between 0.1 and 0.5. For example actred -3 and dirder
                // -1 give 0.5 / 2.5 = 0.2, so delta shrinks and par grows fivefold.
                double temp = actred >= 0. ? p5 : p5 * dirder / (dirder + p5 * actred);
                if (p1 * fnorm1 >= fnorm || temp < p1)
                    temp = p1;
                delta = temp * std::fmin(delta, pnorm / p1);
                par /= temp;
            } else if (par == 0. || ratio >= p75) {
                // The model held well, or the undamped step was taken: the bound becomes twice the
                // length of this step and the damping is halved. Ratios between these cases leave
                // both unchanged.
                delta = pnorm / p5;
                par *= p5;
            }

            // A successful step moves x and fvec.
            if (ratio >= p0001) {
                for (int j = 0; j < n; ++j) {
                    x[j] = wa2[j];
                    // wa2 held the trial point and is now reused for the scaled x, so x[j] must be
                    // taken from it first.
                    wa2[j] = diag[j] * x[j];
                }
                for (int i = 0; i < m; ++i)
                    fvec[i] = wa4[i];
                xnorm = lm_enorm(n, wa2);
                fnorm = fnorm1;
                ++iter;
            }

            // Convergence: 1, 2, or both (3).
            *info = 0;
            // Both the real and the predicted drop must be small, and the ratio at most 2, so that
            // a poor model does not pass for convergence.
            if (std::fabs(actred) <= ftol && prered <= ftol && p5 * ratio <= 1)
                *info = 1;
            // Added rather than assigned, so that 1 and 2 together give 3.
            if (delta <= xtol * xnorm)
                *info += 2;
            if (*info != 0)
                return;

            // Termination: a later test overwrites an earlier one.
            if (*nfev >= maxfev)
                *info = 5;
            // Codes 6 to 8 mean that machine precision is reached while the requested tolerance is
            // still not met; going on could bring nothing.
            if (std::fabs(actred) <= LM_MACHEP && prered <= LM_MACHEP && p5 * ratio <= 1)
                *info = 6;
            if (delta <= LM_MACHEP * xnorm)
                *info = 7;
            if (gnorm <= LM_MACHEP)
                *info = 8;
            if (*info != 0)
                return;
        } while (ratio < p0001);
    }
}

// Finds the damping *par for which the scaled step is about delta long, within 10 percent, and
// leaves that step in x. The value of *par from the previous call serves as the first guess. r
// holds the pivoted R in its upper triangle, and qtb the first n components of Q^T b.
void lm_lmpar(int n, double* r, int ldr, int* ipvt, double* diag, double* qtb, double delta, double* par,
              double* x, double* sdiag, double* wa1, double* wa2)
{
    static const double p1 = 0.1;
    static const double p001 = 0.001;

    auto R = [r, ldr](int i, int j) -> double& { return r[static_cast<size_t>(j) * ldr + i]; };

    // The Gauss-Newton direction; a singular factor gives a least-squares
    // solution.
    int nsing = n;
    for (int j = 0; j < n; ++j) {
        wa1[j] = qtb[j];
        // From the first zero on the diagonal onward all components are set to 0. With n = 3 and
        // R(1,1) = 0, nsing is 1 and only the first component is solved for.
        if (R(j, j) == 0. && nsing == n)
            nsing = j;
        if (nsing < n)
            wa1[j] = 0;
    }
    for (int j = nsing - 1; j >= 0; --j) {
        wa1[j] /= R(j, j);
        const double temp = wa1[j];
        for (int i = 0; i < j; ++i)
            wa1[i] -= R(i, j) * temp;
    }
    for (int j = 0; j < n; ++j)
        x[ipvt[j]] = wa1[j];

    // The Gauss-Newton step is taken when it lies close enough to the bound.
    for (int j = 0; j < n; ++j)
        wa2[j] = diag[j] * x[j];
    double dxnorm = lm_enorm(n, wa2);
    double fp = dxnorm - delta;
    // With delta 1, an undamped step up to 1.1 long is taken as it is, with *par 0.
    if (fp <= p1 * delta) {
        *par = 0;
        return;
    }

    // Lower bound parl of the parameter (a Newton step; 0 when singular).
    double parl = 0;
    if (nsing >= n) {
        for (int j = 0; j < n; ++j) {
            const int l = ipvt[j];
            wa1[j] = diag[l] * (wa2[l] / dxnorm);
        }
        // Forward substitution with the transpose of R, whose rows are the columns stored here.
        for (int j = 0; j < n; ++j) {
            double sum = 0;
            for (int i = 0; i < j; ++i)
                sum += R(i, j) * wa1[i];
            wa1[j] = (wa1[j] - sum) / R(j, j);
        }
        const double temp = lm_enorm(n, wa1);
        // Dividing by temp twice avoids forming its square, which might overflow or vanish.
        parl = fp / delta / temp / temp;
    }

    // Upper bound paru.
    for (int j = 0; j < n; ++j) {
        double sum = 0;
        for (int i = 0; i <= j; ++i)
            sum += R(i, j) * qtb[i];
        wa1[j] = sum / diag[ipvt[j]];
    }
    const double gnorm = lm_enorm(n, wa1);
    double paru = gnorm / delta;
    // A zero gradient would close the interval at 0; a tiny positive bound keeps it open.
    if (paru == 0.)
        paru = LM_DWARF / std::fmin(delta, p1);

    // Start inside the bounds.
    *par = std::fmax(*par, parl);
    *par = std::fmin(*par, paru);
    if (*par == 0.)
        *par = gnorm / dxnorm;

    // Iteration: at most 11 damped solves.
    for (int iter = 0;; ++iter) {
        if (*par == 0.)
            *par = std::fmax(LM_DWARF, p001 * paru);
        const double temp = std::sqrt(*par);
        for (int j = 0; j < n; ++j)
            wa1[j] = temp * diag[j];
        // Solves for the current damping. R itself survives the call, so the next round can start
        // from it again; sdiag and the strict lower triangle receive the damped factor.
        lm_qrsolv(n, r, ldr, ipvt, wa1, qtb, x, sdiag, wa2);
        for (int j = 0; j < n; ++j)
            wa2[j] = diag[j] * x[j];
        dxnorm = lm_enorm(n, wa2);
        const double fold = fp;
        fp = dxnorm - delta;

        // Done when the length is within 10 percent of delta, when without a positive lower bound
        // a step already too short did not get longer, or after the eleventh solve.
        if (std::fabs(fp) <= p1 * delta || (parl == 0. && fp <= fold && fold < 0.) || iter == 10)
            return;

        // Newton correction.
        for (int j = 0; j < n; ++j) {
            const int l = ipvt[j];
            wa1[j] = diag[l] * (wa2[l] / dxnorm);
        }
        for (int j = 0; j < n; ++j) {
            wa1[j] /= sdiag[j];
            const double t = wa1[j];
            // With i > j this reads the lower triangle, where lm_qrsolv left the transposed damped
            // factor, not R.
            for (int i = j + 1; i < n; ++i)
                wa1[i] -= R(i, j) * t;
        }
        const double tn = lm_enorm(n, wa1);
        const double parc = fp / delta / tn / tn;

        // More damping means a shorter step: a step that is too long makes *par a lower bound, one
        // that is too short an upper bound.
        if (fp > 0.)
            parl = std::fmax(parl, *par);
        if (fp < 0.)
            paru = std::fmin(paru, *par);
        *par = std::fmax(parl, *par + parc);
    }
}

// Factorises a in place into Q and R. Above the diagonal a then holds R, whose diagonal is in
// rdiag; from the diagonal down it holds the Householder vectors. With pivoting, ipvt[j] names the
// original column now at place j. acnorm stays in the original order.
void lm_qrfac(int m, int n, double* a, int pivot, int* ipvt, double* rdiag, double* acnorm, double* wa)
{
    static const double p05 = 0.05;

    auto col = [a, m](int j) { return a + static_cast<size_t>(j) * m; };

    // Initial column norms.
    for (int j = 0; j < n; ++j) {
        acnorm[j] = lm_enorm(m, col(j));
        rdiag[j] = acnorm[j];
        wa[j] = rdiag[j];
        if (pivot)
            ipvt[j] = j;
    }

    // Householder reflections, the column of largest remaining norm first.
    const int minmn = m < n ? m : n;
    for (int j = 0; j < minmn; ++j) {
        if (pivot) {
            int kmax = j;
            for (int k = j; k < n; ++k)
                if (rdiag[k] > rdiag[kmax])
                    kmax = k;
            if (kmax != j) {
                double* cj = col(j);
                double* ck = col(kmax);
                for (int i = 0; i < m; ++i) {
                    const double temp = cj[i];
                    cj[i] = ck[i];
                    ck[i] = temp;
                }
                // Slot j needs no new values: rdiag[j] is set at the end of this pass and wa[j] is
                // not read again.
                rdiag[kmax] = rdiag[j];
                wa[kmax] = wa[j];
                const int k = ipvt[j];
                ipvt[j] = ipvt[kmax];
                ipvt[kmax] = k;
            }
        }

        double* cj = col(j);
        double ajnorm = lm_enorm(m - j, cj + j);
        // Nothing is left to eliminate in this column. The zero in rdiag is what the solvers later
        // recognise as a singular factor.
        if (ajnorm == 0.) {
            rdiag[j] = 0;
            continue;
        }
        // Taking the sign of the diagonal makes the scaled element positive, so adding 1 cannot
        // cancel digits. The column (3, 4) gives ajnorm 5, the vector (1.6, 0.8) and the diagonal
        // -5.
        if (cj[j] < 0.)
            ajnorm = -ajnorm;
        for (int i = j; i < m; ++i)
            cj[i] /= ajnorm;
        cj[j] += 1;

        // The remaining columns, and their norms.
        for (int k = j + 1; k < n; ++k) {
            double* ck = col(k);
            double sum = 0;
            for (int i = j; i < m; ++i)
                sum += cj[i] * ck[i];
            const double temp = sum / cj[j];
            for (int i = j; i < m; ++i)
                ck[i] -= temp * cj[i];
            // The remaining norm is updated instead of summed again: a norm of 5 that loses a
            // component of 3 becomes 5 * 0.8 = 4.
            if (pivot && rdiag[k] != 0.) {
                const double t = ck[j] / rdiag[k];
                rdiag[k] *= std::sqrt(std::fmax(0., 1 - t * t));
                // After a large drop since the last full sum, kept in wa, the updated norm is
                // mostly rounding error and is computed afresh; otherwise the choice of pivots
                // would suffer.
                if (p05 * sq(rdiag[k] / wa[k]) <= LM_MACHEP) {
                    rdiag[k] = lm_enorm(m - j - 1, ck + j + 1);
                    wa[k] = rdiag[k];
                }
            }
        }
        rdiag[j] = -ajnorm;
    }
}

// Solves the least-squares system of R extended by the diagonal matrix diag. The work is done on a
// transposed copy in the lower triangle, so that the upper triangle and the diagonal of r are as
// before on return. The diagonal of the new factor goes to sdiag.
void lm_qrsolv(int n, double* r, int ldr, int* ipvt, double* diag, double* qtb, double* x, double* sdiag,
               double* wa)
{
    static const double p5 = 0.5;
    static const double p25 = 0.25;

    auto R = [r, ldr](int i, int j) -> double& { return r[static_cast<size_t>(j) * ldr + i]; };

    // Copy R and Q^T b; the diagonal of R is saved in x.
    for (int j = 0; j < n; ++j) {
        for (int i = j; i < n; ++i)
            R(i, j) = R(j, i);
        x[j] = R(j, j);
        wa[j] = qtb[j];
    }

    // Eliminate the diagonal matrix d with Givens rotations.
    for (int j = 0; j < n; ++j) {
        const int l = ipvt[j];
        // A zero entry adds no row to eliminate, but the diagonal must still be stored and
        // restored below.
        if (diag[l] != 0.) {
            for (int k = j; k < n; ++k)
                sdiag[k] = 0;
            sdiag[j] = diag[l];

            // The right-hand side of the added row, zero at first; the rotations carry parts of
            // Q^T b into it.
            double qtbpj = 0;
            for (int k = j; k < n; ++k) {
                if (sdiag[k] == 0.)
                    continue;
                double sin, cos;
                // The smaller number is divided by the larger, so the quotient cannot overflow.
                // For 3 and 4 the cotangent is 0.75, which gives sin 0.8, cos 0.6 and the new
                // diagonal 5.
                if (std::fabs(R(k, k)) < std::fabs(sdiag[k])) {
                    const double cotan = R(k, k) / sdiag[k];
                    sin = p5 / std::sqrt(p25 + p25 * cotan * cotan);
                    cos = sin * cotan;
                } else {
                    const double tan = sdiag[k] / R(k, k);
                    cos = p5 / std::sqrt(p25 + p25 * tan * tan);
                    sin = cos * tan;
                }
                R(k, k) = cos * R(k, k) + sin * sdiag[k];
                const double temp = cos * wa[k] + sin * qtbpj;
                qtbpj = -sin * wa[k] + cos * qtbpj;
                wa[k] = temp;
                // The rotation fills the rest of the added row, which the following values of k
                // then eliminate.
                for (int i = k + 1; i < n; ++i) {
                    const double t = cos * R(i, k) + sin * sdiag[i];
                    sdiag[i] = -sin * R(i, k) + cos * sdiag[i];
                    R(i, k) = t;
                }
            }
        }
        // The new diagonal is moved out before the saved one is put back; in the other order it
        // would be lost.
        sdiag[j] = R(j, j);
        R(j, j) = x[j];
    }

    // Back substitution; a singular system gets a least-squares solution.
    int nsing = n;
    for (int j = 0; j < n; ++j) {
        if (sdiag[j] == 0. && nsing == n)
            nsing = j;
        if (nsing < n)
            wa[j] = 0;
    }
    // R(i, j) with i > j is the transposed new factor, and its diagonal comes from sdiag.
    for (int j = nsing - 1; j >= 0; --j) {
        double sum = 0;
        for (int i = j + 1; i < nsing; ++i)
            sum += R(i, j) * wa[i];
        wa[j] = (wa[j] - sum) / sdiag[j];
    }
    for (int j = 0; j < n; ++j)
        x[ipvt[j]] = wa[j];
}

// The Euclidean norm without overflow or underflow in the squares. An empty or all-zero vector
// gives 0.
double lm_enorm(int n, const double* x)
{
    double s1 = 0, s2 = 0, s3 = 0;
    double x1max = 0, x3max = 0;
    const double agiant = LM_SQRT_GIANT / n;

    // Sums of squares of the large, intermediate and small components, the
    // large and small ones scaled by their largest member.
    for (int i = 0; i < n; ++i) {
        const double xabs = std::fabs(x[i]);
        if (xabs > LM_SQRT_DWARF && xabs < agiant) {
            s2 += xabs * xabs;
        } else if (xabs > LM_SQRT_DWARF) {
            // A new largest member rescales the sum so far: 3e200 and then 4e200 give s1 = 1 +
            // 9/16 = 1.5625 and the norm 4e200 * 1.25 = 5e200.
            if (xabs > x1max) {
                s1 = 1 + s1 * sq(x1max / xabs);
                x1max = xabs;
            } else {
                s1 += sq(xabs / x1max);
            }
        } else if (xabs > x3max) {
            s3 = 1 + s3 * sq(x3max / xabs);
            x3max = xabs;
        } else if (xabs != 0.) {
            s3 += sq(xabs / x3max);
        }
    }

    // Beside large components the small ones are too small to count and are left out.
    if (s1 != 0.)
        return x1max * std::sqrt(s1 + (s2 / x1max) / x1max);
    if (s2 != 0.) {
        // Both forms give the same sum; the choice keeps the quotient of s2 and x3max at 1 or
        // below.
        if (s2 >= x3max)
            return std::sqrt(s2 * (1 + (x3max / s2) * (x3max * s3)));
        return std::sqrt(x3max * ((s2 / x3max) + (x3max * s3)));
    }
    return x3max * std::sqrt(s3);
}
