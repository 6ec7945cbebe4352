// manip.h: the manipulations of the namespace NManip (command group m),
// which derive new data files from the selected ones. Curve files in the
// selection are passed over silently.
#pragma once

#include <string>

#include "grid.h"

class COld;
class CList;

// ---------------------------------------------------------------------------
// Scan reduction by z (msz) and z-coordinate manipulations (mzx, mz-):
// manip_z.cpp. File merging (mfj, mfjp) and histograms (mhm): manip_fil.cpp.
// None of them looks at the overwrite flag: results are always new files,
// and they form the new selection.

namespace NManip {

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
// made: "! histogram grid has no points", "! histogram bin width is zero"
// (bit 2 with a grid whose ends are equal). Values that are not numbers
// count nowhere: "! %lu values that are not numbers counted nowhere\n" once
// at the end. Ending the command, earlier files kept: "invalid weight file
// number %i\n", "! weight file is not a data file", "! weight file differs
// in number of scans", "! weight scan differs in length", "sum of weights
// <= 0".
void HistoMake();

// The answers mfj and mhm remember for the whole run.
struct FilAnswers {
    unsigned callNo = 0; // the number of the next default name "merge%03u"
    CGrid G;             // the histogram grid
    int modeN = 3;       // the normalisation, also a refused one
    int k1 = -1;         // the weight file; negative: unit weights
};
extern FilAnswers fil_answers;

} // namespace NManip
