#include "twistedpair.h"

#include <cmath>

#include "crosssectiontext.h"
#include "lineguards.h"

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
    twists = readNumber(view->parameterText(rows::property1));
    epsREnv = readNumber(view->parameterText(rows::property2));
    dIn = readSI(rows::dimension1);
    dOut = readSI(rows::dimension2);
}

bool TwistedPair::synthesize()
{
    const double Zw = z0;
    const bool onInner = view->isChoiceChecked(rows::dimension1);
    // The diameter that stays must be usable, or no geometry can be found from it.
    const double fixedDim = onInner ? dOut : dIn;
    if (!(fixedDim > 0) || !std::isfinite(fixedDim))
        return false;

    // Start from the closed form at the last effective permittivity; the twist makes that depend
    // on dOut, hence the iteration. An overflowing start is skipped.
    const double r = std::cosh(std::sqrt(epsEff) * z0 / phys::eta0 * phys::pi);
    double &x = onInner ? dIn : dOut;
    // Keep the conductor inside its insulation, moving only the member being synthesized.
    auto keepValid = [&] {
        if (onInner && dIn > 0.9999 * dOut)
            dIn = 0.9999 * dOut;
        if (!onInner && dOut < 1.0001 * dIn)
            dOut = 1.0001 * dIn;
    };
    if (std::isfinite(r)) {
        if (onInner)
            dIn = dOut / r;
        else
            dOut = r * dIn;
    }
    keepValid();

    for (int i = 0; i < 101; ++i) {
        analyze();
        if (std::fabs(Zw - z0) < 1e-5)
            break;
        const double Z1 = z0;
        const double delta = onInner ? -0.001 * x : 0.001 * x;
        x += delta;
        analyze();
        const double step = (Zw - z0) / ((Z1 - z0) / delta);
        if (step < -0.5 * x)
            x = 1.5 * x;
        else if (step > 0.5 * x)
            x = 0.5 * x;
        else if (std::isfinite(step))
            x = x - step;
        keepValid();
    }
    writeSI(onInner ? 10 : 11, x);
    return true;
}

QString TwistedPair::createSchematic(bool withCircuit)
{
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

namespace cs = crosssectiontext;
