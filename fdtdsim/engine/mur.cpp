// First-order Mur absorbing faces. The E update has already left -k * E0(old)
// on the boundary plane (Ca = -k, Cb = 0 there); the three steps below add
// E1(old) + k * E1(new) from the neighbour plane.
#include "mur.h"

#include <algorithm>
#include <immintrin.h>

#include "engine.h"

MurBoundary::MurBoundary(const FdtdEngine& engine, unsigned face) : axis(face / 2)
{
    // Tangential axes: the inner one is always the lower-numbered.
    static const unsigned outer[3] = {2, 2, 1};
    static const unsigned inner[3] = {1, 0, 0};
    outerAxis = outer[axis];
    innerAxis = inner[axis];
    normalCount = engine.nodes(axis);
    const bool high = face & 1;
    plane = high ? normalCount - 1 : 0;
    neighbour = high ? normalCount - 2 : 1;
    outerCount = engine.nodes(outerAxis);
    innerCount = engine.nodes(innerAxis);
    const unsigned rounded = (innerCount + 3) & ~3u;
    rowLength = innerAxis == 0 ? rounded : innerCount;
    const std::size_t count = (std::size_t)rounded * outerCount;
    if (!factor.allocate(count) || !history1.allocate(count) || !history2.allocate(count)) {
        factor.reset();
        history1.reset();
        history2.reset();
    }
}

std::size_t MurBoundary::nodeIndex(unsigned j, unsigned i) const
{
    const std::size_t row = (std::size_t)j * rowLength;
    if (innerAxis != 0)
        return row + i;
    const unsigned g = rowLength / 4;
    return row + (i % g) * 4 + i / g;
}

namespace {

// Which of the three steps a pass performs.
enum class MurStep { save, accumulate, apply };

// Faces with normal x cut across the lanes: face node z * Ny + y, component
// b = z (history1) and c = y (history2). A plane x = p is lane p / G of group
// p % G in every row, so its floats lie one row (G groups) apart. Four rows
// are gathered into one vector and scattered back; the operations are those
// of the y and z faces, so each node's arithmetic does not change.
inline __m128 gatherRows(const float* at, std::size_t stride)
{
    return _mm_setr_ps(at[0], at[stride], at[2 * stride], at[3 * stride]);
}

inline void scatterRows(float* at, std::size_t stride, __m128 v)
{
    alignas(16) float lane[4];
    _mm_store_ps(lane, v);
    at[0] = lane[0];
    at[stride] = lane[1];
    at[2 * stride] = lane[2];
    at[3 * stride] = lane[3];
}

void passNormalX(MurBoundary& m, FdtdEngine& e, const Slab& slab, MurStep stepKind)
{
    const std::size_t G = e.groups();
    const std::size_t rowFloats = G * 12;
    const std::size_t nb = (m.neighbour % G) * 12 + m.neighbour / G;
    const std::size_t pl = (m.plane % G) * 12 + m.plane / G;
    constexpr std::size_t compB = 2 * 4, compC = 1 * 4;
    const unsigned ny = e.nodes(1);
    const unsigned nyVector = ny & ~3u;
    float* E = e.E();
    for (unsigned z = slab.begin; z < slab.end && z < e.nodes(2); ++z) {
        float* h1 = m.history1.get() + std::size_t(z) * m.rowLength;
        float* h2 = m.history2.get() + std::size_t(z) * m.rowLength;
        const float* k = m.factor.get() + std::size_t(z) * m.rowLength;
        float* row = E + std::size_t(z - e.zBase()) * ny * rowFloats;
        switch (stepKind) {
        case MurStep::save:
            for (unsigned y = 0; y < nyVector; y += 4) {
                const float* at = row + y * rowFloats + nb;
                _mm_storeu_ps(h1 + y, gatherRows(at + compB, rowFloats));
                _mm_storeu_ps(h2 + y, gatherRows(at + compC, rowFloats));
            }
            for (unsigned y = nyVector; y < ny; ++y) {
                h1[y] = row[y * rowFloats + nb + compB];
                h2[y] = row[y * rowFloats + nb + compC];
            }
            break;
        case MurStep::accumulate:
            for (unsigned y = 0; y < nyVector; y += 4) {
                const float* at = row + y * rowFloats + nb;
                const __m128 kv = _mm_loadu_ps(k + y);
                _mm_storeu_ps(h1 + y, _mm_add_ps(_mm_mul_ps(kv, gatherRows(at + compB, rowFloats)),
                                                 _mm_loadu_ps(h1 + y)));
                _mm_storeu_ps(h2 + y, _mm_add_ps(_mm_mul_ps(kv, gatherRows(at + compC, rowFloats)),
                                                 _mm_loadu_ps(h2 + y)));
            }
            for (unsigned y = nyVector; y < ny; ++y) {
                h1[y] = k[y] * row[y * rowFloats + nb + compB] + h1[y];
                h2[y] = k[y] * row[y * rowFloats + nb + compC] + h2[y];
            }
            break;
        case MurStep::apply:
            for (unsigned y = 0; y < nyVector; y += 4) {
                float* at = row + y * rowFloats + pl;
                scatterRows(at + compB, rowFloats,
                            _mm_add_ps(gatherRows(at + compB, rowFloats), _mm_loadu_ps(h1 + y)));
                scatterRows(at + compC, rowFloats,
                            _mm_add_ps(gatherRows(at + compC, rowFloats), _mm_loadu_ps(h2 + y)));
            }
            for (unsigned y = nyVector; y < ny; ++y) {
                row[y * rowFloats + pl + compB] += h1[y];
                row[y * rowFloats + pl + compC] += h2[y];
            }
            break;
        }
    }
}

// Faces with normal y or z: the face rows are x rows of the grid, stored in
// the same 4-lane layout, so each history vector matches one field vector.
// A y face has one row per z plane; a z face lies wholly in the slab that
// holds its plane and the neighbour plane.
void passNormalYZ(MurBoundary& m, FdtdEngine& e, const Slab& slab, MurStep stepKind)
{
    const std::size_t G = e.groups();
    const std::size_t ny = e.nodes(1);
    const unsigned compB = m.outerAxis; // z for normal y, y for normal z
    const unsigned compC = 0;           // x
    std::size_t first = 0, last = m.outerCount;
    if (m.axis == 1) {
        first = slab.begin;
        last = slab.end < m.outerCount ? slab.end : m.outerCount;
    } else if (!slab.contains(m.plane)) {
        return;
    }
    for (std::size_t j = first; j < last; ++j) {
        // Vector position of group 0 in the neighbour and boundary planes.
        std::size_t qNeighbour, qPlane;
        if (m.axis == 1) {
            qNeighbour = ((j - e.zBase()) * ny + m.neighbour) * G;
            qPlane = ((j - e.zBase()) * ny + m.plane) * G;
        } else {
            qNeighbour = (std::size_t(m.neighbour - e.zBase()) * ny + j) * G;
            qPlane = (std::size_t(m.plane - e.zBase()) * ny + j) * G;
        }
        for (std::size_t g = 0; g < G; ++g) {
            const std::size_t at = j * m.rowLength + g * 4;
            float* h1 = m.history1.get() + at;
            float* h2 = m.history2.get() + at;
            const float* k = m.factor.get() + at;
            float* nb = e.E() + ((qNeighbour + g) * 3 + compB) * 4;
            float* nc = e.E() + ((qNeighbour + g) * 3 + compC) * 4;
            float* pb = e.E() + ((qPlane + g) * 3 + compB) * 4;
            float* pc = e.E() + ((qPlane + g) * 3 + compC) * 4;
            switch (stepKind) {
            case MurStep::save:
                _mm_store_ps(h1, _mm_load_ps(nb));
                _mm_store_ps(h2, _mm_load_ps(nc));
                break;
            case MurStep::accumulate: {
                const __m128 kv = _mm_load_ps(k);
                _mm_store_ps(h1, _mm_add_ps(_mm_mul_ps(kv, _mm_load_ps(nb)), _mm_load_ps(h1)));
                _mm_store_ps(h2, _mm_add_ps(_mm_mul_ps(kv, _mm_load_ps(nc)), _mm_load_ps(h2)));
                break;
            }
            case MurStep::apply:
                _mm_store_ps(pb, _mm_add_ps(_mm_load_ps(pb), _mm_load_ps(h1)));
                _mm_store_ps(pc, _mm_add_ps(_mm_load_ps(pc), _mm_load_ps(h2)));
                break;
            }
        }
    }
}

void pass(MurBoundary& m, FdtdEngine& e, const Slab& slab, MurStep stepKind)
{
    if (m.axis == 0)
        passNormalX(m, e, slab, stepKind);
    else
        passNormalYZ(m, e, slab, stepKind);
}

} // namespace

