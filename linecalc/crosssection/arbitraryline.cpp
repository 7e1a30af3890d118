/*
 * Connects a boundary element solution of a drawn cross section to the rows, results and schematic
 * of a transmission line window. The isDifferential flag selects the row set in setupGui and which
 * impedances and angles solve writes. A successful solve stores the electrical state in members
 * shared with the base classes; the extra results, the value list and the schematic are then
 * derived from that state, so they describe the last successful solution.
 */
#include "arbitraryline.h"
#include "bemsolver.h"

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

    for (int row : {rows::property1, rows::dimension1, rows::dimension2, rows::dimension3})
        setParameterRow(row, QString(), QString(), QString(), false);

    const QString eps = QString::fromUtf8("\u03b5");
    if (isDifferential) {
        setCoupledLineRfRows();
        setCoupledLineResultNames();
    } else {
        setSingleLineRfRows();
        setResultNames(tr("effective ") + eps + "<sub>r</sub>: ", tr("Conductor Losses: "),
                       tr("Dielectric Losses: "), tr("Capacitance: "), tr("Inductance: "), QString());
    }

    // The conductor permeability is not a parameter of this model.
    muR = 1;
}

void ArbitraryLine::readParameters()
{
    // The materials come from the definition. The shared rows hold the values of
    // the other line types and are neither used nor overwritten here.
    useDefinitionMaterials();
}


void ArbitraryLine::showExtraResults()
{
    if (isCoupled())
        return;
    // The member capacitance is relative to the vacuum permittivity, so this product gives farads
    // for the whole length.
    const double ct = capacitance * 8.854187817e-12 * length;
    view->setResultText(rows::extra1, QString::number(ct * 1e12, 'g', 6) + " pF");
    // From Z0 = sqrt(L/C), L = Z0² C: 50 ohms with 1 pF gives 2500 * 1e-12 H, shown as 2.5 nH.
    view->setResultText(rows::extra2, QString::number(z0 * z0 * ct * 1e9, 'g', 6) + " nH");
}

QString ArbitraryLine::createSchematic(bool withCircuit)
{
    const double impedance = quantities::readNumber(view->rfText(rows::z0));
    const double metres = readSI(rows::length);
    // Converts nepers to decibels, 8.686 dB each: 0.1 Np/m in total becomes 0.8686 dB/m.
    const double dBPerMetre = (alphaC + alphaD) * 20.0 / std::log(10.0);
    const QString line = QString("TLIN TL1 1 180 100 -26 20 0 \"%1\"1\"%2\"1\"%3 dB\"1\n")
                             .arg(QString::number(impedance, 'g', 6), QString::number(metres, 'g', 6),
                                  QString::number(dBPerMetre, 'g', 6));
    return twoPortDocument(withCircuit, 90, 280, line);
}

void ArbitraryLine::values(ValueList &out) const
{
    TransmissionLine::values(out);
    out.insert(out.end(), {{"capacitance", capacitance * 8.854187817e-12},
                           {"unknownCount", double(solver.unknownCount)},
                           {"unitFactor", unitFactor},
                           {"elementSize", elementSize * unitFactor}});
    if (!isCoupled()) {
        // Per metre, unlike showExtraResults, which multiplies by the length.
        const double inductance = z0 * z0 * capacitance * 8.854187817e-12;
        out.insert(out.end(), {{"inductance", inductance}});
    }
}




double ArbitraryLine::solve()
{
    const bem::Result r = solveSystem();
    // Stored before the check, so the message survives the early return and a later success
    // replaces it.
    calculationError = r.error;
    if (!r.ok)
        return 0; // the previous results stay

    length = readSI(rows::length);
    frequency = readSI(rows::frequency);
    // Needs the frequency read just above. For rho = 1.72e-8 ohm metres, muR = 1 and 1 GHz this
    // gives about 2.1e-6 m.
    skinDepth = std::sqrt(rho / (frequency * phys::pi * muR * 1.2566370614e-6));
    applySolution(r);
    if (isDifferential) {
        analyze();
        view->setRfText(rows::zEven, QString::number(zEven, 'g', 6));
        view->setRfText(rows::zOdd, QString::number(zOdd, 'g', 6));
        view->setRfText(rows::angleEven, QString::number(angleEven, 'g', 6));
        view->setRfText(rows::angleOdd, QString::number(angleOdd, 'g', 6));
    } else {
        analyze();
        view->setRfText(rows::z0, QString::number(z0, 'g', 6));
        view->setRfText(rows::angle, QString::number(angle, 'g', 6));
    }
    showResults();
    return r.border;
}
