// One-time engine set-up: materials, time step, walls, update factors,
// absorbing faces, excitation, factor compression and field memory.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "electric.h"
#include "engine.h"
#include "excitation.h"
#include "exitcodes.h"
#include "geometry.h"
#include "probes.h"

void* alignedZeroAlloc(std::size_t bytes)
{
    // A request for nothing still gets a block, so null can only mean failure.
    if (bytes == 0)
        bytes = 16;
    // Beyond this limit the rounding below would wrap around to a tiny size.
    if (bytes > (std::size_t)-1 - 15)
        return nullptr;
    // The size is rounded up to a multiple of the alignment, as aligned_alloc traditionally
    // demands: 20 bytes become 32. The clearing covers just the requested bytes.
    void* p = std::aligned_alloc(16, (bytes + 15) & ~(std::size_t)15);
    if (p)
        std::memset(p, 0, bytes);
    return p;
}

void alignedFree(void* p)
{
    std::free(p);
}

FdtdEngine::FdtdEngine(Geometry* geometry, unsigned threads) : geometry(geometry), threads(threads) {}

FdtdEngine::~FdtdEngine()
{
    for (Probe* p : probes)
        delete p;
    for (MurBoundary* m : mur)
        delete m;
    delete excitation;
    for (double* l : lines)
        delete[] l;
    // Four frees cover all the tables: Ca, Da, Cb and Db point into coefficients, and H is the
    // second half of the block at E. Blocks that were not obtained are null, which free ignores,
    // so a prepare that stopped early needs no special case.
    alignedFree(coefficients);
    alignedFree(indexA);
    alignedFree(indexB);
    alignedFree(E);
}

namespace {

void outOfMemory()
{
    std::fprintf(stderr, "ERROR: Not enough memory available.\n");
}

} // namespace

int FdtdEngine::prepare(Excitation* exc)
{
    // The order matters. computeTimeStep divides by C and L, so it must come before stamps and
    // walls write zeros, one of which could drive dt to 0. Stamps and walls in turn need the raw
    // values that computeFactors overwrites in place.
    assignDielectrics();
    computeTimeStep();
    assignMetals();
    for (const ElectricElement* e : geometry->elements)
        e->stamp(this);
    applyWalls();
    computeFactors();
    for (unsigned face = 0; face < 6; ++face) {
        if (boundary[face] != 2)
            continue;
        mur[face] = new MurBoundary(this, face);
        if (!mur[face]->ok()) {
            outOfMemory();
            return kOutOfMemory;
        }
        mur[face]->fillFactors();
    }
    // From here on the destructor deletes the excitation; after an earlier return it is still the
    // caller's. The signal can only be generated now because it is sampled with dt.
    excitation = exc;
    if (excitation) {
        const int status = excitation->generate(dt);
        if (status < 0)
            return status;
        if (verbose >= 0) {
            std::printf("Timestep: %g sec (Nyquist = %d timesteps)\n", dt, (int)excitation->nyquistSteps);
            std::printf("Excitation signal: %d timesteps\n", (int)excitation->length);
        }
    }
    // Compression comes before the field allocation, so the full factor tables are normally
    // released before E and H are requested, which lowers the peak memory.
    if (!compress()) {
        outOfMemory();
        return kOutOfMemory;
    }
    if (!allocateFields()) {
        outOfMemory();
        return kOutOfMemory;
    }
    // A position holds 12 floats in each table. Uncompressed, the four factor tables take 4 * 12 *
    // 4 = 192 bytes per position. Compressed, two 32-bit indices take 8 bytes per position and
    // each tuple 24 floats, or 96 bytes, which is 32 for each of the 3 units counted in T. E and H
    // add 96 bytes per position.
    const uint32_t P = groups * n[1] * n[2];
    const uint32_t T = 3u * (tuplesA + tuplesB);
    if (verbose >= 0)
        std::printf("Compressed size: %d MBytes of %d MBytes\n", (int)((8u * (P + 4u * T)) >> 20),
                    (int)((192u * P) >> 20));
    else
        std::printf("%dx%dx%d, %d MBytes, %d threads... ", (int)n[0], (int)n[1], (int)n[2],
                    (int)((96u * P + 8u * (P + 4u * T)) >> 20), (int)threads);
    std::fflush(stdout);
    return 0;
}

