/*
 * Computes the even and odd modes of two coupled strips between coplanar grounds, and finds
 * dimensions for wanted mode impedances. computeCoupled() turns the current members into
 * impedances and permittivities; analyze() runs it three times, with altered metal, with altered
 * permittivity and unaltered, and takes the losses from the differences. synthesizePair() wraps
 * analyze() in a damped Newton search. Dimensions and epsR are changed for a while and put back,
 * so the order of the passes matters.
 */
#include "coupledcoplanar.h"

#include <algorithm>
#include <cmath>

#include "crosssectiontext.h"
#include "lineguards.h"

namespace physics {


static double sq(double x) { return x * x; }

void CoupledCoplanar::computeCoupled()
{
    const double W = width, G = gap, S = spacing, H = substrateHeight, T = thickness, er = epsR;
    const double o = T / G;
    // Distances are measured from the symmetry plane: s to the strip's inner edge, c to its outer
    // edge and c2 to the ground. S = 1, W = 2 and G = 0.5 give 0.5, 2.5 and 3.
    const double s = S / 2;
    const double c = s + W;
    const double c2 = c + G;
    const double f = 1.5707963267948966 / H;
    const double k1 = c / c2;
    const double q = s / c;
    // Z is a modulus for the air region and not an impedance; the even mode uses Z * k1 below and
    // the odd mode Z itself.
    const double Z = std::sqrt((1 - q * q) / (1 - q * q * k1 * k1));
    // The substrate terms depend on the spacing only through sinh/cosh of f·s, which have
    // reached their limit to 1e-15 by f·s = 40 and overflow from f·s ≈ 177 on (S ≈ 220 mm
    // on 1 mm: Z_odd fell to 0). Beyond 40 only the air terms still see the spacing.
    const double fs = std::min(f * s, 40.0);
    // Both build on the limited fs, so the differences f * W and f * G survive the cap. Limiting
    // each one separately would lose the strip and gap widths.
    const double fc = fs + f * W, fc2 = fc + f * G;

    if (hasBackside) {
        const double v = 0.5 * sq(std::cosh(fc2));
        const double w = sq(std::sinh(fc)) - v + 1;
        const double C = sq(std::sinh(fs)) - v + 1;
        const double B = std::sqrt(v * v - w * w);
        const double D = std::sqrt(v * v - C * C);
        const double F = 2 * ellipticKRatio(v * (D - B) / (w * D + C * B));
        const double Ge = ellipticKRatio(Z * k1);
        // A mean of air and substrate weighted by Ge and F; er = 1 gives exactly 1.
        epsEffEven = (Ge + F * er) / (Ge + F);
        zEven = phys::eta0 / (std::sqrt(epsEffEven) * (Ge + F));
        // zEven has already been formed from the uncorrected permittivity, so this step must stay
        // after it. The odd mode and the other branch keep the same order.
        if (T > 1e-20)
            epsEffEven = epsEffEven - 0.3 * o * epsEffEven / (0.3 * o + Ge);
        // For T = 0 the ratio o is 0, the divisor is 1 and the impedance stays as it was.
        zEven = zEven / (o * zEven * 0.0027 * (0.68 / (82 * o / (er * er) + 1) + 1) + 1);

        const double N = 0.5 * sq(std::sinh(fc2));
        const double O = sq(std::sinh(fc)) - N;
        const double Q = sq(std::sinh(fs)) - N;
        const double P = std::sqrt(N * N - O * O);
        const double R = std::sqrt(N * N - Q * Q);
        const double Fo = 2 * ellipticKRatio(N * (R - P) / (R * O + Q * P));
        const double Go = ellipticKRatio(Z);
        epsEffOdd = (Go + Fo * er) / (Go + Fo);
        zOdd = phys::eta0 / (std::sqrt(epsEffOdd) * (Go + Fo));
        if (T > 1e-20)
            epsEffOdd = epsEffOdd - 0.7 * o * epsEffOdd / (0.7 * o + Go);
    } else {
        const double a = std::sinh(fc), x = std::sinh(fs), y = std::sinh(fc2);
        const double r1 = a / y;
        const double C = sq(x / a);
        const double ke = r1 * std::sqrt((1 - C) / (1 - r1 * r1 * C));
        const double Fe = ellipticKRatio(ke);
        const double Ge = ellipticKRatio(Z * k1);
        // On a very thick substrate ke approaches Z * k1, so Fe / Ge tends to 1 and the
        // permittivity to (er + 1) / 2, for example 5.4 for er = 9.8.
        epsEffEven = 1 + (er - 1) * 0.5 * Fe / Ge;
        zEven = 188.36515673479252 / std::sqrt(epsEffEven) / Ge;
        // Here the correction acts on the excess over 1, so a substrate with er = 1 stays at 1;
        // the backside branch reduces the whole value.
        if (T > 1e-20)
            epsEffEven = epsEffEven - 0.3 * o * 2 * (epsEffEven - 1) / (Ge + 0.3 * o);
        zEven = zEven / (o * zEven * 0.0027 * (0.44 / (80 * o / (er * er) + 1) + 1) + 1);

        // By cosh² = sinh² + 1 these are the squared hyperbolic cosines of fc and fs, obtained
        // from the sines already at hand.
        const double Kc = a * a + 1, Lc = x * x + 1;
        const double M0 = std::pow(Kc / Lc, 0.25);
        const double M = 0.5 * (M0 - 1 / M0);
        const double Nn = std::sqrt(y * y + 1);
        const double O = std::pow(Lc * Kc, 0.25);
        const double Np = 0.5 * (Nn / O - O / Nn);
        const double P = -0.5 * (O - 1 / O);
        const double e = std::sqrt((P * P / (M * M) - 1) * (Np * Np / (M * M) - 1));
        const double p = (-1 - P * Np / (M * M) - e) / (Np - P);
        const double ko = M * (Np * p + 1) / (Np + M * M * p);
        const double Fo = ellipticKRatio(ko);
        const double Go = ellipticKRatio(Z);
        epsEffOdd = 1 + (er - 1) * 1.25 * Fo / Go;
        zOdd = 188.36515673479252 / std::sqrt(epsEffOdd) / Go;
        if (T > 1e-20)
            epsEffOdd = epsEffOdd - 0.7 * o * (epsEffOdd - 1) / (Go + 0.7 * o);
    }

    // A relates the thickness to both the half spacing and the gap, since strips that are close
    // together also face each other. With T / G = 0.1 and s equal to G it is about 0.067. It
    // corrects the odd mode in both branches.
    const double A = (G / s + 1) * 0.333333 * o;
    zOdd = zOdd / (A * zOdd * 0.008 * (0.54 / (80 * A / (er * er) + 1) + 1) + 1);
}

void CoupledCoplanar::analyze()
{
    const double T = thickness, W = width, G = gap, S = spacing, H = substrateHeight;
    // The step is 2.5 % of the thickness, 0.875 µm for 35 µm. Zero thickness falls back to 0.5 µm,
    // because the loss formula divides by delta.
    double delta = 0.025 * T;
    if (delta < 1e-20)
        delta = 5e-7;

    width = W + delta;
    thickness = T + delta;
    gap = G - delta;
    spacing = S - delta;
    substrateHeight = hasBackside ? H - delta : H - delta / 2;
    computeCoupled();
    const double zEvenPerturbed = zEven, zOddPerturbed = zOdd;
    width = W;
    thickness = T;
    gap = G;
    spacing = S;
    substrateHeight = H;

    const double er = epsR;
    // The geometry is already restored, so this pass differs from the last one in the permittivity
    // alone.
    epsR = er * 1.01;
    computeCoupled();
    const double epsEvenPerturbed = epsEffEven, epsOddPerturbed = epsEffOdd;
    epsR = er;

    // The unaltered pass comes last, since its impedances and permittivities remain in the members
    // as results.
    computeCoupled();

    const double u = conductorSurfaceResistance(T) / (delta * phys::eta0);
    alphaCEven = std::sqrt(epsEffEven) * u * (zEven - zEvenPerturbed) / zEven;
    alphaCOdd = std::sqrt(epsEffOdd) * u * (zOdd - zOddPerturbed) / zOdd;
    // The factor 100 undoes the 1 % step. For er = 4 the permittivity moved by 0.04, so the
    // difference times 100 is 4 times the slope, which is the er-weighted slope the dielectric
    // loss needs.
    const double A = frequency * phys::piOverC0 * tanD * 100;
    alphaDEven = A * (epsEvenPerturbed - epsEffEven) / std::sqrt(epsEffEven);
    alphaDOdd = A * (epsOddPerturbed - epsEffOdd) / std::sqrt(epsEffOdd);
    const double L = length * 360 * frequency / phys::c0;
    angleEven = std::sqrt(epsEffEven) * L;
    angleOdd = std::sqrt(epsEffOdd) * L;

    // An undefined mode shows zeros; infinite values are as unusable as NaN ones.
    if (!std::isfinite(zEven) || !std::isfinite(epsEffEven)) {
        // Each mode is reset on its own, so a failure of one leaves the other's results standing.
        // The permittivity falls back to that of the substrate.
        angleEven = zEven = alphaCEven = alphaDEven = 0;
        epsEffEven = epsR;
    }
    if (!std::isfinite(zOdd) || !std::isfinite(epsEffOdd)) {
        angleOdd = zOdd = alphaCOdd = alphaDOdd = 0;
        epsEffOdd = epsR;
    }
    alphaCEven = lineguards::finiteOrZero(alphaCEven);
    alphaCOdd = lineguards::finiteOrZero(alphaCOdd);
    alphaDEven = lineguards::finiteOrZero(alphaDEven);
    alphaDOdd = lineguards::finiteOrZero(alphaDOdd);
    angleEven = lineguards::finiteOrZero(angleEven);
    angleOdd = lineguards::finiteOrZero(angleOdd);
}


namespace cs = crosssectiontext;

QString CoupledCoplanar::crossSection(double widen, QString *error) const
{
    const double W = width, G = gap, S = spacing, H = substrateHeight, T = thickness;
    if (!cs::positive({W, G, S, H}) || T < 0) {
        *error = cs::badGeometry();
        return QString();
    }
    // x = 0 lies midway between the strips. With S = 0.2, W = 1 and G = 0.5 the right strip runs
    // from 0.1 to 1.1 and its ground starts at 1.6.
    const double edge = S / 2 + W + G, open = cs::planarSpan(H, 2 * edge, widen), X = edge + open;
    return cs::planar({epsR, tanD, rho}, H, T,
                      {{-X, -edge, "gnd"}, {-S / 2 - W, -S / 2, "negSignal"}, {S / 2, S / 2 + W, "posSignal"}, {edge, X, "gnd"}},
                      hasBackside, X, open, std::min({W, G, S, H}));
}

namespace {
// Damped update of one dimension: never more than halved or increased by half.
double limitedStep(double value, double step)
{
    if (!std::isfinite(step)) // a singular Jacobian gives no direction; keep the value
        return value;
    // The step is subtracted, so a negative one enlarges the value: from 1, a step of -3 gives 1.5
    // and one of 0.8 gives 0.5. A positive dimension therefore stays positive.
    if (step < -0.5 * value)
        return 1.5 * value;
    if (step > 0.5 * value)
        return 0.5 * value;
    return value - step;
}
} // namespace

// Solves for two unknowns, the spacing and either the width or the gap, with the remaining
// dimension held. The search ends when the combined impedance error is below 1e-5 ohm, or after
// 101 rounds with the last dimensions kept.
void synthesizePair(CoupledCoplanar &line, bool onWidth, double Zwe, double Zwo)
{
    // The trial steps are proportional to the dimension, so a zero would never move; such a start
    // becomes 1 µm.
    if (line.width < 1e-12)
        line.width = 1e-6;
    if (line.gap < 1e-12)
        line.gap = 1e-6;
    if (line.spacing < 1e-12)
        line.spacing = 1e-6;
    // X and S are references into the line, so assigning to them changes what the next analyze()
    // computes.
    double &X = onWidth ? line.width : line.gap;
    double &S = line.spacing;

    for (int i = 0; i < 101; ++i) {
        line.analyze();
        const double dE = line.zEven - Zwe, dO = line.zOdd - Zwo;
        if (std::sqrt(dE * dE + dO * dO) < 1e-5)
            break;
        const double S0 = S, X0 = X;
        // A trial change of 0.1 % gives the spacing's effect on both modes as a1 and b1. S is put
        // back before X is varied, so a2 and b2 show the effect of X alone.
        S = 1.001 * S0;
        line.analyze();
        const double a1 = line.zEven - Zwe - dE, b1 = line.zOdd - Zwo - dO;
        S = S0;
        X = 1.001 * X0;
        line.analyze();
        const double a2 = line.zEven - Zwe - dE, b2 = line.zOdd - Zwo - dO;
        X = X0;
        // Cramer's rule for the 2 by 2 system; 0.001 and the old dimension scale the solution back
        // from trial steps to lengths. A zero determinant gives non-finite steps, which
        // limitedStep() turns into no change.
        const double h = 0.001 / (b2 * a1 - a2 * b1);
        const double stepX = h * (dO * a1 - dE * b1) * X0;
        const double stepS = h * (dE * b2 - a2 * dO) * S0;
        X = limitedStep(X0, stepX);
        S = limitedStep(S0, stepS);
    }
}

} // namespace physics
