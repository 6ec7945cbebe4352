// special1.h: the mosaic-crystal Monte-Carlo simulation (_km).
//
// A slightly divergent incoming beam is scattered by a moving mosaic crystal
// into a grid of outgoing directions. Each Monte-Carlo step draws, per mosaic
// layer, an incoming direction within the divergence and a lattice vector t
// of length 1.872999 tilted at random by the mosaic spread; every outgoing
// direction bin then gets the interference weight of a mosaic block of the
// given size for the mismatch between its scattering vector and t. The
// result is the data file "simul": one scan per outgoing vertical angle, the
// accumulated weight over the horizontal component of the outgoing
// direction.
#pragma once

#include <array>
#include <cstdio>

#include "olm.h"

namespace NSpecial {

// The answers the dialogue of special1.cpp (_km) remembers for the whole
// run: the parameters of the simulation, each asked with its current value
// as default; ResetAnswers restores the initial values.
struct Special1Answers {
    int nMC = 100;                          // "# Monte-Carlo steps"
    int nL = 1000;                          // "# mosaic layers"
    double vel = 0;                         // "chopper speed" (m/s)
    std::array<int, 3> mosa{300, 300, 300}; // "mosaic size in x", "... y", "... z"
    double sx = 0.09;                       // "mosaic spread in x"
    double sy = 0.03;                       // "mosaic spread in y"
    double dx = 0.03;                       // "incoming divergence in x"
    double dy = 0.03;                       // "incoming divergence in y"
    int nX = 20;                            // "# outgoing x angles"
    double wX = 0.2;                        // "outgoing x angle spread"
    int nY = 2;                             // "# outgoing y angles"
    double wY = 0.1;                        // "outgoing y angle spread"
};
extern Special1Answers special1_answers;

// Puts special1_answers back to the start of a run.
inline void ResetAnswers() { special1_answers = {}; }

// The rotation from the laboratory into the crystal frame:
// c = 1.872999 / (2 * 1.00195), s = sqrt(1 - c * c).
inline constexpr double kSimulCos = 0.9346768800838366;
inline constexpr double kSimulSin = 0.3554984245207639;

// One outgoing-direction bin.
class SimulOut {
  public:
    double afx, afy, afz; // the outgoing unit vector
    double kfE;           // the outgoing wave number
    double bfx, bfy, bfz; // the outgoing vector in the crystal frame
    double count;         // the accumulated weight

    // From the horizontal and vertical angle (radians) and an offset of the
    // wave number from 1.00195; count 0.
    SimulOut(double x, double y, double dE);
};

// _km: asks the fourteen parameters in the order of Special1Answers and
// then "ok" (default 1; 0 asks all of them again), runs Simulate with the
// trace on standard output, and adds "simul" as the only selected file.
void SimulateTaks();

// Runs the simulation with the parameters p and fills *out with the file
// "simul": the r parameters totMC, mosa-x, mosa-y, mosa-z, diverg-x and
// diverg-y (the incoming divergences), speed (m/s), then spread-x and
// spread-y (the mosaic spreads). trace receives "kv = %f", one line per bin
// and layer and one line per step, in buffered blocks (null: no trace); a
// block that cannot be written ends the trace with
// "! cannot write the trace of _km (<reason>): it ends here\n" on the
// standard error, and the simulation goes on. Every layer of every step
// makes its four draws, with bins or without. Returns 0, or -1 when the bins (one point each) would exceed
// NOlm::max_points, with
// "! <nX> x <nY> outgoing directions are too many: a file holds at most 100000000 points\n",
// or do not fit in memory (checked before the run and again for the file),
// with "! not enough memory for <nX> x <nY> outgoing directions\n", on
// standard output; *out is then left alone.
int Simulate(const Special1Answers& p, FILE* trace, COld* out);

// Writes v at p exactly as printf's "%12.7f" does (no terminating zero) and
// returns the end of the text; p must have room for 330 characters.
char* PutFixed12_7(char* p, double v);

} // namespace NSpecial
