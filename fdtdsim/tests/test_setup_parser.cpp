// Input parser: every result code, the records it fills, and the lexical
// corner cases of the format.
#include <cmath>

#include "excitation.h"
#include "exitcodes.h"
#include "farfield.h"
#include "geometry.h"
#include "materials.h"
#include "electric.h"
#include "probes.h"
#include "setup_support.h"

namespace {

// Runs the parser on small texts and checks the result code, the model or simulation it fills, the
// echo and the error messages. The constants below are valid pieces of an input; a test joins them
// and changes or adds the part it is about. The code table covers refusals by number, while later
// tests check stored values and exact wording. Most tests use parseText(), whose result also gives
// access to the grid and the simulation; a few parse into a bare Model to see what is left after
// an error.
const std::string kSim = "Sim 20 1e-5 4 out.dat\n";
const std::string kFreq = "Freq 2 1e9 3e9 101\n";
const std::string kBoundary = "Boundary 2 2 2 2 0 2\n";
// Gives 5, 5 and 6 nodes. Tests use coordinates that sit on these nodes, such as 5e-4 for x node 1
// and 4e-4 for z node 2.
const std::string kMesh = "xMesh 0,5e-4,1e-3,1.5e-3,2e-3\n"
                          "yMesh 0,5e-4,1e-3,1.5e-3,2e-3\n"
                          "zMesh 0,2e-4,4e-4,6e-4,8e-4,1e-3\n";
const std::string kHead = kSim + kFreq + kBoundary + kMesh;
// Port 1 stands at x node 1 and y node 2. It needs a node below it in x and y for its current
// loop; the currentLoopBelowGrid case moves it to x = 0, where there is none.
const std::string kPort = "Electric 1 6 50 x 5e-4,1e-3,0 5e-4,1e-3,4e-4\n";

// One row of the table. The name becomes part of the test name, so it must be unique and use only
// letters, digits and underscores.
struct CodeCase {
    const char* name;
    std::string text;
    int code;
};

class ParserCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ParserCodes, ReturnsTheCodeOfTheFirstOffendingSpot)
{
    // Keeps the expected error messages out of the test log; their wording is checked in
    // RefusalsNameTheirCause.
    testing::internal::CaptureStderr();
    Parsed p = parseText(GetParam().text);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.code, GetParam().code);
}

