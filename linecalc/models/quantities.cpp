/*
 * Converts between the texts of input rows and SI numbers, and holds the unit and material tables
 * behind them. A unit is a kind plus an index into that kind's table, and lookups of its text or
 * factor replace an index outside the table with the default one. Row texts become numbers through
 * parseNumber, on which toSI and in turn schematicText rest, while fromSI goes the other way.
 */
#include "quantities.h"

#include <QLocale>

#include "unitparser.h"

namespace quantities {

namespace {

struct Unit {
    const char *text;
    double factor;
};

// The order is fixed: defaultUnitIndex, schematicText and firstNonMetricLength refer to these
// entries by position, so an insertion before the end shifts their meaning.
const Unit lengthUnits[] = {
    {"\u00b5m", 1e-6}, {"mm", 1e-3}, {"cm", 1e-2}, {"m", 1.0}, {"km", 1e3},
    {"mil", 2.54e-5}, {"inch", 0.0254}, {"foot", 0.3048}, {"yard", 0.9144},
    {"mile", 1609.0}, // the suite has always used 1609 m
};

const Unit frequencyUnits[] = {
    {"Hz", 1.0}, {"kHz", 1e3}, {"MHz", 1e6}, {"GHz", 1e9}, {"THz", 1e12},
};

const Unit *table(UnitKind kind) { return kind == FrequencyUnit ? frequencyUnits : lengthUnits; }

} // namespace

int unitCount(UnitKind kind)
{
    return kind == FrequencyUnit ? int(std::size(frequencyUnits)) : int(std::size(lengthUnits));
}

// Falls back to the default rather than the nearest entry: length index 10, or the -1 of
// unitIndexOf, gives 1 (mm).
static int clampIndex(UnitKind kind, int index)
{
    if (index < 0 || index >= unitCount(kind))
        return defaultUnitIndex(kind);
    return index;
}

QString unitText(UnitKind kind, int index) { return QString::fromUtf8(table(kind)[clampIndex(kind, index)].text); }

double unitFactor(UnitKind kind, int index) { return table(kind)[clampIndex(kind, index)].factor; }

int defaultUnitIndex(UnitKind kind) { return kind == FrequencyUnit ? 3 : 1; }

int unitIndexOf(UnitKind kind, const QString &text)
{
    // Spellings are unified first, because the comparison below is exact and case-sensitive.
    const QString t = QString::fromStdString(suitecore::units::canonicalUnit(text.toStdString()));
    for (int i = 0; i < unitCount(kind); ++i)
        if (t == unitText(kind, i))
            return i;
    return -1;
}

QStringList unitSpellings(UnitKind kind, int index)
{
    QStringList spellings;
    for (const std::string &s : suitecore::units::unitSpellings(unitText(kind, index).toStdString()))
        spellings << QString::fromStdString(s);
    return spellings;
}

double parseNumber(const QString &text, bool *ok)
{
    // A decimal comma is a decimal point, whatever the locale; a text with both
    // marks, or with more than one, is grouped ("1.000,5") and not a number.
    QString t = text.trimmed();
    const qsizetype commas = t.count(','), points = t.count('.');
    // A single comma is always decimal, so "1,000" reads as 1, not as a thousand.
    bool good = commas + points <= 1;
    if (good && commas == 1)
        t.replace(',', '.');
    double v = 0;
    if (good)
        v = QLocale::c().toDouble(t, &good);
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

double readNumber(const QString &text) { return parseNumber(text, nullptr); }

double toSI(const QString &text, UnitKind kind, int index) { return readNumber(text) * unitFactor(kind, index); }

QString fromSI(double value, UnitKind kind, int index)
{
    // Six significant digits remain, so reading the text back can differ from value: 0.0123456789
    // m in mm becomes "12.3457".
    return QString::number(value / unitFactor(kind, index), 'g', 6);
}

QString schematicText(const QString &text, UnitKind kind, int index)
{
    // The index is clamped here as well because the comparisons below use it directly.
    index = clampIndex(kind, index);
    if (kind == FrequencyUnit)
        return text + unitText(kind, index);
    if (index == 3) // metres: the editor's default unit
        return text;
    // From inch on the value is converted to metres and written without a unit: "2" inch gives
    // "0.0508", and text that is no number gives "0". Index 5, mil, still keeps its typed text and
    // suffix.
    if (index >= 6) // units the circuit editor does not know
        return QString::number(toSI(text, kind, index), 'g', 6);
    return text + unitText(kind, index);
}

const char *const permittivityList[] = {
    "er",
    "9.8  alumina (Al2O3)", "3.8  fused silica", "3.38  RO4003", "2.2  RT/duroid 5880",
    "10.2  RT/duroid 6010LM", "2.94  CLTE-XT", "2.1  teflon (PTFE)", "4.0  PVC", "2.3  PE",
    "4.5  FR4", "3.04  epoxy resin", "6.6  beryllia (BeO)", "8.7  aluminum nitride (AlN)",
    "11.9  silicon", "12.9  GaAs", "12.4  InP", "6.6  silicon nitride (Si3N4)",
    "2.65  BCB passivation", "3.3  polyimide",
    nullptr,
};

const char *const lossTangentList[] = {
    "tand",
    "2e-4  aluminia (Al2O3) @ 10GHz", "1e-4  fused silica @ 10GHz", "2e-3  RO4003 @ 10GHz",
    "9e-4  RT/duroid 5880 @ 10GHz", "2.3e-3  RT/duroid 6010LM @ 10GHz", "1e-3  CLTE-XT @ 10GHz",
    "3e-4  teflon (PTFE) @ 3GHz", "5e-2  PVC @ 1MHz", "2e-4  PE @ 100MHz", "2e-2  FR4 @ 1GHz",
    "3e-4  beryllia @ 10GHz", "1e-3  aluminum nitride (AlN) @ 10GHz", "0.015  silicon @ 10GHz",
    "2e-3  GaAs @ 10GHz", "3e-4  InP @ 10GHz", "1e-4  silicon nitride (Si3N4) @ 1GHz",
    "1e-3  BCB passivation @ 1GHz", "6e-3  polyimide @ 1MHz",
    nullptr,
};

const char *const resistivityList[] = {
    "rho",
    "1.72e-8  copper", "2.4e-8  gold", "1.62e-8  silver", "12.4e-8  tin", "10.5e-8  platinum",
    "10.8e-8  palladium", "2.62e-8  aluminum", "6.9e-8  nickel", "3.9e-8  brass 66/34",
    "9.71e-8  iron", "6.0e-8  zinc",
    nullptr,
};

const char *const permeabilityList[] = {
    "murC",
    "0.999994  copper", "0.999966  gold", "1.000022  aluminum", "1.000265  platinum",
    "300  nickel", "5e3  iron", "100  C steel",
    nullptr,
};

QStringList materialEntries(const char *const table[])
{
    QStringList entries;
    // Starts after the key, so entry i of the result is table[i + 1]; the closing nullptr is what
    // ends the loop.
    for (int i = 1; table[i]; ++i)
        entries << QString::fromUtf8(table[i]);
    return entries;
}

// "2.2  RT/duroid 5880" gives "2.2"; an entry without a blank comes back whole.
QString materialValue(const QString &entry) { return entry.section(' ', 0, 0); }

} // namespace quantities
