// An R-L ladder that follows a series resistance which grows with frequency
// (the square-root skin loss of the wideband inductors), so that one SPICE
// netlist holds over a whole band.
#pragma once

#include <complex>
#include <vector>

namespace comphost {

using Complex = std::complex<double>;

// R0 + jwL0 in series with sections of R_k parallel to L_k. The sections turn
// from inductive to resistive around their corner R_k / (2 pi L_k), so the
// resistance of the chain rises with frequency while its inductance falls.
struct SeriesLadder {
    struct Section {
        double r, l;
    };
    double r0 = 0.0, l0 = 0.0;
    std::vector<Section> sections;
};

Complex ladderImpedance(const SeriesLadder &ladder, double frequency);

// One frequency of the fit: the branch impedance to follow (R(f) + jwL) and
// how the whole part reacts to it: `part` is the part's impedance, `gain` the
// derivative of the part's impedance by the branch impedance.
struct FitPoint {
    double frequency;
    Complex target;
    Complex part;
    Complex gain;
};

// Chooses non-negative R0, L0 and section values (corners spread over the
// band) that keep |Z| and Q of the part close, in the least-squares sense, to
// those with the exact branch. `points` must span the band.
//
// An R-L network cannot follow a resistance that grows as sqrt(f) beside a
// constant inductance exactly: its resistance rises only while its inductance
// falls, by about R / (2 pi f). Where the inductor's own Q is low (the bottom
// of the band) the fitted |Z| therefore lies above the model's.
SeriesLadder fitSeriesLadder(const std::vector<FitPoint> &points, double fmin, double fmax);

// Non-negative least squares (Lawson-Hanson): x >= 0 minimising |A x - b|.
// A is m x n, row-major.
std::vector<double> nonNegativeLeastSquares(const std::vector<double> &a, int m, int n,
                                            const std::vector<double> &b);

} // namespace comphost
