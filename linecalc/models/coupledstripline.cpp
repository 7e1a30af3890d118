/*
 * Presents a pair of coupled striplines. Besides thickness and substrate height it reads the
 * distance from the strip to the top metal, which the formulas take as a separate input.
 * synthesize adjusts width and spacing in the members and then writes them to the rows, from which
 * createSchematic takes its texts.
 */
#include "coupledstripline.h"

#include <cmath>

#include "physics/coupledsynthesis.h"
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

bool CoupledStripline::synthesize()
{
    const double ZEw = zEven, ZOw = zOdd;
    // A pair needs an even impedance above the odd one. At 50 and 50 ohms the difference is 0, so
    // both rows get 0 and no solve is tried.
    if (ZEw - ZOw < 1e-8) {
        view->setParameterText(rows::dimension1, "0");
        view->setParameterText(rows::dimension2, "0");
        return false;
    }
    // The current width and spacing are handed over as they were read, and the rows below are
    // written from the same two members afterwards.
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
        // The wire ends must meet the pins of the line at 190,110, here at y 100 and 120, closer
        // together than for the microstrip pair. Each port's upper end lies 30 above its centre
        // and its ground 30 below: port 3 at y 220 is wired at 190 and grounded at 250.
        wires = "100 100 160 100\n140 120 140 170\n140 120 160 120\n220 100 320 100\n280 120 280 190\n220 120 280 120\n";
    }
    // The order is width, length, spacing, so the length stands between the two cross-section
    // dimensions.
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

