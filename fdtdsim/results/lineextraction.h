#pragma once
// The uniform line seen by a line port: from the voltages at three equally
// spaced planes and the currents at the two planes half-way between them,
// the line's characteristic impedance, its propagation constant and the two
// travelling waves, per frequency.
//
// Positions u run along the port's direction (away from the feed, into the
// structure); the planes lie at u = -d, 0, +d (voltages V[0..2]) and at
// u = -d/2, +d/2 (currents I[0..1], positive along +u). On a uniform line
//   V(u) = a e^(-gamma u) + b e^(gamma u),  I(u) = (a e^(-gamma u) - b e^(gamma u)) / Z0,
// so V[0] + V[2] = 2 cosh(gamma d) V[1] and V[2] - V[0] = -2 sinh(gamma d/2) Z0 (I[0] + I[1]).
// Both relations also hold exactly for the grid's discrete line, which is
// why the half-step current planes are used rather than interpolated ones.
#include <complex>
#include <cstddef>
#include <string>
#include <vector>

using Complex = std::complex<double>;

struct LineSample {
    Complex v[3];  // voltages at u = -d, 0, +d
    Complex i[2];  // currents at u = -d/2, +d/2
};

struct LineMeasurement {
    Complex z0;        // characteristic impedance of the forward wave, ohms
    Complex gamma;     // alpha + j beta, 1/m, beta > 0 for the forward wave
    Complex forward;   // a at the centre plane u = 0, volts
    Complex backward;  // b at the centre plane
    // How far the five probe values are from one forward/backward pair on
    // one uniform line: |I - I_fit| / |I| of the two currents (the voltages
    // and the current sum are fitted exactly, so only this is left over).
    double residual = 0.0;
};

// One frequency; d > 0 is the voltage-plane spacing in metres. The probe
// spacing must stay below half a wavelength (beta d < pi). Degenerate probe
// values (no voltage at the centre, no current) give not-a-number results.
LineMeasurement measureLine(const LineSample& sample, double d);

// Every frequency of the spectra v[0..2] and i[0..1] (one value each).
std::vector<LineMeasurement> measureLine(const std::vector<Complex> (&v)[3], const std::vector<Complex> (&i)[2],
                                         double d);

struct LineWaves {
    Complex forward;
    Complex backward;
};

// The waves at a plane s metres further along +u: a e^(-gamma s), b e^(gamma s).
LineWaves shiftWaves(LineWaves waves, Complex gamma, double s);

// Voltage and current at a plane from its waves on a line of impedance z0.
struct LineVI {
    Complex v;
    Complex i;
};
LineVI voltageCurrent(LineWaves waves, Complex z0);

// Pseudo-waves to the reference impedance zRef (a resistance, or the
// measured Z0): a = k (V + zRef I), b = k (V - zRef I) with
// k = sqrt(Re zRef) / (2 |zRef|); for a real zRef the usual power waves.
LineWaves renormaliseWaves(LineVI vi, Complex zRef);

// Checks printed after a run with line ports.
struct LineChecks {
    double z0Min = 0.0, z0Max = 0.0;  // |Z0| over the band, ohms
    double z0Spread = 0.0;            // (max - min) / mean of |Z0|
    double residual = 0.0;            // worst probe residual over the band
    double residualAt = 0.0;          // Hz
    std::size_t skipped = 0;          // frequencies with a value that is not finite
};
LineChecks checkLine(const std::vector<double>& frequencies, const std::vector<LineMeasurement>& m);

// Above this residual the probes do not see one uniform line (evanescent
// fields of the feed, or a discontinuity, reach them).
constexpr double kLineResidualLimit = 0.03;

// The report of port n: one "Line port" line, and a "WARNING:" line when
// the residual exceeds the limit (to go to standard error).
struct LineReport {
    std::string info;
    std::string warning;  // empty when the probes agree
};
LineReport formatLineChecks(int port, const LineChecks& checks);
