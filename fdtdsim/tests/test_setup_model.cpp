// The input model: written back as input text it parses to the same model,
// a model built in code runs like its text, and the parser needs no engine.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "exitcodes.h"
#include "parser.h"
#include "setup_support.h"

namespace {

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Parses a copy of text (the parser writes into it) at verbose level -1.
int parseModel(const std::string& text, Model& model)
{
    VerboseLevel quiet(-1);
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    return parse(model, buffer.data());
}

// Text, model, written text, model again: the two models are equal and the
// written text is a fixed point of writing.
void expectRoundTrip(const std::string& text, const std::string& what)
{
    Model first, second;
    ASSERT_EQ(parseModel(text, first), 0) << what;
    const std::string written = writeInput(first);
    ASSERT_EQ(parseModel(written, second), 0) << what << "\n" << written;
    EXPECT_TRUE(first == second) << what << "\n" << written;
    EXPECT_EQ(writeInput(second), written) << what;
}

TEST(Model, EveryExampleParsesBackToTheSameModel)
{
    const auto folder = std::filesystem::path(__FILE__).parent_path() / "../../examples";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".fdtd")
            continue;
        ++count;
        expectRoundTrip(readText(entry.path()), entry.path().filename().string());
    }
    EXPECT_GE(count, 5) << "examples not found in " << folder;
}

const std::string kHead = "Sim 3 2.5e-4 5 result file.dat\nFreq 2 1e9 3e9 11\nBoundary 0 1 2 3 2 0\n"
                          "xMesh 0,1e-3,2e-3,3e-3,4e-3\nyMesh 0,1e-3,2e-3,3e-3,4e-3\nzMesh 0,1e-3,2e-3,3e-3,4e-3\n";

// Every line kind and option of the input, and numbers that a short
// decimal text would not give back exactly.
TEST(Model, EveryLineKindParsesBackToTheSameModel)
{
    const std::string mesh = "xMesh 0,1e-3,2e-3,3e-3,4e-3\nyMesh 0,1e-3,2e-3,3e-3,4e-3\nzMesh 0,1e-3,2e-3,3e-3,4e-3\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"comments and the smallest file", "# a\n#\nSim 0 1e-6 4 out.dat\nFreq 0 1e9 2e9 1\nBoundary 0 0 0 0 0 0\n" + mesh},
        {"pulse kind 1, empty result name", "Sim 4294967295 0 1 \nFreq 1 1e9 1e9 2\nBoundary 0 0 0 0 0 0\n" + mesh},
        {"pulse kind 3, odd numbers",
         "Sim 1 0.30000000000000004 7 a\nFreq 3 1.0000000000000002e9 3e9 4294967\nBoundary 3 3 3 3 3 3\n"
         "xMesh -0,4.9e-324,1e-300,0.1\nyMesh .1,+.2,3E-1\nzMesh 1,2,1e300\n"},
        {"radiation and PML",
         "Sim 0 1e-6 4 o\nFreq 2 1e9 3e9 5\nRadiation 1e9,2.4e9,3e9 36 18 5\nBoundary 3 3 2 2 0 1\nPML 12 4\n" + mesh},
        {"dielectric with every shape",
         kHead + "Dielectric 4.4 0.02\nCube 3e-3,0,1e-3 0,4e-3,0\n  Polygon 1e-3 2 0,0 1e-3,0 1e-3,1e-3\n"
                 "Cylinder 5e-4 1e-3,1e-3,0 1e-3,1e-3,4e-3\n/\n"},
        {"shapes on axes 0 and 1, separators of any kind",
         kHead + "Dielectric 1 0\nCube 0;0;0 1e-3:1e-3:1e-3\nPolygon 2e-3 0 0,0 1e-3,1e-3\n"
                 "Polygon 2e-3 1 0,0 1e-3,1e-3 0,1e-3\n/\n"},
        {"metal, an empty section", kHead + "Metal 1.72e-8 35e-6 1e-6\nCube 0,0,0 1e-3,1e-3,0\n/\nMetal 0 0 0\n/\n"},
        {"electric elements",
         kHead + "Electric 1 6 50 x 2e-3,2e-3,1e-3 2e-3,2e-3,3e-3\nElectric 2 5 75.5 1e-12 3e-3,1e-3,1e-3 "
                 "1e-3,1e-3,3e-3\nElectric 0 0 0 x 1e-3,1e-3,1e-3 2e-3,1e-3,1e-3\n"
                 "Electric -3 1 x -1 1e-3,1e-3,1e-3 1e-3,2e-3,1e-3\nElectric -2147483648 4 x -2 0,0,0 1e-3,1e-3,1e-3\n"},
        {"dumps and signals",
         kHead + "Dump E every 3 0,0,0 4e-3,4e-3,4e-3 e dump.h5\nDump H at 1e9,2e9 0,0,0 4e-3,4e-3,0 h.h5\n"
                 "Dump J at 1.5e9 4e-3,4e-3,2e-3 0,0,2e-3 j.h5\nSignals port signals.csv\n"},
        {"items interleaved",
         kHead + "Signals s.csv\nElectric 1 2 50 x 1e-3,1e-3,1e-3 1e-3,1e-3,2e-3\nDielectric 2 0\n"
                 "Cube 0,0,0 1e-3,1e-3,1e-3\n/\nDump E every 1 0,0,0 1e-3,1e-3,1e-3 d.h5\nMetal 0 0 0\n"
                 "Cube 0,0,0 1e-3,1e-3,0\n/\n"},
    };
    for (const auto& c : cases)
        expectRoundTrip(c.text, c.name);
}

