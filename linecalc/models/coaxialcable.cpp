#include "coaxialcable.h"

#include <cmath>

#include "crosssectiontext.h"
#include "lineguards.h"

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

void CoaxialCable::analyze()
{
    epsEff = epsR;
    const bool valid = dIn > 0 && epsR > 0 && dIn < dOut;
    if (valid)
        z0 = std::sqrt(muRIns / epsR) * std::log(dOut / dIn) * phys::eta0Over2Pi;
    else
        z0 = 0;
    // rho / skinDepth is 0/0 for a perfect conductor; an invalid geometry has no loss to show either.
    const double Rs = lineguards::surfaceResistance(rho, skinDepth);
    alphaC = valid ? std::sqrt(epsR) * (1 / dIn + 1 / dOut) / std::log(dOut / dIn) * Rs / phys::eta0 : 0.0;
    alphaC = lineguards::finiteOrZero(alphaC);
    alphaD = std::sqrt(epsEff) * frequency * phys::piOverC0 * tanD;
    angle = std::sqrt(muRIns * epsR) * length * 360 * frequency / phys::c0;
    if (!std::isfinite(z0)) {
        z0 = 0;
        angle = 0;
    }
    alphaD = lineguards::finiteOrZero(alphaD);
    angle = lineguards::finiteOrZero(angle);
}

bool CoaxialCable::synthesize()
{
    double r = 1;
    if (muRIns >= 0.001)
        r = std::exp(std::sqrt(epsR / muRIns) * (z0 / phys::eta0 * 6.283185307179586));
    // A ratio that overflows or is undefined would leave a zero or infinite diameter.
    if (!std::isfinite(r) || r <= 0)
        return false;
    if (view->isChoiceChecked(rows::dimension1)) {
        dIn = dOut / r;
        writeSI(rows::dimension1, dIn);
    } else {
        dOut = r * dIn;
        writeSI(rows::dimension2, dOut);
    }
    return true;
}

void CoaxialCable::showExtraResults()
{
    const double fmax = phys::c0 / std::sqrt(muRIns * epsR) / (dIn + dOut) / 1.5707963267948966;
    view->setResultText(rows::extra1, "0 Hz ... " + lineguards::frequencyText(fmax));
}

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

namespace cs = crosssectiontext;

QString CoaxialCable::crossSection(double, QString *error) const { return cs::coax({epsR, tanD, rho}, dIn, dOut, error); }
