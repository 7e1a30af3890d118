#include "arbitraryline.h"

#include <cmath>

ArbitraryLine::ArbitraryLine(RowView *v) : TransmissionLine(v)
{
    z0 = 1.0;
}

ArbitraryLine::~ArbitraryLine() = default;

QString ArbitraryLine::pictureResource() const
{
    return ":/pictures/arbitrary.png";
}

void ArbitraryLine::setupGui()
{
    view->setScene(&boundingRect, &polygons);
    view->setPicture(QString());
    view->setPictureTitle(tr("Arbitrary Cross Section"));

    for (int row : {6, 10, 11, 12})
        setParameterRow(row, QString(), QString(), QString(), false);

    const QString ohm = QString::fromUtf8("\u03a9");
    const QString eps = QString::fromUtf8("\u03b5");
    if (isDifferential) {
        setRfRow(0, tr("Z_even = 2*Z_common"), tr("Characteristic Impedance of Even Mode"), ohm);
        setRfRow(1, tr("Z_odd = Z_diff / 2"), tr("Characteristic Impedance of Odd Mode"), ohm);
        setRfRow(2, tr("Angle even"), tr("Electrical Length of Even Mode"), tr("degree"));
        setRfRow(3, tr("Angle odd"), tr("Electrical Length of Odd Mode"), tr("degree"));
        setResultNames(eps + "_r,eff,even: ", eps + "_r,eff,odd: ", tr("Conductor Losses even: "),
                       tr("Conductor Losses odd: "), tr("Dielectric Losses even: "), tr("Dielectric Losses odd: "));
    } else {
        setRfRow(0, tr("Z0"), tr("Characteristic Impedance"), ohm);
        setRfRow(1, tr("Angle"), tr("Electrical Length"), tr("degree"));
        setRfRow(2, QString(), QString(), QString());
        setRfRow(3, QString(), QString(), QString());
        setResultNames(tr("effective ") + eps + "<sub>r</sub>: ", tr("Conductor Losses: "),
                       tr("Dielectric Losses: "), tr("Capacitance: "), tr("Inductance: "), QString());
    }

    // The conductor permeability is not a parameter of this model.
    muR = 1;
    view->setParameterText(rows::permeability, "1");
}

void ArbitraryLine::analyze()
{
    const double a = std::sqrt(frequency * phys::pi * muR * 1.2566370614e-6);
    const double k = 360.0 * frequency / 299792458.0 * length;
    if (isDifferential) {
        angleEven = std::sqrt(epsEffEven) * k;
        angleOdd = std::sqrt(epsEffOdd) * k;
        alphaDEven = frequency * lossFactorDEven;
        alphaDOdd = frequency * lossFactorD;
        alphaCEven = lossFactorCEven * a / zEven;
        alphaCOdd = lossFactorC * a / zOdd;
    } else {
        angle = std::sqrt(epsEff) * k;
        alphaD = frequency * lossFactorD;
        alphaC = lossFactorC * a / z0;
    }
}

void ArbitraryLine::showExtraResults()
{
    if (isCoupled())
        return;
    const double ct = capacitance * 8.854187817e-12 * length;
    view->setResultText(4, QString::number(ct * 1e12, 'g', 6) + " pF");
    view->setResultText(5, QString::number(z0 * z0 * ct * 1e9, 'g', 6) + " nH");
}

QString ArbitraryLine::createSchematic(bool withCircuit)
{
    QString s = "<Brevanta Schematic 6.0>\n<Components>\n";
    if (withCircuit) {
        s += frequencySweep(".SP SP1 1 90 280 0 9 0 \"log\"1\"%1 %2\"1\"%3 %4\"1\"201\"1\"no\"0\"1\"0\"2\"0\n");
        s += "Pac P1 1 90 150 -74 -26 0 \"1\"1\"50\"1\n"
             "Pac P2 1 270 150 18 -26 0 \"2\"1\"50\"1\n"
             "GND * 1 90 180 0 0 0\n"
             "GND * 1 270 180 0 0 0\n";
    }
    const double impedance = quantities::readNumber(view->rfText(0));
    const double metres = readSI(rows::length);
    const double dBPerMetre = (alphaC + alphaD) * 20.0 / std::log(10.0);
    s += QString("TLIN TL1 1 180 100 -26 20 0 \"%1\"1\"%2\"1\"%3 dB\"1\n")
             .arg(impedance, 0, 'g', 6)
             .arg(metres, 0, 'g', 6)
             .arg(dBPerMetre, 0, 'g', 6);
    s += "</Components>\n<Wires>\n";
    if (withCircuit)
        s += "90 100 150 100\n90 100 90 120\n210 100 270 100\n270 100 270 120\n";
    s += "</Wires>\n";
    return s;
}

void ArbitraryLine::values(ValueList &out) const
{
    TransmissionLine::values(out);
    out.insert(out.end(), {{"capacitance", capacitance * 8.854187817e-12},
                           {"unknownCount", double(unknownCount)},
                           {"unitFactor", unitFactor},
                           {"elementSize", elementSize * unitFactor}});
    if (!isCoupled()) {
        const double inductance = z0 * z0 * capacitance * 8.854187817e-12;
        out.insert(out.end(), {{"inductance", inductance}});
    }
}
