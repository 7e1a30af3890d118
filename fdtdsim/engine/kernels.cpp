/*
 * Advances E and H by one curl step over a range of z planes and sums the field energy plane by
 * plane. The 4-lane kernels are written out here; the wider ones come from one include file,
 * compiled twice against different definitions of V, W and the v helpers. kernelUpdateE and
 * kernelUpdateH look up the width in use at each call and run the matching function. That width is
 * one atomic value for the whole process, set from the environment on first use and changed by
 * setKernelWidth.
 */
#include "kernels.h"

#include <immintrin.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// One group holds the x, y and z vectors of four nodes: 12 floats.
constexpr std::size_t groupFloats = 12;

// Aligned access: p must be a multiple of 16 bytes. Offsets in this file step by 4 floats, so an
// aligned array start is enough.
inline __m128 load(const float* p) { return _mm_load_ps(p); }
inline void store(float* p, __m128 v) { _mm_store_ps(p, v); }

// Lane l takes lane l - 1, lane 0 becomes 0: the x - 1 neighbours of group 0
// taken from the last group of the row.
inline __m128 shiftUp(__m128 v)
{
    // Shifting the register left by 4 bytes moves each float up one lane. With G = 2 the last
    // group holds nodes 1, 3, 5, 7; shifted it reads 0, node 1, node 3, node 5, the x - 1
    // neighbours of nodes 0, 2, 4, 6.
    return _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4));
}

// Lane l takes lane l + 1, lane 3 becomes 0: the x + 1 neighbours of the last
// group taken from group 0 of the row.
inline __m128 shiftDown(__m128 v)
{
    // With G = 2 group 0 holds nodes 0, 2, 4, 6; shifted it reads nodes 2, 4, 6 and then 0, the x
    // + 1 neighbours of nodes 1, 3, 5, 7.
    return _mm_castsi128_ps(_mm_srli_si128(_mm_castps_si128(v), 4));
}

inline __m128 update(__m128 a, __m128 f, __m128 b, __m128 curl)
{
    return _mm_add_ps(_mm_mul_ps(a, f), _mm_mul_ps(b, curl));
}

// H takes the curl of E with the opposite sign, so Db can be stored positive like Cb.
inline __m128 updateMinus(__m128 a, __m128 f, __m128 b, __m128 curl)
{
    return _mm_sub_ps(_mm_mul_ps(a, f), _mm_mul_ps(b, curl));
}

// One row of the E update, for the edges of the wide kernels.
struct RowE {
    // All field pointers stand at group 0 of their row, because groupE adds the same offset to
    // each. ia and ib advance by one entry per group instead.
    float* e;
    const float* h;
    const float* hRowBelow;
    const float* hPlaneBelow;
    const uint32_t* ia;
    const uint32_t* ib;
    const float* Ca;
    const float* Cb;
};

// Group g of the row, given the Hy and Hz of the x - 1 neighbours.
inline void groupE(const RowE& r, std::size_t g, __m128 prevHy, __m128 prevHz)
{
    const std::size_t o = g * groupFloats;
    const __m128 hx = load(r.h + o);
    const __m128 hy = load(r.h + o + 4);
    const __m128 hz = load(r.h + o + 8);
    const __m128 hxY = load(r.hRowBelow + o);
    const __m128 hzY = load(r.hRowBelow + o + 8);
    const __m128 hxZ = load(r.hPlaneBelow + o);
    const __m128 hyZ = load(r.hPlaneBelow + o + 4);
    // An index counts vectors of 4 floats, not entries of 12: index 3 starts at float 12. The
    // vectors for x, y and z follow one another from there, hence ca + 4 and ca + 8 below.
    const float* ca = r.Ca + std::size_t(r.ia[g]) * 4;
    const float* cb = r.Cb + std::size_t(r.ib[g]) * 4;
    // Plain backward differences, without a cell size: any scaling has to be contained in Cb.
    const __m128 curlX = _mm_sub_ps(_mm_sub_ps(hz, hzY), _mm_sub_ps(hy, hyZ));
    const __m128 curlY = _mm_sub_ps(_mm_sub_ps(hx, hxZ), _mm_sub_ps(hz, prevHz));
    const __m128 curlZ = _mm_sub_ps(_mm_sub_ps(hy, prevHy), _mm_sub_ps(hx, hxY));
    float* e = r.e + o;
    store(e, update(load(ca), load(e), load(cb), curlX));
    store(e + 4, update(load(ca + 4), load(e + 4), load(cb + 4), curlY));
    store(e + 8, update(load(ca + 8), load(e + 8), load(cb + 8), curlZ));
}

