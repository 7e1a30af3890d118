#pragma once
// Warnings about set-ups and results that are wrong physics rather than
// wrong input: each says what to check.
#include <cstdint>

#include "model.h"

class Simulation;

// Ports and lumped elements within two cells of a Mur or PML face: the
// absorbing face then reflects and feeds energy back into the port.
// Standard error; returns the number of warnings.
int warnNearAbsorbingFaces(const Model& model);

// |S11| above 1 somewhere in the band of a one-port result (port 1's
// spectra): a passive structure cannot reflect more than it gets. Returns
// true when it warned.
bool warnNonPassive(const Simulation& simulation);

// The final line of a run that ended at its step limit: how far the energy
// fell against what the Sim line asks for.
void warnNotConverged(const Simulation& simulation);
