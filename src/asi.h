// asi.h: the asking functions of the basic types, their decoders and help
// texts, built on myask (gar.h).
//
// Each function shows quest (with " [default] ? " when a default is in
// force, else one blank), reads the answer through the input channel and
// asks again until it is acceptable. The forms with flags take the flags of
// myask (kAskDefault, kAskHidden; word questions add kAskWord themselves);
// the forms without flags pass kAskDefault when they take a default and
// kAskNoDefault otherwise. Word questions (iask, dask, wask, cask, bask) take one word of
// the pending input, line questions (iask_lim, dask_rge, sask) the rest of
// the line.
#pragma once

#include <string>

#include "gar.h"
#include "range.h"

// Help texts printed after "-> please enter ".
extern const char* const iask_helptext; // "an integer number"
extern const char* const dask_helptext; // "a floating-point number"
extern const char* const sask_helptext; // "a string"
extern const char* const cask_helptext; // "one character"
extern const char* const bask_helptext; // "a boolean value (y or n)"

// Decoders: 'd' for the empty answer, 'v' with the value stored, else 'h'.
// An integer: "3", "3e2" (= 300, integer arithmetic); text after the number
// is ignored ("12abc" is 12, "3e-2" is 3). A value outside the range of int
// is refused ('h'), never wrapped.
char iask_decode(const char* resp, int* rval, const CAskPars* AP);
// A floating-point number through mystd::any2dbl ("5m3" is 0.005); its
// message comes before 'h'.
char dask_decode(const char* resp, double* rval, const CAskPars* AP);
// Any text; "\EOL" is the explicitly empty text, "\?" asks for help.
char sask_decode(const char* resp, std::string* rval, const CAskPars* AP);
// Exactly one character.
char cask_decode(const char* resp, char* rval, const CAskPars* AP);
// One of y, 1 (true), n, 0 (false).
char bask_decode(const char* resp, bool* rval, const CAskPars* AP);

// Constraint checks: value points to an int and args to a CLimits, or value
// to a double and args to a CRange. A NaN lies in no range.
bool iask_lim_check(const void* value, const void* args);
bool dask_lim_check(const void* value, const void* args);

int iask(const std::string& quest, int flags, int def);
int iask(const std::string& quest, int def);
int iask(const std::string& quest);

// The rest of the line; refuses values outside lim with
// "value must be within limits " and lim's text form.
int iask_lim(const std::string& quest, int flags, int def, const CLimits& lim);
int iask_lim(const std::string& quest, int def, const CLimits& lim);
int iask_lim(const std::string& quest, const CLimits& lim);

double dask(const std::string& quest, int flags, double def);
double dask(const std::string& quest, double def);
double dask(const std::string& quest);

// The rest of the line; refuses values outside rge with
// "value must be in range " and rge's text form.
double dask_rge(const std::string& quest, int flags, double def, const CRange& rge);
double dask_rge(const std::string& quest, double def, const CRange& rge);
double dask_rge(const std::string& quest, const CRange& rge);

// The rest of the line as a string.
std::string sask(const std::string& quest, int flags, const std::string& def);
std::string sask(const std::string& quest, const std::string& def);
std::string sask(const std::string& quest);

// One word as a string (the command prompt uses wask (quest)).
std::string wask(const std::string& quest, int flags, const std::string& def);
std::string wask(const std::string& quest, const std::string& def);
std::string wask(const std::string& quest);

char cask(const std::string& quest, int flags, char def);
char cask(const std::string& quest, char def);

bool bask(const std::string& quest, int flags, bool def);
bool bask(const std::string& quest, bool def);
bool bask(const std::string& quest);