// The model keeps what was typed: corners in their order, no value apart
// from -1, the Dump kind; where an item stands is not part of it.
TEST(Model, HoldsTheValuesAsTyped)
{
    Model m;
    ASSERT_EQ(parseModel(kHead + "Electric -1 4 x -1 3e-3,0,1e-3 0,4e-3,0\nDump J at 1e9,2e9 0,0,2e-3 "
                                 "4e-3,4e-3,2e-3 j.h5\n",
                         m),
              0);
    EXPECT_EQ(m.run.resultFile, "result file.dat");
    EXPECT_EQ(m.boundary.faces, (std::array<int, 6>{0, 1, 2, 3, 2, 0}));
    EXPECT_EQ(m.mesh.line.number, 4u);
    ASSERT_EQ(m.items.size(), 2u);
    const auto& e = std::get<ElectricLine>(m.items[0]);
    EXPECT_EQ(e.line.number, 7u);
    EXPECT_FALSE(e.resistance.has_value());
    EXPECT_EQ(e.capacitance, std::optional<double>(-1));
    EXPECT_EQ(e.first, (Point{3e-3, 0, 1e-3}));
    const auto& d = std::get<DumpLine>(m.items[1]);
    EXPECT_EQ(d.quantity, 'J');
    EXPECT_EQ(d.frequencies, (std::vector<double>{1e9, 2e9}));
    EXPECT_EQ(d.path, "j.h5");

    // Equality sees every value but not the line numbers.
    Model other = m;
    std::get<ElectricLine>(other.items[0]).line.number = 99;
    other.run.line.number = 0;
    EXPECT_TRUE(other == m);
    std::get<ElectricLine>(other.items[0]).capacitance.reset();
    EXPECT_FALSE(other == m);
    other = m;
    std::get<DumpLine>(other.items[1]).second[2] = std::nextafter(2e-3, 1.0);
    EXPECT_FALSE(other == m);
    other = m;
    other.mesh.nodes[2].back() = 5e-3;
    EXPECT_FALSE(other == m);
}

