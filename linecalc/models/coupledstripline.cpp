#include "coupledstripline.h"

#include <cmath>

#include "coupledsynthesis.h"
#include "crosssectiontext.h"
#include "stripline.h"

using std::exp;
using std::log;
using std::sqrt;
using std::tanh;

CoupledStripline::CoupledStripline(RowView *view) : TransmissionLine(view) {}

QString CoupledStripline::pictureResource() const { return ":/pictures/coupled-stripline.png"; }

void CoupledStripline::setupGui()
{
    view->setPictureTitle(tr("Coupled Stripline Line"));
    view->setPicture(pictureResource());

    setParameterRow(rows::property1, tr("T"), tr("Strip Thickness"), "20", true);
    setParameterRow(rows::property2, tr("H"), tr("Height of Substrate"), "1", true);
    setParameterRow(rows::property3, tr("h"), tr("Distance between Strip and Top Metal"), "0.5", true);
    setParameterRow(rows::dimension1, tr("W"), tr("Line Width"), "1", false);
    setParameterRow(rows::dimension2, tr("S"), tr("Spacing between the Lines"), "0.5", false);
    setParameterRow(rows::dimension3, QString(), QString(), QString(), false);

    setCoupledLineRfRows();

    setCoupledLineResultNames();
}

void CoupledStripline::readParameters()
{
    thickness = readSI(rows::property1);
    substrateHeight = readSI(rows::property2);
    topDistance = readSI(rows::property3);
    width = readSI(rows::dimension1);
    spacing = readSI(rows::dimension2);
}

void CoupledStripline::centredPair(double W, double S, double T, double b, double er, double &Ze, double &Zo,
                                   double farWeight)
{
    const double Zq = 94.18257836739626 / sqrt(er);
    const double eta = phys::eta0 / sqrt(er); // wave impedance of the medium

    // zero thickness, by conformal mapping
    const double k1 = tanh(phys::pi * W / (2.0 * b));
    const double x = phys::pi * (W + S) / (2.0 * b);
    const double ke = k1 * tanh(x);
    const double ko = k1 * (1.0 + 2.0 / (exp(2.0 * x) - 1.0));
    const double Ze0 = Zq / ellipticKRatio(ke);
    const double Zo0 = Zq / ellipticKRatio(ko);
    const double Zinf = Zq / ellipticKRatio(k1);

    // thickness: single thick strip and the fringing capacitance C'f(T/b)/ε = E/π
    const double Zt = Stripline::centredImpedance(W, T, b, er);
    const double D0 = 2.0 * log(2.0);
    double E = D0;
    if (T > 1e-20) {
        const double m = 1.0 / (1.0 - T / b);
        E = 2.0 * m * log(m + 1.0) - (m - 1.0) * log(m * m - 1.0);
    }

    Ze = 1.0 / (1.0 / Zt - (E / D0) * (1.0 / Zinf - 1.0 / Ze0));
    const double farOdd = 1.0 / Zt - (E / D0) * (1.0 / Zinf - 1.0 / Zo0);
    const double w = farWeight >= 0 ? farWeight : oddFarWeight(S, T);
    if (w >= 1.0) {
        Zo = 1.0 / farOdd;
        return;
    }
    // Close spacing: the thin-strip odd mode plus the thickness change of the
    // single strip, less the fringing change of the facing edges, plus the
    // parallel-plate field between the facing edges (T over S/2 to the odd-mode midplane).
    const double closeOdd = 1.0 / Zo0 + (1.0 / Zt - 1.0 / Zinf) - 2.0 / (phys::pi * eta) * (E - D0) + 2.0 * T / (eta * S);
    Zo = 1.0 / ((1.0 - w) * closeOdd + w * farOdd);
}

double CoupledStripline::oddFarWeight(double S, double T)
{
    // The two odd-mode forms differ by a few percent at S = 5T. A hard switch there made
    // Zodd jump; between 4T and 5T the admittances are blended (smoothstep) instead.
    if (5.0 * T <= S)
        return 1.0;
    const double u = S / T - 4.0;
    return u <= 0 ? 0.0 : u * u * (3.0 - 2.0 * u);
}

