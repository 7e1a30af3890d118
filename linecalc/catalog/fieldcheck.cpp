/*
 * Solves a line model's cross section with the boundary element solver and sets the result beside
 * the closed form. run collects the closed-form values, calls solve and scales its frequency-free
 * losses to the model's frequency; solve gets its geometry as text from definitionFor. Analysing
 * overwrites the model's result fields, so run copies them out before each new analysis.
 */
#include "fieldcheck.h"

#include <algorithm>
#include <cmath>

#include "crosssectionline.h"
#include "transmissionline.h"

namespace fieldcheck {

namespace {
constexpr double pi = 3.141592653589793;
} // namespace

bool supports(const TransmissionLine &m) { return m.hasCrossSection(); }

QString definitionFor(const TransmissionLine &model, double widen, QString *error)
{
    QString unused;
    if (!error)
        error = &unused;
    // Written as a negation so that NaN is refused as well as zero and negative values.
    if (!(model.epsR > 0)) {
        *error = "the substrate permittivity must be positive";
        return QString();
    }
    return model.crossSection(widen, error);
}

double surfaceResistance(const TransmissionLine &model)
{
    const double T = model.stripThickness();
    if (T > 0)
        return model.conductorSurfaceResistance(T);
    if (!(model.rho > 0))
        return 0;
    // Skin effect, the root of pi f mu rho: 1 GHz, muR 1 and rho 1.72e-8 give about 0.00824 ohms.
    return std::sqrt(model.frequency * pi * model.muR * 1.2566370614e-6 * model.rho);
}

Solution solve(const TransmissionLine &model, int threads)
{
    Solution c;
    c.coupled = model.isCoupled();
    // At most three passes, at widths 1, 2 and 4, each with a fresh line and mesh. A failure in a
    // later pass leaves numbers of the earlier one in c, so error has to be tested first.
    for (double widen = 1; widen <= 4; widen *= 2) {
        c.definition = definitionFor(model, widen, &c.error);
        if (c.definition.isEmpty())
            return c;
        CrossSectionLine line;
        const QString message = line.parseDefinition(c.definition, false);
        if (!message.isEmpty()) {
            c.error = message;
            return c;
        }
        line.buildMesh();
        c.unknowns = line.solver.unknownCount;
        // The loss sums carry the square root of the resistivity: 1 gives them per Rs.
        line.rho = 1;
        const bem::Result r = line.solveSystem(threads);
        if (!r.ok) {
            c.error = r.error.isEmpty() ? line.calculationError : r.error;
            return c;
        }
        auto perRs = [](double factor) { return factor; };
        // For a pair, the loss factors without a suffix belong to the odd mode. A single line
        // leaves index 1 at zero.
        if (r.differential) {
            c.z[0] = r.zEven, c.z[1] = r.zOdd;
            c.epsEff[0] = r.epsEffEven, c.epsEff[1] = r.epsEffOdd;
            c.resistance[0] = perRs(r.lossFactorCEven), c.resistance[1] = perRs(r.lossFactorC);
            c.dielectric[0] = r.lossFactorDEven, c.dielectric[1] = r.lossFactorD;
        } else {
            c.z[0] = r.z0;
            c.epsEff[0] = r.epsEff;
            c.resistance[0] = perRs(r.lossFactorC);
            c.dielectric[0] = r.lossFactorD;
        }
        // What the cross section does not hold (a magnetic coaxial insulation).
        c.z[0] *= model.solvedImpedanceFactor();
        c.border = r.border;
        // A border of exactly the warning level counts as quiet. If the widest pass is still above
        // it, that result is returned with the warning set.
        c.borderWarning = r.border > borderWarningLevel;
        // Closed domains have no border; open ones are widened until the border is quiet.
        if (!c.borderWarning)
            break;
    }
    return c;
}

Check run(TransmissionLine &model)
{
    Check c;
    c.coupled = model.isCoupled();

    // The losses of the closed form at the model's frequency.
    model.analyze();
    // The same factor goes into both conductor losses, so it cancels in their percentage
    // difference.
    const double K = model.roughnessFactor();
    if (c.coupled) {
        c.closedAlphaC[0] = model.alphaCEven * K, c.closedAlphaC[1] = model.alphaCOdd * K;
        c.closedAlphaD[0] = model.alphaDEven, c.closedAlphaD[1] = model.alphaDOdd;
    } else {
        c.closedAlphaC[0] = model.alphaC * K;
        c.closedAlphaD[0] = model.alphaD;
    }

    // The closed form as the solver sees the line: quasi-static, and a pair of wires untwisted.
    const double frequency = model.frequency;
    // Caps the frequency at 1 kHz: a 10 GHz model is compared at 1 kHz, a 50 Hz model at 50 Hz.
    model.analyzeAsCrossSection(std::min(frequency, 1e3));
    if (c.coupled) {
        c.closedZ[0] = model.zEven, c.closedZ[1] = model.zOdd;
        c.closedEpsEff[0] = model.epsEffEven, c.closedEpsEff[1] = model.epsEffOdd;
    } else {
        c.closedZ[0] = model.z0;
        c.closedEpsEff[0] = model.epsEff;
    }
    // Brings the model's results back to its own frequency, now that the quasi-static values are
    // copied.
    model.analyze();

    const Solution s = solve(model);
    c.error = s.error;
    c.definition = s.definition;
    c.unknowns = s.unknowns;
    // The closed-form side is filled at this point but the field side is still zero, so the
    // difference methods would divide by zero.
    if (!s.error.isEmpty())
        return c;
    c.border = s.border;
    c.borderWarning = s.borderWarning;
    const double Rs = surfaceResistance(model);
    for (int mode = 0; mode < (c.coupled ? 2 : 1); ++mode) {
        c.z[mode] = s.z[mode];
        c.epsEff[mode] = s.epsEff[mode];
        // With resistance 1000, Rs 0.00824, 50 ohms and K 1 this gives about 0.165 Np/m.
        c.alphaC[mode] = s.z[mode] > 0 ? s.resistance[mode] * Rs / s.z[mode] * K : 0;
        c.alphaD[mode] = s.dielectric[mode] * frequency;
    }
    return c;
}

} // namespace fieldcheck
