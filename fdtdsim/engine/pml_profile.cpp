/*
 * Turns a layer's grading into the constants its field update needs. buildPmlProfile() checks the
 * settings, finds the layer on the mesh axis, then passes each node or cell middle through
 * pmlGradedAt() for the local stretching and pmlCoefficient() for the per-step decay and weight.
 * The functions keep no state, and the maths runs in double with a cast to float at the end. The
 * caller's profile is written only on success.
 */
#include "pml_profile.h"

#include <cmath>

namespace {

constexpr double kEps0 = 8.85418781762e-12;
constexpr double kEta0 = 376.73031346958504;

double sigmaMax(const PmlGrading& g, double thickness)
{
    const double meanCell = thickness / g.cells;
    return g.sigmaFactor * (g.order + 1) / (kEta0 * meanCell);
}

} // namespace

std::string checkPmlGrading(const PmlGrading& g)
{
    if (g.cells < 1 || g.cells > 64)
        return "the PML thickness must be 1 to 64 cells";
    if (g.order < 1 || g.order > 8)
        return "the PML grading order must be 1 to 8";
    // The negated comparisons also reject NaN, which would pass a plain kappaMax < 1 test.
    if (!(g.kappaMax >= 1.0) || !(g.alphaMax >= 0.0) || !(g.sigmaFactor > 0.0))
        return "the PML stretching must be at least 1 and its loss and shift not negative";
    return {};
}

PmlGraded pmlGradedAt(const PmlGrading& g, double thickness, double depth)
{
    depth = depth < 0.0 ? 0.0 : depth > 1.0 ? 1.0 : depth;
    const double graded = std::pow(depth, double(g.order));
    return {sigmaMax(g, thickness) * graded, 1.0 + (g.kappaMax - 1.0) * graded, g.alphaMax * (1.0 - depth)};
}

PmlCoefficient pmlCoefficient(const PmlGraded& v, double dt)
{
    PmlCoefficient c;
    const double b = std::exp(-(v.sigma / v.kappa + v.alpha) * dt / kEps0);
    // With kappa at least 1 this is zero just when sigma and alpha are both zero; b is then 1 and
    // the division would give NaN.
    const double denominator = v.sigma * v.kappa + v.kappa * v.kappa * v.alpha;
    // No loss and no shift: nothing to convolve.
    const double weight = denominator > 0.0 ? v.sigma / denominator * (b - 1.0) : 0.0;
    c.b = float(b);
    c.c = float(weight);
    c.kappaInv = float(1.0 / v.kappa);
    return c;
}

std::string buildPmlProfile(const double* lines, unsigned n, bool high, const PmlGrading& g, double dt,
                            PmlProfile& out)
{
    const std::string bad = checkPmlGrading(g);
    if (!bad.empty())
        return bad;
    // The layer needs its cells plus at least two nodes of interior.
    if (n < g.cells + 3)
        return "the axis has too few nodes for a PML of " + std::to_string(g.cells) + " cells";
    // With n = 11 and 8 cells, a high layer has inner = 2 and outer = 10, so it stores nodes 3 to
    // 9 and cells 2 to 9. The size check above keeps the unsigned subtraction from wrapping.
    const unsigned inner = high ? n - 1 - g.cells : g.cells; // interface node
    const unsigned outer = high ? n - 1 : 0;                 // electric wall
    const double thickness = std::fabs(lines[outer] - lines[inner]);
    if (!(thickness > 0.0))
        return "the PML cells have no thickness";

    PmlProfile p;
    p.high = high;
    p.thickness = thickness;
    auto depthOf = [&](double x) { return std::fabs(x - lines[inner]) / thickness; };
    // Nodes strictly between the wall and the interface (the interface node
    // itself is unstretched and lossless).
    p.firstNode = high ? inner + 1 : 1;
    for (unsigned k = 0; k + 1 < g.cells; ++k) {
        const unsigned node = p.firstNode + k;
        p.eNodes.push_back(pmlCoefficient(pmlGradedAt(g, thickness, depthOf(lines[node])), dt));
    }
    p.firstCell = high ? inner : 0;
    for (unsigned k = 0; k < g.cells; ++k) {
        const unsigned cell = p.firstCell + k;
        const double middle = 0.5 * (lines[cell] + lines[cell + 1]);
        p.hCells.push_back(pmlCoefficient(pmlGradedAt(g, thickness, depthOf(middle)), dt));
    }
    out = std::move(p);
    return {};
}

double pmlTheoreticalReflection(const PmlGrading& g, double thickness)
{
    // Thickness and order cancel, leaving exp(-2 * sigmaFactor * cells); the defaults 0.8 and 8
    // give exp(-12.8), about 2.8e-6.
    return std::exp(-2.0 * kEta0 * sigmaMax(g, thickness) * thickness / (g.order + 1));
}
