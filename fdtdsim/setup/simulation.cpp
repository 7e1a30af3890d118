// Simulation object: ownership, tear-down order and the set-up sequence
// between parsing and the time loop.
#include "simulation.h"

#include <cstdio>
#include <ctime>
#include <new>

#include "engine.h"
#include "excitation.h"
#include "exitcodes.h"
#include "farfield.h"
#include "materials.h"

int verbose = -1;

namespace {

// Processor time in milliseconds.
long millisecondClock()
{
    return (long)((double)std::clock() * 1000.0 / CLOCKS_PER_SEC);
}

} // namespace

Simulation::Simulation(unsigned threads) : engine(new FdtdEngine(&geometry, threads)), threads(threads) {}

Simulation::~Simulation()
{
    // The engine owns the excitation once set-up handed it over.
    const bool handedOver = engine->excitation == excitation;
    delete engine;
    if (!handedOver)
        delete excitation;
    delete radiation;
}

int Simulation::setup()
{
    const long start = millisecondClock();
    int status;
    try {
        status = engine->prepare(excitation);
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
            auto* probe = new FieldProbe(engine, radiation, face);
            engine->probes.push_back(probe);
            if (!probe->ok()) {
                std::fprintf(stderr, "ERROR: Not enough memory available.\n");
                return kOutOfMemory;
            }
        }
    }

    maxSteps = maxPeriods != 0 ? maxPeriods * excitation->length : 2000000000u;
    if (verbose >= 0) {
        std::printf("Max. number of timesteps: %d\n", (int)maxSteps);
        std::printf("Time for setup: %1.1f sec\n", (millisecondClock() - start) * 0.001);
    }
    for (const MatMaterial* material : geometry.materials)
        for (const GeoObject* shape : material->shapes)
            if (!shape->used)
                std::fprintf(stderr, "WARNING: Unused element detected.\n");
    std::fflush(stderr);
    return 0;
}
