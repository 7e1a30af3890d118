#pragma once
// Step hooks: how boundaries and sources take part in a time step.
//
// Every thread of the step loop owns one slab, a contiguous range of z
// planes. In each time step a thread calls, on its own slab only:
//
//     beforeE  ->  E update  ->  afterE   | barrier |
//     beforeH  ->  H update  ->  afterH   | barrier |
//
// for every hook in the engine's list, in list order (boundaries first,
// then sources). A hook touches field values of its slab's planes only;
// then no locks are needed and the result does not depend on the thread
// count. Values of other planes may be read only in the phase after the
// next barrier. Each slab holds at least two planes, so a face normal to z
// and its neighbour plane always belong to one thread.
//
// A new kind (boundary, source, lumped or dispersive element) is a pair: a
// class derived from StepHook in engine/, and its set-up part derived from
// SetupExtension (setup/extension.h) that reads its piece of the model,
// corrects the update factors it needs changed (Mur sets Ca = -k, Cb = 0 on
// its planes) before the tables are compressed, and creates the hook; one
// line in the registry (setup/extensions.cpp) maps its input keyword or
// face code to it. Mur (mur.h), the PML (pml.h) and the soft source
// (softsource.h) are the examples to follow. Probes are not hooks: they
// observe between batches (Probe::sample): those that samplesAlone() on the
// loop's threads at once (in parts, when they samplesInParts()), the others
// after them on the calling thread.
//
// A hook that keeps anything from one step to the next (PML psi values,
// Mur histories) overrides reset: FdtdEngine::restart calls it before the
// next excitation of an every-port run on the same set-up.
//
// One sweep per step. When every hook says planeWise(), the loop makes one
// pass per step over each thread's planes instead of two: it calls
//
//     beforeE -> E update -> afterE     on a range [z0, z1) of planes,
//     beforeH -> H update -> afterH     on the planes below z1 - 1 not yet done,
//
// range after range upwards, and the H callbacks of the thread's last plane
// once the next thread has finished the E callbacks of its first range. A
// range is one plane, or the planes a hook ties together (tiedPlanes). So a
// planeWise hook, in its E callbacks on [z0, z1), reads and writes E of
// those planes only and reads H of planes z0 - 1 ... z1 - 1; in its H
// callbacks on plane z it writes H of plane z and reads E of planes z and
// z + 1; it keeps no state shared between planes; and it has no afterAllE
// work. There is no barrier between steps: threads meet their neighbours
// only, and may be a step apart, so a hook must take the step from
// FdtdEngine::step() in each call (it is that of the calling thread). The
// result is then the same bits as with two sweeps. A hook that does not say
// planeWise (the default) keeps the two sweeps and their barriers.
#include <cstddef>
#include <cstdint>
#include <vector>

class FdtdEngine;

struct Slab {
    unsigned thread = 0;   // 0 is the calling thread
    uint32_t begin = 0;    // first z plane
    uint32_t end = 0;      // one past the last z plane
    bool contains(uint32_t z) const { return z >= begin && z < end; }
};

class StepHook {
public:
    virtual ~StepHook() = default;
    virtual void beforeE(FdtdEngine&, const Slab&) {}
    virtual void afterE(FdtdEngine&, const Slab&) {}
    virtual void beforeH(FdtdEngine&, const Slab&) {}
    virtual void afterH(FdtdEngine&, const Slab&) {}
    // Once per step on one thread, after every slab's E update and afterE
    // and before any H update: for work that reads and writes E edges of
    // several slabs at once (a lumped circuit spanning z planes).
    virtual void afterAllE(FdtdEngine&) {}
    // Back to the state before step 0 on the same set-up.
    virtual void reset() {}
    // Memory the hook holds (its tables and what it keeps from step to
    // step), for the memory report.
    virtual std::size_t stateBytes() const { return 0; }
    // True when the hook works on the stored planes of its slab only, so
    // that it gives the same result with the z planes shared among MPI
    // ranks (indices through FdtdEngine::index, planes through stores()).
    virtual bool rankSafe() const { return false; }
    // See "One sweep per step" above.
    virtual bool planeWise() const { return false; }
    // Ranges [first, end) of z planes whose E callbacks must run in one call
    // of a one-sweep step (a Mur face normal to z reads its neighbour plane).
    struct PlaneTie {
        uint32_t first, end;
    };
    virtual void tiedPlanes(const FdtdEngine&, std::vector<PlaneTie>&) const {}
    // Energy the hook holds outside the grid's fields (a circuit's
    // capacitors and inductors, a medium's poles) at the end of the last
    // step, for the run's decay test. That test's field energy counts an
    // edge at voltage V as eps0 V^2: its energy were it vacuum, eps0 A/l
    // V^2 / 2 (A the dual face, l the edge's length), times 2 / (A/l), in
    // a uniform vacuum grid twice the energy over the cell size. Energy W
    // a hook holds at an edge counts alike as 2 W / (A/l). Without it a
    // run whose energy sits in an inductor when it is tested ends as
    // decayed. Of the hook's stored planes only; read between batches.
    virtual double storedEnergy(const FdtdEngine&) const { return 0.0; }
};
