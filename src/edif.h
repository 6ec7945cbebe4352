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
// scripts run only while mystd::shell_allowed; otherwise the script is
// asked and remembered, "! shell commands are disabled" is printed and no
// file is made.
void MakeGrid();
void ReadTab(bool multiblock, bool fromscript);
void ReadIn();

// The answers the dialogues of edif_make.cpp remember for the whole run and
// offer as the next defaults; ResetAnswers gives those of the start of a run.
struct MakeAnswers {
    // fm
    int ni = 1;              // "Number of points per scan"
    int nj = 1;              // "Number of scans"
    std::string grid_name;   // the default of "Save as", rebuilt on each run
    // fts, ftts
    std::string script;      // "Script"
    // fr
    CCoord xco, yco, zco;    // "x", "y", "z"
    std::string save_as;     // the default of "Save as" (never changed)
    int mInpX = -1;          // the x input mode ("Option", 0..5); -1: no default
    int mInpY_in = -1;       // the y input mode ("Option", 0..3); -1: no default
    int mInpZ = 0;           // the z input mode ("Option", 0..2)
    int imcx = 0;            // "x from column #"
    int imcy = 0;            // "y from column #"
    int imcz = 0;            // "z0 from column"
    int imcy_delta = 0;      // "step in number of y column"
    int imcy_last = 0;       // "last y column"
    CGrid ygrid;             // the grid of regular y values (the grid dialogue "y")
};
extern MakeAnswers make_answers;

inline void ResetAnswers() { make_answers = {}; }

// Save and export dialogue (fs "y08", fsa "a01", fe1 "csv", fe2 "tab").
// Each file is written beside its target and replaces it only when
// complete; a failed save leaves the target and the on-disk mark as they
// were, except that a file renamed by fsa and then not saved (overwrite
// declined, or the save failed) loses its mark.
void Save(const std::string& fmt);

// Plot command (p, pp: add false; a: add true).
void Plot(bool add);

} // namespace NEdif
