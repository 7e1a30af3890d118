// Lumped circuits on the grid: the SPICE netlist reader, the trapezoidal
// stepping of a circuit against its analytic response, and an LC tank on
// a grid edge ringing at its resonance.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "circuitfit.h"
#include "circuitstep.h"
#include "exitcodes.h"
#include "lumped.h"
#include "netlist.h"
#include "parser.h"
#include "setup_support.h"

namespace {

std::string lastError;

struct NetlistCase {
    const char* text;
    int status;          // 0: accepted
    unsigned elements;   // when accepted
    const char* message; // part of the error when refused
};

TEST(Netlist, ReadsValidLinesAndRefusesOthersWithTheirLine)
{
    const NetlistCase cases[] = {
        {"* c\n.SUBCKT top p1 p2\nR1 p1 n1 10k\nL1 n1 p2 1.5nH\nC1 p1 p2 2.2pF\n.ENDS top\n", 0, 3, ""},
        {".subckt TOP a b\nr1 a b 1meg\n+\n.ends\n.end\nV1 a b 1\n", 0, 1, ""},
        {".SUBCKT top p1 p2\nR1 p1 p2\n+ 50\n.ENDS\n", 0, 1, ""},
        {".SUBCKT inner x y\nL1 x m 1n\nL2 m y 2n\nK1 L1 L2 0.5\n.ENDS\n.SUBCKT top p1 p2\nX1 p1 q inner\nX2 q p2 inner\n.ENDS\n",
         0, 4, ""},
        {".SUBCKT top p1 p2\nV1 p1 p2 1\n.ENDS\n", kNetlistRefused, 0, "line 2: the element V1 is not taken"},
        {".SUBCKT top p1 p2\nR1 p1 p2 abc\n.ENDS\n", kNetlistRefused, 0, "line 2: the value abc"},
        {".SUBCKT top p1 p2\nR1 p1 p2 -5\n.ENDS\n", 0, 1, ""},
        {".SUBCKT top p1 p2\nC1 p1 p2 0\n.ENDS\n", kNetlistRefused, 0, "not finite and non-zero"},
        // comphost writes a 0-ohm R for a ladder that is only a short.
        {".SUBCKT top p1 p2\nL1 p1 a 1n\nR1 a b 0\nC1 b c 1p\nR2 c p2 0\n.ENDS\n", 0, 2, ""},
        {".SUBCKT top p1 p2\nR1 p1 a 0\nR2 a p2 0\n.ENDS\n", kNetlistRefused, 0,
         "line 3: the 0-ohm resistor shorts the terminals"},
        {".SUBCKT top p1 p2\nR1 p1 0 5\n.ENDS\n", kNetlistRefused, 0, "ground node"},
        {".SUBCKT top p1 p2\nR1 p1 p2 5 tc=1\n.ENDS\n", kNetlistRefused, 0, "5 fields"},
        {".SUBCKT top p1 p2\n.model d D\n.ENDS\n", kNetlistRefused, 0, "line 2: the control line .model"},
        {".SUBCKT top p1 p2\nR1 p1 p2 5\n", kNetlistRefused, 0, "line 1: .SUBCKT without its .ENDS"},
        {".SUBCKT top p1 p2\nL1 p1 p2 1n\nK1 L1 L9 0.5\n.ENDS\n", kNetlistRefused, 0, "names an inductor"},
        {".SUBCKT top p1 p2\nL1 p1 a 1n\nL2 a p2 1n\nK1 L1 L2 1.5\n.ENDS\n", kNetlistRefused, 0, "coupling factor"},
        {".SUBCKT top p1 p2\nX1 p1 p2 none\n.ENDS\n", kSubcircuitNotFound, 0, "line 2: the subcircuit none"},
        {".SUBCKT top p1 p2\nX1 p1 p2 top\n.ENDS\n", kSubcircuitNotFound, 0, "inside itself"},
        {".SUBCKT top p1 p2 p3\nR1 p1 p2 1\n.ENDS\n", kNetlistRefused, 0, "3 ports"},
        {".SUBCKT other p1 p2\nR1 p1 p2 1\n.ENDS\n", kSubcircuitNotFound, 0, "holds no subcircuit top"},
        {"R1 a b 1\n", kNetlistRefused, 0, "outside a .SUBCKT"},
    };
    for (const NetlistCase& c : cases) {
        FlatCircuit out;
        std::string error;
        const int status = flattenSubcircuit(c.text, "t.cir", "top", out, error);
        EXPECT_EQ(status, c.status) << c.text << error;
        if (status == 0)
            EXPECT_EQ(out.elements.size(), c.elements) << c.text;
        else
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// What "comphost coil06 L=100nH --netlist" writes: the broadband R-L ladder
// of the inductor series, taken as it stands.
const char kCoil06[] =
    "* coil06: Coilcraft RF chip inductor 1206CS\n"
    "* part: coil06 L=100nH Temp=16.85 mode=error Package=SMD1206\n"
    "* element values from a physical model of the series, not measured data\n"
    "* band: 1 MHz to 10 GHz; the loss that grows with frequency is an R-L ladder fitted over it\n"
    "* largest deviation from the plug-in's model: |Z| 12.1 %, Q 0.5 %; within 2 % from 38.3 MHz up\n"
    "* below that, the ladder's inductance falls with frequency as that of a real sqrt(f) loss does; the model's stays constant\n"
    "* made by: comphost /work/wt-i29/build/plugins/coil06.so L=100nH --netlist\n"
    ".SUBCKT coil06_100nH_SMD1206 p1 p2\n"
    "C1 n2 n3 1.2250000000000001e-13\n"
    "R1 n3 p2 45.170000000000002\n"
    "R2 p1 n2 0.18490000000000001\n"
    "L1 n2 b4_1 9.9617997881672824e-08\n"
    "R3 b4_1 b4_2 0.099584812113692217\n"
    "R4 b4_2 b4_3 0.040499853063950181\n"
    "L2 b4_2 b4_3 6.4457518096231146e-09\n"
    "R5 b4_3 b4_4 0.080063623018132912\n"
    "L3 b4_3 b4_4 4.0295390647333017e-09\n"
    "R6 b4_4 b4_5 0.14894048187776418\n"
    "L4 b4_4 b4_5 2.3704613917335024e-09\n"
    "R7 b4_5 b4_6 0.26971015682034777\n"
    "L5 b4_5 b4_6 1.3574299689345746e-09\n"
    "R8 b4_6 b4_7 0.48497097025775426\n"
    "L6 b4_6 b4_7 7.7185527172594159e-10\n"
    "R9 b4_7 b4_8 0.85407398599547146\n"
    "L7 b4_7 b4_8 4.2984870794090774e-10\n"
    "R10 b4_8 b4_9 1.5827004090965109\n"
    "L8 b4_8 b4_9 2.5189459354127468e-10\n"
    "R11 b4_9 b4_10 2.7940594483533512\n"
    "L9 b4_9 b4_10 1.4062281060872186e-10\n"
    "R12 b4_10 p2 1.5782393225004463\n"
    "L10 b4_10 p2 2.5118458955795001e-11\n"
    ".ENDS coil06_100nH_SMD1206\n";

TEST(Netlist, TakesTheLadderThatComphostWrites)
{
    FlatCircuit out;
    std::string error;
    ASSERT_EQ(flattenSubcircuit(kCoil06, "coil06.cir", "coil06_100nH_SMD1206", out, error), 0) << error;
    EXPECT_EQ(out.elements.size(), 23u);
    EXPECT_EQ(out.nodes, 14u); // p1, p2, n2, n3 and b4_1 ... b4_10
    CircuitStepper s;
    std::string reason;
    EXPECT_TRUE(s.build(out, 2e-13, 50, reason)) << reason;
}

TEST(Netlist, NotesTheFirstNegativeElementWithItsPath)
{
    FlatCircuit out;
    std::string error;
    const char text[] = ".SUBCKT inner a b\nL1 a m 1n\nL2 m b -0.2n\n.ENDS\n"
                        ".SUBCKT top p1 p2\nR1 p1 q 5\nX1 q p2 inner\nC1 p1 p2 -1p\n.ENDS\n";
    ASSERT_EQ(flattenSubcircuit(text, "t.cir", "top", out, error), 0) << error;
    EXPECT_EQ(out.negative, "x1.L2 = -0.2n (line 3)");
    ASSERT_EQ(flattenSubcircuit(kCoil06, "coil06.cir", "coil06_100nH_SMD1206", out, error), 0) << error;
    EXPECT_EQ(out.negative, "");
}

// Shorted nodes merge, and a coupling still finds its inductors: L1 with a
// shorted coil L2 coupled to it is L1 (1 - k^2); with a 0-ohm R between
// two nodes the chain keeps its other elements.
TEST(Netlist, ShortsMergeNodesAndKeepCouplings)
{
    const double f = 1e9, w = 2 * M_PI * f;
    const struct {
        const char* text;
        std::complex<double> want;
    } cases[] = {
        {".SUBCKT top p1 p2\nL1 p1 p2 10n\nL2 a a 4n\nK1 L1 L2 0.6\n.ENDS\n", {0, w * 10e-9 * (1 - 0.36)}},
        {".SUBCKT top p1 p2\nL1 p1 p2 10n\nL2 a b 4n\nR1 b a 0\nK1 L2 L1 0.6\n.ENDS\n", {0, w * 10e-9 * (1 - 0.36)}},
        {".SUBCKT top p1 p2\nR1 p1 a 0\nR2 a b 5\nR3 b c 0\nL1 c d 1n\nR4 d p2 0\n.ENDS\n", {5, w * 1e-9}},
    };
    for (const auto& c : cases) {
        FlatCircuit out;
        std::string error;
        ASSERT_EQ(flattenSubcircuit(c.text, "t.cir", "top", out, error), 0) << c.text << error;
        std::complex<double> z;
        ASSERT_TRUE(circuitImpedance(out, f, z)) << c.text;
        EXPECT_NEAR(std::abs(z - c.want) / std::abs(c.want), 0, 1e-9) << c.text << z;
        CircuitStepper s;
        EXPECT_TRUE(s.build(out, 1e-13, 50, error)) << c.text << error;
    }
}

TEST(Netlist, SpiceNumbersTakeTheirSuffixes)
{
    const std::pair<const char*, double> cases[] = {{"100n", 100e-9}, {"2.2MEG", 2.2e6}, {"10pF", 10e-12},
                                                    {"3m", 3e-3},     {"1e-9", 1e-9},    {"4.7kOhm", 4.7e3},
                                                    {"1mil", 25.4e-6}, {"5u", 5e-6},      {"2f", 2e-15}};
    for (const auto& [text, value] : cases) {
        double v = 0;
        ASSERT_TRUE(spiceNumber(text, v)) << text;
        EXPECT_NEAR(v, value, value * 1e-12) << text;
    }
    double v = 0;
    EXPECT_FALSE(spiceNumber("n5", v));
    EXPECT_FALSE(spiceNumber("5n5", v));
}

// A series R-L-C branch switched onto a voltage V0 (Z = 0: the terminal
// voltage is what the grid gives): i = V0 / (wd L) exp(-a t) sin(wd t).
TEST(CircuitStepper, SeriesRlcFollowsItsAnalyticStepResponse)
{
    const double R = 5, L = 10e-9, C = 1e-12, V0 = 1, dt = 1e-12;
    FlatCircuit c;
    c.nodes = 4;
    c.elements = {{'R', 1, 2, R}, {'L', 2, 3, L}, {'C', 3, 0, C}};
    CircuitStepper s;
    std::string reason;
    ASSERT_TRUE(s.build(c, dt, 0.0, reason)) << reason;
    const double a = R / (2 * L), w0 = 1 / std::sqrt(L * C), wd = std::sqrt(w0 * w0 - a * a);
    double worst = 0, previous = 0;
    for (int n = 1; n <= 3000; ++n) {
        const double mean = s.step(V0);
        // The mean over the step is the current at its middle to second order.
        const double current = 2 * mean - previous;
        previous = current;
        // The step reaches the grid's voltage half-way through the first step.
        const double t = (n - 0.5) * dt;
        const double exact = V0 / (wd * L) * std::exp(-a * t) * std::sin(wd * t);
        worst = std::fmax(worst, std::fabs(current - exact));
    }
    const double peak = V0 / (wd * L);
    EXPECT_LT(worst, 2e-3 * peak);
    s.reset();
    EXPECT_NEAR(s.step(0.0), 0.0, 1e-30);
}

// Two inductors coupled with k in series aiding: L1 + L2 + 2 k sqrt(L1 L2)
// against a current ramp from a voltage step, v = L di/dt.
TEST(CircuitStepper, CoupledInductorsAddTheirMutualInductance)
{
    const double L1 = 2e-9, L2 = 8e-9, k = 0.5, dt = 1e-12;
    FlatCircuit c;
    c.nodes = 3;
    c.elements = {{'L', 1, 2, L1}, {'L', 2, 0, L2}};
    c.couplings = {{0, 1, k}};
    CircuitStepper s;
    std::string reason;
    ASSERT_TRUE(s.build(c, dt, 0.0, reason));
    double last = 0;
    for (int n = 0; n < 100; ++n)
        last = s.step(1.0);
    const double total = L1 + L2 + 2 * k * std::sqrt(L1 * L2);
    // The voltage arrives half-way through the first step; the mean of the
    // 100th step is the current at 99 steps.
    EXPECT_NEAR(last, 99 * dt / total, 1e-9 * last);
}

TEST(CircuitStepper, AFloatingIslandIsSingular)
{
    FlatCircuit c;
    c.nodes = 4;
    c.elements = {{'R', 1, 0, 50}, {'C', 2, 3, 1e-12}};
    CircuitStepper s;
    std::string reason;
    EXPECT_FALSE(s.build(c, 1e-12, 10, reason));
}

// An LC tank inside a closed box, on one z edge, spread over three
// parallel edges and over two edges in series, charged and let go: it rings
// at 1 / (2 pi sqrt(L C)) (C large against the cells' own).
TEST(LumpedOnGrid, AnLcTankRingsAtItsResonance)
{
    const double L = 10e-9, C = 10e-12;
    const std::string mesh = uniformMesh(8, 1e-3);
    // The box, and its z edges (x, y, z of their lower ends), all charged
    // alike so that no static charge is left between them.
    const struct {
        const char* box;
        std::vector<std::array<unsigned, 3>> edges;
    } cases[] = {
        {"3e-3,3e-3,3e-3 3e-3,3e-3,4e-3", {{3, 3, 3}}},
        {"3e-3,2e-3,3e-3 3e-3,4e-3,4e-3", {{3, 2, 3}, {3, 3, 3}, {3, 4, 3}}},
        {"3e-3,3e-3,2e-3 3e-3,3e-3,4e-3", {{3, 3, 2}, {3, 3, 3}}},
    };
    for (const auto& [box, edges] : cases) {
        const std::string text =
            fileHead(mesh, mesh, mesh) + "Lumped parallel x 1e-08 1e-11 " + box + " 2\n";
        Parsed p = parseText(text);
        ASSERT_EQ(p.code, 0);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = p.sim->setup();
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(status, 0);
        FdtdEngine& e = p.engine();
        for (const auto& n : edges)
            e.E()[e.index(n[0], n[1], n[2], 2)] = 1.0f;
        const std::size_t at = e.index(3, 3, 3, 2);
        std::vector<double> crossings;
        float before = 1.0f;
        for (int n = 1; n < 20000 && crossings.size() < 9; ++n) {
            e.runSteps(1);
            const float now = e.E()[at];
            if ((before > 0) != (now > 0))
                crossings.push_back(n - 1 + before / (before - now));
            before = now;
        }
        ASSERT_EQ(crossings.size(), 9u) << box;
        const double period = (crossings[8] - crossings[0]) / 4 * e.dt();
        const double expected = 2 * M_PI * std::sqrt(L * C);
        std::printf("LC tank on %s: period %.6g s, 2 pi sqrt(LC) %.6g s\n", box, period, expected);
        EXPECT_NEAR(period / expected, 1.0, 0.01) << box;
    }
}

// A tank whose L and C are both in the circuit, on the same edges, charged
// by a steady current into its edges for a while: the grid's edges hold a
// thousandth of its energy, so the fields' energy alone falls to near 0
// twice a period. With the circuit's energy counted the run's measure
// stays level.
TEST(LumpedOnGrid, TheRunsEnergyCountsTheCircuitsEnergy)
{
    const std::string folder = testing::TempDir() + "lumped_tank";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/tank.cir") << ".SUBCKT tank p1 p2\nL1 p1 p2 10n\nC1 p1 p2 10p\n.ENDS\n";
    setNetlistFolder(folder);
    const std::string mesh = uniformMesh(8, 1e-3);
    const struct {
        const char* box;
        std::vector<std::array<unsigned, 3>> edges;
    } cases[] = {
        {"3e-3,3e-3,3e-3 3e-3,3e-3,4e-3", {{3, 3, 3}}},
        {"3e-3,2e-3,3e-3 3e-3,4e-3,4e-3", {{3, 2, 3}, {3, 3, 3}, {3, 4, 3}}},
        {"3e-3,3e-3,2e-3 3e-3,3e-3,4e-3", {{3, 3, 2}, {3, 3, 3}}},
    };
    for (const auto& [box, edges] : cases) {
        Parsed p = parseText(fileHead(mesh, mesh, mesh) + "Subcircuit tank " + box + " 2 tank.cir\n");
        ASSERT_EQ(p.code, 0);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = p.sim->setup();
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(status, 0) << box;
        FdtdEngine& e = p.engine();
        for (int n = 0; n < 300; ++n) {
            for (const auto& at : edges)
                e.E()[e.index(at[0], at[1], at[2], 2)] += 1.0f;
            e.runSteps(1);
        }
        // A little over two periods of 2 pi sqrt(LC) = 1.99 ns.
        const int steps = int(4.2e-9 / e.dt());
        std::vector<double> total, field;
        for (int n = 0; n < steps; ++n) {
            total.push_back(e.runStepsWithEnergy(1));
            field.push_back(e.fieldEnergy());
        }
        const auto [lo, hi] = std::minmax_element(total.begin(), total.end());
        double mean = 0;
        for (double w : total)
            mean += w / steps;
        const auto [fieldLo, fieldHi] = std::minmax_element(field.begin(), field.end());
        EXPECT_LT(*fieldHi, 0.05 * mean) << box; // the circuit holds most
        EXPECT_LT(*fieldLo, 0.1 * *fieldHi) << box;
        EXPECT_LT((*hi - *lo) / mean, 0.02) << box;
    }
    setNetlistFolder("");
}

} // namespace

namespace {

std::string head()
{
    const std::string mesh = uniformMesh(8, 1e-3);
    return fileHead(mesh, mesh, mesh);
}

int parseModelText(const std::string& text, Model& model)
{
    VerboseLevel quiet(-1);
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    testing::internal::CaptureStderr();
    const int status = parse(model, buffer.data());
    lastError = testing::internal::GetCapturedStderr();
    return status;
}

struct LineCase {
    const char* line;
    int status;
    const char* message;
};

TEST(LumpedLines, ParseWriteBackOrAreRefusedWithTheirLine)
{
    const LineCase cases[] = {
        {"Lumped series 5 1e-08 1e-12 1e-3,2e-3,3e-3 2e-3,2e-3,3e-3 0\n", 0, ""},
        {"Lumped parallel x 1e-08 x 1e-3,2e-3,3e-3 1e-3,2e-3,4e-3 2\n", 0, ""},
        {"Subcircuit part 1e-3,2e-3,3e-3 2e-3,2e-3,3e-3 0 parts/my part.cir\n", 0, ""},
        {"Lumped serial 5 x x 0,0,0 1e-3,0,0 0\n", kBadLumpedLine, "Line 7: the Lumped kind \"serial\""},
        {"Lumped series x x x 0,0,0 1e-3,0,0 0\n", kBadLumpedLine, "gives no R, L or C"},
        {"Lumped series -5 x x 0,0,0 1e-3,0,0 0\n", kBadLumpedLine, "resistance \"-5\""},
        {"Lumped series 5 nan x 0,0,0 1e-3,0,0 0\n", kBadLumpedLine, "inductance \"nan\""},
        {"Lumped series 5 x x 0,0 1e-3,0,0 0\n", kBadLumpedLine, "corner"},
        {"Lumped series 5 x x 0,0,0 1e-3,0,0 3\n", kBadLumpedLine, "axis \"3\""},
        {"Lumped series 5 x x 0,0,0 1e-3,0,0\n", kBadLumpedLine, "6 fields"},
        {"Subcircuit part 0,0,0 1e-3,0,0 0\n", kBadSubcircuitLine, "4 fields"},
        {"Subcircuit part 0,0,0 1e-3,0,0 7 a.cir\n", kBadSubcircuitLine, "axis \"7\""},
    };
    for (const LineCase& c : cases) {
        Model first;
        const int status = parseModelText(head() + c.line, first);
        EXPECT_EQ(status, c.status) << c.line << lastError;
        if (status != 0) {
            EXPECT_NE(lastError.find(c.message), std::string::npos) << lastError;
            continue;
        }
        const std::string written = writeInput(first);
        Model second;
        ASSERT_EQ(parseModelText(written, second), 0) << written;
        EXPECT_TRUE(first == second) << c.line;
        EXPECT_EQ(writeInput(second), written);
    }
}

// A closed box with the element on a z edge, charged, stepped `steps`
// times; the edge's voltage at every step. status: of the set-up.
std::vector<float> ringDown(const std::string& element, int steps, int& status, std::string& err, unsigned threads = 1)
{
    Parsed p = parseText(head() + element, threads);
    status = p.code;
    if (status)
        return {};
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    status = p.sim->setup();
    testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    if (status)
        return {};
    FdtdEngine& e = p.engine();
    const std::size_t at = e.index(3, 3, 3, 2);
    e.E()[at] = 1.0f;
    std::vector<float> v;
    for (int n = 0; n < steps; ++n) {
        e.runSteps(1);
        v.push_back(e.E()[at]);
    }
    return v;
}

TEST(LumpedOnGrid, ANetlistOfTheSameBranchStepsAsTheLumpedLine)
{
    const std::string folder = testing::TempDir() + "lumped_netlist";
    std::filesystem::create_directories(folder);
    {
        std::ofstream out(folder + "/rlc.cir");
        out << "* a branch\n.SUBCKT inner a b\nL1 a b 10nH\n.ENDS\n"
               ".SUBCKT rlc p1 p2\nR1 p1 x 5\nX1 x y inner\nC1 y p2 1p\n.ENDS rlc\n";
    }
    setNetlistFolder(folder);
    int status = 0;
    std::string err;
    const std::vector<float> lumped =
        ringDown("Lumped series 5 1e-8 1e-12 3e-3,3e-3,3e-3 3e-3,3e-3,4e-3 2\n", 400, status, err);
    ASSERT_EQ(status, 0) << err;
    const std::vector<float> netlist =
        ringDown("Subcircuit RLC 3e-3,3e-3,3e-3 3e-3,3e-3,4e-3 2 rlc.cir\n", 400, status, err, 3);
    ASSERT_EQ(status, 0) << err;
    EXPECT_EQ(lumped, netlist);
    // The branch takes charge off the edge: the voltage leaves 1.
    EXPECT_LT(*std::min_element(lumped.begin(), lumped.end()), 0.5f);

    const struct {
        const char* line;
        int status;
        const char* message;
    } refusals[] = {
        {"Subcircuit rlc 3e-3,3e-3,3e-3 3e-3,3e-3,4e-3 2 none.cir\n", kNetlistUnreadable, "Line 7: cannot read"},
        {"Subcircuit other 3e-3,3e-3,3e-3 3e-3,3e-3,4e-3 2 rlc.cir\n", kSubcircuitNotFound, "no subcircuit other"},
        {"Lumped series 5 x x 3e-3,3e-3,3e-3 3e-3,3e-3,3e-3 2\n", kLumpedNotPlaced, "no length"},
    };
    for (const auto& r : refusals) {
        ringDown(r.line, 1, status, err);
        EXPECT_EQ(status, r.status) << r.line << err;
        EXPECT_NE(err.find(r.message), std::string::npos) << err;
    }
    setNetlistFolder("");
}

} // namespace

namespace {

// What "comphost mlcc10 C=0.2pF --netlist" writes: a negative L1 in series
// with R||L sections, so that for large real s the impedance is -s |L1|.
const char kMlcc10[] = "* made by: comphost mlcc10 C=0.2pF --netlist\n"
                       ".SUBCKT mlcc10_GRM011_cap_200fF_SMD008004 p1 p2\n"
                       "C1 p1 n2 1.9999999649033401e-13\n"
                       "R1 p1 n2 10000000000\n"
                       "L1 n2 b9 -2.9969998704970635e-11\n"
                       "R2 b9 n3 1.5230000019073486\n"
                       "R3 n3 n4 0.53850001096725464\n"
                       "L2 n3 n4 8.5700002649957696e-11\n"
                       "R4 n4 n5 1.0770000219345093\n"
                       "L3 n4 n5 4.2850001324978848e-11\n"
                       "R5 n5 p2 2.1540000438690186\n"
                       "L4 n5 p2 2.1419999454708183e-11\n"
                       ".ENDS mlcc10_GRM011_cap_200fF_SMD008004\n";

TEST(CircuitImpedance, MatchesTheAnalyticImpedanceOfBranches)
{
    const double f = 1.3e9, w = 2 * M_PI * f;
    const std::complex<double> j(0, 1);
    FlatCircuit rlc; // R - L - C in series
    rlc.nodes = 4;
    rlc.elements = {{'R', 1, 2, 2.0}, {'L', 2, 3, 1e-9}, {'C', 3, 0, 10e-12}};
    FlatCircuit coupled; // L1 and L2 in series aiding, parallel R across both
    coupled.nodes = 3;
    coupled.elements = {{'L', 1, 2, 2e-9}, {'L', 2, 0, 8e-9}, {'R', 1, 0, 100.0}};
    coupled.couplings = {{0, 1, 0.5}};
    const std::complex<double> zl = j * w * (2e-9 + 8e-9 + 2 * 0.5 * 4e-9);
    const struct {
        const FlatCircuit* c;
        std::complex<double> want;
    } cases[] = {{&rlc, 2.0 + j * w * 1e-9 + 1.0 / (j * w * 10e-12)}, {&coupled, zl * 100.0 / (zl + 100.0)}};
    for (const auto& c : cases) {
        std::complex<double> z;
        ASSERT_TRUE(circuitImpedance(*c.c, f, z));
        EXPECT_NEAR(std::abs(z - c.want) / std::abs(c.want), 0, 1e-12) << c.want;
    }
    FlatCircuit island;
    island.nodes = 4;
    island.elements = {{'R', 1, 0, 50}, {'C', 2, 3, 1e-12}};
    std::complex<double> z;
    EXPECT_FALSE(circuitImpedance(island, f, z));
}

// The fit holds the part within 1 % in |Z| and 1 degree over the band and
// is made of positive elements only; it is checked here against the
// circuit's own impedance, away from the fit's sample points.
TEST(PassiveFit, HoldsPartsWithinTheToleranceWithPositiveElements)
{
    const struct {
        const char* text;
        const char* name;
        double fa, fb;
    } cases[] = {
        {".SUBCKT rlc p1 p2\nR1 p1 a 2\nL1 a b 1n\nC1 b p2 10p\n.ENDS\n", "rlc", 1e8, 3e9},
        {kMlcc10, "mlcc10_GRM011_cap_200fF_SMD008004", 1e8, 3e9},
        {kMlcc10, "mlcc10_GRM011_cap_200fF_SMD008004", 1e9, 3e9},
        // The coil's R-L ladder below its self-resonance (1.4 GHz).
        {kCoil06, "coil06_100nH_SMD1206", 1e6, 1e8},
    };
    for (const auto& c : cases) {
        FlatCircuit circuit;
        std::string error;
        ASSERT_EQ(flattenSubcircuit(c.text, "t.cir", c.name, circuit, error), 0) << error;
        PassiveFit fit;
        ASSERT_TRUE(fitPassive(circuit, c.fa, c.fb, fit, error)) << c.name << error;
        EXPECT_LE(fit.magError, 0.01) << c.name << " " << c.fa;
        EXPECT_LE(fit.phaseError, 1.0) << c.name << " " << c.fa;
        EXPECT_GE(fit.sections, 1u);
        for (const FlatCircuit::Element& el : fit.circuit.elements)
            EXPECT_GT(el.value, 0) << c.name << " " << el.kind;
        double worst = 0;
        for (double f = c.fa * 1.03; f < c.fb; f *= 1.7) {
            std::complex<double> want, got;
            ASSERT_TRUE(circuitImpedance(circuit, f, want));
            ASSERT_TRUE(circuitImpedance(fit.circuit, f, got));
            worst = std::fmax(worst, std::abs(got / want - 1.0));
        }
        EXPECT_LT(worst, 0.02) << c.name;
        CircuitStepper s;
        EXPECT_TRUE(s.build(fit.circuit, 1e-13, 50, error)) << error;
    }
}

// The edge as the grid sees it: a capacitor Ce charged to 1 V, then the
// circuit across it (Z = dt / Ce). The largest |V| over the last steps.
double edgeRing(const FlatCircuit& c, double Ce, double dt, int steps)
{
    CircuitStepper s;
    std::string reason;
    if (!s.build(c, dt, dt / Ce, reason))
        return NAN;
    double v = 1, worst = 0;
    for (int n = 0; n < steps; ++n) {
        const double vStar = v;
        const double i = s.step(vStar, &v);
        (void)i;
        if (!std::isfinite(v))
            return INFINITY;
        if (n > steps / 2)
            worst = std::fmax(worst, std::fabs(v));
    }
    return worst;
}

// As it stands the mlcc10 netlist runs away on an edge within a few hundred
// steps; its fit rings down.
TEST(PassiveFit, TheFittedMlcc10StaysBoundedWhereTheNetlistGrows)
{
    FlatCircuit circuit;
    std::string error;
    ASSERT_EQ(flattenSubcircuit(kMlcc10, "m.cir", "mlcc10_GRM011_cap_200fF_SMD008004", circuit, error), 0);
    PassiveFit fit;
    ASSERT_TRUE(fitPassive(circuit, 1e8, 3e9, fit, error)) << error;
    const double Ce = 10e-15, dt = 2e-13;
    EXPECT_GT(edgeRing(circuit, Ce, dt, 2000), 1e3);
    EXPECT_LE(edgeRing(fit.circuit, Ce, dt, 20000), 1.0);
}

// On the grid: the fitted part is stepped and the edge stays bounded, and a
// part that no passive fit can hold is refused with the negative element.
TEST(PassiveFit, OnTheGridTheFitIsSteppedOrTheLineRefused)
{
    const std::string folder = testing::TempDir() + "lumped_fit";
    std::filesystem::create_directories(folder);
    {
        std::ofstream(folder + "/mlcc10.cir") << kMlcc10;
        // A negative resistance has no passive fit; the tank's parallel
        // resonance at 1.6 GHz is no sum of real poles.
        std::ofstream(folder + "/bad.cir") << ".SUBCKT neg p1 p2\nR1 p1 p2 -5\n.ENDS\n"
                                              ".SUBCKT tank p1 p2\nL1 p1 a 10n\nC1 p1 a 1p\nL2 a p2 -10p\n.ENDS\n";
    }
    setNetlistFolder(folder);
    int status = 0;
    std::string err;
    const std::vector<float> v = ringDown(
        "Subcircuit mlcc10_GRM011_cap_200fF_SMD008004 3e-3,3e-3,3e-3 3e-3,3e-3,4e-3 2 mlcc10.cir\n", 20000,
        status, err);
    ASSERT_EQ(status, 0) << err;
    ASSERT_EQ(v.size(), 20000u);
    // NaN compares false, so a run-away fails here too.
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](float x) { return std::fabs(x) <= 1.0f; }));

    const struct {
        const char* name;
        const char* message;
    } refusals[] = {{"neg", "R1 = -5 (line 2)"}, {"tank", "L2 = -10p (line 7)"}};
    for (const auto& r : refusals) {
        ringDown(std::string("Subcircuit ") + r.name + " 3e-3,3e-3,3e-3 3e-3,3e-3,4e-3 2 bad.cir\n", 1, status, err);
        EXPECT_EQ(status, kNetlistRefused) << r.name << err;
        EXPECT_NE(err.find(r.message), std::string::npos) << err;
        EXPECT_NE(err.find("passive fit misses"), std::string::npos) << err;
    }
    setNetlistFolder("");
}

} // namespace
