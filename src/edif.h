// edif.h: the commands of the namespace NEdif that list, edit, make, save
// and plot online files.
//
// Listings and metadata edits (edif.cpp): df, dz, dn, dc, ed, the renames
// ec<which> (ecx, ecy, ecz0, ...) and en, with ListZ (for mz-) and RFind.
// Making data files by hand or from tables (edif_make.cpp): fm, ft, ftt,
// fts, ftts, fr. The save and export dialogue (edif_save.cpp): fs, fsa, fe1,
// fe2. The plot command (edif_plot.cpp): p, pp and a.
//
// The listings walk the selection in its order (df: every online file) and
// change nothing. The commands that make a file add it last, as the new
// selection; an answer that quits ends them with the list and the selection
// as they were (ft, ftt, fts and ftts start the new selection before they
// ask anything). The edits add copies of the selected files or change them
// in place (en always in place); every file changed in place loses its
// on-disk mark.
#pragma once

#include <string>

#include "coord.h"
#include "grid.h"

class CEle;
class CParam;

namespace NEdif {

// ---------------------------------------------------------------------------
// Remembered answers: what the dialogues of edif_make.cpp keep for the whole
// run and offer as the next defaults.

struct MakeAnswers {
    // fm
    int ni = 1;            // "Number of points per scan"
    int nj = 1;            // "Number of scans"
    std::string grid_name; // the default of "Save as", rebuilt on each run
    // fts, ftts
    std::string script; // "Script"
    // fr
    CCoord xco, yco, zco; // "x", "y", "z"
    std::string save_as;  // the default of "Save as" (never changed)
    int mInpX = -1;       // the x input mode ("Option", 0..5); -1: no default
    int mInpY_in = -1;    // the y input mode ("Option", 0..3); -1: no default
    int mInpZ = 0;        // the z input mode ("Option", 0..2)
    int imcx = 0;         // "x from column #"
    int imcy = 0;         // "y from column #"
    int imcz = 0;         // "z0 from column"
    int imcy_delta = 0;   // "step in number of y column"
    int imcy_last = 0;    // "last y column"
    CGrid ygrid;          // the grid of regular y values (the grid dialogue "y")
};
extern MakeAnswers make_answers;

// Puts make_answers back to the start of a run.
inline void ResetAnswers() { make_answers = {}; }

// ---------------------------------------------------------------------------
// Listings (edif.cpp).

// df: one line per online file, every file in number order whatever the
// selection, "%3d%1s%-16s %5d %-16s %6s %-12s %-12s\n": the number; "=" when
// the file is as on disk (unchanged since it was loaded or saved), else a
// blank; the first 16 characters of the name; the number of scans (curve
// files: of parameter sets); the z coordinates cut to 16 characters (one:
// its first 16; two: 10, ", ", 4; three: 5, 4 and 3 joined by ", "; more:
// 4, 3 and 2 joined so, then " &c"); the common number of points (curve
// files: of parameters), or "?" for 0 (no scans, or scans of different
// lengths); the first 12 characters of the x and of the y coordinate.
// Nothing without files.
void Dir();

// dz: for each selected file (data or curve) "file %u:\n", then three
// blanks, " %12s" per z coordinate and "%8s %38s\n" with "#pts." and "x";
// then a line per scan (curve files: per parameter set): "%3u" with its
// number, " %12.6g" per z value (blanks where the scan has none) and, for a
// data file, "%8u %.38s\n" with its number of points and its grid, for a
// curve file a line end.
void DirZ();

// dn: for each selected file "file %u:\n" and three blanks, then
// "  <value> <coordinate>\n" per r parameter; a file without r parameters
// leaves the three blanks at the start of the next line.
void DirNumpar();

// dc: for each selected file "%3d x: <x>  y: <y>", then "  z%u: <z>\n" per z
// coordinate, the first on the same line; a file without z coordinates ends
// its line after y.
void DirCoord();

// The z coordinates of the first selected file (data or curve), one
// "  z%u: %s\n" each, or "  there are no z coordinates\n"; then every further
// selected file is compared with it, up to the first that differs:
// "! file %u has different number of z coordinates\n" or
// "! file %u has different z coordinate %u\n". Nothing when no file is
// selected; the caller (mz-) gets no result.
void ListZ();

// ---------------------------------------------------------------------------
// Metadata edits (edif.cpp).

// ed: for each selected data file "file %u has doc-lines:\n" and its doc
// lines, one a line. Curve files are passed over; nothing is asked or
// changed.
void EditDoc();

// ecx, ecy, ecz<n>: which is the word without its "ec" ("x", "y", "z0").
// A which that names no x, y or z<n> prints "! invalid coordinate %s\n"
// and nothing is asked. Asks "<which> coordinate" (a coordinate, the rest
// of the line, no default; the explicitly empty answer gives an empty one)
// and gives it to every selected file, data or curve, with the doc line
// "coordinate <which> renamed from <old> into <new>". Without the overwrite
// flag each result is a copy, added to the new selection, that keeps the
// on-disk mark of its source; with the flag the files change in place and
// lose their mark. A
// file without z coordinate n prints "! not all files in selection have
// z<n>, use oz+\n" and ends the command; the files done before stay.
void EditCoord(const std::string& which);

// en: a loop over the table of the r parameters of the selected files (data
// and curve): their union in order of first appearance (name and unit
// make one), a line each, "   %3u %.40s" (its number, its coordinate) and
// the value of the first file that has it ("%18.10g ") or
// "<different values> ", then "<partially undefined>" where a file lacks
// it. Then asks "Modify r-pars (h=help) ?" (one word, hidden default "q"):
//   h: prints "Enter either list of r-par numbers or a:add\n" and asks again.
//   q, the empty or the explicitly empty answer: the command ends.
//   a: asks "New parameter" (a coordinate) and "Value" (a number), appends
//      the parameter to every selected file (also to one that has it
//      already) and shows the table again.
//   An index set over the table's entries: for each entry i in the set's
//      order asks "Action on r-par[<i>] <val,d,q,<>>" (one word, no
//      default): h prints " q     quit\n d     delete entry\n <val> set
//      uniform value\n f     set value per file\n" and asks again; q ends
//      the command at once; d and the explicitly empty answer leave the
//      entry as it is; a word that begins with a number (as %lg reads it:
//      5m3 is 5) sets the parameter in every selected file, appending it
//      where a file lacks it; anything else (also f) rings the bell and
//      asks again. Then the table is shown again.
//   Anything else (no index set, an index beyond the table) rings the bell
//   and asks again.
// The changes act in place whatever the overwrite flag and clear the
// on-disk mark of each file changed; no doc line, no new file, the
// selection stays.
void EditNumpar();

// The first r parameter of file e whose coordinate equals OneR in name and
// unit; nullptr when there is none or e is null.
CParam* RFind(CEle* e, const CCoord& OneR);

// ---------------------------------------------------------------------------
// Making data files (edif_make.cpp). A name asked for a new file that holds
// a tab or another control character, which no data file could carry,
// prints "! file names hold no tabs or other control characters\n" and is
// asked again.

// fm: asks "Number of points per scan" (n; default the last one, at first
// 1) and "Number of scans" (m, the same); 0 or less for either ends the
// command silently (after a quitting m, the n answered is the next
// default). More
// than NOlm::max_points points are refused with "! %d scans of %d points
// are too many: a file holds at most %lld points\n" (m, n, the bound), the
// defaults unchanged. Then asks "Save as" (one word, default "grid<n>",
// with "x<m>" appended for more than one scan) and adds, as the new
// selection, the file of that name: x "x" and y "y" without unit, m scans
// of the linear grid 0, 1, ..., n-1 with y values 0, and for more than one
// scan the z coordinate "z" with the value j in scan j; no doc line. A file
// too large for the memory prints "! not enough memory for %d scans of %d
// points\n" instead.
void MakeGrid();

// ft (multiblock false, fromscript false), ftt (true, false), fts (false,
// true), ftts (true, true): starts a new selection at once. ft, ftt ask "Read
// tab from file" (one word, no default). fts, ftts print "Script must write
// to /ramdisk/tab\n", ask "Script" (one word, default the last script),
// remove the table of an earlier run and run the script through the shell;
// while mystd::shell_allowed is false they print "! shell commands are
// disabled\n" instead and run nothing. The command ends, without a file,
// at "! cannot remove old table %s: %s\n", "! cannot run script [%s]\n",
// "! script [%s] ended by signal %d\n", "! script [%s] failed with exit
// status %d\n", "! script [%s] wrote no table %s\n", and at a table that
// cannot be opened: "! cannot open file %s\n", or "! cannot open file %s:
// not a regular file\n" for a directory, a fifo or a device.
//
// The new file is named after the table without directory and extension,
// with the doc line "data from table <table>" and x "x", y "y" without
// unit. Each line of numbers (items that are no numbers are passed over; a
// last line without line end is read too; a CR before the line end is part
// of the line end) is a scan of the points (i, number i) whose z values are
// the numbers of its block's header, then its number within the block (the
// z coordinates "z0", "z1", ... and "line"). In ftt and ftts a block opens
// with a header line, the first of which fixes the number of z values; ft
// and fts have the z coordinate "line" alone. An empty line ends a block;
// a line "#rpa <name> <value>" gives an r parameter (else "invalid
// parameter line [%s]\n": the value is no number, after the number
// reader's own message, or the name is missing or holds a control
// character);
// other lines beginning with "#" are comments. A line that holds no number
// prints "read2tab empty line %i in block %i [%s]\n" and ends the reading,
// keeping the scans before it. No file is made after "read2tab header in
// line %i has length %i instead of %i-1" (a header of another count than
// the first; no line end) or "! line %d of the table is longer than %zu
// characters\n". The file is added after a second new selection, so that
// "-" afterwards gives the empty one.
void ReadTab(bool multiblock, bool fromscript);

// fr: the file typed in. The questions in order, each offering the last
// answer as default (at first none, or the empty text):
//  1. "Save as" (one word; the default is always empty), the coordinates "x"
//     and "y"; then "if there is only one scan, answer \"\\\" to the
//     following:\n" and "z" (the explicitly empty answer: no z coordinate).
//  2. The menu "input modes:\n  (1) enter x pointwise\n  (2) set regular x
//     values\n  (3) enter x-y pairs\n  (4) select x,y from multicolumn
//     input\n  (5) select x,y,z from multicolumn input\n" and "Option" (0..5,
//     no default at first); 0 ends; 5 without a z coordinate ends with "need
//     z coordinate for this option\n".
//  3. x mode 3 reads the pairs from columns 0 and 1; modes 4 and 5 ask "x
//     from column #" and "y from column #"; modes 1 and 2 print "input
//     modes:\n  (1) enter y pointwise\n  (2) set regular y values\n  (3)
//     select y from multicolumn input\n" and ask "Option" (0..3, no default
//     at first; 0 ends), with 3 "y from column #". A negative column ends.
//  4. x mode 5 takes z from a column: "z0 from column" (negative ends).
//     Otherwise, with a z coordinate: "at present, we allow only _one_ z
//     value per scan\n", "input modes:\n  (1) enter z per spectrum\n  (2)
//     select z from multi-z header line\n" and "Option" (0..2; 0 ends); z
//     from a header line needs y from multicolumn rows (x mode 4 or y mode
//     3), else "invalid combination of options: y is not read from
//     multicolumn format\n" ends. Prints "DEBUG <z mode>\n"; z from a header
//     line then asks "step in number of y column" and, unless that is 0,
//     "last y column".
//  5. The scans, one per pass: z per spectrum asks "Enter z value" (the
//     first number of the text), z from a header "Enter header line with z
//     values" (its number in the y column); x pointwise prints "Enter x
//     values (or empty line to exit):\n" and asks "[<n>] " until a text
//     that does not begin with a number; regular x values are the grid
//     dialogue "x"; rows print "Enter data row (or empty line to exit):\n"
//     and ask "[<n>] " until the empty answer, a row without the numbers of
//     its columns printing " could not extract value no. %u from string
//     [%s]\n" or "-> not enough entries in line\n" and being passed over, a
//     change of the z column's value (x mode 5) starting the next scan.
//     y pointwise prints "Enter %u y values:\n" and asks "x[<i>] = <x> -> "
//     until an answer begins with a number; regular y values are the grid
//     dialogue "y", asked again after "! the y grid has %u values, but there
//     are %u x values\n"; y from a column prints "Enter %u lines with y
//     values:\n" and asks "x[<i>] =<x> -> " again after " could not extract
//     y value no. %u from string [%s]\n" or "-> not enough entries in
//     line\n". Only z per spectrum and z from a header read more than one
//     scan; a stepping y column moves on by its step after each scan and
//     stops beyond the last y column.
//     The input ends, keeping the scans finished before, at "-> invalid line
//     [%s]\n", "found no z in line [%s] => assuming end-of-input\n", "->
//     bad input\n", "-> not enough entries in header\n", a scan without
//     points, and a y grid dialogue that ends without values.
// With at least one scan the file is added as the new selection: the name
// and coordinates answered, the z coordinate if there is one; no doc line,
// no r parameters. "! not enough memory for the new file\n" when it cannot
// be made.
void ReadIn();

// ---------------------------------------------------------------------------
// Save and export dialogue (edif_save.cpp).

// fs (fmt "y08"), fsa ("a01"), fe1 ("csv"), fe2 ("tab"): for each selected
// file, data or curve, in selection order, asks "Save as (.<fmt>)" (one
// word, default the online file's name) and writes the file to
// "<answer>.<fmt>"; the first file that is not saved ends the dialogue, and
// the files saved before stay saved. The explicitly empty answer (or an
// online file without name) ends it. fsa names the online file after the
// answer before anything else. A format the file's kind cannot take (a
// curve file in csv or tab) prints "CEle::Save> unknown format\n" before
// anything is opened. A name that exists already (as any kind of entry)
// asks "Overwrite ?" (yes or no, no default); any answer but yes ends the
// dialogue. Each file is written beside its target and replaces it only
// when complete (a device or a fifo is written directly); a target that
// cannot be made or written prints "! cannot write to file %s\n", and a
// curve file's writer prints its own "WARNING: curve saving not yet
// implemented\n"; a failed save leaves the target as it was and nothing
// behind. A save in y08 or a01 marks the file as on disk; a failed save
// leaves the mark as it was, except that a file renamed by fsa and then not
// saved (overwrite declined, refused or failed) loses it. Nothing is added,
// the selection stays, the overwrite flag is not looked at.
void Save(const std::string& fmt);

// ---------------------------------------------------------------------------
// Plot command (edif_plot.cpp).

// p, pp (add false; pp first makes both axes automatic), a (add true):
// draws the listed scans of the selected files, the scans of data files as
// points, curve files as lines sampled at 1000 points over the x range
// (spaced geometrically on a log axis). a without a finite range on both
// axes prints "! no plot to add to: plot with p first (or set both ranges
// with gx, gy)\n" and ends. Asks "Plot which scans" (the registry's scan
// selection, default the last list; not asked when every file has one scan
// or none); files with different numbers of scans print ".. files have
// different number of scans\n" and are asked per file, "Enter spectra for
// file <k>", as they are drawn. Nothing selected: the command ends
// silently.
//
// Unless add: an automatic axis (infinite range) takes the hull of the
// listed scans of the selected data files (x: their grids; y: their points
// within the x range, "no x in subrange\n" for a scan without one), widened
// by 0.05 of the width on each side and rounded (on a log axis the margin
// is in decades and the lower bound stays above 0). "x-range is empty\n",
// "x-range emptied by round\n", the same for y, and "could not determine
// data range (only curves ?)\n" end the plot. The ranges found stay until
// pp, ga, gxa or gya makes them automatic again. The axes take the x and y
// coordinates of the first selected file, and a new plot starts.
//
// Then for each file: a line per listed scan (numbers beyond the file's
// scans are passed over) through NPlot::Line, which reports what keeps a
// scan from being drawn, then its doc lines through NPlot::Doc. Nothing is
// added or changed. An element of neither kind prints "PROGRAM ERROR plot
// invalid *e\n" and ends the program with exit status 7.
void Plot(bool add);

} // namespace NEdif
