// Simulation object: the set-up sequence between parsing and the time loop.
#include "simulation.h"

#include <cstdio>
#include <ctime>
#include <new>

#include "enginesetup.h"
#include "exitcodes.h"
#include "materials.h"

namespace {

// Processor time in milliseconds.
long millisecondClock()
{
    // Converting to double before multiplying keeps a narrow clock_t from overflowing.
    return (long)((double)std::clock() * 1000.0 / CLOCKS_PER_SEC);
}

} // namespace

Simulation::Simulation(unsigned threads) : engine(std::make_unique<FdtdEngine>(threads)), threads(threads) {}

Simulation::~Simulation() = default;

// Stops at the first failure and returns its negative status. The engine comes first because the
// margin check, the probes and the step limit all read what its set-up leaves behind.
int Simulation::setup()
{
    const long start = millisecondClock();
    int status;
    try {
        status = EngineSetup(*engine, geometry).prepare(excitation.get());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ERROR: Not enough memory available.\n");
        status = kOutOfMemory;
    }
    if (status < 0)
        return status;

    if (radiation) {
        const uint32_t m = radiation->margin < 2 ? 2 : radiation->margin;
        for (unsigned k = 0; k < 3; ++k) {
            // A face needs more than two nodes on each tangential axis.
            if ((long)engine->n[k] - 2 * (long)m + 2 <= 2) {
                std::fprintf(stderr,
                             "ERROR: The Radiation margin %u leaves no Huygens box of more than two nodes per axis "
                             "inside the grid.\n",
                             radiation->margin);
                return kHuygensBoxTooLarge;
            }
        }
        for (unsigned face = 0; face < 6; ++face) {
            auto probe = std::make_unique<FieldProbe>(engine.get(), radiation.get(), face);
            // Read before the move, which leaves probe null.
            const bool ok = probe->ok();
            engine->probes.push_back(std::move(probe));
            if (!ok) {
                std::fprintf(stderr, "ERROR: Not enough memory available.\n");
                return kOutOfMemory;
            }
        }
    }

    const uint32_t length = excitation ? excitation->length : 0;
    // Without a period limit the cap is two billion steps, which still fits the int printed below.
    // Otherwise 10 periods of a 3000-step pulse give 30000.
    maxSteps = maxPeriods != 0 ? maxPeriods * length : 2000000000u;
    if (verbose >= 0) {
        std::printf("Max. number of timesteps: %d\n", (int)maxSteps);
        std::printf("Time for setup: %1.1f sec\n", (millisecondClock() - start) * 0.001);
    }
    // An unused shape only draws a warning, one per shape, and set-up still succeeds.
    for (const MatMaterial* material : geometry.materials)
        for (const GeoObject* shape : material->shapes)
            if (!shape->used)
                std::fprintf(stderr, "WARNING: Unused element detected.\n");
    std::fflush(stderr);
    return 0;
}
