// Element integrals of the two-dimensional Laplace problem on straight constant elements.
#pragma once

#include <vector>

struct CrossSectionPolygon;

namespace bem {

struct ElementIntegrals {
    double g; // -(1/L) * integral of ln|x - P| over the column element
    double h; // angle under which the column element is seen from P
};

// Integrals of column element k of a meshed block, seen from the midpoint of row element r.
ElementIntegrals elementIntegrals(const CrossSectionPolygon &block, int r, int k);

// The same for every element k of the block at once (out has one entry per element);
// the same values as elementIntegrals, bit for bit.
void rowIntegrals(const CrossSectionPolygon &block, int r, std::vector<double> &lnScratch, ElementIntegrals *out);

} // namespace bem
