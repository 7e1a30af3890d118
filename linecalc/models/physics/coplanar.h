// Coplanar waveguide: centre strip between two ground planes on a substrate,
// with or without a ground metal under the substrate.
// Quasi-static: conformal mapping, C. P. Wen, IEEE Trans. MTT-17 (1969) 1087-1090, for a
// finite substrate and the backside metal G. Ghione, C. Naldi, Electron. Lett. 20 (1984)
// 179-181 (K/K' in Hilberg's approximation); dispersion: M. Y. Frankel, S. Gupta,
// J. A. Valdmanis, G. A. Mourou, IEEE Trans. MTT-39 (1991) 910-916; conductor loss by
// Wheeler's incremental-inductance rule (Proc. IRE 30 (1942) 412-424); the thickness
// corrections are empirical.
#pragma once

#include <cmath>

#include "linemodel.h"

namespace physics {

class Coplanar : public virtual LineModel
{
public:
    explicit Coplanar(bool withBackside) : hasBackside(withBackside) {}

    void analyze() override;
    // Upper end of the single-mode range [Hz].
    double singleModeLimit() const;
    bool hasCrossSection() const override { return true; }
    QString crossSection(double widen, QString *error) const override;
    double stripThickness() const override { return thickness; }

    // Impedance, sqrt of the effective permittivity (in epsEff) and dielectric loss of the current geometry.
    void computeLine();

    double thickness = 0, substrateHeight = 0, width = 0, gap = 0;
    const bool hasBackside;
};

} // namespace physics
