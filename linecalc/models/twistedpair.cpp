/*
 * Presents two insulated wires by their twists per metre, the permittivity around them and two
 * diameters. Reading and analysing follow the base's order, while synthesis differs from the
 * fixed-width types: the choice button decides which diameter is varied. The schematic takes
 * lengths from the rows and the other numbers from the members.
 */
#include "twistedpair.h"

#include <cmath>

#include "physics/lineguards.h"

using namespace quantities;

TwistedPair::TwistedPair(RowView *v) : TransmissionLine(v) {}

void TwistedPair::setupGui()
{
    view->setPictureTitle(tr("Twisted Pair Cable"));
    view->setPicture(pictureResource());
    setParameterRow(rows::property1, tr("Twists"), tr("Number of Twists per Meter"), "0", false);
    setParameterRow(rows::property2, QString::fromUtf8("\u03b5<sub>r,env</sub>"), tr("Relative Permittivity of Environment"), "1",
                    false);
    setParameterRow(rows::property3, QString(), QString(), QString(), false);
    setParameterRow(rows::dimension1, "d<sub>in</sub>", tr("Inner Diameter (conductor)"), "1", true);
    setParameterRow(rows::dimension2, "d<sub>out</sub>", tr("Outer Diameter (insulator)"), "1.5", true);
    setParameterRow(rows::dimension3, QString(), QString(), QString(), false);
    setSingleLineRfRows();
    setResultNames(tr("effective ") + QString::fromUtf8("\u03b5<sub>r</sub>: "), tr("Conductor Losses: "),
                   tr("Dielectric Losses: "), QString(), QString(), QString());
}

void TwistedPair::readParameters()
{
    // Both property rows hold plain numbers for this type, so they are read directly and not
    // through a unit.
    twists = readNumber(view->parameterText(rows::property1));
    epsREnv = readNumber(view->parameterText(rows::property2));
    dIn = readSI(rows::dimension1);
    dOut = readSI(rows::dimension2);
}

bool TwistedPair::synthesize()
{
    const bool onInner = view->isChoiceChecked(rows::dimension1);
    // On failure no row is written. The base then records a refusal and reads the rows again,
    // which discards whatever the search left in the diameters.
    if (!synthesizeDiameter(*this, onInner, z0))
        return false;
    // Writing just the varied diameter leaves the text and digits of the other row untouched.
    writeSI(onInner ? rows::dimension1 : rows::dimension2, onInner ? dIn : dOut);
    return true;
}

QString TwistedPair::createSchematic(bool withCircuit)
{
    // The permittivity, twists and loss values come from the members, so calculate() must have run
    // for the present rows.
    const QString line = QString("TWIST TL1 1 180 110 -26 16 0 \"%1\"1\"%2\"1\"%3\"1\"%4\"0\"%5\"0\"%6\"0\"%7\"0\"%8\"0\"26.85\"0\n")
             .arg(schematicText(rows::dimension1), schematicText(rows::dimension2), schematicText(rows::length), QString::number(twists, 'g', 6),
                  QString::number(epsR, 'g', 6), QString::number(muR, 'g', 6), QString::number(rho, 'g', 6),
                  QString::number(tanD, 'g', 6));
    return twoPortDocument(withCircuit, 90, 280, line, "GND * 1 150 120 0 0 0\nGND * 1 210 120 0 0 0\n");
}

void TwistedPair::values(ValueList &out) const
{
    TransmissionLine::values(out);
    out.insert(out.end(), {{"dIn", dIn}, {"dOut", dOut}, {"twists", twists}, {"epsREnv", epsREnv}});
}

