// The step loop: the calling thread and the workers (started with the
// first batch and kept for the engine's life) each run a contiguous
// group of the z slabs and meet at a barrier after the E and after the H
// update of every step (and once more across ranks, while the calling
// thread exchanges the E halo). No more threads run than the process has
// CPUs, and the barrier's waiters spin only while the waits are short and
// then sleep, so that a machine with fewer free cores than threads loses a
// wake-up per barrier instead of whole time slices.
#include <sched.h>

#include <cmath>

#include "barrier.h"
#include "engine.h"
#include "kernels.h"
#include "probes.h"
#include "workers.h"

// The one writer of the step counter besides restart().
struct EngineLoop {
    static void nextStep(FdtdEngine& e) { ++e.step_; }
};

namespace {

constexpr unsigned maxThreads = FdtdEngine::maxThreads;

// Shared by the threads of one batch.
struct Batch {
    FdtdEngine* engine = nullptr;
    uint32_t count = 0;
    bool halo = false;
    bool energy = false;
    std::vector<double>* planeEnergy = nullptr;
    const std::vector<Slab>* slab = nullptr;
    StepBarrier* barrier = nullptr;
};

void phaseE(FdtdEngine& e, const Slab& slab)
{
    for (const auto& h : e.hooks())
        h->beforeE(e, slab);
    e.updateE(slab);
    for (const auto& h : e.hooks())
        h->afterE(e, slab);
}

// Run by the last thread to arrive at the barrier after the E phase.
void allE(FdtdEngine& e)
{
    for (const auto& h : e.hooks())
        h->afterAllE(e);
}

void phaseH(FdtdEngine& e, const Slab& slab)
{
    for (const auto& h : e.hooks())
        h->beforeH(e, slab);
    e.updateH(slab);
    for (const auto& h : e.hooks())
        h->afterH(e, slab);
}

void planeEnergies(const Batch& b, const Slab& slab)
{
    FdtdEngine& e = *b.engine;
    KernelGrid g;
    g.E = e.E();
    g.H = e.H();
    g.nx = e.nodes(0);
    g.ny = e.nodes(1);
    g.nz = e.nodes(2);
    g.groups = e.groups();
    g.zBase = e.zBase();
    kernelPlaneEnergies(g, slab.begin, slab.end, b.planeEnergy->data());
}

// The step counter moves while every thread waits, after the H update;
// the soft sources read it during the E update.
void nextStep(FdtdEngine& e)
{
    EngineLoop::nextStep(e);
}

// Thread r of R runs the r-th of R contiguous groups of slabs; within a
// phase the slabs are independent, so their grouping does not matter.
struct Group {
    unsigned first, end;
};

Group groupOf(std::size_t slabs, unsigned r, unsigned R)
{
    return {unsigned(slabs * r / R), unsigned(slabs * (r + 1) / R)};
}

void runE(FdtdEngine& e, const std::vector<Slab>& slab, Group g)
{
    for (unsigned s = g.first; s < g.end; ++s)
        phaseE(e, slab[s]);
}

void runH(FdtdEngine& e, const std::vector<Slab>& slab, Group g)
{
    for (unsigned s = g.first; s < g.end; ++s)
        phaseH(e, slab[s]);
}

void workerLoop(void* context, unsigned r)
{
    Batch* b = static_cast<Batch*>(context);
    FdtdEngine& e = *b->engine;
    StepBarrier& barrier = *b->barrier;
    const Group g = groupOf(b->slab->size(), r, barrier.parties);
    for (uint32_t i = 0; i < b->count; ++i) {
        runE(e, *b->slab, g);
        barrier.arriveAndWait([&e] { allE(e); });
        if (b->halo)
            barrier.arriveAndWait(); // the E halo has arrived
        runH(e, *b->slab, g);
        barrier.arriveAndWait([&e] { nextStep(e); });
    }
    if (b->energy)
        for (unsigned s = g.first; s < g.end; ++s)
            planeEnergies(*b, (*b->slab)[s]);
}

// CPUs this process may run on. More threads than that only take turns on
// them, and every turn they miss at a barrier holds all the others up.
unsigned usableCpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return maxThreads;
    const int n = CPU_COUNT(&set);
    return n < 1 ? 1 : unsigned(n);
}

} // namespace

unsigned FdtdEngine::activeThreads() const
{
    // threads_ is already within 1 ... maxThreads (clampThreads).
    unsigned t = threads_;
    const unsigned byPlanes = own_.count() / 2;
    const uint64_t cells = uint64_t(n_[0]) * n_[1] * own_.count();
    const uint64_t byCells = minCellsPerThread_ ? cells / minCellsPerThread_ : maxThreads;
    if (t > byPlanes)
        t = byPlanes;
    if (t > byCells)
        t = unsigned(byCells);
    return t < 1 ? 1 : t;
}

