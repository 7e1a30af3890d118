// Grid quantities, the 4-lane layout and the two material passes.
#include <cmath>

#include "geometry.h"
#include "materials.h"
#include "setup_support.h"

namespace {

constexpr double kEps0 = 8.85418781762e-12;

TEST(Grid, CellSizesAndIndexSearchesOfANonUniformAxis)
{
    Parsed p = parseText(fileHead("0,1,3", "0,1,2", "0,1,2"));
    ASSERT_EQ(p.code, 0);
    FdtdEngine& e = p.engine();
    const double l[3] = {1, 2, 2}, d[3] = {1, 1.5, 2}, s[3] = {1, 2, -2};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e.primaryLength(0, i), l[i]) << i;
        EXPECT_EQ(e.dualWidth(0, i), d[i]) << i;
        EXPECT_EQ(e.signedStep(0, i), s[i]) << i;
    }
    EXPECT_EQ(e.signedStep(0, -1), -1.0);
    struct {
        double v;
        unsigned nearest, cell;
    } cases[] = {{0.5, 0, 0}, {0.6, 1, 0}, {1, 1, 0}, {1.5, 1, 1}, {2, 1, 1}, {2.1, 2, 1}, {5, 2, 2}, {-1, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(e.nearestNode(0, c.v), c.nearest) << c.v;
        EXPECT_EQ(e.cellOf(0, c.v), c.cell) << c.v;
    }
}

TEST(Grid, FourLaneLayout)
{
    Parsed p = parseText(fileHead("0,1,2,3,4", "0,1,2", "0,1,2,3"));
    ASSERT_EQ(p.code, 0);
    FdtdEngine& e = p.engine();
    ASSERT_EQ(e.groups(), 2u);
    // Node 3 is lane 1 of group 1.
    EXPECT_EQ(e.index(3, 0, 0, 0), (std::size_t)(1 * 3 + 0) * 4 + 1);
    // Group 0 holds nodes 0, 2, 4 (and the unused 6) in its four lanes.
    for (unsigned x : {0u, 2u, 4u})
        EXPECT_EQ(e.index(x, 0, 0, 0), x / 2) << x;
    EXPECT_EQ(e.index(1, 0, 0, 2), (std::size_t)(1 * 3 + 2) * 4);
    // General formula.
    EXPECT_EQ(e.index(4, 2, 3, 1), (((3u * 3 + 2) * 2 + 0) * 3 + 1) * 4 + 2);
    EXPECT_EQ(e.positions(), 2u * 3 * 4);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p.state().circuit.C()) % 16, 0u);
}

TEST(Grid, DomainReportUsesTheFieldSize)
{
    VerboseLevel level(0);
    Simulation sim(1);
    std::string text = fileHead(uniformMesh(100, 1), uniformMesh(100, 1), uniformMesh(100, 1));
    testing::internal::CaptureStdout();
    ASSERT_EQ(parse(sim, text.data()), 0);
    // V = 25 * 100 * 100 * 3 vectors; (6 V) >> 16.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Domain size: 100 x 100 x 100 cells, 68 MBytes\n");
}

// Uniform 1 mm grid of 5 x 5 x 5 nodes with some objects.
Parsed grid(const std::string& objects)
{
    const std::string m = uniformMesh(5, 1e-3);
    Parsed p = parseText(fileHead(m, m, m) + objects);
    EXPECT_EQ(p.code, 0);
    return p;
}

float value(const float* arr, FdtdEngine& e, unsigned x, unsigned y, unsigned z, unsigned c)
{
    return arr[e.index(x, y, z, c)];
}

TEST(DielectricPass, VacuumValues)
{
    Parsed p = grid("");
    FdtdEngine& e = p.engine();
    p.setup().assignDielectrics();
    for (unsigned c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(value(p.state().circuit.C(), e, 2, 2, 2, c), (float)(kEps0 * 1e-3));
        EXPECT_FLOAT_EQ(value(p.state().circuit.L(), e, 2, 2, 2, c), (float)(1.256637062e-6 * 1e-3));
        EXPECT_EQ(value(p.state().circuit.G(), e, 2, 2, 2, c), 0.0f);
    }
    // Corner node 0: dual widths are whole cells there.
    EXPECT_FLOAT_EQ(value(p.state().circuit.C(), e, 0, 0, 0, 0), (float)(kEps0 * 1e-3));
}

TEST(DielectricPass, HalfCoveredEdgeAveragesByArea)
{
    // Cube up to y = 2 mm: for the x edge at node (1, 2, 2) the quarter points
    // below y = 2 mm lie inside, those above outside.
    Parsed p = grid("Dielectric 3 0.01\nCube 0,0,0 4e-3,2e-3,4e-3\n/\n");
    FdtdEngine& e = p.engine();
    p.setup().assignDielectrics();
    EXPECT_FLOAT_EQ(value(p.state().circuit.C(), e, 1, 2, 2, 0), (float)(2 * kEps0 * 1e-3));
    const double sigma = p.sim->geometry.materials[0]->sigma();
    EXPECT_FLOAT_EQ(value(p.state().circuit.G(), e, 1, 2, 2, 0), (float)(sigma / 2 * 1e-3));
    // Fully inside and fully outside.
    EXPECT_FLOAT_EQ(value(p.state().circuit.C(), e, 1, 1, 2, 0), (float)(3 * kEps0 * 1e-3));
    EXPECT_FLOAT_EQ(value(p.state().circuit.C(), e, 1, 3, 2, 0), (float)(kEps0 * 1e-3));
    // A y edge at y = 2 mm runs outside the cube: its quarter points are at y = 2.5 mm.
    EXPECT_FLOAT_EQ(value(p.state().circuit.C(), e, 1, 2, 2, 1), (float)(kEps0 * 1e-3));
    EXPECT_TRUE(p.sim->geometry.materials[0]->shapes[0]->used);
}

