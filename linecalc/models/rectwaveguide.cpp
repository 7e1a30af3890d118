#include "rectwaveguide.h"

#include <algorithm>
#include <cmath>

using namespace quantities;

RectWaveguide::RectWaveguide(RowView *v) : TransmissionLine(v) {}

void RectWaveguide::setupGui()
{
    view->setPictureTitle(tr("Rectangular Waveguide"));
    view->setPicture(pictureResource());
    setParameterRow(rows::property1, QString::fromUtf8("\u00b5<sub>r</sub>"), tr("Relative Permeability of Insulator"), "1", false);
    setParameterRow(rows::property2, QString(), QString(), QString(), false);
    setParameterRow(rows::property3, QString(), QString(), QString(), false);
    setParameterRow(rows::dimension1, "a", tr("Width of Waveguide"), "5", true);
    setParameterRow(rows::dimension2, "b", tr("Height of Waveguide"), "2", true);
    setParameterRow(rows::dimension3, QString(), QString(), QString(), false);
    setSingleLineRfRows();
    setResultNames(tr("effective ") + QString::fromUtf8("\u03b5<sub>r</sub>: "), tr("Conductor Losses: "),
                   tr("Dielectric Losses: "), tr("ZF(H10) = Ey / Hx: "), tr("Single-Mode Range: "), QString());
}

void RectWaveguide::readParameters()
{
    muRIns = readNumber(view->parameterText(rows::property1));
    wgA = readSI(rows::dimension1);
    wgB = readSI(rows::dimension2);
    if (wgB > wgA) // a is the broad side, whichever row holds it
        std::swap(wgA, wgB);
}

bool RectWaveguide::synthesize()
{
    const double target = z0;
    if (view->isChoiceChecked(rows::dimension1)) {
        // The first dimension row for the second one as typed.
        const double other = readSI(rows::dimension2);
        const double a = sideFor(*this, other, target);
        if (!std::isfinite(a) || a <= 0)
            return false;
        writeSI(rows::dimension1, a);
        // The members keep full precision; the row shows six digits.
        wgA = std::max(a, other);
        wgB = std::min(a, other);
        return true;
    }
    const double r = narrowSideRatio(*this, z0);
    // Below cut-off (epsEff = 0) or for a zero impedance no ratio b/a exists; keep the guide as it is.
    if (!std::isfinite(r) || r <= 0)
        return false;
    wgB = r * wgA;
    writeSI(rows::dimension2, wgB);
    return true;
}

QString RectWaveguide::resultMessage() const
{
    if (!belowCutoff())
        return QString();
    return tr("below cut-off (f_c = %1)").arg(frequencyText(cutoffFrequency()));
}

void RectWaveguide::showExtraResults()
{
    view->setResultText(rows::extra1, QString::number(zF, 'g', 6) + " " + QString::fromUtf8("\u03a9"));
    // Nothing propagates: no permittivity, loss or wave impedance to show.
    if (const QString message = resultMessage(); !message.isEmpty())
        for (int r = rows::epsEff; r <= rows::extra1; ++r)
            view->setResultText(r, message);
    view->setResultText(rows::extra2,
                        frequencyText(singleModeLow()) + " ... " + frequencyText(singleModeHigh()));
}

void RectWaveguide::values(ValueList &out) const
{
    TransmissionLine::values(out);
    out.insert(out.end(), {{"wgA", wgA}, {"wgB", wgB}, {"muRIns", muRIns}, {"zF", zF}});
    // Below cut-off the line quantities do not exist (the zeros are no values).
    if (belowCutoff())
        for (auto &[name, value] : out)
            if (name == "z0" || name == "epsEff" || name == "alphaC" || name == "alphaD" || name == "angle" ||
                name == "zF")
                value = std::nan("");
}
