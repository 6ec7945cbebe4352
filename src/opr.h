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
