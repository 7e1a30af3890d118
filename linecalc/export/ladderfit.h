// A frequency-dependent series impedance R(f) + j omega L(f), or a shunt admittance
// G(f) + j omega C(f), as a small network that SPICE can hold: a constant, a slope
// (j omega times it) and first-order terms w (jf/fc) / (1 + jf/fc) with corners fc
// spread over the band. As an impedance a term is a resistor w parallel to an
// inductor w / (2 pi fc): its resistance rises with frequency (the skin loss, which
// grows as sqrt(f)) while its inductance falls. As an admittance a term is a
// conductance w in series with a capacitor w / (2 pi fc): the dielectric loss that
// grows with f.
#pragma once

#include <vector>

#include "linesection.h"

namespace lineexport {

struct FosterFit {
    struct Term {
        double corner, weight; // Hz; ohms or siemens
    };
    double constant = 0, slope = 0; // R0 or G0, L0 or C0
    std::vector<Term> terms;
};

Complex evaluate(const FosterFit &fit, double frequency);

// Non-negative constant, slope and term weights that follow target[i] at
// frequency[i] (ascending, positive). The deviation at each frequency counts
// relative to the target's size and times weight[i] (the SPICE ladder: half the
// electrical length, so that the error counts as it changes gamma l, in nepers and
// radians); a small share of the loss's own relative deviation keeps the loss
// near the target where the line is short. A target without a real part gives
// only a slope.
FosterFit fitFoster(const std::vector<double> &frequency, const std::vector<Complex> &target,
                    const std::vector<double> &weight);

// x >= 0 minimising |A x - b| (Lawson and Hanson); A is m x n, row-major.
std::vector<double> nonNegativeLeastSquares(const std::vector<double> &a, int m, int n, const std::vector<double> &b);

} // namespace lineexport
