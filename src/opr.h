// opr.h: operations of the namespace NOperate that apply a user expression
// to the selected online files: pointwise replacement of x, y or a z value,
// a new z coordinate, selection of points or curves, and listings of points.
//
// Each handler asks its own parameters through the input channel, parses
// the expression once and evaluates it in the context of each input file
// (its number k, scan j, point i; i none where one value per scan is
// wanted). Producing handlers start a new selection unless the overwrite
// flag is set; quitting answers and unparsable expressions are refused
// before that, so they leave the selection as it was.
#pragma once

#include <string>

namespace NOperate {

// The answers the handlers remember as the next defaults, for the whole
// run: the expression of md and mr (one for both) and the condition of dp
// and dy.
struct OprAnswers {
    std::string select; // every answer to "Delete" or "Retain"
    std::string show;   // every answer to "Show if"; "1" for an empty one
};
extern OprAnswers opr_answers;

// ox, oy, oz<n>: llabel is the word without its "o" ("x", "y", "z2").
// Asks "Function ?" and replaces the x values (as an explicit grid), the y
// values or z value n of every scan of each selected data file by the
// expression. Copies are added as the new selection; with the overwrite
// flag the files change in place.
void Pointwise(const std::string& llabel);

// oz+: asks "Function ?" and appends a z coordinate whose value per scan is
// the expression; copies, or the files themselves with the overwrite flag.
void NewZ();

// md (askdelete true), mr (false): asks "Delete" or "Retain" (default: the
// last answer of either) and adds a copy of each selected file without the
// points (data files) or parameter sets (curve files) where the expression
// is nonzero (md) or zero (mr). Files left empty are not added.
void Select(bool askdelete);

// dp (subcmd "xy"), dy ("y"): asks "Show if" (default: the last answer, "1"
// for an empty one) and lists, point number by point number, the scans and
// values of the selected data files where the condition is nonzero.
void Show(const std::string& subcmd);

} // namespace NOperate

// ---------------------------------------------------------------------------
// Reductions of scans to points (oi, oixy, oio) and statistics across scans
// (oevv, occ, ocd, oad): opr_reduce.cpp and opr_correl.cpp.
//
// The reductions turn every scan of a selected data file into one point.
// The last z coordinate of the input becomes the running variable: the
// points of one output scan are the input scans in order, and a new output
// scan begins wherever the next-to-last z value changes. Results are always
// new files; without the overwrite flag they form the new selection, with
// it they are appended to the current one. Files without scans, or whose
// scans lack z values, are refused with "! file %u has no scans\n" or
// "! file %u: scan %u lacks z values\n" and the next file follows.

#include "coord.h"

class CScan;

namespace NOperate {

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
struct IntXYAnswers {
    int icolx = 0;
    int icoly = 1;
    CCoord xco, yco;
};
extern IntXYAnswers IntXY_answers;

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
struct CalcCorrelAnswers {
    int modeFile = 0;     // the option
    int modeIgnore = 0;   // 0 nothing, 1 values equal to yIgnore, 2 below
    double yIgnore = 0.0;
    int k1 = -1;          // the second file; no default while negative
};
extern CalcCorrelAnswers CalcCorrel_answers;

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

} // namespace NOperate

// oio: one of a menu of integral properties of every scan (mean, centre of
// gravity, integral, ...), through the reduction frame above; a file without
// z coordinates prints "results: " and the property of its scan 0. The
// choices 1, 12, 14 and 18 to 26 print "! not yet implemented" and, at the
// first selected data file, "PROGRAM ERROR not implemented\n"; nothing is
// added.
namespace NIntOld {

struct OprAnswers {
    int mod = 0;        // the property, 0..26
    int iarg2 = 0;      // point number of property 2
    double arg2 = 0.0;  // fraction of property 11
};
extern OprAnswers Opr_answers;

void Opr();
// The property Opr_answers.mod of the scan S; 0 where the property has no
// value (an empty scan, x not increasing, no positive weight).
double Eval(const CScan& S);

} // namespace NIntOld
