// One region or line of a user-defined cross section, and the pieces of the
// definition language that do not need the line model.
#pragma once

#include <QColor>
#include <QList>
#include <QPolygonF>
#include <QString>
#include <QStringList>
#include <QVector>

struct CrossSectionPolygon {
    // Kind codes stored in permittivity for conductors.
    static constexpr double signal = -2, ground = -3, negSignal = -4;

    QString name;
    QColor color;
    double permittivity = 0; // > 0: dielectric block; negative: conductor kind
    double lossValue = 0;    // loss tangent, or resistivity in ohm metres for a conductor
    QPolygonF points;        // user units; closed (first == last) for a region

    // Filled by the mesher; empty after parsing.
    // edgeType: -1 domain border, -2/-3/-4 conductor on the edge, >= 0 index of the
    // dielectric block sharing the edge. edgeFirstNode has one extra entry: the last node.
    // edgeBlock: first unknown of the edge's elements (the partner's for an interface).
    QList<int> edgeType, edgeFirstNode, edgeBlock;
    QVector<double> nodeX, nodeY;

    bool isConductor() const { return permittivity < 0; }
    bool isDielectric() const { return permittivity > 0; }
    int edgeCount() const { return points.size() > 1 ? int(points.size()) - 1 : 0; }
    int elementCount(int edge) const { return edgeFirstNode[edge + 1] - edgeFirstNode[edge]; }
    void clearMesh()
    {
        edgeType.clear();
        edgeFirstNode.clear();
        edgeBlock.clear();
        nodeX.clear();
        nodeY.clear();
    }
};

namespace crosssection {

// Largest coordinate magnitude accepted, in user units.
constexpr double maxCoordinate = 1e100;

// Value of one coordinate: variables substituted (the lists are ordered by decreasing
// name length, so longer names win), then the sum of the numbers read one after the
// other. NaN when the text cannot be read or the value exceeds maxCoordinate; an empty text is 0.
double evaluateExpression(const QString &text, const QStringList &names, const QStringList &values,
                          QString *substituted = nullptr);

// 0.5 * sum (y[i] + y[i-1]) * (x[i] - x[i-1]) without a closing term; negative for a
// closed counter-clockwise polygon.
double polygonArea(const QPolygonF &points);

// Inserts a variable so that the names stay ordered by decreasing length.
void insertVariable(QStringList &names, QStringList &values, const QString &name, const QString &value);

// Metres per user unit of a "unit" word; 0 for an unknown word.
double unitWordFactor(const QString &word);

} // namespace crosssection
