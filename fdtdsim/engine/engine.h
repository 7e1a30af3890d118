#pragma once
// FdtdEngine: grid, fields, update factor tables, probes and absorbing faces.
//
// Who defines what (both folders build into fdtdcore):
//  - setup/ (set-up side): parseMesh and the grid helpers (nearestNode,
//    cellOf, primaryLength, dualWidth, signedStep, shapesNear, materialAt,
//    assignDielectrics, assignMetals) in setup/grid.cpp; constructor,
//    destructor, prepare, computeTimeStep, applyWalls, computeFactors,
//    compress, allocateFields, alignedZeroAlloc/alignedFree in
//    setup/engine_setup.cpp; MurBoundary constructor, destructor, nodeIndex
//    and fillFactors in setup/mur_setup.cpp; Probe/VoltageProbe/CurrentProbe
//    constructors, destructors and setPosition in setup/probe_setup.cpp;
//    RadiationSetup and FieldProbe constructors in setup/radiation_setup.cpp;
//    Excitation setKind/generate in setup/excitation.cpp.
//  - engine/ (time-stepping side): runSteps, sampleProbes, finishProbes,
//    timeOf, cellCount, updateE, updateH, fieldEnergy, electricAtNode,
//    magneticAtNode and MurBoundary saveNeighbour/accumulate/apply; the
//    face probes and the far-field transform in fieldprobe.cpp/farfield.cpp.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "verbose.h"

class Geometry;
class GeoObject;
class MatMaterial;
class Probe;
class Excitation;
class FdtdEngine;

// First-order Mur absorbing condition on one domain face.
class MurBoundary {
public:
    // face 0..5: x low, x high, y low, y high, z low, z high. Allocates the
    // arrays; ok() tells whether that worked.
    MurBoundary(FdtdEngine* engine, unsigned face);
    ~MurBoundary();
    MurBoundary(const MurBoundary&) = delete;
    MurBoundary& operator=(const MurBoundary&) = delete;

    bool ok() const { return factor != nullptr; }
    // Mur factors of the face nodes; sets Ca = -k, Cb = 0 for the tangential
    // components of the boundary plane.
    void fillFactors();

    // Time loop, once per step (engine/).
    void saveNeighbour();
    void accumulate();
    void apply();

    // Position of face node (outer j, inner i) in factor/history arrays.
    std::size_t nodeIndex(unsigned j, unsigned i) const;

    FdtdEngine* engine;
    unsigned axis;
    unsigned outerAxis, innerAxis;
    unsigned plane;
    unsigned neighbour;
    unsigned outerCount, innerCount;
    unsigned normalCount;
    // Row length of the arrays: innerCount rounded to whole 4-lane vectors
    // when the inner axis is x (4-lane layout), else innerCount (no gaps).
    unsigned rowLength;
    float* factor = nullptr;
    float* history1 = nullptr; // outer-axis component
    float* history2 = nullptr; // inner-axis component
};

class FdtdEngine {
public:
    FdtdEngine(Geometry* geometry, unsigned threads);
    ~FdtdEngine();
    FdtdEngine(const FdtdEngine&) = delete;
    FdtdEngine& operator=(const FdtdEngine&) = delete;

    // ---- set-up (setup/) ----
    // Reads the three mesh lines, allocates the coefficient block; returns the
    // position after the last coordinate or null. An axis with fewer than 3
    // nodes or coordinates that do not ascend strictly sets *refusal.
    char* parseMesh(char* text, int* refusal = nullptr);
    // Whole set-up after parsing; takes ownership of the excitation. Returns 0
    // or a negative exit status after printing an "ERROR:" message.
    int prepare(Excitation* excitation);

    // Float index of component c at node (x, y, z) in the 4-lane layout.
    std::size_t index(unsigned x, unsigned y, unsigned z, unsigned c) const
    {
        return ((((std::size_t)z * n[1] + y) * groups + x % groups) * 3 + c) * 4 + x / groups;
    }
    unsigned nearestNode(unsigned axis, double v) const;
    unsigned cellOf(unsigned axis, double v) const;
    double primaryLength(unsigned axis, int i) const;
    double dualWidth(unsigned axis, int i) const;
    double signedStep(unsigned axis, int i) const; // i may be -1
    // Candidate shapes near node (x, y, z); -1 on an axis means the whole axis.
    std::vector<GeoObject*> shapesNear(int x, int y, int z, int kindMask) const;
    MatMaterial* materialAt(const double p[3], const std::vector<GeoObject*>& candidates) const;
    void assignDielectrics();
    void assignMetals();
    void computeTimeStep();
    void applyWalls();
    void computeFactors();
    bool compress();
    bool allocateFields();

    // ---- time stepping (engine/) ----
    void runSteps(uint32_t count);
    // Threads taking part in the updates: `threads` limited to 1 ... 16 (the
    // calling thread plus the 15-entry worker table).
    unsigned activeThreads() const;
    void sampleProbes();
    void finishProbes();
    double timeOf(bool half) const;
    uint32_t cellCount() const;
    void updateE(unsigned thread);
    void updateH(unsigned thread);
    double fieldEnergy() const;
    void electricAtNode(const unsigned node[3], double out[3]) const;
    void magneticAtNode(const unsigned node[3], double out[3]) const;

    // ---- data ----
    Geometry* geometry;
    std::vector<Probe*> probes;          // owned
    Excitation* excitation = nullptr;    // owned once prepare ran
    MurBoundary* mur[6] = {};            // owned, null unless code 2
    double bgEpsR = 1.0;
    double bgSigma = 0.0;
    double bgMuR = 1.0;
    double bgSigmaM = 0.0;
    double sheetResistance = 0.0;        // ohms per square, shared by all metals
    double dt = 0.0;
    uint32_t step = 0;
    double* lines[3] = {};               // owned node coordinates
    uint32_t n[3] = {};                  // nodes (= cells) per axis
    int boundary[6] = {};                // x lo, x hi, y lo, y hi, z lo, z hi
    uint32_t groups = 0;                 // G = (Nx + 3) / 4
    float* E = nullptr;                  // field block (owned, E then H)
    float* H = nullptr;
    // Factor block (owned). During set-up Ca = C, Cb = G, Db = R, Da = L.
    float* Ca = nullptr;
    float* Cb = nullptr;
    float* Db = nullptr;
    float* Da = nullptr;
    uint32_t* indexA = nullptr;          // owned, per vector position q
    uint32_t* indexB = nullptr;
    uint32_t threads;

    // Set-up bookkeeping.
    float* coefficients = nullptr;       // start of the factor block
    uint32_t tuplesA = 0;                // nA after compression
    uint32_t tuplesB = 0;                // nB after compression
    // Vector positions q of one field array: G * Ny * Nz.
    std::size_t positions() const { return (std::size_t)groups * n[1] * n[2]; }
};

// 16-byte aligned zeroed allocation; null on failure.
void* alignedZeroAlloc(std::size_t bytes);
void alignedFree(void* p);
