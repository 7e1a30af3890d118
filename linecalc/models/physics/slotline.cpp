/*
 * Finds impedance and effective permittivity of a slot from curve fits, and both losses from
 * finite differences of those fits. computeSlotline() takes its inputs from members and leaves its
 * answer in z0 and epsEff, so analyze() overwrites inputs for a trial and restores them
 * afterwards. It solves three times: with changed geometry, with changed permittivity, and last
 * with the true inputs, whose results stay. The conductor loss uses skinDepth, which must be up to
 * date before analyze() is called.
 */
#include "slotline.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "lineguards.h"

namespace physics {


void Slotline::computeSlotline()
{
    const double T = thickness, W = slotWidth, H = substrateHeight, er = epsR;
    double dW = 0;
    // Thick metal makes the slot act narrower: W = 0.5 mm and T = 0.035 mm give dW = 0.069 mm. The
    // cap leaves at least 0.5 % of W, so We stays positive, and T = 0 skips the division by T.
    if (T > 1e-20)
        dW = std::min((T / phys::pi) * (std::log(12.566370614359172 * W / T) + 1), 0.995 * W);
    const double We = W - dW;

    const double invLambda0 = frequency / phys::c0;
    double wh = We / H;
    const double wl = We * invLambda0;
    double hl = H * invLambda0;
    // The replacement meets hl at 0.06 with equal value and slope, so results do not jump there.
    // For hl near 0 it levels off at about 0.045.
    if (hl < 0.06) {
        // Thin substrates are evaluated at an equivalent height, where the fits still hold.
        hl = 0.015 * (std::exp(66.66666666666667 * hl - 4) + 3);
        // The ratio must follow the equivalent height; wl does not depend on the height and stays.
        wh = wl / hl;
    }

    double lr, Z;
    if (er <= 3.8) {
        const double le = std::log(er);
        if (wl >= 0.075) {
            lr = 1.194 - 0.24 * le - 0.621 * std::pow(er, 0.835) * std::pow(wl, 0.48) / (wh + 1.344)
                 - 0.0617 * (1.91 - (er + 2) / er) * std::log(hl);
            // The square root stays real because hl is at least 0.045 here: even at er = 3.8 its
            // second factor is about 145.
            Z = 133 + 10.34 * std::pow(er - 1.8, 2) + 13.23 * std::pow((er - 1.722) * wl, 2)
                - 684.45 * hl * std::pow(er + 1.35, 2)
                + 2.87 * (2.96 + std::pow(er - 1.582, 2))
                      * std::sqrt((wh + 2.32 * er - 0.56) * ((32.5 - 6.67 * er) * std::pow(100 * hl, 2) - 1));
        } else {
            lr = 1.045 - 0.365 * le + 6.3 * wh * std::pow(er, 0.945) / (100 * wh + 238.64)
                 - (0.148 - 0.0881 * (er + 0.95) / er) * std::log(hl);
            // The floor of 0.04 keeps the last root real and its divisor at least 0.2. With er =
            // 1.5 and wh = 0.5 the sum would be -0.35.
            Z = 60 + 3.69 * std::sin((er - 2.22) * 1.3311833277922853) + 133.5 * std::log(10 * er) * std::sqrt(wl)
                + 2.81 * (1 - 0.011 * er * (le + 4.48)) * wh * std::log(100 * hl)
                + 131.1 * (1.028 - le) * std::sqrt(hl)
                + 12.48 * (1 + 0.18 * le) * wh / std::sqrt(std::max(er - 2.06 + 0.85 * wh * wh, 0.04));
        }
    } else if (er <= 9.8) {
        const double le = std::log(er);
        if (wl >= 0.075) {
            // The first logarithm needs a wide enough slot: at er = 4, wh must exceed about 0.84.
            // Below that lr is NaN, and analyze() reports no usable line.
            lr = 1.05 - 0.04 * er + 0.01411 * (er - 1.421) * std::log(wh - 2.012 * (1 - 0.146 * er))
                 + 0.111 * (1 - 0.366 * er) * std::sqrt(wl)
                 + 0.139 * (1 + 0.52 * er * std::log(14.7 - er)) * hl * std::log(hl);
            Z = 120.75 - 3.74 * er
                + 50 * (std::atan(2 * er) - 0.8) * std::pow(wh, 1.11 + 0.132 * (er - 27.7) / (100 * hl + 5))
                      * std::log(100 * hl + std::sqrt(std::pow(100 * hl, 2) + 1))
                + 14.21 * (1 - 0.458 * er) * (100 * hl + 5.1 * le - 13.1) * (wl + 0.33);
        } else {
            // With wl below 0.075 the factor 9.06 - 100 * wl stays above 1.5, so this division
            // cannot hit zero.
            lr = 0.9217 - 0.277 * le + 0.0322 * wh * std::sqrt(er / (wh + 0.435))
                 - 0.01 * std::log(hl) * (4.6 - 3.65 / (er * er * std::sqrt(wl) * (9.06 - 100 * wl)));
            Z = 73.6 - 2.15 * er + (638.9 - 31.37 * er) * std::pow(wl, 0.6)
                + (36.23 * std::sqrt(er * er + 41) - 225) * wh / (wh + 0.876 * er - 2)
                + 0.51 * (er + 2.12) * wh * std::log(100 * hl) - 0.753 * er * hl / std::sqrt(wl);
        }
    } else {
        const double lg = std::log10(er);
        // For high permittivities the fits divide by slot width over height, not by width over
        // wavelength as above.
        if (wh < 0.2) {
            lr = 0.923 - 0.448 * lg + 0.2 * wh - (0.29 * wh + 0.047) * std::log10(100 * hl);
            Z = 72.62 - 35.19 * lg + 50 * (wh - 0.02) * (wh - 0.1) / wh + std::log10(100 * wh) * (44.28 - 19.58 * lg)
                - (0.32 * lg - 0.11 + wh * (1.07 * lg + 1.44)) * std::pow(11.4 - 6.07 * lg - 100 * hl, 2);
        } else {
            lr = 0.987 - 0.483 * lg + wh * (0.111 - 0.0022 * er) - (0.121 + 0.094 * wh - 0.0032 * er) * std::log10(100 * hl);
            Z = 113.19 - 53.55 * lg + 1.25 * wh * (114.59 - 51.88 * lg) + 20 * (wh - 0.2) * (1 - wh)
                - (0.15 + 0.23 * lg + wh * (2.07 * lg - 0.79))
                      * std::pow(10.25 - 5 * lg + wh * (2.1 - 1.42 * lg) - 100 * hl, 2);
        }
    }
    // The floor also keeps analyze() from dividing by a zero or negative z0.
    z0 = Z < 0.1 ? 0.1 : Z; // a NaN stays NaN for the caller's guard
    // lr is the guide wavelength over the free-space one, so 0.5 gives a permittivity of 4.
    epsEff = 1 / (lr * lr);
}

void Slotline::analyze()
{
    const double T = thickness, W = slotWidth, H = substrateHeight;
    // The step is 2.5 % of the thickness, or 0.5 um for a sheet without thickness, where a zero
    // step would make the loss quotient 0/0.
    double delta = 0.025 * T;
    if (delta < 1e-20)
        delta = 5e-7;

    // Lets the metal grow by delta / 2 on each surface: the slot loses delta, the metal gains
    // delta, the substrate loses delta / 2.
    slotWidth = W - delta;
    substrateHeight = H - delta / 2;
    thickness = T + delta;
    computeSlotline();
    const double zPerturbed = z0;
    slotWidth = W;
    substrateHeight = H;
    thickness = T;

    // The curve fits change at er = 3.8 and 9.8 and do not join there; a 1 % step across
    // such a bound would compare two different fits (a negative loss at exactly 3.8 or 9.8),
    // so just below a bound the step goes down instead.
    const double er = epsR;
    // At er = 3.79 a step up would reach 3.828 and cross 3.8, so the factor becomes 0.99; at 3.75
    // it stays 1.01.
    double bump = 1.01;
    for (double bound : {3.8, 9.8})
        if (er <= bound && er * 1.01 > bound)
            bump = 0.99;
    epsR = er * bump;
    computeSlotline();
    const double epsPerturbed = epsEff;
    epsR = er;
    // Must be the last solve, because the loss formulas and the caller read z0 and epsEff of the
    // true line.
    computeSlotline();

    alphaC = lineguards::surfaceResistance(rho, skinDepth) / phys::eta0 * std::sqrt(epsEff) / z0 * (z0 - zPerturbed)
             / delta;
    // Dividing by the signed bump - 1 gives er times the slope of epsEff for either step
    // direction. A rise from 2.00 to 2.01 at bump = 1.01 gives 1.
    alphaD = frequency * phys::piOverC0 * tanD * (epsPerturbed - epsEff) / (bump - 1) / std::sqrt(epsEff);
    angle = length * 360 * std::sqrt(epsEff) * frequency / phys::c0;

    // A closed slot (S = 0) or a geometry outside the fits gives no usable line.
    if (!(W > 0) || !std::isfinite(z0) || !std::isfinite(epsEff) || !(epsEff > 0)) {
        z0 = angle = alphaC = alphaD = 0;
        epsEff = epsR;
    }
    alphaC = lineguards::finiteOrZero(alphaC);
    alphaD = lineguards::finiteOrZero(alphaD);
    angle = lineguards::finiteOrZero(angle);
}

// The bounds are a slot half a wavelength wide in the dielectric and a height limit from epsR - 1.
// With epsR = 10 and both dimensions 1 mm they are 47.4 and 25.0 GHz, so 25.0 is returned.
double Slotline::singleModeLimit() const
{
    const double f1 = 149896229.0 / (std::sqrt(epsR) * slotWidth);
    const double f2 = 74948114.5 / (std::sqrt(epsR - 1) * substrateHeight);
    // The second bound counts only when it is the smaller number (it is undefined for er <= 1).
    return f2 < f1 ? f2 : f1;
}

} // namespace physics
