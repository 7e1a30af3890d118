/*
 * Labels the shared rows for a slot in a metallised substrate, loads them into the physics members
 * in SI units and passes the slot width to the base's width search. The base drives the order:
 * calculate() reads the common rows first, then calls readParameters(), analyses, and reaches
 * showExtraResults() through showResults().
 */
#include "slotline.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

using namespace quantities;

Slotline::Slotline(RowView *v) : TransmissionLine(v) {}

void Slotline::setupGui()
{
    view->setPictureTitle(tr("Slotline"));
    view->setPicture(pictureResource());
    setParameterRow(rows::property1, "T", tr("Thickness of Metallisation"), "20", true);
    setParameterRow(rows::property2, "H", tr("Height of Substrate"), "1", true);
    setParameterRow(rows::property3, QString(), QString(), QString(), false);
    setParameterRow(rows::dimension1, "S", tr("Slot Width"), "0.2", false);
    setParameterRow(rows::dimension2, QString(), QString(), QString(), false);
    setParameterRow(rows::dimension3, QString(), QString(), QString(), false);
    setSingleLineRfRows();
    setResultNames(tr("effective ") + QString::fromUtf8("\u03b5<sub>r</sub>: "), tr("Conductor Losses: "),
                   tr("Dielectric Losses: "), tr("Single-Mode Range: "), tr("Type of wave: "), QString());
}

void Slotline::readParameters()
{
    thickness = readSI(rows::property1);
    substrateHeight = readSI(rows::property2);
    slotWidth = readSI(rows::dimension1);
}

bool Slotline::synthesize()
{
    // The width handed to the search is at least 0.1 mm: a slot of 0.05 mm enters as 0.1 mm, one
    // of 0.2 mm unchanged. If the pass fails, runSynthesis() reads the rows again, which undoes
    // this change of the member.
    if (slotWidth < 1e-4)
        slotWidth = 1e-4;
    return synthesizeWidth(slotWidth, rows::dimension1);
}

void Slotline::showExtraResults()
{
    view->setResultText(rows::extra1, "0 Hz ... " + frequencyText(singleModeLimit()));
    view->setResultText(rows::extra2, tr("quasi-TE (no TEM mode)"));
}

void Slotline::values(ValueList &out) const
{
    TransmissionLine::values(out);
    out.insert(out.end(), {{"thickness", thickness}, {"substrateHeight", substrateHeight}, {"slotWidth", slotWidth}});
}
