#pragma once
// Lumped elements and ports of the "Electric" lines.
#include <vector>

#include "model.h"

class CircuitValues;
class CurrentProbe;
class FdtdEngine;
class ResultWriter;
class Excitation;

// F of the box of edges along axis a from node `from` to `to` (b and c the
// other axes): F / sigma is the resistance of the box filled with
// conductivity sigma, F * C the permittivity that gives it capacitance C.
double boxFillFactor(const FdtdEngine& e, unsigned a, unsigned b, unsigned c, const unsigned from[3],
                     const unsigned to[3]);

class ElectricElement {
public:
    // Takes the values of an Electric line (corners sorted) and creates the
    // probes of a port; for port 1 also its excitation box. False after an
    // "ERROR:" line when the current loop of port 1 would leave the grid.
    bool place(const ElectricLine& line, FdtdEngine* engine, ResultWriter* results, Excitation* excitation);
    // Writes the lumped R and C into the circuit values C and G of the grid.
    void stamp(const FdtdEngine& grid, CircuitValues& circuit) const;
    // The current probe of this port (appended to the engine's probes), its
    // loop around the port box; null when the loop would leave the grid.
    CurrentProbe* addCurrentProbe(FdtdEngine* engine, const ResultWriter& results) const;

    int port = 0;       // port number; below 1 for a plain element
    unsigned code = 0;  // direction code as written
    int direction = -1; // the axis after parsing
    double value1 = -1; // ohms, -1 when not given
    double value2 = -1; // farads, -1 when not given
    double lo[3] = {0, 0, 0};
    double hi[3] = {0, 0, 0};

    // A line port's feed to more than one conductor: resistors in these
    // boxes instead of the one box, driven with the sign of each. lo, hi
    // and direction keep the first part, where the port's own voltage is
    // read.
    struct Part {
        double lo[3], hi[3];
        int direction;
        float sign;
        double resistance; // ohms, of this part alone
    };
    std::vector<Part> parts;
    // Points the excitation at this port's edges (the one box or the parts).
    void drive(Excitation& excitation) const;
};
