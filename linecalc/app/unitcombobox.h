// Unit selector beside a value field: converts the field's number to SI
// units and back, and gives the value text of schematic lines.
#pragma once

#include <QComboBox>

#include "quantities.h"

class QLineEdit;

class UnitComboBox : public QComboBox
{
    Q_OBJECT
public:
    // kind 0 = length, 1 = frequency; a negative index selects "mm" or "GHz".
    UnitComboBox(int kind, int initialIndex, QWidget *parent = nullptr);

    int kind() const { return unitKind; }

    double toSI(const QLineEdit *field) const;
    void fromSI(double value, QLineEdit *field) const;
    QString schematicText(const QLineEdit *field) const;

private:
    quantities::UnitKind unitKind;
};