TEST(DielectricPass, FirstListedMaterialWins)
{
    Parsed p = grid("Dielectric 2 0\nCube 0,0,0 4e-3,4e-3,4e-3\n/\nDielectric 5 0\nCube 0,0,0 4e-3,4e-3,4e-3\n/\n");
    FdtdEngine& e = p.engine();
    p.setup().assignDielectrics();
    EXPECT_FLOAT_EQ(value(p.state().circuit.C(), e, 2, 2, 2, 2), (float)(2 * kEps0 * 1e-3));
    EXPECT_TRUE(p.sim->geometry.materials[0]->shapes[0]->used);
    EXPECT_FALSE(p.sim->geometry.materials[1]->shapes[0]->used);
}

TEST(DielectricPass, ShapesNearARowUseTheNeighbourLines)
{
    Parsed p = grid("Dielectric 2 0\nCube 0,0,0 4e-3,1e-3,1e-3\nCube 0,3e-3,0 4e-3,4e-3,1e-3\n/\n");
    EXPECT_EQ(p.setup().shapesNear(-1, 2, 1, 1).size(), 2u); // rows y 1..3 touch both
    EXPECT_EQ(p.setup().shapesNear(-1, 1, 1, 1).size(), 1u);
    EXPECT_EQ(p.setup().shapesNear(-1, 1, 1, 2).size(), 0u); // metals only
    EXPECT_EQ(p.setup().shapesNear(-1, -1, -1, 1).size(), 2u);
}

TEST(MetalPass, SheetWithoutResistanceIsAPerfectConductor)
{
    Parsed p = grid("Metal 0 0 0\nPolygon 2e-3 2 1e-3,1e-3 3e-3,1e-3 3e-3,3e-3 1e-3,3e-3\n/\n");
    FdtdEngine& e = p.engine();
    p.setup().assignDielectrics();
    p.setup().assignMetals();
    EXPECT_EQ(value(p.state().circuit.C(), e, 1, 1, 2, 0), 0.0f); // x edge 1..2 mm on the edge of the sheet
    EXPECT_EQ(value(p.state().circuit.C(), e, 2, 2, 2, 1), 0.0f);
    EXPECT_GT(value(p.state().circuit.C(), e, 3, 2, 2, 0), 0.0f); // x edge 3..4 mm leaves the sheet
    EXPECT_GT(value(p.state().circuit.C(), e, 2, 2, 2, 2), 0.0f); // normal edges are untouched
    EXPECT_GT(value(p.state().circuit.C(), e, 2, 2, 1, 0), 0.0f); // other planes too
}

TEST(MetalPass, SheetResistanceGivesConductanceAndKeepsCapacitance)
{
    Parsed p = grid("Metal 1.72e-8 35e-6 0\nPolygon 2e-3 2 1e-3,1e-3 3e-3,1e-3 3e-3,3e-3 1e-3,3e-3\n/\n");
    FdtdEngine& e = p.engine();
    p.setup().assignDielectrics();
    const float c = value(p.state().circuit.C(), e, 2, 2, 2, 0);
    p.setup().assignMetals();
    const double rs = p.state().sheetResistance;
    ASSERT_GT(rs, 0.0);
    EXPECT_EQ(value(p.state().circuit.C(), e, 2, 2, 2, 0), c);
    // x edge in a z sheet: width along y over length along x.
    EXPECT_FLOAT_EQ(value(p.state().circuit.G(), e, 2, 2, 2, 0), (float)(1e-3 / (rs * 1e-3)));
    EXPECT_FLOAT_EQ(value(p.state().circuit.G(), e, 2, 2, 2, 1), (float)(1e-3 / (rs * 1e-3)));
}

TEST(MetalPass, SolidMetalIsAlwaysAPerfectConductor)
{
    Parsed p = grid("Metal 1.72e-8 35e-6 0\nCube 1e-3,1e-3,1e-3 3e-3,3e-3,3e-3\n/\n");
    FdtdEngine& e = p.engine();
    p.setup().assignDielectrics();
    p.setup().assignMetals();
    for (unsigned c = 0; c < 3; ++c) {
        EXPECT_EQ(value(p.state().circuit.C(), e, 2, 2, 2, c), 0.0f);
        EXPECT_EQ(value(p.state().circuit.C(), e, 1, 1, 1, c), 0.0f); // edge middles on the surface
    }
    EXPECT_GT(value(p.state().circuit.C(), e, 3, 3, 3, 0), 0.0f); // middle at 3.5 mm lies outside
    EXPECT_EQ(value(p.state().circuit.G(), e, 2, 2, 2, 0), 0.0f);
}

} // namespace
