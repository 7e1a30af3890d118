#pragma once
// Values at chosen positions of a field array whose z planes are spread
// over the ranks, brought to rank 0: what a probe reads. Rank 0 then
// computes with the very floats one process would have read, in its own
// order, so sums that span slabs come out bit for bit the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ranks.h"

class FieldPoints {
public:
    // A global float index of the array (the index one process would use).
    void add(uint64_t index) { wanted.push_back(index); }
    // Done adding; planeFloats is the number of floats of one z plane.
    void seal(std::size_t planeFloats);
    bool empty() const { return wanted.empty(); }
    std::size_t size() const { return wanted.size(); }

    // Collective. `stored` holds the planes from global plane storedFirst
    // on; this rank sends the values of its `own` planes. Afterwards rank 0
    // answers value() for every added index.
    void gather(const float* stored, uint32_t storedFirst, PlaneRange own);
    // Rank 0, after gather(): the value at a global index that was added.
    float value(uint64_t index) const;

private:
    std::vector<uint64_t> wanted; // sorted and unique once sealed
    std::size_t planeFloats = 0;
    std::vector<float> values;    // rank 0: one per wanted index
};
