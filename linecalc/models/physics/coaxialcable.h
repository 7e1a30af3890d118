// Round coaxial line: solid inner conductor, tubular outer conductor,
// homogeneous insulator in between.
//
// Sources: the TEM line of circular cross section, e.g. D. M. Pozar, "Microwave Engineering", 4th ed.,
// Wiley 2012, section 2.1 and table 2.1 (Z0 = eta/(2 pi) ln(b/a), conductor and dielectric loss);
// first higher (TE11) mode at a wavelength of about pi (a + b).
#pragma once

#include <cmath>

#include "linemodel.h"

namespace physics {

class CoaxialCable : public virtual LineModel
{
public:
    void analyze() override;
    // Upper end of the single-mode range [Hz]: the TE11 cut-off.
    double singleModeLimit() const;
    bool hasCrossSection() const override { return true; }
    QString crossSection(double widen, QString *error) const override;
    // The solver's conductors are non-magnetic; an insulation with mu_r scales the
    // impedance by sqrt(mu_r) (the capacitances stay).
    double solvedImpedanceFactor() const override { return muRIns > 0 ? std::sqrt(muRIns) : 1.0; }

    double dIn = 0, dOut = 0, muRIns = 0;
};

// Synthesis: the inner (or the outer) diameter for the wanted impedance, the other one
// kept. False, with the diameters unchanged, when no diameter ratio gives it.
bool synthesizeDiameter(CoaxialCable &line, bool inner, double wantedZ0);

} // namespace physics
