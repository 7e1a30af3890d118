// Sweeps of one input row (frequency or a dimension) over a line model, and the
// S-parameters of the line section at each point, for the CLI and the plot view.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <complex>
#include <vector>

class RowView;
class TransmissionLine;

namespace linesweep {

struct Range {
    int row = -1;        // parameter row swept
    double from = 0, to = 0; // SI values
    int count = 0;       // number of points, at least 1
    bool logarithmic = false;
};

// The swept values in SI units: evenly spaced, or geometrically for a logarithmic sweep.
// Empty when the range cannot be swept (count < 1, a non-finite end, or a log sweep
// with ends of different sign or zero).
std::vector<double> points(const Range &range);

// Results of one point, SI units; losses in Np/m, conductor loss with the roughness factor.
struct Point {
    double value = 0;
    bool coupled = false;
    double frequency = 0, length = 0;
    // Single line: z0, epsEff, alphaC, alphaD, angle. Coupled: index 0 even, 1 odd.
    double z[2] = {0, 0}, epsEff[2] = {0, 0}, alphaC[2] = {0, 0}, alphaD[2] = {0, 0}, angle[2] = {0, 0};
};

// Runs the model's calculation pass at every point, writing each value into the row
// (in the row's current unit, at full precision); the row keeps its last value.
std::vector<Point> run(TransmissionLine &model, RowView &view, const Range &range);

// Result columns of a point: names with their units, and values in those units
// (impedances in ohms, losses in dB/m, angles in degrees).
QStringList columnNames(bool coupled);
std::vector<double> columnValues(const Point &p);

// CSV of a sweep: a header (the swept quantity, then the result columns) and one line
// per point, the swept value in SI units.
QString csv(const std::vector<Point> &sweep, const QString &sweptHeader);
// Header of the swept column: the row's command-line name ("f", "er", ..., or the shown
// name without markup) and its SI unit, the same in the window's export and the CLI.
QString sweptHeader(int row, const QString &shownName);

using Complex = std::complex<double>;

// S-parameters of a line section of impedance zc, loss alpha (Np/m) and electrical
// length theta (degrees) between two ports of reference impedance zref.
// Order: S11, S21, S12, S22.
std::array<Complex, 4> twoPort(double zc, double alpha, double length, double thetaDegrees, double zref);

// Four-port of a symmetric coupled pair from its even and odd modes. Ports: 1 line 1
// near end, 2 line 1 far end, 3 line 2 far end, 4 line 2 near end (the ports of the
// clipboard test circuit). Row-major S[i][j], i, j = 0..3.
std::array<std::array<Complex, 4>, 4> fourPort(const Point &p, double zref);

// Touchstone text (version 1, real and imaginary parts, reference zref) of a frequency sweep.
// Returns an empty string and sets error when the sweep is not over frequency.
QString touchstone(const std::vector<Point> &sweep, bool frequencySweep, double zref, QString *error);

} // namespace linesweep