// The rows follow the order of the input format. A refused row is valid up to its bad spot, and
// many texts stop soon after it because parsing ends there. Near misses matter: 4294967296 is
// 2^32, one more than 32 unsigned bits hold; a carriage return after COUNT counts as a stray
// character; blanks do not separate mesh coordinates, though they do separate cube coordinates. A
// new row should break one thing only, or an earlier fault decides the code.
const CodeCase kCodeCases[] = {
    {"valid", kHead + "Dielectric 4.4 0.02\nCube 0,0,0 2e-3,2e-3,4e-4\n/\n" + kPort, 0},
    {"twoComments", "# a\n# b\n" + kHead, 0},
    {"emptyObjectSection", kHead, 0},
    {"commentWithoutLineFeed", "# no end", -1},
    {"empty", "", -2},
    {"noSim", "Sin 20 1e-5 4 out.dat\n" + kFreq, -2},
    {"maxPeriodsMissing", "Sim x 1e-5 4 out.dat\n", -3},
    {"maxPeriodsNoBlank", "Sim 20,1e-5 4 out.dat\n", -3},
    {"maxPeriodsTooLarge", "Sim 4294967296 1e-5 4 out.dat\n", -3},
    {"energyLimitMissing", "Sim 20 e 4 out.dat\n", -4},
    {"samplesMissing", "Sim 20 1e-5 x out.dat\n", -5},
    {"noLineFeedAfterFileName", "Sim 20 1e-5 4 out.dat", -6},
    {"noFreq", kSim + "Frq 2 1e9 3e9 101\n", -7},
    {"kindNotFollowedByBlank", kSim + "Freq 22 1e9 3e9 101\n", -8},
    {"kindAtEndOfText", kSim + "Freq ", -8},
    {"fStartMissing", kSim + "Freq 2 x 3e9 101\n", -9},
    {"fStopNoBlank", kSim + "Freq 2 1e9 3e9,101\n", -9},
    {"countMissing", kSim + "Freq 2 1e9 3e9 x\n", -10},
    {"countNotFollowedByLineFeed", kSim + "Freq 2 1e9 3e9 101 \n", -10},
    {"crLfIsAnOrdinaryCharacter", kSim + "Freq 2 1e9 3e9 101\r\n", -10},
    {"kind4", kSim + "Freq 4 1e9 3e9 101\n", -12},
    {"noBoundary", kSim + kFreq + "Bound 2 2 2 2 0 2\n", -13},
    {"boundaryCodeWithoutBlank", kSim + kFreq + "Boundary 2 2 22 2 0\n", -14},
    {"boundaryEndsEarly", kSim + kFreq + "Boundary 2 2 2 ", -14},
    {"boundaryNoLineFeed", kSim + kFreq + "Boundary 2 2 2 2 0 2 \n", -15},
    {"radiationFrequencyMissing", kSim + kFreq + "Radiation x 36 18 5\n", -16},
    {"azimuthMissing", kSim + kFreq + "Radiation 2e9 x 18 5\n", -17},
    {"elevationMissing", kSim + kFreq + "Radiation 2e9 36 18,5\n", -18},
    {"marginMissing", kSim + kFreq + "Radiation 2e9 36 18 5 \n", -19},
    {"radiationThenNoBoundary", kSim + kFreq + "Radiation 2e9 36 18 5\nxMesh 0\n", -13},
    {"meshWithoutMesh", kSim + kFreq + kBoundary + "xMsh 0,1e-3,2e-3\n", -20},
    {"meshWithBlanks", kSim + kFreq + kBoundary + "xMesh 0 1e-3 2e-3\nyMesh 0,1,2\nzMesh 0,1,2\n", -20},
    {"meshCoordinateMissing", kSim + kFreq + kBoundary + "xMesh 0,,2e-3\n", -20},
    {"onlyTwoMeshLines", kSim + kFreq + kBoundary + "xMesh 0,1,2\nyMesh 0,1,2\n", -20},
    {"keywordWithoutBlank", kHead + "Metal", -101},
    {"strayTextAtEnd", kHead + "/", -101},
    {"blankLineAtEnd", kHead + "\n", 0},
    {"unknownItem", kHead + "Wire 1 2\n", -102},
    {"commentInObjectSection", kHead + "# late comment\n", 0},
    {"commentInShapes", kHead + "Metal 0 0 0\n  # the strip\n\nCube 0,0,0 1e-3,1e-3,0\n/\n", 0},
    {"unknownShape", kHead + "Dielectric 4.4 0.02\nSphere 1 2 3\n/\n", -103},
    {"shapeListWithoutSlash", kHead + "Dielectric 4.4 0.02\nCube 0,0,0 1,1,1\n", -103},
    {"cubeBlankThenLineFeed", kHead + "Dielectric 4.4 0.02\nCube 0,0,0 1,1,1 \n/\n", -103},
    {"badCubeNumber", kHead + "Dielectric 4.4 0.02\nCube 0,0,0 1,x,1\n/\n", -103},
    {"slashWithoutLineFeed", kHead + "Dielectric 4.4 0.02\n/", -103},
    {"cylinderNotEndingLine", kHead + "Metal 0 0 0\nCylinder 1e-4 0,0,0 0,0,1e-3 /\n", -103},
    {"polygonNoCommaInVertex", kHead + "Metal 0 0 0\nPolygon 0 2 0 0\n/\n", -103},
    {"polygonAxis3", kHead + "Metal 0 0 0\nPolygon 0 3 0,0 1,0 1,1\n/\n", -103},
    {"cylinderEndsCoincide", kHead + "Metal 0 0 0\nCylinder 1e-4 1,1,1 1,1,1\n/\n", -103},
    {"badDielectric", kHead + "Dielectric 4.4\n/\n", -104},
    {"badMetal", kHead + "Metal 1.72e-8 35e-6\n/\n", -104},
    {"badElectricPort", kHead + "Electric a 6 50 x 0,0,0 0,0,1e-3\n", -105},
    {"badElectricValue", kHead + "Electric 1 6 5o x 0,0,0 0,0,1e-3\n", -105},
    {"electricDirection3", kHead + "Electric 0 3 50 x 5e-4,5e-4,0 5e-4,5e-4,1e-3\n", -105},
    {"electricDirection7", kHead + "Electric 0 7 50 x 5e-4,5e-4,0 5e-4,5e-4,1e-3\n", kBadDirection},
    {"currentLoopBelowGrid", kHead + "Electric 1 6 50 x 0,1e-3,0 0,1e-3,4e-4\n", -105},
    {"currentLoopAboveGrid", kHead + "Electric 1 6 50 x 3e-3,1e-3,0 3e-3,1e-3,4e-4\n", -105},
    // Refusals beyond the classic table.
    {"samplesPerNyquist0", "Sim 20 1e-5 0 out.dat\n" + kFreq, kNoSamplesPerNyquist},
    {"freqCount0", kSim + "Freq 2 1e9 3e9 0\n" + kBoundary + kMesh, kNoFrequencies},
    {"oneAzimuth", kSim + kFreq + "Radiation 2e9 1 18 5\n", kTooFewAngles},
    {"zeroElevations", kSim + kFreq + "Radiation 2e9 36 0 5\n", kTooFewAngles},
    {"twoMeshNodes", kSim + kFreq + kBoundary + "xMesh 0,1e-3,2e-3\nyMesh 0,1e-3\nzMesh 0,1,2\n", kBadMeshAxis},
    {"meshDescending", kSim + kFreq + kBoundary + "xMesh 0,2e-3,1e-3\nyMesh 0,1,2\nzMesh 0,1,2\n", kBadMeshAxis},
    {"meshRepeated", kSim + kFreq + kBoundary + "xMesh 0,1,2\nyMesh 0,1,2\nzMesh 0,1,1,2\n", kBadMeshAxis},
    {"meshInfinite", kSim + kFreq + kBoundary + "xMesh 0,1,inf\nyMesh 0,1,2\nzMesh 0,1,2\n", kBadMeshAxis},
    {"portNumberGap", kHead + kPort + "Electric 3 6 50 x 1e-3,1e-3,0 1e-3,1e-3,4e-4\n", kBadPortNumbers},
    {"portNumberTwice", kHead + kPort + kPort, kBadPortNumbers},
    {"portsWithoutPort1", kHead + "Electric 2 6 50 x 1e-3,1e-3,0 1e-3,1e-3,4e-4\n", kBadPortNumbers},
};

