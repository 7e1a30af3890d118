/*
 * Turns strip geometry and material data into impedance, effective permittivity, losses and
 * electrical length by closed formulas. analyze() corrects the width for thickness, solves the
 * static line, takes both losses from that static result and only then applies roughness and
 * dispersion, so moving a step changes the losses. It leaves the static permittivity in
 * epsEffStatic, which radiationLossDb() reads, so analyze() must run first. singleModeLimit() and
 * crossSection() work from the inputs alone.
 */
#include "microstrip.h"

#include <algorithm>
#include <cmath>

#include "crosssectiontext.h"

using std::exp;
using std::log;
using std::pow;
using std::sqrt;

namespace physics {

double Microstrip::airImpedance(double x)
{
    const double F = 6.0 + 0.2831853 * exp(-pow(30.666 / x, 0.7528));
    return phys::eta0Over2Pi * log(F / x + sqrt(1.0 + 4.0 / (x * x)));
}

// The result lies near (er + 1) / 2 for a narrow strip and approaches er for a wide one: with er =
// 4, from about 2.5 towards 4. An er below 0.9 puts a negative base under a fractional power, and
// the NaN ends in the guard of analyze().
double Microstrip::thinStripPermittivity(double u, double er)
{
    const double a = 1.0 + log((pow(u, 4.0) + u * u / 2704.0) / (pow(u, 4.0) + 0.432)) / 49.0 +
                     log(1.0 + pow(u, 3.0) / 5929.741) / 18.7;
    const double b = 0.564 * pow((er - 0.9) / (er + 3.0), 0.053);
    return (er + 1.0) / 2.0 + (er - 1.0) / 2.0 * pow(1.0 + 10.0 / u, -a * b);
}

// fn is frequency times substrate height in GHz mm. At fn = 0, P is 0 and R8 is 1, so ef equals
// e0, the ratio R13 / R14 is 1 and z stays as it was. As fn grows, P grows and ef moves from e0
// towards er.
double Microstrip::dispersion(double er, double u, double fn, double e0, double &z, double *r17)
{
    const double P1 = 0.27488 + (0.6315 + 0.525 * pow(1.0 + 0.0157 * fn, -20.0)) * u - 0.065683 * exp(-8.7513 * u);
    const double P2 = 0.33622 * (1.0 - exp(-0.03442 * er));
    const double P3 = 0.0363 * exp(-4.6 * u) * (1.0 - exp(-pow(fn / 38.7, 4.97)));
    const double P4 = 1.0 + 2.751 * (1.0 - exp(-pow(er / 15.916, 8.0)));
    const double P = P1 * P2 * pow((0.1844 + P3 * P4) * fn, 1.5763);
    const double ef = er - (er - e0) / (1.0 + P);

    const double R1 = 0.03891 * pow(er, 1.4);
    const double R2 = 0.267 * pow(u, 7.0);
    const double R3 = 4.766 * exp(-3.228 * pow(u, 0.641));
    const double R4 = 0.016 + pow(0.0514 * er, 4.524);
    const double R5 = pow(fn / 28.843, 12.0);
    const double R6 = 22.2 * pow(u, 1.92);
    const double R7 = 1.206 - 0.3144 * exp(-R1) * (1.0 - exp(-R2));
    const double R8 = 1.0 + 1.275 * (1.0 - exp(-0.004625 * R3 * pow(er, 1.674) * pow(fn / 18.365, 2.745)));
    const double er6 = pow(er - 1.0, 6.0);
    const double R9 = 5.086 * R4 * R5 / ((0.3838 + 0.386 * R4) * (1.0 + 1.2992 * R5)) * exp(-R6) * er6 /
                      (1.0 + 10.0 * er6);
    const double R10 = 0.00044 * pow(er, 2.136) + 0.0184;
    const double f6 = pow(fn / 19.47, 6.0);
    const double R11 = f6 / (1.0 + 0.0962 * f6);
    const double R12 = 1.0 / (1.0 + 0.00245 * u * u);
    const double R13 = 0.9408 * pow(ef, R8) - 0.9603;
    const double R14 = (0.9408 - R9) * pow(e0, R8) - 0.9603;
    const double R15 = 0.707 * R10 * pow(fn / 12.3, 1.097);
    const double R16 = 1.0 + 0.0503 * er * er * R11 * (1.0 - exp(-pow(u / 15.0, 6.0)));
    const double R17 = R7 * (1.0 - 1.1241 * R12 / R16 * exp(-0.026 * pow(fn, 1.15656) - R15));

    z *= pow(R13 / R14, R17);
    if (r17)
        *r17 = R17;
    return ef;
}

void Microstrip::analyze()
{
    const double W = width, H = substrateHeight, T = thickness;
    const double u = W / H, t = T / H;

    // 1. Thickness correction (Hammerstad-Jensen): widths u1 (air) and ur (substrate).
    double u1 = u, ur = u;
    // With t = 0 the correction would be 0 times an infinite logarithm, a NaN, so the plain width
    // is kept.
    if (t > 1e-100) {
        const double cothx = 1.0 + 2.0 / (exp(2.0 * sqrt(6.517 * u)) - 1.0);
        const double du1 = t / phys::pi * log(1.0 + 10.873127 / (t * cothx * cothx));
        const double s = sqrt(epsR - 1.0);
        // The last factor is 1 + 1/cosh(s). For epsR = 1 it is 2, so dur equals du1 and both
        // corrected widths agree, as they must without a dielectric.
        const double dur = 0.5 * du1 * (1.0 + 2.0 / (exp(s) + exp(-s)));
        u1 = u + du1;
        ur = u + dur;
    }

    // 2. Static permittivity and impedance of the corrected strip.
    const double ee = thinStripPermittivity(ur, epsR);

    const double zr = airImpedance(ur);
    z0 = zr / sqrt(ee);
    epsEff = ee * pow(airImpedance(u1) / zr, 2.0);
    // Kept here because roughness and dispersion overwrite epsEff further down.
    epsEffStatic = epsEff;

    // 3. Conductor loss with the current distribution factor Ki.
    const double Ki = exp(-1.2 * pow(z0 * sqrt(epsEff) / phys::eta0, 0.7));
    // T = 0: the thickness is not modelled, the strip counts as a thick conductor (the
    // DC resistance of the 0.1 nm sheet that conductorSurfaceResistance assumes gave ~27,800 dB/m).
    const double Rs = T > 0 ? conductorSurfaceResistance(T)
                            : (rho < 1e-30 ? 0.0 : sqrt(frequency * phys::pi * muR * phys::mu0 * rho));
    alphaC = Rs * Ki / (z0 * W);

    // 4. Dielectric loss with the filling factor.
    alphaD = phys::pi * frequency * tanD / phys::c0;
    // At epsR = 1 the filling factor would be 0/0, so the plane wave value from the line above
    // stands.
    if (epsR > 1.0000001)
        alphaD *= epsR * (epsEff - 1.0) / (sqrt(epsEff) * (epsR - 1.0));

    // 5. Roughness, then the dispersion of permittivity and impedance (Kirschning-Jansen).
    epsEff *= H / (H - 2.0 * roughness);

    // The factor 1e-6 turns Hz times m into GHz mm: 10 GHz on 0.5 mm gives 5. z0 goes in by
    // reference and comes back scaled.
    if (frequency > 1.0)
        epsEff = dispersion(epsR, ur, frequency * H * 1e-6, epsEff, z0);

    angle = sqrt(epsEff) * length * 360.0 * frequency / phys::c0;

    if (std::isnan(z0)) {
        angle = 0;
        z0 = 0;
        epsEff = epsR;
        // A geometry without an impedance has no losses either (not NaN in the rows).
        alphaC = alphaD = epsEffStatic = 0;
    }
}

double Microstrip::radiationLossDb() const
{
    const double H = substrateHeight;
    const double k0H = 2.0 * phys::pi * H * frequency / phys::c0;
    // 20 / ln(10) = 8.686 converts neper to dB. The loss grows with the square of k0H, so doubling
    // the frequency quadruples it.
    double R = 20.0 / log(10.0) * 60.0 * epsEffStatic * k0H * k0H * length;
    if (epsEffStatic <= 0) // no impedance, so nothing radiates (an infinite height would give 0·∞)
        R = 0;
    else if (epsEffStatic > 1.00000001) {
        // As epsEffStatic nears 1 the logarithm grows without bound while its prefactor goes to 0
        // faster. The whole factor tends to 1, which is what skipping this branch gives.
        const double s = sqrt(epsEffStatic);
        R *= 1.0 - (epsEffStatic - 1.0) / (2.0 * s) * log((s + 1.0) / (s - 1.0));
    }
    return R;
}

// For W = 1 mm, H = 0.5 mm and epsR = 4, fA is 62.5 GHz and fB about 89.7 GHz, so fA is returned.
// At epsR = 1 fB is infinite; below 1 it is NaN, and std::min then returns its first argument, so
// fA must stay first.
double Microstrip::singleModeLimit() const
{
    const double H = substrateHeight;
    const double fA = phys::c0 / sqrt(epsR) / (2.0 * width + 0.8 * H);
    const double fB = phys::c0 * sqrt(std::atan(epsR) * 0.5 / (epsR - 1.0)) / (phys::pi * H);
    return std::min(fA, fB);
}

namespace cs = crosssectiontext;
QString Microstrip::crossSection(double widen, QString *error) const
{
    const double W = width, H = substrateHeight, T = thickness;
    // T = 0 is allowed and means a strip without thickness, hence its separate test. error is
    // written unchecked, so the caller must pass a valid pointer.
    if (!cs::positive({W, H}) || T < 0) {
        *error = cs::badGeometry();
        return QString();
    }
    // For H = 0.5 mm, W = 1 mm and widen = 1 this is max(20, 12) = 20 mm, which makes the half
    // width of the domain 20.5 mm.
    const double open = cs::planarSpan(H, W, widen);
    return cs::planar({epsR, tanD, rho}, H, T, {{-W / 2, W / 2, "signal"}}, true, W / 2 + open, open, std::min(W, H));
}

} // namespace physics
