/*
 * Presents a pair of coupled coplanar lines, with or without a metal backside. Three dimensions
 * are read into SI members, but only two targets exist, the even and the odd impedance, so
 * synthesize needs one of width and gap to be given. It checks the targets and that given
 * dimension first, then solves and writes all three rows from the members.
 */
#include "coupledcoplanar.h"

#include <algorithm>
#include <cmath>

#include "physics/lineguards.h"

using namespace quantities;

CoupledCoplanar::CoupledCoplanar(bool withBackside, RowView *v) : TransmissionLine(v), physics::CoupledCoplanar(withBackside) {}

QString CoupledCoplanar::pictureResource() const
{
    return hasBackside ? QStringLiteral(":/pictures/coupled-coplanar-backside.png")
                       : QStringLiteral(":/pictures/coupled-coplanar.png");
}

void CoupledCoplanar::setupGui()
{
    view->setPictureTitle(hasBackside ? tr("Coupled Coplanar Waveguide with Backside")
                                      : tr("Coupled Coplanar Waveguide"));
    view->setPicture(pictureResource());
    setParameterRow(rows::property1, "T", tr("Thickness of Metallisation"), "20", true);
    setParameterRow(rows::property2, "H", tr("Height of Substrate"), "1", true);
    setParameterRow(rows::property3, QString(), QString(), QString(), false);
    setParameterRow(rows::dimension1, "W", tr("Width of Inner Conductor"), "1", true);
    setParameterRow(rows::dimension2, "G", tr("Gap between Line and Ground Plane"), "0.5", true);
    setParameterRow(rows::dimension3, "S", tr("Spacing between the two Lines"), "0.5", false);
    setCoupledLineRfRows();
    setCoupledLineResultNames();
}

void CoupledCoplanar::readParameters()
{
    thickness = readSI(rows::property1);
    substrateHeight = readSI(rows::property2);
    width = readSI(rows::dimension1);
    gap = readSI(rows::dimension2);
    spacing = readSI(rows::dimension3);
}

bool CoupledCoplanar::synthesize()
{
    const double Zwe = zEven, Zwo = zOdd;
    const bool onWidth = view->isChoiceChecked(rows::dimension1);
    // With the choice on the width, the gap is the given dimension and must be positive; otherwise
    // it is the width.
    const double fixedDim = onWidth ? gap : width;
    // The comparisons are negated so that a NaN is refused too, since any comparison with NaN is
    // false. The even impedance must exceed the odd one: 60 and 40 ohms pass, 50 and 50 do not.
    if (!(Zwe - Zwo >= 1e-8) || !(Zwe >= 1e-8) || !(Zwo >= 1e-8) || !(fixedDim >= 1e-12)) {
        // A refusal puts 0 into all three rows, the given dimension included, but leaves the
        // members width, gap and spacing as they were.
        view->setParameterText(rows::dimension1, "0");
        view->setParameterText(rows::dimension2, "0");
        view->setParameterText(rows::dimension3, "0");
        return false;
    }
    synthesizePair(*this, onWidth, Zwe, Zwo);
    writeSI(rows::dimension1, width);
    writeSI(rows::dimension2, gap);
    writeSI(rows::dimension3, spacing);
    return true;
}

void CoupledCoplanar::values(ValueList &out) const
{
    TransmissionLine::values(out);
    out.insert(out.end(), {{"thickness", thickness}, {"substrateHeight", substrateHeight}, {"width", width},
                           {"gap", gap}, {"spacing", spacing}});
}

