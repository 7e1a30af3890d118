// The step loop: the calling thread and the workers (started with the
// first batch and kept for the engine's life) each run a contiguous
// group of the z slabs and meet at a barrier after the E and after the H
// update of every step (and once more across ranks, while the calling
// thread exchanges the E halo). Where the hooks allow it (stephook.h) a
// step is one sweep instead: H of plane k - 1 follows E of plane k while
// both are in cache, and a thread meets only its neighbours, through two
// counters per slab boundary: its first E plane waits for the H of the
// plane below from the step before, its last H plane for the E of the
// plane above. No barrier: threads may then be a step apart, so each sees
// the step it works on (FdtdEngine::step). After a batch the threads meet
// once more and sample the far-field faces together. No more threads run
// than the process has CPUs, and the waiters spin only while the waits are
// short and then sleep, so that a machine with fewer free cores than
// threads loses a wake-up per wait instead of whole time slices.
#include <sched.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "barrier.h"
#include "engine.h"
#include "kernels.h"
#include "probes.h"
#include "workers.h"

// The one writer of the step counter besides restart().
struct EngineLoop {
    static void nextStep(FdtdEngine& e) { ++e.step_; }
    static void addSteps(FdtdEngine& e, uint32_t n) { e.step_ += n; }
    // The step this thread works on in a one-sweep batch; null: none.
    static void setThreadStep(const FdtdEngine* e, uint32_t step)
    {
        FdtdEngine::sweeping_ = e;
        FdtdEngine::sweepStep_ = step;
    }
};

thread_local const FdtdEngine* FdtdEngine::sweeping_ = nullptr;
thread_local uint32_t FdtdEngine::sweepStep_ = 0;

namespace {

constexpr unsigned maxThreads = FdtdEngine::maxThreads;

// The one-sweep plan of one thread: its planes and where the E ranges end.
struct Sweep {
    Slab planes;
    std::vector<uint32_t> ends; // ascending, the last is planes.end
};

struct SweepHalo;

// Shared by the threads of one batch.
struct Batch {
    FdtdEngine* engine = nullptr;
    uint32_t count = 0;
    bool halo = false;
    bool energy = false;
    std::vector<double>* planeEnergy = nullptr;
    const std::vector<Slab>* slab = nullptr;
    StepBarrier* barrier = nullptr;
    // One sweep per step: the plan of each thread, and per thread the steps
    // done on its first E range and on its last H plane.
    const std::vector<Sweep>* sweep = nullptr;
    StepCounter* firstDone = nullptr;
    StepCounter* lastDone = nullptr;
    uint32_t firstStep = 0;
    SweepHalo* sweepHalo = nullptr; // across ranks
    // After the steps, the threads sample the probes that samplesAlone().
    bool shareProbes = false;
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

// One sweep across ranks. The calling thread, the only one that talks to
// the other ranks, sends the last H plane up and receives the H plane below
// at the start of a step, once the last thread has finished that plane; it
// starts the E exchange (the first plane down, the plane above up) as soon
// as its first plane is done, and finishes it after the rest of its slab,
// so that the transfer runs while the planes in between are updated; the
// last thread's last H plane waits for it.
struct SweepHalo {
    FdtdEngine* e = nullptr;
    int below = -1, above = -1;
    std::size_t pf = 0;
    PlaneExchange exchangeH, exchangeE;
    StepCounter arrived; // steps whose E plane above has come

    float* stored(float* field, uint32_t z) const { return field + std::size_t(z - e->zBase()) * pf; }
    // The neighbours would wait for this rank for ever: end them all.
    static void lost() { Ranks::abortAll(kRanksLostStatus, "halo exchange failed: " + Ranks::lastError()); }

