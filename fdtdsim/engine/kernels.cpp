/*
 * Advances E and H in turn with SSE over a range of z planes, and sums their squares into an
 * energy. The E step writes E and only reads H, the H step does the reverse, so disjoint plane
 * ranges of the same step do not depend on each other. Both steps look up their factors per group
 * through indexA and indexB, which lets groups share factor vectors. The energy functions only
 * read the fields and go plane by plane.
 */
#include "kernels.h"

#include <immintrin.h>

#include <cstddef>

namespace {

// One group holds the x, y and z vectors of four nodes: 12 floats.
constexpr std::size_t groupFloats = 12;

// The aligned load and store need 16-byte boundaries, so field and factor arrays must start on
// one; offsets in whole vectors of 4 floats then keep it.
inline __m128 load(const float* p) { return _mm_load_ps(p); }
inline void store(float* p, __m128 v) { _mm_store_ps(p, v); }

// Lane l takes lane l - 1, lane 0 becomes 0: the x - 1 neighbours of group 0
// taken from the last group of the row.
inline __m128 shiftUp(__m128 v)
{
    // Lane 0 is the lowest 4 bytes, so a left shift by 4 bytes turns (1, 2, 3, 4) into (0, 1, 2,
    // 3).
    return _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4));
}

// Lane l takes lane l + 1, lane 3 becomes 0: the x + 1 neighbours of the last
// group taken from group 0 of the row.
inline __m128 shiftDown(__m128 v)
{
    return _mm_castsi128_ps(_mm_srli_si128(_mm_castps_si128(v), 4));
}

// With a = -k and b = 0, as on Mur planes, this leaves -k * f for the boundary hook to complete: k
// = 0.5 and f = 2 give -1.
inline __m128 update(__m128 a, __m128 f, __m128 b, __m128 curl)
{
    return _mm_add_ps(_mm_mul_ps(a, f), _mm_mul_ps(b, curl));
}

// The curl term is subtracted because H changes with minus the curl of E.
inline __m128 updateMinus(__m128 a, __m128 f, __m128 b, __m128 curl)
{
    return _mm_sub_ps(_mm_mul_ps(a, f), _mm_mul_ps(b, curl));
}

} // namespace

// Uses backward differences: for z > 0 the H of plane z - 1 is read, so a partial grid must also
// store the plane below zBegin.
void kernelUpdateE(const KernelGrid& k, uint32_t zBegin, uint32_t zEnd)
{
    const std::size_t G = k.groups;
    // For an empty row G - 1 below would wrap round.
    if (G == 0)
        return;
    const std::size_t rowFloats = G * groupFloats;
    const std::size_t planeFloats = rowFloats * k.ny;

    for (std::size_t z = zBegin; z < zEnd && z < k.nz; ++z) {
        for (std::size_t y = 0; y < k.ny; ++y) {
            // Vector group of node row (y, z), counted from the first stored plane: G = 3, ny = 4,
            // zBase = 2, z = 3, y = 1 gives (1 * 4 + 1) * 3 = 15, float 180.
            const std::size_t q0 = ((z - k.zBase) * k.ny + y) * G;
            float* e = k.E + q0 * groupFloats;
            const float* h = k.H + q0 * groupFloats;
            // Missing lower neighbours on the faces: the cell itself, so the
            // difference vanishes.
            const float* hRowBelow = y ? h - rowFloats : h;
            // z is the absolute plane number, so only the bottom of the whole grid takes this
            // case, not the start of a range.
            const float* hPlaneBelow = z ? h - planeFloats : h;
            const uint32_t* ia = k.indexA + q0;
            const uint32_t* ib = k.indexB + q0;

            // With G = 3, node 6 is group 0, lane 2 and its neighbour node 5 is group 2, lane 1;
            // the shift brings node 5 into lane 2.
            __m128 prevHy = shiftUp(load(h + (G - 1) * groupFloats + 4));
            __m128 prevHz = shiftUp(load(h + (G - 1) * groupFloats + 8));
            for (std::size_t g = 0; g < G; ++g) {
                const std::size_t o = g * groupFloats;
                const __m128 hx = load(h + o);
                const __m128 hy = load(h + o + 4);
                const __m128 hz = load(h + o + 8);
                const __m128 hxY = load(hRowBelow + o);
                const __m128 hzY = load(hRowBelow + o + 8);
                const __m128 hxZ = load(hPlaneBelow + o);
                const __m128 hyZ = load(hPlaneBelow + o + 4);
                // The index counts vectors of 4 floats, with the x, y and z factors in a row:
                // index 6 reads floats 24 to 35.
                const float* ca = k.Ca + std::size_t(ia[g]) * 4;
                const float* cb = k.Cb + std::size_t(ib[g]) * 4;

                // Plain differences, not divided by any length; such scaling has to be in Cb
                // already.
                const __m128 curlX = _mm_sub_ps(_mm_sub_ps(hz, hzY), _mm_sub_ps(hy, hyZ));
                const __m128 curlY = _mm_sub_ps(_mm_sub_ps(hx, hxZ), _mm_sub_ps(hz, prevHz));
                const __m128 curlZ = _mm_sub_ps(_mm_sub_ps(hy, prevHy), _mm_sub_ps(hx, hxY));
                store(e + o, update(load(ca), load(e + o), load(cb), curlX));
                store(e + o + 4, update(load(ca + 4), load(e + o + 4), load(cb + 4), curlY));
                store(e + o + 8, update(load(ca + 8), load(e + o + 8), load(cb + 8), curlZ));
                // This group holds the x - 1 neighbours of the next one.
                prevHy = hy;
                prevHz = hz;
            }
        }
    }
}

