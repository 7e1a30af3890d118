// Small guards shared by the closed-form line models.
#pragma once

#include <cmath>

namespace lineguards {

// Surface resistance rho / skin depth; a perfect conductor (rho = 0) has a zero
// skin depth, and the quotient would be 0/0.
inline double surfaceResistance(double rho, double skinDepth)
{
    return rho < 1e-30 ? 0.0 : rho / skinDepth;
}

inline double finiteOrZero(double x) { return std::isfinite(x) ? x : 0.0; }

} // namespace lineguards
