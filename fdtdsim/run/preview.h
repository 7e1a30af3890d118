#pragma once
// `fdtdsim FILE --preview PREFIX`: the set-up's summary and the voxelised
// model (PREFIX.h5 / PREFIX.xmf and three slice pictures), without a run.
#include <string>
#include <vector>

#include "geometry.h"
#include "h5model.h"
#include "model.h"

class Simulation;

// The model on the grid of the set-up engine: permittivity and conductivity
// per cell, the metal mask and the port edges per node.
ModelVoxels voxelise(Simulation& simulation);

// Prints the summary, writes the files; 0, or kDumpNotWritable after an
// "ERROR:" line when the model file cannot be written. Missing gnuplot only
// costs the pictures (a warning).
int writePreview(const Model& model, Simulation& simulation, const std::string& prefix,
                 const std::vector<MovedEdge>& moved, const std::string& gnuplot = "gnuplot");
