// The dump and signal files of a run and their probes, created before the
// time loop once the grid and the step limit are known.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dumpsetup.h"
#include "engine.h"
#include "exitcodes.h"
#include "geometry.h"
#include "materials.h"
#include "ranks.h"
#include "runcontrol.h"
#include "simulation.h"

namespace {

const char* quantityText(DumpQuantity q)
{
    return q == DumpQuantity::Electric ? "E" : q == DumpQuantity::Magnetic ? "H" : "J";
}

// One byte per node of the region: 1 where a metal shape holds the node.
std::vector<uint8_t> metalMask(const Simulation& sim, const unsigned lo[3], const unsigned hi[3])
{
    // Shapes of all metal materials are gathered once, so the node loop below tests a flat list
    // and stops at the first hit.
    std::vector<const GeoObject*> metals;
    for (const MatMaterial* m : sim.geometry.materials)
        if (m->isMetal())
            for (const GeoObject* s : m->shapes)
                metals.push_back(s);
    const FdtdEngine& e = *sim.engine;
    std::vector<uint8_t> mask;
    // Both ends of each range count, and x runs fastest. With lo 0, 0, 0 and hi 2, 1, 0 the mask
    // has 3 * 2 * 1 = 6 bytes, and node 1, 1, 0 is at index 4.
    for (unsigned z = lo[2]; z <= hi[2]; ++z)
        for (unsigned y = lo[1]; y <= hi[1]; ++y)
            for (unsigned x = lo[0]; x <= hi[0]; ++x) {
                const double p[3] = {e.line(0)[x], e.line(1)[y], e.line(2)[z]};
                uint8_t inside = 0;
                for (const GeoObject* s : metals)
                    if (s->isInside(p)) {
                        inside = 1;
                        break;
                    }
                mask.push_back(inside);
            }
    return mask;
}

// Decimal megabytes for the error texts: 1500000 bytes read "1.5 MB".
std::string megabytes(uint64_t bytes)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.1f MB", double(bytes) / 1e6);
    return b;
}

} // namespace

// Works through the dump requests in order, then adds the port signals, and returns 0 or the code
// of the first failure. Each output becomes a probe of the engine on every rank, while files are
// opened and entered in `outputs` on rank 0 alone. The grid, the excitation and the step limit
// must be set before the call, because ranges and sizes are derived from them. After a failure the
// probes added so far stay in the list.
int Simulation::addOutputs()
{
    Simulation& sim = *this;
    FdtdEngine& e = *sim.engine;
    const uint32_t batch = batchLength(sim.excitation->nyquistSteps, sim.samplesPerNyquist);
    // Summed over all requests, so dumps that would fit singly are still refused when they do not
    // fit together.
    uint64_t memory = 0;
    const bool limited = sim.maxPeriods != 0;
    for (const DumpRequest& r : sim.dumpRequests) {
        unsigned lo[3], hi[3];
        dumpRange(e, r, lo, hi);
        auto dump = std::make_unique<FieldDump>(&e, r.quantity, lo, hi, r.every, r.frequencies);
        // Samples are taken at the sampling points only, so neither more
        // than one per batch nor more than one per `every` steps.
        uint64_t samples = 1;
        if (r.every) {
            if (limited) {
                // The extra batch and the 2 added samples keep the estimate on the high side. With
                // maxSteps 10000, a batch of 30 and every = 100, steps is 10030, the smaller
                // quotient is 100 and samples becomes 102. A batch of 0 is replaced by 1 to avoid
                // dividing by zero.
                const uint64_t steps = uint64_t(sim.maxSteps) + batch;
                samples = std::min(steps / r.every, steps / (batch ? batch : 1)) + 2;
            } else {
                std::fprintf(stderr, "WARNING: The run has no step limit (maxPeriods 0): the size of the time dump "
                                     "'%s' is checked for one sample only.\n",
                             r.path.c_str());
            }
        }
        // Rank 0 writes the files and holds what they need in memory; the
        // others only send their planes' values.
        if (!Ranks::root()) {
            // These ranks skip the file checks and `outputs`, but their probe still goes into the
            // list at the same place as on rank 0.
            dump->prepareReads();
            e.probes.push_back(std::move(dump));
            continue;
        }
        // A missing folder would otherwise show as a disk without space.
        const std::string reason = checkCreatable(r.path);
        if (!reason.empty()) {
            std::fprintf(stderr, "ERROR: Cannot create the dump file '%s' before the run: %s.\n", r.path.c_str(),
                         reason.c_str());
            return kDumpNotWritable;
        }
        // The size is checked before open, so a dump that is too large is refused without its file
        // being opened here.
        const uint64_t disk = dump->diskBytes(samples);
        const uint64_t free = freeDiskBytes(r.path);
        if (disk > free) {
            std::fprintf(stderr, "ERROR: The %s dump '%s' would need about %s on the disk, but %s are free.\n",
                         quantityText(r.quantity), r.path.c_str(), megabytes(disk).c_str(), megabytes(free).c_str());
            return kDumpTooLarge;
        }
        memory += dump->memoryBytes();
        // A result of 0 turns the memory check off instead of refusing every dump.
        const uint64_t available = freeMemoryBytes();
        if (available && memory > available) {
            std::fprintf(stderr, "ERROR: The dumps would need about %s of memory, but only %s are available.\n",
                         megabytes(memory).c_str(), megabytes(available).c_str());
            return kDumpTooLarge;
        }
        const std::string err = dump->open(r.path, metalMask(sim, lo, hi));
        if (!err.empty()) {
            std::fprintf(stderr, "ERROR: Cannot create the dump file before the run: %s.\n", err.c_str());
            return kDumpNotWritable;
        }
        if (verbose >= 0)
            std::printf("Dump %s %u/%u, %u/%u, %u/%u into '%s'\n", quantityText(r.quantity), lo[0], hi[0], lo[1],
                        hi[1], lo[2], hi[2], r.path.c_str());
        // The plain pointer has to be taken before the move empties `dump`. The engine's probe
        // list owns the object, so entries of `outputs` are valid only as long as that probe
        // lives.
        sim.outputs.push_back(dump.get());
        e.probes.push_back(std::move(dump));
    }
    if (!sim.signalsPath.empty()) {
        // The port list is in input order, so each probe is placed by its number: ports listed as
        // 2, 1 fill slot 1, then slot 0. The numbers must run from 1 to the port count without
        // gaps or repeats, or a slot stays null or the index leaves the vector.
        std::vector<const VoltageProbe*> ports(sim.results.ports.size());
        for (const VoltageProbe* p : sim.results.ports)
            ports[std::size_t(p->number - 1)] = p;
        auto signals = std::make_unique<PortSignals>(&e, ports, sim.results.excitedCurrent);
        // Other ranks get an empty error text and go on to add their probe without opening a file.
        const std::string err = Ranks::root() ? signals->open(sim.signalsPath) : std::string();
        if (!err.empty()) {
            std::fprintf(stderr, "ERROR: Cannot create the signal file '%s' before the run: %s.\n",
                         sim.signalsPath.c_str(), err.c_str());
            return kDumpNotWritable;
        }
        if (Ranks::root())
            sim.outputs.push_back(signals.get());
        e.probes.push_back(std::move(signals));
    }
    return 0;
}
