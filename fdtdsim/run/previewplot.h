#pragma once
// The three slice pictures of a preview, drawn by gnuplot.
#include <string>
#include <vector>

#include "electric.h"
#include "h5model.h"

class Simulation;

// The boxes a port drives: its one box, or each part of a line port's feed
// (with the sign of its field).
std::vector<ElectricElement::Part> portBoxes(const ElectricElement& element);

// Writes PREFIX_xy.png, PREFIX_xz.png and PREFIX_yz.png: planes through
// port 1 (an xy plane at its upper end when it stands along z, so that a
// strip on a substrate shows), coloured by permittivity, metal in copper,
// every port marked, axes in mm, the input's mesh only (absorbing faces
// drawn as blue frame lines). `gnuplot` is looked up on PATH and started
// without a shell. Returns the pictures written; a missing or failing
// gnuplot gives one warning.
std::vector<std::string> drawSlices(const ModelVoxels& voxels, const Simulation& simulation,
                                    const std::string& prefix, const std::string& gnuplot);
