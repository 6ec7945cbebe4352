// file_io.h: loading the program's own data files.
//
// NFile::Load is the command "fl": it asks a file name or pattern, expands it
// (default extension y08) and hands each matching file, opened, to the reader
// of its extension. The readers of a01 and i96 build one data file each and
// add it to the online list (marked as on disk); the y08 reader only checks
// the YAML structure of the file and adds nothing. Malformed a01 and i96
// content is refused with BadData (myexception.h); the load command reports
// it per file and goes on with the next one.
//
// Only regular files are read: a fifo, a device or a directory is refused at
// once ("! cannot open file NAME: not a regular file"), and so is a line
// longer than mystd::max_line (16 MiB; "!! line longer than 16777216
// characters"). Names and units that hold a tab (beyond the one between name
// and unit of an a01 line) or another control character are refused too:
// no writer could carry them.
#pragma once

#include <cstdio>
#include <string>

class CScan;

namespace NFile {

// fl: asks "Load file(s)" and loads every file the answer matches.
void Load();

} // namespace NFile

namespace NFileIO {

// Each reader reads from the current position of F_in and never closes it;
// flong is the file's full name (its short name names the new file).

// y08: runs the YAML events of the file through the structure grammar and
// prints what it recognises ("scalar", "empty document", "fine" or
// "yaml read error: ..."). Throws nothing, adds nothing.
void Load_08(FILE* F_in, std::string flong);

// a01: adds one data file; throws BadData on malformed content (nothing is
// added then).
void Load_01(FILE* F_in, std::string flong);

// The body of one a01 scan ("Z   " head, nz z values, "XY  " head, points)
// into *sout (cleared first); throws BadData. For a seekable file the
// position afterwards is right after the body.
void LoadScan_01(FILE* F_in, CScan* sout, int nz);

// i96: adds one data file; throws BadData on any deviation from the layout.
void Load_96(FILE* F_in, std::string flong);

} // namespace NFileIO
