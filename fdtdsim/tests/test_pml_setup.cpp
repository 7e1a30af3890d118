// PML faces at set-up: the PML line, the cells added outside the given mesh,
// the material continued into them, and what still counts from the given
// mesh (the Huygens box).
#include <gtest/gtest.h>

#include "exitcodes.h"
#include "farfield.h"
#include "pml.h"
#include "pmlsetup.h"
#include "setup_support.h"

namespace {

std::string head(const std::string& boundary, const std::string& pmlLine, const std::string& x = "0,1e-3,3e-3,4e-3",
                 const std::string& y = "0,1e-3,2e-3,3e-3", const std::string& z = "0,1e-3,2e-3,3e-3")
{
    return "Sim 20 1e-5 4 out.dat\nFreq 2 1e9 3e9 11\nBoundary " + boundary + "\n" + pmlLine + "xMesh " + x +
           "\nyMesh " + y + "\nzMesh " + z + "\n";
}

const char* port = "Electric 1 6 50 x 2e-3,1.5e-3,1e-3 2e-3,1.5e-3,2e-3\n";

TEST(PmlSetup, PmlLineSetsThicknessAndOrder)
{
    struct Case {
        const char* line;
        int code;
        unsigned cells, order;
    } cases[] = {
        {"", 0, 8, 3},
        {"PML 5 2\n", 0, 5, 2},
        {"PML 1 1\n", 0, 1, 1},
        {"PML 0 3\n", kBadPmlLine, 0, 0},
        {"PML 8 0\n", kBadPmlLine, 0, 0},
        {"PML 65 3\n", kBadPmlLine, 0, 0},
        {"PML 8\n", kBadPmlLine, 0, 0},
        {"PML 8 3 4\n", kBadPmlLine, 0, 0},
        {"PML x 3\n", kBadPmlLine, 0, 0},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        Parsed p = parseText(head("3 3 0 0 1 2", c.line) + port);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(p.code, c.code) << c.line;
        if (c.code) {
            EXPECT_NE(err.find("ERROR:"), std::string::npos) << c.line;
            continue;
        }
        const FdtdEngine& e = p.engine();
        const PmlGrading* grading = pmlGradingOf(p.state());
        ASSERT_NE(grading, nullptr) << c.line;
        EXPECT_EQ(grading->order, c.order) << c.line;
        EXPECT_EQ(e.addedCells(0), c.cells) << c.line;
        EXPECT_EQ(e.addedCells(1), c.cells) << c.line;
        for (unsigned face = 2; face < 6; ++face)
            EXPECT_EQ(e.addedCells(face), 0u) << c.line << " face " << face;
        EXPECT_EQ(e.nodes(0), 4 + 2 * c.cells) << c.line;
        EXPECT_EQ(e.nodes(1), 4u) << c.line;
    }
    // A PML line without a PML face is harmless but said.
    testing::internal::CaptureStderr();
    Parsed p = parseText(head("2 2 2 2 0 2", "PML 4 2\n") + port);
    EXPECT_EQ(p.code, 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("WARNING:"), std::string::npos);
    EXPECT_EQ(p.engine().nodes(0), 4u);
}

TEST(PmlSetup, LayerRepeatsTheOutermostCellsOutsideTheGivenMesh)
{
    Parsed p = parseText(head("0 0 3 0 0 3", "PML 3 2\n", "0,1e-3,3e-3,4e-3", "0,1e-3,2e-3,5e-3",
                              "0,2e-3,2.5e-3,3e-3") +
                         port);
    ASSERT_EQ(p.code, 0);
    const FdtdEngine& e = p.engine();
    EXPECT_EQ(e.line(0), (std::vector<double>{0, 1e-3, 3e-3, 4e-3}));
    const double y[] = {-3e-3, -2e-3, -1e-3, 0, 1e-3, 2e-3, 5e-3};
    ASSERT_EQ(e.line(1).size(), 7u);
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_DOUBLE_EQ(e.line(1)[i], y[i]) << i;
    ASSERT_EQ(e.line(2).size(), 7u);
    EXPECT_DOUBLE_EQ(e.line(2)[4], 3.5e-3);
    EXPECT_DOUBLE_EQ(e.line(2)[6], 4.5e-3);
    EXPECT_EQ(e.addedCells(2), 3u);
    EXPECT_EQ(e.addedCells(5), 3u);
}

TEST(PmlSetup, MaterialReachingTheFaceContinuesIntoTheLayer)
{
    // A substrate that reaches the x-high face, one that stops short of the
    // y-high face, and a strip that runs into the x-high face.
    const std::string text = head("2 3 2 3 0 2", "PML 4 3\n", "0,1e-3,2e-3,3e-3,4e-3", "0,1e-3,2e-3,3e-3,4e-3",
                                  "0,1e-3,2e-3,3e-3") +
                             "Dielectric 4.0 0\nCube 0,0,0 4e-3,3e-3,1e-3\n/\n"
                             "Metal 0 35e-6 0\nPolygon 1e-3 2 1e-3,1e-3 4e-3,1e-3 4e-3,2e-3 1e-3,2e-3\n/\n" +
                             port;
    Parsed p = parseText(text);
    ASSERT_EQ(p.code, 0);
    FdtdEngine& e = p.engine();
    ASSERT_EQ(e.nodes(0), 9u);
    ASSERT_EQ(e.nodes(1), 9u);
    EngineSetup s = p.setup();
    s.assignDielectrics();
    // z edges of the first cell layer (inside the substrate) at y = 1 mm,
    // along x up to the face and through the layer.
    const unsigned y = 1, z = 0;
    const float inner = p.state().circuit.C()[e.index(3, y, z, 2)];
    for (unsigned x = 4; x < 9; ++x)
        EXPECT_EQ(p.state().circuit.C()[e.index(x, y, z, 2)], inner) << "x node " << x;
    // Along y the substrate ends at 3 mm, inside the given mesh: the layer
    // beyond y = 4 mm is vacuum like the cell before it.
    const float vacuum = p.state().circuit.C()[e.index(1, 4, z, 2)];
    EXPECT_LT(vacuum, inner);
    for (unsigned yy = 5; yy < 9; ++yy)
        EXPECT_EQ(p.state().circuit.C()[e.index(1, yy, z, 2)], vacuum) << "y node " << yy;

    s.assignMetals();
    // The strip's x edges at y = 1 mm, z = 1 mm are perfect conductors up to
    // the face and on through the layer; beside it they are not.
    for (unsigned x = 1; x < 8; ++x)
        EXPECT_EQ(p.state().circuit.C()[e.index(x, 1, 1, 0)], 0.0f) << "x node " << x;
    EXPECT_GT(p.state().circuit.C()[e.index(5, 3, 1, 0)], 0.0f);
}

TEST(PmlSetup, HuygensBoxKeepsItsMarginFromTheGivenMesh)
{
    const std::string mesh = uniformMesh(12, 1e-3);
    const std::string text = "Sim 20 1e-5 4 out.dat\nFreq 2 1e9 3e9 11\nRadiation 2e9 8 4 3\nBoundary 3 3 2 2 0 3\n"
                             "PML 5 3\nxMesh " +
                             mesh + "\nyMesh " + mesh + "\nzMesh " + mesh +
                             "\nElectric 1 6 50 x 5e-3,5e-3,4e-3 5e-3,5e-3,6e-3\n";
    Parsed p = parseText(text);
    ASSERT_EQ(p.code, 0);
    VerboseLevel quiet(-1);
    testing::internal::CaptureStdout();
    ASSERT_EQ(p.sim->setup(), 0);
    testing::internal::GetCapturedStdout();
    const FdtdEngine& e = p.engine();
    ASSERT_EQ(e.nodes(0), 22u);
    ASSERT_EQ(e.nodes(2), 17u);
    std::vector<const FieldProbe*> faces;
    for (const auto& probe : e.probes)
        if (auto* f = dynamic_cast<const FieldProbe*>(probe.get()))
            faces.push_back(f);
    ASSERT_EQ(faces.size(), 6u);
    // Margin 3 from the given faces: nodes 2 ... 9 of the given mesh.
    const FieldProbe& xLow = *faces[0];
    EXPECT_EQ(xLow.lo[0], 5u + 2);
    EXPECT_EQ(xLow.lo[1], 2u);
    EXPECT_EQ(xLow.hi[1], 9u);
    EXPECT_EQ(xLow.lo[2], 2u);
    EXPECT_EQ(xLow.hi[2], 9u);
    EXPECT_EQ(faces[1]->lo[0], 5u + 9);
    EXPECT_EQ(faces[5]->lo[2], 9u);
    // The PML hook is there, with its memory as printed.
    const PmlFaces* pml = pmlFaces(e);
    ASSERT_NE(pml, nullptr);
    EXPECT_EQ(pml->faces.size(), 3u);
    EXPECT_EQ(pml->stateBytes(), pmlStateBytes(e));
    EXPECT_GT(pml->stateBytes(), 0u);
}

TEST(PmlSetup, DomainLineReportsTheLayerMemory)
{
    VerboseLevel normal(0);
    testing::internal::CaptureStdout();
    Simulation sim(1);
    std::string text = head("3 3 3 3 0 3", "", uniformMesh(10, 1e-3), uniformMesh(10, 1e-3), uniformMesh(10, 1e-3)) +
                       "Electric 1 6 50 x 5e-3,5e-3,4e-3 5e-3,5e-3,6e-3\n";
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    ASSERT_EQ(parse(sim, buffer.data()), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Domain size: 26 x 26 x 18 cells"), std::string::npos) << out;
    EXPECT_NE(out.find("PML: 8 cells outside the mesh on 5 faces"), std::string::npos) << out;
}

} // namespace
