// olm.h: the online files (COlo, COld, COlc, CCurve, CEle) and their
// registry NOlm: the list of all files, the file selection with one level of
// undo, the scan selection, the overwrite flag and the iterators over the
// selected files.
//
// Files are values: copying a COld or COlc copies everything, the curve
// tree included. The registry holds each file on the heap behind a CEle,
// which owns it; a file's number is its position in NOlm::MOM.
#pragma once

#include <array>
#include <climits>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "coord.h"
#include "expr.h"
#include "grid.h"
#include "list.h"
#include "range.h"
#include "scan.h"

// The common part of data and curve files; never used alone.
class COlo {
  public:
    std::string name;              // without extension; default name on saving
    std::vector<std::string> lDoc; // one line per step of the file's history
    CCoord xco, yco;
    std::vector<CCoord> ZCo;  // every scan holds one z value per entry
    std::vector<CParam> RPar; // numeric parameters of the whole file
    // Unchanged since last read from or saved to disk. Set false by
    // NOlm::OloAdd and by NOlm::Changed, true by the a01/i96 readers after
    // adding and by a complete y08/a01 save.
    bool as_on_disk = false;

    COlo() = default;
    COlo(const COlo&) = default;
    COlo& operator=(const COlo&) = default;
    COlo(COlo&&) = default;
    COlo& operator=(COlo&&) = default;
    virtual ~COlo();

    unsigned nZ() const { return static_cast<unsigned>(ZCo.size()); }

    // Header writers of the y08 and a01 formats; defined with the file
    // writers. SaveHeader writes the blocks Meta to Param, SaveHeader_a01 the
    // lines "fil" to "rpa" after appending the line "saved as <name> on
    // <time>" to lDoc. 0, or CEle::WriteFailed when a write to fd failed.
    int SaveHeader(FILE* fd, bool isdata);
    int SaveHeader_a01(FILE* fd);
};

class COlc;

// A data file: the common part and its scans.
class COld : public COlo {
  public:
    std::vector<CScan> VS;

    COld() = default;
    COld(const COld&) = default;
    COld& operator=(const COld&) = default;
    // Moving takes the scans over without copying their values.
    COld(COld&&) = default;
    COld& operator=(COld&&) = default;
    // The common part of the curve file c (as_on_disk included), no scans.
    explicit COld(const COlc* c);
    // x and y coordinates and one scan from X and Y without z values (an
    // empty scan when their lengths differ).
    COld(CCoord x, CCoord y, CGrid X, std::vector<double> Y);

    unsigned nScan() const { return static_cast<unsigned>(VS.size()); }
    // The common number of points of all scans; 0 without scans or when two
    // scans differ.
    unsigned nPts() const;
    // Points of scan j; 0 when j is no scan index.
    unsigned nPts(unsigned j) const;

    // Body writer of "y08", "a01", "csv" and "tab"; defined with the file
    // writers. 0, the first nonzero code of a scan block, or
    // CEle::WriteFailed.
    int SaveBody(FILE* fd, std::string fmt);
};

// The parameter set of one scan of a curve file.
class CCurve {
  public:
    std::vector<double> P; // one value per parameter, in PCo order
    std::vector<double> z; // the z values of the scan
    // [0] minimiser status, [1] coefficient of determination,
    // [2] mean squared deviation; -1 when unset.
    std::array<double, 3> Quality{-1.0, -1.0, -1.0};

    CCurve() = default;
    void Clear();
    // Parameter sets are not written to files: prints a warning, returns 1.
    int Save(FILE* fd);
    // Not supported: prints a warning, clears the set, returns 0.
    int Load(FILE* fd, unsigned n);
};

// A curve file: a fit expression with one parameter set per scan.
class COlc : public COlo {
  public:
    // Value of kd when the data file it referred to has been deleted; the
    // fit must refuse such a curve file until the user names a data file.
    static constexpr unsigned kdNone = UINT_MAX;

