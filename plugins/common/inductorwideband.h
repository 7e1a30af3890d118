// The wideband inductor model of the Coilcraft chip inductors: port 1, R1 to
// node 2; from node 2 to port 2 the inductance L with a loss Rs * sqrt(f) in
// series (branch variable node 4), in parallel with C in series with R2
// (through node 3).
#pragma once

#include <cstdint>

#include "lookup.h"
#include "plugin.h"

namespace plugin {

// Rows of doubles, ascending in the key. Six columns: key, R2, R1, C, L, Rs;
// five columns (the key being L): R2, R1, C, L, Rs.
struct InductorWidebandMember {
    const double *rows;
    int rowCount;
    int columns; // 6 or 5
    MessageFormat message;
};

constexpr int kInductorWidebandTempProperty = 1;
constexpr int kInductorWidebandModeProperty = 2;

// Element values of one instance (Rs in ohms per square root of hertz).
struct InductorWidebandValues {
    double r2, r1, c, l, rs;
};

// Instance state: R2, R1 and the loss Rf = Rs * sqrt(f) of the last calcModel.
struct InductorWidebandState {
    double r2, r1, rf;
};

enum class InductorWidebandOutcome { Found, Nearest, Interpolated, Missing };

// Lookup of calcModel: the row met within 1e-15 H, or by "mode" the nearest
// row, the interpolation between the neighbours (the end row outside the
// table), or Missing for "error" (row = nearest).
struct InductorWidebandChoice {
    InductorWidebandOutcome outcome;
    int row;
    InductorWidebandValues values;
};
InductorWidebandChoice inductorWidebandChoose(const InductorWidebandMember &m, double l,
                                              const char *mode);

void inductorWidebandCalcModel(const InductorWidebandMember &m, void *component,
                               const int32_t *nodes, const PropertyValue *properties, void *state,
                               HostNetlist *netlist, double frequency);
// Reported by calcNoise for a "Temp" that is no number or lies below
// absolute zero (printf text taking the property text).
extern const char *const kBadTemperature;

void inductorWidebandCalcNoise(const InductorWidebandMember &m, void *component,
                               const int32_t *nodes, const PropertyValue *properties, void *state,
                               HostNetlist *netlist);

} // namespace plugin
