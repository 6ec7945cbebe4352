// manip.h: the manipulations of the namespace NManip (command group m),
// which rebuild the points, the scans or the z coordinates of the selected
// data files, or merge them.
//
// Point manipulations (manip_pts.cpp): mpd, mpdb, mpa, mpq, mpb, mpo.
// Weighted grouping (manip_grp.cpp): mpgw. Scan manipulations
// (manip_sca.cpp): msd, msa, msg, msb, ms*, msx, mso, msoz, and the step
// that turns constant z coordinates into r parameters.
//
// Every handler asks all its questions first; a quitting answer returns
// before anything changes, the selection included. Apart from msg, each
// makes new files: per selected data file a copy of the input (name, doc
// lines, coordinates, z coordinates, r parameters) with rebuilt scans and,
// for most, one doc line; the new files form the new selection. The
// overwrite flag only matters to mpo, mso and mpgw, whose new files are then
// appended to the current selection. Curve files in the selection are
// passed over silently.
//
// A command that ends part-way stops at once: the file in progress is not
// added, the files added before it stay (and are selected), later files are
// not visited.
//
// A rebuilt scan keeps the z values of its input and gets its points one by
// one through CScan::push_back, so its grid stays linear while the x values
// it receives stay equidistant.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "grid.h"
#include "list.h"
#include "olm.h"
#include "range.h"

class COld;
class CTree;

