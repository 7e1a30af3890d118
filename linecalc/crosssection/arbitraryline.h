// The user-defined cross section: parsed from the definition text and solved
// by the boundary element method; edits of frequency or length only rescale.
#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "bemsolver.h"
#include "definition.h"
#include "transmissionline.h"

class ArbitraryLine : public TransmissionLine
{
public:
    explicit ArbitraryLine(RowView *view);
    ~ArbitraryLine() override;

    QString pictureResource() const override;
    void setupGui() override;
    QString createSchematic(bool withCircuit) override;
    void analyze() override;
    bool canSynthesize() const override { return false; }
    void readParameters() override;
    void showExtraResults() override;
    void values(ValueList &out) const override;

    // The initial text of the Definition editor (a microstrip line).
    static QString defaultDefinition();

    // Returns an empty string on success, otherwise the message for the user.
    QString parseDefinition(const QString &text, bool drawOnly);
    double evaluateExpression(const QString &text) const;
    static double polygonArea(const QPolygonF &points);

    // Meshes the polygons (calculationError says why when the mesh is refused).
    void buildMesh();
    // The numerics of a solve, on the current mesh: no rows are read or written.
    // threads <= 0: the factorization's default.
    bem::Result solveSystem(int threads = 0);
    // What the solver needs beyond the polygons, from the definition and the rows.
    bem::Setup solverSetup() const;
    // Solves the meshed cross section; returns the border value that the window warns about.
    // When the mesh or the solution fails, calculationError holds the message for the user,
    // nothing is written and the previous results stay (the return value is then 0).
    double solve();

    // Set by buildMesh and solve: empty, or why the calculation was abandoned.
    QString calculationError;

    bool isDifferential = false;
    // Materials of the definition: its "roughness" line and the ground's resistivity
    // (without a ground, the resistivity row is read).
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
};
