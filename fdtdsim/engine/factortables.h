#pragma once
// The finished update factor tables the set-up hands the engine: Ca, Da
// (through indexA) and Cb, Db (through indexB), each tuple three 4-float
// vectors (x, y and z component) in the grid layout's lanes.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "aligned.h"
#include "planethreads.h"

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
    // 3q ... 3q + 2): the layout of the uncompressed grid, written by
    // `threads` threads in position ranges. False when the memory cannot be
    // had.
    bool allocateUncompressed(std::size_t positions, unsigned threads = 1)
    {
        if (positions > 0xffffffffu / 3 || !block.allocateUnzeroed(positions * 48) ||
            !indexA.allocateUnzeroed(positions) || !indexB.allocateUnzeroed(positions))
            return false;
        tuplesA = tuplesB = uint32_t(positions);
        forPlaneRanges(threads, 0, uint32_t(positions), [&](unsigned, uint32_t begin, uint32_t end) {
            // Ca, Da, Cb and Db each take 12 floats per position.
            for (unsigned table = 0; table < 4; ++table)
                std::fill(block.get() + table * positions * 12 + std::size_t(begin) * 12,
                          block.get() + table * positions * 12 + std::size_t(end) * 12, 0.0f);
            for (uint32_t q = begin; q < end; ++q)
                indexA[q] = indexB[q] = 3 * q;
        });
        return true;
    }
};