    std::string expr;          // the curve expression as typed
    CTree T;                   // expr parsed; owned by the file
    unsigned kd = kdNone;      // number of the data file it is fitted to
    std::vector<CCoord> PCo;   // one coordinate per parameter: p0, p1, ...
    std::vector<int> Fixed;    // per parameter: nonzero = held fixed
    std::vector<CCurve> VC;    // one parameter set per scan
    bool weight_y_log = false; // fit in logarithmic y

    COlc() = default;
    // Deep copies (the tree included).
    COlc(const COlc& o);
    COlc& operator=(const COlc& o);
    COlc(COlc&&) = default;
    COlc& operator=(COlc&&) = default;
    // The common part of the data file d (as_on_disk included), the rest
    // empty.
    explicit COlc(const COld* d);

    unsigned nScan() const { return static_cast<unsigned>(VC.size()); }
    unsigned nPar() const { return static_cast<unsigned>(PCo.size()); }
    // Whether kd still names a file (not deleted since it was set).
    bool kdValid() const { return kd != kdNone; }

    // Curve body writer; defined with the file writers. Parameter sets
    // cannot be written: 0 without sets, else 1 after the line of set 0 and
    // the warning of CCurve::Save (CEle::WriteFailed on a failed write).
    int SaveBody(FILE* fd);
};

enum eleTyp { DATA = 0, CURVE = 1 };

// The registry's handle of one online file: its kind and the file, which it
// owns. Handles move, they are not copied; use pointers or references to
// elements of NOlm::MOM, or NOlm::OloDup for a second file.
class CEle {
  public:
    eleTyp Typ = DATA;

    CEle() = default; // no file yet (filled by NOlm::OloDup)
    explicit CEle(std::unique_ptr<COld> d);
    explicit CEle(std::unique_ptr<COlc> c);
    CEle(CEle&&) = default;
    CEle& operator=(CEle&&) = default;
    CEle(const CEle&) = delete;
    CEle& operator=(const CEle&) = delete;

    bool isD() const { return Typ == DATA; }
    COld* D() const;                      // the data file, or null
    COlc* C() const;                      // the curve file, or null
    COlo* P() const { return Ptr.get(); } // either kind, or null

    // Scans of a data file or parameter sets of a curve file.
    unsigned nScan() const;
    // Points of a data file (COld::nPts()); parameters of a curve file.
    unsigned nPts() const;
    // The z values of scan j (data) or parameter set j (curve); null when j
    // is no valid index.
    std::vector<double>* Z(unsigned j) const;
    // Frees the file; the handle is empty afterwards.
    void predelete();
    // Turns z coordinates that are equal in all scans into r parameters.
    void Z2R();

    // Code of the writers when a write to the output failed (disk full, an
    // I/O error); they print nothing then, the caller names the file.
    static constexpr int WriteFailed = 2;

    // Writes the file to the open fd in "y08", "a01", "csv" (data files) or
    // "tab" (data files); the caller opens and closes fd. 0 on success, which
    // for y08 and a01 also marks the file as on disk; -1 after "CEle::Save>
    // unknown format" (nothing written); else the nonzero code of the
    // failing writer (1 for a curve file with parameter sets, WriteFailed).
    // Defined with the file writers.
    int Save(FILE* fd, std::string fmt);
    // Not supported (files are read by NFileIO): prints a notice, -1.
    int Load(FILE* fd, std::string fmt);

  private:
    std::unique_ptr<COlo> Ptr;

    // A handle without a file or of no known kind: no path makes one, so
    // meeting it prints a line naming where and ends the program (status 7).
    [[noreturn]] static void bad_handle(const char* where);
};

// The code of the last header or body writer that CEle::Save called.
extern int err;

