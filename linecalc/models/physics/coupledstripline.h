// Two equal strips in a homogeneous dielectric between two ground planes:
// even and odd modes, strips not necessarily centred.
//
// Sources: S. B. Cohn, "Shielded coupled-strip transmission line", IRE Trans. MTT-3 (1955), pp. 29-38
// (even and odd modes by conformal mapping, with the fringing of thick strips); H. A. Wheeler,
// "Formulas for the skin effect", Proc. IRE 30 (1942), pp. 412-424 (conductor loss by incremental
// inductance).
#pragma once

#include <cmath>

#include "linemodel.h"

namespace physics {

class CoupledStripline : public virtual LineModel
{
public:
    void analyze() override;
    bool hasCrossSection() const override { return true; }
    QString crossSection(double widen, QString *error) const override;
    double stripThickness() const override { return thickness; }

    // Even and odd impedance of two strips of width w, gap s and thickness t
    // centred between planes b apart (Cohn's coupled strips with thickness correction).
    // farWeight blends the close-spacing odd form (0) into the wide one (1); negative: from s/t.
    static void centredPair(double w, double s, double t, double b, double er, double &ze, double &zo,
                            double farWeight = -1);
    // Weight of the wide-spacing odd form: 0 up to S = 4T, 1 from S = 5T on.
    static double oddFarWeight(double s, double t);

    double width = 0, spacing = 0, substrateHeight = 0, topDistance = 0, thickness = 0;
};

} // namespace physics
