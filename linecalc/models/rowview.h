// The rows of the calculator as the line models see them. The main window
// binds this view to its widgets; HeadlessRowView keeps plain texts so that
// the same model code runs in the CLI and in tests without a display.
#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include "quantities.h"

struct CrossSectionPolygon;

namespace rows {
constexpr int parameterCount = 14; // index 9 never has widgets
constexpr int rfCount = 4;
constexpr int resultCount = 7;

// Parameter rows. The numbers are part of the saved state string and must not change.
enum Parameter : int {
    frequency = 0,
    permittivity = 1,
    lossTangent = 2,
    resistivity = 3,
    permeability = 4,
    roughness = 5,
    // Properties box rows whose meaning each model sets (thickness, substrate height, ...).
    property1 = 6,
    property2 = 7,
    property3 = 8,
    // Dimensions box rows; the first three carry the choice button of the synthesized dimension.
    dimension1 = 10,
    dimension2 = 11,
    dimension3 = 12,
    length = 13,
};

// RF rows: impedance and electrical length of a single line, or both of the two modes of a
// pair. The impedance rows start a synthesis, the angle rows set the length.
enum Rf : int {
    z0 = 0,
    angle = 1,
    zEven = 0,
    zOdd = 1,
    angleEven = 2,
    angleOdd = 3,
};

// Result rows: skin depth, the standard results of a single line or a pair, and the
// rows of a single line that each model fills with its own extra results.
enum Result : int {
    skinDepth = 0,
    epsEff = 1,
    conductorLoss = 2,
    dielectricLoss = 3,
    extra1 = 4,
    extra2 = 5,
    extra3 = 6,
    epsEffEven = 1,
    epsEffOdd = 2,
    conductorLossEven = 3,
    conductorLossOdd = 4,
    dielectricLossEven = 5,
    dielectricLossOdd = 6,
};

// Which rows carry a unit selector, of which kind, and which a choice button.
inline bool exists(int row) { return row >= 0 && row < parameterCount && row != 9; }
inline bool hasUnit(int row)
{
    return row == frequency || (row >= roughness && row <= property3) || (row >= dimension1 && row <= length);
}
inline quantities::UnitKind unitKind(int row)
{
    return row == frequency ? quantities::FrequencyUnit : quantities::LengthUnit;
}
inline bool hasChoice(int row) { return row >= dimension1 && row <= dimension3; }
} // namespace rows

class RowView
{
public:
    virtual ~RowView() = default;

    // Parameter rows 0-13 (see rows::). Calls for rows or parts that do not exist are ignored.
    virtual void setParameterName(int row, const QString &name, const QString &toolTip) = 0;
    virtual void setParameterNameVisible(int row, bool visible) = 0;
    virtual QString parameterName(int row) const = 0;
    virtual QString parameterText(int row) const = 0;
    virtual void setParameterText(int row, const QString &text) = 0;
    virtual void setParameterFieldVisible(int row, bool visible) = 0;
    virtual int unitIndex(int row) const = 0;
    virtual void setUnitIndex(int row, int index) = 0;
    virtual void setUnitVisible(int row, bool visible) = 0;
    virtual void setChoiceVisible(int row, bool visible) = 0;
    virtual bool isChoiceChecked(int row) const = 0;
    virtual void setChoiceChecked(int row, bool checked) = 0;

    // RF rows 0-3: a null name hides the row.
    virtual void setRfRow(int row, const QString &name, const QString &toolTip, const QString &unit) = 0;
    virtual bool isRfVisible(int row) const = 0;
    virtual QString rfText(int row) const = 0;
    virtual void setRfText(int row, const QString &text) = 0;

    // Result rows 0-6: a null name hides the row.
    virtual void setResultName(int row, const QString &name) = 0;
    virtual void setResultText(int row, const QString &text) = 0;

    // Picture box: title and either a fixed picture (resource path) or,
    // with a null path, the drawing of a cross section given by setScene.
    virtual void setPictureTitle(const QString &title) = 0;
    virtual void setPicture(const QString &resource) = 0;
    virtual void setScene(const QRectF *domain, const QList<CrossSectionPolygon> *shapes) = 0;
};