// Leapfrog stepping is stable up to 2 divided by the highest angular frequency of the grid. S
// estimates the square of that frequency around one edge, and the largest S sets the step. On a
// uniform cubic grid with 1 / (C * L) = w the parts are A = 8w, B = 2w and V = 2w, so dt = 2 /
// sqrt(12w) = 1 / sqrt(3w), the known Courant limit.
void FdtdEngine::computeTimeStep()
{
    auto term = [](float x, float y) { return 1.0 / (double)(x * y); };
    double sMax = -1.0;
    for (unsigned c = 0; c < 3; ++c) {
        const unsigned a = (c + 1) % 3, b = (c + 2) % 3;
        // The outermost nodes are left out so that the offsets of one node up or down stay inside
        // the grid. This needs at least three nodes per axis, or sMax keeps its starting value of
        // -1.
        for (uint32_t z = 1; z + 1 < n[2]; ++z) {
            for (uint32_t y = 1; y + 1 < n[1]; ++y) {
                for (uint32_t x = 1; x + 1 < n[0]; ++x) {
                    const unsigned p[3] = {x, y, z};
                    // Values of component k at p shifted by da along a and db along b.
                    auto at = [&](const float* arr, unsigned k, int da, int db, int dc) {
                        unsigned q[3] = {p[0], p[1], p[2]};
                        q[a] += da;
                        q[b] += db;
                        q[c] += dc;
                        return arr[index(q[0], q[1], q[2], k)];
                    };
                    const float* C = Ca;
                    const float* L = Da;
                    double A = term(at(C, c, 1, 0, 0), at(L, b, 0, 0, 0)) + term(at(L, b, 0, 0, 0), at(C, c, 0, 0, 0)) +
                               term(at(C, c, 0, 1, 0), at(L, a, 0, 0, 0)) + term(at(L, a, 0, 0, 0), at(C, c, 0, 0, 0)) +
                               term(at(C, c, 0, 0, 0), at(L, b, -1, 0, 0)) + term(at(C, c, -1, 0, 0), at(L, b, -1, 0, 0)) +
                               term(at(C, c, -1, -1, 0), at(L, a, -1, -1, 0)) +
                               term(at(C, c, -1, 0, 0), at(L, a, -1, -1, 0));
                    const double u1 = term(at(L, b, 0, 0, 0), at(C, a, 0, 0, 0));
                    const double u2 = term(at(C, a, 0, 0, 0), at(L, b, -1, 0, 0));
                    const double u3 = term(at(L, a, 0, 0, 0), at(C, b, 0, 0, 0));
                    const double u4 = term(at(L, a, 0, -1, 0), at(C, b, 0, 0, 0));
                    // Twice the smallest of the four terms is taken off their sum, here and in V:
                    // four equal terms w leave 2w, while 1, 2, 3 and 4 leave 8.
                    const double B = u1 + u2 + u3 + u4 - 2 * std::fmin(std::fmin(u1, u2), std::fmin(u3, u4));
                    const double t1 = term(at(L, b, 0, 0, 0), at(C, a, 0, 0, 1));
                    const double t2 = term(at(L, b, -1, 0, 0), at(C, a, 0, 0, 1));
                    const double t3 = term(at(L, a, 0, 0, 0), at(C, b, 0, 0, 1));
                    const double t4 = term(at(C, b, 0, 0, 1), at(L, a, 0, -1, 0));
                    const double V = t1 + t2 + t3 + t4 - 2 * std::fmin(std::fmin(t1, t2), std::fmin(t3, t4));
                    const double S = A + B + V;
                    if (S > sMax)
                        sMax = S;
                }
            }
        }
    }
    dt = 2.0 / std::sqrt(sMax);
}

// A wall is written as C = 0 or L = 0, which computeFactors turns into zero factors, so the field
// there never leaves zero. For k = 2 the plane is normal to z and the tangential components are x
// and y.
void FdtdEngine::applyWalls()
{
    for (unsigned k = 0; k < 3; ++k) {
        const unsigned a = (k + 1) % 3, b = (k + 2) % 3;
        const uint32_t last = n[k] - 1;
        // Every node (i, j) of a plane normal to k, as full coordinates.
        auto plane = [&](uint32_t at, auto&& fn) {
            for (uint32_t j = 0; j < n[b]; ++j)
                for (uint32_t i = 0; i < n[a]; ++i) {
                    unsigned p[3];
                    p[k] = at;
                    p[a] = i;
                    p[b] = j;
                    fn(p);
                }
        };
        auto zero = [&](float* arr, const unsigned p[3], unsigned comp) { arr[index(p[0], p[1], p[2], comp)] = 0.0f; };
        // Electric walls on both faces; on the last plane also the normal
        // edges, which would leave the domain.
        plane(0, [&](const unsigned* p) {
            zero(Ca, p, a);
            zero(Ca, p, b);
        });
        plane(last, [&](const unsigned* p) {
            zero(Ca, p, k);
            zero(Ca, p, a);
            zero(Ca, p, b);
        });
        // Faces 2k and 2k + 1 are the low and the high end of axis k, and code 1 adds a magnetic
        // wall to the electric one, which is set for every code.
        if (boundary[2 * k] == 1)
            plane(0, [&](const unsigned* p) {
                zero(Da, p, k);
                zero(Da, p, a);
                zero(Da, p, b);
            });
        if (boundary[2 * k + 1] == 1)
            plane(last - 1, [&](const unsigned* p) {
                zero(Da, p, a);
                zero(Da, p, b);
            });
        plane(last, [&](const unsigned* p) {
            zero(Da, p, k);
            zero(Da, p, a);
            zero(Da, p, b);
        });
    }
}