    void beginStep()
    {
        const PlaneRange& own = e->own();
        if (!exchangeH.start(stored(e->H(), own.end - 1), above, below >= 0 ? stored(e->H(), own.begin - 1) : nullptr,
                             below, pf, 1) ||
            !exchangeH.finish())
            lost();
    }
    void firstPlaneDone()
    {
        const PlaneRange& own = e->own();
        if (!exchangeE.start(stored(e->E(), own.begin), below, above >= 0 ? stored(e->E(), own.end) : nullptr, above,
                             pf, 2))
            lost();
    }
    void finishE(uint32_t i)
    {
        if (!exchangeE.finish())
            lost();
        arrived.publish(i + 1);
    }
};

// Step i of thread r in one sweep.
void sweepStep(FdtdEngine& e, const Batch& b, unsigned r, uint32_t i)
{
    const Sweep& s = (*b.sweep)[r];
    const unsigned R = unsigned(b.sweep->size());
    SweepHalo* halo = r == 0 ? b.sweepHalo : nullptr;
    EngineLoop::setThreadStep(&e, b.firstStep + i);
    // E of the first plane reads H of the plane below, and overwrites the E
    // that the thread below reads for that H.
    if (r > 0)
        b.lastDone[r - 1].await(i);
    if (halo) {
        b.lastDone[R - 1].await(i);
        halo->beginStep();
    }
    uint32_t z0 = s.planes.begin, hNext = s.planes.begin;
    for (uint32_t z1 : s.ends) {
        phaseE(e, Slab{s.planes.thread, z0, z1});
        if (z0 == s.planes.begin && r > 0)
            b.firstDone[r].publish(i + 1);
        if (z0 == s.planes.begin && halo)
            halo->firstPlaneDone();
        // H of plane z1 - 1 needs E of plane z1, the next range's.
        if (z1 - 1 > hNext) {
            phaseH(e, Slab{s.planes.thread, hNext, z1 - 1});
            hNext = z1 - 1;
        }
        z0 = z1;
    }
    if (halo)
        halo->finishE(i);
    if (r + 1 < R)
        b.firstDone[r + 1].await(i + 1);
    else if (b.sweepHalo)
        b.sweepHalo->arrived.await(i + 1);
    phaseH(e, Slab{s.planes.thread, hNext, s.planes.end});
    b.lastDone[r].publish(i + 1);
}

// One-sweep steps move the step once for the whole batch, when every
// thread is done.
void endSweeps(const Batch& b)
{
    if (b.sweep)
        EngineLoop::addSteps(*b.engine, b.count);
}

void sweepSteps(FdtdEngine& e, const Batch& b, unsigned r)
{
    for (uint32_t i = 0; i < b.count; ++i)
        sweepStep(e, b, r, i);
    EngineLoop::setThreadStep(nullptr, 0);
}

void workerLoop(void* context, unsigned r)
{
    Batch* b = static_cast<Batch*>(context);
    FdtdEngine& e = *b->engine;
    StepBarrier& barrier = *b->barrier;
    const Group g = groupOf(b->slab->size(), r, barrier.parties);
    if (b->sweep) {
        sweepSteps(e, *b, r);
    } else {
        for (uint32_t i = 0; i < b->count; ++i) {
            runE(e, *b->slab, g);
            barrier.arriveAndWait([&e] { allE(e); });
            if (b->halo)
                barrier.arriveAndWait(); // the E halo has arrived
            runH(e, *b->slab, g);
            barrier.arriveAndWait([&e] { nextStep(e); });
        }
    }
    if (b->energy)
        for (unsigned s = g.first; s < g.end; ++s)
            planeEnergies(*b, (*b->slab)[s]);
    if (b->shareProbes) {
        // Every plane has its final fields, and the step has moved on.
        barrier.arriveAndWait([b] { endSweeps(*b); });
        e.sampleProbeShare(r, barrier.parties);
    }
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

// FDTDSIM_SWEEP=two keeps two sweeps per step (for comparisons).
bool twoSweepsAsked()
{
    static const bool two = [] {
        const char* v = std::getenv("FDTDSIM_SWEEP");
        return v && std::strcmp(v, "two") == 0;
    }();
    return two;
}

bool hooksPlaneWise(const FdtdEngine& e)
{
    for (const auto& h : e.hooks())
        if (!h->planeWise())
            return false;
    return true;
}

// The one-sweep plan of each runner over its group of slabs: an E range
// per plane, except that tied planes share one. Empty when a tie crosses
// from one runner's planes into another's: then two sweeps.
std::vector<Sweep> planSweeps(const FdtdEngine& e, const std::vector<Slab>& slab, unsigned runners)
{
    std::vector<StepHook::PlaneTie> ties;
    for (const auto& h : e.hooks())
        h->tiedPlanes(e, ties);
    std::vector<Sweep> out(runners);
    for (unsigned r = 0; r < runners; ++r) {
        const Group g = groupOf(slab.size(), r, runners);
        Sweep& s = out[r];
        s.planes = Slab{slab[g.first].thread, slab[g.first].begin, slab[g.end - 1].end};
        for (const StepHook::PlaneTie& t : ties)
            if (t.first < t.end && t.first < s.planes.end && t.end > s.planes.begin &&
                (t.first < s.planes.begin || t.end > s.planes.end))
                return {};
        for (uint32_t z = s.planes.begin + 1; z <= s.planes.end; ++z) {
            bool inside = false;
            for (const StepHook::PlaneTie& t : ties)
                inside = inside || (t.first < z && z < t.end);
            if (!inside)
                s.ends.push_back(z);
        }
    }
    return out;
}

} // namespace

bool FdtdEngine::oneSweepUsed() const
{
    return oneSweep_ && !twoSweepsAsked() && hooksPlaneWise(*this);
}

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
    std::vector<Sweep> sweep;
    if (oneSweepUsed())
        sweep = planSweeps(*this, slab, runners);
    std::unique_ptr<StepCounter[]> firstDone, lastDone;
    if (!sweep.empty()) {
        firstDone.reset(new StepCounter[runners]);
        lastDone.reset(new StepCounter[runners]);
        b.sweep = &sweep;
        b.firstDone = firstDone.get();
        b.lastDone = lastDone.get();
        b.firstStep = step_;
    }
    // Across ranks the probes read values gathered to rank 0 first.
    b.shareProbes = workers > 0 && !distributed();
    SweepHalo sweepHalo;
    if (b.sweep && distributed()) {
        sweepHalo.e = this;
        sweepHalo.below = own_.begin > 0 ? Ranks::rank() - 1 : -1;
        sweepHalo.above = own_.end < n_[2] ? Ranks::rank() + 1 : -1;
        sweepHalo.pf = planeFloats();
        b.sweepHalo = &sweepHalo;
    }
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

    if (b.sweep) {
        sweepSteps(*this, b, 0);
    } else {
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
                if (!exchangeE.start(stored(E_, own_.begin), below, above >= 0 ? stored(E_, own_.end) : nullptr,
                                     above, pf, 2) ||
                    !exchangeE.finish())
                    lost();
                barrier.arriveAndWait();
            }
            runH(*this, slab, mine);
            barrier.arriveAndWait([this] { nextStep(*this); });
        }
    }

    if (energy)
        for (unsigned s = mine.first; s < mine.end; ++s)
            planeEnergies(b, slab[s]);
    if (b.shareProbes) {
        barrier.arriveAndWait([&b] { endSweeps(b); });
        sampleProbeShare(0, runners);
    }
    if (workers > 0)
        workers_->finish();
    if (!b.shareProbes)
        endSweeps(b);

    sampleProbes(b.shareProbes);
    // Circuits and media count with the fields, on a plane of this rank's
    // so that the sum over ranks has each once.
    if (energy)
        for (const auto& h : hooks_)
            if (const double w = h->storedEnergy(*this))
                perPlane[own_.begin] += w;
    return energy ? totalEnergy(perPlane) : 0.0;
}
