// One-time engine set-up: materials, time step, walls, update factors,
// boundary hooks, soft source, factor compression and field memory.
#include "enginesetup.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "electric.h"
#include "engine.h"
#include "excitation.h"
#include "exitcodes.h"
#include "geometry.h"
#include "materials.h"
#include "pmlsetup.h"
#include "softsource.h"

void warnManySteps(uint32_t maxPeriods, uint32_t signalLength)
{
    const uint64_t planned = maxPeriods != 0 ? (uint64_t)maxPeriods * signalLength : signalLength;
    if (planned > 10000000u && Ranks::root())
        std::fprintf(stderr,
                     "WARNING: %llu time steps are planned (%s); a tiny cell or a large maxPeriods on the Sim line "
                     "makes the run very long.\n",
                     (unsigned long long)planned,
                     maxPeriods != 0 ? "the step limit of the Sim line" : "the excitation signal alone");
}

int EngineSetup::prepare(Excitation* excitation)
{
    assignDielectrics();
    computeTimeStep();
    assignMetals();
    for (const ElectricElement* element : geometry.elements)
        element->stamp(&e);
    applyWalls();
    computeFactors();
    if (!addBoundaries()) {
        return outOfMemory();
    }
    if (excitation) {
        const int status = excitation->generate(e.dt);
        if (status < 0)
            return status;
        if (excitation->length != 0xffffffffu) {
            const std::size_t planeFloats = (std::size_t)e.groups * e.n[1] * 12;
            e.hooks.push_back(std::make_unique<SoftSource>(excitation->signal, excitation->indices,
                                                           excitation->weights, planeFloats, e.zBase));
        }
        if (verbose >= 0) {
            std::printf("Timestep: %g sec (Nyquist = %d timesteps)\n", e.dt, (int)excitation->nyquistSteps);
            std::printf("Excitation signal: %d timesteps\n", (int)excitation->length);
        }
    }
    if (!compress() || !e.allocateFields()) {
        return outOfMemory();
    }
    const uint32_t P = e.groups * e.n[1] * e.n[2];
    const uint32_t T = 3u * (e.tuplesA + e.tuplesB);
    if (e.distributed()) {
        // Printed by rank 0, whose slab is the largest (it takes the
        // remainder first).
        const uint64_t mine = 96u * (uint64_t)e.positions() + 8u * ((uint64_t)e.positions() + 4u * T) + pmlStateBytes(e);
        if (verbose >= 0)
            std::printf("Compressed size: %d MBytes of %d MBytes per rank\n",
                        (int)((8u * (e.positions() + 4u * T)) >> 20), (int)((192u * e.positions()) >> 20));
        else
            std::printf("%dx%dx%d, %d ranks of %d MBytes, %d threads... ", (int)e.n[0], (int)e.n[1], (int)e.n[2],
                        (int)e.ranks, (int)(mine >> 20), (int)e.threads);
    } else if (verbose >= 0)
        std::printf("Compressed size: %d MBytes of %d MBytes\n", (int)((8u * (P + 4u * T)) >> 20),
                    (int)((192u * P) >> 20));
    else
        std::printf("%dx%dx%d, %d MBytes, %d threads... ", (int)e.n[0], (int)e.n[1], (int)e.n[2],
                    (int)(((96u * P + 8u * (P + 4u * T)) + pmlStateBytes(e)) >> 20), (int)e.threads);
    std::fflush(stdout);
    return 0;
}

