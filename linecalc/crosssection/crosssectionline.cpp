/*
 * Scales a quasi-static solution to the losses and electrical length at one frequency and length.
 * The order is buildMesh, solveSystem, applySolution, then analyze, which reads the stored
 * per-unit-length values. Materials must be settled before solveSystem, because rho enters the
 * loss sums there.
 */
#include "crosssectionline.h"

#include <cmath>

void CrossSectionLine::analyze()
{
    // The conductor loss sums already carry the square root of rho, so this factor completes the
    // surface resistance sqrt(pi f mu rho).
    const double a = std::sqrt(frequency * phys::pi * muR * 1.2566370614e-6);
    // Phase in degrees for vacuum: 1 GHz over 0.1 m gives about 120, and an epsEff of 4 doubles
    // it.
    const double k = 360.0 * frequency / 299792458.0 * length;
    if (isDifferential) {
        angleEven = std::sqrt(epsEffEven) * k;
        angleOdd = std::sqrt(epsEffOdd) * k;
        alphaDEven = frequency * lossFactorDEven;
        alphaDOdd = frequency * lossFactorD;
        alphaCEven = lossFactorCEven * a / zEven;
        alphaCOdd = lossFactorC * a / zOdd;
    } else {
        angle = std::sqrt(epsEff) * k;
        alphaD = frequency * lossFactorD;
        alphaC = lossFactorC * a / z0;
    }
}

void CrossSectionLine::buildMesh() { calculationError = solver.buildMesh(polygons, elementSize, meshMinCount); }

bem::Setup CrossSectionLine::solverSetup() const { return {isDifferential, hasGround, unitFactor, rho}; }

bem::Result CrossSectionLine::solveSystem(int threads)
{
    if (solver.unknownCount <= 0) {
        bem::Result r;
        r.differential = isDifferential;
        // Keep the mesher's message when it refused the mesh.
        r.error = calculationError.isEmpty() ? tr("The cross section has no dielectric block to mesh.")
                                             : calculationError;
        return r;
    }
    return solver.solve(polygons, solverSetup(), threads);
}

void CrossSectionLine::applySolution(const bem::Result &r)
{
    capacitance = r.capacitance;
    epsEff = r.epsEff;
    z0 = r.z0;
    lossFactorD = r.lossFactorD;
    lossFactorC = r.lossFactorC;
    // For a pair, z0 above is half of zOdd and capacitance is the even mode's.
    if (isDifferential) {
        zOdd = r.zOdd;
        epsEffOdd = r.epsEffOdd;
        zEven = r.zEven;
        epsEffEven = r.epsEffEven;
        lossFactorDEven = r.lossFactorDEven;
        lossFactorCEven = r.lossFactorCEven;
    }
}

void CrossSectionLine::useDefinitionMaterials()
{
    muR = 1;
    roughness = definitionRoughness;
    if (hasGround)
        rho = groundResistivity;
    // Computed last, since it depends on the muR and rho chosen above.
    skinDepth = std::sqrt(rho / (frequency * phys::pi * muR * phys::mu0));
}
