// Boundary element solution of a meshed cross section: what a solve gives, per unit length.
#pragma once

#include <QString>

#include "bemintegrals.h"
#include "bemlu.h"

namespace bem {

struct Result {
    bool ok = false;
    QString error;      // why there is no result, for the user
    double border = 0;  // largest potential on a border element (large: domain too small)
    bool differential = false;
    // Single line (or the odd mode of a differential pair, z0 = Zodd / 2).
    double z0 = 0, epsEff = 0, capacitance = 0, lossFactorD = 0, lossFactorC = 0;
    // Differential pair over ground; capacitance is then the even mode's.
    double zEven = 0, zOdd = 0, epsEffEven = 0, epsEffOdd = 0, lossFactorDEven = 0, lossFactorCEven = 0;
};

} // namespace bem
