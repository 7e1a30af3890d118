// Small guards shared by the closed-form line models.
#pragma once

#include <cmath>

#include <QString>

#include "transmissionline.h"

namespace lineguards {

// Surface resistance rho / skin depth; a perfect conductor (rho = 0) has a zero
// skin depth, and the quotient would be 0/0.
inline double surfaceResistance(double rho, double skinDepth)
{
    return rho < 1e-30 ? 0.0 : rho / skinDepth;
}

inline double finiteOrZero(double x) { return std::isfinite(x) ? x : 0.0; }

// Frequency text with SI prefix; an infinite or undefined bound is shown as the plain number.
inline QString frequencyText(double f)
{
    if (!std::isfinite(f))
        return QString::number(f, 'g', 3) + " Hz";
    return TransmissionLine::formatWithPrefix(f) + "Hz";
}

} // namespace lineguards
