#include "rectwaveguide.h"

#include <algorithm>
#include <cmath>

#include "lineguards.h"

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

void RectWaveguide::analyze()
{
    const double k = std::sqrt(epsR * muRIns) * (frequency * 6.283185307179586) / phys::c0;
    const double gamma2 = k * k - 9.869604401089358 / (wgA * wgA);
    // At or below the H10 cut-off, and for any input that makes gamma2 undefined, nothing propagates.
    if (!(gamma2 > 0) || !std::isfinite(gamma2)) {
        zF = alphaC = alphaD = epsEff = angle = z0 = 0;
        return;
    }
    const double beta = std::sqrt(gamma2);
    const double q = (phys::pi / wgA) / k;
    // Wave impedance of the filling; for air it is eta0.
    const double eta = phys::eta0 * std::sqrt(muRIns / epsR);
    const double cutoffFactor = 1 - q * q; // 1 - (fc/f)^2
    // Shown as (beta/k0)^2, so that the guide wavelength is lambda0/sqrt(epsEff) as for
    // every other line; 1 - (fc/f)^2 alone ignored the filling.
    epsEff = epsR * muRIns * cutoffFactor;
    z0 = std::sqrt((muRIns / epsR) / cutoffFactor) * 753.4606269391701 * wgB / wgA;
    // omega*mu/beta, written with the wave number of the filling.
    zF = k * eta / beta;
    angle = length * 57.29577951308232 * beta;
    alphaC = lineguards::surfaceResistance(rho, skinDepth) / (wgB * eta) * (1 + 2 * (wgB / wgA) * q * q)
             / std::sqrt(cutoffFactor);
    alphaD = k * 0.5 * k * tanD / beta;
    if (!std::isfinite(z0) || !std::isfinite(zF)) {
        zF = epsEff = angle = z0 = 0;
    }
    alphaC = lineguards::finiteOrZero(alphaC);
    alphaD = lineguards::finiteOrZero(alphaD);
    angle = lineguards::finiteOrZero(angle);
}

bool RectWaveguide::synthesize()
{
    // epsEff = epsR muR (1 - (fc/f)^2) of the last analysis.
    const double r = std::sqrt(epsEff) / muRIns * (z0 * 0.5 / phys::eta0);
    // Below cut-off (epsEff = 0) or for a zero impedance no ratio b/a exists; keep the guide as it is.
    if (!std::isfinite(r) || r <= 0)
        return false;
    if (view->isChoiceChecked(rows::dimension1)) {
        wgA = wgB / r;
        writeSI(rows::dimension1, wgA);
    } else {
        wgB = r * wgA;
        writeSI(rows::dimension2, wgB);
    }
    return true;
}

void RectWaveguide::showExtraResults()
{
    view->setResultText(4, QString::number(zF, 'g', 6) + " " + QString::fromUtf8("\u03a9"));
    const double v = 149896229.0 / std::sqrt(muRIns * epsR);
    const double f10 = v / wgA;
    const double upper = (1 / wgB > 2 / wgA) ? 2 * v / wgA : v / wgB;
    view->setResultText(5, lineguards::frequencyText(f10) + " ... " + lineguards::frequencyText(upper));
}

void RectWaveguide::values(ValueList &out) const
{
    TransmissionLine::values(out);
    out.insert(out.end(), {{"wgA", wgA}, {"wgB", wgB}, {"muRIns", muRIns}, {"zF", zF}});
}
