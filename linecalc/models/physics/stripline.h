// Strip in a homogeneous dielectric between two ground planes, not necessarily centred.
//
// Sources: S. B. Cohn, "Characteristic impedance of the shielded-strip transmission line", IRE Trans.
// MTT-2 (1954), pp. 52-57, and "Problems in strip transmission lines", IRE Trans. MTT-3 (1955), pp.
// 119-126 (wide strip with fringing capacitance); H. A. Wheeler, "Transmission-line properties of a
// strip line between parallel planes", IEEE Trans. MTT-26 (1978), pp. 866-876 (narrow strip,
// equivalent round conductor); H. A. Wheeler, "Formulas for the skin effect", Proc. IRE 30 (1942), pp.
// 412-424 (conductor loss by incremental inductance).
#pragma once

#include <cmath>

#include "linemodel.h"

namespace physics {

class Stripline : public virtual LineModel
{
public:
    void analyze() override;
    // Upper end of the single-mode range [Hz].
    double singleModeLimit() const;
    bool hasCrossSection() const override { return true; }
    QString crossSection(double widen, QString *error) const override;
    double stripThickness() const override { return thickness; }

    // Impedance of a strip of width w and thickness t centred between planes b apart,
    // in a medium of relative permittivity er (Cohn/Wheeler closed forms).
    static double centredImpedance(double w, double t, double b, double er);

    double thickness = 0, substrateHeight = 0, topDistance = 0, width = 0;

private:
    // Symmetric stripline of plane spacing b: impedance and conductor loss.
    void symmetric(double b, double &z, double &alpha) const;
};

} // namespace physics
