// special2.h: operations on every scan as a whole function y(x): the
// functional operations of the word family "of" (running integral, the
// entry of an autocorrelation) and the cosine Fourier transform "_fc".
#pragma once

#include <string>

class COld;

namespace NFunctional {

// The answers the dialogues of special2.cpp remember for the whole run and
// offer as the next defaults.
struct Special2Answers {
    bool normed = false; // ofac: "normalize to ac(0)=1"
};
extern Special2Answers special2_answers;

// Puts special2_answers back to the start of a run.
inline void ResetAnswers() { special2_answers = {}; }

// The per-file operation chosen by Opr: 0 goes on with the next file,
// anything else stops the loop (the file's copy is then not added).
extern int (*exec)(int fno, COld* fin, COld* fout);

// The words beginning "of"; cmd is the word without its "o". "fi" prints
// "going to integrate\n" and integrates, "fac" asks and starts the
// autocorrelation; any other word prints the help text of the family and
// does nothing else. The operation runs through NOlm::OlfLoop: on copies
// that form the new selection, or in place with the overwrite flag.
void Opr(const std::string& cmd);

} // namespace NFunctional

namespace NFunctionalIntgr {

// ofi: y becomes its running trapezoid integral over x, from 0 at the first
// point; the y coordinate becomes "Int d<x> <y>" with unit "<x unit> *
// <y unit>". Returns 0.
int Exec(int fno, COld* fin, COld* fout);

} // namespace NFunctionalIntgr

namespace NFunctionalAC {

// Asks "normalize to ac(0)=1" before the loop of ofac.
void Prep();
// ofac on one file: names the y coordinate "ac{<y>}" with unit "<y unit>^2";
// 0 for a file without scans, else, from scan 0, "AC ausser Betrieb" (more
// than 2 points) and -1, or "AC n<=2\n" and 1.
int Exec(int fno, COld* fin, COld* fout);

} // namespace NFunctionalAC

namespace NSpecial {

// _fc: adds for every selected data file a copy whose y values are, scan by
// scan, the type-I discrete cosine transform (FFTW's REDFT00 with
// FFTW_ESTIMATE, in place) multiplied by 1/sqrt(2n); x grids and z values
// are kept. One plan serves every scan of a length in the command; the
// scans of a file are transformed at the same time, with the values and
// messages of one after the other. Always starts a new selection. Empty
// scans are dropped; a file left without scans prints "no data point
// left\n". Refused, with a message: a scan of one point (dropped), a file
// with a y value that is not finite (skipped).
void FourierCosine();

} // namespace NSpecial