namespace NOlm {

extern std::vector<CEle> MOM; // all online files; number = index
extern CList FSel;            // the current file selection
extern CList FSelOld;         // the previous selection (one level of undo)
extern CList FJSel;           // the scan selection, when all files agree
extern bool FJaskperF;        // files differ in scans: ask per file
extern bool overwrite;        // operate on the selected files in place

// No file that a command makes holds more points than this (the points of
// all its scans): a count typed or read that would exceed it is refused
// with "... are too many: a file holds at most 100000000 points".
inline constexpr long long max_points = 100000000;

// Every change of an online file in place goes through here: it clears the
// file's on-disk mark, so that the listing shows it as not saved.
void Changed(COlo* f);

// Called once at start-up. Operations on large files make and drop whole
// copies of their scans; the memory of a dropped file is kept for the next
// ones instead of being handed back to the system, which would have to
// fault it in again page by page (tens of milliseconds for 10^7 points).
void KeepFreedMemory();

// Stores a deep copy of f at the end of MOM, not on disk, and appends its
// number to FSel. Null (after a message) when f is no data or curve file.
// The result is valid until MOM next changes.
CEle* OloAdd(const COlo* f);
// The same for a file that its producer no longer needs: f itself is moved
// into the list (its scans or parameter sets are not copied) and is empty
// afterwards. Never null.
CEle* OloAdd(COld&& f);
CEle* OloAdd(COlc&& f);
// A deep copy of in, as_on_disk kept, into *out: 0, or -1 after
// "PROGAMM ERROR: invalid on-line object in OloDup\n".
int OloDup(const COlo* in, CEle* out);
// Moves *e to the end of MOM and appends its number to FSel; returns the
// stored element (valid until MOM next changes).
CEle* OloPushBack(CEle* e);

// FSelOld = FSel, FSel empty.
void SelNew();
// FSel = FSelOld, FSelOld empty.
void SelPop();

// fdel: deletes the selected files; all remaining files become selected.
// Curve files follow their data file down the list; those whose data file
// was deleted get kd = COlc::kdNone.
void OlfDel();
// fc: appends a copy of every selected file (to the selection, too).
void OlfCopy();

// ---------------------------------------------------------------------------
// Copy or change in place: the one loop of the operations that turn each
// selected file into a changed one. Without the overwrite flag every result
// is a new file and the results form the new selection; with it the
// selected files themselves change and the selection stays. Operations
// that always make new files say so in OpMode::over: the flag is then of
// no account (Over::Ignored), or it keeps the current selection, to which
// the new files are appended (Over::Append).
//
//  1. The iterator over the selection is made, then, unless overwrite is
//     set (and taken as in place or append), SelNew starts the new
//     selection (also when no file qualifies). Quitting answers must be
//     checked before the call.
//  2. For each selected file of the kind visited, in selection order, op is
//     called with the file number fno, the selected file in, and out, the
//     file to change: in overwrite mode in itself; else a new copy of in,
//     owned by the loop (a full copy unless the caller gives a copy
//     function that leaves out what op replaces anyway). In copy mode op
//     reads in and writes out only; in overwrite mode in and out are one
//     file. in and out stay valid during the call as long as op adds no
//     online file itself.
//  3. What op returns decides what becomes of the file:
//     - OpRes::Done: copy mode: out is moved into the list as a new file
//       (no second copy) and its number joins the selection; its on-disk
//       mark is cleared unless OpMode::keep_mark. Overwrite mode:
//       Changed(in).
//     - OpRes::Failed: op changed nothing (it prints its own message).
//       Copy mode: the copy is dropped. Overwrite mode: in stays as it was,
//       marks included.
//     - OpRes::Spoiled: op failed after changing out in part. Copy mode: the
//       copy is dropped. Overwrite mode: in keeps what op did and
//       Changed(in) clears its mark.
//     - OpRes::Skipped: op leaves this file out (it prints why) without
//       changing in: nothing is added or changed, and the loop goes on.
//     After Failed or Spoiled the loop ends, unless OpMode::go_on: then it
//     goes on with the next file. Files already added or changed stay so.
// Both return true when every visited file was Done.
enum class OpRes { Done, Failed, Spoiled, Skipped };

struct OpMode {
    // What the overwrite flag means to the operation.
    enum class Over {
        InPlace, // the selected files change in place
        Ignored, // nothing: always copies, always a new selection
        Append,  // copies; with the flag they join the current selection
    };
    bool go_on = false;     // a failing file: go on with the next one (else stop)
    bool keep_mark = false; // copies keep the on-disk mark of their input
    Over over = Over::InPlace;
};

// The modes of commands that always make new files: whatever the overwrite
// flag says (copies), or joining the current selection when it is set
// (appended).
inline constexpr OpMode kCopies{.over = OpMode::Over::Ignored};
inline constexpr OpMode kAppended{.over = OpMode::Over::Append};

// The copy that out starts from in copy mode.
using DataCopy = std::function<COld(const COld& in)>;

// The common part of in (name, doc lines, coordinates, parameters, on-disk
// mark) without its scans: the start of a copy whose scans are rebuilt, or
// of a new file made from in.
COld WithoutScans(const COld& in);

// Over the selected data files (curve files are passed over). copy, when
// given, makes out from in; by default out is a full copy.
bool OperateD(const std::function<OpRes(unsigned fno, COld* in, COld* out)>& op, const OpMode& mode = {},
              const DataCopy& copy = {});
// The copy that out starts from in copy mode, for files of either kind:
// false when none could be made.
using EleCopy = std::function<bool(const COlo* in, CEle* out)>;

// Over the selected files of either kind. copy, when given, makes out from
// in; by default out is a full copy of the same kind (OloDup).
bool OperateEle(const std::function<OpRes(unsigned fno, CEle* in, CEle* out)>& op, const OpMode& mode = {},
                const EleCopy& copy = {});

// An EleCopy: the common part of in without its scans (a data file) or its
// parameter sets (a curve file).
bool WithoutSets(const COlo* in, CEle* out);

// The per-file loop of OperateD with a plain operation: prints
// "-> operate on file <fno>\n", then exec; a nonzero result counts as
// OpRes::Spoiled (the loop ends, a file changed in place loses its mark),
// 0 as OpRes::Done.
void OlfLoop(const std::function<int(int fno, COld* fin, COld* fout)>& exec);

// The one door from the evaluation of expressions into the list: online
// file k for an evaluation in ctx; null after
// "! file index %u invalid, maximum is %u\n" (k, the number of files - 1)
// when there is no file k. The message is one of the evaluation's
// (eval_msg): a quiet context mutes it.
COlo* EvalFile(unsigned k, const CContext* ctx);

// Asks the scan selection of the selected files: 1 when no file is selected,
// else 0. When the files differ in their number of scans, FJSelGet asks per
// file.
int FJSelAsk(std::string quest);
// The scan list for file fno (asked when the files differ).
void FJSelGet(unsigned fno, CList* L);
// The same without a question: all scans of fno when the files differ.
void FJSelGetNoask(unsigned fno, CList* L);

// Iterators over the selection as it is when the iterator is made.
class Iterate {
  public:
    unsigned iV = 0; // position of the next entry
    CList Sel;       // copy of FSel

    Iterate();
    void Reset() { iV = 0; }
    // Iterate over all files 0 .. MOM.size()-1.
    void All();
    // Number of the file last returned.
    unsigned SelNo() const;
    // Position of the file last returned within the selection.
    unsigned index() const { return iV - 1; }
    unsigned size() const;

  protected:
    // The next selected element (of the kind wanted, when want is given).
    CEle* next(const eleTyp* want);
};

// Selected data files; curve files are skipped.
class IterateD : public Iterate {
  public:
    COld* e = nullptr;
    COld* operator()();
};

// Selected curve files; data files are skipped.
class IterateC : public Iterate {
  public:
    COlc* e = nullptr;
    COlc* operator()();
};

// Selected files of either kind.
class IterateEle : public Iterate {
  public:
    CEle* operator()();
};

} // namespace NOlm
