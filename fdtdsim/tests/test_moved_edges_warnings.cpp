// Edges the mesh moves, and the warnings about wrong physics: each fires
// where it should and stays silent on a sound input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "geometry.h"
#include "parser.h"
#include "setup_support.h"

namespace {

// Parses the text as a complete input file and hands back the model. A failed parse is recorded
// with the text, yet the model is still returned, because gtest's fatal ASSERT macros cannot be
// used in a function that returns a value.
Model parsedModel(const std::string& text)
{
    // Must be a named object: a temporary would be gone at the end of this statement, before the
    // parse begins.
    VerboseLevel quiet(-1);
    std::vector<char> buffer(text.begin(), text.end());
    // A vector does not end its characters with a zero as a string does, so the terminator is
    // added by hand.
    buffer.push_back(0);
    Model model;
    EXPECT_EQ(parse(model, buffer.data()), 0) << text;
    return model;
}

// 1 mm cells from 0 to 10 mm on every axis; the objects follow on line 7.
std::string head()
{
    // Eleven lines bound ten intervals of 1 mm, so a coordinate in millimetres is also its
    // distance in cells from the origin.
    const std::string mesh = uniformMesh(11, 1e-3);
    return fileHead(mesh, mesh, mesh, "0 0 0 0 0 0");
}

// One input and the first moved edge expected from it. With count 0 the remaining fields are
// placeholders and are not compared.
struct EdgeCase {
    const char* what;
    std::string objects;        // from line 7 on
    std::size_t count;          // edges listed
    std::size_t line;           // of the first
    unsigned axis;
    double given, placed;       // metres
};

TEST(MovedEdges, ListsEveryEdgeMovedByMoreThanATenthOfItsCell)
{
    // Both ends lie on mesh lines (x = y = 5 mm, z = 0 and 2 mm), so this port adds no edge of its
    // own to a case's count.
    const std::string port = "Electric 1 6 50 x 5e-3,5e-3,0 5e-3,5e-3,2e-3\n";
    // An edge goes to the nearest line: 3.4 mm to 3 mm, 1.6 mm to 2 mm, and the halfway 4.5 mm to
    // the lower line, 4 mm. At 1.05 mm the shift is 0.05 cells, under the limit of a tenth. The
    // cylinder's 0.2 mm radius also ends off the lines, but only its axis end is expected in the
    // list.
    const std::vector<EdgeCase> cases = {
        {"on the mesh lines", "Metal 0 0 0\nCube 1e-3,1e-3,1e-3 3e-3,3e-3,2e-3\n/\n" + port, 0, 0, 0, 0, 0},
        {"a metal face 0.4 cells off", "Metal 0 0 0\nCube 1e-3,1e-3,1e-3 3.4e-3,3e-3,2e-3\n/\n" + port, 1, 8, 0,
         3.4e-3, 3e-3},
        {"0.6 cells off goes to the upper line", "Metal 0 0 0\nCube 1e-3,1e-3,1.6e-3 3e-3,3e-3,2e-3\n/\n" + port,
         1, 8, 2, 1.6e-3, 2e-3},
        {"5 % of the cell is tolerated", "Metal 0 0 0\nCube 1.05e-3,1e-3,1e-3 3e-3,3e-3,2e-3\n/\n" + port, 0, 0,
         0, 0, 0},
        {"beyond the mesh is clipped, not moved", "Dielectric 4 0\nCube -2.5e-3,0,0 10e-3,10e-3,1e-3\n/\n" + port,
         0, 0, 0, 0, 0},
        {"a polygon lists a coordinate once", "Metal 0 0 0\nPolygon 2e-3 2 1e-3,1e-3 4.5e-3,1e-3 4.5e-3,3e-3 "
                                              "1e-3,3e-3\n/\n" + port,
         1, 8, 0, 4.5e-3, 4e-3},
        {"a polygon plane off the lines", "Metal 0 0 0\nPolygon 2.3e-3 2 1e-3,1e-3 4e-3,1e-3 4e-3,3e-3\n/\n" + port,
         1, 8, 2, 2.3e-3, 2e-3},
        {"the end of an axis-parallel cylinder", "Metal 0 0 0\nCylinder 2e-4 5e-3,5e-3,0 5e-3,5e-3,2.7e-3\n/\n" +
                                                     port,
         1, 8, 2, 2.7e-3, 3e-3},
        {"a port end", "Electric 1 6 50 x 5e-3,5e-3,0 5e-3,5e-3,2.25e-3\n", 1, 7, 2, 2.25e-3, 2e-3},
        {"a lumped part's end", port + "Lumped series 50 x x 2e-3,2e-3,0 2e-3,2e-3,1.3e-3 2\n", 1, 8, 2, 1.3e-3,
         1e-3},
    };
    for (const EdgeCase& c : cases) {
        const std::vector<MovedEdge> edges = movedEdges(parsedModel(head() + c.objects));
        // Fatal, since the checks below read edges[0], which a wrong count might leave absent. A
        // mismatch also ends the test before the later cases.
        ASSERT_EQ(edges.size(), c.count) << c.what;
        if (!c.count)
            continue;
        EXPECT_EQ(edges[0].line, c.line) << c.what;
        EXPECT_EQ(edges[0].axis, c.axis) << c.what;
        EXPECT_DOUBLE_EQ(edges[0].given, c.given) << c.what;
        EXPECT_DOUBLE_EQ(edges[0].placed, c.placed) << c.what;
        EXPECT_DOUBLE_EQ(edges[0].cell, 1e-3) << c.what;
    }
}

// Runs fdtdMain on a file in a scratch folder of its own.
class InScratch : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so the template has to be a writable
        // array.
        char name[] = "/tmp/fdtd_warnings_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
        previous = std::filesystem::current_path();
        // Relative names such as input.fdtd, out.dat and model.h5 now resolve inside the scratch
        // folder.
        std::filesystem::current_path(folder);
    }
    void TearDown() override
    {
        // Leave the folder before deleting it; otherwise the process would stand in a removed
        // directory and the next SetUp could not read its current path.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    MainRun run(const std::string& text, std::vector<std::string> options = {})
    {
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // runMain starts. A second run in the same test overwrites the file.
        std::ofstream("input.fdtd") << text;
        options.insert(options.begin(), "input.fdtd");
        return runMain(options);
    }
    std::filesystem::path folder, previous;
};