// Mirror image of RowE: H needs the E values one row and one plane above, so both must exist for
// the row being updated.
struct RowH {
    float* h;
    const float* e;
    const float* eRowAbove;
    const float* ePlaneAbove;
    const uint32_t* ia;
    const uint32_t* ib;
    const float* Da;
    const float* Db;
};

// Group g of the row, given the Ey and Ez of the x + 1 neighbours.
inline void groupH(const RowH& r, std::size_t g, __m128 nextEy, __m128 nextEz)
{
    const std::size_t o = g * groupFloats;
    const __m128 ex = load(r.e + o);
    const __m128 ey = load(r.e + o + 4);
    const __m128 ez = load(r.e + o + 8);
    const __m128 exY = load(r.eRowAbove + o);
    const __m128 ezY = load(r.eRowAbove + o + 8);
    const __m128 exZ = load(r.ePlaneAbove + o);
    const __m128 eyZ = load(r.ePlaneAbove + o + 4);
    const float* da = r.Da + std::size_t(r.ia[g]) * 4;
    const float* db = r.Db + std::size_t(r.ib[g]) * 4;
    // Forward differences, upper neighbour minus own value, where groupE takes own value minus
    // lower neighbour. This matches the half-cell offset between the E and H grids.
    const __m128 curlX = _mm_sub_ps(_mm_sub_ps(ezY, ez), _mm_sub_ps(eyZ, ey));
    const __m128 curlY = _mm_sub_ps(_mm_sub_ps(exZ, ex), _mm_sub_ps(nextEz, ez));
    const __m128 curlZ = _mm_sub_ps(_mm_sub_ps(nextEy, ey), _mm_sub_ps(exY, ex));
    float* h = r.h + o;
    store(h, updateMinus(load(da), load(h), load(db), curlX));
    store(h + 4, updateMinus(load(da + 4), load(h + 4), load(db + 4), curlY));
    store(h + 8, updateMinus(load(da + 8), load(h + 8), load(db + 8), curlZ));
}

} // namespace

// Two groups per vector. Every function of a width carries its target, so
// nothing else in the program is built for instructions the CPU may lack.
#define WIDE_TARGET __attribute__((target("avx2")))
namespace avx2 {
namespace {
using V = __m256;
// Groups per vector. A vector holds one component of W successive groups, so a load takes 4
// floats, skips the other two components and takes 4 more.
constexpr std::size_t W = 2;
WIDE_TARGET inline V vload(const float* p)
{
    // From the x vector of group g this reads floats 0 to 3 and 12 to 15, the second part being x
    // of group g + 1. Both groups must lie in the same row.
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(p)), _mm_load_ps(p + groupFloats), 1);
}
WIDE_TARGET inline void vstore(float* p, V v)
{
    _mm_store_ps(p, _mm256_castps256_ps128(v));
    _mm_store_ps(p + groupFloats, _mm256_extractf128_ps(v, 1));
}
WIDE_TARGET inline V vfactor(const float* table, const uint32_t* index, std::size_t c)
{
    // Neighbouring groups may use different factors, so each half has its own lookup. With index 0
    // and 2 and c = 4 the halves come from floats 4 to 7 and 12 to 15 of the table.
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(table + std::size_t(index[0]) * 4 + c)),
                                _mm_load_ps(table + std::size_t(index[1]) * 4 + c), 1);
}
WIDE_TARGET inline V vadd(V a, V b) { return _mm256_add_ps(a, b); }
WIDE_TARGET inline V vsub(V a, V b) { return _mm256_sub_ps(a, b); }
WIDE_TARGET inline V vmul(V a, V b) { return _mm256_mul_ps(a, b); }
#include "kernels_wide.inc"
} // namespace
} // namespace avx2
#undef WIDE_TARGET

