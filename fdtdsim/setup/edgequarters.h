#pragma once
// The quarter points around the middle of an E edge: where the material
// passes sample what fills the edge's dual face.
#include "engine.h"

// Calls fn(point, weight) for each quarter point around the middle of the
// edge of component c at node p (coordinates X), weighted by the area of its
// quadrant; the quadrants below node 0 do not exist. The order is the one
// every pass sums in, so that equal media give equal bits.
template <typename Fn>
void forEdgeQuarters(const FdtdEngine& e, unsigned c, const int p[3], const double X[3], Fn&& fn)
{
    const unsigned a = (c + 1) % 3, b = (c + 2) % 3;
    const auto quarter = [&](double da, double db, double w) {
        double pt[3];
        pt[c] = X[c] + e.signedStep(c, p[c]) / 2;
        pt[a] = X[a] + da;
        pt[b] = X[b] + db;
        fn(pt, w);
    };
    quarter(e.signedStep(a, p[a]) / 4, e.signedStep(b, p[b]) / 4, e.primaryLength(b, p[b]) * e.primaryLength(a, p[a]));
    if (p[a] > 0)
        quarter(-e.signedStep(a, p[a] - 1) / 4, e.signedStep(b, p[b]) / 4,
                e.primaryLength(b, p[b]) * e.primaryLength(a, p[a] - 1));
    if (p[b] > 0)
        quarter(e.signedStep(a, p[a]) / 4, -e.signedStep(b, p[b] - 1) / 4,
                e.primaryLength(b, p[b] - 1) * e.primaryLength(a, p[a]));
    if (p[a] > 0 && p[b] > 0)
        quarter(-e.signedStep(a, p[a] - 1) / 4, -e.signedStep(b, p[b] - 1) / 4,
                e.primaryLength(b, p[b] - 1) * e.primaryLength(a, p[a] - 1));
}
