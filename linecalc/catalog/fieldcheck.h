// Check of a closed-form line model against the boundary element solver: the
// model's current geometry as a cross-section definition, solved quasi-statically.
#pragma once

#include <QString>

class TransmissionLine;

namespace fieldcheck {

// The quasi-static field solution of a model's equivalent cross section, per mode:
// single line in [0]; coupled lines even [0], odd [1]. Frequency-free per-unit-length
// values: alpha_c = resistance * Rs / Z (Rs the surface resistance) and alpha_d =
// dielectric * f, the latter from the dielectric filling (the electric energy in each
// lossy block, i.e. eps_r * d(eps_eff)/d(eps_r) of that block).
struct Solution {
    QString error;      // empty on success
    QString definition; // the cross section that was solved
    bool coupled = false;
    double z[2] = {0, 0}, epsEff[2] = {0, 0};
    double resistance[2] = {0, 0}; // R' / (2 Rs) [1/m]
    double dielectric[2] = {0, 0}; // alpha_d / f [Np/(m Hz)]
    double border = 0;
    bool borderWarning = false;
    int unknowns = 0;
};

// Builds the model's cross section (after its calculate()), solves it and widens an open
// domain (up to twice) while its border potential is above the warning level.
Solution solve(const TransmissionLine &model, int threads = 0);

// The surface resistance the field solution's conductor loss is scaled with at the model's
// frequency: the closed forms' thickness correction for strips of thickness T > 0
// (conductorSurfaceResistance), otherwise the skin effect of a thick conductor.
double surfaceResistance(const TransmissionLine &model);

struct Check {
    QString error;      // empty on success; otherwise why there is no check
    QString definition; // the cross section that was solved, in the definition language
    bool coupled = false;
    // Field solution and closed form: single line in [0]; coupled lines even [0], odd [1].
    double z[2] = {0, 0}, epsEff[2] = {0, 0};
    double closedZ[2] = {0, 0}, closedEpsEff[2] = {0, 0};
    // Losses at the model's frequency [Np/m], the conductor loss with the roughness factor
    // of the closed forms: field solution and closed form.
    double alphaC[2] = {0, 0}, alphaD[2] = {0, 0};
    double closedAlphaC[2] = {0, 0}, closedAlphaD[2] = {0, 0};
    double border = 0;         // largest potential on the open border of the domain
    bool borderWarning = false; // still above the window's warning level after widening
    int unknowns = 0;

    // Difference of the field solution to the closed form, in percent.
    double zDifference(int mode) const { return 100.0 * (closedZ[mode] / z[mode] - 1.0); }
    double epsDifference(int mode) const { return 100.0 * (closedEpsEff[mode] / epsEff[mode] - 1.0); }
    double alphaCDifference(int mode) const { return 100.0 * (closedAlphaC[mode] / alphaC[mode] - 1.0); }
    double alphaDDifference(int mode) const { return 100.0 * (closedAlphaD[mode] / alphaD[mode] - 1.0); }
};

// Whether the model's cross section can be written as a definition.
bool supports(const TransmissionLine &model);

// The definition of the model's current cross section (after its calculate()), with
// the domain widened by `widen` (1 = the normal domain); empty with error set for a
// type or a geometry that cannot be represented.
QString definitionFor(const TransmissionLine &model, double widen, QString *error);

// Builds, solves and compares. The model's results are those of its last calculation;
// the closed form's Z0 and eps_eff are taken without dispersion (the solver is quasi-static),
// its losses at the model's frequency, and the model is analysed again as it was afterwards. A domain whose border potential is above
// the warning level is widened (up to twice) before the result is given.
Check run(TransmissionLine &model);

// Border potential above which the result may be inaccurate (the window's warning level).
constexpr double borderWarningLevel = 0.18;

} // namespace fieldcheck
