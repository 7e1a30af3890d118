// The time loop: stability of a closed cavity, identical fields for any
// thread count, the three ends of a run and the quiet-mode tokens.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine.h"
#include "engine_fixture.h"
#include "excitation.h"
#include "exitcodes.h"
#include "probes.h"
#include "runcontrol.h"
#include "softsource.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// A small board: dielectric slab, two ports, absorbing faces except the
// ground plane. Nx = 9 is not a multiple of 4 and Nz = 11 leaves some of
// seven threads without a plane in the H update.
std::string board(const std::string& simLine)
{
    // simLine must end with its own newline, since Freq follows it directly; each test uses it to
    // choose the limits that end the run and the name of the result file.
    return simLine + "Freq 2 1e9 10e9 5\n"
                     "Boundary 2 2 2 2 0 2\n" +
           meshLine('x', 9, 1e-3) + meshLine('y', 8, 1e-3) + meshLine('z', 11, 1e-3) +
           "Dielectric 4.4 0.02\n"
           "Cube 0,0,0 8e-3,7e-3,2e-3\n"
           "/\n"
           "Electric 1 6 50 x 3e-3,3e-3,0 3e-3,3e-3,2e-3\n"
           "Electric 2 6 50 x 6e-3,3e-3,0 6e-3,3e-3,2e-3\n";
}

// Length of one field array, E or H, counted in floats. The tests use it to copy, fill or sum a
// whole array, not just the nodes of the mesh.
std::size_t fieldFloats(const FdtdEngine& e) { return e.positions() * 12; }

TEST(TimeLoop, ClosedVacuumCavityKeepsItsEnergy)
{
    // Electric walls all round, graded cells along x, no source: a field put
    // in by hand must neither grow nor vanish at the computed time step.
    std::string text = "Sim 0 1e-6 4 cavity.dat\n"
                       "Freq 2 1e9 10e9 3\n"
                       "Boundary 0 0 0 0 0 0\n"
                       "xMesh 0,1e-3,2e-3,3.5e-3,5e-3,7e-3,9e-3,1e-2,1.1e-2,1.2e-2\n" +
                       meshLine('y', 9, 1e-3) + meshLine('z', 8, 1.2e-3);
    CaptureStdout();
    CaptureStderr();
    auto sim = loadSimulation(text, 1);
    GetCapturedStderr();
    GetCapturedStdout();
    ASSERT_TRUE(sim);
    FdtdEngine& e = *sim->engine;
    uint32_t seed = 12345;
    for (unsigned z = 1; z + 1 < e.nodes(2); ++z)
        for (unsigned y = 1; y + 1 < e.nodes(1); ++y)
            for (unsigned x = 1; x + 1 < e.nodes(0); ++x)
                for (unsigned c = 0; c < 3; ++c) {
                    seed = seed * 1664525u + 1013904223u;
                    e.E()[e.index(x, y, z, c)] = float(seed >> 8) / float(1 << 24) - 0.5f;
                }
    e.runSteps(1);
    const double start = e.fieldEnergy();
    ASSERT_GT(start, 0.0);
    for (int batch = 0; batch < 40; ++batch) {
        e.runSteps(200);
        const double w = e.fieldEnergy();
        // Written so that a not-a-number energy fails too.
        ASSERT_TRUE(w < 3.0 * start && w > 0.2 * start) << "step " << e.step() << ": " << w / start;
    }
    EXPECT_EQ(e.step(), 8001u);
}

TEST(TimeLoop, FieldsAreBitwiseTheSameForAnyThreadCount)
{
    std::vector<float> reference;
    std::vector<std::complex<double>> referenceSpectrum;
    for (unsigned threads : {1u, 2u, 3u, 7u}) {
        CaptureStdout();
        auto sim = loadSimulation(board("Sim 0 1e-6 4 board.dat\n"), threads);
        GetCapturedStdout();
        ASSERT_TRUE(sim);
        FdtdEngine& e = *sim->engine;
        e.setMinCellsPerThread(1); // the small board would otherwise run on one thread
        ASSERT_EQ(e.activeThreads(), std::min(threads, 5u)); // two of the 11 planes per slab at least
        for (int batch = 0; batch < 6; ++batch)
            e.runSteps(10);
        ASSERT_EQ(e.step(), 60u);
        std::vector<float> fields(e.E(), e.E() + fieldFloats(e));
        fields.insert(fields.end(), e.H(), e.H() + fieldFloats(e));
        const auto& spectrum = sim->results.ports.at(1)->spectrum;
        if (reference.empty()) {
            reference = fields;
            referenceSpectrum = spectrum;
            double sum = 0.0;
            for (float f : fields)
                sum += std::fabs(f);
            ASSERT_GT(sum, 0.0) << "the source must have reached the fields";
            continue;
        }
        EXPECT_EQ(std::memcmp(fields.data(), reference.data(), fields.size() * sizeof(float)), 0)
            << threads << " threads";
        EXPECT_EQ(spectrum, referenceSpectrum) << threads << " threads";
    }
}

