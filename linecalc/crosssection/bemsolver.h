// Boundary element solution of a cross section: the polygons are meshed in place, then
// the two systems (vacuum and real permittivities) are assembled, factored and solved,
// and the sums over the solutions give the line's quantities per unit length.
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <memory>

#include "bemintegrals.h"
#include "bemlu.h"
#include "definition.h"

namespace bem {

struct Result {
    bool ok = false;
    QString error;      // why there is no result, for the user
    double border = 0;  // largest potential on a border element (large: domain too small)
    bool differential = false;
    // Single line (or the odd mode of a differential pair, z0 = Zodd / 2).
    double z0 = 0, epsEff = 0, capacitance = 0, lossFactorD = 0, lossFactorC = 0;
    // Differential pair over ground; capacitance is then the even mode's.
    double zEven = 0, zOdd = 0, epsEffEven = 0, epsEffOdd = 0, lossFactorDEven = 0, lossFactorCEven = 0;
};

// What a solve needs beyond the meshed polygons.
struct Setup {
    bool differential = false; // a pair of signal conductors: even and odd modes
    bool hasGround = false;    // without a ground the signal conductors are driven against each other
    double unitFactor = 1;     // metres per unit of the definition
    double rho = 0;            // conductor resistivity [Ohm m]; the loss sums carry its square root
};

class Solver
{
public:
    // Meshes finer than this are refused (the dense system would need tens of gigabytes).
    static constexpr int maxUnknowns = 40000;

    // Shared vertices, edge classes and the elements of every dielectric block, written into
    // the polygons; sets unknownCount. Returns an empty string, or why the mesh was refused
    // (the polygons then carry no mesh and unknownCount is 0).
    QString buildMesh(QList<CrossSectionPolygon> &polygons, double elementSize, int minCount);

    // Solves the meshed polygons; threads <= 0: the factorization's default. The system
    // memory is released before it returns.
    Result solve(const QList<CrossSectionPolygon> &polygons, const Setup &setup, int threads = 0);

    // Pieces of solve, public so that they can be checked one by one.
    // assembleSystem returns false when the memory cannot be obtained.
    bool assembleSystem(const QList<CrossSectionPolygon> &polygons, int threads = 0);
    double borderPotential(const QList<CrossSectionPolygon> &polygons, const double *solution) const;
    double energySums(const QList<CrossSectionPolygon> &polygons, const double *solution, bool sameSign, double rho,
                      double &dSum, double &pLoss) const;
    double *matrixA() const { return systemBuffer.get(); }
    double *matrixB() const { return systemBuffer.get() + size_t(unknownCount) * unknownCount; }
    double *rightHandSide(int i) const { return matrixB() + size_t(unknownCount) * unknownCount + size_t(i) * unknownCount; }

    // The system: unknown count N, then A (N x N), B (N x N) and four right-hand sides.
    int unknownCount = 0;
    std::unique_ptr<double[]> systemBuffer;

private:
    // Messages are translated in the context the line models use.
    static QString tr(const char *text) { return QCoreApplication::translate("QObject", text); }
};

} // namespace bem
