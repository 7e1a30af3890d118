// Units and material lists of the calculator's input rows. Pure data and
// conversions, shared by the unit selector widget and the headless row view.
#pragma once

#include <QString>
#include <QStringList>

namespace quantities {

enum UnitKind { LengthUnit = 0, FrequencyUnit = 1 };

int unitCount(UnitKind kind);
QString unitText(UnitKind kind, int index);
double unitFactor(UnitKind kind, int index);   // SI units per unit
int defaultUnitIndex(UnitKind kind);            // "mm" or "GHz"
// -1 if unknown; the micro prefix in the suite's spellings ("um", "μm") is accepted for "µm".
int unitIndexOf(UnitKind kind, const QString &text);
// The unit's text and the other spellings unitIndexOf accepts for it.
QStringList unitSpellings(UnitKind kind, int index);

// Metric length units ("µm" … "km") have indices below this one.
constexpr int firstNonMetricLength = 5;

// Text to number as the rows read it. A decimal comma counts as a point;
// group separators are refused. parseNumber reports whether the text is a
// number; readNumber gives 0 for anything that is not.
double parseNumber(const QString &text, bool *ok);
double readNumber(const QString &text);
double toSI(const QString &text, UnitKind kind, int index);
QString fromSI(double value, UnitKind kind, int index);
QString schematicText(const QString &text, UnitKind kind, int index);

// Material lists: entry 0 is the key, then "value  description" entries, then nullptr.
extern const char *const permittivityList[];
extern const char *const lossTangentList[];
extern const char *const resistivityList[];
extern const char *const permeabilityList[];

QStringList materialEntries(const char *const table[]); // shown entries, without the key
QString materialValue(const QString &entry);            // text up to the first blank

} // namespace quantities