std::vector<Slab> FdtdEngine::slabs() const
{
    // Every plane holds the same number of cells, so equal plane counts
    // balance the update; the first slabs take the remainder.
    const unsigned T = activeThreads();
    std::vector<Slab> out(T);
    const uint32_t count = own_.count();
    if (addedCells_[4] == 0 && addedCells_[5] == 0) {
        const uint32_t base = count / T, extra = count % T;
        uint32_t z = own_.begin;
        for (unsigned t = 0; t < T; ++t) {
            out[t].thread = t;
            out[t].begin = z;
            z += base + (t < extra ? 1 : 0);
            out[t].end = z;
        }
        return out;
    }
    // The planes of a PML layer normal to z also carry its corrections:
    // they count as zLayerWeight planes, and the slabs are cut where the
    // running weight comes nearest to equal shares (two planes at least).
    constexpr double zLayerWeight = 1.75;
    const uint32_t low = addedCells_[4], high = n_[2] - addedCells_[5];
    std::vector<double> sum(count + 1, 0.0);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t z = own_.begin + i;
        sum[i + 1] = sum[i] + (z < low || z >= high ? zLayerWeight : 1.0);
    }
    uint32_t i = 0;
    for (unsigned t = 0; t < T; ++t) {
        out[t].thread = t;
        out[t].begin = own_.begin + i;
        uint32_t end = count;
        if (t + 1 < T) {
            const double target = sum[count] * (t + 1) / T;
            const uint32_t last = count - 2 * (T - t - 1);
            end = i + 2;
            while (end < last && std::fabs(sum[end + 1] - target) < std::fabs(sum[end] - target))
                ++end;
        }
        out[t].end = own_.begin + end;
        i = end;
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
    const unsigned cpus = usableCpus();
    const unsigned runners = slab.size() < cpus ? (unsigned)slab.size() : cpus;
    const unsigned workers = runners - 1;
    std::vector<double> perPlane(energy ? n_[2] : 0, 0.0);
    StepBarrier barrier(runners);
    const Group mine = groupOf(slab.size(), 0, runners);
    Batch b;
    b.engine = this;
    b.count = count;
    b.halo = distributed();
    b.energy = energy;
    b.planeEnergy = &perPlane;
    b.slab = &slab;
    b.barrier = &barrier;
    if (workers > 0) {
        if (!workers_ || workers_->runners() != runners)
            workers_ = std::make_unique<StepWorkers>(runners);
        workers_->start(workerLoop, &b);
    }

    // Across ranks: before the E update the H plane below the slab comes
    // from the rank below, before the H update the E plane above from the
    // rank above. The E exchange is finished before any H update starts,
    // as the last slab needs it.
    const bool halo = b.halo;
    const int below = own_.begin > 0 ? Ranks::rank() - 1 : -1;
    const int above = own_.end < n_[2] ? Ranks::rank() + 1 : -1;
    const std::size_t pf = planeFloats();
    auto stored = [&](float* field, uint32_t z) { return field + std::size_t(z - zBase_) * pf; };
    PlaneExchange exchangeH, exchangeE;
    // The neighbours would wait for this rank for ever: end them all.
    auto lost = [] { Ranks::abortAll(kRanksLostStatus, "halo exchange failed: " + Ranks::lastError()); };

    for (uint32_t i = 0; i < count; ++i) {
        // The workers' slabs do not touch the halo: they update E while it
        // is in flight; the first slab, the calling thread's, waits for it.
        if (halo && (!exchangeH.start(stored(H_, own_.end - 1), above,
                                      below >= 0 ? stored(H_, own_.begin - 1) : nullptr, below, pf, 1) ||
                     !exchangeH.finish()))
            lost();
        runE(*this, slab, mine);
        barrier.arriveAndWait([this] { allE(*this); });

        if (halo) {
            if (!exchangeE.start(stored(E_, own_.begin), below, above >= 0 ? stored(E_, own_.end) : nullptr, above, pf,
                                 2) ||
                !exchangeE.finish())
                lost();
            barrier.arriveAndWait();
        }
        runH(*this, slab, mine);
        barrier.arriveAndWait([this] { nextStep(*this); });
    }

    if (energy)
        for (unsigned s = mine.first; s < mine.end; ++s)
            planeEnergies(b, slab[s]);
    if (workers > 0)
        workers_->finish();

    sampleProbes();
    // Circuits and media count with the fields, on a plane of this rank's
    // so that the sum over ranks has each once.
    if (energy)
        for (const auto& h : hooks_)
            if (const double w = h->storedEnergy(*this))
                perPlane[own_.begin] += w;
    return energy ? totalEnergy(perPlane) : 0.0;
}