INSTANTIATE_TEST_SUITE_P(Table, ParserCodes, ::testing::ValuesIn(kCodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Parser, FillsRunControlFrequenciesAndBoundaries)
{
    // The result name contains a blank on purpose: it runs to the end of the line, not to the next
    // blank.
    Parsed p = parseText("# head\nSim 7 2.5e-4 3 my out.dat\nFreq 1 1e9 2e9 3\nBoundary 0 1 2 3 1 2\n" + kMesh);
    ASSERT_EQ(p.code, 0);
    Simulation& s = *p.sim;
    EXPECT_EQ(s.maxPeriods, 7u);
    EXPECT_DOUBLE_EQ(s.energyLimit, 2.5e-4);
    EXPECT_EQ(s.samplesPerNyquist, 3u);
    EXPECT_EQ(s.results.fileName, "my out.dat");
    // Three frequencies include both ends, so the step is (2e9 - 1e9) / (3 - 1) = 5e8.
    EXPECT_EQ(s.results.frequencies, (std::vector<double>{1e9, 1.5e9, 2e9}));
    const int codes[6] = {0, 1, 2, 3, 1, 2};
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(int(p.state().faces[f]), codes[f]);
    EXPECT_EQ(s.radiation, nullptr);
    // Without an Electric line there is no excited port, and -1 stands for no axis.
    EXPECT_EQ(s.excitation->axis, -1);
    // The excitation reaches half as far again as the highest output frequency, here 3e9.
    EXPECT_DOUBLE_EQ(s.excitation->fMax, 1.5 * 2e9);
}

TEST(Parser, SingleFrequencyIsFStart)
{
    // A count of 1 leaves no interval to divide, so the list holds the start frequency and the
    // stop frequency does not appear in it.
    Parsed p = parseText(kSim + "Freq 2 1e9 3e9 1\n" + kBoundary + kMesh);
    ASSERT_EQ(p.code, 0);
    EXPECT_EQ(p.sim->results.frequencies, std::vector<double>{1e9});
}

TEST(Parser, KindErrorComesAfterTheFrequencyList)
{
    // The parser writes into its input, so it gets a local, modifiable string and not a constant.
    std::string text = kSim + "Freq 4 1e9 3e9 5\n";
    Model model;
    EXPECT_EQ(parse(model, text.data()), -12);
    // COUNT stands after the bad kind on the line, yet it is already stored: the kind is judged
    // only once the rest of the line has been read.
    EXPECT_EQ(model.freq.count, 5u);
}

TEST(Parser, RadiationCountsAreForcedOdd)
{
    Parsed p = parseText(kSim + kFreq + "Radiation 2.4e9 36 18 5\n" + kBoundary + kMesh);
    ASSERT_EQ(p.code, 0);
    RadiationSetup* r = p.sim->radiation.get();
    ASSERT_NE(r, nullptr);
    // An even count is raised by one, 36 to 37 and 18 to 19. With both ends included, an odd count
    // puts a sample at angle zero: index 18 in azimuth and index 9 in elevation.
    EXPECT_EQ(r->azimuthCount, 37u);
    EXPECT_EQ(r->elevationCount, 19u);
    EXPECT_EQ(r->margin, 5u);
    EXPECT_FLOAT_EQ(r->frequency, 2.4e9f);
    EXPECT_DOUBLE_EQ(r->azimuth.front(), -M_PI);
    EXPECT_NEAR(r->azimuth.back(), M_PI, 1e-15);
    // 37 samples from -pi to pi make 36 steps of 2 pi / 36 = pi / 18.
    EXPECT_NEAR(r->azimuth[1] - r->azimuth[0], M_PI / 18, 1e-15);
    EXPECT_DOUBLE_EQ(r->elevation.front(), -M_PI / 2);
    EXPECT_NEAR(r->elevation.back(), M_PI / 2, 1e-15);
    // Two entries for each pair of angles, 2 * 37 * 19 = 1406 in all.
    EXPECT_EQ(r->fields.size(), 2u * 37 * 19);
}

TEST(Parser, MeshNodesAsWritten)
{
    // Only one leading character is skipped. After the z comes "?Mesh", which does not match, so
    // the line is refused.
    Parsed p = parseText(kSim + kFreq + kBoundary + "xMesh 0,1e-3,2e-3\nyMesh 0,1,3,4\nz?Mesh 0,1,2");
    // The leading character of a mesh line is not examined, but "Mesh " must follow it.
    EXPECT_EQ(p.code, -20);
    // The position of a mesh line decides its axis, not its letter: the second line fills y
    // although it starts with a question mark, and the third fills z although it starts with a
    // blank.
    Parsed q = parseText(kSim + kFreq + kBoundary + "xMesh 0,1e-3,2e-3\n?Mesh 0,1,3,4\n Mesh 0,1,2\n");
    ASSERT_EQ(q.code, 0);
    FdtdEngine& e = q.engine();
    EXPECT_EQ(e.nodes(0), 3u);
    EXPECT_EQ(e.nodes(1), 4u);
    EXPECT_EQ(e.nodes(2), 3u);
    EXPECT_DOUBLE_EQ(e.line(1)[2], 3.0);
    EXPECT_EQ(e.groups(), 1u);
}

TEST(Parser, ShapesAndMaterialsInInputOrder)
{
    // Tries the loose layouts that are allowed: blanks between coordinates, two shapes and the
    // closing slash on one line, an indented shape, and text after the slash.
    Parsed p = parseText(kHead +
                         "Dielectric 4.4 0.02\n"
                         "Cube 0 0 0 2e-3 2e-3 4e-4 Cube 0,0,0 1e-3,1e-3,1e-3 /\n"
                         "Metal 0 0 0\n"
                         "  Cylinder 1e-4 0,0,0 0,0,1e-3\n"
                         "Polygon 4e-4 2 0,9e-4 2e-3,9e-4 2e-3,1.1e-3\n"
                         "/ rest of the line is skipped\n");
    ASSERT_EQ(p.code, 0);
    const auto& mats = p.sim->geometry.materials;
    ASSERT_EQ(mats.size(), 2u);
    EXPECT_FALSE(mats[0]->isMetal());
    EXPECT_TRUE(mats[1]->isMetal());
    ASSERT_EQ(mats[0]->shapes.size(), 2u);
    ASSERT_EQ(mats[1]->shapes.size(), 2u);
    // The casts check the kind of each shape at its position, which shows that the order of the
    // input is kept within a section.
    EXPECT_NE(dynamic_cast<GeoCube*>(mats[0]->shapes[1]), nullptr);
    EXPECT_NE(dynamic_cast<GeoCylinder*>(mats[1]->shapes[0]), nullptr);
    EXPECT_NE(dynamic_cast<GeoPolygon*>(mats[1]->shapes[1]), nullptr);
    // Each shape points back to the material of its own section; a wrong link would give its cells
    // another section's values.
    for (auto* m : mats)
        for (auto* s : m->shapes)
            EXPECT_EQ(s->material, m);
}

TEST(Parser, FailedShapeLeavesEarlierObjectsInPlace)
{
    // The second cube breaks off after two coordinates, so the error strikes inside an open
    // section.
    std::string text = kHead + "Dielectric 4.4 0.02\nCube 0,0,0 1,1,1\nCube 0,0\n/\n";
    Model model;
    EXPECT_EQ(parse(model, text.data()), -103);
    ASSERT_EQ(model.items.size(), 1u);
    // The section and its first cube are already in the model when the error is found; only the
    // broken shape is missing. A caller must therefore go by the result code and not by whether
    // the model has items.
    EXPECT_EQ(std::get<MaterialSection>(model.items[0]).shapes.size(), 1u);
}

TEST(Parser, ElectricLinesCreatePortsProbesAndExcitation)
{
    // Three roles in one input: port 0 is a plain element without probes, port 1 is the excited
    // one, and port 2 is only measured. The last has its corners given from top to bottom to
    // exercise the sorting.
    Parsed p = parseText(kHead + "Electric 0 2 0 x 0,0,0 0,0,1e-3\n" + kPort +
                         "Electric 2 2 75 1e-12 1.5e-3,1e-3,4e-4 1.5e-3,1e-3,0\n");
    ASSERT_EQ(p.code, 0);
    Simulation& s = *p.sim;
    ASSERT_EQ(s.geometry.elements.size(), 3u);
    const ElectricElement* shortCircuit = s.geometry.elements[0];
    EXPECT_EQ(shortCircuit->value1, 0.0);
    // An x in the input is stored as -1, so a missing value stays distinct from the 0 that makes a
    // short.
    EXPECT_EQ(shortCircuit->value2, -1.0);
    EXPECT_EQ(shortCircuit->direction, 2);
    const ElectricElement* second = s.geometry.elements[2];
    EXPECT_EQ(second->value2, 1e-12);
    EXPECT_EQ(second->lo[2], 0.0); // corners sorted per axis
    EXPECT_EQ(second->hi[2], 4e-4);

    // Voltage probes of ports 1 and 2 plus the current probe of port 1.
    ASSERT_EQ(p.engine().probes.size(), 3u);
    ASSERT_EQ(s.results.ports.size(), 2u);
    EXPECT_EQ(s.results.ports[0]->number, 1);
    EXPECT_EQ(s.results.ports[0]->impedance, 50.0);  // code 6 keeps the sign
    EXPECT_EQ(s.results.ports[1]->impedance, -75.0); // code 2 reverses it
    // One entry for each output frequency, the 101 asked for in kFreq.
    EXPECT_EQ(s.results.ports[0]->spectrum.size(), 101u);
    ASSERT_NE(s.results.excitedCurrent, nullptr);
    EXPECT_EQ(s.results.excitedCurrent->axis, 2);
    // The current is taken half a time step away from the voltage, whose probe has halfStep 0.
    EXPECT_EQ(s.results.excitedCurrent->halfStep, 1u);
    EXPECT_EQ(s.excitation->axis, 2);
    // The excitation takes over the box of port 1, stored as the three lower and then the three
    // upper coordinates: index 0 is the lower x and index 5 the upper z.
    EXPECT_EQ(s.excitation->box[0], 5e-4);
    EXPECT_EQ(s.excitation->box[5], 4e-4);
}

TEST(Parser, EchoesEveryObjectAtLevelOne)
{
    // The echo is printed only at a high enough level, so this has to come before the parse.
    VerboseLevel level(1);
    Simulation sim(1);
    std::string text = exampleFile();
    testing::internal::CaptureStdout();
    ASSERT_EQ(parse(sim, text.data()), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // The echo shows derived values, not the typed ones. The loss tangent appears as the
    // conductivity 0.00979132, the metal thickness as the skin depth 1.47594e-06, and the
    // resistivity includes the roughness factor: 1.72e-8 * 1.3636 = 2.34546e-08. The missing
    // capacitance is printed as -1, and the current probe sits halfway along the port, at z =
    // 0.0002. The whole text is compared, so line order and double blanks count.
    EXPECT_EQ(out, "Mesh 0...0.002, 0...0.002,  0...0.001\n"
                   "Domain size: 5 x 5 x 6 cells, 0 MBytes\n"
                   "Dielectric 4.4 0.00979132\n"
                   "Box 0,0,0 0.002,0.002,0.0004\n"
                   "Metal 2.34546e-08 1.47594e-06 1e-06\n"
                   "Polygon 0.0004 2  0,0.0009 0.002,0.0009 0.002,0.0011\n"
                   "Electric 1 6 50 -1 # 0.0005,0.001,0 0.0005,0.001,0.0004\n"
                   "VoltProbe 1 0.0005,0.001,0 0.0005,0.001,0.0004\n"
                   "CurrProbe 1 0.0005,0.001,0.0002 0.0005,0.001,0.0002\n");
}

TEST(Parser, RefusalsNameTheirCause)
{
    // Messages name the input line, counted from 1, while mesh nodes count from 0: in 0,2e-3,1e-3
    // the value that fails to ascend is node 2.
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {kSim + "Freq 2 1e9 3e9 0\n",
         "ERROR: Line 2: COUNT of the Freq line is 0; the line asks for no output frequencies.\n"},
        {kSim + kFreq + kBoundary + "xMesh 0,1e-3,2e-3\nyMesh 0,1e-3,2e-3\nzMesh 0,1e-3\n",
         "ERROR: Line 6: the z mesh has 2 nodes; at least 3 are needed.\n"},
        {kSim + kFreq + kBoundary + "xMesh 0,1e-3,2e-3\nyMesh 0,2e-3,1e-3\nzMesh 0,1,2\n",
         "ERROR: Line 5: the y mesh coordinates do not ascend strictly (node 2).\n"},
        {kHead + "Metal 0 0 0\nPolygon 0 3 0,0 1,0 1,1\n/\n",
         "ERROR: Line 8: AXIS of the Polygon is '3' (expected 0, 1 or 2 for a plane of constant x, y or z).\n"},
        {kHead + "Electric 0 3 50 x 0,0,0 0,0,1e-3\n",
         "ERROR: Line 7: the Electric direction code 3 names no axis (expected 0, 1, 2, 4, 5 or 6).\n"},
        {kHead + kPort + kPort,
         "ERROR: Line 8: port number 1 is used a second time; port numbers must run from 1 to 2, each used once.\n"},
        {kHead + "Wire 1 2\n",
         "ERROR: Line 7: unknown keyword 'Wire' (expected Dielectric, Debye, Lorentz, Drude, DrudeMetal, DjordjevicSarkar, "
         "Metal, SurfaceImpedance, Electric, LinePort, Lumped, Subcircuit, Dump or Signals at the start of a line).\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        Parsed p = parseText(c.text);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.text;
        // The sign is enough here, since the table above checks the exact codes.
        EXPECT_LT(p.code, 0);
    }
}

} // namespace

namespace {

TEST(Parser, CoefficientBlockTooLargeIsAMemoryError)
{
    // A million nodes per axis: the block size does not even fit the address space.
    std::string mesh;
    // The numbers 0 to 999999 take 5888890 digits and the commas another 1000000, so 8000000
    // characters hold the list without growing it.
    mesh.reserve(8000000);
    for (int i = 0; i < 1000000; ++i) {
        // Whole numbers in rising order keep the axis valid, so the refusal can come only from the
        // size of the grid, 1e18 nodes.
        mesh += std::to_string(i);
        mesh += ',';
    }
    // Drops the last comma, because a comma with no number after it would be refused as a mesh
    // error before memory matters.
    mesh.pop_back();
    const std::string text = kSim + kFreq + kBoundary + "xMesh " + mesh + "\nyMesh " + mesh + "\nzMesh " + mesh + "\n";
    testing::internal::CaptureStderr();
    Parsed p = parseText(text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Not enough memory available.\n");
    EXPECT_EQ(p.code, kOutOfMemory);
}

} // namespace
