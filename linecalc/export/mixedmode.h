// S-parameters of a line section in the two port orders of a pair, and the
// mixed-mode (differential and common mode) S-parameters of a pair.
#pragma once

#include <string>
#include <vector>

#include "linesection.h"

namespace lineexport {

using Matrix = std::vector<std::vector<Complex>>;

// Ring: 1 line 1 near end, 2 line 1 far end, 3 line 2 far end, 4 line 2 near end.
// Pairs: 1 line 1 near end, 2 line 2 near end, 3 line 1 far end, 4 line 2 far end.
enum class PortOrder { Ring, Pairs };

// Two-port of a single line, or four-port of a pair from its even and odd modes,
// every port referred to zref ohms. Row-major S[i][j].
Matrix sParameters(const Section &s, double zref, PortOrder order);

// Mixed-mode matrix from a four-port in pairs order: rows and columns D1 D2 C1 C2,
// i.e. [[Sdd, Sdc], [Scd, Scc]], differential port 1 at the near ends, 2 at the far
// ends. With a single-ended reference z, the differential ports are referred to 2 z,
// the common-mode ports to z / 2.
Matrix mixedMode(const Matrix &pairs);

// Touchstone 1.1 text of a frequency sweep in pairs order, or (mixed) of its
// mixed-mode matrix; empty with error set when the sweep has no pair or no points.
std::string touchstoneText(const std::vector<Section> &sweep, double zref, PortOrder order, bool mixed,
                           std::string *error);

} // namespace lineexport
