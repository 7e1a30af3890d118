#pragma once
// The set-up side of the Mur absorbing faces.
#include <memory>
#include <vector>

#include "stephook.h"

class EngineSetup;

// One MurFaces hook for the given faces (0 ... 5), with their factors
// filled; null when the memory cannot be had.
std::unique_ptr<StepHook> buildMurFaces(EngineSetup& setup, const std::vector<unsigned>& faces);