TEST(TimeLoop, SoftSourceAddsTheWeightedSampleWhileThePulseRuns)
{
    CaptureStdout();
    auto sim = loadSimulation(board("Sim 0 1e-6 4 board.dat\n"), 1);
    GetCapturedStdout();
    ASSERT_TRUE(sim);
    FdtdEngine& e = *sim->engine;
    ASSERT_FALSE(e.hooks().empty());
    auto* source = dynamic_cast<SoftSource*>(e.hooks().back().get());
    ASSERT_NE(source, nullptr);
    SoftSource& x = *source;
    const uint32_t length = sim->excitation->length;
    ASSERT_EQ(x.signal.size(), length);
    ASSERT_EQ(x.indices.size(), 2u); // two z edges below the strip height of 2 mm
    const std::size_t floats = fieldFloats(e);
    // Slabs that hold the edges' plane, and one that does not.
    const Slab whole{0, 0, e.nodes(2)};
    const Slab above{0, x.planes[1] + 1, e.nodes(2)};
    for (uint32_t s : {0u, 37u, length - 1, length, length + 5}) {
        std::fill(e.E(), e.E() + floats, 0.5f);
        e.setStep(s);
        x.afterE(e, above);
        x.afterE(e, whole);
        for (uint32_t i = 0; i < x.indices.size(); ++i) {
            const float expected = s < length ? 0.5f + x.weights[i] * x.signal[s] : 0.5f;
            EXPECT_EQ(e.E()[x.indices[i]], expected) << "step " << s;
        }
        double others = 0.0;
        for (std::size_t k = 0; k < floats; ++k)
            others += e.E()[k];
        for (uint32_t i = 0; i < x.indices.size(); ++i)
            others -= e.E()[x.indices[i]];
        EXPECT_EQ(others, 0.5 * double(floats - x.indices.size())) << "only the excited edges change";
    }
}

// 166 / 4 is 41.5 and is cut to 41; 3 / 4 would be 0 and is raised to 1, because a batch of no
// steps would never advance the run. A divisor of 0 also gives 1.
TEST(TimeLoop, BatchLengthIsAtLeastOne)
{
    EXPECT_EQ(batchLength(166, 4), 41u);
    EXPECT_EQ(batchLength(3, 4), 1u);
    EXPECT_EQ(batchLength(100, 0), 1u);
}

TEST(TimeLoop, QuietProgressTokens)
{
    // last goes in as the token printed before, and value is what it must hold after the call,
    // whether or not something was printed.
    struct Case {
        uint32_t s, length;
        double ratio;
        uint32_t last;
        bool printed;
        uint32_t value;
    };
    // The first three rows lie inside the pulse, where the token follows the step count; in the
    // others s is past length and the token follows the energy decay on a logarithmic scale. A
    // ratio of 2 gives a negative percentage, which is below the last token.
    const Case cases[] = {
        {0, 100, 1.0, 2, true, 3},        // pulse starts: 3
        {50, 100, 1.0, 3, true, 14},      // 50 * 22 / 100 + 3
        {50, 100, 1.0, 14, false, 14},    // not above the last one
        {200, 100, 1e-3, 14, true, 50},   // ln(1e-3) / ln(1e-6) * 100
        {200, 100, 1e-9, 50, true, 99},   // 150 limited to 99
        {300, 100, 1e-12, 99, true, 99},  // printed again while above 99
        {300, 100, 0.0, 50, true, 99},    // ratio 0: infinitely decayed
        {300, 100, NAN, 50, false, 50},   // 0/0: nothing to print
        {300, 100, 2.0, 50, false, 50},   // energy above the peak
    };
    for (const Case& c : cases) {
        // nextProgressToken updates its last argument, so it gets a copy and the table stays
        // constant.
        uint32_t last = c.last;
        EXPECT_EQ(nextProgressToken(c.s, c.length, c.ratio, 1e-6, last), c.printed) << c.s << " " << c.ratio;
        EXPECT_EQ(last, c.value) << c.s << " " << c.ratio;
    }
}

// These tests use relative names such as board.dat and ABORT, so each needs a working folder
// without files left by another; a leftover ABORT would end a run early.
class RunEnds : public ScratchFolder {};

TEST_F(RunEnds, EnergyLimitOfOneEndsAfterTheFirstBatch)
{
    CaptureStdout();
    auto sim = loadSimulation(board("Sim 0 1.0 4 board.dat\n"), 2);
    ASSERT_TRUE(sim);
    GetCapturedStdout();
    const uint32_t batch = batchLength(sim->excitation->nyquistSteps, 4);
    CaptureStdout();
    CaptureStderr();
    sim->run();
    const std::string err = GetCapturedStderr();
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(sim->engine->step(), batch);
    EXPECT_EQ(err, "");
    EXPECT_EQ(out.substr(0, 3), "\t01");
    EXPECT_TRUE(std::filesystem::exists("board.dat"));
}

