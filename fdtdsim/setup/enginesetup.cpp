// One-time engine set-up: materials, time step, walls, update factors,
// boundary hooks, soft source, factor compression and field memory.
#include "enginesetup.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "electric.h"
#include "engine.h"
#include "excitation.h"
#include "exitcodes.h"
#include "geometry.h"
#include "materials.h"
#include "planethreads.h"
#include "setupstate.h"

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

int refuseAcrossRanks(const char* hookName)
{
    std::fprintf(stderr,
                 "ERROR: The %s step hook does not run with the z planes shared among MPI ranks; run it in one "
                 "process.\n",
                 hookName);
    return kTooManyRanks;
}

int EngineSetup::prepare(Excitation* pulse)
{
    excitation = pulse;
    assignDielectrics();
    computeTimeStep();
    assignMetals();
    for (const ElectricElement* element : geometry.elements)
        element->stamp(e, state.circuit);
    applyWalls();
    computeFactors();
    if (const int status = installExtensions())
        return status;
    if (!compress() || !e.allocateFields()) {
        return outOfMemory();
    }
    const uint32_t P = e.groups() * e.nodes(1) * e.nodes(2);
    const uint32_t T = 3u * (e.factors().tuplesA + e.factors().tuplesB);
    const std::size_t hookBytes = e.hookStateBytes();
    if (e.distributed()) {
        // Printed by rank 0, whose slab is the largest (it takes the
        // remainder first).
        const uint64_t mine = 96u * (uint64_t)e.positions() + 8u * ((uint64_t)e.positions() + 4u * T) + hookBytes;
        if (verbose >= 0)
            std::printf("Compressed size: %d MBytes of %d MBytes per rank\n",
                        (int)((8u * (e.positions() + 4u * T)) >> 20), (int)((192u * e.positions()) >> 20));
        else
            std::printf("%dx%dx%d, %d ranks of %d MBytes, %d threads... ", (int)e.nodes(0), (int)e.nodes(1),
                        (int)e.nodes(2), (int)e.ranks(), (int)(mine >> 20), (int)e.threads());
    } else if (verbose >= 0)
        std::printf("Compressed size: %d MBytes of %d MBytes\n", (int)((8u * (P + 4u * T)) >> 20),
                    (int)((192u * P) >> 20));
    else
        std::printf("%dx%dx%d, %d MBytes, %d threads... ", (int)e.nodes(0), (int)e.nodes(1), (int)e.nodes(2),
                    (int)(((96u * P + 8u * (P + 4u * T)) + hookBytes) >> 20), (int)e.threads());
    std::fflush(stdout);
    return 0;
}

int EngineSetup::installExtensions()
{
    for (auto& extension : state.extensions) {
        std::unique_ptr<StepHook> hook;
        if (const int status = extension->install(*this, hook))
            return status;
        if (!hook)
            continue;
        // Across ranks a hook must keep to the planes its rank stores.
        if (e.distributed() && !hook->rankSafe())
            return refuseAcrossRanks(extension->name());
        extension->hook = hook.get();
        e.addHook(std::move(hook));
    }
    return 0;
}

