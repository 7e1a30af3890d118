#pragma once
// FdtdEngine: the grid and its queries, the field and factor arrays, the
// step loop over slabs of z planes, the step hooks and the probes. The
// set-up fills it; nothing here knows the input file or the geometry.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "aligned.h"
#include "factortables.h"
#include "fieldpoints.h"
#include "ranks.h"
#include "stephook.h"
#include "verbose.h"

class Probe;
class StepWorkers;

class FdtdEngine {
public:
    // Threads taking part in a batch at most (the calling thread included).
    static constexpr unsigned maxThreads = 16;
    // A requested thread count brought into 1 ... maxThreads: the one place
    // that decides it (the driver warns when the request changes).
    static unsigned clampThreads(long requested);

    explicit FdtdEngine(unsigned threads);
    ~FdtdEngine();
    FdtdEngine(const FdtdEngine&) = delete;
    FdtdEngine& operator=(const FdtdEngine&) = delete;

    // ---- grid ----
    // Node counts from the three coordinate lists, and the share of the z
    // planes across ranks. addedCells: per face the cells added outside the
    // mesh of the input (a PML), null for none. False when the ranks
    // cannot share the planes.
    bool setLines(std::vector<double> x, std::vector<double> y, std::vector<double> z,
                  const uint32_t addedCells[6] = nullptr);
    const std::vector<double>& line(unsigned axis) const { return lines_[axis]; }
    uint32_t nodes(unsigned axis) const { return n_[axis]; }
    const uint32_t* nodeCounts() const { return n_; }
    uint32_t groups() const { return groups_; }
    // Cells face 0 ... 5 added outside the mesh of the input (0 without PML).
    uint32_t addedCells(unsigned face) const { return addedCells_[face]; }
    // Float index of component c at node (x, y, z) in the 4-lane layout.
    std::size_t index(unsigned x, unsigned y, unsigned z, unsigned c) const
    {
        return ((((std::size_t)(z - zBase_) * n_[1] + y) * groups_ + x % groups_) * 3 + c) * 4 + x / groups_;
    }
    // The same index in a grid that stores every plane (across ranks).
    uint64_t globalIndex(unsigned x, unsigned y, unsigned z, unsigned c) const
    {
        return ((((uint64_t)z * n_[1] + y) * groups_ + x % groups_) * 3 + c) * 4 + x / groups_;
    }
    std::size_t planeFloats() const { return (std::size_t)groups_ * n_[1] * 12; }
    unsigned nearestNode(unsigned axis, double v) const;
    unsigned cellOf(unsigned axis, double v) const;
    double primaryLength(unsigned axis, int i) const;
    double dualWidth(unsigned axis, int i) const;
    double signedStep(unsigned axis, int i) const; // i may be -1
    // Vector positions q of one field array: G * Ny * (stored planes).
    std::size_t positions() const { return (std::size_t)groups_ * n_[1] * zStored_; }
    uint32_t cellCount() const;

    // ---- tables and fields ----
    // The finished update factors (set-up computes and compresses them).
    void setFactors(FactorTables tables);
    const FactorTables& factors() const { return factors_; }
    // Zeroed E and H; false when the memory cannot be had.
    bool allocateFields();
    float* E() { return E_; }
    float* H() { return H_; }
    const float* E() const { return E_; }
    const float* H() const { return H_; }
    double dt() const { return dt_; }
    void setTimeStep(double dt) { dt_ = dt; }
    // Within a one-sweep batch the threads may be a step apart: a hook is
    // given the step of the thread that calls it.
    uint32_t step() const { return sweeping_ == this ? sweepStep_ : step_; }
    // For a test that samples at a chosen step; restart() returns to 0.
    void setStep(uint32_t s) { step_ = s; }

