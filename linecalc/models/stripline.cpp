/*
 * Presents a strip between two metal planes: three property rows give the strip thickness, the
 * substrate height and the distance to the top metal, and one dimension row gives the width. The
 * base calls readParameters() before each analysis, and synthesis changes the width alone. The
 * schematic export accepts a strip that lies close to the middle, because its substrate line
 * carries a height and a thickness but no separate top distance.
 */
#include "stripline.h"

#include <algorithm>
#include <cmath>

using std::log;
using std::pow;
using std::sqrt;

Stripline::Stripline(RowView *view) : TransmissionLine(view) {}

QString Stripline::pictureResource() const { return ":/pictures/stripline.png"; }

void Stripline::setupGui()
{
    view->setPictureTitle(tr("Stripline"));
    view->setPicture(pictureResource());

    setParameterRow(rows::property1, tr("T"), tr("Strip Thickness"), "20", true);
    setParameterRow(rows::property2, tr("H"), tr("Height of Substrate"), "1", true);
    setParameterRow(rows::property3, tr("h"), tr("Distance between Strip and Top Metal"), "0.5", true);
    setParameterRow(rows::dimension1, tr("W"), tr("Line Width"), "1", false);
    setParameterRow(rows::dimension2, QString(), QString(), QString(), false);
    setParameterRow(rows::dimension3, QString(), QString(), QString(), false);

    setSingleLineRfRows();

    setResultNames(tr("effective ") + QString::fromUtf8("\u03b5") + "<sub>r</sub>: ", tr("Conductor Losses: "),
                   tr("Dielectric Losses: "), tr("Single-Mode Range: "), QString(), QString());
}

void Stripline::readParameters()
{
    thickness = readSI(rows::property1);
    substrateHeight = readSI(rows::property2);
    topDistance = readSI(rows::property3);
    width = readSI(rows::dimension1);
}

bool Stripline::synthesize() { return synthesizeWidth(width, rows::dimension1); }

void Stripline::showExtraResults()
{
    view->setResultText(rows::extra1, "0 Hz ... " + formatWithPrefix(singleModeLimit()) + "Hz");
}

QString Stripline::createSchematic(bool withCircuit)
{
    readParameters();
    // The strip counts as centred while H differs from 2*h by no more than 1.2 times its
    // thickness. With T = 20 µm the limit is 24 µm: H = 1 mm with h = 0.5 mm passes, while h = 0.4
    // mm gives 0.2 mm and returns the message.
    if (1.2 * thickness < std::fabs(substrateHeight - 2.0 * topDistance))
        return tr("No Schematic for unsymmetric striplines available.\nPlease set H = 2*h");

    // Width and length come from the row texts with their selected units, not from the SI members.
    const QString line = QString("SLIN TL1 1 180 100 -26 25 0 \"Subst1\"1\"%1\"1\"%2\"1\"26.85\"0\n")
                             .arg(schematicText(rows::dimension1), schematicText(rows::length));
    return twoPortDocument(withCircuit, 80, 280, line + substrateLine(380, 120));
}

void Stripline::values(ValueList &out) const
{
    TransmissionLine::values(out);
    out.insert(out.end(), {{"width", width}, {"substrateHeight", substrateHeight}, {"topDistance", topDistance},
                           {"thickness", thickness}});
}

