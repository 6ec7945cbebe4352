// opr.h: the commands that apply a user expression to the selected online
// files, and those that reduce the scans of a file to points or correlate
// them; namespace NOperate, the integral properties of oio in NIntOld.
//
// Expression edits and listings (opr.cpp): ox, oy, oz<n>, oz+, md, mr, dp,
// dy. Statistics across the scans of a file (opr_correl.cpp): oevv, occ,
// ocd, oad. Reductions of every scan to one point (opr_reduce.cpp): oi,
// oixy, and oio (NIntOld).
//
// Each handler asks its own parameters through the input channel, parses
// an expression once and evaluates it in the context of each input file
// (its number k, scan j, point i; i none where one value per scan is
// wanted). Producing handlers start a new selection unless the overwrite
// flag is set; quitting answers and unparsable expressions ("! invalid
// expression") are refused before that, so they leave the selection as it
// was.
#pragma once

#include <string>

#include "coord.h"

class CScan;

namespace NOperate {

// ---------------------------------------------------------------------------
// Remembered answers: what the dialogues of each file keep for the whole run
// and offer as the next defaults.

// opr.cpp
struct OprAnswers {
    std::string select; // md, mr: "Delete" or "Retain" (one for both)
    std::string show;   // dp, dy: "Show if"; "1" for an empty one
};
extern OprAnswers opr_answers;

// opr_reduce.cpp
struct ReduceAnswers {
    // oixy
    int icolx = 0;   // "x from column"
    int icoly = 1;   // "y from column"
    CCoord xco, yco; // "x coordinate", "y coordinate"
    // oio
    int mod = 0;       // "Choice": the property, 0..26
    int iarg2 = 0;     // "channel number" of property 2
    double arg2 = 0.0; // "second argument": the fraction of property 11
};
extern ReduceAnswers reduce_answers;

// opr_correl.cpp (occ)
struct CorrelAnswers {
    int modeFile = 0;     // "Option"
    int modeIgnore = 0;   // "Ignore (0:nothing 1:equal yI 2: below yI": 0 nothing, 1 equal, 2 below
    double yIgnore = 0.0; // "yI (ignore when equal/below)"
    int k1 = -1;          // "second file"; no default while negative
};
extern CorrelAnswers correl_answers;

// Puts every struct above back to the start of a run.
inline void ResetAnswers()
{
    opr_answers = {};
    reduce_answers = {};
    correl_answers = {};
}

// ---------------------------------------------------------------------------
// Expression edits and listings (opr.cpp).

// ox, oy, oz<n>: llabel is the word without its "o" ("x", "y", "z2"); a
// word that names no x, y or z<n> prints "! invalid left-hand side %s\n"
// before anything is asked. Asks "Function ?" (the explicitly empty answer
// quits) and replaces the x values (as an explicit grid), the y values or z
// value n of every scan of each selected data file by the expression; the
// coordinate takes the expression's name and unit where it has one, and
// the doc line is "<x, y or zn> := <expression>". Copies are added as the
// new selection; with the overwrite flag the files change in place. A file
// without z coordinate n ("no such z coordinate to operate onto\n") or a
// failed evaluation ends the command; a file changed in place keeps what
// was done and loses its on-disk mark.
void Pointwise(const std::string& llabel);

// oz+: asks "Function ?" and appends a z coordinate, named after the
// expression, whose value per scan is the expression; doc line
// "new z := <expression>". Copies, or the files themselves with the
// overwrite flag. A failed evaluation ends the command with the file
// unchanged.
void NewZ();

// md (askdelete true), mr (false): asks "Delete" or "Retain" (default: the
// last answer of either; the explicitly empty answer quits) and, printing
// ".. operate on file %d\n" for each, adds a copy of each selected file
// without the points (data files) or parameter sets (curve files) where
// the expression is nonzero (md) or zero (mr), with the doc line "delete "
// or "retain " and the expression. A file left empty prints "no data point
// left\n" and is not added; a failed evaluation ends the command. The
// results are new files with the overwrite flag too, appended to the
// current selection.
void Select(bool askdelete);

// dp (subcmd "xy"), dy ("y"): asks "Show if" (default: the last answer, "1"
// for an empty one) and lists, point number by point number, the scans and
// values of the selected data files where the condition is nonzero: a row
// "%5i [<scans>] <values>\n" per point number where any scan matches, the
// values "%- 12.5g" (dp: x and y, dy: y); with several files each begins
// with ".. file %d:\n". A failed evaluation ends the listing after the rows
// before the failing point. Nothing is changed.
void Show(const std::string& subcmd);

// ---------------------------------------------------------------------------
// Statistics across the scans of a file (opr_correl.cpp).

// oevv: each selected data file whose n scans hold n points each is read as
// the symmetric matrix M(i, j) = y[i] of scan j (diagonal and lower triangle)
// and gives two new files: the eigenvalues in descending order (x "idx", y
// "lambda") and the eigenvectors (scan s: eigenvector s, z "idx" = s); each
// eigenvalue is printed as "eval %d: %g\n". Always starts a new selection.
// Refusals, each skipping the file: "! Eigen: scans must have equal length",
// "! Eigen: file must contain a quadratic matrix", and
// "! Eigen: matrix holds values that are not finite".
void Eigen();

// occ: Pearson correlation coefficients between x and y of a scan (option
// 1), y of scan j and of scan j of a second file (2), y of scan j and of
// every scan j' of the same file (3) or of a second file (4), with points
// equal to or below a threshold optionally ignored. Several scans give a
// file of coefficients over the first z value; one pair prints
// "1x1: corr = %g\n". Scans of a pair must have the same length and x grid,
// and a second file at least as many scans as the first for option 2, else
// the command ends with a message. A file without scans, or without a z
// coordinate where its first z value is needed, is skipped with
// "! file %u has no scans\n" or "! file %u has no z coordinate\n". Every
// scan with every scan (3, 4) makes N0 scans of N1 points: more than
// NOlm::max_points end the command with "! <N0> x <N1> correlations are too
// many: a file holds at most 100000000 points\n". Option 0
// or less and a negative second file end silently, after the new selection
// has begun.
void CalcCorrel();

// ocd: for every ordered pair of scans of a file, the correlation
// coefficient of their y values and, per point, the coefficient without that
// point (-1 where either value is negative); N scans give N^2. Files whose
// scans differ in length or x grid, or that have no z coordinate, are
// skipped with a message.
void CalcCorrelDiff();

// oad: for every pair of scans of a file, the mean difference of their y
// values over the points where neither is negative (NaN without such
// points), over the first z value. Files refused as by ocd are skipped; a
// file of fewer than two scans ends the command with
// "! Expect at least 2 scans".
void CalcAvgeDiff();

// ---------------------------------------------------------------------------
// Reductions of every scan to one point (opr_reduce.cpp): oi and oixy here,
// oio in NIntOld below.
//
// The reductions turn every scan of a selected data file into one point.
// The last z coordinate of the input becomes the running variable: the
// points of one output scan are the input scans in order, and a new output
// scan begins wherever the next-to-last z value changes. Results are always
// new files; without the overwrite flag they form the new selection, with
// it they are appended to the current one. Files without scans, or whose
// scans lack z values, are refused with "! file %u has no scans\n" or
// "! file %u: scan %u lacks z values\n" and the next file follows.

// oi: asks "Functional ?" and makes a point (last z value, the expression
// evaluated once per scan) of every scan. The output's x coordinate is the
// last z coordinate, its y coordinate named after the expression, its doc
// line "oi> y := " and the expression. A file without z coordinates prints
// "results: " and the value for its scan 0 instead. A failed evaluation ends
// the command; the file in progress is not added.
void Integral();

// oixy: asks "x from column", "y from column" (a negative answer ends) and
// the two coordinates of the output; every scan becomes the point (y[icolx],
// y[icoly]). A file without z coordinates: "no z in file %i\n", skipped. A
// scan too short: "not enough columns in scan %i" and the command ends.
void IntXY();

} // namespace NOperate

namespace NIntOld {

// oio: prints the menu "integral properties:", asks "Choice" (0..26; 0
// quits; property 2 asks "channel number", property 11 "second argument")
// and reduces every scan to one of the integral properties (mean, centre of
// gravity, integral, ...) through the reduction frame above; a file without
// z coordinates prints "results: " and the property of its scan 0. The
// choices 1, 12, 14 and 18 to 26 print "! not yet implemented" and, at the
// first selected data file, "PROGRAM ERROR not implemented\n"; nothing is
// added.
void Opr();
// The property NOperate::reduce_answers.mod of the scan S; 0 where the
// property has no value (an empty scan, x not increasing, no positive
// weight).
double Eval(const CScan& S);

} // namespace NIntOld