// The parser builds no grid: a mesh far too large for any engine is only
// a list of numbers in the model. Preparing it is what runs out of memory.
TEST(Model, ParserNeedsNoEngine)
{
    std::string mesh;
    for (int i = 0; i < 1000000; ++i)
        mesh += std::to_string(i) + ",";
    mesh.pop_back();
    const std::string text = "Sim 20 1e-5 4 out.dat\nFreq 2 1e9 3e9 101\nBoundary 0 0 0 0 0 0\nxMesh " + mesh +
                             "\nyMesh " + mesh + "\nzMesh " + mesh + "\n";
    Model m;
    testing::internal::CaptureStderr();
    EXPECT_EQ(parseModel(text, m), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(m.mesh.nodes[2].size(), 1000000u);

    Simulation sim(1);
    VerboseLevel quiet(-1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(prepare(m, sim), kOutOfMemory);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Not enough memory available.\n");
}

// A substrate, a strip, two ports, a dump and the signals, built in code
// with no line numbers.
Model builtModel()
{
    Model m;
    m.run = {2, 1e-3, 4, "built.dat", {}}; // two pulse lengths
    m.freq = {'2', 1e9, 5e9, 9, {}};
    m.boundary.faces = {2, 2, 2, 2, 0, 2};
    std::vector<double> x, y, z;
    for (int i = 0; i <= 12; ++i)
        x.push_back(i * 5e-4);
    for (int i = 0; i <= 8; ++i)
        y.push_back(i * 5e-4);
    for (int i = 0; i <= 6; ++i)
        z.push_back(i * 2e-4);
    m.mesh.nodes = {x, y, z};
    MaterialSection substrate{DielectricValues{3.5, 0.01}, {}, {}};
    substrate.shapes.push_back({CubeShape{{0, 0, 0}, {6e-3, 4e-3, 4e-4}}, {}});
    m.items.push_back(substrate);
    MaterialSection strip{MetalValues{1.72e-8, 35e-6, 1e-6}, {}, {}};
    strip.shapes.push_back({PolygonShape{4e-4, 2, {1e-3, 1.75e-3, 5e-3, 1.75e-3, 5e-3, 2.25e-3, 1e-3, 2.25e-3}}, {}});
    m.items.push_back(strip);
    m.items.push_back(ElectricLine{1, 6, 50.0, std::nullopt, {1e-3, 2e-3, 0}, {1e-3, 2e-3, 4e-4}, {}});
    m.items.push_back(ElectricLine{2, 6, 50.0, std::nullopt, {5e-3, 2e-3, 0}, {5e-3, 2e-3, 4e-4}, {}});
    m.items.push_back(DumpLine{'E', 0, {3e9}, {0, 0, 2e-4}, {6e-3, 4e-3, 2e-4}, "field.h5", {}});
    m.items.push_back(SignalsLine{"signals.csv", {}});
    return m;
}

class ModelRun : public ScratchFolder {};

// The same run from the model built in code and from its written text, in
// two folders: every file each writes is the same, byte for byte.
TEST_F(ModelRun, BuiltModelRunsLikeItsWrittenText)
{
    const Model m = builtModel();
    const std::string text = writeInput(m);
    for (const char* name : {"text", "model"})
        std::filesystem::create_directory(name);

    std::filesystem::current_path(folder / "text");
    std::ofstream("input.fdtd") << text;
    const MainRun r = runMain({"input.fdtd"});
    ASSERT_EQ(r.status, 0) << r.err;

    std::filesystem::current_path(folder / "model");
    {
        VerboseLevel quiet(-1);
        Simulation sim(1);
        ASSERT_EQ(prepare(m, sim), 0);
        ASSERT_EQ(sim.setup(), 0);
        ASSERT_TRUE(sim.run());
        EXPECT_TRUE(sim.outputsComplete);
    }
    std::filesystem::current_path(folder);
    for (const char* file : {"built.dat", "field.h5", "field.xmf", "signals.csv"}) {
        const std::string fromText = readText(folder / "text" / file);
        EXPECT_FALSE(fromText.empty()) << file;
        EXPECT_TRUE(fromText == readText(folder / "model" / file)) << file;
    }
}

} // namespace
