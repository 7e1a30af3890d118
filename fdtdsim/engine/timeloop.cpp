// Time stepping: the batches of Simulation::run, and runSteps with its worker
// threads that meet the calling thread at two busy-wait barriers per step.
#include <immintrin.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "engine.h"
#include "excitation.h"
#include "probes.h"
#include "resultwriter.h"
#include "simulation.h"
#include "timeloop.h"

namespace {

constexpr unsigned maxWorkers = 15;

// Phase word written by the calling thread only: 4 batch starting, 1 E update
// may run, 2 H update may run, 0 workers end.
std::atomic<uint32_t> stepPhase{0};

struct WorkerSlot {
    FdtdEngine* engine = nullptr;
    unsigned index = 0;
    // Written by the worker only: 1 after its E slice, 2 after its H slice.
    std::atomic<uint32_t> status{0};
    std::thread handle;
};

// Busy-wait until ready() holds. After a short spin the waiter gives its core
// away: with more threads than free cores a pure spin stalls every step for a
// whole scheduler time slice.
template <class Ready>
inline void spinUntil(Ready ready)
{
    for (unsigned spins = 0; !ready(); ++spins) {
        if (spins < 2000)
            _mm_pause();
        else
            std::this_thread::yield();
    }
}

int workerLoop(WorkerSlot* slot)
{
    for (;;) {
        spinUntil([] { return stepPhase.load(std::memory_order_acquire) <= 1; });
        if (stepPhase.load(std::memory_order_acquire) == 0)
            return 0;
        slot->engine->updateE(slot->index);
        slot->status.store(1, std::memory_order_release);
        spinUntil([] { return stepPhase.load(std::memory_order_acquire) == 2; });
        slot->engine->updateH(slot->index);
        slot->status.store(2, std::memory_order_release);
    }
}

void waitForStatus(WorkerSlot* slots, unsigned workers, uint32_t value)
{
    for (unsigned w = workers; w >= 1; --w)
        spinUntil([&] { return slots[w - 1].status.load(std::memory_order_acquire) == value; });
}

} // namespace

unsigned FdtdEngine::activeThreads() const
{
    if (threads < 1)
        return 1;
    return threads > maxWorkers + 1 ? maxWorkers + 1 : threads;
}

void FdtdEngine::runSteps(uint32_t count)
{
    const unsigned workers = activeThreads() - 1;
    WorkerSlot slots[maxWorkers];

    stepPhase.store(4, std::memory_order_release);
    for (unsigned w = 1; w <= workers; ++w) {
        WorkerSlot& s = slots[w - 1];
        s.engine = this;
        s.index = w;
        s.status.store(0, std::memory_order_relaxed);
        s.handle = std::thread(workerLoop, &s);
    }

    for (uint32_t i = 0; i < count; ++i) {
        for (MurBoundary* m : mur)
            if (m)
                m->saveNeighbour();

        stepPhase.store(1, std::memory_order_release);
        updateE(0);
        waitForStatus(slots, workers, 1);

        for (MurBoundary* m : mur)
            if (m)
                m->accumulate();
        for (MurBoundary* m : mur)
            if (m)
                m->apply();
        if (excitation)
            excitation->inject();

        stepPhase.store(2, std::memory_order_release);
        updateH(0);
        waitForStatus(slots, workers, 2);

        ++step;
    }

    stepPhase.store(0, std::memory_order_release);
    for (unsigned w = workers; w >= 1; --w)
        slots[w - 1].handle.join();

    sampleProbes();
}

void FdtdEngine::sampleProbes()
{
    for (Probe* p : probes)
        p->sample();
}

void FdtdEngine::finishProbes()
{
    for (Probe* p : probes)
        p->finish();
}

double FdtdEngine::timeOf(bool half) const
{
    return (double(step) + 0.5 * (half ? 1 : 0)) * dt;
}

uint32_t FdtdEngine::cellCount() const
{
    return n[0] * n[1] * n[2];
}