    // ---- time stepping ----
    // Advances the step by count, then samples every probe.
    void runSteps(uint32_t count);
    // The same, and returns fieldEnergy() of the final state, summed slab by
    // slab in the worker threads.
    double runStepsWithEnergy(uint32_t count);
    unsigned threads() const { return threads_; }
    // Threads taking part: threads() limited to half the z planes (two
    // planes per slab at least) and to one thread per minCellsPerThread
    // cells, below which a thread waits more than it works.
    unsigned activeThreads() const;
    void setMinCellsPerThread(uint32_t cells) { minCellsPerThread_ = cells; }
    // One pass over the fields per step where the hooks allow it
    // (stephook.h); off, or FDTDSIM_SWEEP=two in the environment, keeps two
    // sweeps (the reference the one-sweep loop must match bit for bit).
    void setOneSweep(bool on) { oneSweep_ = on; }
    // Whether the next batch makes one sweep per step.
    bool oneSweepUsed() const;
    // The contiguous z slabs of the active threads, balanced by cell count
    // (planes of a PML layer normal to z weigh more).
    // A batch runs them on at most one thread per CPU the process may use.
    std::vector<Slab> slabs() const;
    // Called in list order by every thread on its slab, every step.
    void addHook(std::unique_ptr<StepHook> hook) { hooks_.push_back(std::move(hook)); }
    const std::vector<std::unique_ptr<StepHook>>& hooks() const { return hooks_; }
    // Replaces the hook `old` (an every-port run's soft source); false when
    // it is not in the list.
    bool replaceHook(const StepHook* old, std::unique_ptr<StepHook> hook);
    // Memory the hooks keep from step to step.
    std::size_t hookStateBytes() const;
    // Bytes of the fields, the factor tables and their indices.
    std::size_t arrayBytes() const
    {
        return 4 * (fields_.size() + factors_.block.size() + factors_.indexA.size() + factors_.indexB.size());
    }
    void sampleProbes();
    // Probes that samplesAlone(): part r of R of those that samplesInParts(),
    // and the r-th of every R of the others, in list order.
    void sampleProbeShare(unsigned r, unsigned R);
    void finishProbes();
    // The next excitation on the same set-up: E and H zero, step 0, and
    // every hook and probe reset. Factors, hooks and probes stay.
    void restart();
    double timeOf(bool half) const;
    void updateE(const Slab& slab);
    void updateH(const Slab& slab);
    // eps0 * sum(E^2) + mu0 * sum(H^2) over the planes and rows below the
    // last; summed per plane, so the value is the same for any slabs.
    double fieldEnergy() const;
    void electricAtNode(const unsigned node[3], double out[3]) const;
    // A field value for the probes, by global node: read in place by one
    // process; across ranks the value rank 0 gathered before sampling.
    float probeE(unsigned x, unsigned y, unsigned z, unsigned c) const;
    float probeH(unsigned x, unsigned y, unsigned z, unsigned c) const;
    void magneticAtNode(const unsigned node[3], double out[3]) const;

    // ---- ranks ----
    // Across processes every rank owns a slab of z planes (own()) and
    // stores it with one halo plane on either side, planes zBase() ...
    // zBase() + zStored() - 1; indices stay global and index() maps them
    // into the stored planes. One process owns and stores every plane.
    bool distributed() const { return ranks_ > 1; }
    unsigned ranks() const { return ranks_; }
    const PlaneRange& own() const { return own_; }
    uint32_t zBase() const { return zBase_; }
    uint32_t zStored() const { return zStored_; }
    bool stores(uint32_t z) const { return z >= zBase_ && z - zBase_ < zStored_; }

    // ---- probes ----
    // Owned; sampled between batches in list order.
    std::vector<std::unique_ptr<Probe>> probes;

private:
    double runBatch(uint32_t count, bool energy);
    // skipAlone: the probes that samplesAlone() were sampled already.
    void sampleProbes(bool skipAlone);
    // Sum of the plane energies in plane order; across ranks each rank's
    // own planes are gathered first.
    double totalEnergy(std::vector<double>& perPlane) const;
    float probeValue(const float* field, FieldPoints& points, unsigned x, unsigned y, unsigned z, unsigned c) const;
    // Across ranks: the values the probes read, brought to rank 0.
    void gatherProbeFields();
    friend struct EngineLoop;

    std::vector<double> lines_[3];       // node coordinates
    uint32_t n_[3] = {};                 // nodes (= cells) per axis
    uint32_t groups_ = 0;                // G = (Nx + 3) / 4
    uint32_t addedCells_[6] = {};
    unsigned ranks_ = 1;
    PlaneRange own_;
    uint32_t zBase_ = 0;
    uint32_t zStored_ = 0;
    FactorTables factors_;
    AlignedArray<float> fields_;         // E then H
    float* E_ = nullptr;                 // views into fields_
    float* H_ = nullptr;
    double dt_ = 0.0;
    uint32_t step_ = 0;
    // The step of this thread's work in a one-sweep batch (timeloop.cpp).
    static thread_local const FdtdEngine* sweeping_;
    static thread_local uint32_t sweepStep_;
    uint32_t threads_;
    uint32_t minCellsPerThread_ = 16384;
    bool oneSweep_ = true;
    std::vector<std::unique_ptr<StepHook>> hooks_;
    mutable FieldPoints probePointsE, probePointsH;
    mutable bool recordingProbePoints = false;
    bool probePointsListed = false;
    // The step loop's threads, kept from batch to batch; last, so that they
    // end before anything they work on goes.
    std::unique_ptr<StepWorkers> workers_;
};
