// The program's global state, put back to where a run starts, so that a
// test depends on nothing an earlier test left behind.
//
// ResetState is the one call for a test's set-up: the online files and
// their selections, the input channel and its macros, and the remembered
// answers of the dialogues.
#pragma once

#include "curve.h"
#include "edif.h"
#include "grid.h"
#include "list.h"
#include "manip.h"
#include "olm.h"
#include "opr.h"
#include "r-temp.h"
#include "readln.h"
#include "special1.h"
#include "special2.h"

namespace support {

// No online files; empty file selection and undo; no scan selection; the
// overwrite flag off.
inline void ResetRegistry()
{
    NOlm::MOM.clear();
    NOlm::FSel = CList();
    NOlm::FSelOld = CList();
    NOlm::FJSel = CList();
    NOlm::FJaskperF = false;
    NOlm::overwrite = false;
}

// The macro table holds the built-in macros only.
inline void ResetMacros()
{
    NRead::mmap.clear();
    NRead::initialized = false;
    NRead::initialize();
}

// Nothing pending, lines from the standard input again, the echo of pending
// lines on, the built-in macros only, and no quit routine (the end of input
// exits with status 0, as in the program before the loop sets its own).
inline void ResetInput()
{
    NRead::set_source(nullptr);
    NRead::clear();
    NRead::video = true;
    NRead::set_quit_hook(nullptr);
    ResetMacros();
}

// The remembered answers of the dialogues, as at start-up.
//
// The answers that the dialogues of a source file remember live in one
// struct named after the file, the unit's prefix dropped: FooAnswers
// foo_answers for foo.cpp or unit_foo.cpp (GridAnswers grid_answers for
// grid.cpp, NManip::PtsAnswers pts_answers for manip_pts.cpp), declared in
// the unit's header in its namespace, each member commented with the
// question it remembers. Each unit that owns some resets them all in its own
// ResetAnswers, defined beside the structs; here is one call per unit, so a
// new struct in a unit that has one needs no line here.
inline void ResetAnswers()
{
    CGrid::ResetAnswers();
    NEdif::ResetAnswers();
    NOperate::ResetAnswers();
    NManip::ResetAnswers();
    NCurve::ResetAnswers();
    NFunctional::ResetAnswers();
    NSpecial::ResetAnswers();
    NR_Stream::ResetAnswers();
}

// Everything above.
inline void ResetState()
{
    ResetRegistry();
    ResetInput();
    ResetAnswers();
}

} // namespace support
