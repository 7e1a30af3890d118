// Slot in a metal layer on a substrate; quasi-TE closed-form curve fits:
// R. Janaswamy, D. H. Schaubert, "Characteristic impedance of a wide slotline on
// low-permittivity substrates", IEEE Trans. MTT-34 (1986) 900-902 (er 2.22 to 9.8), and
// R. Garg, K. C. Gupta, "Expressions for wavelength and impedance of a slotline",
// IEEE Trans. MTT-24 (1976) 532 (above er 9.8). Conductor loss by Wheeler's
// incremental-inductance rule, dielectric loss from a 1 % perturbation of er.
#pragma once

#include <cmath>

#include "linemodel.h"

namespace physics {

class Slotline : public virtual LineModel
{
public:
    void analyze() override;
    // Upper end of the single-mode range [Hz].
    double singleModeLimit() const;

    // Impedance and effective permittivity of the current geometry.
    void computeSlotline();

    double thickness = 0, substrateHeight = 0, slotWidth = 0;
};

} // namespace physics
