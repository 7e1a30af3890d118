// The physics of the arbitrary line: a cross section written in the definition language,
// meshed and solved quasi-statically by the boundary element solver; analyze() turns the
// solution into the losses and electrical length at the frequency and length. No rows.
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "bemsolver.h"
#include "definition.h"
#include "linemodel.h"

class CrossSectionLine : public virtual LineModel
{
public:
    void analyze() override;

    // The initial text of the Definition editor (a microstrip line).
    static QString defaultDefinition();

    // Returns an empty string on success, otherwise the message for the user.
    QString parseDefinition(const QString &text, bool drawOnly);
    double evaluateExpression(const QString &text) const;
    static double polygonArea(const QPolygonF &points);

    // Meshes the polygons (calculationError says why when the mesh is refused).
    void buildMesh();
    // The numerics of a solve, on the current mesh. threads <= 0: the factorization's default.
    bem::Result solveSystem(int threads = 0);
    // What the solver needs beyond the polygons, from the definition and the materials.
    bem::Setup solverSetup() const;
    // A solution's per-unit-length values into the members (analyze() then scales them).
    void applySolution(const bem::Result &r);
    // The materials of the definition in place of the shared inputs: its roughness, the
    // ground's resistivity when it has a ground, a non-magnetic conductor.
    void useDefinitionMaterials();

    // Set by buildMesh and a solve: empty, or why the calculation was abandoned.
    QString calculationError;

    bool isDifferential = false;
    // Materials of the definition: its "roughness" line and the ground's resistivity
    // (without a ground, the resistivity input is used).
    double definitionRoughness = 0, groundResistivity = 0;
    bool hasGround = false;
    QRectF boundingRect;
    QList<CrossSectionPolygon> polygons;
    QStringList variableNames, variableValues;
    int meshMinCount = 10;
    double elementSize = 0.005;
    double unitFactor = 1.0;
    double capacitance = 0, lossFactorD = 0, lossFactorC = 0, lossFactorDEven = 0, lossFactorCEven = 0;

    // The boundary element solver over the polygons, with its system.
    bem::Solver solver;

protected:
    // Messages are translated in the context the line models use.
    static QString tr(const char *text) { return QCoreApplication::translate("QObject", text); }
};
