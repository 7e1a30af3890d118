#pragma once
// Per-edge circuit values in the grid layout, as the material passes,
// lumped elements and walls set them: C and G of the E edge, L and R of
// the H face. computeFactors turns them into update factors in place, so
// the storage is already that of uncompressed factor tables.
#include <cstddef>

#include "factortables.h"

class CircuitValues {
public:
    // Zeroed values for every vector position, written by `threads`
    // threads; false when the memory cannot be had.
    bool allocate(std::size_t positions, unsigned threads = 1)
    {
        return storage_.allocateUncompressed(positions, threads);
    }
    bool allocated() const { return bool(storage_.block); }

    float* C() const { return storage_.Ca(); }
    float* G() const { return storage_.Cb(); }
    float* L() const { return storage_.Da(); }
    float* R() const { return storage_.Db(); }

    // The storage, for its conversion into factors; empty afterwards.
    FactorTables release() { return std::move(storage_); }

private:
    FactorTables storage_;
};
