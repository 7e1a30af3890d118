// Microstrip: a strip of width W and thickness T on a substrate of height H over a
// ground plane, air above. Quasi-static impedance and effective permittivity with the
// thickness correction, then the frequency dispersion of both; losses per unit length.
//
// Sources, in the order analyze() uses them:
//  - E. Hammerstad, O. Jensen, "Accurate models for microstrip computer-aided design",
//    IEEE MTT-S Int. Microwave Symposium Digest, 1980, pp. 407-409 (thickness correction
//    du1/dur, air impedance, thin-strip permittivity a, b).
//  - E. Hammerstad, F. Bekkadal, "Microstrip Handbook", ELAB report STF44 A74169, Trondheim
//    1975 (current distribution factor Ki of the conductor loss, radiation loss).
//  - M. Kirschning, R. H. Jansen, "Accurate model for effective dielectric constant of
//    microstrip with validity up to millimetre-wave frequencies", Electronics Letters 18
//    (1982), pp. 272-273 (P1 ... P4).
//  - R. H. Jansen, M. Kirschning, "Arguments and an accurate model for the power-current
//    formulation of microstrip characteristic impedance", AEU 37 (1983), pp. 108-112
//    (R1 ... R17).
#pragma once

#include "linemodel.h"

namespace physics {

class Microstrip : public virtual LineModel
{
public:
    void analyze() override;

    // Radiation loss of the open line over its length [dB], from the static permittivity.
    double radiationLossDb() const;
    // Upper end of the single-mode range [Hz]: the first higher mode or the surface wave.
    double singleModeLimit() const;

    bool hasCrossSection() const override { return true; }
    QString crossSection(double widen, QString *error) const override;
    double stripThickness() const override { return thickness; }

    // Frequency dispersion of Kirschning and Jansen; also used by the coupled microstrip.
    // Returns the dispersed permittivity, scales z by the dispersed impedance ratio and
    // gives the impedance exponent R17 when asked.
    static double dispersion(double er, double u, double fn, double epsStatic, double &z, double *r17 = nullptr);
    // Hammerstad's air impedance of a strip of normalised width x.
    static double airImpedance(double x);
    // Effective permittivity of an infinitely thin strip of normalised width u.
    static double thinStripPermittivity(double u, double er);

    // Inputs [m].
    double width = 0, substrateHeight = 0, thickness = 0;
    // After the thickness correction, before roughness and dispersion.
    double epsEffStatic = 0;
};

} // namespace physics
