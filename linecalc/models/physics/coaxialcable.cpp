#include "coaxialcable.h"

#include <cmath>

#include "crosssectiontext.h"
#include "lineguards.h"

namespace physics {


void CoaxialCable::analyze()
{
    epsEff = epsR;
    const bool valid = dIn > 0 && epsR > 0 && dIn < dOut;
    if (valid)
        z0 = std::sqrt(muRIns / epsR) * std::log(dOut / dIn) * phys::eta0Over2Pi;
    else
        z0 = 0;
    // rho / skinDepth is 0/0 for a perfect conductor; an invalid geometry has no loss to show either.
    const double Rs = lineguards::surfaceResistance(rho, skinDepth);
    alphaC = valid ? std::sqrt(epsR) * (1 / dIn + 1 / dOut) / std::log(dOut / dIn) * Rs / phys::eta0 : 0.0;
    alphaC = lineguards::finiteOrZero(alphaC);
    alphaD = std::sqrt(epsEff) * frequency * phys::piOverC0 * tanD;
    angle = std::sqrt(muRIns * epsR) * length * 360 * frequency / phys::c0;
    if (!std::isfinite(z0)) {
        z0 = 0;
        angle = 0;
    }
    alphaD = lineguards::finiteOrZero(alphaD);
    angle = lineguards::finiteOrZero(angle);
}

namespace cs = crosssectiontext;

QString CoaxialCable::crossSection(double, QString *error) const { return cs::coax({epsR, tanD, rho}, dIn, dOut, error); }

double CoaxialCable::singleModeLimit() const
{
    return phys::c0 / std::sqrt(muRIns * epsR) / (dIn + dOut) / 1.5707963267948966;
}

bool synthesizeDiameter(CoaxialCable &line, bool inner, double wantedZ0)
{
    double r = 1;
    if (line.muRIns >= 0.001)
        r = std::exp(std::sqrt(line.epsR / line.muRIns) * (wantedZ0 / phys::eta0 * 6.283185307179586));
    // A ratio that overflows or is undefined would leave a zero or infinite diameter.
    if (!std::isfinite(r) || r <= 0)
        return false;
    if (inner)
        line.dIn = line.dOut / r;
    else
        line.dOut = r * line.dIn;
    return true;
}

} // namespace physics
