// Twisted pair cable: two insulated round conductors twisted around each other.
//
// Sources: the twisted-pair model of P. Lefferson, "Twisted magnet wire transmission line", IEEE
// Trans. Parts, Hybrids and Packaging PHP-7 (1971), pp. 148-154: the impedance of two round wires
// (acosh of the spacing ratio) in the effective permittivity of the twisted insulation, which
// grows with the pitch angle theta; the loop resistance of two round conductors with skin effect.
#pragma once

#include <cmath>

#include "linemodel.h"

namespace physics {

class TwistedPair : public virtual LineModel
{
public:
    void analyze() override;
    bool hasCrossSection() const override { return true; }
    QString crossSection(double widen, QString *error) const override;
    void analyzeAsCrossSection(double fRef) override;

    double dIn = 0, dOut = 0, twists = 0, epsREnv = 0;
};

// Synthesis: the conductor (or the insulation) diameter for the wanted impedance, the other
// one kept; a secant search, since the twist makes the permittivity depend on dOut. False,
// with the diameters unchanged, when the diameter that stays is not usable.
bool synthesizeDiameter(TwistedPair &line, bool onInner, double wantedZ0);

} // namespace physics
