// The step loop: the calling thread and the workers each own one slab of z
// planes and meet at two barriers per time step. Waiters spin briefly and
// then sleep on the word they wait for, so that a machine with fewer free
// cores than threads loses a wake-up per barrier instead of whole time
// slices.
#include <immintrin.h>

#include <atomic>
#include <thread>

#include "engine.h"
#include "kernels.h"
#include "probes.h"

namespace {

constexpr unsigned maxThreads = 16;
// About 10 to 50 microseconds of pausing: longer than the usual imbalance
// between slabs, far shorter than a scheduler time slice.
constexpr unsigned spinLimit = 4000;

// Waits until the word holds `wanted` (or, with `orZero`, 0).
inline void awaitValue(const std::atomic<uint32_t>& word, uint32_t wanted, bool orZero = false)
{
    for (unsigned spins = 0;; ++spins) {
        const uint32_t v = word.load(std::memory_order_acquire);
        if (v == wanted || (orZero && v == 0))
            return;
        if (spins < spinLimit)
            _mm_pause();
        else
            word.wait(v, std::memory_order_acquire);
    }
}

struct alignas(64) WorkerSlot {
    // Written by the worker only: 1 after its E phase, 2 after its H phase.
    std::atomic<uint32_t> status{0};
    Slab slab;
    std::thread handle;
};

// Shared by the threads of one batch.
struct Batch {
    FdtdEngine* engine = nullptr;
    // Written by the calling thread only: 4 batch starting, 1 E phase,
    // 2 H phase, 0 workers end.
    alignas(64) std::atomic<uint32_t> phase{4};
    bool energy = false;
    std::vector<double>* planeEnergy = nullptr;
};

void phaseE(FdtdEngine& e, const Slab& slab)
{
    for (const auto& h : e.hooks)
        h->beforeE(e, slab);
    e.updateE(slab);
    for (const auto& h : e.hooks)
        h->afterE(e, slab);
}

void phaseH(FdtdEngine& e, const Slab& slab)
{
    for (const auto& h : e.hooks)
        h->beforeH(e, slab);
    e.updateH(slab);
    for (const auto& h : e.hooks)
        h->afterH(e, slab);
}

void planeEnergies(const Batch& b, const Slab& slab)
{
    FdtdEngine& e = *b.engine;
    KernelGrid g;
    g.E = e.E;
    g.H = e.H;
    g.nx = e.n[0];
    g.ny = e.n[1];
    g.nz = e.n[2];
    g.groups = e.groups;
    g.zBase = e.zBase;
    kernelPlaneEnergies(g, slab.begin, slab.end, b.planeEnergy->data());
}

void workerLoop(Batch* b, WorkerSlot* slot)
{
    FdtdEngine& e = *b->engine;
    for (;;) {
        awaitValue(b->phase, 1, true);
        if (b->phase.load(std::memory_order_acquire) == 0)
            break;
        phaseE(e, slot->slab);
        slot->status.store(1, std::memory_order_release);
        slot->status.notify_one();
        awaitValue(b->phase, 2);
        phaseH(e, slot->slab);
        slot->status.store(2, std::memory_order_release);
        slot->status.notify_one();
    }
    if (b->energy)
        planeEnergies(*b, slot->slab);
}

void setPhase(Batch& b, uint32_t value)
{
    b.phase.store(value, std::memory_order_release);
    b.phase.notify_all();
}

} // namespace

unsigned FdtdEngine::activeThreads() const
{
    unsigned t = threads < 1 ? 1 : threads > maxThreads ? maxThreads : threads;
    const unsigned byPlanes = own.count() / 2;
    const uint64_t cells = uint64_t(n[0]) * n[1] * own.count();
    const uint64_t byCells = minCellsPerThread ? cells / minCellsPerThread : maxThreads;
    if (t > byPlanes)
        t = byPlanes;
    if (t > byCells)
        t = unsigned(byCells);
    return t < 1 ? 1 : t;
}

std::vector<Slab> FdtdEngine::slabs() const
{
    // Every plane holds the same number of cells, so equal plane counts
    // balance the work; the first slabs take the remainder.
    const unsigned T = activeThreads();
    std::vector<Slab> out(T);
    const uint32_t base = own.count() / T, extra = own.count() % T;
    uint32_t z = own.begin;
    for (unsigned t = 0; t < T; ++t) {
        out[t].thread = t;
        out[t].begin = z;
        z += base + (t < extra ? 1 : 0);
        out[t].end = z;
    }
    return out;
}

void FdtdEngine::runSteps(uint32_t count)
{
    runBatch(count, false);
}

double FdtdEngine::runStepsWithEnergy(uint32_t count)
{
    return runBatch(count, true);
}

double FdtdEngine::runBatch(uint32_t count, bool energy)
{
    const std::vector<Slab> slab = slabs();
    const unsigned workers = (unsigned)slab.size() - 1;
    std::vector<double> perPlane(energy ? n[2] : 0, 0.0);
    Batch b;
    b.engine = this;
    b.energy = energy;
    b.planeEnergy = &perPlane;
    WorkerSlot slots[maxThreads];

    for (unsigned w = 1; w <= workers; ++w) {
        slots[w].slab = slab[w];
        slots[w].handle = std::thread(workerLoop, &b, &slots[w]);
    }

    // Across ranks: before the E update the H plane below the slab comes
    // from the rank below, before the H update the E plane above from the
    // rank above. The E exchange is finished before any H update starts,
    // as the last slab, a worker's, needs it.
    const bool halo = distributed();
    const int below = own.begin > 0 ? Ranks::rank() - 1 : -1;
    const int above = own.end < n[2] ? Ranks::rank() + 1 : -1;
    const std::size_t pf = planeFloats();
    auto stored = [&](float* field, uint32_t z) { return field + std::size_t(z - zBase) * pf; };
    PlaneExchange exchangeH, exchangeE;
    // The neighbours would wait for this rank for ever: end them all.
    auto lost = [] { Ranks::abortAll(kRanksLostStatus, "halo exchange failed: " + Ranks::lastError()); };

    for (uint32_t i = 0; i < count; ++i) {
        if (halo && !exchangeH.start(stored(H, own.end - 1), above, below >= 0 ? stored(H, own.begin - 1) : nullptr,
                                     below, pf, 1))
            lost();
        // The workers' slabs do not touch the halo: they update E while it
        // is in flight; the first slab, the calling thread's, waits for it.
        setPhase(b, 1);
        if (halo && !exchangeH.finish())
            lost();
        phaseE(*this, slab[0]);
        for (unsigned w = workers; w >= 1; --w)
            awaitValue(slots[w].status, 1);

        if (halo && (!exchangeE.start(stored(E, own.begin), below, above >= 0 ? stored(E, own.end) : nullptr, above,
                                      pf, 2) ||
                     !exchangeE.finish()))
            lost();
        setPhase(b, 2);
        phaseH(*this, slab[0]);
        for (unsigned w = workers; w >= 1; --w)
            awaitValue(slots[w].status, 2);

        ++step;
    }

    setPhase(b, 0);
    if (energy)
        planeEnergies(b, slab[0]);
    for (unsigned w = workers; w >= 1; --w)
        slots[w].handle.join();

    sampleProbes();
    return energy ? totalEnergy(perPlane) : 0.0;
}