void MurBoundary::saveNeighbour(FdtdEngine& e, const Slab& slab) { pass(*this, e, slab, MurStep::save); }
void MurBoundary::accumulate(FdtdEngine& e, const Slab& slab) { pass(*this, e, slab, MurStep::accumulate); }
void MurBoundary::apply(FdtdEngine& e, const Slab& slab) { pass(*this, e, slab, MurStep::apply); }

void MurFaces::beforeE(FdtdEngine& e, const Slab& slab)
{
    for (auto& f : face)
        if (f)
            f->saveNeighbour(e, slab);
}

void MurFaces::afterE(FdtdEngine& e, const Slab& slab)
{
    for (auto& f : face)
        if (f)
            f->accumulate(e, slab);
    for (auto& f : face)
        if (f)
            f->apply(e, slab);
}

void MurFaces::tiedPlanes(const FdtdEngine&, std::vector<PlaneTie>& out) const
{
    for (unsigned f = 4; f < 6; ++f)
        if (face[f])
            out.push_back({std::min(face[f]->plane, face[f]->neighbour),
                           std::max(face[f]->plane, face[f]->neighbour) + 1});
}

void MurFaces::reset()
{
    for (auto& f : face)
        if (f) {
            std::fill(f->history1.get(), f->history1.get() + f->history1.size(), 0.0f);
            std::fill(f->history2.get(), f->history2.get() + f->history2.size(), 0.0f);
        }
}

std::size_t MurFaces::stateBytes() const
{
    std::size_t bytes = 0;
    for (const auto& f : face)
        if (f)
            bytes += (f->factor.size() + f->history1.size() + f->history2.size()) * sizeof(float);
    return bytes;
}

MurBoundary* murFace(const FdtdEngine& engine, unsigned face)
{
    for (const auto& h : engine.hooks())
        if (auto* faces = dynamic_cast<MurFaces*>(h.get()))
            return faces->face[face].get();
    return nullptr;
}
