/*
 * Turns the geometry, material and frequency of a strip pair into even- and odd-mode impedance,
 * effective permittivity, loss and phase angle, and describes the same geometry as text for a
 * field solver. analyze() is one straight calculation: each mode gets its own thickness-corrected
 * width ratio, then static values, and the dispersion steps scale those static values. Losses also
 * rest on the static values, while the angles need the dispersed permittivities. Results go into
 * the LineModel fields. crossSection() reads only the inputs, so it does not need analyze() to
 * have run.
 */
#include "coupledmicrostrip.h"

#include <algorithm>
#include <cmath>

#include "crosssectiontext.h"
#include "microstrip.h"

namespace physics {

using std::atan;
using std::exp;
using std::fabs;
using std::log;
using std::pow;
using std::sqrt;

// Intermediate values may become infinite or NaN, for example at zero spacing where g is 0.
// Nothing stops early; step 12 replaces the results, so it has to stay last.
void CoupledMicrostrip::analyze()
{
    const double W = width, S = spacing, H = substrateHeight, T = thickness, er = epsR;
    const double eta0 = phys::eta0;
    auto epsS = [er](double u) { return Microstrip::thinStripPermittivity(u, er); };
    auto Zs = [&](double u) { return Microstrip::airImpedance(u) / sqrt(epsS(u)); };

    // 1. thickness correction
    double ue = W / H, uo = W / H;
    // Zero thickness must skip this block: dW and dt would both be 0 and dW / dt NaN.
    if (T > 1e-20) {
        // The two branches meet at W = H / (2 pi), where 4 pi W equals 2 H, so the correction has
        // no jump there.
        const double X = 2.0 * phys::pi * W > H ? 2.0 * H : 4.0 * phys::pi * W;
        const double Y = std::max(X / T, 1.0);
        const double dt = 2.0 * H * T / (S * er);
        const double dW = T * (1.0 + log(Y));
        // The factor lies between 0.5 and 1. The even mode adds a fifth of dWe, the odd mode half
        // of it plus dt, which grows as the gap narrows.
        const double dWe = dW * (1.0 - 0.5 * exp(-0.3 * dW / dt));
        ue = (W + 0.2 * dWe) / H;
        uo = (W + 0.5 * dWe + dt) / H;
    }

    // 2.
    const double g = S / H;
    // Frequency in GHz times height in mm, from Hz and metres: 10 GHz on 1 mm gives 1e10 / 1e6 *
    // 0.001 = 10.
    const double fn = frequency / 1e6 * H;

    // 3. static even-mode permittivity
    const double b = 0.564 * pow((er - 0.9) / (er + 3.0), 0.053);
    // For a wide gap v tends to ue, a single strip; for a vanishing gap it tends to 2 ue, one
    // strip of double width.
    const double v = ue * (20.0 + g * g) / (10.0 + g * g) + g * exp(-g);
    const double ae = 1.0 + log(v * v * (v * v + 0.0003698) / (pow(v, 4.0) + 0.432)) / 49.0 +
                      log(1.0 + pow(v / 18.1, 3.0)) / 18.7;
    const double ee0 = (er + 1.0) / 2.0 + (er - 1.0) / 2.0 * pow(1.0 + 10.0 / v, -ae * b);

    // 4. static odd-mode permittivity
    const double eso = epsS(uo);
    const double a0 = 0.7287 * (eso - (er + 1.0) / 2.0) * (1.0 - exp(-0.179 * uo));
    const double b0 = 0.747 * er / (0.15 + er);
    const double c0 = b0 - (b0 - 0.207) * exp(-0.414 * uo);
    const double d0 = 0.593 + 0.694 * exp(-0.562 * uo);
    // The exponential dies out with growing g, leaving eso, the permittivity of a single strip.
    const double eo0 = ((er + 1.0) / 2.0 + a0 - eso) * exp(-c0 * pow(g, d0)) + eso;

    // 5. static impedances
    const double Q2 = 1.0 + 0.7519 * g + 0.189 * pow(g, 2.31);
    const double Q3 = 0.1975 + pow(16.6 + pow(8.4 / g, 6.0), -0.387) +
                      log(pow(g, 10.0) / (1.0 + pow(g / 3.4, 10.0))) / 241.0;
    auto Q4 = [&](double u) {
        return 1.739 * pow(u, 0.194) / (Q2 * (exp(-g) * pow(u, Q3) + (2.0 - exp(-g)) * pow(u, -Q3)));
    };
    const double ese = epsS(ue);
    const double zse = Zs(ue), zso = Zs(uo);
    // zse * sqrt(ese) is the impedance in air again, since Zs divided by that root. Q4 falls
    // towards 0 for wide gaps, and the coupling term vanishes with it.
    const double zE0 = zse * sqrt(ese / ee0) / (1.0 - Q4(ue) * zse * sqrt(ese) / eta0);
    const double Q5 = 1.794 + 1.14 * log(1.0 + 0.638 / (g + 0.517 * pow(g, 2.43)));
    const double Q6 = 0.2305 + log(pow(g, 10.0) / (1.0 + pow(g / 5.8, 10.0))) / 281.3 +
                      log(1.0 + 0.598 * pow(g, 1.154)) / 5.1;
    const double Q7 = (10.0 + 190.0 * g * g) / (1.0 + 82.3 * pow(g, 3.0));
    const double Q8 = exp(-6.5 - 0.95 * log(g) - pow(g / 0.15, 5.0));
    const double Q9 = log(Q7) * (Q8 + 0.06060606060606061);
    const double Q10 = Q4(uo) - Q5 * pow(uo, Q6 * pow(uo, -Q9)) / Q2;
    const double zO0 = zso * sqrt(eso / eo0) / (1.0 - Q10 * zso * sqrt(eso) / eta0);

    // 6. dielectric losses
    alphaDEven = alphaDOdd = phys::pi * frequency * tanD / phys::c0;
    // At er = 1 the factor would be 0 / 0, so the plain value stays. With ee0 = er the factor
    // becomes sqrt(er), the homogeneous case of CoupledStripline.
    if (er > 1.00000001) {
        alphaDEven *= er * (ee0 - 1.0) / (sqrt(ee0) * (er - 1.0));
        alphaDOdd *= er * (eo0 - 1.0) / (sqrt(eo0) * (er - 1.0));
    }

    // 7. conductor losses
    const double Rs = conductorSurfaceResistance(T);
    // Both modes share K, taken from their mean impedance: 60 and 40 ohms give 50 / 377 and K of
    // about 0.75.
    const double K = exp(-1.2 * pow((zE0 + zO0) / (2.0 * eta0), 0.7));
    alphaCEven = K * Rs / (W * zE0);
    alphaCOdd = K * Rs / (W * zO0);

    // 8. permittivity dispersion of both modes
    auto P1 = [&](double u) {
        return 0.27488 + (0.6315 + 0.525 / pow(1.0 + 0.0157 * fn, 20.0)) * u - 0.065683 * exp(-8.7513 * u);
    };
    const double P2 = 0.33622 * (1.0 - exp(-0.03442 * er));
    auto P3 = [&](double u) { return 0.0363 * exp(-4.6 * u) * (1.0 - exp(-pow(fn / 38.7, 4.97))); };
    const double P4 = 1.0 + 2.751 * (1.0 - exp(-pow(er / 15.916, 8.0)));
    const double P5 = 0.334 * exp(-3.3 * pow(er / 15.0, 3.0)) + 0.746;
    const double P6 = P5 * exp(-pow(fn / 18.0, 0.368));
    const double P7 = 1.0 + 4.069 * P6 * pow(g, 0.479) * exp(-1.347 * pow(g, 0.595) - 0.17 * pow(g, 2.5));
    const double Fe = P1(ue) * P2 * pow((P3(ue) * P4 + 0.1844 * P7) * fn, 1.5763);
    // Fe is 0 at zero frequency, giving ee0, and its growth moves the result towards er: er = 4,
    // ee0 = 3 and Fe = 1 give 3.5.
    epsEffEven = er - (er - ee0) / (1.0 + Fe);

    const double P8 = 0.7168 * (1.0 + 1.076 / (1.0 + 0.0576 * (er - 1.0)));
    const double P9 = P8 - 0.7913 * (1.0 - exp(-pow(fn / 20.0, 1.424))) * atan(2.481 * pow(er / 8.0, 0.946));
    // Fractional powers of er - 1 are NaN for er below 1. Here and in er15 they carry through to
    // zOdd, which step 12 then zeroes.
    const double P10 = 0.242 * pow(er - 1.0, 0.55);
    const double P11 = 0.6366 * (exp(-0.3401 * fn) - 1.0) * atan(1.263 * pow(uo / 3.0, 1.629));
    const double P12 = P9 + (1.0 - P9) / (1.0 + 1.183 * pow(uo, 1.376));
    const double P13 = 1.695 * P10 / (0.414 + 1.605 * P10);
    const double P14 = 0.8928 + 0.1072 * (1.0 - exp(-0.42 * pow(fn / 20.0, 3.215)));
    // The absolute value keeps the base of the fractional power in Fo from going negative, which
    // would give NaN. For wide gaps P15 tends to 1.
    const double P15 = fabs(1.0 - 0.8928 * (1.0 + P11) * P12 * exp(-P13 * pow(g, 1.092)) / P14);
    const double Fo = P1(uo) * P2 * pow((P3(uo) * P4 + 0.1844) * fn * P15, 1.5763);
    epsEffOdd = er - (er - eo0) / (1.0 + Fo);

    // 9. even-mode impedance dispersion
    const double f20 = pow(fn / 20.0, 4.91);
    const double Q11 = 0.893 * (1.0 - 0.3 / (1.0 + 0.7 * (er - 1.0)));
    const double Q12 = 2.121 * (f20 / (1.0 + Q11 * f20)) * exp(-2.87 * g) * pow(g, 0.902);
    const double Q13 = 1.0 + 0.038 * pow(er / 8.0, 5.1);
    const double e15 = pow(er / 15.0, 4.0);
    const double Q14 = 1.0 + 1.203 * e15 / (1.0 + e15);
    const double Q15 = 1.887 * exp(-1.5 * pow(g, 0.84)) * pow(g, Q14) /
                       (1.0 + 0.41 * pow(fn / 15.0, 3.0) * pow(ue, 2.0 / Q13) / (0.125 + pow(ue, 1.626 / Q13)));
    const double Q16 = (1.0 + 9.0 / (1.0 + 0.403 * pow(er - 1.0, 2.0))) * Q15;
    const double Q17 = 0.394 * (1.0 - exp(-1.47 * pow(ue / 7.0, 0.672))) * (1.0 - exp(-4.25 * pow(fn / 20.0, 1.87)));
    const double Q18 = 0.61 * (1.0 - exp(-2.13 * pow(ue / 8.0, 1.593))) / (1.0 + 6.544 * pow(g, 4.17));
    const double Q19 = 0.21 * pow(g, 4.0) /
                       ((1.0 + 0.18 * pow(g, 4.9)) * (1.0 + 0.1 * ue * ue) * (1.0 + pow(fn / 24.0, 3.0)));
    const double Q20 = (0.09 + 1.0 / (1.0 + 0.1 * pow(er - 1.0, 2.7))) * Q19;
    // Absolute value for the same reason as in P15: qe raises Q21 to a fractional power.
    const double Q21 =
        fabs(1.0 - 42.54 * pow(g, 0.133) * exp(-0.812 * g) * pow(ue, 2.5) / (1.0 + 0.033 * pow(ue, 2.5)));
    const double re = pow(fn / 28.843, 12.0);
    const double qe = 0.016 + pow(0.0514 * er * Q21, 4.524);
    const double pe = 4.766 * exp(-3.228 * pow(ue, 0.641));
    const double er6 = pow(er - 1.0, 6.0);
    const double de = 5.086 * qe * re / (0.3838 + 0.386 * qe) * exp(-22.2 * pow(ue, 1.92)) / (1.0 + 1.2992 * re) *
                      er6 / (1.0 + 10.0 * er6);
    const double Ce = 1.0 + 1.275 * (1.0 - exp(-0.004625 * pe * pow(er, 1.674) * pow(fn / 18.365, 2.745))) - Q12 +
                      Q16 - Q17 + Q18 + Q20;
    double unused = 0, Q0 = 0;
    // Only the returned permittivity and Q0 are wanted here; the impedance argument is a dummy.
    const double efe = Microstrip::dispersion(er, ue, fn, ee0, unused, &Q0);
    zEven = zE0 * pow((0.9408 * pow(efe, Ce) - 0.9603) / ((0.9408 - de) * pow(ee0, Ce) - 0.9603), Q0);

    // 10. odd-mode impedance dispersion
    double Zl = zO0;
    // The reverse of the even-mode call: the returned permittivity is dropped and Zl, started at
    // zO0, is used.
    Microstrip::dispersion(er, uo, fn, eo0, Zl);
    const double Q29 = 15.16 / (1.0 + 0.196 * pow(er - 1.0, 2.0));
    const double e13 = pow((er - 1.0) / 13.0, 12.0);
    // Stays above 7.4 (30 - 7.4 - 15.16), so the division and the fractional power in Q22 are
    // defined.
    const double Q26 = 30.0 - 22.2 * e13 / (1.0 + 3.0 * e13) - Q29;
    const double Q22 = 0.925 * pow(fn / Q26, 1.536) / (1.0 + 0.3 * pow(fn / 30.0, 1.536));
    const double er15 = pow(er - 1.0, 1.5);
    const double Q27 = 0.4 * pow(g, 0.84) * (1.0 + 2.5 * er15 / (5.0 + er15));
    const double Q23 = 1.0 + 0.005 * fn * Q27 / ((1.0 + 0.812 * pow(fn / 15.0, 1.9)) * (1.0 + 0.025 * uo * uo));
    const double er3 = pow(er - 1.0, 3.0);
    const double Q28 = 0.149 * er3 / (94.5 + 0.038 * er3);
    const double Q24 = 2.506 * Q28 * pow(uo, 0.894) * pow((1.0 + 1.3 * uo) * fn / 99.25, 4.29) /
                       (3.575 + pow(uo, 0.894));
    const double Q25 = (0.3 * fn * fn / (10.0 + fn * fn)) * (1.0 + 2.333 * pow(er - 1.0, 2.0) / (5.0 + pow(er - 1.0, 2.0)));
    // At zero frequency Q22, Q24 and Q25 are 0 and Q23 is 1, so Zl cancels and zO0 remains.
    zOdd = Zl + (zO0 * pow(epsEffOdd / eo0, Q22) - Q23 * Zl) / (1.0 + Q24 + pow(0.46 * g, 2.2) * Q25);

    // 11.
    angleEven = sqrt(epsEffEven) * length * 360.0 * frequency / phys::c0;
    angleOdd = sqrt(epsEffOdd) * length * 360.0 * frequency / phys::c0;

    // 12. Without a width or a gap there is no coupled line (the thickness
    // correction would otherwise still give a finite even impedance).
    const bool noLine = !(W > 0) || !(S > 0);
    // The negated comparisons also catch a NaN width or spacing. Each mode is reset separately, so
    // one can remain valid when the other fails.
    if (noLine || std::isnan(zEven)) {
        angleEven = 0;
        zEven = 0;
        epsEffEven = er;
        alphaCEven = alphaDEven = 0;
    }
    if (noLine || std::isnan(zOdd)) {
        angleOdd = 0;
        zOdd = 0;
        epsEffOdd = er;
        alphaCOdd = alphaDOdd = 0;
    }
}

namespace cs = crosssectiontext;

QString CoupledMicrostrip::crossSection(double widen, QString *error) const
{
    const double W = width, S = spacing, H = substrateHeight, T = thickness;
    // Zero thickness is allowed and draws the strips as lines. On failure the text is empty and
    // *error is set; on success *error is left untouched.
    if (!cs::positive({W, S, H}) || T < 0) {
        *error = cs::badGeometry();
        return QString();
    }
    const double open = cs::planarSpan(H, 2 * W + S, widen);
    // Strips must run from left to right, as bumpedLine() expects. W = 1 and S = 0.5 give -1.25 to
    // -0.25 and 0.25 to 1.25. The smallest of W, S and H sets the finest mesh step, a sixth of it.
    return cs::planar({epsR, tanD, rho}, H, T, {{-S / 2 - W, -S / 2, "negSignal"}, {S / 2, S / 2 + W, "posSignal"}},
                      true, S / 2 + W + open, open, std::min({W, S, H}));
}

} // namespace physics
