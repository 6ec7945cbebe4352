// curve.h: curve files and their fit: the one fit object CFitting behind
// the command words of the c group and the op family, the record FitData
// that the fit hands through the minimiser, and its callbacks.
//
// A curve file (COlc) holds an expression in x and the parameters p0, p1,
// ..., one parameter set per scan of the data file it was made from. The
// fit adjusts the free parameters of each set so that the curve meets the
// data scan of the same number in the least-squares sense.
//
// None of the commands adds a doc line or looks at the overwrite flag; only
// cc and ci start a new selection. All messages go to standard output.
#pragma once

#include <string>
#include <vector>

#include "list.h"

class COld;
class COlc;
class CTree;

// What the fit hands through the minimiser to globalEvaluate: the data
// file, the curve file, its number k and the scan j being fitted, and the
// scan's work buffers, made before the scan's fit so that no evaluation
// allocates. One per scan: scans fitted at the same time share none.
struct FitData {
    COld* fd = nullptr;
    COlc* fc = nullptr;
    unsigned k = 0;
    unsigned j = 0;

    std::vector<double> x;      // the x values of data scan j
    std::vector<double> f;      // the curve at x
    std::vector<unsigned> free; // the free parameters, in increasing order
    bool pointwise = false;     // the curve applies curve files: one point
                                // at a time, stopping at the first failure
};

// The minimiser's evaluate callback; data points at a FitData. Writes the
// free parameters par into set j of the curve file and the residuals of the
// m_dat points of data scan j into fvec: y - f, or with weight_y_log the
// natural logarithm of y / f (0 where y or f is below 1e-15). When the curve
// cannot be evaluated at a point (after that point's messages) the residuals
// from there on are NaN and *info becomes -1, which ends the scan's fit with
// the status "user break".
void globalEvaluate(double* par, int m_dat, double* fvec, void* data, int* info);
// The minimiser's printout callback: does nothing.
void globalPrintout(int n_par, double* par, int m_dat, double* fvec, void* data, int iflag, int iter,
                    int nfev);

class CFitting {
  public:
    double Epsilon = 1e-14; // the minimiser's epsilon (difference step: its root)
    double Factor = 100.0;  // the minimiser's stepbound
    int nCall = 200;        // the minimiser's maxcall
    int nPrint = 0;         // nonzero: cf breaks each scan's line after "[n*m]"
    int mFitMetric = 1;     // the figure cf prints: 1 coefficient of
                            // determination, 2 mean squared residual

    CFitting() = default;

    // cc: asks "Fit function ?" (an empty answer ends the command) and makes
    // one curve file "fit_<name>" per selected data file, with the
    // parameters p0 .. p<np-1> free and 1.0 in every scan; they form the new
    // selection. Refused with a "! " message, nothing made and the
    // selection kept: an expression that does not parse ("! invalid
    // expression"), one that refers to anything but x and p<n> (in the
    // arguments and indices of f[..](..) too), that indexes a reference,
    // whose parameter numbers reach CurveMaxPar, or whose curve functions
    // cannot be evaluated with a selected data file.
    void Create();
    // cf: fits each selected curve file, scan by scan, to the data file asked
    // by "Fit data file no." (default: the curve file's data file, none when
    // that was deleted or the last answer was negative; the answer is kept
    // at once). The first failing check ends the command: "! is not
    // a data file" (also for a number beyond the list or negative), "! data
    // file and curve file have different number of scans", "! function must
    // depend on x", "! function must depend on some free p-parameters".
    // Each scan prints "%3d [npfree*points] nfev par.. (figure)status"; the
    // figure is -1 when the minimiser computed no residuals (status 0, 9)
    // or they are not numbers. The scans of a curve that applies no curve
    // file and draws no random numbers are fitted at the same time
    // (NParallel), each line printed once the scans before it are done;
    // output and results are those of fitting one scan after the other.
    void Fit();
    // ci: turns the parameters chosen by "Save which parameters" into data
    // files over the last z coordinate (a new scan wherever the z
    // coordinate before it changes); a curve file without z coordinates
    // prints its parameters instead, one without parameter sets is skipped.
    void GetPar();
    // cp: the fit setup, then per selected curve file its data file,
    // expression, weighting, fixed flags and parameter values.
    void ShowPar();
    // cx (how ""), cx+ ("+"), cx- ("-"): toggles, fixes or frees the listed
    // parameters of each selected curve file; any other how prints
    // "ERROR/ unknown option\n".
    void SetFixed(std::string how);
    // cyli ("yli"), cylg ("ylg"): fit in linear or logarithmic y.
    void SetProperties(std::string which);
    // csp, csc, csf, cse, csm (which "p", "c", "f", "e", "m"): ask one
    // setting with its value as default; any other which does nothing.
    void SetSetup(std::string which);
    // op<n> (llabel "p<n>"): asks "Function ?" (an empty answer ends the
    // command) and sets parameter n of every scan of each selected curve
    // file to the expression's value for that scan.
    void OprPar(std::string llabel);
};

namespace NCurve {

// Parameter numbers from here on are refused by cc: no curve holds that
// many parameters.
inline constexpr unsigned CurveMaxPar = 10000;

// The expression dialogue of cc and op: asks quest (the rest of the line)
// and parses the answer into *T. False, with nothing to do, for an empty
// answer and, after "! invalid expression", for one that does not parse.
bool AskExpression(const char* quest, std::string* text, CTree* T);

// What a curve expression uses, found by CurveRefusal.
struct CurveUse {
    unsigned np = 0;  // one more than the highest p index
    bool x = false;   // x occurs
    bool frf = false; // curve files are applied through f[..](..)
};

// Walks the parts of T that curve evaluation evaluates (the tree, the
// arguments and index expressions of f[..](..)) and fills *use. Returns the
// message that refuses T (ending in a newline), or an empty text.
std::string CurveRefusal(const CTree& T, CurveUse* use);

// The answers the dialogues of curve_par.cpp remember for the whole run and
// offer as the next defaults.
struct ParAnswers {
    CList parsel; // ci: "Save which parameters"
};
extern ParAnswers par_answers;

// Puts par_answers back to the start of a run.
inline void ResetAnswers() { par_answers = {}; }

// The one fit object: MakeFitting (at start-up) makes it anew; Fitting
// returns it, made first when start-up has not.
void MakeFitting();
CFitting& Fitting();

} // namespace NCurve
