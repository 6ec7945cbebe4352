// Commands that list, edit, make, save and plot online files.
#pragma once

#include <string>

class CEle;
class CCoord;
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

// Making data files (fm, ft/ftt/fts/ftts, fr).
void MakeGrid();
void ReadTab(bool multiblock, bool fromscript);
void ReadIn();

// Save and export dialogue (fs "y08", fsa "a01", fe1 "csv", fe2 "tab").
void Save(const std::string& fmt);

// Plot command (p, pp: add false; a: add true).
void Plot(bool add);

} // namespace NEdif
