#pragma once
// The probes of a line port as the result writer reads them, and the
// S-parameters of a run with line ports: waves at each port's reference
// plane, lumped ports beside them with the waves of their resistance.
#include <complex>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lineextraction.h"

class VoltageProbe;
class CurrentProbe;

struct LinePortProbes {
    int port = 0;
    VoltageProbe* v[3] = {};        // at u = -d, 0, +d (not owned)
    CurrentProbe* i[2] = {};        // at u = -d/2, +d/2
    double vSign = 1, iSign = 1;    // physical value = sign * probe value
    double spacing = 0;             // d, metres
    double toReference = 0;         // reference plane minus centre plane along u, metres
    std::optional<double> reference; // ohms; none: the measured Z0
};

// What the line ports measured, per port (in the order given).
struct LinePortResult {
    int port = 0;
    std::vector<LineMeasurement> line; // per frequency, at the centre plane
    std::vector<LineWaves> waves;      // renormalised, at the reference plane
};
LinePortResult measureLinePort(const LinePortProbes& p, std::size_t F);

// S_i1 for i = 1 ... P (index (i - 1) * F + f) from the port-1 incident wave
// and every port's outgoing wave. z: the signed lumped port impedances by
// port number (line ports' entries unused); lumped: the port voltage
// spectra by number, current1: port 1's current when port 1 is lumped.
// A lumped port counts as matched (no incident wave), as in a run without
// line ports.
std::vector<std::complex<double>> lineScattering(const std::vector<double>& z,
                                                 const std::vector<const std::vector<std::complex<double>>*>& lumped,
                                                 const std::vector<std::complex<double>>& current1,
                                                 const std::vector<const LinePortResult*>& line, std::size_t F);

// The largest |a_i / a_1| of the passive line ports: the wave that their
// terminations send back into the structure, which S_i1 leaves out.
double largestReturnedWave(const std::vector<const LinePortResult*>& line, std::size_t F);

// The incident (a) and outgoing (b) waves of every port while port k
// (0-based) is driven, index j * F + f: a line port's at its reference
// plane, the driven lumped port's from its voltage and current, and the
// other lumped ports' outgoing waves from their voltages (matched, a = 0).
struct PortWaves {
    std::vector<std::complex<double>> a, b;
};
PortWaves portWaves(std::size_t k, const std::vector<double>& z,
                    const std::vector<const std::vector<std::complex<double>>*>& lumped,
                    const std::vector<std::complex<double>>& currentK, const std::vector<const LinePortResult*>& line,
                    std::size_t F);

// S = B A^-1 at every frequency from the waves of the P excitations (run k
// drives port k + 1): s[(k * P + j) * F + f] = S_(j+1)(k+1), as the every-port
// columns are kept. NaN where A is singular.
std::vector<std::complex<double>> scatteringFromWaves(const std::vector<PortWaves>& runs, std::size_t P,
                                                      std::size_t F);
