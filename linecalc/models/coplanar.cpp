/*
 * Presents a coplanar waveguide, with or without metal under the substrate, in one class.
 * hasBackside switches the title, the picture and one substrate field of the schematic, while rows
 * and reading are the same for both kinds. Lengths are held in SI units between readSI and
 * writeSI. synthesize changes width or gap in place, so the rows and a later values() agree.
 */
#include "coplanar.h"

#include <algorithm>
#include <cmath>

using namespace quantities;

Coplanar::Coplanar(bool withBackside, RowView *v) : TransmissionLine(v), physics::Coplanar(withBackside) {}

QString Coplanar::pictureResource() const
{
    return hasBackside ? QStringLiteral(":/pictures/coplanar-backside.png") : QStringLiteral(":/pictures/coplanar.png");
}

void Coplanar::setupGui()
{
    view->setPictureTitle(hasBackside ? tr("Coplanar Waveguide with Backside") : tr("Coplanar Waveguide"));
    view->setPicture(pictureResource());
    setParameterRow(rows::property1, "T", tr("Thickness of Metallisation"), "20", true);
    setParameterRow(rows::property2, "H", tr("Height of Substrate"), "1", true);
    setParameterRow(rows::property3, QString(), QString(), QString(), false);
    setParameterRow(rows::dimension1, "W", tr("Width of Inner Conductor"), "1", true);
    setParameterRow(rows::dimension2, "G", tr("Gap between Inner Conductor and Ground Planes"), "0.5", true);
    setParameterRow(rows::dimension3, QString(), QString(), QString(), false);
    setSingleLineRfRows();
    setResultNames(tr("effective ") + QString::fromUtf8("\u03b5<sub>r</sub>: "), tr("Conductor Losses: "),
                   tr("Dielectric Losses: "), tr("Single-Mode Range: "), QString(), QString());
}

void Coplanar::readParameters()
{
    thickness = readSI(rows::property1);
    substrateHeight = readSI(rows::property2);
    width = readSI(rows::dimension1);
    gap = readSI(rows::dimension2);
}

bool Coplanar::synthesize()
{
    const double Zw = z0;
    // The solver gets a positive starting value: a width of 0 becomes 1e-6 m, that is 1 um. The
    // same holds for the gap, even when it is the dimension being held.
    if (width < 1e-12)
        width = 1e-6;
    if (gap < 1e-12)
        gap = 1e-6;
    // X is a reference, so the solver's changes land directly in width or gap and no copy back is
    // needed.
    double &X = view->isChoiceChecked(rows::dimension1) ? width : gap;
    const bool converged = synthesis::width(*this, X, Zw);
    // Both rows are written whether or not the solve converged, because the held dimension may
    // have been raised to 1e-6 above. The caller learns of a failure from the return value alone.
    writeSI(rows::dimension1, width);
    writeSI(rows::dimension2, gap);
    return converged;
}

void Coplanar::showExtraResults()
{
    view->setResultText(rows::extra1, "0 Hz ... " + frequencyText(singleModeLimit()));
}

QString Coplanar::createSchematic(bool withCircuit)
{
    // The name Subst1 in this line must match the SUBST line appended below, which carries the
    // material data.
    QString s = QString("CLIN TL1 1 180 100 -26 25 0 \"Subst1\"1\"%1\"1\"%2\"1\"%3\"1\"26.85\"0\n")
             .arg(schematicText(rows::dimension1), schematicText(rows::dimension2), schematicText(rows::length));
    s += QString("SUBST Subst1 1 380 120 -30 24 0 \"%1\"1\"%2\"1\"%3\"1\"%4\"1\"%5\"1\"%6\"1\"%7\"1\n")
             .arg(QString::number(epsR, 'g', 6), schematicText(rows::property2), schematicText(rows::property1), QString::number(tanD, 'g', 6),
                  QString::number(rho, 'g', 6), schematicText(rows::roughness), hasBackside ? QString("Metal") : QString("Air"));
    return twoPortDocument(withCircuit, 90, 300, s);
}

void Coplanar::values(ValueList &out) const
{
    TransmissionLine::values(out);
    out.insert(out.end(), {{"thickness", thickness}, {"substrateHeight", substrateHeight}, {"width", width},
                           {"gap", gap}});
}