namespace NManip {

// ---------------------------------------------------------------------------
// Remembered answers: what the dialogues of each file keep for the whole run
// and offer as the next defaults.

// manip_pts.cpp
struct PtsAnswers {
    // mpd
    int mOpt = -1; // "Option" (-1: no default the first time)
    CList LSel;    // "Which points"
    CRange RSel;   // "Which range"
    // mpdb
    int nblock = 1; // "Block size"
    // mpa
    std::string groups; // "Start groups at points" (empty: no default)
    // mpb
    CList PSel; // "Subscans start at entry numbers"
};
extern PtsAnswers pts_answers;

// manip_grp.cpp
struct GrpAnswers {
    int ng = 40; // mpgw: "number of groups"
};
extern GrpAnswers grp_answers;

// manip_sca.cpp
struct ScaAnswers {
    int njj = 2; // ms*: "output will have how many copies of input scan"
};
extern ScaAnswers sca_answers;

// manip_fil.cpp
struct FilAnswers {
    unsigned callNo = 0; // mfj: the number of the next default name "merge%03u"
    // mhm
    CGrid G;       // the histogram grid ("data (input y, output x)")
    int modeN = 3; // "Normalize to unity (+1), to dx (+2) to center (+4)", also a refused one
    int k1 = -1;   // "Weight from file (-1: unit weight)"; negative: unit weights
};
extern FilAnswers fil_answers;

// Puts every struct above back to the start of a run.
inline void ResetAnswers()
{
    pts_answers = {};
    grp_answers = {};
    sca_answers = {};
    fil_answers = {};
}

// ---------------------------------------------------------------------------
// Point manipulations.

// mpd: prints the menu of options, asks "Option" (0..6; 0 quits), then
// "Which points" (a list, options 1 and 2) or "Which range" (options 3 to
// 6), and keeps or deletes the points by number, x or y: the odd options
// delete the points selected, the even ones keep them. Doc line
// "delete points ...". Scans left without points are dropped; a file left
// without scans prints "no data point left\n" and is not added, and the
// command goes on.
void PtsDelete();

// mpdb: asks "Block size" (B; below 1 quits) and keeps only blocks of B
// points whose x steps all equal the first step of the scan, within 1e-6
// (absolute). Walking each scan block by block, a block that meets a
// deviating step at point ii prints "unselect %u to %u\n" (the block start,
// ii-1) and loses these points; the next block starts at ii. Points after
// the last whole block print "overhang %u to %u\n" and go too. Doc line
// "delete points unless x is equidistant...". A scan of fewer than 2 points
// ends the command with "!!! not enough data points"; scans and files left
// empty are dropped as by mpd.
void PtsRetainEqui();

// mpa: asks "Start groups at points" (an index list, one word) and replaces
// each group of points from one start to the next (the last to the end of
// the scan) by its mean x and mean y. Doc line "average points at " and the
// answer. A text that is no valid index set for a scan ends the command with
// "File %u, scan %u: invalid group\n"; a set without 0 with
// "Group must start at 0".
void PtsAvge();

// mpq: no question; each run of consecutive points with exactly equal x
// becomes one point (that x, the mean of the run's y). Doc line
// "average points when x equal".
void PtsAvgeEq();

// mpb: asks "Subscans start at entry numbers" (a list within the common
// number of points of the selected files; an empty list quits) and cuts
// every scan into subscans starting at those points (points before the
// first are dropped). The new z coordinate "<x name>_break" (x unit) holds
// the x value of each subscan's first point (0 for an empty subscan). Doc
// line "break scans at " and the list. A list outside a scan's points (an
// empty scan included) ends the command with "!! invalid limits"; a
// decreasing entry with "!! invalid break %d < %d\n".
void PtsBreak();

// mpo: asks "Sort points according to" (an expression; the explicitly empty
// answer quits, one that does not parse quits after "! invalid expression")
// and sorts the points of every scan by its value at each point. The grids
// become explicit. Doc line "mpo according to " and the expression. A failed
// evaluation ends the command.
void PtsSort();

// mpgw: asks "number of groups" (ng; below 2 quits) and reads every scan
// of each file as a record: y[0] a key, y[1] a weight, y[2] .. the
// quantities. Runs of scans with equal next-to-last z value are pooled;
// the records of a pool are sorted by key and cut into ng groups of equal
// weight, a record spread over every group its weight reaches. Each file
// gives two new files: the weighted means (x "group": the mean key; y the
// mean of each quantity) and their weighted standard deviations (y
// "stdv[<y name>]"), one scan per pool and quantity; the last z coordinate
// is replaced by "iy" (the quantity) when there are several quantities.
// Doc lines "mpgw ng=<ng>" and "error bars of mpgw ng=<ng>". The command
// ends at a file without scans ("! file %u has no scans\n"), without z
// coordinates ("! file %u has no z coordinate\n"), whose first scan has
// fewer than 3 points ("ny<1") or whose scans differ in length
// ("ny not constant").
void PtsGroupWeighted();

// ---------------------------------------------------------------------------
// Scan manipulations.

// msd: asks "Delete which scans" (the scan selection of the registry) and
// removes the listed scans. Doc line "delete scans " and the list. The
// result goes through ScaRemoveConstantZ.
void ScaDelete();

// msa: asks "Start groups at scans" and replaces each group of scans from
// one start to the next (the last to the end of the file) by its mean: the
// grid of the group's first scan, the means of the y values and of the z
// values. Doc line "average scans " and the list. The result goes through
// ScaRemoveConstantZ. The command ends at a list that does not start with
// 0 ("scan selection must contain 0"), one that does not increase
// ("! scan list %s must increase strictly\n"), and at a group whose grids
// differ ("! grids %d and %d differ: %s\n").
void ScaAvge();

// msg: turns explicit but equidistant grids of the selected files into
// linear ones, in place. The values stay, and so does the on-disk mark; no
// doc line, no new selection.
void ScaGridSimplify();

// msb: one new file per run of consecutive scans with equal first z value;
// that z coordinate becomes an r parameter of the new file. Prints
// ".. eliminate <z coordinate>\n" per file; doc line
// "scans -> files, eliminating <z coordinate>". A file without z
// coordinates ends the command with "! invalid operation / no z coordinate\n".
void ScaBreak();

// ms*: asks "output will have how many copies of input scan" (N; 0 or less
// quits) and repeats all scans N times, the copy number in the new z
// coordinate "no-in-spawn". No doc line. Refused before anything changes
// when a result would exceed max_points.
void ScaSpawn();

// msx: exchanges x with the last z coordinate. Prints and appends the doc
// line "exchanging x=<x> against z<n>=<z>". Each run of scans with equal
// leading z values becomes one scan per distinct x value, whose points are
// (last z value, y) of the run's scans at that x; it prints
// "group of scans %u .. %u has %u different x\n". A file without z
// coordinates ends the command with "! no input z coordinate", one without
// scans with "no scans in file".
void ScaExch();

// mso: asks "Sort spectra according to" (an expression, evaluated once per
// scan; quits as mpo does) and sorts the scans by its value. Doc line
// "mso according to " and the expression.
void ScaSortByExpr();

// msoz: sorts the scans by their z values (z value 0 first). No doc line.
void ScaSortByZ();

// Turns every z coordinate of *f whose value is the same in every scan
// into an r parameter, walking from the last z coordinate down; prints
// " constant z%i becomes r%i\n" for each, and "WARNING: file contains no
// scan" (once) for a file with z coordinates but no scans. A value that is
// not a number, or missing, is never the same.
void ScaRemoveConstantZ(COld* f);

// ---------------------------------------------------------------------------
// Shared by the manipulations.

// No file made by a manipulation holds more points than a file may hold;
// a count that would exceed it is refused.
using NOlm::max_points;
// Asks quest for an expression (the rest of the line, no default) into
// *expr and parses it into *T. False when the command quits: on the
// explicitly empty answer, or after "! invalid expression".
bool AskExpr(const std::string& quest, std::string* expr, CTree* T);
// The permutation that sorts vals ascending (gsl_sort_index; equal values
// in the order it gives).
std::vector<std::size_t> SortIndex(const std::vector<double>& vals);

// ---------------------------------------------------------------------------
// Scan reduction by z (msz) and z-coordinate manipulations (mzx, mz-):
// manip_z.cpp. File merging (mfj, mfjp) and histograms (mhm): manip_fil.cpp.
// None of them looks at the overwrite flag: results are always new files,
// and they form the new selection.

// msz: a dialogue gives every z coordinate of the selected data files (the
// union, equal name and unit counting as one) a status: delete, average or
// breakpoint; instead of breakpoint coordinates, "s" sets a list of
// breakpoint scans. Then, per selected data file, the scans between
// consecutive breakpoints become one scan (A: their mean, on the grid of the
// group's first scan; M: their points one after the other) or one new file
// each (B). The outputs keep the z coordinates that are not deleted: a
// breakpoint coordinate with the value of the group's first scan, an
// averaged one with the mean over the group (in the files of B every scan
// keeps its own values). Doc line: "average scans", "merge scans" or "break
// file into several", then " breakpoints [" list "]".
//
// Breakpoints: where a breakpoint coordinate changes its value (exactly; a
// NaN always changes), else the stored list (parsed for each file within its
// scans), else every scan for B and scan 0 for A and M. A list is sorted
// and each scan taken once before use. The answer q ends without a change.
// Messages: "! invalid list" and "! breakpoints must include 0" (the text is
// kept all the same: scans before its first entry are then dropped by A and
// M and form the first file of B); "!! Empty file" and "! list of
// breakpoints invalid" end the command; "! grids %d and %d differ: %s\n"
// ends the averaging of a file, which is still added with the remaining
// groups empty.
void ScaZ();

// The actions of msz on one file. fout holds one prepared scan (z values
// set, no points) per distinct breakpoint of BP below fin's number of
// scans, in ascending order; a group runs from its breakpoint up to the
// next one (or the last scan).
// ScaExeAvge: group v (in the order of BP) fills prepared scan v; groups
// without scans, or beyond the prepared scans, are left out.
void ScaExeAvge(const COld* fin, COld* fout, const CList& BP);
// ScaExeMerge: the points of each group's scans, appended in scan order.
void ScaExeMerge(const COld* fin, COld* fout, const CList& BP);
// ScaExeBreak: one new online file per group, the first group starting at
// scan 0 whether or not it is in BP: ftmp without its scans, holding the
// group's scans, each scan reduced to the z values of ftmp's z
// coordinates.
void ScaExeBreak(const COld* fin, const COld& ftmp, const CList& BP);

// mzx: rearranges the z coordinates of each selected data file together
// with the z values of every scan. With at most two z coordinates in every
// file: "nothing to exchange" (none has two) or, without a question,
// "exchanging two z coordinates" (a swap). Otherwise asks
// "rotate(r,rr,...), revert(m), exchange(<number>)": N letters r rotate by
// N steps (position i goes to (i + N) mod nz), m reverses, a number n asks
// "exchange with coordinate" m and exchanges the two. Refused, with nothing
// changed: "invalid selection" (also for a negative number), "no more than
// %i z coordinates\n" for a number not below the largest count. A file with
// too few z coordinates for the operation (fewer than 2, or not more than
// the larger of n and m) prints "WARNING nz<nzmin" and is copied unchanged
// but for the doc line ("exchanged two z coordinates", "rotated z
// coordinates by N", "reverted z coordinates", "exchanged z coordinates n
// and m").
void ZExchange();

// mz-: lists the z coordinates (NEdif::ListZ), asks "Delete z coordinates
// (-=quit)" (- and q end without a change) and copies each selected data
// file without the listed z coordinates and their values, with the doc
// line "delete z coordinates: " and the answer. An answer that names no
// z coordinate of a file (any number for a file without z coordinates)
// prints "! invalid selection for file %u\n" and ends the command; the
// copies made before stay.
void ZDelete();

// mfj: joins the selected data files into one file of all their scans. They
// must agree in x, y, z coordinates and r parameter coordinates, else one
// of "! different x coordinates", "! different y coordinates", "! different
// numer of z coordinates", "! different z%u coordinate\n", "! different
// numer of r parameters", "! different r parameter" and nothing is added.
// The output has the common z coordinates, then "no-in-merge" (the file's
// position in the selection, curve files counted), then one z coordinate
// per r parameter whose value differs between the files (its values per
// scan); other r parameters are dropped. Asks "Joined file name" (default:
// the common characters of the names, else "merge%03u" with a counter);
// the explicitly empty answer ends without a file. Doc lines: "<name> is
// merger of:", then per input "> <name>" and "> > <doc line>" each.
// Without a selected data file: "! no input files given".
void FilMerge();

// mfjp: a copy of the first selected data file to whose scan j the points
// of scan j of every further one are appended, with the doc line "appended
// pointwise <name>" each. Refused, nothing added: "!! different # scans",
// "! different x/y coordinates", "!! different # z entries", "!! different
// # z values" (z values must be equal exactly); "! no input files given".
void FilMergePointwise();

// mhm: prints "Input y data range from %g to %g\n", asks a grid (the grid
// dialogue, "data (input y, output x)"), "Normalize to unity (+1), to dx
// (+2) to center (+4)" and "Weight from file (-1: unit weight)", and copies
// each selected data file with every scan replaced by the histogram of its
// y values on the grid: each value adds its weight (1, or the y value of
// the weight file's same point) at the nearest grid point (beyond the ends:
// the first or last). Bit 1 divides by the sum of the weights, bit 2 by
// dx = (last - first grid value) / number of grid points; bit 4 prints
// "mode desactivated\n" and ends. x becomes the input's y coordinate, y
// "h(<y name>)" with the unit "<y unit>-1". Refused before anything is
// made: "! histogram grid has no points", "! <n> scans of <m> histogram
// points are too many: a file holds at most 100000000 points\n" (before the
// mode is asked), "! histogram bin width is zero" (bit 2 with a grid whose
// ends are equal). Values that are not numbers
// count nowhere: "! %lu values that are not numbers counted nowhere\n" once
// at the end. Ending the command, earlier files kept: "invalid weight file
// number %i\n", "! weight file is not a data file", "! weight file differs
// in number of scans", "! weight scan differs in length", "sum of weights
// <= 0".
void HistoMake();

} // namespace NManip
