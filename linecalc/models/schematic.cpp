/*
 * Assembles the schematic as plain text. The caller builds component lines, with simulationLine
 * and substrate among them, and twoPort puts the bench around them and hands everything to
 * document for the frame. Pieces are joined without separators, so each line must bring its own
 * newline.
 */
#include "schematic.h"

namespace schematic {

QString document(const QString &bench, const QString &components, const QString &wires)
{
    return "<Brevanta Schematic 6.0>\n<Components>\n" + bench + components + "</Components>\n<Wires>\n" + wires +
           "</Wires>\n";
}

QString simulationLine(int x, int y, double f, const QString &unit)
{
    // For f = 2 in GHz the sweep runs from 0.2 GHz to 20 GHz.
    return QString(".SP SP1 1 %1 %2 0 9 0 \"log\"1\"%3 %4\"1\"%5 %6\"1\"201\"1\"no\"0\"1\"0\"2\"0\n")
        .arg(QString::number(x), QString::number(y), QString::number(f * 0.1, 'g', 6), unit,
             QString::number(f * 10, 'g', 6), unit);
}

QString twoPort(bool withCircuit, const QString &simulation, const QString &components, const QString &extraBench)
{
    // Without the circuit, simulation and extraBench are dropped too.
    if (!withCircuit)
        return document(QString(), components, QString());
    const QString bench = simulation +
                          "Pac P1 1 90 150 -74 -26 0 \"1\"1\"50\"1\n"
                          "Pac P2 1 270 150 18 -26 0 \"2\"1\"50\"1\n"
                          "GND * 1 90 180 0 0 0\n"
                          "GND * 1 270 180 0 0 0\n" +
                          extraBench;
    // The wires leave a gap at y = 100 between x = 150 and x = 210, where the components'
    // connections have to lie.
    return document(bench, components, "90 100 150 100\n90 100 90 120\n210 100 270 100\n270 100 270 120\n");
}

QString substrate(int x, int y, double epsR, const QString &height, const QString &thickness, double tanD,
                  double rho, const QString &roughness)
{
    // One arg call replaces all markers in a single pass, so a % inside a row text is not
    // substituted again.
    return QString("SUBST Subst1 1 %1 %2 -30 24 0 \"%3\"1\"%4\"1\"%5\"1\"%6\"1\"%7\"1\"%8\"1\n")
        .arg(QString::number(x), QString::number(y), QString::number(epsR, 'g', 6), height, thickness,
             QString::number(tanD, 'g', 6), QString::number(rho, 'g', 6), roughness);
}

} // namespace schematic
