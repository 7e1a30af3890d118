#include "bemintegrals.h"

#include <cmath>

#include "definition.h"

namespace bem {

namespace {
constexpr double pi = 3.141592653589793;
} // namespace

ElementIntegrals elementIntegrals(const CrossSectionPolygon &block, int r, int k)
{
    const double ax = block.nodeX[k], ay = block.nodeY[k];
    const double vx = block.nodeX[k + 1] - ax, vy = block.nodeY[k + 1] - ay;
    const double l2 = vx * vx + vy * vy;
    if (k == r)
        return {1.0 - std::log(0.5 * std::sqrt(l2)), -pi};

    const double px = 0.5 * (block.nodeX[r] + block.nodeX[r + 1]);
    const double py = 0.5 * (block.nodeY[r] + block.nodeY[r + 1]);
    const double apx = ax - px, apy = ay - py;
    const double bpx = apx + vx, bpy = apy + vy;
    const double s1 = apx * vx + apy * vy;
    const double s2 = bpx * vx + bpy * vy;
    const double d = apx * vy - apy * vx;
    double t1 = std::atan2(s1, d);
    const double t2 = std::atan2(s2, d);
    double h = t2 - t1;
    if (h > pi) {
        h -= 2 * pi;
        t1 += 2 * pi;
    }
    const double g = ((0.5 * std::log(apx * apx + apy * apy) - 1.0) * s1 + t1 * d
                      - (0.5 * std::log(bpx * bpx + bpy * bpy) - 1.0) * s2 - t2 * d)
                     / l2;
    return {g, h};
}

} // namespace bem
