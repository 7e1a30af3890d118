// The ladder model of the ceramic capacitors: (C0 || Rins), then Ls with Rs,
// then a series chain of parallel C/R/L sections ending on port 2.
#pragma once

#include <cstdint>

#include "celltable.h"
#include "plugin.h"

namespace plugin {

// Cells are three floats (a, b, c); a row has `width` cells.
//   cell 0: nominal C (key), C0, Rins
//   cell 1: -, Rs, Ls
//   cells 2..: section C, R, L (0 = none); a < 0 ends the row
struct CapacitorLadderTable {
    const float *cells;  // rows * width * 3 floats
    int rows;
    int width;
    const char *voltage; // rated-voltage text selecting this table, or null
};

enum class CapacitorLadderLookup {
    Binary,          // binary search over the whole table; exact hit required
    DirectThenBinary,// direct 0.1 pF index below directLimit, binary search above
    DirectBoth,      // direct 0.1 pF index below directLimit, direct 1 pF index above
};

struct CapacitorLadderMember {
    const CapacitorLadderTable *tables; // HK: in the member's voltage order, fallback last
    int tableCount;
    int variantProperty;       // index of "max", or -1
    int modeProperty;
    int wmax;                  // widest table
    int nodeCount;             // ports + internal nodes
    CapacitorLadderLookup lookup;
    double firstStep;          // d of the 0.1 pF index (10 * Cfirst / 1 pF - 0.5)
    int binaryFirst;           // first row of the binary part (DirectThenBinary)
    MessageFormat message;
};

// Instance state: pointer-sized words, the row reference (encodeRow; 0 means
// "no model built"), then the row width for variant members only.
struct CapacitorLadderState {
    intptr_t rowRef;
    intptr_t width;
};
constexpr double kDirectLimit = 1.005e-11;

constexpr int capacitorLadderStateSize(const CapacitorLadderMember &m)
{
    return m.variantProperty >= 0 ? int(2 * sizeof(intptr_t)) : int(sizeof(intptr_t));
}

void capacitorLadderCalcModel(const CapacitorLadderMember &m, void *component, const int32_t *nodes,
                              const PropertyValue *properties, void *state, HostNetlist *netlist);
void capacitorLadderCalcNoise(const CapacitorLadderMember &m, void *component, const int32_t *nodes,
                              const PropertyValue *properties, void *state, HostNetlist *netlist);

// Row selection of calcModel, exposed for the tests of the lookup rules; table is -1
// when the "max" text is none of the member's voltages.
struct CapacitorLadderChoice {
    int table;
    int row;
    bool exists;
};
CapacitorLadderChoice capacitorLadderChoose(const CapacitorLadderMember &m, double c,
                                            const PropertyValue *properties);


} // namespace plugin
