// Element integrals of the two-dimensional Laplace problem on straight constant elements.
#pragma once

struct CrossSectionPolygon;

namespace bem {

struct ElementIntegrals {
    double g; // -(1/L) * integral of ln|x - P| over the column element
    double h; // angle under which the column element is seen from P
};

// Integrals of column element k of a meshed block, seen from the midpoint of row element r.
ElementIntegrals elementIntegrals(const CrossSectionPolygon &block, int r, int k);

} // namespace bem
