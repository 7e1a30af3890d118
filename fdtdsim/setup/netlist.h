#pragma once
// A SPICE netlist's two-terminal subcircuit as a flat circuit: R, L, C, K
// between inductors, and nested subcircuit calls (X); SPICE number
// suffixes. Everything else is refused with its file and line. A negative
// value is taken and noted in FlatCircuit::negative.
#include <string>

#include "circuitstep.h"

// The number of a SPICE value field ("100n", "2.2meg", "10pF", "1e-9");
// false when it is none.
bool spiceNumber(const std::string& text, double& out);

// Reads the netlist text (name: the file for messages) and flattens the
// subcircuit `subckt` (case-insensitive) with its first port as terminal 1
// and its second as terminal 2. 0, or kNetlistRefused / kSubcircuitNotFound
// with the message in `error` (without "ERROR: ").
int flattenSubcircuit(const std::string& text, const std::string& name, const std::string& subckt,
                      FlatCircuit& out, std::string& error);