// Four groups per vector. GCC 12 takes the undefined upper lanes of its own
// extract intrinsic for uninitialised values.
#define WIDE_TARGET __attribute__((target("avx512f")))
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
namespace avx512 {
namespace {
using V = __m512;
constexpr std::size_t W = 4;
WIDE_TARGET inline V vload(const float* p)
{
    // Reads up to float 39 from p, so three more groups of the row must follow the one p points
    // into.
    V v = _mm512_zextps128_ps512(_mm_load_ps(p));
    v = _mm512_insertf32x4(v, _mm_load_ps(p + groupFloats), 1);
    v = _mm512_insertf32x4(v, _mm_load_ps(p + 2 * groupFloats), 2);
    return _mm512_insertf32x4(v, _mm_load_ps(p + 3 * groupFloats), 3);
}
WIDE_TARGET inline void vstore(float* p, V v)
{
    _mm_store_ps(p, _mm512_castps512_ps128(v));
    _mm_store_ps(p + groupFloats, _mm512_extractf32x4_ps(v, 1));
    _mm_store_ps(p + 2 * groupFloats, _mm512_extractf32x4_ps(v, 2));
    _mm_store_ps(p + 3 * groupFloats, _mm512_extractf32x4_ps(v, 3));
}
WIDE_TARGET inline V vfactor(const float* table, const uint32_t* index, std::size_t c)
{
    V v = _mm512_zextps128_ps512(_mm_load_ps(table + std::size_t(index[0]) * 4 + c));
    v = _mm512_insertf32x4(v, _mm_load_ps(table + std::size_t(index[1]) * 4 + c), 1);
    v = _mm512_insertf32x4(v, _mm_load_ps(table + std::size_t(index[2]) * 4 + c), 2);
    return _mm512_insertf32x4(v, _mm_load_ps(table + std::size_t(index[3]) * 4 + c), 3);
}
WIDE_TARGET inline V vadd(V a, V b) { return _mm512_add_ps(a, b); }
WIDE_TARGET inline V vsub(V a, V b) { return _mm512_sub_ps(a, b); }
WIDE_TARGET inline V vmul(V a, V b) { return _mm512_mul_ps(a, b); }
#include "kernels_wide.inc"
} // namespace
} // namespace avx512
#pragma GCC diagnostic pop
#undef WIDE_TARGET

