#include "twistedpair.h"

#include <cmath>

#include "crosssectiontext.h"
#include "lineguards.h"

namespace physics {


void TwistedPair::analyze()
{
    const double theta = std::atan(twists * phys::pi * dOut);
    epsEff = epsREnv + (0.25 + 0.0007 * theta * theta) * (epsR - epsREnv);
    if (dIn < dOut) {
        const double r = dOut / dIn;
        z0 = 119.9169832024874 / std::sqrt(epsEff) * std::log(r + std::sqrt(r * r - 1));
    } else {
        z0 = 0;
    }
    if (!std::isfinite(z0)) // e.g. a zero conductor diameter or a negative permittivity
        z0 = 0;

    // Only a skin of the conductor carries current once it is thicker than two skin depths
    // (A is that ring's area over pi).
    const double A = dIn / 2 > skinDepth ? skinDepth * (dIn - skinDepth) : dIn * dIn / 4;
    // Both wires carry the current: loop resistance 2 rho / (pi A), attenuation R / (2 z0).
    // A perfect conductor or a line without impedance has no conductor loss to show.
    alphaC = (rho < 1e-30 || z0 == 0) ? 0.0 : lineguards::finiteOrZero(rho / phys::pi / z0 / A);
    alphaD = lineguards::finiteOrZero(std::sqrt(epsEff) * frequency * phys::piOverC0 * tanD);
    angle = lineguards::finiteOrZero(frequency * std::sqrt(epsEff) * length * 360 / phys::c0);
}

namespace cs = crosssectiontext;

QString TwistedPair::crossSection(double widen, QString *error) const
{
    return cs::wirePair({epsR, tanD, rho}, dIn, dOut, epsREnv, widen, error);
}

// The cross section is the pair untwisted.
void TwistedPair::analyzeAsCrossSection(double fRef)
{
    const double t = twists;
    twists = 0;
    LineModel::analyzeAsCrossSection(fRef);
    twists = t;
}

bool synthesizeDiameter(TwistedPair &line, bool onInner, double Zw)
{
    // The diameter that stays must be usable, or no geometry can be found from it.
    const double fixedDim = onInner ? line.dOut : line.dIn;
    if (!(fixedDim > 0) || !std::isfinite(fixedDim))
        return false;

    // Start from the closed form at the last effective permittivity; the twist makes that depend
    // on dOut, hence the iteration. An overflowing start is skipped.
    const double r = std::cosh(std::sqrt(line.epsEff) * Zw / phys::eta0 * phys::pi);
    double &x = onInner ? line.dIn : line.dOut;
    // Keep the conductor inside its insulation, moving only the member being synthesized.
    auto keepValid = [&] {
        if (onInner && line.dIn > 0.9999 * line.dOut)
            line.dIn = 0.9999 * line.dOut;
        if (!onInner && line.dOut < 1.0001 * line.dIn)
            line.dOut = 1.0001 * line.dIn;
    };
    if (std::isfinite(r)) {
        if (onInner)
            line.dIn = line.dOut / r;
        else
            line.dOut = r * line.dIn;
    }
    keepValid();

    for (int i = 0; i < 101; ++i) {
        line.analyze();
        if (std::fabs(Zw - line.z0) < 1e-5)
            break;
        const double Z1 = line.z0;
        const double delta = onInner ? -0.001 * x : 0.001 * x;
        x += delta;
        line.analyze();
        const double step = (Zw - line.z0) / ((Z1 - line.z0) / delta);
        if (step < -0.5 * x)
            x = 1.5 * x;
        else if (step > 0.5 * x)
            x = 0.5 * x;
        else if (std::isfinite(step))
            x = x - step;
        keepValid();
    }
    return true;
}

} // namespace physics
