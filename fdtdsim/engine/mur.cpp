// First-order Mur absorbing faces. The E update has already left -k * E0(old)
// on the boundary plane (Ca = -k, Cb = 0 there); the three steps below add
// E1(old) + k * E1(new) from the neighbour plane.
#include <immintrin.h>

#include <cstddef>

#include "engine.h"

namespace {

// Which of the three steps a pass performs.
enum class MurStep { save, accumulate, apply };

// Faces with normal x cut across the lanes: one float at a time, face node
// z * Ny + y, component b = z (history1) and c = y (history2). A plane x = p
// is lane p / G of group p % G in every row, so its floats lie one row
// (G groups) apart.
void passNormalX(MurBoundary& m, MurStep stepKind)
{
    FdtdEngine& e = *m.engine;
    const std::size_t G = e.groups;
    const std::size_t rowFloats = G * 12;
    const std::size_t nb = (m.neighbour % G) * 12 + m.neighbour / G;
    const std::size_t pl = (m.plane % G) * 12 + m.plane / G;
    constexpr std::size_t compB = 2 * 4, compC = 1 * 4;
    float* E = e.E;
    for (unsigned z = 0; z < e.n[2]; ++z) {
        float* h1 = m.history1 + std::size_t(z) * m.rowLength;
        float* h2 = m.history2 + std::size_t(z) * m.rowLength;
        const float* k = m.factor + std::size_t(z) * m.rowLength;
        float* row = E + std::size_t(z) * e.n[1] * rowFloats;
        switch (stepKind) {
        case MurStep::save:
            for (unsigned y = 0; y < e.n[1]; ++y) {
                h1[y] = row[y * rowFloats + nb + compB];
                h2[y] = row[y * rowFloats + nb + compC];
            }
            break;
        case MurStep::accumulate:
            for (unsigned y = 0; y < e.n[1]; ++y) {
                h1[y] = k[y] * row[y * rowFloats + nb + compB] + h1[y];
                h2[y] = k[y] * row[y * rowFloats + nb + compC] + h2[y];
            }
            break;
        case MurStep::apply:
            for (unsigned y = 0; y < e.n[1]; ++y) {
                row[y * rowFloats + pl + compB] += h1[y];
                row[y * rowFloats + pl + compC] += h2[y];
            }
            break;
        }
    }
}

// Faces with normal y or z: the face rows are x rows of the grid, stored in
// the same 4-lane layout, so each history vector matches one field vector.
void passNormalYZ(MurBoundary& m, MurStep stepKind)
{
    FdtdEngine& e = *m.engine;
    const std::size_t G = e.groups;
    const std::size_t ny = e.n[1];
    const unsigned compB = m.outerAxis; // z for normal y, y for normal z
    const unsigned compC = 0;           // x
    for (std::size_t j = 0; j < m.outerCount; ++j) {
        // Vector position of group 0 in the neighbour and boundary planes.
        std::size_t qNeighbour, qPlane;
        if (m.axis == 1) {
            qNeighbour = (j * ny + m.neighbour) * G;
            qPlane = (j * ny + m.plane) * G;
        } else {
            qNeighbour = (std::size_t(m.neighbour) * ny + j) * G;
            qPlane = (std::size_t(m.plane) * ny + j) * G;
        }
        for (std::size_t g = 0; g < G; ++g) {
            const std::size_t at = j * m.rowLength + g * 4;
            float* h1 = m.history1 + at;
            float* h2 = m.history2 + at;
            const float* k = m.factor + at;
            float* nb = e.E + ((qNeighbour + g) * 3 + compB) * 4;
            float* nc = e.E + ((qNeighbour + g) * 3 + compC) * 4;
            float* pb = e.E + ((qPlane + g) * 3 + compB) * 4;
            float* pc = e.E + ((qPlane + g) * 3 + compC) * 4;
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

void pass(MurBoundary& m, MurStep stepKind)
{
    if (m.axis == 0)
        passNormalX(m, stepKind);
    else
        passNormalYZ(m, stepKind);
}

} // namespace

void MurBoundary::saveNeighbour() { pass(*this, MurStep::save); }
void MurBoundary::accumulate() { pass(*this, MurStep::accumulate); }
void MurBoundary::apply() { pass(*this, MurStep::apply); }
