#pragma once
// A plane of a frequency-domain field dump as a PNG colour map: the
// magnitude in dB relative to its maximum, with the outlines of the metal
// drawn over it, through gnuplot.
#include <array>
#include <string>
#include <vector>

#include "h5dump.h"

// Segments (u1, v1, u2, v2 in metres) between metal and other nodes: each
// runs half-way between the two nodes, across the cell around them.
std::vector<std::array<double, 4>> metalOutline(const DumpPlane& plane);

// Magnitude in dB relative to the largest one, at least -rangeDb.
std::vector<double> relativeDb(const DumpPlane& plane, double rangeDb);

std::string fieldScript(const DumpPlane& plane, const std::string& mapData, const std::string& outlineData,
                        bool haveOutline, const std::string& pngPath, double rangeDb);

// Empty text on success, else a message for the user.
std::string plotField(const DumpPlane& plane, const std::string& pngPath, double rangeDb = 40.0,
                      const std::string& program = "gnuplot");
