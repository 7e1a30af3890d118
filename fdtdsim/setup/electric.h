#pragma once
// Lumped elements and ports of the "Electric" lines.
class FdtdEngine;
class ResultWriter;
class Excitation;

class ElectricElement {
public:
    // Reads the rest of an "Electric" line; creates the port probes. Position
    // after the last separator or null.
    char* parse(char* text, FdtdEngine* engine, ResultWriter* results, Excitation* excitation);
    // Writes the lumped R and C into the engine's C and G arrays.
    void stamp(FdtdEngine* engine) const;

    int direction = -1; // the axis after parsing
    double value1 = -1; // ohms, -1 when not given
    double value2 = -1; // farads, -1 when not given
    double lo[3] = {0, 0, 0};
    double hi[3] = {0, 0, 0};
};
