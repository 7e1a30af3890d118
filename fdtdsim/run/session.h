#pragma once
// What follows the input once it is a prepared Simulation, the same for the
// command line and for a program that runs fdtdsim inside itself: the
// checks before the run, the set-up, the run and its outcome.
#include <functional>

#include "simulation.h"

// The version a run reports (banner, --version, result files).
constexpr const char* kFdtdsimVersion = "Veltram 5.9";

// What would make the whole run useless: nothing to excite, or a result
// file that cannot be written (found out only after the run otherwise).
// `input` is the input file, or null for a model built in code; without
// one an empty result file name keeps the result in memory. 0 or a
// negative exit status after "ERROR:".
int checkBeforeRun(const Simulation& simulation, const char* input);

// The checks before the run (rank 0's verdict for all ranks), then
// `beforeSetUp` (the warnings about the model, once the run is sure to go
// ahead), then the set-up. 0 or a negative exit status.
int setUpForRun(Simulation& simulation, const char* input, const std::function<void()>& beforeSetUp = {});

// The run and its exit status: 0, or why the results are incomplete or
// could not be saved. Every rank returns rank 0's outcome. A run that
// ended at its step limit says on its last line how far the energy fell.
int runToOutcome(Simulation& simulation);
