/*
 * Computes a coplanar waveguide from its dimensions, with or without metal under the substrate.
 * computeLine() gives impedance, permittivity and dielectric loss for the current members;
 * analyze() calls it on a slightly altered geometry and again on the true one, and derives the
 * conductor loss from the difference. Between the two passes epsEff holds a square root, which
 * analyze() squares at the end.
 */
#include "coplanar.h"

#include <algorithm>
#include <cmath>

#include "crosssectiontext.h"
#include "lineguards.h"

namespace physics {


void Coplanar::computeLine()
{
    const double W = width, G = gap, H = substrateHeight, T = thickness, er = epsR;
    const double k1 = W / (W + 2 * G);
    const double q1 = ellipticKRatio(k1);
    const double b = 0.7853981633974483 / H;
    double q3, q;
    if (!hasBackside) {
        const double k3 = std::sinh(b * W) / std::sinh(b * (W + 2 * G));
        q3 = ellipticKRatio(k3);
        q = q3 * 0.5 / q1;
    } else {
        const double k3 = std::tanh(b * W) / std::tanh(b * (W + 2 * G));
        q3 = ellipticKRatio(k3);
        q = q3 / (q3 + q1);
    }
    // The filling factor q mixes air and substrate: 0 gives 1, and 1 gives er. Without backside
    // metal a very thick substrate brings k3 to k1 and q to 0.5, hence (er + 1) / 2.
    const double eq = 1 + q * (er - 1);

    // Dispersion towards the substrate's permittivity above the TE cut-off of the substrate.
    const double p = std::log(W / H);
    const double u = 0.54 - 0.64 * p + 0.015 * p * p;
    const double v = 0.43 - 0.86 * p + 0.54 * p * p;
    const double a = std::exp(u * std::log(W / G) + v);
    const double fTE = 74948114.5 / (std::sqrt(er - 1) * H);
    const double F = std::pow(fTE / frequency, 1.8);
    // Far below fTE, F is large and s stays at sqrt(eq); far above, it approaches sqrt(er). For er
    // = 1, fTE is infinite and the dispersion term drops out.
    double s = std::sqrt(eq) + (std::sqrt(er) - std::sqrt(eq)) / (a * F + 1);

    const double D = T / G;
    double Z, E;
    if (!hasBackside) {
        Z = 94.18257836739626 / (s * q1);
        E = er * 0.1 / (5 * G / (G + H) + 3.2 * D) + 1;
    } else {
        Z = 188.36515673479252 / (s * (q1 + q3));
        E = 0.8 / ((35 / er) * std::sqrt(H / (G * er)) * D + H / (H + G)) + 1;
    }

    z0 = Z / (E * 0.0055 * Z * D + 1);
    const double sUncorrected = s;
    s = s - s * 0.16 * D / (q1 + 0.16 * D);
    // Thick metal moves field into the air, but never below an all-air line.
    if (sUncorrected >= 1 && s < 1)
        s = 1;
    epsEff = s;

    const double A = tanD * phys::pi * frequency / phys::c0;
    // At er = 1 the first form would be 0/0. When s * s equals eq, (s * s - 1) / (er - 1) is q, so
    // the second form continues it.
    if (er > 1)
        alphaD = A * er * (s * s - 1) / (s * (er - 1));
    else
        alphaD = A * q;
}

void Coplanar::analyze()
{
    const double T = thickness, W = width, G = gap, H = substrateHeight;
    double delta = 0.025 * T;
    // The loss formula divides by delta, so zero thickness needs a substitute step of 0.5 µm,
    // which is also what T = 20 µm gives.
    if (delta < 1e-20)
        delta = 5e-7;

    width = W + delta;
    thickness = T + delta;
    gap = G - delta;
    substrateHeight = hasBackside ? H - delta : H - delta / 2;
    computeLine();
    const double zPerturbed = z0;

    width = W;
    thickness = T;
    gap = G;
    substrateHeight = H;
    // The true geometry must come last, because this pass leaves the z0, epsEff and alphaD that
    // are reported.
    computeLine();
    const double Z = z0;
    const double s = epsEff;

    alphaC = conductorSurfaceResistance(T) / (delta * phys::eta0) * s * (Z - zPerturbed) / Z;
    // The phase needs the square root s; only afterwards does epsEff become the permittivity
    // itself.
    angle = s * length * 360 * frequency / phys::c0;
    epsEff = s * s;
    if (!std::isfinite(z0)) {
        angle = 0;
        z0 = 0;
        epsEff = epsR;
        alphaC = alphaD = 0;
    }
    alphaC = lineguards::finiteOrZero(alphaC);
    alphaD = lineguards::finiteOrZero(alphaD);
    angle = lineguards::finiteOrZero(angle);
}

namespace cs = crosssectiontext;

QString Coplanar::crossSection(double widen, QString *error) const
{
    const double W = width, G = gap, H = substrateHeight, T = thickness;
    if (!cs::positive({W, G, H}) || T < 0) {
        *error = cs::badGeometry();
        return QString();
    }
    // x = 0 is the middle of the strip. With W = 1 and G = 0.5 the strip spans -0.5 to 0.5 and the
    // grounds begin at -1 and 1.
    const double open = cs::planarSpan(H, W + 2 * G, widen), X = W / 2 + G + open;
    return cs::planar({epsR, tanD, rho}, H, T, {{-X, -W / 2 - G, "gnd"}, {-W / 2, W / 2, "signal"}, {W / 2 + G, X, "gnd"}},
                      hasBackside, X, open, std::min({W, G, H}));
}

double Coplanar::singleModeLimit() const
{
    // The limit is where the larger of slot-to-slot width and substrate height reaches a quarter
    // wavelength in the substrate: 2 mm at er = 4 gives about 18.7 GHz.
    const double d = std::max(width + 2 * gap, substrateHeight);
    return phys::c0 / (std::sqrt(epsR) * 4 * d);
}

} // namespace physics