void EngineSetup::computeTimeStep()
{
    auto term = [](float x, float y) { return 1.0 / (double)(x * y); };
    double sMax = -1.0;
    for (unsigned c = 0; c < 3; ++c) {
        const unsigned a = (c + 1) % 3, b = (c + 2) % 3;
        // Across ranks each takes the interior planes it owns (their
        // neighbours are stored), and the maximum is shared below.
        const uint32_t zFirst = e.own.begin > 1 ? e.own.begin : 1;
        const uint32_t zEnd = e.own.end < e.n[2] - 1 ? e.own.end : e.n[2] - 1;
        for (uint32_t z = zFirst; z < zEnd; ++z) {
            for (uint32_t y = 1; y + 1 < e.n[1]; ++y) {
                for (uint32_t x = 1; x + 1 < e.n[0]; ++x) {
                    const unsigned p[3] = {x, y, z};
                    // Values of component k at p shifted by da along a and db along b.
                    auto at = [&](const float* arr, unsigned k, int da, int db, int dc) {
                        unsigned q[3] = {p[0], p[1], p[2]};
                        q[a] += da;
                        q[b] += db;
                        q[c] += dc;
                        return arr[e.index(q[0], q[1], q[2], k)];
                    };
                    const float* C = e.Ca;
                    const float* L = e.Da;
                    double A = term(at(C, c, 1, 0, 0), at(L, b, 0, 0, 0)) + term(at(L, b, 0, 0, 0), at(C, c, 0, 0, 0)) +
                               term(at(C, c, 0, 1, 0), at(L, a, 0, 0, 0)) + term(at(L, a, 0, 0, 0), at(C, c, 0, 0, 0)) +
                               term(at(C, c, 0, 0, 0), at(L, b, -1, 0, 0)) + term(at(C, c, -1, 0, 0), at(L, b, -1, 0, 0)) +
                               term(at(C, c, -1, -1, 0), at(L, a, -1, -1, 0)) +
                               term(at(C, c, -1, 0, 0), at(L, a, -1, -1, 0));
                    const double u1 = term(at(L, b, 0, 0, 0), at(C, a, 0, 0, 0));
                    const double u2 = term(at(C, a, 0, 0, 0), at(L, b, -1, 0, 0));
                    const double u3 = term(at(L, a, 0, 0, 0), at(C, b, 0, 0, 0));
                    const double u4 = term(at(L, a, 0, -1, 0), at(C, b, 0, 0, 0));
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
    if (e.distributed())
        sMax = Ranks::maxOf(sMax);
    e.dt = 2.0 / std::sqrt(sMax);
}

void EngineSetup::applyWalls()
{
    for (unsigned k = 0; k < 3; ++k) {
        const unsigned a = (k + 1) % 3, b = (k + 2) % 3;
        const uint32_t last = e.n[k] - 1;
        // Every node (i, j) of a plane normal to k, as full coordinates.
        auto plane = [&](uint32_t at, auto&& fn) {
            for (uint32_t j = 0; j < e.n[b]; ++j)
                for (uint32_t i = 0; i < e.n[a]; ++i) {
                    unsigned p[3];
                    p[k] = at;
                    p[a] = i;
                    p[b] = j;
                    fn(p);
                }
        };
        auto zero = [&](float* arr, const unsigned p[3], unsigned comp) {
            if (e.stores(p[2]))
                arr[e.index(p[0], p[1], p[2], comp)] = 0.0f;
        };
        // Electric walls on both faces; on the last plane also the normal
        // edges, which would leave the domain.
        plane(0, [&](const unsigned* p) {
            zero(e.Ca, p, a);
            zero(e.Ca, p, b);
        });
        plane(last, [&](const unsigned* p) {
            zero(e.Ca, p, k);
            zero(e.Ca, p, a);
            zero(e.Ca, p, b);
        });
        if (e.boundary[2 * k] == FaceCode::magneticWall)
            plane(0, [&](const unsigned* p) {
                zero(e.Da, p, k);
                zero(e.Da, p, a);
                zero(e.Da, p, b);
            });
        if (e.boundary[2 * k + 1] == FaceCode::magneticWall)
            plane(last - 1, [&](const unsigned* p) {
                zero(e.Da, p, a);
                zero(e.Da, p, b);
            });
        plane(last, [&](const unsigned* p) {
            zero(e.Da, p, k);
            zero(e.Da, p, a);
            zero(e.Da, p, b);
        });
    }
}

void EngineSetup::computeFactors()
{
    const float dtf = (float)e.dt;
    const float h = dtf * 0.5f;
    const std::size_t count = e.positions() * 12;
    for (std::size_t i = 0; i < count; ++i) {
        const float C = e.Ca[i], G = e.Cb[i];
        if (C == 0.0f) {
            e.Ca[i] = 0.0f;
            e.Cb[i] = 0.0f;
        } else {
            e.Ca[i] = (C - G * h) / (C + G * h);
            e.Cb[i] = dtf / (C + G * h);
        }
        const float L = e.Da[i], R = e.Db[i];
        if (L == 0.0f) {
            e.Da[i] = 0.0f;
            e.Db[i] = 0.0f;
        } else {
            e.Da[i] = (L - R * h) / (L + R * h);
            e.Db[i] = dtf / (L + R * h);
        }
    }
}

namespace {

// 24 factor values of one position; +0 and -0 are the same key, as they
// compare equal.
struct TupleKey {
    uint32_t bits[24];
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
        index[q] = 3 * it->second;
    }
    return count;
}

} // namespace

bool EngineSetup::compress()
{
    const std::size_t P = e.positions();
    if (!e.indexA.allocate(P) || !e.indexB.allocate(P))
        return false;
    e.tuplesA = compressPair(e.Ca, e.Da, e.indexA.get(), P);
    e.tuplesB = compressPair(e.Cb, e.Db, e.indexB.get(), P);

    // Pack Ca, Da, Cb, Db to the front, then move into a block of that size.
    const std::size_t a = (std::size_t)e.tuplesA * 12, b = (std::size_t)e.tuplesB * 12;
    float* block = e.coefficients.get();
    std::memmove(block, e.Ca, a * sizeof(float));
    std::memmove(block + a, e.Da, a * sizeof(float));
    std::memmove(block + 2 * a, e.Cb, b * sizeof(float));
    std::memmove(block + 2 * a + b, e.Db, b * sizeof(float));
    // When the smaller block cannot be had, the packed front of the old one
    // serves just as well.
    AlignedArray<float> packed;
    if (packed.allocate(2 * a + 2 * b)) {
        std::memcpy(packed.get(), block, (2 * a + 2 * b) * sizeof(float));
        e.coefficients = std::move(packed);
        block = e.coefficients.get();
    }
    e.Ca = block;
    e.Da = block + a;
    e.Cb = block + 2 * a;
    e.Db = block + 2 * a + b;
    return true;
}
