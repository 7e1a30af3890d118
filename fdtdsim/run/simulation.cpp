// Simulation object: the set-up sequence between parsing and the time loop.
#include "simulation.h"

#include <cstdio>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "enginesetup.h"
#include "exitcodes.h"
#include "materials.h"

namespace {

// Processor time in milliseconds.
long millisecondClock()
{
    // The unnamed namespace keeps this apart from the function of the same name in run.cpp, which
    // has external linkage and measures wall time.
    return (long)((double)std::clock() * 1000.0 / CLOCKS_PER_SEC);
}

} // namespace

Simulation::Simulation(unsigned threads) : engine(std::make_unique<FdtdEngine>(threads)), threads(threads) {}

Simulation::~Simulation() = default;

int Simulation::setup()
{
    // Failures come back as a status instead of ending the process, because every rank has to
    // reach the agreement below.
    int status = setupHere();
    // Across ranks one rank's failure (its slab's memory, say) ends all.
    if (engine->distributed())
        status = Ranks::agree(status, status == kOutOfMemory ? "not enough memory for its slab"
                                                             : "set-up failed (" + std::to_string(status) + ")");
    if (status < 0)
        return status;
    // Comes after the agreement, since the exchange inside needs all ranks to take part.
    reportUnusedShapes();
    return 0;
}

void Simulation::reportUnusedShapes()
{
    // Each rank samples the shapes only in its slab.
    std::vector<unsigned char> used;
    // The flags are matched between ranks by position, so the ranks must walk materials and shapes
    // in the same order. A shape used only in rank 1's slab has 0 on rank 0 and 1 on rank 1, and
    // counts as used.
    for (const MatMaterial* material : geometry.materials)
        for (const GeoObject* shape : material->shapes)
            used.push_back(shape->used ? 1 : 0);
    if (engine->distributed())
        Ranks::anyOf(used);
    for (unsigned char u : used)
        if (!u)
            std::fprintf(stderr, "WARNING: Unused element detected.\n");
    std::fflush(stderr);
}

// The order matters: the engine must be prepared before its node counts are read for the radiation
// box and before probes are attached to it.
int Simulation::setupHere()
{
    const long start = millisecondClock();
    int status;
    try {
        status = EngineSetup(*engine, geometry, setupState).prepare(excitation.get());
    } catch (const std::bad_alloc&) {
        status = outOfMemory();
    }
    if (status < 0)
        return status;

    if (radiation) {
        const uint32_t m = radiation->margin < 2 ? 2 : radiation->margin;
        for (unsigned k = 0; k < 3; ++k) {
            // A face needs more than two nodes on each tangential axis.
            const long given = (long)engine->nodes(k) - engine->addedCells(2 * k) - engine->addedCells(2 * k + 1);
            // The box keeps given - 2m + 2 nodes: with m = 2, five nodes leave 3 and pass, four
            // leave 2 and are refused. Signed arithmetic lets a large margin go negative instead
            // of wrapping around.
            if (given - 2 * (long)m + 2 <= 2) {
                std::fprintf(stderr,
                             "ERROR: The Radiation margin %u leaves no Huygens box of more than two nodes per axis "
                             "inside the grid.\n",
                             radiation->margin);
                return kHuygensBoxTooLarge;
            }
        }
        std::vector<RadiationSetup*> all = {radiation.get()};
        for (const auto& further : furtherRadiation)
            all.push_back(further.get());
        for (RadiationSetup* setup : all)
            for (unsigned face = 0; face < 6; ++face) {
                auto probe = std::make_unique<FieldProbe>(engine.get(), setup, face);
                // Read before the move, which leaves probe empty.
                const bool ok = probe->ok();
                engine->probes.push_back(std::move(probe));
                if (!ok)
                    return outOfMemory();
            }
        // Skips the first entry, the main radiation set-up. These are plain pointers; the objects
        // stay owned by the simulation.
        results.furtherRadiation.assign(all.begin() + 1, all.end());
    }

    const uint32_t length = excitation ? excitation->length : 0;
    // In 64 bits: a large period count times the signal length must not wrap
    // around to a short run.
    const uint64_t periodSteps = uint64_t(maxPeriods) * length;
    // 100000 periods of 50000 steps make 5000000000, which is capped at 4294967295; in 32 bits it
    // would have wrapped to 705032704. A period count of 0 selects the fixed limit instead.
    maxSteps = maxPeriods != 0 ? uint32_t(periodSteps < 0xffffffffu ? periodSteps : 0xffffffffu) : 2000000000u;
    if (excitation && length != 0xffffffffu)
        warnManySteps(maxPeriods, length);
    if (excitation) {
        const int refusal = addOutputs();
        if (refusal < 0)
            return refusal;
    }
    if (allPorts && results.ports.size() > 1) {
        const int refusal = prepareEveryPort();
        if (refusal < 0)
            return refusal;
    }
    if (verbose >= 0) {
        std::printf("Max. number of timesteps: %u\n", maxSteps);
        std::printf("Time for setup: %1.1f sec\n", (millisecondClock() - start) * 0.001);
    }
    return 0;
}

bool Simulation::closeOutputs()
{
    // Goes on after a failure so that the remaining outputs are closed too. The list is emptied
    // afterwards, so a second call closes nothing twice and returns the same verdict, which
    // runToOutcome reads from outputsComplete.
    for (OutputProbe* output : outputs) {
        const std::string err = output->close();
        if (!err.empty()) {
            std::fprintf(stderr, "ERROR: %s.\n", err.c_str());
            outputsComplete = false;
        }
    }
    outputs.clear();
    return outputsComplete;
}
