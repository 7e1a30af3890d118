#include "rectwaveguide.h"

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

double sideFor(const RectWaveguide &line, double other, double target)
{
    // Z0 = C·b / sqrt(a² − (π/k)²) with C = 2η0·sqrt(μr/εr): the cut-off moves with a,
    // so the εeff of the last analysis cannot be used; this is the exact solution.
    const double k = std::sqrt(line.epsR * line.muRIns) * (line.frequency * 6.283185307179586) / phys::c0;
    const double C = 753.4606269391701 * std::sqrt(line.muRIns / line.epsR);
    const double cutoff = phys::pi / k; // the broad side at cut-off
    double a = std::hypot(cutoff, C * other / target);
    // The side sought being the narrow one: Z0 = C·a / sqrt(b² − (π/k)²) with b the kept side.
    if (a < other)
        a = target * std::sqrt((other - cutoff) * (other + cutoff)) / C;
    return a;
}

double narrowSideRatio(const RectWaveguide &line, double z0)
{
    // epsEff = epsR muR (1 - (fc/f)^2) of the last analysis.
    return std::sqrt(line.epsEff) / line.muRIns * (z0 * 0.5 / phys::eta0);
}

} // namespace physics
