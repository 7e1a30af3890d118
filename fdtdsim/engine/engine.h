#pragma once
// FdtdEngine: the grid and its queries, the field and factor arrays, the
// step loop over slabs of z planes, the step hooks and the probes. The
// set-up fills it; nothing here knows the input file or the geometry.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "aligned.h"
#include "facecode.h"
#include "fieldpoints.h"
#include "ranks.h"
#include "pml_profile.h"
#include "stephook.h"
#include "verbose.h"

class Probe;

class FdtdEngine {
public:
    explicit FdtdEngine(unsigned threads);
    ~FdtdEngine();
    FdtdEngine(const FdtdEngine&) = delete;
    FdtdEngine& operator=(const FdtdEngine&) = delete;

    // ---- grid ----
    // Node counts from the three coordinate lists; allocates the zeroed
    // factor block (C, L, G, R during set-up). False when it does not fit.
    bool setLines(std::vector<double> x, std::vector<double> y, std::vector<double> z);
    // Float index of component c at node (x, y, z) in the 4-lane layout.
    std::size_t index(unsigned x, unsigned y, unsigned z, unsigned c) const
    {
        return ((((std::size_t)(z - zBase) * n[1] + y) * groups + x % groups) * 3 + c) * 4 + x / groups;
    }
    // The same index in a grid that stores every plane (across ranks).
    uint64_t globalIndex(unsigned x, unsigned y, unsigned z, unsigned c) const
    {
        return ((((uint64_t)z * n[1] + y) * groups + x % groups) * 3 + c) * 4 + x / groups;
    }
    std::size_t planeFloats() const { return (std::size_t)groups * n[1] * 12; }
    unsigned nearestNode(unsigned axis, double v) const;
    unsigned cellOf(unsigned axis, double v) const;
    double primaryLength(unsigned axis, int i) const;
    double dualWidth(unsigned axis, int i) const;
    double signedStep(unsigned axis, int i) const; // i may be -1
    // Vector positions q of one field array: G * Ny * (stored planes).
    std::size_t positions() const { return (std::size_t)groups * n[1] * zStored; }
    uint32_t cellCount() const;
    // Zeroed E and H; false when the memory cannot be had.
    bool allocateFields();
    // Index arrays that address the uncompressed tables (position q uses
    // vectors 3q ... 3q + 2), for an engine filled without compression.
    bool useUncompressedTables();

    // ---- time stepping ----
    // Advances `step` by count, then samples every probe.
    void runSteps(uint32_t count);
    // The same, and returns fieldEnergy() of the final state, summed slab by
    // slab in the worker threads.
    double runStepsWithEnergy(uint32_t count);
    // Threads taking part: `threads` limited to 1 ... 16, to half the z
    // planes (two planes per slab at least) and to one thread per
    // minCellsPerThread cells, below which a thread waits more than it works.
    unsigned activeThreads() const;
    // The contiguous z slabs of the active threads, balanced by cell count.
    // A batch runs them on at most one thread per CPU the process may use.
    std::vector<Slab> slabs() const;
    void sampleProbes();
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
    // Across processes every rank owns a slab of z planes (`own`) and
    // stores it with one halo plane on either side, planes zBase ...
    // zBase + zStored - 1; indices stay global and index() maps them into
    // the stored planes. One process owns and stores every plane.
    bool distributed() const { return ranks > 1; }
    bool stores(uint32_t z) const { return z >= zBase && z - zBase < zStored; }
    unsigned ranks = 1;
    PlaneRange own;
    uint32_t zBase = 0;
    uint32_t zStored = 0;

    // ---- data ----
    std::vector<std::unique_ptr<Probe>> probes;
    // Called in list order by every thread on its slab, every step.
    std::vector<std::unique_ptr<StepHook>> hooks;
    double dt = 0.0;
    uint32_t step = 0;
    FaceCode boundary[6] = {};           // x lo, x hi, y lo, y hi, z lo, z hi
    // PML faces: their grading, and the cells each face added outside the
    // mesh of the input (0 on other faces).
    PmlGrading pmlGrading;
    uint32_t layerCells[6] = {};
    // Set-up inputs kept with the grid: background medium and the sheet
    // resistance shared by all metals (ohms per square).
    double bgEpsR = 1.0;
    double bgSigma = 0.0;
    double bgMuR = 1.0;
    double bgSigmaM = 0.0;
    double sheetResistance = 0.0;
    std::vector<double> lines[3];        // node coordinates
    uint32_t n[3] = {};                  // nodes (= cells) per axis
    uint32_t groups = 0;                 // G = (Nx + 3) / 4
    float* E = nullptr;                  // views into `fields`
    float* H = nullptr;
    // Factor tables, views into `coefficients`. During set-up Ca = C,
    // Cb = G, Db = R, Da = L.
    float* Ca = nullptr;
    float* Cb = nullptr;
    float* Db = nullptr;
    float* Da = nullptr;
    AlignedArray<uint32_t> indexA;       // per vector position q
    AlignedArray<uint32_t> indexB;
    uint32_t threads;
    uint32_t minCellsPerThread = 16384;

    AlignedArray<float> coefficients;
    AlignedArray<float> fields;          // E then H
    uint32_t tuplesA = 0;                // distinct (Ca, Da) tuples
    uint32_t tuplesB = 0;                // distinct (Cb, Db) tuples

private:
    double runBatch(uint32_t count, bool energy);
    // Sum of the plane energies in plane order; across ranks each rank's
    // own planes are gathered first.
    double totalEnergy(std::vector<double>& perPlane) const;
    float probeValue(const float* field, FieldPoints& points, unsigned x, unsigned y, unsigned z, unsigned c) const;
    // Across ranks: the values the probes read, brought to rank 0.
    void gatherProbeFields();
    mutable FieldPoints probePointsE, probePointsH;
    mutable bool recordingProbePoints = false;
    bool probePointsListed = false;
};
