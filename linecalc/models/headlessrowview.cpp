/*
 * Keeps the input, RF and result rows of a line calculator in plain arrays, so that a model can be
 * run without widgets. The constructor fills in the defaults; afterwards a model names, shows and
 * hides rows through the setters and reads texts and unit indices back. The accessors test the row
 * first: a write to an unknown row is dropped, and a read gives an empty text, false or -1.
 */
#include "headlessrowview.h"

using namespace quantities;

HeadlessRowView::HeadlessRowView()
{
    const int um = 0, mm = 1;
    parameters[rows::frequency].text = "1";
    parameters[rows::frequency].unit = defaultUnitIndex(FrequencyUnit);
    parameters[rows::frequency].name = "Frequency";
    // The first material in each list is the default, so these four lists must not be empty:
    // first() needs an element.
    parameters[rows::permittivity].text = materialValue(materialEntries(permittivityList).first());
    parameters[rows::lossTangent].text = materialValue(materialEntries(lossTangentList).first());
    parameters[rows::resistivity].text = materialValue(materialEntries(resistivityList).first());
    parameters[rows::permeability].text = materialValue(materialEntries(permeabilityList).first());
    parameters[rows::permittivity].name = QString::fromUtf8("\u03b5<sub>r</sub>");
    parameters[rows::lossTangent].name = QString::fromUtf8("tan \u03b4");
    parameters[rows::resistivity].name = "Resistivity";
    parameters[rows::permeability].name = QString::fromUtf8("Conductor \u03bc<sub>r</sub>");
    parameters[rows::roughness].name = "Roughness";
    parameters[rows::roughness].text = "0.1";
    parameters[rows::roughness].unit = um;
    parameters[rows::property1].unit = um;
    parameters[rows::property2].unit = mm;
    parameters[rows::property3].unit = mm;
    // This relies on the dimension rows and the length being numbered consecutively; the range
    // includes the length, while the choice flag below stops at dimension3.
    for (int r = rows::dimension1; r <= rows::length; ++r)
        parameters[r].unit = mm;
    for (int r = rows::dimension1; r <= rows::dimension3; ++r)
        parameters[r].hasChoice = true;
    parameters[rows::length].name = "L";
    parameters[rows::length].text = "100";
    parameters[9].nameVisible = parameters[9].fieldVisible = parameters[9].unitVisible = false;
    results[rows::skinDepth].name = "Skin Depth: ";
}

void HeadlessRowView::setParameterName(int row, const QString &name, const QString &toolTip)
{
    if (auto *p = param(row)) {
        p->name = name;
        p->toolTip = toolTip;
    }
}

void HeadlessRowView::setParameterNameVisible(int row, bool visible)
{
    if (auto *p = param(row))
        p->nameVisible = visible;
}

QString HeadlessRowView::parameterName(int row) const
{
    const auto *p = param(row);
    return p ? p->name : QString();
}

QString HeadlessRowView::parameterText(int row) const
{
    const auto *p = param(row);
    return p ? p->text : QString();
}

void HeadlessRowView::setParameterText(int row, const QString &text)
{
    if (auto *p = param(row))
        p->text = text;
}

void HeadlessRowView::setParameterFieldVisible(int row, bool visible)
{
    if (auto *p = param(row))
        p->fieldVisible = visible;
}

// The result -1 stands for an unknown row as well as for a row whose stored unit is negative, so
// check it before using it as an index.
int HeadlessRowView::unitIndex(int row) const
{
    const auto *p = param(row);
    return p ? p->unit : -1;
}

void HeadlessRowView::setUnitIndex(int row, int index)
{
    auto *p = param(row);
    // A negative stored unit marks a row without a unit selector, and this test keeps it that way.
    // An index outside the row's own kind of unit leaves the old unit in place.
    if (p && p->unit >= 0 && index >= 0 && index < unitCount(rows::unitKind(row)))
        p->unit = index;
}

void HeadlessRowView::setUnitVisible(int row, bool visible)
{
    if (auto *p = param(row); p && p->unit >= 0)
        p->unitVisible = visible;
}

void HeadlessRowView::setChoiceVisible(int row, bool visible)
{
    if (auto *p = param(row); p && p->hasChoice)
        p->choiceVisible = visible;
}

bool HeadlessRowView::isChoiceChecked(int row) const
{
    const auto *p = param(row);
    return p && p->hasChoice && p->choiceChecked;
}

void HeadlessRowView::setChoiceChecked(int row, bool checked)
{
    auto *p = param(row);
    if (!p || !p->hasChoice)
        return;
    // The choice buttons are radio buttons of one group.
    if (checked)
        for (int r = rows::dimension1; r <= rows::dimension3; ++r)
            parameters[r].choiceChecked = false;
    // Checking dimension2 clears all three flags and then sets its own. Unchecking changes this
    // row alone, so the group can end up with no row checked.
    p->choiceChecked = checked;
}

void HeadlessRowView::setRfRow(int row, const QString &name, const QString &toolTip, const QString &unit)
{
    if (row < 0 || row >= rows::rfCount)
        return;
    RfRow &r = rf[row];
    // Only a null name hides the row; an empty but non-null one still shows it. Hiding keeps the
    // old name, tooltip, unit and text.
    r.visible = !name.isNull();
    if (r.visible) {
        r.name = name;
        r.toolTip = toolTip;
        r.unit = unit;
    }
}

bool HeadlessRowView::isRfVisible(int row) const { return row >= 0 && row < rows::rfCount && rf[row].visible; }

// The text is returned for a hidden row too; ask isRfVisible() when that matters.
QString HeadlessRowView::rfText(int row) const
{
    return row >= 0 && row < rows::rfCount ? rf[row].text : QString();
}

void HeadlessRowView::setRfText(int row, const QString &text)
{
    if (row >= 0 && row < rows::rfCount)
        rf[row].text = text;
}

void HeadlessRowView::setResultName(int row, const QString &name)
{
    if (row < 0 || row >= rows::resultCount)
        return;
    // As with the RF rows, a null name hides the result and leaves its last name and text stored.
    results[row].visible = !name.isNull();
    if (results[row].visible)
        results[row].name = name;
}

void HeadlessRowView::setResultText(int row, const QString &text)
{
    if (row >= 0 && row < rows::resultCount)
        results[row].text = text;
}