void CoupledStripline::analyze()
{
    const double W = width, S = spacing, H = substrateHeight, h = topDistance, T = thickness, er = epsR;
    epsEffEven = epsEffOdd = er;

    // Wheeler's incremental inductance: every metal surface recedes by δ/2.
    const double d = T >= 1e-20 ? 0.02 * T : 1e-4 * W;
    auto parallel = [](double a, double b) { return 2.0 / (1.0 / a + 1.0 / b); };
    double Ze1, Zo1, Ze2, Zo2, Ze3, Zo3, Ze4, Zo4;
    // The receded strips use the odd-mode form of the actual ones: the loss is the change
    // of one formula, never the step between two (that made a tenfold spike near S = 5T).
    const double wOdd = oddFarWeight(S, T);
    centredPair(W - d, S + d, T - d, 2.0 * h + T + d, er, Ze1, Zo1, wOdd);
    centredPair(W - d, S + d, T - d, 2.0 * (H - h) - T + d, er, Ze2, Zo2, wOdd);
    const double ZeR = parallel(Ze1, Ze2), ZoR = parallel(Zo1, Zo2);

    centredPair(W, S, T, 2.0 * h + T, er, Ze3, Zo3, wOdd);
    centredPair(W, S, T, 2.0 * (H - h) - T, er, Ze4, Zo4, wOdd);
    zEven = parallel(Ze3, Ze4);
    zOdd = parallel(Zo3, Zo4);

    const double q = conductorSurfaceResistance(T) * sqrt(er) / (d * phys::eta0);
    alphaCEven = (ZeR - zEven) * q / zEven;
    alphaCOdd = (ZoR - zOdd) * q / zOdd;

    alphaDEven = alphaDOdd = frequency * phys::piOverC0 * tanD * sqrt(er);
    angleEven = angleOdd = sqrt(er) * length * 360.0 * frequency / phys::c0;

    // A mode without a finite impedance shows zeros (a zero width gives an infinite one).
    if (!std::isfinite(zEven)) {
        angleEven = 0;
        zEven = 0;
        alphaCEven = alphaDEven = 0;
    }
    if (!std::isfinite(zOdd)) {
        angleOdd = 0;
        zOdd = 0;
        alphaCOdd = alphaDOdd = 0;
    }
}

bool CoupledStripline::synthesize()
{
    const double ZEw = zEven, ZOw = zOdd;
    if (ZEw - ZOw < 1e-8) {
        view->setParameterText(rows::dimension1, "0");
        view->setParameterText(rows::dimension2, "0");
        return false;
    }
    coupledsynthesis::solve(*this, width, spacing, ZEw, ZOw);
    writeSI(rows::dimension1, width);
    writeSI(rows::dimension2, spacing);
    return true;
}

QString CoupledStripline::createSchematic(bool withCircuit)
{
    QString bench, wires;
    if (withCircuit) {
        bench = simulationLine(90, 330) +
                "Pac P1 1 100 130 -74 -26 0 \"1\"1\"50\"1\n"
             "Pac P2 1 320 130 18 -26 0 \"2\"1\"50\"1\n"
             "Pac P3 1 280 220 18 -26 0 \"3\"1\"50\"1\n"
             "Pac P4 1 140 200 -74 -26 0 \"4\"1\"50\"1\n"
             "GND * 1 100 160 0 0 0\n"
             "GND * 1 140 230 0 0 0\n"
             "GND * 1 320 160 0 0 0\n"
             "GND * 1 280 250 0 0 0\n";
        wires = "100 100 160 100\n140 120 140 170\n140 120 160 120\n220 100 320 100\n280 120 280 190\n220 120 280 120\n";
    }
    const QString line = QString("SCOUPLED SL1 1 190 110 -26 37 0 \"Subst1\"1\"%1\"1\"%2\"1\"%3\"1\"26.85\"0\n")
                             .arg(schematicText(rows::dimension1), schematicText(rows::length), schematicText(rows::dimension2));
    return schematicDocument(bench, substrateLine(430, 120) + line, wires);
}

void CoupledStripline::values(ValueList &out) const
{
    TransmissionLine::values(out);
    out.insert(out.end(), {{"width", width}, {"spacing", spacing}, {"substrateHeight", substrateHeight},
                           {"topDistance", topDistance}, {"thickness", thickness}});
}

namespace cs = crosssectiontext;

QString CoupledStripline::crossSection(double widen, QString *error) const
{
    const double W = width, S = spacing, H = substrateHeight, h = topDistance, T = thickness;
    const double y0 = H - h - T;
    if (!cs::positive({W, S, H, h}) || T < 0 || !(y0 > 0)) {
        *error = cs::badGeometry();
        return QString();
    }
    const double X = S / 2 + W + 5 * H * widen;
    return cs::embedded({epsR, tanD, rho}, H, y0, T, {{-S / 2 - W, -S / 2, "negSignal"}, {S / 2, S / 2 + W, "posSignal"}},
                        X, std::min({W, S, h, y0}));
}
