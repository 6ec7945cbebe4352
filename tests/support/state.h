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
inline void ResetAnswers()
{
    // ---- Remembered answers of the dialogues ------------------------------
    // Each unit with dialogues keeps its last answers (the next defaults) in
    // one struct, NAME_answers of type NAMEAnswers in the unit's namespace,
    // declared in the unit's header. Reset each one here, one line per unit:
    //     NUnit::unit_answers = {};
    // ------------------------------------------------------------------------
    grid_answers = {};
    NEdif::makegrid_answers = {};
    NEdif::readtab_answers = {};
    NEdif::readin_answers = {};
    NOperate::opr_answers = {};
    NOperate::IntXY_answers = {};
    NOperate::CalcCorrel_answers = {};
    NIntOld::Opr_answers = {};
    NFunctionalAC::Prep_answers = {};
    NManip::pts_answers = {};
    NManip::sca_answers = {};
    NCurve::GetPar_answers = {};
    NSpecial::SimulateTaks_answers = {};
    NManip::fil_answers = {};
}

// Everything above.
inline void ResetState()
{
    ResetRegistry();
    ResetInput();
    ResetAnswers();
}

} // namespace support