// Uses forward differences, so H in the last row and plane stays as it is. In a partial grid plane
// zEnd, if below Nz, must be stored and already hold the new E.
void kernelUpdateH(const KernelGrid& k, uint32_t zBegin, uint32_t zEnd)
{
    const std::size_t G = k.groups;
    if (G == 0 || k.ny < 2 || k.nz < 2)
        return;
    const std::size_t rowFloats = G * groupFloats;
    const std::size_t planeFloats = rowFloats * k.ny;

    for (std::size_t z = zBegin; z < zEnd && z + 1 < k.nz; ++z) {
        for (std::size_t y = 0; y + 1 < k.ny; ++y) {
            const std::size_t q0 = ((z - k.zBase) * k.ny + y) * G;
            float* h = k.H + q0 * groupFloats;
            const float* e = k.E + q0 * groupFloats;
            const float* eRowAbove = e + rowFloats;
            const float* ePlaneAbove = e + planeFloats;
            const uint32_t* ia = k.indexA + q0;
            const uint32_t* ib = k.indexB + q0;

            // Beyond the last cell of the row E counts as 0.
            const __m128 wrapEy = shiftDown(load(e + 4));
            const __m128 wrapEz = shiftDown(load(e + 8));
            __m128 ey = load(e + 4);
            __m128 ez = load(e + 8);
            for (std::size_t g = 0; g < G; ++g) {
                const std::size_t o = g * groupFloats;
                const bool last = g + 1 == G;
                const __m128 nextEy = last ? wrapEy : load(e + o + groupFloats + 4);
                const __m128 nextEz = last ? wrapEz : load(e + o + groupFloats + 8);
                const __m128 ex = load(e + o);
                const __m128 exY = load(eRowAbove + o);
                const __m128 ezY = load(eRowAbove + o + 8);
                const __m128 exZ = load(ePlaneAbove + o);
                const __m128 eyZ = load(ePlaneAbove + o + 4);
                const float* da = k.Da + std::size_t(ia[g]) * 4;
                const float* db = k.Db + std::size_t(ib[g]) * 4;

                const __m128 curlX = _mm_sub_ps(_mm_sub_ps(ezY, ez), _mm_sub_ps(eyZ, ey));
                const __m128 curlY = _mm_sub_ps(_mm_sub_ps(exZ, ex), _mm_sub_ps(nextEz, ez));
                const __m128 curlZ = _mm_sub_ps(_mm_sub_ps(nextEy, ey), _mm_sub_ps(exY, ex));
                store(h + o, updateMinus(load(da), load(h + o), load(db), curlX));
                store(h + o + 4, updateMinus(load(da + 4), load(h + o + 4), load(db + 4), curlY));
                store(h + o + 8, updateMinus(load(da + 8), load(h + o + 8), load(db + 8), curlZ));
                ey = nextEy;
                ez = nextEz;
            }
        }
    }
}

// Each plane is summed on its own in a fixed order, so its value does not depend on the range it
// was computed in. perPlane is indexed by absolute z, not from zBegin or zBase.
void kernelPlaneEnergies(const KernelGrid& k, uint32_t zBegin, uint32_t zEnd, double* perPlane)
{
    const std::size_t G = k.groups;
    for (std::size_t z = zBegin; z < zEnd && z < k.nz; ++z) {
        __m128 sumE = _mm_setzero_ps();
        __m128 sumH = _mm_setzero_ps();
        // The plane test sits in the loop condition so that the last plane skips the sum but still
        // gets its 0 written.
        for (std::size_t y = 0; z + 1 < k.nz && y + 1 < k.ny; ++y) {
            const std::size_t base = ((z - k.zBase) * k.ny + y) * G * groupFloats;
            const float* e = k.E + base;
            const float* h = k.H + base;
            // Covers whole groups, so lanes past nx count too with whatever they hold.
            for (std::size_t i = 0; i < G * groupFloats; i += 4) {
                const __m128 ev = load(e + i);
                const __m128 hv = load(h + i);
                sumE = _mm_add_ps(sumE, _mm_mul_ps(ev, ev));
                sumH = _mm_add_ps(sumH, _mm_mul_ps(hv, hv));
            }
        }
        alignas(16) float pe[4], ph[4];
        store(pe, sumE);
        store(ph, sumH);
        // The lanes are widened before they are added, so this last sum is not rounded to float.
        const double e = double(pe[0]) + double(pe[1]) + double(pe[2]) + double(pe[3]);
        const double h = double(ph[0]) + double(ph[1]) + double(ph[2]) + double(ph[3]);
        perPlane[z] = e * 8.85418781762e-12 + h * 1.256637062e-06;
    }
}

double sumPlaneEnergies(const std::vector<double>& perPlane)
{
    double sum = 0.0;
    for (double w : perPlane)
        sum += w;
    return sum;
}

// Starts at plane 0, so the grid must have zBase = 0 and store all its planes; otherwise z - zBase
// would wrap.
double kernelFieldEnergy(const KernelGrid& k)
{
    std::vector<double> perPlane(k.nz, 0.0);
    kernelPlaneEnergies(k, 0, k.nz, perPlane.data());
    return sumPlaneEnergies(perPlane);
}
