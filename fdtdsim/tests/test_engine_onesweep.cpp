// One sweep per step: the same bits as two sweeps with every hook kind at
// several thread counts, each hook called on the planes and steps it owns,
// and two sweeps kept where a hook needs the whole E phase.
#include <gtest/gtest.h>

#include <atomic>
#include <complex>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "engine_fixture.h"
#include "farfield.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// A board with every plane-wise hook: Mur and PML faces (the face normal to
// z that is Mur ties its two planes), a port (soft source and resistor), a
// dispersive cube, a parallel R C element. Nx = 10 is not a multiple of 4.
std::string board(const std::string& boundary, const std::string& extra = "")
{
    return "Sim 0 1e-6 4 board.dat\n"
           "Freq 2 1e9 10e9 5\n"
           "Boundary " +
           boundary + (boundary.find('3') != std::string::npos ? "\nPML 3 2\n" : "\n") + meshLine('x', 10, 1e-3) + meshLine('y', 9, 1e-3) + meshLine('z', 18, 1e-3) +
           "Debye 2.0 1.5,2e-11\n"
           "Cube 2e-3,2e-3,3e-3 7e-3,6e-3,9e-3\n"
           "/\n"
           "Dielectric 4.4 0.02\n"
           "Cube 0,0,0 9e-3,8e-3,2e-3\n"
           "/\n"
           "Electric 1 6 50 x 3e-3,3e-3,0 3e-3,3e-3,2e-3\n"
           "Lumped parallel 100 x 1e-12 6e-3,5e-3,12e-3 6e-3,5e-3,13e-3 2\n" +
           extra;
}

std::vector<float> fieldsOf(FdtdEngine& e)
{
    const std::size_t n = e.positions() * 12;
    std::vector<float> f(e.E(), e.E() + n);
    f.insert(f.end(), e.H(), e.H() + n);
    return f;
}

// Steps the board in uneven batches, with one sweep or with two.
std::vector<float> run(const std::string& text, unsigned threads, bool oneSweep, bool* used = nullptr)
{
    CaptureStdout();
    auto sim = loadSimulation(text, threads);
    GetCapturedStdout();
    if (!sim)
        return {};
    FdtdEngine& e = *sim->engine;
    e.setMinCellsPerThread(1);
    e.setOneSweep(oneSweep);
    if (used)
        *used = e.oneSweepUsed();
    for (uint32_t batch : {7u, 1u, 12u, 20u})
        e.runSteps(batch);
    return fieldsOf(e);
}

TEST(OneSweep, GivesTheBitsOfTwoSweepsWithEveryHookKind)
{
    // Mur on z low, then on z high (the tie at either end), PML elsewhere.
    for (const char* boundary : {"3 2 2 3 2 3", "2 3 3 2 3 2", "2 2 2 2 0 2"}) {
        const std::vector<float> reference = run(board(boundary), 1, false);
        ASSERT_FALSE(reference.empty()) << boundary;
        double sum = 0.0;
        for (float f : reference)
            sum += f < 0 ? -f : f;
        ASSERT_GT(sum, 0.0) << "the source must have reached the fields";
        for (unsigned threads : {1u, 3u, 8u}) {
            bool used = false;
            const std::vector<float> fields = run(board(boundary), threads, true, &used);
            EXPECT_TRUE(used) << boundary << ", " << threads << " threads";
            ASSERT_EQ(fields.size(), reference.size());
            EXPECT_EQ(std::memcmp(fields.data(), reference.data(), fields.size() * sizeof(float)), 0)
                << boundary << ", " << threads << " threads";
        }
    }
}

// Checks, in every callback, that the planes it reads are in the state of
// the step it runs in: E callbacks on plane z before H of plane z - 1
// moves on, H callbacks on plane z after E of planes z and z + 1.
struct OrderCheck : StepHook {
    explicit OrderCheck(uint32_t planes, uint32_t firstStep)
        : base(firstStep), eDone(planes), hDone(planes)
    {
    }
    uint32_t base;
    std::vector<std::atomic<uint32_t>> eDone, hDone; // steps done per plane
    std::atomic<unsigned> faults{0};
    std::atomic<unsigned> calls{0};

    void expect(bool ok) { faults += ok ? 0 : 1; }
    void beforeE(FdtdEngine& e, const Slab& s) override
    {
        const uint32_t n = e.step() - base;
        for (uint32_t z = s.begin; z < s.end; ++z) {
            expect(eDone[z] == n && hDone[z] == n);
            if (z > 0)
                expect(hDone[z - 1] == n);
        }
    }
    void afterE(FdtdEngine& e, const Slab& s) override
    {
        const uint32_t n = e.step() - base;
        for (uint32_t z = s.begin; z < s.end; ++z) {
            expect(eDone[z] == n);
            if (z > 0)
                expect(hDone[z - 1] == n);
            eDone[z] = n + 1;
        }
        ++calls;
    }
    void beforeH(FdtdEngine& e, const Slab& s) override
    {
        const uint32_t n = e.step() - base;
        for (uint32_t z = s.begin; z < s.end; ++z) {
            expect(eDone[z] == n + 1 && hDone[z] == n);
            if (z + 1 < eDone.size())
                expect(eDone[z + 1] == n + 1);
        }
    }
    void afterH(FdtdEngine& e, const Slab& s) override
    {
        const uint32_t n = e.step() - base;
        for (uint32_t z = s.begin; z < s.end; ++z) {
            expect(hDone[z] == n);
            hDone[z] = n + 1;
        }
    }
    bool planeWise() const override { return true; }
};

