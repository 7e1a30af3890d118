#pragma once
// What the set-up keeps between the grid (prepare()) and the engine set-up
// (EngineSetup::prepare): the inputs that shape the tables, the circuit
// values, the update factors before the engine takes them, and the
// extensions the model asked for.
#include <memory>
#include <vector>

#include "circuitvalues.h"
#include "extension.h"
#include "facecode.h"
#include "factortables.h"

// The medium where no dielectric is; no input line changes it.
struct Background {
    double epsR = 1.0;
    double sigma = 0.0;
    double muR = 1.0;
    double sigmaM = 0.0;
};

struct SetupState {
    FaceCode faces[6] = {};   // x lo, x hi, y lo, y hi, z lo, z hi
    Background background;
    // Ohms per square of every metal sheet: the last metal line that gives
    // one sets it; 0 makes all metals perfect conductors.
    double sheetResistance = 0.0;
    CircuitValues circuit;    // until computeFactors
    FactorTables factors;     // from computeFactors until the engine takes them
    // In registry order; each installs its corrections and hook once.
    std::vector<std::unique_ptr<SetupExtension>> extensions;
};
