// lmmin.h: a Levenberg-Marquardt minimiser for nonlinear least squares.
//
// Given m residual functions of n parameters, lm_minimize searches the
// parameters that minimise the sum of the squared residuals: the
// Levenberg-Marquardt method with a trust region, a forward-difference
// Jacobian and a QR factorisation with column pivoting, after the MINPACK
// routines lmdif, lmpar, qrfac, qrsolv and enorm. It differs from them on
// purpose in these points:
//   - the machine precision is the literal 5.55e-17 and the smallest
//     magnitude 1e-323; enorm's limits are 1e-160 and 1e150 / n;
//   - every evaluation, each Jacobian column included, is counted in nfev
//     and told to the printout callback;
//   - the step bound is clamped to the first step's length only while
//     nfev <= n + 1 (the first trial of the whole run);
//   - after a trial the codes 1 and 2 add up to 3, then 5, 6, 7 and 8 are
//     tested in this order, a later one overwriting an earlier one;
//   - lm_lmpar makes at most 11 damped solves;
//   - there is no final evaluation; lm_minimize calls the printout once
//     more at the end (iflag -1).
//
// The unit keeps no state between calls and depends on nothing else of the
// program. All indices, the pivot entries included, count from 0; matrices
// are column-major.
#pragma once

// Control and status record of one minimisation.
struct lm_control_block {
    double ftol;      // in: relative tolerance on the sum of squares (code 1)
    double xtol;      // in: relative tolerance on the parameters (code 2)
    double gtol;      // in: orthogonality of residuals and Jacobian (code 4)
    double epsilon;   // in: relative error of the function values; the
                      // difference step is sqrt(max(epsilon, 5.55e-17)) times
                      // the parameter's magnitude
    double stepbound; // in: factor of the initial trust-region radius
    double fnorm;     // out: norm of the residuals at the returned parameters
    int maxcall;      // in: the run ends with code 5 once, after a trial
                      // step, nfev >= maxcall * (n + 1)
    int nfev;         // out: number of evaluations made
    int info;         // out: status code 0 .. 10, see lm_shortmsg
};

// Computes the m_dat residuals at par into fvec. Setting *info negative asks
// the minimiser to stop (code 10).
typedef void (*lm_evaluate_ftype)(double* par, int m_dat, double* fvec, void* data, int* info);
// Told about every evaluation (iflag 0 the starting point, 1 a Jacobian
// column, 2 a trial point) and about the end of the run (iflag -1).
typedef void (*lm_print_ftype)(int n_par, double* par, int m_dat, double* fvec, void* data, int iflag,
                               int iter, int nfev);

// Status texts indexed by info:
//    0 "invalid input"  1 "success (f)"  2 "success (p)"  3 "success (f,p)"
//    4 "degenerate"     5 "call limit"   6 "failed (f)"   7 "failed (p)"
//    8 "failed (o)"     9 "no memory"   10 "user break"
extern const char* lm_shortmsg[11];
// The long forms of the same codes.
extern const char* lm_infmsg[11];

// Defaults: maxcall 100, epsilon 1e-14, stepbound 100, the three tolerances
// 1e-14; fnorm, nfev and info are left as they are.
void lm_initialize_control(lm_control_block* control);

// Minimises the sum of squares of the m_dat residuals of evaluate over the
// n_par parameters par (starting values in, result out). data is handed
// unchanged to both callbacks. Afterwards control holds fnorm, nfev and
// info. Code 0 (invalid input: n_par <= 0, m_dat < n_par, a negative
// tolerance, maxcall or stepbound not positive) evaluates nothing and leaves
// fnorm 0 without reading residuals or calling the printout; code 9 (no
// memory) evaluates nothing and leaves fnorm and nfev as they were.
void lm_minimize(int m_dat, int n_par, double* par, lm_evaluate_ftype evaluate, lm_print_ftype printout,
                 void* data, lm_control_block* control);

// The routines lm_minimize is built from; fjac and r have the leading
// dimension m (ldr).
void lm_lmdif(int m, int n, double* x, double* fvec, double ftol, double xtol, double gtol, int maxfev,
              double epsfcn, double* diag, int mode, double factor, int* info, int* nfev, double* fjac,
              int* ipvt, double* qtf, double* wa1, double* wa2, double* wa3, double* wa4,
              lm_evaluate_ftype evaluate, lm_print_ftype printout, void* data);
void lm_lmpar(int n, double* r, int ldr, int* ipvt, double* diag, double* qtb, double delta, double* par,
              double* x, double* sdiag, double* wa1, double* wa2);
void lm_qrfac(int m, int n, double* a, int pivot, int* ipvt, double* rdiag, double* acnorm, double* wa);
void lm_qrsolv(int n, double* r, int ldr, int* ipvt, double* diag, double* qtb, double* x, double* sdiag,
               double* wa);
// Euclidean norm of x[0 .. n-1], without overflow or underflow on the way.
double lm_enorm(int n, const double* x);