TEST_F(InScratch, MovedEdgesAreListedFromLevelZeroAndCountedWhenQuiet)
{
    // exampleFile: the strip edges y = 0.9 and 1.1 mm on the 0.5 mm mesh.
    const MainRun listed = run(exampleFile(), {"-v0"});
    // The share is the shift over the local cell: 0.1 mm / 0.5 mm = 20 %.
    EXPECT_NE(listed.err.find("WARNING: Line 11: metal Polygon: y = 0.9 mm moved to the mesh line at 1 mm (by "
                              "0.1 mm, 20 % of the 0.5 mm cell)."),
              std::string::npos)
        << listed.err;
    EXPECT_NE(listed.err.find("WARNING: Line 11: metal Polygon: y = 1.1 mm moved to the mesh line at 1 mm"),
              std::string::npos)
        << listed.err;
    const MainRun quiet = run(exampleFile());
    EXPECT_NE(quiet.err.find("WARNING: 2 object edges or port ends lie more than 10 % of a cell off the mesh lines"),
              std::string::npos)
        << quiet.err;
    EXPECT_EQ(quiet.err.find("Line 11: metal Polygon"), std::string::npos) << quiet.err;
}

// The physical counterpart of exampleFile: the port 4 cells from x-, 15 from
// y- and y+, the strip on the mesh lines, running into the x+ face.
std::string physicalFile(const std::string& sim = "Sim 40 1e-5 4 out.dat",
                         const std::string& boundary = "Boundary 2 2 2 2 0 2", double portX = 2e-3)
{
    std::string x = uniformMesh(25, 0.5e-3), y;
    for (int i = 0; i < 31; ++i)
        y += (i ? "," : "") + std::to_string(-3e-3 + i * 0.2e-3);
    // The strip starts at the port.
    char port[256];
    // portX sets the strip's near edge and both port ends, so they shift together. Seventeen
    // significant digits identify a double exactly. snprintf cuts off what exceeds the buffer, so
    // a longer template needs a larger one.
    std::snprintf(port, sizeof port,
                  "Metal 1.72e-8 35e-6 1e-6\nPolygon 4e-4 2 %.17g,-4e-4 12e-3,-4e-4 12e-3,4e-4 %.17g,4e-4\n/\n"
                  "Electric 1 6 50 x %.17g,0,0 %.17g,0,4e-4\n",
                  portX, portX, portX, portX);
    return sim + "\nFreq 2 1e9 3e9 101\n" + boundary + "\nxMesh " + x + "\nyMesh " + y +
           "\nzMesh 0,2e-4,4e-4,6e-4,8e-4,1.2e-3,1.6e-3,2.4e-3,3.2e-3\n"
           "Dielectric 4.4 0.02\nCube 0,-3e-3,0 12e-3,3e-3,4e-4\n/\n" +
           port;
}

// Each flag says whether its warning must appear; false demands its absence just as strictly.
struct WarningCase {
    const char* what;
    std::string text;
    bool nearFace, nonPassive, notConverged, moved;
};

