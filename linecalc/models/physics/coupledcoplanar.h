// Two coupled strips between two ground planes on a substrate, with or
// without a ground metal under the substrate; even and odd mode.
// Conformal mapping of each mode's half structure (the method of Wen and of Ghione and
// Naldi, see Coplanar; K/K' in Hilberg's approximation) with empirical thickness
// corrections; conductor loss by Wheeler's incremental-inductance rule, dielectric loss
// from a 1 % perturbation of er. No dispersion.
#pragma once

#include <cmath>

#include "linemodel.h"

namespace physics {

class CoupledCoplanar : public virtual LineModel
{
public:
    explicit CoupledCoplanar(bool withBackside) : hasBackside(withBackside) {}

    void analyze() override;
    bool hasCrossSection() const override { return true; }
    QString crossSection(double widen, QString *error) const override;
    double stripThickness() const override { return thickness; }

    // Even and odd impedances and permittivities of the current geometry.
    void computeCoupled();

    double thickness = 0, substrateHeight = 0, width = 0, gap = 0, spacing = 0;
    const bool hasBackside;
};

// Synthesis: the strip width (or the gap) and the spacing together for the wanted even and
// odd impedances, Newton steps from 0.1 % changes (at most 101 passes).
void synthesizePair(CoupledCoplanar &line, bool onWidth, double Zwe, double Zwo);

} // namespace physics
