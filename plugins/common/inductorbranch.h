// The branch model of the Murata chip inductors: parallel inductive branches
// between the ports, each with its own series resistance and optionally a
// series capacitance, plus a shunt resistance and capacitance.
#pragma once

#include <cstdint>

#include "celltable.h"
#include "plugin.h"

namespace plugin {

// Cells are three floats (a, b, c); a row has `width` cells.
//   cell 0:  nominal L in nH (key), Rp, Cp
//   cell 1..: branch L, R, series C (0 = none); a < 0 ends the row
struct InductorBranchTable {
    const float *cells; // rows * width * 3 floats
    int rows;
    int width;
};

struct InductorBranchMember {
    const InductorBranchTable *tables;
    int tableCount;
    // Table index for a "type" text (never null); null for single-table members.
    int (*chooseTable)(const char *type);
    int variantProperty; // index of "type", or -1
    int modeProperty;
    int wmax;            // widest table; branch variables are nodes 2..wmax
    int nodeCount;       // ports + internal nodes
    double tolerance;    // absolute key tolerance in nH
    MessageFormat message;
};

// Instance state, pointer-sized words: the row width of the selected table
// (variant members only), then the row reference (encodeRow; 0 means "no
// model built").
struct InductorBranchState {
    intptr_t width;
    intptr_t rowRef;
};

inline int inductorBranchStateSize(const InductorBranchMember &m)
{
    return m.variantProperty >= 0 ? int(2 * sizeof(intptr_t)) : int(sizeof(intptr_t));
}

// Character `index` of a "type" text, or NUL when the text is shorter.
char typeChar(const char *type, int index);

struct InductorBranchChoice {
    int table;
    int row;
    bool found;
};
InductorBranchChoice inductorBranchChoose(const InductorBranchMember &m, double lNanohenry,
                                          const PropertyValue *properties);

void inductorBranchCalcModel(const InductorBranchMember &m, void *component, const int32_t *nodes,
                             const PropertyValue *properties, void *state, HostNetlist *netlist);
void inductorBranchCalcNoise(const InductorBranchMember &m, void *component, const int32_t *nodes,
                             const PropertyValue *properties, void *state, HostNetlist *netlist);

} // namespace plugin