TEST_F(InScratch, PhysicsWarningsFireOnlyWhereThePhysicsIsWrong)
{
    // The port's distance is portX over the 0.5 mm cell: 1 mm is two cells and warns at a PML
    // face, 1.5 mm is three and does not. An electric wall at two cells stays silent.
    const std::vector<WarningCase> cases = {
        {"the port half a cell in, Mur one cell away", exampleFile(), true, true, true, true},
        {"the physical variant", physicalFile(), false, false, false, false},
        {"one signal length is too short to decay", physicalFile("Sim 1 1e-5 4 out.dat"), false, false, true,
         false},
        {"no step limit", physicalFile("Sim 0 1e-5 4 out.dat"), false, false, false, false},
        {"two cells from a PML face", physicalFile("Sim 40 1e-5 4 out.dat", "Boundary 3 2 2 2 0 2", 1e-3), true,
         false, false, false},
        {"three cells from a PML face", physicalFile("Sim 40 1e-5 4 out.dat", "Boundary 3 2 2 2 0 2", 1.5e-3),
         false, false, false, false},
        {"two cells from an electric wall", physicalFile("Sim 40 1e-5 4 out.dat", "Boundary 0 2 2 2 0 2", 1e-3),
         false, false, false, false},
    };
    for (const WarningCase& c : cases) {
        const MainRun r = run(c.text);
        // A warning does not change the exit status.
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err.find("(within two cells)") != std::string::npos, c.nearFace) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err.find("non-passive: check the port's distance to absorbing faces") != std::string::npos,
                  c.nonPassive)
            << c.what << "\n" << r.err;
        EXPECT_EQ(r.err.find("the results may not be converged") != std::string::npos, c.notConverged)
            << c.what << "\n" << r.err;
        EXPECT_EQ(r.err.find("off the mesh lines") != std::string::npos, c.moved) << c.what << "\n" << r.err;
        // The search for the previous newline starts at size - 2 to skip the one ending the text:
        // for "a\nb\n" it finds index 1, and the last line starts at 2.
        if (c.notConverged) {
            // The last line says it, with the decay reached.
            const std::string last = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
            EXPECT_NE(last.find("WARNING: Maximum time reached after "), std::string::npos) << c.what << "\n" << last;
            // The 50 dB follow from the 1e-5 on the Sim line: -10 log10(1e-5) = 50.
            EXPECT_NE(last.find(" dB of the 50.0 dB the Sim line asks for"), std::string::npos) << c.what << last;
        }
    }
}

TEST_F(InScratch, NearFaceWarningNamesTheLineAndTheFace)
{
    const MainRun r = run(physicalFile("Sim 40 1e-5 4 out.dat", "Boundary 3 2 2 2 0 2", 1e-3));
    EXPECT_NE(r.err.find("WARNING: Line 13: port 1 lies 2 cells from the PML face x- (within two cells)"),
              std::string::npos)
        << r.err;
}

TEST_F(InScratch, PreviewSetsUpWithoutSteppingAndExitsZero)
{
    const MainRun r = run(physicalFile(), {"--preview", "model"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Preview of the set-up (no time steps):"), std::string::npos) << r.out;
    // The figures equal the numbers of mesh lines per axis; zMesh lists nine.
    EXPECT_NE(r.out.find("  cells: 25 x 31 x 9"), std::string::npos) << r.out;
    // The 0.2 mm spacing occurs in both y and z, and y is the axis reported. The largest gap is
    // 2.4 to 3.2 mm in z.
    EXPECT_NE(r.out.find("smallest cell: 0.2 mm (y), largest cell: 0.8 mm (z)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("planned steps: excitation "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\t01"), std::string::npos) << "the time loop ran:\n" << r.out;
    // out.dat is the file named on the Sim line; a preview leaves only the model files, named
    // after the prefix.
    EXPECT_FALSE(std::filesystem::exists("out.dat"));
    EXPECT_TRUE(std::filesystem::exists("model.h5"));
    EXPECT_TRUE(std::filesystem::exists("model.xmf"));
    // The same with -v0: no "Running" line, no "Performed ... iterations".
    const MainRun loud = run(physicalFile(), {"-v0", "--preview=model"});
    EXPECT_EQ(loud.status, 0);
    EXPECT_EQ(loud.out.find("Running FDTD simulation"), std::string::npos) << loud.out;
    EXPECT_EQ(loud.out.find("iterations"), std::string::npos) << loud.out;
}

// The wavelength line counts a dispersive medium at its static permittivity
// (Debye 2 + 7 here), not at eps_inf.
TEST_F(InScratch, PreviewCountsDispersiveMediaAsDense)
{
    std::string text = physicalFile();
    const std::string dielectric = "Dielectric 4.4 0.02\n";
    // The text searched for must match physicalFile exactly: if it were not found, replace would
    // throw out_of_range.
    text.replace(text.find(dielectric), dielectric.size(), "Debye 2 7,1e-10\n");
    const MainRun r = run(text, {"--preview", "model"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("in eps_r = 9 (the densest material)"), std::string::npos) << r.out;
}

TEST_F(InScratch, PreviewNeedsAPrefix)
{
    // The option comes last, so no argument follows that could serve as its prefix.
    const MainRun r = run(physicalFile(), {"--preview"});
    EXPECT_EQ(r.status, -1);
    EXPECT_NE(r.err.find("ERROR: --preview needs a file name prefix"), std::string::npos) << r.err;
}

} // namespace
