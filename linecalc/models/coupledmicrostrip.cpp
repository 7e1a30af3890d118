/*
 * Presents a pair of coupled microstrip lines. readParameters fills the SI members, synthesize
 * solves width and spacing together for the even and odd impedances, and the rows are then written
 * from those members. createSchematic takes its dimensions from the rows through schematicText, so
 * it shows what was last written there.
 */
#include "coupledmicrostrip.h"

#include <algorithm>
#include <cmath>

#include "physics/coupledsynthesis.h"
#include "microstrip.h"

using std::atan;
using std::exp;
using std::fabs;
using std::log;
using std::pow;
using std::sqrt;

CoupledMicrostrip::CoupledMicrostrip(RowView *view) : TransmissionLine(view) {}

QString CoupledMicrostrip::pictureResource() const { return ":/pictures/coupled-microstrip.png"; }

void CoupledMicrostrip::setupGui()
{
    view->setPictureTitle(tr("Coupled Microstrip Line"));
    view->setPicture(pictureResource());

    setParameterRow(rows::property1, tr("T"), tr("Strip Thickness"), "20", true);
    setParameterRow(rows::property2, tr("H"), tr("Height of Substrate"), "1", true);
    setParameterRow(rows::property3, QString(), QString(), QString(), false);
    setParameterRow(rows::dimension1, tr("W"), tr("Line Width"), "1", false);
    setParameterRow(rows::dimension2, tr("S"), tr("Spacing between the Lines"), "0.5", false);
    setParameterRow(rows::dimension3, QString(), QString(), QString(), false);

    setCoupledLineRfRows();

    setCoupledLineResultNames();
}

void CoupledMicrostrip::readParameters()
{
    thickness = readSI(rows::property1);
    substrateHeight = readSI(rows::property2);
    width = readSI(rows::dimension1);
    spacing = readSI(rows::dimension2);
}

bool CoupledMicrostrip::synthesize()
{
    const double ZEw = zEven, ZOw = zOdd;
    // The even impedance has to lie above the odd one. Equal values, or swapped ones such as 40
    // even and 60 odd, put 0 into both rows and end here with the members unchanged.
    if (ZEw - ZOw < 1e-8 || ZEw < 1e-8 || ZOw < 1e-8) {
        view->setParameterText(rows::dimension1, "0");
        view->setParameterText(rows::dimension2, "0");
        return false;
    }
    // The solver starts from the current dimensions, so an empty or zero one is raised to 1e-6 m
    // first.
    if (width < 1e-12)
        width = 1e-6;
    if (spacing < 1e-12)
        spacing = 1e-6;
    coupledsynthesis::solve(*this, width, spacing, ZEw, ZOw);
    writeSI(rows::dimension1, width);
    writeSI(rows::dimension2, spacing);
    return true;
}

// Without the circuit, bench and wires stay empty and the document holds just the substrate and
// the line.
QString CoupledMicrostrip::createSchematic(bool withCircuit)
{
    QString bench, wires;
    if (withCircuit) {
        bench = simulationLine(90, 330) +
                "Pac P1 1 100 110 -74 -26 0 \"1\"1\"50\"1\n"
             "Pac P2 1 310 110 18 -26 0 \"2\"1\"50\"1\n"
             "Pac P3 1 280 200 18 -26 0 \"3\"1\"50\"1\n"
             "Pac P4 1 140 200 -74 -26 0 \"4\"1\"50\"1\n"
             "GND * 1 100 140 0 0 0\n"
             "GND * 1 140 230 0 0 0\n"
             "GND * 1 310 140 0 0 0\n"
             "GND * 1 280 230 0 0 0\n";
        // Wires connect by coordinates. The line at 190,110 is reached at x 160 and 220 and y 80
        // and 140, so moving it means moving these ends as well. Ports 1 and 2 sit on the upper
        // strip, 4 and 3 on the lower.
        wires = "100 80 160 80\n140 140 140 170\n140 140 160 140\n220 80 310 80\n280 140 280 170\n220 140 280 140\n";
    }
    const QString line = QString("MCOUPLED MSTC1 1 190 110 -26 37 0 \"Subst1\"1\"%1\"1\"%2\"1\"%3\"1\n")
                             .arg(schematicText(rows::dimension1), schematicText(rows::length), schematicText(rows::dimension2));
    return schematicDocument(bench, substrateLine(420, 120) + line, wires);
}

void CoupledMicrostrip::values(ValueList &out) const
{
    TransmissionLine::values(out);
    out.insert(out.end(), {{"width", width}, {"spacing", spacing}, {"substrateHeight", substrateHeight},
                           {"thickness", thickness}});
}

