#include "coupledstripline.h"

#include <cmath>

#include "crosssectiontext.h"
#include "stripline.h"

namespace physics {

using std::exp;
using std::log;
using std::sqrt;
using std::tanh;

void CoupledStripline::centredPair(double W, double S, double T, double b, double er, double &Ze, double &Zo,
                                   double farWeight)
{
    const double Zq = 94.18257836739626 / sqrt(er);
    const double eta = phys::eta0 / sqrt(er); // wave impedance of the medium

    // zero thickness, by conformal mapping
    const double k1 = tanh(phys::pi * W / (2.0 * b));
    const double x = phys::pi * (W + S) / (2.0 * b);
    const double ke = k1 * tanh(x);
    const double ko = k1 * (1.0 + 2.0 / (exp(2.0 * x) - 1.0));
    const double Ze0 = Zq / ellipticKRatio(ke);
    const double Zo0 = Zq / ellipticKRatio(ko);
    const double Zinf = Zq / ellipticKRatio(k1);

    // thickness: single thick strip and the fringing capacitance C'f(T/b)/ε = E/π
    const double Zt = Stripline::centredImpedance(W, T, b, er);
    const double D0 = 2.0 * log(2.0);
    double E = D0;
    if (T > 1e-20) {
        const double m = 1.0 / (1.0 - T / b);
        E = 2.0 * m * log(m + 1.0) - (m - 1.0) * log(m * m - 1.0);
    }

    Ze = 1.0 / (1.0 / Zt - (E / D0) * (1.0 / Zinf - 1.0 / Ze0));
    const double farOdd = 1.0 / Zt - (E / D0) * (1.0 / Zinf - 1.0 / Zo0);
    const double w = farWeight >= 0 ? farWeight : oddFarWeight(S, T);
    if (w >= 1.0) {
        Zo = 1.0 / farOdd;
        return;
    }
    // Close spacing: the thin-strip odd mode plus the thickness change of the
    // single strip, less the fringing change of the facing edges, plus the
    // parallel-plate field between the facing edges (T over S/2 to the odd-mode midplane).
    const double closeOdd = 1.0 / Zo0 + (1.0 / Zt - 1.0 / Zinf) - 2.0 / (phys::pi * eta) * (E - D0) + 2.0 * T / (eta * S);
    Zo = 1.0 / ((1.0 - w) * closeOdd + w * farOdd);
}

double CoupledStripline::oddFarWeight(double S, double T)
{
    // The two odd-mode forms differ by a few percent at S = 5T. A hard switch there made
    // Zodd jump; between 4T and 5T the admittances are blended (smoothstep) instead.
    if (5.0 * T <= S)
        return 1.0;
    const double u = S / T - 4.0;
    return u <= 0 ? 0.0 : u * u * (3.0 - 2.0 * u);
}

void CoupledStripline::analyze()
{
    const double W = width, S = spacing, H = substrateHeight, h = topDistance, T = thickness, er = epsR;
    epsEffEven = epsEffOdd = er;

    // Wheeler's incremental inductance: every metal surface recedes by δ/2.
    const double d = T >= 1e-20 ? 0.02 * T : 1e-4 * W;
    auto parallel = [](double a, double b) { return 2.0 / (1.0 / a + 1.0 / b); };
    double Ze1, Zo1, Ze2, Zo2, Ze3, Zo3, Ze4, Zo4;
    // The receded strips use the odd-mode form of the actual ones: the loss is the change
    // of one formula, never the step between two (that made a tenfold spike near S = 5T).
    const double wOdd = oddFarWeight(S, T);
    centredPair(W - d, S + d, T - d, 2.0 * h + T + d, er, Ze1, Zo1, wOdd);
    centredPair(W - d, S + d, T - d, 2.0 * (H - h) - T + d, er, Ze2, Zo2, wOdd);
    const double ZeR = parallel(Ze1, Ze2), ZoR = parallel(Zo1, Zo2);

    centredPair(W, S, T, 2.0 * h + T, er, Ze3, Zo3, wOdd);
    centredPair(W, S, T, 2.0 * (H - h) - T, er, Ze4, Zo4, wOdd);
    zEven = parallel(Ze3, Ze4);
    zOdd = parallel(Zo3, Zo4);

    const double q = conductorSurfaceResistance(T) * sqrt(er) / (d * phys::eta0);
    alphaCEven = (ZeR - zEven) * q / zEven;
    alphaCOdd = (ZoR - zOdd) * q / zOdd;

    alphaDEven = alphaDOdd = frequency * phys::piOverC0 * tanD * sqrt(er);
    angleEven = angleOdd = sqrt(er) * length * 360.0 * frequency / phys::c0;

    // A mode without a finite impedance shows zeros (a zero width gives an infinite one).
    if (!std::isfinite(zEven)) {
        angleEven = 0;
        zEven = 0;
        alphaCEven = alphaDEven = 0;
    }
    if (!std::isfinite(zOdd)) {
        angleOdd = 0;
        zOdd = 0;
        alphaCOdd = alphaDOdd = 0;
    }
}

namespace cs = crosssectiontext;

QString CoupledStripline::crossSection(double widen, QString *error) const
{
    const double W = width, S = spacing, H = substrateHeight, h = topDistance, T = thickness;
    const double y0 = H - h - T;
    if (!cs::positive({W, S, H, h}) || T < 0 || !(y0 > 0)) {
        *error = cs::badGeometry();
        return QString();
    }
    const double X = S / 2 + W + 5 * H * widen;
    return cs::embedded({epsR, tanD, rho}, H, y0, T, {{-S / 2 - W, -S / 2, "negSignal"}, {S / 2, S / 2 + W, "posSignal"}},
                        X, std::min({W, S, h, y0}));
}

} // namespace physics
