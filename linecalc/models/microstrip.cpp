/*
 * Connects the microstrip calculation to the rows of the view. setupGui() labels the rows,
 * readParameters() copies the dimensions in SI units into the physics members, and
 * showExtraResults() adds the radiation loss and the single-mode range. The schematic takes its
 * dimensions from the row texts instead of the members.
 */
#include "microstrip.h"

#include <algorithm>
#include <cmath>

using std::log;

Microstrip::Microstrip(RowView *view) : TransmissionLine(view) {}

QString Microstrip::pictureResource() const { return ":/pictures/microstrip.png"; }

void Microstrip::setupGui()
{
    view->setPictureTitle(tr("Microstrip Line"));
    view->setPicture(pictureResource());

    setParameterRow(rows::property1, tr("T"), tr("Strip Thickness"), "20", true);
    setParameterRow(rows::property2, tr("H"), tr("Height of Substrate"), "1", true);
    setParameterRow(rows::property3, QString(), QString(), QString(), false);
    setParameterRow(rows::dimension1, tr("W"), tr("Line Width"), "1", false);
    setParameterRow(rows::dimension2, QString(), QString(), QString(), false);
    setParameterRow(rows::dimension3, QString(), QString(), QString(), false);

    setSingleLineRfRows();

    setResultNames(tr("effective ") + QString::fromUtf8("\u03b5") + "<sub>r</sub>: ", tr("Conductor Losses: "),
                   tr("Dielectric Losses: "), tr("Radiation Losses: "), tr("Single-Mode Range: "), QString());
}

void Microstrip::readParameters()
{
    thickness = readSI(rows::property1);
    substrateHeight = readSI(rows::property2);
    width = readSI(rows::dimension1);
}

bool Microstrip::synthesize() { return synthesizeWidth(width, rows::dimension1); }

void Microstrip::showExtraResults()
{
    view->setResultText(rows::extra1, lossText(radiationLossDb()));
    // With zero thickness and a conductor that is not perfect, the conductor loss text is replaced
    // by one with a note. The factor 20 / ln(10) turns nepers into decibels, and the length makes
    // it the loss of the whole line.
    if (!(thickness > 0) && rho >= 1e-30)
        view->setResultText(rows::conductorLoss, lossText(alphaC * roughnessFactor() * 20.0 / log(10.0) * length) +
                                                      tr(" (T = 0: thickness not modelled)"));
    view->setResultText(rows::extra2, "0 Hz ... " + formatWithPrefix(singleModeLimit()) + "Hz");
}

QString Microstrip::createSchematic(bool withCircuit)
{
    // The first placeholder takes the width and the second the length; the substrate's own line is
    // appended before the document is built.
    const QString line = QString("MLIN MS1 1 180 100 -26 15 0 \"Subst1\"1\"%1\"1\"%2\"1\n")
                             .arg(schematicText(rows::dimension1), schematicText(rows::length));
    return twoPortDocument(withCircuit, 90, 280, line + substrateLine(380, 130));
}

void Microstrip::values(ValueList &out) const
{
    // The common values go in first, and the microstrip's own are appended behind them.
    TransmissionLine::values(out);
    out.insert(out.end(), {{"width", width}, {"substrateHeight", substrateHeight}, {"thickness", thickness},
                           {"epsEffStatic", epsEffStatic}});
}

