// dualplot.h: the plot channel (NPlot) and the plot axes (CAxis).
//
// Every plot goes two ways at once: to a gnuplot process, fed with commands
// through a named pipe and with data files, for the live picture, and into a
// PostScript scratch file that starts as a copy of the user's header file
// (macro \pshead) and collects frame definitions and data records. "gf"
// copies the scratch file, with a trailer, into a numbered plot file in the
// directory named by macro \psdir.
//
// The pipe, the gnuplot data files and the scratch file live in a private
// directory made for the run (mode 0700, under $TMPDIR or /tmp); it is
// removed at the end of the run.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "coord.h"
#include "grid.h"
#include "range.h"

// One plot axis.
class CAxis {
  public:
    CRange R;           // current range; the infinite range means automatic
    CRange AlternateR;  // the range kept for the other scale (lin <-> log)
    CCoord C;           // name and unit written on the axis
    bool log = false;   // logarithmic axis
    bool force = false; // keep points outside R instead of dropping them

    // Both ranges infinite, C empty, linear, not forced.
    CAxis();

    // Position of v on the PostScript frame: 10 times its relative position
    // in R (linear or logarithmic); 0 for an infinite or empty range.
    double pc(double v) const;

    // The range dialogue of "gx" / "gy": the answer may begin with "l"
    // (toggle the scale), "i" (linear) or "g" (log), followed by a range.
    void Ask(const std::string& quest);

    // Switches between linear (0) and log (nonzero); R and AlternateR change
    // places, so each scale remembers its own range.
    void SetLog(unsigned on);
};

namespace NPlot {

extern CAxis X, Y; // the two plot axes

extern int gp_fifo;                     // write end of the pipe to gnuplot; -1: none
extern unsigned gp_fno;                 // gnuplot data files of the current plot
extern std::string gp_fnames;           // those files, as gnuplot plot items
extern unsigned maxpoints;              // most points of one scan sent in full
extern std::vector<std::string> ps_Doc; // doc lines for the trailer of saved plots
extern std::string ps_header;           // path of the PostScript header file
extern std::string ps_tmp;              // path of the scratch file (set by Open)
extern FILE* psout;                     // the scratch file while a plot is open
extern unsigned ps_fnum;                // last number tried for a saved plot
extern unsigned ps_snum;                // scans written to the current PostScript plot
extern unsigned ps_pnum;                // data scans written to it (point styles)

// Start-up: makes the run's private directory and the pipe in it, starts
// gnuplot reading from the pipe and waits a bounded time for it; on failure
// prints a "SEVERE SYSTEM ERROR" line and goes on without gnuplot.
void Open();
// End of the run: closes the pipe (gnuplot then ends), waits a little for
// gnuplot, and removes the private directory. Safe to call more than once.
void Close();
// A hook before some messages and after each plotted file; does nothing.
void Tekx();

// Sends one command line to gnuplot. Partial writes are completed (with a
// bounded wait); what gnuplot does not take in time is kept and sent first
// next time. A gnuplot that has gone away is reported once with a "SEVERE"
// line; afterwards commands are dropped. Nothing happens without a pipe.
void gp_write(const std::string& cmd);
// Sends what gnuplot has not taken yet, with the same bounded wait; a plot
// command that gnuplot was still too busy for is sent here at the latest.
void gp_flush();

// "gd": passes typed lines to gnuplot until a line beginning with "q".
void Dialog();
// "gs": asks maxpoints and the force flags of both axes.
void Multiask();

// Starts a new plot: empties the list of data files and makes the scratch
// file a fresh copy of the header file.
void Clear();
// Sends the log scales to gnuplot and writes the PostScript frame of both
// axes (with their ticks) into the scratch file.
void Box();
// One scan (lstyle 0: points) or curve (lstyle < 0: lines): filters the
// points by the axis ranges, decimates by maxpoints, writes a data file,
// sends the plot command naming all data files so far, and appends the
// PostScript record. z holds the scan's z values (may be null). While
// gnuplot has not yet taken what was sent before, the plot command waits and
// is built only once gnuplot can take it (the next command or gp_flush sends
// it at the latest): a plot of many scans builds its command only as often
// as gnuplot takes one, and never without gnuplot.
void Line(int lstyle, const CGrid& x, const std::vector<double>& y, const std::vector<double>* z,
          const std::string& xco, const std::string& yco);
// Appends the doc lines of a plotted file to ps_Doc.
void Doc(const std::vector<std::string>& lDoc);
// "gf": saves the current PostScript plot as <psdir>/l<n>.psa: the scratch
// file and a trailer, written beside the target and put in place only when
// complete ("cannot copy to <name>\n" when it cannot be written; nothing is
// left behind). When a write to the scratch file failed since the plot
// began (a full disk, the file-size limit), the plot is incomplete and is
// not saved until the next plot: "! cannot write to file <scratch>: the
// plot is incomplete and not saved\n".
void Save();

// Writes the tick vectors of axis A into the scratch file: the labelled
// ticks tack, the minor-tick code ntpt and the limits ticklim[0..1] of the
// tick marks, as computed by plotaux::calc_ticks.
void ps_ticktack(const std::vector<double>& tack, int ntpt, const double* ticklim, const CAxis& A);

// The run's private directory ("" when it could not be made). Made on first
// use (by Open, or by the first data file written without Open).
std::string RunDir();
// The user name that names the pipe and the files: LOGNAME, else the login
// name of the password database, else "user"; characters other than
// letters, digits, ".", "_" and "-" become "_".
std::string User();

} // namespace NPlot
