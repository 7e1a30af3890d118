/*
 * Adds the absorbing-layer corrections to a slab of E or H and keeps the psi memory they depend
 * on. The hook methods build a view of the engine's arrays and hand it to each face in turn, and
 * both fields end up in one shared routine, correct(). It has two paths: for layers normal to y or
 * z a whole vector shares one coefficient, while for layers normal to x it gathers four rows into
 * a vector. A pass reads one field and writes the other, and each z plane has its own part of psi,
 * so different slabs never write the same value.
 */
#include "pml.h"

#include <immintrin.h>

#include <algorithm>

#include "engine.h"

// Allocates psi once for the whole face, zeroed. The sizes come from profile_, because the
// parameter has already been moved from when the body runs.
PmlFace::PmlFace(unsigned face, PmlProfile profile, const uint32_t n[3])
    : face_(face), axis_(face / 2), profile_(std::move(profile))
{
    for (int k = 0; k < 3; ++k)
        n_[k] = n[k];
    // Faces normal to y or z keep psi in the 4-lane row layout of the
    // fields, so whole rows are corrected four nodes at a time.
    const std::size_t rowNodes = axis_ == 0 ? n[1] : std::size_t((n[0] + 3) / 4) * 4;
    // With 10 x 20 x 30 nodes and a layer normal to y, a row is padded from 10 to 12 nodes and the
    // face holds 12 * 30 = 360. Eight E positions then take 8 * 2 * 360 = 5760 floats.
    faceNodes_ = rowNodes * (axis_ == 2 ? n[1] : n[2]);
    psiE.assign(profile_.eNodes.size() * 2 * faceNodes_, 0.0f);
    psiH.assign(profile_.hCells.size() * 2 * faceNodes_, 0.0f);
}

void PmlFace::reset()
{
    std::fill(psiE.begin(), psiE.end(), 0.0f);
    std::fill(psiH.begin(), psiH.end(), 0.0f);
}

void PmlFace::correctE(const PmlGridView& g, unsigned z0, unsigned z1) { correct<true>(g, z0, z1); }
void PmlFace::correctH(const PmlGridView& g, unsigned z0, unsigned z1) { correct<false>(g, z0, z1); }

