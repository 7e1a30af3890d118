#include "coplanar.h"

#include <algorithm>
#include <cmath>

#include "crosssectiontext.h"
#include "lineguards.h"

using namespace quantities;

Coplanar::Coplanar(bool withBackside, RowView *v) : TransmissionLine(v), hasBackside(withBackside) {}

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

void Coplanar::computeLine()
{
    const double W = width, G = gap, H = substrateHeight, T = thickness, er = epsR;
    const double k1 = W / (W + 2 * G);
    const double q1 = ellipticKRatio(k1);
    const double b = 0.7853981633974483 / H;
    double q3, q;
    if (!hasBackside) {
        const double k3 = std::sinh(b * W) / std::sinh(b * (W + 2 * G));
        q3 = ellipticKRatio(k3);
        q = q3 * 0.5 / q1;
    } else {
        const double k3 = std::tanh(b * W) / std::tanh(b * (W + 2 * G));
        q3 = ellipticKRatio(k3);
        q = q3 / (q3 + q1);
    }
    const double eq = 1 + q * (er - 1);

    // Dispersion towards the substrate's permittivity above the TE cut-off of the substrate.
    const double p = std::log(W / H);
    const double u = 0.54 - 0.64 * p + 0.015 * p * p;
    const double v = 0.43 - 0.86 * p + 0.54 * p * p;
    const double a = std::exp(u * std::log(W / G) + v);
    const double fTE = 74948114.5 / (std::sqrt(er - 1) * H);
    const double F = std::pow(fTE / frequency, 1.8);
    double s = std::sqrt(eq) + (std::sqrt(er) - std::sqrt(eq)) / (a * F + 1);

    const double D = T / G;
    double Z, E;
    if (!hasBackside) {
        Z = 94.18257836739626 / (s * q1);
        E = er * 0.1 / (5 * G / (G + H) + 3.2 * D) + 1;
    } else {
        Z = 188.36515673479252 / (s * (q1 + q3));
        E = 0.8 / ((35 / er) * std::sqrt(H / (G * er)) * D + H / (H + G)) + 1;
    }

    z0 = Z / (E * 0.0055 * Z * D + 1);
    const double sUncorrected = s;
    s = s - s * 0.16 * D / (q1 + 0.16 * D);
    // Thick metal moves field into the air, but never below an all-air line.
    if (sUncorrected >= 1 && s < 1)
        s = 1;
    epsEff = s;

    const double A = tanD * phys::pi * frequency / phys::c0;
    if (er > 1)
        alphaD = A * er * (s * s - 1) / (s * (er - 1));
    else
        alphaD = A * q;
}

void Coplanar::analyze()
{
    const double T = thickness, W = width, G = gap, H = substrateHeight;
    double delta = 0.025 * T;
    if (delta < 1e-20)
        delta = 5e-7;

    width = W + delta;
    thickness = T + delta;
    gap = G - delta;
    substrateHeight = hasBackside ? H - delta : H - delta / 2;
    computeLine();
    const double zPerturbed = z0;

    width = W;
    thickness = T;
    gap = G;
    substrateHeight = H;
    computeLine();
    const double Z = z0;
    const double s = epsEff;

    alphaC = conductorSurfaceResistance(T) / (delta * phys::eta0) * s * (Z - zPerturbed) / Z;
    angle = s * length * 360 * frequency / phys::c0;
    epsEff = s * s;
    if (!std::isfinite(z0)) {
        angle = 0;
        z0 = 0;
        epsEff = epsR;
        alphaC = alphaD = 0;
    }
    alphaC = lineguards::finiteOrZero(alphaC);
    alphaD = lineguards::finiteOrZero(alphaD);
    angle = lineguards::finiteOrZero(angle);
}

bool Coplanar::synthesize()
{
    const double Zw = z0;
    if (width < 1e-12)
        width = 1e-6;
    if (gap < 1e-12)
        gap = 1e-6;
    double &X = view->isChoiceChecked(rows::dimension1) ? width : gap;

    bool converged = false;
    for (int i = 0; i < 101; ++i) {
        analyze();
        if (std::fabs(Zw - z0) < 1e-5) {
            converged = i < 100;
            break;
        }
        const double Z1 = z0;
        const double dX = 0.001 * X;
        X += dX;
        analyze();
        const double Z2 = z0;
        const double step = (Zw - Z2) / ((Z1 - Z2) / dX);
        if (step < -0.5 * X)
            X = 1.5 * X;
        else if (step > 0.5 * X)
            X = 0.5 * X;
        else
            X = X - step;
        if (!std::isfinite(X) || X <= 0) // a flat or undefined slope must not leave an unusable dimension
            X = 1e-6;
    }
    writeSI(rows::dimension1, width);
    writeSI(rows::dimension2, gap);
    return converged;
}

void Coplanar::showExtraResults()
{
    const double d = std::max(width + 2 * gap, substrateHeight);
    const double fmax = phys::c0 / (std::sqrt(epsR) * 4 * d);
    view->setResultText(rows::extra1, "0 Hz ... " + lineguards::frequencyText(fmax));
}

QString Coplanar::createSchematic(bool withCircuit)
{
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

namespace cs = crosssectiontext;

QString Coplanar::crossSection(double widen, QString *error) const
{
    const double W = width, G = gap, H = substrateHeight, T = thickness;
    if (!cs::positive({W, G, H}) || T < 0) {
        *error = cs::badGeometry();
        return QString();
    }
    const double open = cs::planarSpan(H, W + 2 * G, widen), X = W / 2 + G + open;
    return cs::planar({epsR, tanD, rho}, H, T, {{-X, -W / 2 - G, "gnd"}, {-W / 2, W / 2, "signal"}, {W / 2 + G, X, "gnd"}},
                      hasBackside, X, open, std::min({W, G, H}));
}
