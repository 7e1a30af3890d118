#include "bemintegrals.h"

#include <cmath>
#include <vector>

#include "definition.h"

namespace bem {

namespace {
constexpr double pi = 3.141592653589793;
} // namespace

namespace {

// Element A..B (vector v, length squared l2) seen from P, with lnA = ln|A - P| - 1 and
// lnB = ln|B - P| - 1 given. h is the signed angle from A - P to B - P, in (-pi, pi);
// g = [lnA s1 - lnB s2 - h d] / l2 with s = (. - P).v and d = (A - P) x (B - P).
inline ElementIntegrals seen(double apx, double apy, double bpx, double bpy, double vx, double vy, double l2,
                             double lnA, double lnB)
{
    const double s1 = apx * vx + apy * vy;
    const double s2 = bpx * vx + bpy * vy;
    const double d = apx * bpy - apy * bpx;
    const double h = std::atan2(d, apx * bpx + apy * bpy);
    return {(lnA * s1 - lnB * s2 - h * d) / l2, h};
}

inline ElementIntegrals self(double l2) { return {1.0 - std::log(0.5 * std::sqrt(l2)), -pi}; }

} // namespace

ElementIntegrals elementIntegrals(const CrossSectionPolygon &block, int r, int k)
{
    const double ax = block.nodeX[k], ay = block.nodeY[k];
    const double vx = block.nodeX[k + 1] - ax, vy = block.nodeY[k + 1] - ay;
    const double l2 = vx * vx + vy * vy;
    if (k == r)
        return self(l2);
    const double px = 0.5 * (block.nodeX[r] + block.nodeX[r + 1]);
    const double py = 0.5 * (block.nodeY[r] + block.nodeY[r + 1]);
    const double apx = ax - px, apy = ay - py;
    // The logarithms from the nodes themselves, as rowIntegrals takes them.
    const double bx = block.nodeX[k + 1] - px, by = block.nodeY[k + 1] - py;
    return seen(apx, apy, apx + vx, apy + vy, vx, vy, l2, 0.5 * std::log(apx * apx + apy * apy) - 1.0,
                0.5 * std::log(bx * bx + by * by) - 1.0);
}

void rowIntegrals(const CrossSectionPolygon &block, int r, std::vector<double> &lnScratch, ElementIntegrals *out)
{
    const int elements = int(block.nodeX.size()) - 1;
    const double px = 0.5 * (block.nodeX[r] + block.nodeX[r + 1]);
    const double py = 0.5 * (block.nodeY[r] + block.nodeY[r + 1]);
    // Consecutive elements share their nodes: one logarithm per node, not two per element.
    lnScratch.resize(size_t(elements) + 1);
    for (int j = 0; j <= elements; ++j) {
        const double x = block.nodeX[j] - px, y = block.nodeY[j] - py;
        lnScratch[size_t(j)] = 0.5 * std::log(x * x + y * y) - 1.0;
    }
    for (int k = 0; k < elements; ++k) {
        const double ax = block.nodeX[k], ay = block.nodeY[k];
        const double vx = block.nodeX[k + 1] - ax, vy = block.nodeY[k + 1] - ay;
        const double l2 = vx * vx + vy * vy;
        if (k == r) {
            out[k] = self(l2);
            continue;
        }
        const double apx = ax - px, apy = ay - py;
        out[k] = seen(apx, apy, apx + vx, apy + vy, vx, vy, l2, lnScratch[size_t(k)], lnScratch[size_t(k) + 1]);
    }
}

} // namespace bem