namespace sse {
namespace {

// Writes E only in its own planes and reads H there and one plane below. Disjoint plane ranges can
// therefore run at the same time, as long as nobody changes H meanwhile. nx plays no part: all
// lanes of a group are computed, so padding lanes need valid factor indices too.
void updateE(const KernelGrid& k, uint32_t zBegin, uint32_t zEnd)
{
    const std::size_t G = k.groups;
    // Without this, G - 1 below would wrap around.
    if (G == 0)
        return;
    const std::size_t rowFloats = G * groupFloats;
    const std::size_t planeFloats = rowFloats * k.ny;

    for (std::size_t z = zBegin; z < zEnd && z < k.nz; ++z) {
        for (std::size_t y = 0; y < k.ny; ++y) {
            // Group number counted from the first stored plane; the index arrays use it too, so
            // they also start at zBase. With zBase = 10, ny = 5 and G = 4, row y = 3 of plane z =
            // 12 gives (2 * 5 + 3) * 4 = 52, float 624. z must not be below zBase, since the
            // difference is unsigned.
            const std::size_t q0 = ((z - k.zBase) * k.ny + y) * G;
            float* e = k.E + q0 * groupFloats;
            const float* h = k.H + q0 * groupFloats;
            // Missing lower neighbours on the faces: the cell itself, so the
            // difference vanishes.
            const float* hRowBelow = y ? h - rowFloats : h;
            // The test is on the global z. When zBase is above 0, plane zBase would look for H in
            // front of the stored planes, so the range has to begin later.
            const float* hPlaneBelow = z ? h - planeFloats : h;
            const uint32_t* ia = k.indexA + q0;
            const uint32_t* ib = k.indexB + q0;

            // Only group 0 needs the shift; the other groups find their x - 1 neighbours in the
            // same lane of the group before. Node x = 0 receives 0 here, not its own value as on
            // the y and z faces.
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
                const float* ca = k.Ca + std::size_t(ia[g]) * 4;
                const float* cb = k.Cb + std::size_t(ib[g]) * 4;

                const __m128 curlX = _mm_sub_ps(_mm_sub_ps(hz, hzY), _mm_sub_ps(hy, hyZ));
                const __m128 curlY = _mm_sub_ps(_mm_sub_ps(hx, hxZ), _mm_sub_ps(hz, prevHz));
                const __m128 curlZ = _mm_sub_ps(_mm_sub_ps(hy, prevHy), _mm_sub_ps(hx, hxY));
                store(e + o, update(load(ca), load(e + o), load(cb), curlX));
                store(e + o + 4, update(load(ca + 4), load(e + o + 4), load(cb + 4), curlY));
                store(e + o + 8, update(load(ca + 8), load(e + o + 8), load(cb + 8), curlZ));
                // This group's H is the x - 1 neighbour of the next group, which saves loading it
                // again.
                prevHy = hy;
                prevHz = hz;
            }
        }
    }
}

// Reads E in its own planes and one above, so E of plane zEnd must already be updated when that
// plane exists. The last row and plane have no upper neighbour and keep their H.
void updateH(const KernelGrid& k, uint32_t zBegin, uint32_t zEnd)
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
                // For the last group the next address would be group 0 of the following row, so
                // the shifted copy of this row's group 0 is used. With G = 1 the only group is
                // both first and last and gets its own shifted lanes.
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

} // namespace
} // namespace sse

namespace {

using KernelFn = void (*)(const KernelGrid&, uint32_t, uint32_t);
struct KernelPair {
    KernelFn e, h;
};

// Asks the CPU at run time. Running a kernel the CPU lacks would stop the program with an illegal
// instruction, and kernelsOf does not check, so a width has to pass here before it is stored.
bool supported(KernelWidth w)
{
    switch (w) {
    case KernelWidth::sse:
        return true;
    case KernelWidth::avx2:
        return __builtin_cpu_supports("avx2");
    case KernelWidth::avx512:
        return __builtin_cpu_supports("avx512f");
    }
    return false;
}

// The width of the process: FDTDSIM_KERNEL_WIDTH (sse, avx2, avx512) when
// this CPU runs it, else 4 lanes. In the 4-lane layout a wide vector is two
// or four 128-bit loads and inserts, which costs more than the arithmetic
// it saves: on an AVX-512 machine the 4-lane kernels were the fastest (887
// against 759 and 721 Mcells/s in cache, 431 against 360 and 394 from
// memory, one thread; bench/fdtd/kernel_bench.cpp).
KernelWidth initialWidth()
{
    const char* v = std::getenv("FDTDSIM_KERNEL_WIDTH");
    // A variable set to nothing counts as not set and gives no message.
    if (v && *v) {
        for (KernelWidth w : {KernelWidth::sse, KernelWidth::avx2, KernelWidth::avx512})
            if (std::strcmp(v, kernelWidthName(w)) == 0) {
                if (supported(w))
                    return w;
                // A known name this CPU cannot run ends up at the same message as an unknown name.
                break;
            }
        std::fprintf(stderr, "FDTDSIM_KERNEL_WIDTH=%s: not available here, using sse\n", v);
    }
    return KernelWidth::sse;
}

std::atomic<int>& widthInUse()
{
    // Initialised on first use, safely even when several threads arrive together. The environment
    // is read just that once, so later changes to the variable have no effect.
    static std::atomic<int> w{int(initialWidth())};
    return w;
}

KernelPair kernelsOf(KernelWidth w)
{
    switch (w) {
    case KernelWidth::avx512:
        return {avx512::updateE, avx512::updateH};
    case KernelWidth::avx2:
        return {avx2::updateE, avx2::updateH};
    case KernelWidth::sse:
        break;
    }
    return {sse::updateE, sse::updateH};
}

} // namespace

