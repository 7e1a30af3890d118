#include "fieldpoints.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

void FieldPoints::seal(std::size_t floatsPerPlane)
{
    planeFloats = floatsPerPlane;
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
}

void FieldPoints::gather(const float* stored, uint32_t storedFirst, PlaneRange own)
{
    // Sorted indices run through the planes in z order, and the ranks own
    // the planes in z order: the concatenation in rank order is the list.
    std::vector<float> mine;
    const uint64_t first = uint64_t(own.begin) * planeFloats, end = uint64_t(own.end) * planeFloats;
    const uint64_t base = uint64_t(storedFirst) * planeFloats;
    for (auto it = std::lower_bound(wanted.begin(), wanted.end(), first); it != wanted.end() && *it < end; ++it)
        mine.push_back(stored[*it - base]);
    values = Ranks::gatherRoot(mine);
}

float FieldPoints::value(uint64_t index) const
{
    const auto it = std::lower_bound(wanted.begin(), wanted.end(), index);
    if (it == wanted.end() || *it != index || values.size() != wanted.size()) {
        // A probe asking for a value it never listed is a programming error.
        std::fprintf(stderr, "ERROR: field value %llu was not gathered.\n", (unsigned long long)index);
        std::abort();
    }
    return values[std::size_t(it - wanted.begin())];
}
