#include "physics/rectwaveguide.h"

#include <algorithm>
#include <cmath>

#include "lineguards.h"

namespace physics {


void RectWaveguide::analyze()
{
    const double k = std::sqrt(epsR * muRIns) * (frequency * 6.283185307179586) / phys::c0;
    const double gamma2 = k * k - 9.869604401089358 / (wgA * wgA);
    // At or below the H10 cut-off, and for any input that makes gamma2 undefined, nothing propagates.
    if (!(gamma2 > 0) || !std::isfinite(gamma2)) {
        zF = alphaC = alphaD = epsEff = angle = z0 = 0;
        return;
    }
    const double beta = std::sqrt(gamma2);
    const double q = (phys::pi / wgA) / k;
    // Wave impedance of the filling; for air it is eta0.
    const double eta = phys::eta0 * std::sqrt(muRIns / epsR);
    const double cutoffFactor = 1 - q * q; // 1 - (fc/f)^2
    // Shown as (beta/k0)^2, so that the guide wavelength is lambda0/sqrt(epsEff) as for
    // every other line; 1 - (fc/f)^2 alone ignored the filling.
    epsEff = epsR * muRIns * cutoffFactor;
    z0 = std::sqrt((muRIns / epsR) / cutoffFactor) * 753.4606269391701 * wgB / wgA;
    // omega*mu/beta, written with the wave number of the filling.
    zF = k * eta / beta;
    angle = length * 57.29577951308232 * beta;
    alphaC = lineguards::surfaceResistance(rho, skinDepth) / (wgB * eta) * (1 + 2 * (wgB / wgA) * q * q)
             / std::sqrt(cutoffFactor);
    alphaD = k * 0.5 * k * tanD / beta;
    if (!std::isfinite(z0) || !std::isfinite(zF)) {
        zF = epsEff = angle = z0 = 0;
    }
    alphaC = lineguards::finiteOrZero(alphaC);
    alphaD = lineguards::finiteOrZero(alphaD);
    angle = lineguards::finiteOrZero(angle);
}

double RectWaveguide::cutoffFrequency() const
{
    return 149896229.0 / std::sqrt(muRIns * epsR) / wgA;
}

bool RectWaveguide::belowCutoff() const
{
    const double fc = cutoffFrequency();
    return z0 == 0 && wgB > 0 && std::isfinite(fc) && frequency <= fc;
}

double RectWaveguide::singleModeLow() const { return 149896229.0 / std::sqrt(muRIns * epsR) / wgA; }

double RectWaveguide::singleModeHigh() const
{
    const double v = 149896229.0 / std::sqrt(muRIns * epsR);
    return (1 / wgB > 2 / wgA) ? 2 * v / wgA : v / wgB;
}

} // namespace physics
