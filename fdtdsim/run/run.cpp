// Simulation::run: batches of time steps, progress, the stop criterion, the
// far field and the result file.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "exitcodes.h"
#include "physicswarnings.h"
#include "runcontrol.h"
#include "session.h"
#include "simulation.h"
#include "stoprequest.h"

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

// The ranks give up on a silent rank only inside the time loop: before and
// after it one rank may work alone for long (set-up, far field, files).
struct SilenceLimit {
    explicit SilenceLimit(double seconds) { Ranks::setSilenceLimit(seconds); }
    ~SilenceLimit() { Ranks::setSilenceLimit(0.0); }
};

} // namespace

bool Simulation::run()
{
    const Excitation* ex = excitation.get();
    if (!ex || ex->length == 0xffffffffu) {
        // Without a source nothing happens; stepping up to the step limit
        // would only burn time. The set-up has already warned.
        return true;
    }
    if (allPorts && results.ports.size() > 1)
        return runEveryPort();
    stepUntilDecayed();
    finishRadiation();
    const bool written = writeOutputs();
    if (Ranks::root())
        warnNonPassive(*this);
    return written;
}

void Simulation::stepUntilDecayed()
{
    const Excitation* ex = excitation.get();
    const uint32_t length = ex->length;
    const bool quiet = verbose == -1;
    const bool silent = verbose < -1;

    uint32_t lastProgress = 0;
    if (quiet) {
        std::fputs("\t01", stdout);
        std::fflush(stdout);
        lastProgress = 2;
    } else if (!silent) {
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
    const SilenceLimit silence(rankTimeout);

    do {
        const uint32_t s = engine->step();
        if (s >= maxSteps) {
            std::fputs("WARNING: Maximum time reached before energy decayed.\n", stderr);
            // Before the pulse is over the ratio is still 1 (0 dB).
            const double decay = ratio > 0 ? -10.0 * std::log10(ratio) : 0.0;
            if (!maxTimeReached || decay < decayAtLimitDb)
                decayAtLimitDb = decay;
            maxTimeReached = true;
            break;
        }
        // The decay is tested after every batch once the pulse is over: by
        // step count alone, never by the clock, so a run ends at the same
        // step on any machine and at any thread count. The energy comes from
        // the slabs of the batch's last step, at about a third of the cost
        // of one step.
        const double energy = engine->runStepsWithEnergy(batch);
        if (s <= length) {
            if (energy > maxEnergy)
                maxEnergy = energy;
        } else {
            ratio = energy / maxEnergy;
        }
        const long long now = millisecondClock();
        if (double(now - lastReport) >= 1000.0) {
            const double speed = double(uint32_t(s - lastStep)) * megaCells / double(now - lastReport) * 1000.0;
            if (hooks.progress)
                hooks.progress({s, 10.0 * std::log10(ratio), speed});
            if (quiet) {
                if (nextProgressToken(s, length, ratio, energyLimit, lastProgress)) {
                    std::printf("\t%02d", int(lastProgress));
                    std::fflush(stdout);
                }
            } else if (!silent) {
                std::printf("Timestep %d: %1.1f MC/s, %1.1f dB\n", int(s), speed, std::fabs(10.0 * std::log10(ratio)));
            }
            lastStep = s;
            lastReport = now;
        }
        // Rank 0 looks for the marker, and any rank may have been signalled:
        // every rank stops after the same batch, so the results are those
        // of one process stopped there.
        std::vector<unsigned char> asked = {Ranks::root() && abortMarker.requested(),
                                            stopSignal() != 0 || (hooks.stopRequested && hooks.stopRequested())};
        Ranks::anyOf(asked);
        if (asked[0] || asked[1]) {
            std::fputs(asked[1] ? "WARNING: Stopped by signal before energy decayed.\n"
                                : "WARNING: User termination before energy decayed.\n",
                       stderr);
            std::fflush(stderr);
            stopStatus = asked[1] ? kStoppedBySignal : kStoppedByAbortFile;
            // The marker has done its work; left in place it would stop the
            // next run in this folder.
            if (asked[0] && Ranks::root())
                abortMarker.remove();
            break;
        }
    } while (ratio > energyLimit);
    stepsRun += engine->step();
    finalEnergyRatio = ratio;
    decayed = decayed && !(ratio > energyLimit) && !stopStatus;

    long long t1 = millisecondClock();
    if (!quiet && !silent)
        std::printf("Performed %d iterations in %1.1f sec\n", int(engine->step()), double(t1 - t0) * 0.001);
    if (!quiet && !silent && engine->distributed() && t1 > t0)
        std::printf("Halo exchange: %1.1f sec on rank 0 (%1.1f %%)\n", Ranks::exchangeSeconds(),
                    Ranks::exchangeSeconds() * 100000.0 / double(t1 - t0));
}

void Simulation::finishRadiation()
{
    const bool quiet = verbose == -1;
    const long long t1 = millisecondClock();
    if (radiation) {
        if (quiet) {
            std::fputs("\tM0\tM4\t03", stdout);
            std::fflush(stdout);
        }
        engine->finishProbes();
        if (verbose >= 0)
            std::printf("Time for calculating radiation: %1.1f sec\n", double(millisecondClock() - t1) * 0.001);
    }
}

bool Simulation::writeOutputs()
{
    // Rank 0 alone holds the spectra and writes the file.
    if (!Ranks::root())
        return true;
    ResultFacts& facts = results.content.facts;
    facts.known = true;
    facts.steps = stepsRun;
    facts.finalEnergyDb = 10.0 * std::log10(finalEnergyRatio);
    facts.converged = decayed;
    facts.threads = engine->activeThreads();
    facts.ranks = unsigned(Ranks::size());
    facts.version = kFdtdsimVersion;
    const bool written = results.writeResults(radiation.get());
    if (!written)
        std::fputs("ERROR: Can't save results into file.\n", stderr);
    closeOutputs();
    return written;
}
