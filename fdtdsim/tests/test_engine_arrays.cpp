// An engine built from arrays through the engine library alone: no parser,
// no set-up. A closed vacuum cavity, the contract of the step hooks, the
// slabs, and the thread count under load.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine.h"
#include "softsource.h"
#include "stephook.h"

namespace {

constexpr double kEps0 = 8.85418781762e-12;
constexpr double kMu0 = 1.256637062e-6;

std::vector<double> uniform(unsigned count, double step)
{
    std::vector<double> v(count);
    for (unsigned i = 0; i < count; ++i)
        v[i] = i * step;
    return v;
}

// A cube of vacuum cells of 1 mm with electric walls, uncompressed tables,
// dt at 0.9 of the Courant limit and a seeded field inside.
std::unique_ptr<FdtdEngine> cavity(unsigned nx, unsigned ny, unsigned nz, unsigned threads)
{
    auto e = std::make_unique<FdtdEngine>(threads);
    const double d = 1e-3;
    EXPECT_TRUE(e->setLines(uniform(nx, d), uniform(ny, d), uniform(nz, d)));
    e->setTimeStep(0.9 * d / (299792458.0 * std::sqrt(3.0)));
    const float cb = float(e->dt() / (kEps0 * d)), db = float(e->dt() / (kMu0 * d));
    const unsigned n[3] = {nx, ny, nz};
    FactorTables f;
    EXPECT_TRUE(f.allocateUncompressed(e->positions()));
    for (unsigned z = 0; z < nz; ++z)
        for (unsigned y = 0; y < ny; ++y)
            for (unsigned x = 0; x < nx; ++x)
                for (unsigned c = 0; c < 3; ++c) {
                    const unsigned p[3] = {x, y, z};
                    // E edges on a wall or leaving the domain stay 0.
                    bool wall = p[c] + 1 >= n[c];
                    for (unsigned k = 0; k < 3; ++k)
                        if (k != c && (p[k] == 0 || p[k] + 1 >= n[k]))
                            wall = true;
                    const std::size_t i = e->index(x, y, z, c);
                    f.Ca()[i] = wall ? 0.0f : 1.0f;
                    f.Cb()[i] = wall ? 0.0f : cb;
                    const bool last = x + 1 >= nx || y + 1 >= ny || z + 1 >= nz;
                    f.Da()[i] = last ? 0.0f : 1.0f;
                    f.Db()[i] = last ? 0.0f : db;
                }
    e->setFactors(std::move(f));
    EXPECT_TRUE(e->allocateFields());
    uint32_t seed = 99;
    for (unsigned z = 1; z + 1 < nz; ++z)
        for (unsigned y = 1; y + 1 < ny; ++y)
            for (unsigned x = 1; x + 1 < nx; ++x) {
                seed = seed * 1664525u + 1013904223u;
                e->E()[e->index(x, y, z, 2)] = float(seed >> 8) / float(1 << 24) - 0.5f;
            }
    return e;
}

std::vector<float> fieldsOf(const FdtdEngine& e)
{
    return std::vector<float>(e.E(), e.E() + 2 * e.positions() * 12);
}

TEST(EngineFromArrays, CavityKeepsItsEnergyAndTheBitsAtAnyThreadCount)
{
    std::vector<float> reference;
    double referenceEnergy = 0.0;
    for (unsigned threads : {1u, 3u, 8u}) {
        auto e = cavity(9, 7, 24, threads);
        e->setMinCellsPerThread(1);
        ASSERT_EQ(e->activeThreads(), threads);
        e->runSteps(1);
        const double start = e->fieldEnergy();
        ASSERT_GT(start, 0.0);
        double w = 0.0;
        for (int batch = 0; batch < 20; ++batch) {
            w = e->runStepsWithEnergy(50);
            // The energy summed in the slabs is the energy of the whole grid.
            ASSERT_EQ(w, e->fieldEnergy()) << threads << " threads, batch " << batch;
            ASSERT_TRUE(w < 3.0 * start && w > 0.2 * start) << w / start;
        }
        if (reference.empty()) {
            reference = fieldsOf(*e);
            referenceEnergy = w;
            continue;
        }
        EXPECT_TRUE(fieldsOf(*e) == reference) << threads << " threads";
        EXPECT_EQ(w, referenceEnergy) << threads << " threads";
    }
}

// Records every call: thread slab, phase and step.
struct Recorder : StepHook {
    struct Call {
        unsigned thread;
        uint32_t begin, end, step;
        char phase;
    };
    std::vector<std::vector<Call>> perThread = std::vector<std::vector<Call>>(16);
    void note(FdtdEngine& e, const Slab& s, char phase) { perThread.at(s.thread).push_back({s.thread, s.begin, s.end, e.step(), phase}); }
    void beforeE(FdtdEngine& e, const Slab& s) override { note(e, s, 'e'); }
    void afterE(FdtdEngine& e, const Slab& s) override { note(e, s, 'E'); }
    void beforeH(FdtdEngine& e, const Slab& s) override { note(e, s, 'h'); }
    void afterH(FdtdEngine& e, const Slab& s) override { note(e, s, 'H'); }
};

TEST(StepHooks, SlabsHoldingAZLayerTakeFewerPlanes)
{
    // Planes of a PML layer normal to z do more work per step; the slabs
    // stay contiguous, cover every plane and hold two planes at least.
    struct Case {
        uint32_t nz, low, high;
        unsigned threads;
        bool shorterEnds; // the slabs with layer planes hold fewer planes
    } cases[] = {{40, 8, 8, 4, true}, {40, 0, 8, 3, true}, {30, 8, 0, 5, true}, {8, 3, 3, 4, false},
                 {41, 8, 8, 16, false}};
    for (const Case& c : cases) {
        FdtdEngine e(c.threads);
        const uint32_t added[6] = {0, 0, 0, 0, c.low, c.high};
        ASSERT_TRUE(e.setLines(uniform(6, 1e-3), uniform(5, 1e-3), uniform(c.nz, 1e-3), added));
        e.setMinCellsPerThread(1);
        const std::vector<Slab> slabs = e.slabs();
        ASSERT_EQ(slabs.size(), std::min<std::size_t>(c.threads, c.nz / 2)) << c.nz;
        uint32_t z = 0;
        for (const Slab& s : slabs) {
            EXPECT_EQ(s.begin, z) << c.nz;
            EXPECT_GE(s.end - s.begin, 2u) << c.nz;
            z = s.end;
        }
        EXPECT_EQ(z, c.nz);
        const Slab& first = slabs.front();
        const Slab& last = slabs.back();
        const Slab& middle = slabs[slabs.size() / 2];
        if (!c.shorterEnds)
            continue;
        if (c.low) {
            EXPECT_LT(first.end - first.begin, middle.end - middle.begin) << c.nz << " low layer";
        }
        if (c.high) {
            EXPECT_LT(last.end - last.begin, middle.end - middle.begin) << c.nz << " high layer";
        }
    }
}

TEST(StepHooks, EveryThreadCallsEachHookAroundBothUpdatesOfItsSlab)
{
    auto e = cavity(6, 5, 13, 4);
    e->setMinCellsPerThread(1);
    auto owned = std::make_unique<Recorder>();
    Recorder& r = *owned;
    e->addHook(std::move(owned));
    const std::vector<Slab> slabs = e->slabs();
    ASSERT_EQ(slabs.size(), 4u);
    // Contiguous, disjoint, covering every plane, two planes at least each.
    uint32_t z = 0;
    for (const Slab& s : slabs) {
        EXPECT_EQ(s.begin, z);
        EXPECT_GE(s.end - s.begin, 2u);
        z = s.end;
    }
    EXPECT_EQ(z, 13u);

    e->runSteps(3);
    for (const Slab& s : slabs) {
        const auto& calls = r.perThread[s.thread];
        ASSERT_EQ(calls.size(), 12u) << "thread " << s.thread;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].phase, "eEhH"[i % 4]) << "thread " << s.thread << " call " << i;
            EXPECT_EQ(calls[i].step, i / 4) << "the step counter moves after the H phase";
            EXPECT_EQ(calls[i].begin, s.begin);
            EXPECT_EQ(calls[i].end, s.end);
        }
    }
}

