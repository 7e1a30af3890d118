// Grading and recursive-convolution coefficients of the PML layer.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "pml_profile.h"

namespace {

constexpr double kEps0 = 8.85418781762e-12;
constexpr double kEta0 = 376.73031346958504;

TEST(PmlProfile, GradingRunsFromTheInterfaceToTheWall)
{
    PmlGrading g;
    g.cells = 8, g.order = 3, g.kappaMax = 5.0, g.alphaMax = 0.1;
    const double d = 8e-3; // 1 mm mean cell
    const double sigmaMax = 0.8 * 4 / (kEta0 * 1e-3);
    struct Case {
        double depth, sigma, kappa, alpha;
    } cases[] = {
        {0.0, 0.0, 1.0, 0.1},
        {0.5, sigmaMax / 8, 1.0 + 4.0 / 8, 0.05},
        {1.0, sigmaMax, 5.0, 0.0},
        {-0.2, 0.0, 1.0, 0.1}, // outside the layer: clamped to the interface
        {1.5, sigmaMax, 5.0, 0.0},
    };
    for (const Case& c : cases) {
        const PmlGraded v = pmlGradedAt(g, d, c.depth);
        EXPECT_NEAR(v.sigma, c.sigma, 1e-9 * sigmaMax) << c.depth;
        EXPECT_DOUBLE_EQ(v.kappa, c.kappa) << c.depth;
        EXPECT_DOUBLE_EQ(v.alpha, c.alpha) << c.depth;
    }
}

// The recursion psi <- b psi + c D applied to a steady difference D must give
// the stretching 1 / s at zero frequency: 1/kappa + c/(1-b) = 1/(kappa + sigma/alpha),
// and for a sinusoid the discrete kernel must approach 1 / s(w).
TEST(PmlProfile, RecursiveConvolutionReproducesTheStretching)
{
    const double dt = 1e-12;
    struct Case {
        double sigma, kappa, alpha;
    } cases[] = {{2.0, 1.0, 0.05}, {6.0, 4.0, 0.0}, {0.5, 2.5, 0.2}, {0.0, 1.0, 0.05}};
    for (const Case& v : cases) {
        const PmlCoefficient c = pmlCoefficient({v.sigma, v.kappa, v.alpha}, dt);
        double psi = 0.0;
        for (int n = 0; n < 200000; ++n)
            psi = c.b * psi + c.c * 1.0;
        const double expectedDc =
            v.sigma == 0 ? 1.0 / v.kappa : v.alpha > 0 ? 1.0 / (v.kappa + v.sigma / v.alpha) : 0.0;
        EXPECT_NEAR(c.kappaInv + psi, expectedDc, 2e-3) << v.sigma << " " << v.kappa << " " << v.alpha;

        // 1 GHz sinusoid: phasor of the response after the transient.
        const double w = 2 * M_PI * 1e9;
        std::complex<double> response = 0.0;
        psi = 0.0;
        const int steps = 20000, settle = 10000;
        for (int n = 0; n < steps; ++n) {
            const double d = std::cos(w * n * dt);
            psi = c.b * psi + c.c * d;
            if (n >= settle)
                response += (c.kappaInv * d + psi) * std::exp(std::complex<double>(0, -w * n * dt));
        }
        response *= 2.0 / (steps - settle);
        const std::complex<double> s = v.kappa + v.sigma / std::complex<double>(v.alpha, w * kEps0);
        // The two terms nearly cancel where the loss dominates: compare
        // against the size of 1/kappa.
        EXPECT_LT(std::abs(response - 1.0 / s), 0.01 / v.kappa) << v.sigma << " " << v.kappa;
    }
}

TEST(PmlProfile, LayerPositionsAndDepthInMetres)
{
    // Non-uniform low end: the layer cells are 1, 1, 2, 4 mm; interface at node 4.
    const std::vector<double> lines = {0, 1e-3, 2e-3, 4e-3, 8e-3, 9e-3, 10e-3, 11e-3};
    PmlGrading g;
    g.cells = 4;
    PmlProfile low;
    ASSERT_EQ(buildPmlProfile(lines.data(), unsigned(lines.size()), false, g, 1e-12, low), "");
    EXPECT_EQ(low.firstNode, 1u);
    EXPECT_EQ(low.firstCell, 0u);
    ASSERT_EQ(low.eNodes.size(), 3u);
    ASSERT_EQ(low.hCells.size(), 4u);
    EXPECT_DOUBLE_EQ(low.thickness, 8e-3);
    // Node 3 lies at 4 mm, half way through the layer.
    const PmlCoefficient half = pmlCoefficient(pmlGradedAt(g, 8e-3, 0.5), 1e-12);
    EXPECT_FLOAT_EQ(low.eNodes[2].b, half.b);
    EXPECT_FLOAT_EQ(low.eNodes[2].c, half.c);
    // Cell 2 has its middle at 3 mm: depth 5/8.
    const PmlCoefficient h2 = pmlCoefficient(pmlGradedAt(g, 8e-3, 5.0 / 8), 1e-12);
    EXPECT_FLOAT_EQ(low.hCells[2].c, h2.c);
    // Stretching grows towards the wall (index 0 lies next to it).
    for (std::size_t i = 1; i < low.hCells.size(); ++i)
        EXPECT_LT(low.hCells[i - 1].kappaInv, low.hCells[i].kappaInv) << i;
    for (std::size_t i = 1; i < low.eNodes.size(); ++i)
        EXPECT_LT(low.eNodes[i - 1].kappaInv, low.eNodes[i].kappaInv) << i;

    // Mirrored mesh at the high end gives the mirrored coefficients.
    std::vector<double> mirrored;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        mirrored.push_back(11e-3 - *it);
    PmlProfile high;
    ASSERT_EQ(buildPmlProfile(mirrored.data(), unsigned(mirrored.size()), true, g, 1e-12, high), "");
    EXPECT_EQ(high.firstNode, 4u);
    EXPECT_EQ(high.firstCell, 3u);
    ASSERT_EQ(high.eNodes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(high.eNodes[i].c, low.eNodes[2 - i].c) << i;
        EXPECT_FLOAT_EQ(high.eNodes[i].kappaInv, low.eNodes[2 - i].kappaInv) << i;
    }
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(high.hCells[i].c, low.hCells[3 - i].c) << i;
}

TEST(PmlProfile, RefusesLayersThatDoNotFit)
{
    const std::vector<double> lines = {0, 1e-3, 2e-3, 3e-3, 4e-3, 5e-3};
    PmlProfile p;
    PmlGrading g;
    g.cells = 3;
    EXPECT_EQ(buildPmlProfile(lines.data(), 6, false, g, 1e-12, p), "");
    g.cells = 4; // 4 cells + 2 interior nodes need 7 nodes
    EXPECT_NE(buildPmlProfile(lines.data(), 6, true, g, 1e-12, p), "");
    g.cells = 0;
    EXPECT_NE(checkPmlGrading(g), "");
    g.cells = 2, g.order = 0;
    EXPECT_NE(checkPmlGrading(g), "");
    g.order = 2;
    const std::vector<double> flat = {0, 0, 0, 1e-3, 2e-3, 3e-3};
    EXPECT_NE(buildPmlProfile(flat.data(), 6, false, g, 1e-12, p), "");
}

TEST(PmlProfile, DefaultLayerIsFarBelowTheTargetReflection)
{
    // Discretisation dominates the reflection of a real grid; the continuous
    // profile itself must leave a wide margin.
    const PmlGrading g;
    EXPECT_LT(20 * std::log10(pmlTheoreticalReflection(g, 8e-3)), -80.0);
    EXPECT_NEAR(pmlTheoreticalReflection(g, 8e-3), std::exp(-2 * 0.8 * 8), 1e-12);
}

} // namespace
