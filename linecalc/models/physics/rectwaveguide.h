// Hollow rectangular metal waveguide with a homogeneous filling, TE10 mode.
//
// Sources: D. M. Pozar, "Microwave Engineering", 4th ed., Wiley 2012, section 3.3 (TE10 mode of the
// filled rectangular guide: cut-off, propagation constant, wave impedance, conductor and dielectric
// loss).
#pragma once

#include <cmath>

#include "linemodel.h"

namespace physics {

class RectWaveguide : public virtual LineModel
{
public:
    void analyze() override;
    // The TE10 range [Hz]: from its cut-off (as the broad side a gives it) to the next mode.
    double singleModeLow() const;
    double singleModeHigh() const;

    // H10 cut-off of the filled guide, and whether the last analysis lies below it.
    double cutoffFrequency() const;
    bool belowCutoff() const;

    double wgA = 0, wgB = 0, muRIns = 0, zF = 0;
};

// Synthesis, exact: the side for the wanted impedance with the other side kept (the broad
// side, or the narrow one when the kept side is broader), at the line's frequency and
// filling. Not finite or not positive when no side gives it.
double sideFor(const RectWaveguide &line, double otherSide, double wantedZ0);
// The ratio b/a for the wanted impedance at the broad side of the last analysis (its
// effective permittivity depends on a only); not finite or not positive when none exists.
double narrowSideRatio(const RectWaveguide &line, double wantedZ0);

} // namespace physics