TEST(OneSweep, EachHookRunsOnItsPlanesInTheOrderOfTheStep)
{
    for (unsigned threads : {1u, 3u, 8u}) {
        CaptureStdout();
        auto sim = loadSimulation(board("3 2 2 3 2 3"), threads);
        GetCapturedStdout();
        ASSERT_TRUE(sim);
        FdtdEngine& e = *sim->engine;
        e.setMinCellsPerThread(1);
        e.runSteps(2); // a step counter away from 0
        auto owned = std::make_unique<OrderCheck>(e.nodes(2), e.step());
        OrderCheck& check = *owned;
        e.addHook(std::move(owned));
        ASSERT_TRUE(e.oneSweepUsed());
        e.runSteps(9);
        e.runSteps(4);
        EXPECT_EQ(check.faults, 0u) << threads << " threads";
        for (uint32_t z = 0; z < e.nodes(2); ++z) {
            EXPECT_EQ(check.eDone[z], 13u) << "plane " << z << ", " << threads << " threads";
            EXPECT_EQ(check.hDone[z], 13u) << "plane " << z << ", " << threads << " threads";
        }
        EXPECT_GT(check.calls, 13u) << "E callbacks come per range of planes";
    }
}

TEST(OneSweep, FarFieldFacesSampledOnEveryThreadSeeTheStepOfTheirFields)
{
    // The Huygens faces are sampled on the loop's threads after each batch;
    // their sums must be those of one thread sampling after every batch.
    std::string text = board("2 2 2 2 0 2");
    const std::string freq = "Freq 2 1e9 10e9 5\n";
    text.replace(text.find(freq), freq.size(), freq + "Radiation 5e9 4 2 2\n");
    std::vector<std::complex<float>> reference;
    for (unsigned threads : {1u, 3u, 8u}) {
        CaptureStdout();
        auto sim = loadSimulation(text, threads);
        GetCapturedStdout();
        ASSERT_TRUE(sim);
        FdtdEngine& e = *sim->engine;
        e.setMinCellsPerThread(1);
        for (uint32_t batch : {7u, 1u, 12u, 20u})
            e.runSteps(batch);
        std::vector<std::complex<float>> sums;
        unsigned faces = 0;
        for (const auto& p : e.probes)
            if (auto* f = dynamic_cast<const FieldProbe*>(p.get())) {
                ++faces;
                const std::size_t n = std::size_t(f->size[0]) * f->size[1] * f->size[2] * 6;
                sums.insert(sums.end(), f->sums.get(), f->sums.get() + n);
            }
        ASSERT_EQ(faces, 6u);
        if (reference.empty()) {
            reference = sums;
            continue;
        }
        ASSERT_EQ(sums.size(), reference.size());
        EXPECT_EQ(std::memcmp(sums.data(), reference.data(), sums.size() * sizeof(sums[0])), 0)
            << threads << " threads";
    }
}

struct WholeStepHook : StepHook {};

TEST(OneSweep, HooksThatNeedTheWholeEPhaseKeepTwoSweeps)
{
    // A series circuit is stepped once all E is done (afterAllE); so is any
    // hook that does not say it works plane by plane. The results are the
    // bits of two sweeps.
    const std::string circuit = board("3 2 2 3 2 3", "Lumped series 50 1e-9 x 6e-3,5e-3,5e-3 6e-3,5e-3,7e-3 2\n");
    bool used = true;
    const std::vector<float> fields = run(circuit, 3, true, &used);
    EXPECT_FALSE(used);
    const std::vector<float> reference = run(circuit, 1, false);
    ASSERT_EQ(fields.size(), reference.size());
    EXPECT_EQ(std::memcmp(fields.data(), reference.data(), fields.size() * sizeof(float)), 0);

    CaptureStdout();
    auto sim = loadSimulation(board("3 2 2 3 2 3"), 3);
    GetCapturedStdout();
    ASSERT_TRUE(sim);
    EXPECT_TRUE(sim->engine->oneSweepUsed());
    sim->engine->setOneSweep(false);
    EXPECT_FALSE(sim->engine->oneSweepUsed());
    sim->engine->setOneSweep(true);
    sim->engine->addHook(std::make_unique<WholeStepHook>());
    EXPECT_FALSE(sim->engine->oneSweepUsed());
}

} // namespace
