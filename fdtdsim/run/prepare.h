#pragma once
// Preparation: turns a model into what a Simulation holds before its
// set-up (geometry, result writer, excitation, far-field request, output
// requests, the engine's faces and grid).
#include "model.h"
#include "parser.h"

class Simulation;

// 0, or a negative exit status after an "ERROR:" message: a place that
// needs the grid (an element beyond the mesh, two ports on one edge, the
// current loop of port 1 outside the grid), too many ranks for the z
// planes, or not enough memory. Also prints the grid warnings (cell ratio,
// cells per wavelength) and, at verbose level 1, echoes the items.
int prepare(const Model& model, Simulation& simulation);

// Parses the text into a model and prepares it: 0 or the first negative
// code.
int parse(Simulation& simulation, char* text);
