/*
 * Turns a mode's losses and effective permittivity into its propagation constant, per metre or
 * over a whole section.
 */
#include "linesection.h"

#include <cmath>

namespace lineexport {

Complex Mode::gamma(double f) const
{
    // Only the phase follows f; the losses stay as stored. A negative permittivity counts as 0.
    return Complex(alphaC + alphaD, 2.0 * pi * f * std::sqrt(std::max(epsEff, 0.0)) / c0);
}

bool Mode::valid() const
{
    return std::isfinite(z0) && z0 > 0 && std::isfinite(epsEff) && epsEff > 0 && std::isfinite(alphaC) &&
           std::isfinite(alphaD);
}

Complex propagation(const Section &s, int mode)
{
    return s.mode[mode].gamma(s.frequency) * s.length;
}

} // namespace lineexport