TEST_F(RunEnds, MaximumTime)
{
    CaptureStdout();
    auto sim = loadSimulation(board("Sim 1 0 4 board.dat\n"), 1);
    GetCapturedStdout();
    ASSERT_TRUE(sim);
    const uint32_t batch = batchLength(sim->excitation->nyquistSteps, 4);
    ASSERT_EQ(sim->maxSteps, sim->excitation->length);
    const int before = verbose;
    verbose = 0;
    CaptureStdout();
    CaptureStderr();
    sim->run();
    const std::string err = GetCapturedStderr();
    const std::string out = GetCapturedStdout();
    verbose = before;
    EXPECT_EQ(err, "WARNING: Maximum time reached before energy decayed.\n");
    EXPECT_GE(sim->engine->step(), sim->maxSteps);
    EXPECT_LT(sim->engine->step(), sim->maxSteps + batch);
    EXPECT_EQ(out.rfind("Running FDTD simulation...\n", 0), 0u) << out;
    EXPECT_NE(out.find("Performed " + std::to_string(sim->engine->step()) + " iterations in "), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists("board.dat"));
}

TEST_F(RunEnds, AbortFileStopsAfterTheFirstBatch)
{
    CaptureStdout();
    auto sim = loadSimulation(board("Sim 0 0 4 board.dat\n"), 1);
    GetCapturedStdout();
    ASSERT_TRUE(sim);
    const uint32_t batch = batchLength(sim->excitation->nyquistSteps, 4);
    std::ofstream("ABORT") << "";
    CaptureStdout();
    CaptureStderr();
    sim->run();
    const std::string err = GetCapturedStderr();
    GetCapturedStdout();
    EXPECT_EQ(err, "WARNING: User termination before energy decayed.\n");
    EXPECT_EQ(sim->engine->step(), batch);
    EXPECT_EQ(sim->stopStatus, kStoppedByAbortFile);
    // Left in place, the marker would stop the next run in this folder.
    EXPECT_FALSE(std::filesystem::exists("ABORT"));
    EXPECT_TRUE(std::filesystem::exists("board.dat"));
}

TEST_F(RunEnds, NoExcitationEndsWithoutSteppingOrResults)
{
    std::string text = "Sim 0 1e-6 4 none.dat\nFreq 2 1e9 10e9 3\nBoundary 0 0 0 0 0 0\n" +
                       meshLine('x', 5, 1e-3) + meshLine('y', 5, 1e-3) + meshLine('z', 5, 1e-3);
    CaptureStdout();
    CaptureStderr();
    auto sim = loadSimulation(text, 1);
    ASSERT_TRUE(sim);
    sim->run();
    const std::string err = GetCapturedStderr();
    GetCapturedStdout();
    EXPECT_NE(err.find("WARNING: No excitation.\n"), std::string::npos);
    EXPECT_EQ(sim->engine->step(), 0u);
    EXPECT_FALSE(std::filesystem::exists("none.dat"));
}

TEST_F(RunEnds, UnwritableResultFileIsReported)
{
    CaptureStdout();
    auto sim = loadSimulation(board("Sim 0 1.0 4 no/such/folder/board.dat\n"), 1);
    GetCapturedStdout();
    ASSERT_TRUE(sim);
    CaptureStdout();
    CaptureStderr();
    sim->run();
    const std::string err = GetCapturedStderr();
    GetCapturedStdout();
    EXPECT_EQ(err, "ERROR: cannot create a file in 'no/such/folder': No such file or directory.\n"
                   "ERROR: Can't save results into file.\n");
}

// The board closed by electric walls, its ports' 50 ohm the only loss,
// with a 5 GHz tank on an edge that rings long after the pulse, its
// energy moving between C (the edge's voltage) and L (in the circuit
// only). The run may end only when both have decayed: for the tank's next
// two periods the fields stay below the limit, as they would by their own
// measure on a board without it.
TEST_F(RunEnds, ATanksInductorKeepsTheRunGoingUntilItHasDecayed)
{
    const double limit = 1e-4;
    CaptureStdout();
    CaptureStderr();
    std::string text =
        board("Sim 200 1e-4 4 board.dat\n") + "Lumped parallel x 1e-9 1e-12 4e-3,5e-3,0 4e-3,5e-3,2e-3 2\n";
    text.replace(text.find("Boundary 2 2 2 2 0 2"), 20, "Boundary 0 0 0 0 0 0");
    auto sim = loadSimulation(text, 1);
    GetCapturedStderr();
    GetCapturedStdout();
    ASSERT_TRUE(sim);
    CaptureStdout();
    CaptureStderr();
    sim->run();
    const std::string err = GetCapturedStderr();
    GetCapturedStdout();
    FdtdEngine& e = *sim->engine;
    ASSERT_EQ(err, "");
    ASSERT_LE(sim->finalEnergyRatio, limit);
    ASSERT_GT(sim->finalEnergyRatio, 0.0);
    const double peak = e.runStepsWithEnergy(0) / sim->finalEnergyRatio;
    const uint32_t ended = e.step();
    double worst = 0;
    for (int n = 0, steps = int(400e-12 / e.dt()); n < steps; ++n) {
        e.runSteps(1);
        worst = std::max(worst, e.fieldEnergy() / peak);
    }
    std::printf("tank on the board: ended after %u steps, fields %.3g of the peak after it\n", ended, worst);
    EXPECT_LT(worst, 1.2 * limit);
}

} // namespace
