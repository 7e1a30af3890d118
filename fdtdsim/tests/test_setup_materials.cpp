// Material values and the lumped element stamping.
#include <cmath>

#include "electric.h"
#include "geometry.h"
#include "materials.h"
#include "probes.h"
#include "setup_support.h"

namespace {

// Checks how material lines turn into conductivity and sheet resistance, how lumped elements
// change the circuit values of grid edges, and where port probes land. The inputs are this head
// plus a few object lines. The lumped element tests go through Stamped, which parses, fills in the
// material capacitance and then stamps the elements; they read single edges back with C() and G().
// The x and y nodes lie 5e-4 apart and the z nodes 2e-4, so 1e-3 is node 2 in x and y, and 4e-4 is
// node 2 in z.
const std::string kHead = fileHead("0,5e-4,1e-3,1.5e-3,2e-3", "0,5e-4,1e-3,1.5e-3,2e-3",
                                   "0,2e-4,4e-4,6e-4,8e-4,1e-3", "2 2 2 2 0 2");

TEST(Materials, DielectricLossTangentBecomesConductivity)
{
    Parsed p = parseText(kHead + "Dielectric 4.4 0.02\n/\n");
    ASSERT_EQ(p.code, 0);
    const MatMaterial* d = p.sim->geometry.materials[0];
    EXPECT_FALSE(d->isMetal());
    EXPECT_EQ(d->epsR(), 4.4);
    // The conductivity is 2 pi f eps0 epsR tanD, and the factor 4e9 pi means f = 2e9. That gives
    // 0.1113 * 4.4 * 0.02 = 9.79e-3, the rounded value checked next.
    EXPECT_NEAR(d->sigma(), 4e9 * M_PI * 8.85418781762e-12 * 4.4 * 0.02, 1e-15);
    EXPECT_NEAR(d->sigma(), 9.79e-3, 0.01e-3);
    EXPECT_EQ(d->muR(), 1.0);
    EXPECT_EQ(d->sigmaM(), 0.0);
}

TEST(Materials, MetalSheetResistanceIsSkinDepthLimited)
{
    VerboseLevel level(1);
    Simulation sim(1);
    std::string text = kHead + "Metal 1.72e-8 35e-6 0\n/\n";
    testing::internal::CaptureStdout();
    ASSERT_EQ(parse(sim, text.data()), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // Skin depth sqrt(rho / (pi mu0 f)) at 2e9, about 1.48e-6. It is far below the 35e-6
    // thickness, so the current uses only the skin depth and the sheet resistance is 1.72e-8 /
    // 1.476e-6 = 0.0116.
    const double skin = std::sqrt(1.72e-8 / (M_PI * 1.256637062e-6 * 2e9));
    EXPECT_NEAR(skin, 1.48e-6, 0.01e-6);
    EXPECT_NEAR(sim.setupState.sheetResistance, 1.72e-8 / skin, 1e-12);
    EXPECT_NEAR(sim.setupState.sheetResistance, 0.0116, 0.0001);
    // The echo shows the thickness in effect, the skin depth, and not the 35e-6 that was typed.
    EXPECT_NE(out.find("Metal 1.72e-08 1.47594e-06 0\n"), std::string::npos) << out;
}

TEST(Materials, RoughnessRaisesTheSheetResistance)
{
    Parsed p = parseText(kHead + "Metal 1.72e-8 35e-6 1e-6\n/\n");
    ASSERT_EQ(p.code, 0);
    const double skin = std::sqrt(1.72e-8 / (1.9739208811039306e-6 * 4e9));
    // Roughness factor: (1e-6 / 1.476e-6)^2 = 0.459, times 1.4 is 0.643, whose arc tangent is
    // 0.571, so k = 1.364 and the smooth 0.01165 rises to about 0.0159.
    const double k = 1 + 2 / M_PI * std::atan(1.4 * (1e-6 / skin) * (1e-6 / skin));
    EXPECT_NEAR(p.state().sheetResistance, k * 1.72e-8 / skin, 1e-12);
}

TEST(Materials, MetalWithoutResistivityKeepsTheSheetResistance)
{
    VerboseLevel level(1);
    Simulation sim(1);
    // The second section has zero resistivity. It must neither reset the value set by the first
    // nor have its thickness cut to a skin depth, so its echo repeats the typed numbers.
    std::string text = kHead + "Metal 1.72e-8 35e-6 0\n/\nMetal 0 35e-6 2e-6\n/\n";
    testing::internal::CaptureStdout();
    ASSERT_EQ(parse(sim, text.data()), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NEAR(sim.setupState.sheetResistance, 0.0116, 0.0001);
    EXPECT_NE(out.find("Metal 0 3.5e-05 2e-06\n"), std::string::npos) << out;
}

// The grid and its circuit values before the factors.
struct Circuit {
    // Both members are references into a Stamped object, so a Circuit must not outlive the Stamped
    // it came from.
    const FdtdEngine& grid;
    const CircuitValues& values;
    std::size_t index(unsigned x, unsigned y, unsigned z, unsigned c) const { return grid.index(x, y, z, c); }
};

// Circuit value of component c at node (x, y, z).
float C(const Circuit& e, unsigned x, unsigned y, unsigned z, unsigned c) { return e.values.C()[e.index(x, y, z, c)]; }
// Same lookup in the conductance array. The tests read 1 / G as the resistance of one edge, and 0
// as an edge without a resistor.
float G(const Circuit& e, unsigned x, unsigned y, unsigned z, unsigned c) { return e.values.G()[e.index(x, y, z, c)]; }

// Runs an input up to the stamped circuit values. It keeps the Parsed object because the grid and
// the values that e() hands out belong to it.
struct Stamped {
    Parsed p;
    explicit Stamped(const std::string& objects) : p(parseText(kHead + objects))
    {
        EXPECT_EQ(p.code, 0);
        // Material capacitance has to be in place first: a short zeroes it, a capacitor replaces
        // it and a resistor leaves it, so the stamps work on top of these values.
        p.setup().assignDielectrics();
        for (const ElectricElement* el : p.sim->geometry.elements)
            el->stamp(p.engine(), p.state().circuit);
    }
    Circuit e() { return Circuit{p.engine(), p.state().circuit}; }
};

TEST(LumpedElements, ResistorIsDistributedOverItsEdges)
{
    // 100 ohm along z from node 0 to node 2 at x = y = node 2.
    Stamped s("Electric 0 6 100 x 1e-3,1e-3,0 1e-3,1e-3,4e-4\n");
    const Circuit e = s.e();
    // One edge column: F = sum of l / (d d), so the two edges in series give 100 ohm.
    double series = 0;
    for (unsigned z = 0; z < 2; ++z)
        series += 1 / G(e, 2, 2, z, 2);
    EXPECT_NEAR(series, 100.0, 1e-4);
    // Edge z runs from node z to z + 1, so edge 2 starts where the resistor ends and must stay
    // untouched.
    EXPECT_EQ(G(e, 2, 2, 2, 2), 0.0f);
    EXPECT_GT(C(e, 2, 2, 0, 2), 0.0f); // a resistor keeps the material capacitance
}

TEST(LumpedElements, ShortZeroesCapacitance)
{
    Stamped s("Electric 0 2 0 x 1e-3,1e-3,0 1e-3,1e-3,4e-4\n");
    const Circuit e = s.e();
    EXPECT_EQ(C(e, 2, 2, 0, 2), 0.0f);
    EXPECT_EQ(C(e, 2, 2, 1, 2), 0.0f);
    EXPECT_GT(C(e, 2, 2, 2, 2), 0.0f);
    // A short shows up as zero capacitance, not as a huge conductance; G stays 0 as on an edge
    // without an element.
    EXPECT_EQ(G(e, 2, 2, 0, 2), 0.0f);
}

TEST(LumpedElements, CapacitorReplacesCapacitanceUnlessBelowVacuum)
{
    Stamped big("Electric 0 6 x 1e-12 1e-3,1e-3,0 1e-3,1e-3,4e-4\n");
    // Two edges in series make up the 1 pF.
    EXPECT_NEAR(1 / (1 / C(big.e(), 2, 2, 0, 2) + 1 / C(big.e(), 2, 2, 1, 2)), 1e-12, 1e-18);
    Stamped vacuum("");
    // A vacuum edge here already holds about 8.85e-12 * (5e-4)^2 / 2e-4 = 1.1e-14 F, far more than
    // 1e-20 F asks for, so the stamp must leave the vacuum value alone.
    Stamped tiny("Electric 0 6 x 1e-20 1e-3,1e-3,0 1e-3,1e-3,4e-4\n");
    EXPECT_EQ(C(tiny.e(), 2, 2, 0, 2), C(vacuum.e(), 2, 2, 0, 2));
}

TEST(LumpedElements, EndPlatesShortTheCrossSection)
{
    // 1 mm x 1 mm cross-section (nodes 1..3 in x and y) along z, nodes 0..2.
    Stamped s("Electric 0 6 50 x 5e-4,5e-4,0 1.5e-3,1.5e-3,4e-4\n");
    const Circuit e = s.e();
    // The plates are the node planes at the two ends of the element, z = 0 and z = 2.
    for (unsigned z : {0u, 2u}) {
        for (unsigned y = 1; y <= 3; ++y)
            for (unsigned x = 1; x <= 3; ++x) {
                // An edge is named by its lower node, so the last x edge inside the plate starts
                // at node 2. The edge from node 3 leads out of the plate and is checked separately
                // below; y works the same way.
                if (x < 3) {
                    EXPECT_EQ(C(e, x, y, z, 0), 0.0f) << x << y << z;
                }
                if (y < 3) {
                    EXPECT_EQ(C(e, x, y, z, 1), 0.0f) << x << y << z;
                }
            }
        EXPECT_GT(C(e, 3, 1, z, 0), 0.0f); // edges leaving the plate stay
    }
    EXPECT_GT(C(e, 1, 1, 1, 0), 0.0f); // between the plates nothing changes
}

TEST(LumpedElements, ZeroLengthIsOmittedWithAWarning)
{
    testing::internal::CaptureStderr();
    // Both ends lie nearest to z node 1 (2e-4), which leaves no edge between them. Parsing and
    // stamping happen in this constructor, so the capture has to start before it.
    Stamped s("Electric 0 6 50 x 1e-3,1e-3,1.2e-4 1e-3,1e-3,1.8e-4\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: Omitting component because of zero length.\n");
    Stamped vacuum("");
    EXPECT_EQ(G(s.e(), 2, 2, 1, 2), 0.0f);
    EXPECT_EQ(C(s.e(), 2, 2, 1, 2), C(vacuum.e(), 2, 2, 1, 2));
}

TEST(LumpedElements, PortWithoutValuesStampsNothing)
{
    Stamped s("Electric 1 6 x x 1e-3,1e-3,0 1e-3,1e-3,4e-4\n");
    Stamped vacuum("");
    EXPECT_EQ(C(s.e(), 2, 2, 0, 2), C(vacuum.e(), 2, 2, 0, 2));
    EXPECT_EQ(G(s.e(), 2, 2, 0, 2), 0.0f);
    // Without values the port still measures: its voltage probe is registered although no edge
    // changed.
    EXPECT_EQ(s.p.sim->results.ports.size(), 1u);
}

TEST(PortProbes, PositionsFollowTheDirectionCode)
{
    Parsed p = parseText(kHead + "Electric 1 6 50 x 5e-4,1e-3,0 5e-4,1e-3,4e-4\n");
    ASSERT_EQ(p.code, 0);
    const VoltageProbe* v = p.sim->results.ports[0];
    EXPECT_EQ(v->halfStep, 0u);
    EXPECT_EQ(std::vector<uint32_t>(v->lo, v->lo + 3), (std::vector<uint32_t>{1, 2, 0}));
    EXPECT_EQ(std::vector<uint32_t>(v->hi, v->hi + 3), (std::vector<uint32_t>{1, 2, 2}));
    // A zero-width conductor on a mesh line gets a loop of one cell each way.
    const CurrentProbe* c = p.sim->results.excitedCurrent;
    // The conductor stands at node (1, 2), so the loop runs from one node below, (0, 1), up to the
    // node itself; lo and hi agree in z because the loop lies in a plane across the current.
    EXPECT_EQ(std::vector<uint32_t>(c->lo, c->lo + 3), (std::vector<uint32_t>{0, 1, 0}));
    EXPECT_EQ(std::vector<uint32_t>(c->hi, c->hi + 3), (std::vector<uint32_t>{1, 2, 0}));

    // Off the mesh line in the lower half of a cell: two cells wide.
    Parsed q = parseText(kHead + "Electric 1 6 50 x 6e-4,1e-3,0 6e-4,1e-3,4e-4\n");
    ASSERT_EQ(q.code, 0);
    c = q.sim->results.excitedCurrent;
    // 6e-4 lies 1e-4 above node 1 in a cell 5e-4 wide. The lower bound stays at 0 as before, while
    // the upper one moves from 1 to 2.
    EXPECT_EQ(c->lo[0], 0u);
    EXPECT_EQ(c->hi[0], 2u);
}

} // namespace
