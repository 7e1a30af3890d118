/*
 * Connects the coaxial line formulas to the input rows and to the schematic text. readParameters
 * turns the row texts into muRIns, dIn and dOut, and synthesize relies on those members being
 * filled before it solves one diameter for the impedance z0. The solved diameter stays in its
 * member as well as going to its row, so values() reports the same number that the row was written
 * from.
 */
#include "coaxialcable.h"

#include <cmath>

using namespace quantities;

CoaxialCable::CoaxialCable(RowView *v) : TransmissionLine(v) {}

void CoaxialCable::setupGui()
{
    view->setPictureTitle(tr("Coaxial Cable"));
    view->setPicture(pictureResource());
    setParameterRow(rows::property1, QString::fromUtf8("\u00b5<sub>r</sub>"), tr("Relative Permeability of Insulator"), "1", false);
    setParameterRow(rows::property2, QString(), QString(), QString(), false);
    setParameterRow(rows::property3, QString(), QString(), QString(), false);
    setParameterRow(rows::dimension1, "d<sub>in</sub>", tr("Inner Diameter (conductor)"), "1", true);
    setParameterRow(rows::dimension2, "d<sub>out</sub>", tr("Outer Diameter (insulator)"), "1.5", true);
    setParameterRow(rows::dimension3, QString(), QString(), QString(), false);
    setSingleLineRfRows();
    setResultNames(tr("effective ") + QString::fromUtf8("\u03b5<sub>r</sub>: "), tr("Conductor Losses: "),
                   tr("Dielectric Losses: "), tr("Single-Mode Range: "), QString(), QString());
}

void CoaxialCable::readParameters()
{
    muRIns = readNumber(view->parameterText(rows::property1));
    dIn = readSI(rows::dimension1);
    dOut = readSI(rows::dimension2);
}

bool CoaxialCable::synthesize()
{
    // The checked choice selects the unknown. With it on dimension1, dIn is solved and its row
    // rewritten, while the row of dOut is left alone.
    const bool inner = view->isChoiceChecked(rows::dimension1);
    // A failed solve returns before either write, so the rows keep their text.
    if (!synthesizeDiameter(*this, inner, z0))
        return false;
    if (inner)
        writeSI(rows::dimension1, dIn);
    else
        writeSI(rows::dimension2, dOut);
    return true;
}

void CoaxialCable::showExtraResults()
{
    view->setResultText(rows::extra1, "0 Hz ... " + frequencyText(singleModeLimit()));
}

// The outer diameter (dimension2) goes into the component line ahead of the inner one
// (dimension1), the reverse of the row order.
QString CoaxialCable::createSchematic(bool withCircuit)
{
    // One arg() call, so that a field's text is never scanned for further placeholders.
    const QString line = QString("COAX TL1 1 180 100 -26 15 0 \"%1\"1\"%2\"0\"%3\"0\"%4\"1\"%5\"1\"%6\"1\"%7\"0\"26.85\"0\n")
             .arg(QString::number(epsR, 'g', 6), QString::number(rho, 'g', 6), QString::number(muRIns, 'g', 6),
                  schematicText(rows::dimension2), schematicText(rows::dimension1), schematicText(rows::length), QString::number(tanD, 'g', 6));
    return twoPortDocument(withCircuit, 90, 280, line);
}

void CoaxialCable::values(ValueList &out) const
{
    TransmissionLine::values(out);
    out.insert(out.end(), {{"dIn", dIn}, {"dOut", dOut}, {"muRIns", muRIns}});
}

