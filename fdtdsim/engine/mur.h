#pragma once
// First-order Mur absorbing faces: one MurBoundary per face, all of them
// driven by one MurFaces hook so that every face has accumulated before any
// face applies its correction (faces meet at the domain edges).
#include <cstddef>
#include <memory>

#include "aligned.h"
#include "stephook.h"

class FdtdEngine;

class MurBoundary {
public:
    // face 0..5: x low, x high, y low, y high, z low, z high. Allocates the
    // arrays; ok() tells whether that worked.
    MurBoundary(const FdtdEngine& engine, unsigned face);

    bool ok() const { return factor && history1 && history2; }
    // Position of face node (outer j, inner i) in factor/history arrays.
    std::size_t nodeIndex(unsigned j, unsigned i) const;

    // The three steps of one time step, on the face nodes of one slab.
    void saveNeighbour(FdtdEngine& e, const Slab& slab);
    void accumulate(FdtdEngine& e, const Slab& slab);
    void apply(FdtdEngine& e, const Slab& slab);

    unsigned axis;
    unsigned outerAxis, innerAxis;
    unsigned plane;
    unsigned neighbour;
    unsigned outerCount, innerCount;
    unsigned normalCount;
    // Row length of the arrays: innerCount rounded to whole 4-lane vectors
    // when the inner axis is x (4-lane layout), else innerCount (no gaps).
    unsigned rowLength;
    AlignedArray<float> factor;   // Mur factor k per face node
    AlignedArray<float> history1; // outer-axis component
    AlignedArray<float> history2; // inner-axis component
};

class MurFaces : public StepHook {
public:
    void beforeE(FdtdEngine& e, const Slab& slab) override;
    void afterE(FdtdEngine& e, const Slab& slab) override;
    // The histories; each step writes them before it reads them, so this
    // only keeps a restart from reading a value of the run before.
    void reset() override;
    // The factors and the two histories of every face node.
    std::size_t stateBytes() const override;
    bool rankSafe() const override { return true; }
    // Faces normal to x and y work plane by plane; a face normal to z reads
    // its neighbour plane, so the two are tied.
    bool planeWise() const override { return true; }
    void tiedPlanes(const FdtdEngine& e, std::vector<PlaneTie>& out) const override;

    std::unique_ptr<MurBoundary> face[6]; // null where the face is not absorbing
};

// The Mur face of the engine with that number, or null.
MurBoundary* murFace(const FdtdEngine& engine, unsigned face);
