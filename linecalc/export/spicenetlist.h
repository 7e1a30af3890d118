// A line section as a SPICE subcircuit: a lossless line as T elements, a lossy
// one as a ladder of R-L-G-C cells whose series and shunt parts follow the
// model's losses over the band (see ladderfit.h). A pair is split into its even
// and odd mode by controlled sources at both ends, each mode a line of its own,
// so that the modes keep their own impedance, delay and loss.
#pragma once

#include <string>
#include <vector>

#include "linesection.h"
#include "mixedmode.h"

namespace lineexport {

// Cells of the ladder for the highest frequency of a section: at most 0.1 rad each
// (63 per wavelength; the cells' image impedance stays within 0.13 % of the line's),
// and enough that their phase error (about x^3/24 a cell) stays below 0.25 degree over
// the whole line. 0 when the line is electrically too long to be held (more than
// maxLadderCells).
constexpr int maxLadderCells = 20000;
int ladderCells(const Section &top);

// The frequencies at which the model is sampled for a band from..to (the SPICE
// file holds up to `to`): logarithmic, six per decade; a band that starts at 0
// or is a single frequency starts three decades below `to`.
std::vector<double> spiceSampleFrequencies(double from, double to);

// The subcircuit text. samples: the model at ascending frequencies over the band,
// the last one the highest; pins p1 p2 (single line: near and far end) or p1..p4 in
// the given port order, node 0 the return. Empty with error set when no netlist
// can be made (no line, a line too long electrically).
std::string spiceNetlist(const std::vector<Section> &samples, PortOrder order, const std::string &name,
                         std::string *error);

} // namespace lineexport