// Must run exactly once per plane and time step for each field, since it advances psi as well as
// correcting the field; a second call would decay the memory twice.
template <bool electric>
void PmlFace::correct(const PmlGridView& g, unsigned z0, unsigned z1)
{
    const unsigned u = axis_;
    const std::vector<PmlCoefficient>& coefficients = electric ? profile_.eNodes : profile_.hCells;
    const unsigned first = electric ? profile_.firstNode : profile_.firstCell;
    float* psi = (electric ? psiE : psiH).data();
    float* field = electric ? g.E : g.H;
    const float* other = electric ? g.H : g.E;
    const float* factor = electric ? g.Cb : g.Db;

    unsigned lo[3] = {0, 0, 0}, hi[3] = {n_[0], n_[1], n_[2]};
    lo[u] = first;
    hi[u] = first + unsigned(coefficients.size());
    // Only a layer normal to z can lie wholly outside a non-empty slab of the grid; the bounds
    // then meet or cross and psi stays untouched.
    lo[2] = std::max(lo[2], z0);
    hi[2] = std::min(hi[2], z1);
    if (lo[2] >= hi[2])
        return;

    // The two tangential components in ascending order. The normal
    // derivative enters the curl of component c with + when the normal
    // follows c cyclically, and pairs c with the third component.
    const unsigned comps[2] = {u == 0 ? 1u : 0u, u == 2 ? 1u : 2u};
    int sign[2];
    unsigned partner[2];
    for (unsigned ci = 0; ci < 2; ++ci) {
        // For normal y the components are x and z: Ex takes + with partner Hz, Ez takes - with
        // partner Hx. The three axis numbers add up to 3, which gives the partner by subtraction.
        sign[ci] = u == (comps[ci] + 1) % 3 ? 1 : -1;
        partner[ci] = 3 - comps[ci] - u;
    }
    // A group is 12 floats: four lanes for each of the three components.
    const std::size_t G = g.groups;
    const std::size_t rowFloats = G * 12, planeFloats = rowFloats * g.n[1];
    // E differences reach back to the H of the cell below, H differences
    // forward to the E of the node above.
    const std::ptrdiff_t step = electric ? -1 : 1;

    if (u != 0) {
        // Normal y or z: the four lanes of a group share the layer position.
        const std::ptrdiff_t neighbour = step * std::ptrdiff_t(u == 1 ? rowFloats : planeFloats);
        const std::size_t rowNodes = G * 4;
        for (unsigned z = lo[2]; z < hi[2]; ++z)
            for (unsigned y = lo[1]; y < hi[1]; ++y) {
                const unsigned pos = (u == 1 ? y : z) - first;
                const PmlCoefficient& k = coefficients[pos];
                const __m128 b = _mm_set1_ps(k.b), c = _mm_set1_ps(k.c), stretch = _mm_set1_ps(k.kappaInv - 1.0f);
                // The field arrays begin at plane zBase, whereas psi covers the whole face and is
                // indexed by the absolute z. The two row offsets must not be mixed.
                const std::size_t row = (std::size_t(z - g.zBase) * g.n[1] + y) * G;
                const std::size_t faceRow = (u == 1 ? z : y) * rowNodes;
                for (unsigned ci = 0; ci < 2; ++ci) {
                    const unsigned comp = comps[ci];
                    float* s = psi + (pos * 2 + ci) * faceNodes_ + faceRow;
                    for (std::size_t gi = 0; gi < G; ++gi) {
                        const std::size_t q = row + gi;
                        const float* o = other + q * 12 + partner[ci] * 4;
                        // Fields and factors need 16-byte alignment for these loads. psi sits in a
                        // std::vector, so it is read and written with the unaligned forms.
                        __m128 d = electric ? _mm_sub_ps(_mm_load_ps(o), _mm_load_ps(o + neighbour))
                                            : _mm_sub_ps(_mm_load_ps(o + neighbour), _mm_load_ps(o));
                        if (sign[ci] < 0)
                            d = _mm_sub_ps(_mm_setzero_ps(), d);
                        // psi is advanced first, and the correction below uses the new value, not
                        // the one of the previous step.
                        const __m128 ps = _mm_add_ps(_mm_mul_ps(b, _mm_loadu_ps(s + gi * 4)), _mm_mul_ps(c, d));
                        _mm_storeu_ps(s + gi * 4, ps);
                        const __m128 f = _mm_load_ps(factor + (std::size_t(g.indexB[q]) + comp) * 4);
                        // The interior update has already added the full difference, so only the
                        // change is applied: kappa = 2 gives stretch = -0.5, which leaves half of
                        // it.
                        const __m128 correction = _mm_mul_ps(f, _mm_add_ps(_mm_mul_ps(stretch, d), ps));
                        float* target = field + q * 12 + comp * 4;
                        _mm_store_ps(target, electric ? _mm_add_ps(_mm_load_ps(target), correction)
                                                      : _mm_sub_ps(_mm_load_ps(target), correction));
                    }
                }
            }
        return;
    }

    // Normal x: the layer cuts across the lanes. Position x is lane x / G of
    // group x % G in every row, so the same offsets, coefficients and signs
    // hold in all rows: four rows go into one vector, each row visited once
    // for all its layer positions. psi keeps the rows of one plane, position
    // and component together ((z * count + pos) * 2 + ci, then y). Each
    // node's operations are those of one node at a time.
    const unsigned count = hi[0] - lo[0];
    // Example with G = 5: x = 7 is lane 1 of group 2, offset 25. For E at x = 5 the offset is 1
    // and node 4 lies at 48, so the neighbour distance is +47 although the node is one lower. This
    // is why each position stores its own distance.
    std::ptrdiff_t offset[64], neighbour[64];
    for (unsigned i = 0; i < count; ++i) {
        const unsigned x = lo[0] + i, xn = unsigned(std::ptrdiff_t(x) + step);
        offset[i] = std::ptrdiff_t((x % G) * 12 + x / G);
        neighbour[i] = std::ptrdiff_t((xn % G) * 12 + xn / G) - offset[i];
    }
    const std::size_t ny = n_[1];
    const unsigned posFirst = lo[0] - first;
    const __m128 negative = _mm_set1_ps(-0.0f);
    auto gather = [rowFloats](const float* at) {
        return _mm_setr_ps(at[0], at[rowFloats], at[2 * rowFloats], at[3 * rowFloats]);
    };
    for (unsigned z = lo[2]; z < hi[2]; ++z) {
        const std::size_t plane = std::size_t(z - g.zBase) * g.n[1] * G;
        float* psiPlane = psi + std::size_t(z) * (std::size_t(count) * 2) * ny;
        unsigned y = lo[1];
        // Takes rows in blocks of four; with 10 rows, two blocks cover 0 to 7 and the loop after
        // this one does rows 8 and 9.
        for (; y + 4 <= hi[1]; y += 4) {
            const std::size_t rowQ = plane + std::size_t(y) * G;
            const uint32_t* ib = g.indexB + rowQ;
            for (unsigned i = 0; i < count; ++i) {
                const unsigned pos = posFirst + i;
                const PmlCoefficient& k = coefficients[pos];
                const __m128 b = _mm_set1_ps(k.b), c = _mm_set1_ps(k.c), stretch = _mm_set1_ps(k.kappaInv - 1.0f);
                // x / G is below 4 and 12 is a multiple of 4, so the low two bits of the offset
                // are the lane and the division by 12 gives the group: 25 is lane 1, group 2.
                const std::size_t lane = std::size_t(offset[i]) & 3;
                const std::size_t gi = std::size_t(offset[i]) / 12;
                const std::ptrdiff_t nb = neighbour[i];
                const std::size_t cell = (rowQ + gi) * 12 + lane;
                const float* fb[4];
                // Rows can point to different factor entries, so each of the four needs its own
                // pointer, already moved to the lane.
                for (unsigned r = 0; r < 4; ++r)
                    fb[r] = factor + std::size_t(ib[r * G + gi]) * 4 + lane;
                for (unsigned ci = 0; ci < 2; ++ci) {
                    const unsigned comp = comps[ci];
                    const float* o = other + cell + partner[ci] * 4;
                    const __m128 here = gather(o), there = gather(o + nb);
                    __m128 d = electric ? _mm_sub_ps(here, there) : _mm_sub_ps(there, here);
                    // Flipping the sign bit is the same operation as the -d of the leftover rows,
                    // for zero too.
                    if (sign[ci] < 0)
                        d = _mm_xor_ps(d, negative);
                    // y runs contiguously in psi, so one load covers the four rows, unlike the
                    // fields, where they lie rowFloats apart.
                    float* sp = psiPlane + (std::size_t(pos - posFirst) * 2 + ci) * ny + y;
                    const __m128 ps = _mm_add_ps(_mm_mul_ps(b, _mm_loadu_ps(sp)), _mm_mul_ps(c, d));
                    _mm_storeu_ps(sp, ps);
                    const __m128 f = _mm_setr_ps(fb[0][comp * 4], fb[1][comp * 4], fb[2][comp * 4], fb[3][comp * 4]);
                    const __m128 correction = _mm_mul_ps(f, _mm_add_ps(_mm_mul_ps(stretch, d), ps));
                    float* target = field + cell + comp * 4;
                    const __m128 t = gather(target);
                    // The four results belong to different rows, so they go through a buffer and
                    // are written back one by one.
                    alignas(16) float out[4];
                    _mm_store_ps(out, electric ? _mm_add_ps(t, correction) : _mm_sub_ps(t, correction));
                    for (unsigned r = 0; r < 4; ++r)
                        target[r * rowFloats] = out[r];
                }
            }
        }
        // Leftover rows, one node at a time. They use the same psi slots and formula as the
        // blocks, so the two loops must be changed together.
        for (; y < hi[1]; ++y) {
            const std::size_t q0 = plane + std::size_t(y) * G;
            for (unsigned i = 0; i < count; ++i) {
                const unsigned pos = posFirst + i;
                const PmlCoefficient& k = coefficients[pos];
                const float stretch = k.kappaInv - 1.0f;
                const std::size_t lane = std::size_t(offset[i]) & 3;
                const std::size_t q = q0 + std::size_t(offset[i]) / 12;
                const std::ptrdiff_t nb = neighbour[i];
                const std::size_t cell = q * 12 + lane;
                const float* fb = factor + std::size_t(g.indexB[q]) * 4 + lane;
                for (unsigned ci = 0; ci < 2; ++ci) {
                    const unsigned comp = comps[ci];
                    const float* o = other + cell + partner[ci] * 4;
                    float d = electric ? o[0] - o[nb] : o[nb] - o[0];
                    if (sign[ci] < 0)
                        d = -d;
                    float& sv = psiPlane[(std::size_t(pos - posFirst) * 2 + ci) * ny + y];
                    sv = k.b * sv + k.c * d;
                    const float correction = fb[comp * 4] * (stretch * d + sv);
                    if (electric)
                        field[cell + comp * 4] += correction;
                    else
                        field[cell + comp * 4] -= correction;
                }
            }
        }
    }
}