uint32_t batchLength(uint32_t nyquistSteps, uint32_t samplesPerNyquist)
{
    // A batch of 0 steps would never advance the loop.
    if (samplesPerNyquist == 0)
        return 1;
    const uint32_t b = nyquistSteps / samplesPerNyquist;
    return b == 0 ? 1 : b;
}

long long millisecondClock()
{
    // Wall time: the processor time of the C library would run faster with
    // every busy-waiting worker.
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool nextProgressToken(uint32_t s, uint32_t length, double ratio, double energyLimit, uint32_t& lastPrinted)
{
    // Kept in double: a ratio of 0 gives an infinite value, a ratio of 0/0 none.
    const double p = s < length ? double(s * 22u / length + 3u)
                                : std::trunc(std::log(ratio) / std::log(energyLimit) * 100.0);
    if (!(p > double(lastPrinted)))
        return false;
    lastPrinted = p > 99.0 ? 99u : uint32_t(p);
    return true;
}

namespace {

bool abortRequested()
{
    std::FILE* f = std::fopen("ABORT", "r");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

} // namespace

bool Simulation::run()
{
    const Excitation* ex = engine->excitation;
    if (!ex || ex->length == 0xffffffffu) {
        // Without a source nothing happens; stepping up to the step limit
        // would only burn time. The set-up has already warned.
        return true;
    }
    const uint32_t length = ex->length;
    const bool quiet = verbose < 0;

    uint32_t lastProgress = 0;
    if (quiet) {
        std::fputs("\t01", stdout);
        std::fflush(stdout);
        lastProgress = 2;
    } else {
        std::fputs("Running FDTD simulation...\n", stdout);
    }

    const long long t0 = millisecondClock();
    long long lastReport = t0;
    const double megaCells = double(engine->cellCount()) * 1e-6;

    engine->sampleProbes();

    double maxEnergy = 0.0;
    double ratio = 1.0;
    uint32_t lastStep = 0;
    const uint32_t batch = batchLength(ex->nyquistSteps, samplesPerNyquist);

    do {
        const uint32_t s = engine->step;
        if (s >= maxSteps) {
            std::fputs("WARNING: Maximum time reached before energy decayed.\n", stderr);
            break;
        }
        engine->runSteps(batch);
        if (s <= length) {
            const double energy = engine->fieldEnergy();
            if (energy > maxEnergy)
                maxEnergy = energy;
        }
        const long long now = millisecondClock();
        if (double(now - lastReport) >= 1000.0) {
            if (s > length)
                ratio = engine->fieldEnergy() / maxEnergy;
            if (!quiet) {
                const double speed = double(uint32_t(s - lastStep)) * megaCells / double(now - lastReport) * 1000.0;
                std::printf("Timestep %d: %1.1f MC/s, %1.1f dB\n", int(s), speed, std::fabs(10.0 * std::log10(ratio)));
                lastStep = s;
            } else {
                if (nextProgressToken(s, length, ratio, energyLimit, lastProgress)) {
                    std::printf("\t%02d", int(lastProgress));
                    std::fflush(stdout);
                }
            }
            lastReport = now;
        }
        if (abortRequested()) {
            std::fputs("WARNING: User termination before energy decayed.\n", stderr);
            std::fflush(stderr);
            break;
        }
    } while (ratio > energyLimit);

    long long t1 = millisecondClock();
    if (!quiet)
        std::printf("Performed %d iterations in %1.1f sec\n", int(engine->step), double(t1 - t0) * 0.001);

    if (radiation) {
        if (quiet) {
            std::fputs("\tM0\tM4\t03", stdout);
            std::fflush(stdout);
        }
        engine->finishProbes();
        if (!quiet)
            std::printf("Time for calculating radiation: %1.1f sec\n", double(millisecondClock() - t1) * 0.001);
    }

    if (!results.writeResults(radiation)) {
        std::fputs("ERROR: Can't save results into file.\n", stderr);
        return false;
    }
    return true;
}
