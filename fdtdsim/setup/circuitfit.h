#pragma once
// A two-terminal circuit's impedance from its nodal equations, and its
// replacement by a passive fit where the circuit itself cannot be stepped
// (a fitted part model with a negative element): over a band,
//   Z(s) ~ R0 + s L0 + D / s + sum_k R_k s / (s + a_k) + sum_m (1/C_m) / (s + b_m)
// with every coefficient >= 0 on fixed log-spaced poles, which is positive
// real term by term and so passive; realised as a chain of R, L, C, R||L
// and R||C sections.
#include <complex>
#include <string>

#include "circuitstep.h"

// Z between terminal 1 and 2 at frequency f (Hz); false when the equations
// are singular there.
bool circuitImpedance(const FlatCircuit& c, double f, std::complex<double>& Z);

struct PassiveFit {
    FlatCircuit circuit; // all values > 0
    double fitLow = 0, fitHigh = 0; // the band fitted
    // Worst deviation of the realised circuit from the original's
    // impedance over the checked band and over the whole fitted band.
    double magError = 0, phaseError = 0;         // relative, degrees
    double wideMagError = 0, widePhaseError = 0; // relative, degrees
    unsigned sections = 0;
};

// Fits c over fa/10 ... fb*10 (weighted towards fa ... fb) and measures the
// realised circuit over fa ... fb. False with a reason when the original
// circuit cannot be solved or no term is left.
bool fitPassive(const FlatCircuit& c, double fa, double fb, PassiveFit& out, std::string& reason);
