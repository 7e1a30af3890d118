// Absorbing faces: geometry of one face and its first-order Mur factors.
#include <cmath>

#include "engine.h"
#include "materials.h"

namespace {

constexpr double kC0 = 299792458.0;

} // namespace

// Face numbers run in pairs per axis, the odd one being the high side: face 5 is axis 2 at its
// last plane. If one allocation fails, all three buffers end up null.
MurBoundary::MurBoundary(FdtdEngine* engine, unsigned face) : engine(engine), axis(face / 2)
{
    // Tangential axes: the inner one is always the lower-numbered.
    static const unsigned outer[3] = {2, 2, 1};
    static const unsigned inner[3] = {1, 0, 0};
    outerAxis = outer[axis];
    innerAxis = inner[axis];
    normalCount = engine->n[axis];
    const bool high = face & 1;
    plane = high ? normalCount - 1 : 0;
    neighbour = high ? normalCount - 2 : 1;
    outerCount = engine->n[outerAxis];
    innerCount = engine->n[innerAxis];
    const unsigned rounded = (innerCount + 3) & ~3u;
    // Only rows along x are padded to a multiple of four, so 10 nodes take 12 places.
    rowLength = innerAxis == 0 ? rounded : innerCount;
    const std::size_t bytes = (std::size_t)rounded * outerCount * sizeof(float);
    factor = (float*)alignedZeroAlloc(bytes);
    history1 = (float*)alignedZeroAlloc(bytes);
    history2 = (float*)alignedZeroAlloc(bytes);
    if (!factor || !history1 || !history2) {
        alignedFree(factor);
        alignedFree(history1);
        alignedFree(history2);
        // Cleared because the destructor still runs on this object and would otherwise free the
        // buffers a second time.
        factor = history1 = history2 = nullptr;
    }
}

MurBoundary::~MurBoundary()
{
    alignedFree(factor);
    alignedFree(history1);
    alignedFree(history2);
}

std::size_t MurBoundary::nodeIndex(unsigned j, unsigned i) const
{
    const std::size_t row = (std::size_t)j * rowLength;
    if (innerAxis != 0)
        return row + i;
    const unsigned g = rowLength / 4;
    // Nodes along x are spread over four lanes. With rowLength 12, g is 3 and node 4 lands at (4 %
    // 3) * 4 + 4 / 3 = 5.
    return row + (i % g) * 4 + i / g;
}

// Needs the time step and mesh lines, and must follow the material passes because it replaces
// their Ca and Cb on the plane.
void MurBoundary::fillFactors()
{
    FdtdEngine& e = *engine;
    const double d = e.primaryLength(axis, (int)plane);
    // The material is sampled half a cell inside the face, between the plane and its neighbour.
    const double along = plane == 0 ? e.lines[axis][plane] + d / 2 : e.lines[axis][plane] - d / 2;
    const double w0 = kC0 * e.dt / std::sqrt(e.bgMuR * e.bgEpsR);
    // w0 is the distance a background wave travels in one step. With w0 = d the factor is 0, with
    // w0 = d / 2 it is -1/3.
    const double k0 = (w0 - d) / (w0 + d);
    for (unsigned j = 0; j < outerCount; ++j) {
        int near[3];
        near[axis] = (int)plane;
        near[outerAxis] = (int)j;
        near[innerAxis] = -1;
        const std::vector<GeoObject*> candidates = e.shapesNear(near[0], near[1], near[2], 1);
        for (unsigned i = 0; i < innerCount; ++i) {
            double pt[3];
            pt[axis] = along;
            pt[outerAxis] = e.lines[outerAxis][j];
            pt[innerAxis] = e.lines[innerAxis][i];
            double k = k0;
            if (const MatDielectric* m = static_cast<const MatDielectric*>(e.materialAt(pt, candidates))) {
                const double w = kC0 * e.dt / std::sqrt(m->muR * m->epsR);
                k = (w - d) / (w + d);
            }
            factor[nodeIndex(j, i)] = (float)k;
            unsigned node[3];
            node[axis] = plane;
            node[outerAxis] = j;
            node[innerAxis] = i;
            for (unsigned comp : {outerAxis, innerAxis}) {
                const std::size_t at = e.index(node[0], node[1], node[2], comp);
                e.Ca[at] = (float)-k;
                e.Cb[at] = 0.0f;
            }
        }
        // Lanes past the last node repeat the value before them, so vector
        // code over whole rows sees sensible factors.
        if (innerAxis == 0)
            for (unsigned i = innerCount; i < rowLength; ++i) {
                const std::size_t at = nodeIndex(j, i);
                // The entry before is the previous lane, not the previous node: with 10 nodes,
                // node 10 sits at 7 and copies entry 6, which is node 7.
                factor[at] = factor[at - 1];
            }
    }
}
