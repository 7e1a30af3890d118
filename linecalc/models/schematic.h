// The schematic document of the clipboard, in the circuit editor's text format: the
// frame, the two-port S-parameter bench and the substrate line. The presenters fill
// in their component lines and the texts of their rows.
#pragma once

#include <QString>

namespace schematic {

// Header, components (bench lines first, then the line's own), wires.
QString document(const QString &bench, const QString &components, const QString &wires);

// S-parameter sweep at (x, y) over two decades around the frequency f as typed, in its unit.
QString simulationLine(int x, int y, double f, const QString &unit);

// The two-port document: with the test circuit, the simulation line, the two ports with
// their grounds (plus extraBench lines) and the port wires; without it the components only.
QString twoPort(bool withCircuit, const QString &simulation, const QString &components,
                const QString &extraBench = QString());

// Substrate line: permittivity, height, thickness, loss tangent, resistivity, roughness.
QString substrate(int x, int y, double epsR, const QString &height, const QString &thickness, double tanD,
                  double rho, const QString &roughness);

} // namespace schematic
