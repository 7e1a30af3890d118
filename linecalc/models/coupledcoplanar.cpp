#include "coupledcoplanar.h"

#include <algorithm>
#include <cmath>

#include "crosssectiontext.h"
#include "lineguards.h"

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

// Damped update of one dimension: never more than halved or increased by half.
static double limitedStep(double value, double step)
{
    if (!std::isfinite(step)) // a singular Jacobian gives no direction; keep the value
        return value;
    if (step < -0.5 * value)
        return 1.5 * value;
    if (step > 0.5 * value)
        return 0.5 * value;
    return value - step;
}

bool CoupledCoplanar::synthesize()
{
    const double Zwe = zEven, Zwo = zOdd;
    const bool onWidth = view->isChoiceChecked(rows::dimension1);
    const double fixedDim = onWidth ? gap : width;
    if (!(Zwe - Zwo >= 1e-8) || !(Zwe >= 1e-8) || !(Zwo >= 1e-8) || !(fixedDim >= 1e-12)) {
        view->setParameterText(rows::dimension1, "0");
        view->setParameterText(rows::dimension2, "0");
        view->setParameterText(rows::dimension3, "0");
        return false;
    }
    if (width < 1e-12)
        width = 1e-6;
    if (gap < 1e-12)
        gap = 1e-6;
    if (spacing < 1e-12)
        spacing = 1e-6;
    double &X = onWidth ? width : gap;
    double &S = spacing;

    for (int i = 0; i < 101; ++i) {
        analyze();
        const double dE = zEven - Zwe, dO = zOdd - Zwo;
        if (std::sqrt(dE * dE + dO * dO) < 1e-5)
            break;
        const double S0 = S, X0 = X;
        S = 1.001 * S0;
        analyze();
        const double a1 = zEven - Zwe - dE, b1 = zOdd - Zwo - dO;
        S = S0;
        X = 1.001 * X0;
        analyze();
        const double a2 = zEven - Zwe - dE, b2 = zOdd - Zwo - dO;
        X = X0;
        const double h = 0.001 / (b2 * a1 - a2 * b1);
        const double stepX = h * (dO * a1 - dE * b1) * X0;
        const double stepS = h * (dE * b2 - a2 * dO) * S0;
        X = limitedStep(X0, stepX);
        S = limitedStep(S0, stepS);
    }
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

namespace cs = crosssectiontext;
