// A netlist of an instance that holds over a band: the circuit is built at
// frequencies across the band; series resistances of inductors that change
// with frequency become R-L ladders, everything else must stay as it is.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "instance.h"
#include "ladderfit.h"
#include "mna.h"
#include "netlist.h"

namespace comphost {

struct BroadbandCircuit {
    std::vector<Element> elements;            // as built at the lowest frequency
    std::map<int32_t, SeriesLadder> ladders;  // branch variable -> its series ladder
    double worstMagnitude = 0.0;              // largest relative |Z| deviation from the model
    double worstQ = 0.0;                      // largest Q deviation, relative to max(|Q|, 1)
    double closeFrom = 0.0;                   // from here to the top of the band both stay within kClose
};

// The deviation the netlist aims at.
constexpr double kClose = 0.02;

// Default band of the broadband netlist.
constexpr double kBandStart = 1e6;
constexpr double kBandStop = 1e10;

// False with a message when the plug-in reports an error, the circuit cannot
// be solved, or it changes with frequency in some other way than the series
// resistance of an inductor.
bool broadbandCircuit(Instance &instance, double fmin, double fmax, BroadbandCircuit &out,
                      std::string &error);

// Port impedance of the circuit with its ladders in place of the series
// resistances that change with frequency.
PortImpedance ladderPortImpedance(const BroadbandCircuit &circuit, int nodeCount, int nodeBase,
                                  double frequency);

// Deviation of |Z| and Q of two impedances, as the fit reports them.
double magnitudeDeviation(Complex z, Complex reference);
double qDeviation(Complex z, Complex reference);

} // namespace comphost
