// The solve: both systems factored once, the excitations solved, and the sums
// turned into line parameters.
#include <algorithm>
#include <cmath>

#include "bemsolver.h"
#include "transmissionline.h"

namespace bem {

Result Solver::solve(const QList<CrossSectionPolygon> &polygons, const Setup &setup, int threads)
{
    Result r;
    const bool isDifferential = setup.differential;
    r.differential = isDifferential;
    const int n = unknownCount;
    if (n <= 0) {
        r.error = tr("The cross section has no dielectric block to mesh.");
        return r;
    }
    if (!assembleSystem(polygons, threads)) {
        r.error = tr("Not enough memory for the %1 boundary elements (%2 MB needed).")
                      .arg(n)
                      .arg(16.0 * n * (n + 2.0) / 1048576.0, 0, 'f', 0);
        return r;
    }
    struct Release {
        std::unique_ptr<double[]> &buffer;
        ~Release() { buffer.reset(); }
    } release{systemBuffer};

    auto singular = [&](int row) {
        r.error = tr("The boundary element system cannot be solved (zero pivot at element %1 of %2).\n"
                     "Check the definition for degenerate polygons.")
                      .arg(row + 1)
                      .arg(n);
        return r;
    };

    double *A = matrixA(), *B = matrixB();
    double d0, p0, d1, p1;
    int bad = bem::factorLU(A, n, threads);
    if (bad >= 0)
        return singular(bad);
    bem::solveLU(A, rightHandSide(0), n);
    double border = borderPotential(polygons, rightHandSide(0));
    double s0 = energySums(polygons, rightHandSide(0), false, setup.rho, d0, p0);

    bad = bem::factorLU(B, n, threads);
    if (bad >= 0)
        return singular(bad);
    bem::solveLU(B, rightHandSide(1), n);
    border = std::max(border, borderPotential(polygons, rightHandSide(1)));
    double c1 = energySums(polygons, rightHandSide(1), false, setup.rho, d1, p1);

    double s2 = 0, c3 = 0, d3 = 0, p2 = 0;
    if (isDifferential) {
        double d2, p3;
        bem::solveLU(A, rightHandSide(2), n);
        border = std::max(border, borderPotential(polygons, rightHandSide(2)));
        s2 = energySums(polygons, rightHandSide(2), true, setup.rho, d2, p2);
        bem::solveLU(B, rightHandSide(3), n);
        border = std::max(border, borderPotential(polygons, rightHandSide(3)));
        c3 = energySums(polygons, rightHandSide(3), true, setup.rho, d3, p3);
    }
    if (!setup.hasGround) {
        // Two wires at +1 V and -1 V: the sums count the charge of both, over 2 V.
        c1 *= 0.25;
        s0 *= 0.25;
        d1 *= 0.25;
    }
    // Without charge on the conductors there is no line (for example a signal
    // conductor that touches no dielectric block).
    if (!(s0 > 0 && c1 > 0 && std::isfinite(s0) && std::isfinite(c1))
        || (isDifferential && !(s2 > 0 && c3 > 0 && std::isfinite(s2) && std::isfinite(c3)))) {
        r.error = tr("The conductors carry no charge: every conductor must touch a dielectric block.");
        return r;
    }

    constexpr double c0eps0 = 0.0026544187292520845, eps0 = 8.854187817e-12;
    r.border = border;
    r.capacitance = c1;
    r.epsEff = c1 / s0;
    r.z0 = 1.0 / (c0eps0 * std::sqrt(s0 * c1));
    r.lossFactorD = r.z0 * d1 * phys::pi * eps0;
    // The conductor current of a quasi-TEM line follows the charge of the line without
    // dielectrics (the magnetic field does not see the permittivity): the loss sums come
    // from the vacuum solves, p0 and p2. R' = Rs * p0 per unit length, alpha_c = R' / (2 Z0).
    r.lossFactorC = p0 * 0.5 / setup.unitFactor;
    if (isDifferential) {
        r.zOdd = 2 * r.z0;
        r.epsEffOdd = r.epsEff;
        // Odd and even modes: the power of both lines, alpha_c = R'_mode / (4 Z_mode), with
        // R'_mode the loss of every conductor per square of one line's current.
        r.lossFactorC = p0 * 0.25 / setup.unitFactor;
        r.capacitance = c3;
        r.epsEffEven = c3 / s2;
        r.zEven = 2.0 / (c0eps0 * std::sqrt(c3 * s2));
        r.lossFactorDEven = r.zEven * d3 * phys::pi * eps0 * 0.5;
        r.lossFactorCEven = p2 * 0.25 / setup.unitFactor;
    }
    r.ok = true;
    return r;
}

} // namespace bem
