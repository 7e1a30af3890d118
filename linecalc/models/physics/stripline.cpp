#include "stripline.h"

#include <algorithm>
#include <cmath>

#include "crosssectiontext.h"

namespace physics {

using std::log;
using std::pow;
using std::sqrt;

namespace {
constexpr double eta0Over4 = 94.18257836739626;
constexpr double eta0Squared = 141925.7290868918;
constexpr double fourPi = 12.566370614359172;

// Cohn's wide-strip form holds from W = 0.35 (b - T) up, the narrow round-wire form
// below. The two differ by a few tenths of an ohm and 9 % in loss there; a hard switch
// made the loss step and Z0 rise with W, so they are blended over 0.33-0.37 (smoothstep).
double wideWeight(double w, double t, double b)
{
    const double u = (w / (b - t) - 0.33) / 0.04;
    if (!(u > 0))
        return 0.0;
    if (u >= 1)
        return 1.0;
    return u * u * (3.0 - 2.0 * u);
}

double fringingCapacitance(double t, double b)
{
    double Cf = 2.0 * b * log((2.0 * b - t) / (b - t));
    if (t > 1e-20)
        Cf -= t * log(b * b / ((b - t) * (b - t)) - 1.0);
    return Cf;
}

// Narrow strip: the thickness ratio x and the equivalent round-conductor diameter d0.
void narrowStrip(double w, double t, double &x, double &d0)
{
    x = t / w;
    double F = 1.0;
    if (t > 1e-20) {
        if (x > 1.0)
            x = w / t;
        F = 1.0 + (x / phys::pi) * (1.0 + log(fourPi / x)) + 0.236 * pow(x, 1.65);
    }
    d0 = F * std::max(w, t) / 2.0;
}
} // namespace

namespace {
double wideImpedance(double w, double t, double b, double er)
{
    return eta0Over4 * (b - t) / sqrt(er) / (fringingCapacitance(t, b) / phys::pi + w);
}

double narrowImpedance(double w, double t, double b, double er)
{
    double x, d0;
    narrowStrip(w, t, x, d0);
    return phys::eta0Over2Pi / sqrt(er) * log(4.0 * b / (phys::pi * d0));
}

double wideLoss(double w, double t, double b, double er, double z, double Rs)
{
    return Rs * 4.0 * er * z / (eta0Squared * (b - t)) *
           (1.0 + 2.0 * w / (b - t) + (b + t) / (phys::pi * (b - t)) * log(2.0 * b / t - 1.0));
}

double narrowLoss(double w, double t, double b, double z, double Rs)
{
    double x, d0;
    narrowStrip(w, t, x, d0);
    // The bracket is the change of d0 when every face recedes: the derivatives of
    // d0 in W and T, whose logarithm term is ln(4π/x)/(2π) (not /(π/2), which made
    // this branch 2.5 times too lossy and broke continuity with the wide branch).
    return Rs / (2.0 * phys::pi * z * d0) *
           (0.5 + d0 / b + x / (2.0 * phys::pi) + log(fourPi / x) / (2.0 * phys::pi) + 0.1947 * pow(x, 0.65) -
            0.0767 * pow(x, 1.65));
}
} // namespace

double Stripline::centredImpedance(double w, double t, double b, double er)
{
    const double g = wideWeight(w, t, b);
    if (g >= 1)
        return wideImpedance(w, t, b, er);
    if (g <= 0)
        return narrowImpedance(w, t, b, er);
    return (1.0 - g) * narrowImpedance(w, t, b, er) + g * wideImpedance(w, t, b, er);
}

void Stripline::symmetric(double b, double &z, double &alpha) const
{
    const double W = width, T = thickness;
    const double Rs = conductorSurfaceResistance(T);
    z = centredImpedance(W, T, b, epsR);
    // Each branch's loss with its own impedance, blended as the impedance is.
    const double g = wideWeight(W, T, b);
    const double wide = g > 0 ? wideLoss(W, T, b, epsR, wideImpedance(W, T, b, epsR), Rs) : 0.0;
    const double narrow = g < 1 ? narrowLoss(W, T, b, narrowImpedance(W, T, b, epsR), Rs) : 0.0;
    alpha = (1.0 - g) * narrow + g * wide;
}

void Stripline::analyze()
{
    const double H = substrateHeight, h = topDistance, T = thickness;
    epsEff = epsR;

    double Z1, a1, Z2, a2;
    symmetric(2.0 * (H - h) - T, Z1, a1); // gap below the strip
    symmetric(2.0 * h + T, Z2, a2);       // gap above it
    z0 = 2.0 / (1.0 / Z1 + 1.0 / Z2);
    alphaC = (a1 + a2) / 2.0;

    alphaD = sqrt(epsR) * frequency * phys::piOverC0 * tanD;
    angle = sqrt(epsEff) * length * 360.0 * frequency / phys::c0;

    // No finite impedance (h ≥ H gives NaN, εr = 0 an infinite one): no line, and no loss either.
    if (!std::isfinite(z0)) {
        angle = 0;
        z0 = 0;
        alphaC = 0;
    }
}

namespace cs = crosssectiontext;

QString Stripline::crossSection(double widen, QString *error) const
{
    const double W = width, H = substrateHeight, h = topDistance, T = thickness;
    const double y0 = H - h - T;
    if (!cs::positive({W, H, h}) || T < 0 || !(y0 > 0)) {
        *error = cs::badGeometry();
        return QString();
    }
    // The field of a stripline decays within a few plate spacings beside the strip.
    const double X = W / 2 + 5 * H * widen;
    return cs::embedded({epsR, tanD, rho}, H, y0, T, {{-W / 2, W / 2, "signal"}}, X, std::min({W, h, y0}));
}

double Stripline::singleModeLimit() const
{
    const double fA = phys::c0 / sqrt(epsEff) / (2.0 * width + substrateHeight * phys::pi / 2.0);
    const double fB = phys::c0 / sqrt(epsEff) / (2.0 * substrateHeight);
    return std::min(fA, fB);
}

} // namespace physics