TEST(StepHooks, SoftSourceDrivesItsEdgeFromTheThreadThatOwnsThePlane)
{
    // The same pulse through slabs of one and of four threads gives the
    // same bits; an edge outside the slab is left alone.
    std::vector<float> reference;
    for (unsigned threads : {1u, 4u}) {
        auto e = cavity(6, 6, 12, threads);
        std::memset(e->E(), 0, e->positions() * 12 * sizeof(float));
        e->setMinCellsPerThread(1);
        std::vector<float> pulse(40);
        for (std::size_t k = 0; k < pulse.size(); ++k)
            pulse[k] = std::sin(0.3f * float(k));
        const uint32_t edge = (uint32_t)e->index(3, 3, 9, 2);
        e->addHook(std::make_unique<SoftSource>(pulse, std::vector<uint32_t>{edge},
                                                        std::vector<float>{2e-3f}, e->positions() / e->nodes(2) * 12));
        e->runSteps(60);
        ASSERT_NE(e->E()[edge], 0.0f);
        if (reference.empty())
            reference = fieldsOf(*e);
        else
            EXPECT_TRUE(fieldsOf(*e) == reference);
    }
}

TEST(ThreadCount, CappedAtThePlanesAndCellsThatGiveEachThreadWork)
{
    struct Case {
        unsigned nx, ny, nz, requested, cellsPerThread, expected;
    };
    const Case cases[] = {
        {6, 5, 6, 16, 16384, 1},    // the small example: one thread does it all
        {64, 64, 64, 16, 16384, 16},
        {64, 64, 64, 99, 16384, 16}, // the worker table
        {64, 64, 64, 0, 16384, 1},
        {40, 40, 20, 16, 16384, 1},  // 32000 cells
        {40, 40, 41, 16, 16384, 4},  // 65600 cells
        {64, 64, 9, 16, 1, 4},       // two planes per slab at least
        {64, 64, 3, 8, 1, 1},
    };
    for (const Case& c : cases) {
        FdtdEngine e(c.requested);
        ASSERT_TRUE(e.setLines(uniform(c.nx, 1e-3), uniform(c.ny, 1e-3), uniform(c.nz, 1e-3)));
        e.setMinCellsPerThread(c.cellsPerThread);
        EXPECT_EQ(e.activeThreads(), c.expected) << c.nx << "x" << c.ny << "x" << c.nz << " at -t" << c.requested;
    }
}

// Threads that keep every core busy while they live.
struct BusyCores {
    std::atomic<bool> stop{false};
    std::vector<std::thread> spinners;
    BusyCores()
    {
        const unsigned n = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i)
            spinners.emplace_back([this] {
                volatile unsigned long x = 0;
                while (!stop.load(std::memory_order_relaxed))
                    x = x + 1;
            });
    }
    ~BusyCores()
    {
        stop = true;
        for (auto& t : spinners)
            t.join();
    }
};

TEST(ThreadCount, SixteenThreadsOnATinyGridFinishOnABusyMachine)
{
    // The small example's grid and step count at -t16 with every core busy.
    // Done in well under a second; without the cap and with spinning
    // barriers it took minutes.
    auto e = cavity(6, 5, 6, 16);
    BusyCores busy;
    auto done = std::async(std::launch::async, [&] {
        for (int batch = 0; batch < 100; ++batch)
            e->runSteps(987);
    });
    if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "98700 steps at -t16 did not finish within 60 s";
        std::_Exit(1); // the stepping thread cannot be stopped
    }
    EXPECT_EQ(e->step(), 98700u);
}

} // namespace
