// Two equal parallel strips on a substrate over a ground plane: even and odd modes.
// Static values and dispersion: M. Kirschning, R. H. Jansen, "Accurate wide-range design
// equations for the frequency-dependent characteristic of parallel coupled microstrip
// lines", IEEE Trans. MTT-32 (1984) 83-90, stated for 0.1 <= W/H <= 10, 0.1 <= S/H <= 10,
// 1 <= er <= 18; single-line terms of Hammerstad and Jensen (Microstrip); the strip
// thickness correction is this program's own.
#pragma once

#include <cmath>

#include "linemodel.h"

namespace physics {

class CoupledMicrostrip : public virtual LineModel
{
public:
    void analyze() override;
    bool hasCrossSection() const override { return true; }
    QString crossSection(double widen, QString *error) const override;
    double stripThickness() const override { return thickness; }

    double width = 0, spacing = 0, substrateHeight = 0, thickness = 0;
};

} // namespace physics
