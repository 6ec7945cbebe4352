// Commands that list, edit, make, save and plot online files.
#pragma once

#include <string>

#include "coord.h"
#include "grid.h"

class CEle;
class CParam;

namespace NEdif {

// Listings (df, dz, dn, dc).
void Dir();
void DirZ();
void DirNumpar();
void DirCoord();
// The z coordinates of the selected files, as dz lists them.
void ListZ();

// Metadata edits (ed, ec<which>, en).
void EditDoc();
void EditCoord(const std::string& which);
void EditNumpar();
// The first r parameter of file e whose coordinate equals OneR, or nullptr.
CParam* RFind(CEle* e, const CCoord& OneR);

// Making data files (fm, ft/ftt/fts/ftts, fr). The "fts" and "ftts"
// scripts run only while NCommands::shell_allowed; otherwise the script is
// asked and remembered, "! shell commands are disabled" is printed and no
// file is made.
void MakeGrid();
void ReadTab(bool multiblock, bool fromscript);
void ReadIn();

// The answers these dialogues remember for the whole run and offer as the
// next defaults; "= {}" gives the values of the start of the run.
struct MakeGridAnswers {
    int ni = 1;        // points per scan
    int nj = 1;        // number of scans
    std::string fnam;  // the proposed file name, rebuilt on each run
};
extern MakeGridAnswers makegrid_answers;

struct ReadTabAnswers {
    std::string script;  // the last script command of fts, ftts
};
extern ReadTabAnswers readtab_answers;

struct ReadInAnswers {
    CCoord xco, yco, zco;   // the coordinates last entered
    std::string fnam;       // default of "Save as" (never changed)
    int mInpX = -1;         // x input mode 0..5; -1: no default
    int mInpY_in = -1;      // y input mode 0..3; -1: no default
    int mInpZ = 0;          // z input mode 0..2
    int imcx = 0, imcy = 0, imcz = 0;   // columns of x, y and z in rows
    int imcy_delta = 0;     // step of the y column from scan to scan
    int imcy_last = 0;      // the last y column
    CGrid ygrid;            // the last grid asked for regular y values
};
extern ReadInAnswers readin_answers;

// Save and export dialogue (fs "y08", fsa "a01", fe1 "csv", fe2 "tab").
// Each file is written beside its target and replaces it only when
// complete; a failed save leaves the target and the on-disk mark as they
// were, except that a file renamed by fsa and then not saved (overwrite
// declined, or the save failed) loses its mark.
void Save(const std::string& fmt);

// Plot command (p, pp: add false; a: add true).
void Plot(bool add);

} // namespace NEdif