// These strings are also what initialWidth compares the environment variable with, so renaming one
// changes the accepted setting.
const char* kernelWidthName(KernelWidth w)
{
    switch (w) {
    case KernelWidth::avx2:
        return "avx2";
    case KernelWidth::avx512:
        return "avx512";
    case KernelWidth::sse:
        break;
    }
    return "sse";
}

std::vector<KernelWidth> kernelWidthsAvailable()
{
    std::vector<KernelWidth> out;
    for (KernelWidth w : {KernelWidth::sse, KernelWidth::avx2, KernelWidth::avx512})
        if (supported(w))
            out.push_back(w);
    return out;
}

// Relaxed order is enough because the value only selects a function and publishes no other data.
KernelWidth kernelWidth() { return KernelWidth(widthInUse().load(std::memory_order_relaxed)); }

bool setKernelWidth(KernelWidth w)
{
    if (!supported(w))
        return false;
    // Takes effect at the next kernel call; a call already running has picked its function and
    // finishes with it.
    widthInUse().store(int(w), std::memory_order_relaxed);
    return true;
}

void kernelUpdateE(const KernelGrid& g, uint32_t zBegin, uint32_t zEnd)
{
    kernelsOf(kernelWidth()).e(g, zBegin, zEnd);
}

void kernelUpdateH(const KernelGrid& g, uint32_t zBegin, uint32_t zEnd)
{
    kernelsOf(kernelWidth()).h(g, zBegin, zEnd);
}

// perPlane is indexed by the global z, not from zBegin, so it must reach the end of the range.
// Threads with disjoint ranges can share one array, each entry being written by one of them.
void kernelPlaneEnergies(const KernelGrid& k, uint32_t zBegin, uint32_t zEnd, double* perPlane)
{
    const std::size_t G = k.groups;
    for (std::size_t z = zBegin; z < zEnd && z < k.nz; ++z) {
        // Fresh sums for each plane keep its result independent of where the range begins.
        __m128 sumE = _mm_setzero_ps();
        __m128 sumH = _mm_setzero_ps();
        // The z condition does not change inside the loop: on the last plane no row is visited and
        // the entry is set to 0 instead of keeping an old value. With nz = 4, planes 0 to 2 are
        // summed and perPlane[3] becomes 0.
        for (std::size_t y = 0; z + 1 < k.nz && y + 1 < k.ny; ++y) {
            const std::size_t base = ((z - k.zBase) * k.ny + y) * G * groupFloats;
            const float* e = k.E + base;
            const float* h = k.H + base;
            // x, y and z vectors enter the same sum, as the energy needs no distinction between
            // components. Padding lanes are included.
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
        // The lanes are summed in float and widened before they are joined, so the final additions
        // are in double.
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

// Starts at plane 0, so the grid must have zBase 0 and hold all its planes.
double kernelFieldEnergy(const KernelGrid& k)
{
    std::vector<double> perPlane(k.nz, 0.0);
    kernelPlaneEnergies(k, 0, k.nz, perPlane.data());
    return sumPlaneEnergies(perPlane);
}