void FdtdEngine::computeFactors()
{
    const float dtf = (float)dt;
    const float h = dtf * 0.5f;
    const std::size_t count = positions() * 12;
    for (std::size_t i = 0; i < count; ++i) {
        // Both inputs are copied first because the results go into the same two slots. Losses are
        // averaged over the step: C = 2, G = 2 and dt = 1 give h = 0.5, a decay factor of (2 - 1)
        // / (2 + 1) = 1/3 and a gain of 1/3. Without loss they are 1 and dt / C.
        const float C = Ca[i], G = Cb[i];
        // C = 0 wins over any conductivity and also avoids a division by zero when G is 0 too.
        if (C == 0.0f) {
            Ca[i] = 0.0f;
            Cb[i] = 0.0f;
        } else {
            Ca[i] = (C - G * h) / (C + G * h);
            Cb[i] = dtf / (C + G * h);
        }
        const float L = Da[i], R = Db[i];
        if (L == 0.0f) {
            Da[i] = 0.0f;
            Db[i] = 0.0f;
        } else {
            Da[i] = (L - R * h) / (L + R * h);
            Db[i] = dtf / (L + R * h);
        }
    }
}

namespace {

// 24 factor values of one position; +0 and -0 are the same key, as they
// compare equal.
struct TupleKey {
    uint32_t bits[24];
    // Byte order has no numeric meaning, but the map needs just a consistent order in which
    // identical bits compare equal.
    bool operator<(const TupleKey& o) const { return std::memcmp(bits, o.bits, sizeof bits) < 0; }
};

TupleKey makeKey(const float* first, const float* second)
{
    TupleKey key;
    for (int i = 0; i < 12; ++i) {
        float f = first[i] == 0.0f ? 0.0f : first[i];
        float s = second[i] == 0.0f ? 0.0f : second[i];
        std::memcpy(&key.bits[2 * i], &f, 4);
        std::memcpy(&key.bits[2 * i + 1], &s, 4);
    }
    return key;
}

// Numbers the distinct (first, second) tuples in order of appearance and
// moves each one to the front of its tables; returns the tuple count.
uint32_t compressPair(float* first, float* second, uint32_t* index, std::size_t positions)
{
    // Example: the tuples X, Y, X, Z give the indices 0, 3, 0, 6 and a count of 3, and Z moves
    // from slot 3 to slot 2. As count never exceeds q, a move overwrites no tuple that is still to
    // be read.
    std::map<TupleKey, uint32_t> seen;
    uint32_t count = 0;
    for (std::size_t q = 0; q < positions; ++q) {
        float* f = first + q * 12;
        float* s = second + q * 12;
        auto [it, added] = seen.try_emplace(makeKey(f, s), count);
        if (added) {
            if ((std::size_t)count != q) {
                std::memmove(first + (std::size_t)count * 12, f, 12 * sizeof(float));
                std::memmove(second + (std::size_t)count * 12, s, 12 * sizeof(float));
            }
            ++count;
        }
        // The index counts groups of four floats, three to a tuple: tuple 2 gets 6, which is float
        // 24 of the table.
        index[q] = 3 * it->second;
    }
    return count;
}

} // namespace

bool FdtdEngine::compress()
{
    const std::size_t P = positions();
    indexA = (uint32_t*)alignedZeroAlloc(P * sizeof(uint32_t));
    indexB = (uint32_t*)alignedZeroAlloc(P * sizeof(uint32_t));
    if (!indexA || !indexB)
        return false;
    // Ca and Da share one index, Cb and Db the other. A tuple is merged only when both halves
    // match, so one lookup serves the E and the H update.
    tuplesA = compressPair(Ca, Da, indexA, P);
    tuplesB = compressPair(Cb, Db, indexB, P);

    // Pack Ca, Da, Cb, Db to the front, then move into a block of that size.
    const std::size_t a = (std::size_t)tuplesA * 12, b = (std::size_t)tuplesB * 12;
    // This order relies on the tables lying in the block as Ca, Da, Cb, Db. Each target is then at
    // or before its source and ends before the next table still to be moved.
    std::memmove(coefficients, Ca, a * sizeof(float));
    std::memmove(coefficients + a, Da, a * sizeof(float));
    std::memmove(coefficients + 2 * a, Cb, b * sizeof(float));
    std::memmove(coefficients + 2 * a + b, Db, b * sizeof(float));
    float* packed = (float*)alignedZeroAlloc((2 * a + 2 * b) * sizeof(float));
    // When the smaller block cannot be had, the packed front of the old one
    // serves just as well.
    if (packed) {
        std::memcpy(packed, coefficients, (2 * a + 2 * b) * sizeof(float));
        alignedFree(coefficients);
        coefficients = packed;
    }
    // From now on the tables are addressed through indexA and indexB; index() no longer fits them,
    // so code that needs factors by grid position has to run before this.
    Ca = coefficients;
    Da = coefficients + a;
    Cb = coefficients + 2 * a;
    Db = coefficients + 2 * a + b;
    return true;
}

bool FdtdEngine::allocateFields()
{
    const std::size_t floats = positions() * 12;
    // Zeroed memory is also the initial state: both fields start at rest. One block holds both, so
    // freeing E releases H too.
    E = (float*)alignedZeroAlloc(2 * floats * sizeof(float));
    if (!E)
        return false;
    H = E + floats;
    return true;
}
