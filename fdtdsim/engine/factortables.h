#pragma once
// The finished update factor tables the set-up hands the engine: Ca, Da
// (through indexA) and Cb, Db (through indexB), each tuple three 4-float
// vectors (x, y and z component) in the grid layout's lanes.
#include <cstddef>
#include <cstdint>

#include "aligned.h"

struct FactorTables {
    // One block: Ca and Da of tuplesA tuples, then Cb and Db of tuplesB.
    AlignedArray<float> block;
    AlignedArray<uint32_t> indexA; // per vector position: first vector of its (Ca, Da) tuple
    AlignedArray<uint32_t> indexB; // per vector position: first vector of its (Cb, Db) tuple
    uint32_t tuplesA = 0;
    uint32_t tuplesB = 0;

    float* Ca() const { return block.get(); }
    float* Da() const { return block.get() + std::size_t(tuplesA) * 12; }
    float* Cb() const { return block.get() + std::size_t(tuplesA) * 24; }
    float* Db() const { return Cb() + std::size_t(tuplesB) * 12; }

    // Zeroed tables of one tuple per position (position q uses vectors
    // 3q ... 3q + 2): the layout of the uncompressed grid. False when the
    // memory cannot be had.
    bool allocateUncompressed(std::size_t positions)
    {
        if (positions > 0xffffffffu / 3 || !block.allocate(positions * 48) || !indexA.allocate(positions) ||
            !indexB.allocate(positions))
            return false;
        tuplesA = tuplesB = uint32_t(positions);
        for (std::size_t q = 0; q < positions; ++q)
            indexA[q] = indexB[q] = uint32_t(3 * q);
        return true;
    }
};
