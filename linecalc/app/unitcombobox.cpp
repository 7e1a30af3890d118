/*
 * Offers the units of one kind and converts a field's text with the unit selected at the time of
 * the call.
 */
#include "unitcombobox.h"

#include <QLineEdit>

using namespace quantities;

UnitComboBox::UnitComboBox(int kind, int initialIndex, QWidget *parent)
    : QComboBox(parent), unitKind(kind == 1 ? FrequencyUnit : LengthUnit)
{
    for (int i = 0; i < unitCount(unitKind); ++i)
        addItem(unitText(unitKind, i));
    // Checked against count(), so the items must be added first; -1 or an index past the end gives
    // the default.
    setCurrentIndex(initialIndex < 0 || initialIndex >= count() ? defaultUnitIndex(unitKind) : initialIndex);
}

double UnitComboBox::toSI(const QLineEdit *field) const
{
    return quantities::toSI(field->text(), unitKind, currentIndex());
}

void UnitComboBox::fromSI(double value, QLineEdit *field) const
{
    field->setText(quantities::fromSI(value, unitKind, currentIndex()));
}

QString UnitComboBox::schematicText(const QLineEdit *field) const
{
    return quantities::schematicText(field->text(), unitKind, currentIndex());
}