void EngineSetup::computeTimeStep()
{
    auto term = [](float x, float y) { return 1.0 / (double)(x * y); };
    double sMax = -1.0;
    // A maximum per thread: their largest is the same number in any order.
    std::vector<double> threadMax(e.threads(), -1.0);
    for (unsigned c = 0; c < 3; ++c) {
        const unsigned a = (c + 1) % 3, b = (c + 2) % 3;
        // Across ranks each takes the interior planes it owns (their
        // neighbours are stored), and the maximum is shared below.
        const uint32_t zFirst = e.own().begin > 1 ? e.own().begin : 1;
        const uint32_t zEnd = e.own().end < e.nodes(2) - 1 ? e.own().end : e.nodes(2) - 1;
        forEachPlane(e.threads(), zFirst, zEnd, [&](unsigned t, uint32_t z) {
            double sMax = threadMax[t];
            for (uint32_t y = 1; y + 1 < e.nodes(1); ++y) {
                for (uint32_t x = 1; x + 1 < e.nodes(0); ++x) {
                    const unsigned p[3] = {x, y, z};
                    // Values of component k at p shifted by da along a and db along b.
                    auto at = [&](const float* arr, unsigned k, int da, int db, int dc) {
                        unsigned q[3] = {p[0], p[1], p[2]};
                        q[a] += da;
                        q[b] += db;
                        q[c] += dc;
                        return arr[e.index(q[0], q[1], q[2], k)];
                    };
                    const float* C = state.circuit.C();
                    const float* L = state.circuit.L();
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
            threadMax[t] = sMax;
        });
    }
    for (const double m : threadMax)
        if (m > sMax)
            sMax = m;
    if (e.distributed())
        sMax = Ranks::maxOf(sMax);
    e.setTimeStep(2.0 / std::sqrt(sMax));
}

void EngineSetup::applyWalls()
{
    for (unsigned k = 0; k < 3; ++k) {
        const unsigned a = (k + 1) % 3, b = (k + 2) % 3;
        const uint32_t last = e.nodes(k) - 1;
        // Every node (i, j) of a plane normal to k, as full coordinates.
        auto plane = [&](uint32_t at, auto&& fn) {
            for (uint32_t j = 0; j < e.nodes(b); ++j)
                for (uint32_t i = 0; i < e.nodes(a); ++i) {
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
        float* C = state.circuit.C();
        float* L = state.circuit.L();
        plane(0, [&](const unsigned* p) {
            zero(C, p, a);
            zero(C, p, b);
        });
        plane(last, [&](const unsigned* p) {
            zero(C, p, k);
            zero(C, p, a);
            zero(C, p, b);
        });
        if (state.faces[2 * k] == FaceCode::magneticWall)
            plane(0, [&](const unsigned* p) {
                zero(L, p, k);
                zero(L, p, a);
                zero(L, p, b);
            });
        if (state.faces[2 * k + 1] == FaceCode::magneticWall)
            plane(last - 1, [&](const unsigned* p) {
                zero(L, p, a);
                zero(L, p, b);
            });
        plane(last, [&](const unsigned* p) {
            zero(L, p, k);
            zero(L, p, a);
            zero(L, p, b);
        });
    }
}

void EngineSetup::computeFactors()
{
    const float dtf = (float)e.dt();
    const float h = dtf * 0.5f;
    // Floats of one stored plane.
    const std::size_t plane = e.positions() / (e.zStored() ? e.zStored() : 1) * 12;
    // In place: C becomes Ca, G Cb, L Da and R Db.
    FactorTables f = state.circuit.release();
    float* Ca = f.Ca();
    float* Cb = f.Cb();
    float* Da = f.Da();
    float* Db = f.Db();
    forPlaneRanges(e.threads(), 0, e.zStored(), [&](unsigned, uint32_t zBegin, uint32_t zEnd) {
        for (std::size_t i = zBegin * plane; i < zEnd * plane; ++i) {
            const float C = Ca[i], G = Cb[i];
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
    });
    state.factors = std::move(f);
}

namespace {

// 24 factor values of one position; +0 and -0 are the same key, as they
// compare equal.
struct TupleKey {
    uint32_t bits[24];
    // Byte order is not numeric order, but it is a consistent strict order, which is all the map
    // needs, and it holds even for NaN.
    bool operator<(const TupleKey& o) const { return std::memcmp(bits, o.bits, sizeof bits) < 0; }
};

TupleKey makeKey(const float* first, const float* second)
{
    TupleKey key;
    for (int i = 0; i < 12; ++i) {
        // -0 compares equal to 0 and is replaced by +0 here; memcmp would otherwise see two
        // different keys.
        float f = first[i] == 0.0f ? 0.0f : first[i];
        float s = second[i] == 0.0f ? 0.0f : second[i];
        std::memcpy(&key.bits[2 * i], &f, 4);
        std::memcpy(&key.bits[2 * i + 1], &s, 4);
    }
    return key;
}

// Numbers the distinct (first, second) tuples in order of appearance and
// moves each one to the front of its tables; returns the tuple count.
// Each thread numbers the tuples of its planes on its own; merged in plane
// order the numbers are those of one walk from the first position.
uint32_t compressPair(float* first, float* second, uint32_t* index, uint32_t planes, std::size_t perPlane,
                      unsigned threads)
{
    struct Part {
        std::map<TupleKey, uint32_t> seen;
        std::vector<std::size_t> firstAt; // position of each local tuple's first appearance
        std::vector<uint32_t> global; // its number among all
    };
    const std::vector<uint32_t> cuts = planeCuts(threads, 0, planes);
    std::vector<Part> parts(cuts.size() - 1);
    // Local numbers into index; nothing is moved yet, so every key is read
    // from the values as they came.
    forPlaneRanges(threads, 0, planes, [&](unsigned t, uint32_t zBegin, uint32_t zEnd) {
        Part& part = parts[t];
        for (std::size_t q = zBegin * perPlane; q < zEnd * perPlane; ++q) {
            auto [it, added] =
                part.seen.try_emplace(makeKey(first + q * 12, second + q * 12), (uint32_t)part.firstAt.size());
            if (added)
                part.firstAt.push_back(q);
            index[q] = it->second;
        }
    });
    // The nodes move from the threads' maps into the shared one, so the
    // merge takes no more memory than one map of every tuple.
    std::map<TupleKey, uint32_t> seen;
    std::vector<std::size_t> source; // first position of each numbered tuple
    for (Part& part : parts) {
        using Entry = std::map<TupleKey, uint32_t>::iterator;
        std::vector<Entry> byLocal(part.firstAt.size());
        for (Entry it = part.seen.begin(); it != part.seen.end(); ++it)
            byLocal[it->second] = it;
        // Local numbers follow appearance, so this walk is in position order.
        part.global.resize(byLocal.size());
        for (std::size_t i = 0; i < byLocal.size(); ++i) {
            auto node = part.seen.extract(byLocal[i]);
            node.mapped() = (uint32_t)source.size();
            const auto placed = seen.insert(std::move(node));
            if (placed.inserted)
                source.push_back(part.firstAt[i]);
            part.global[i] = placed.position->second;
        }
    }
    forPlaneRanges(threads, 0, planes, [&](unsigned t, uint32_t zBegin, uint32_t zEnd) {
        const std::vector<uint32_t>& global = parts[t].global;
        for (std::size_t q = zBegin * perPlane; q < zEnd * perPlane; ++q)
            index[q] = 3 * global[index[q]];
    });
    // Tuple g comes from a position at or after g, and every earlier tuple
    // has moved already: in this order no source is overwritten first.
    const uint32_t count = (uint32_t)source.size();
    for (std::size_t g = 0; g < count; ++g) {
        const std::size_t q = source[g];
        if (q != g) {
            std::memmove(first + g * 12, first + q * 12, 12 * sizeof(float));
            std::memmove(second + g * 12, second + q * 12, 12 * sizeof(float));
        }
    }
    return count;
}

} // namespace

bool EngineSetup::compress()
{
    FactorTables& f = state.factors;
    const std::size_t P = e.positions();
    // The uncompressed tables' index arrays take the new indices: a
    // position's tuple is read before its index is written.
    if (f.indexA.size() < P || f.indexB.size() < P)
        return false;
    float* Ca = f.Ca();
    float* Da = f.Da();
    float* Cb = f.Cb();
    float* Db = f.Db();
    const uint32_t planes = e.zStored();
    const std::size_t perPlane = planes ? P / planes : 0;
    const uint32_t tuplesA = compressPair(Ca, Da, f.indexA.get(), planes, perPlane, e.threads());
    const uint32_t tuplesB = compressPair(Cb, Db, f.indexB.get(), planes, perPlane, e.threads());

    // Pack Ca, Da, Cb, Db to the front, then move into a block of that size.
    const std::size_t a = (std::size_t)tuplesA * 12, b = (std::size_t)tuplesB * 12;
    float* block = f.block.get();
    std::memmove(block, Ca, a * sizeof(float));
    std::memmove(block + a, Da, a * sizeof(float));
    std::memmove(block + 2 * a, Cb, b * sizeof(float));
    std::memmove(block + 2 * a + b, Db, b * sizeof(float));
    // When the smaller block cannot be had, the packed front of the old one
    // serves just as well.
    AlignedArray<float> packed;
    if (packed.allocate(2 * a + 2 * b)) {
        std::memcpy(packed.get(), block, (2 * a + 2 * b) * sizeof(float));
        f.block = std::move(packed);
    }
    f.tuplesA = tuplesA;
    f.tuplesB = tuplesB;
    e.setFactors(std::move(f));
    state.factors = FactorTables();
    return true;
}