template void PmlFace::correct<true>(const PmlGridView&, unsigned, unsigned);
template void PmlFace::correct<false>(const PmlGridView&, unsigned, unsigned);

namespace {

// The view only borrows the engine's pointers; it is rebuilt for each call and must not outlive
// it.
PmlGridView viewOf(FdtdEngine& e)
{
    PmlGridView v;
    v.E = e.E();
    v.H = e.H();
    v.Cb = e.factors().Cb();
    v.Db = e.factors().Db();
    v.indexB = e.factors().indexB.get();
    for (int k = 0; k < 3; ++k)
        v.n[k] = e.nodes(k);
    v.groups = e.groups();
    v.zBase = e.zBase();
    return v;
}

} // namespace

// Where layers overlap at domain edges, each face adds its own share. No face reads the E another
// has just changed, because the differences come from H alone.
void PmlFaces::afterE(FdtdEngine& e, const Slab& slab)
{
    const PmlGridView v = viewOf(e);
    for (const auto& f : faces)
        f->correctE(v, slab.begin, slab.end);
}

// For a layer normal to z the differences reach into the plane above the slab, so E must be
// finished there as well before this runs.
void PmlFaces::afterH(FdtdEngine& e, const Slab& slab)
{
    const PmlGridView v = viewOf(e);
    for (const auto& f : faces)
        f->correctH(v, slab.begin, slab.end);
}

void PmlFaces::reset()
{
    for (const auto& f : faces)
        f->reset();
}

std::size_t PmlFaces::stateBytes() const
{
    std::size_t bytes = 0;
    for (const auto& f : faces)
        bytes += f->stateBytes();
    return bytes;
}

// Searches the hooks by type and returns the first match. The pointer is not owning: the hook list
// keeps the object.
PmlFaces* pmlFaces(const FdtdEngine& engine)
{
    for (const auto& h : engine.hooks())
        if (auto* p = dynamic_cast<PmlFaces*>(h.get()))
            return p;
    return nullptr;
}
