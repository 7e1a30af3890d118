// The grid from the mesh lines, and the two material passes that turn the
// geometry into per-edge circuit values C, G, L, R.
#include <array>
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "enginesetup.h"

#include "edgequarters.h"
#include "engine.h"
#include "exitcodes.h"
#include "geometry.h"
#include "materials.h"
#include "planethreads.h"
#include "pmlsetup.h"
#include "setupstate.h"
#include "surfaceimpedance.h"

// Takes the lines by value because the extensions change them and the engine then takes them over.
// Returns 0 or an exit code; the two material passes need the circuit arrays allocated here.
int buildMesh(FdtdEngine& engine, SetupState& state, std::array<std::vector<double>, 3> lines)
{
    uint32_t n[3];
    uint32_t added[6] = {};
    // Must come before the node counts are read, since an extension may lengthen the lines; what
    // it adds is recorded in added, which goes to the engine with them.
    for (const auto& extension : state.extensions)
        extension->addCells(lines, added);
    for (unsigned k = 0; k < 3; ++k)
        n[k] = (uint32_t)lines[k].size();
    if (verbose >= 1)
        std::printf("Mesh %g...%g, %g...%g,  %g...%g\n", lines[0][0], lines[0][n[0] - 1], lines[1][0],
                    lines[1][n[1] - 1], lines[2][0], lines[2][n[2] - 1]);

    // Refused before any grid memory is taken.
    const int ranks = Ranks::size();
    if (ranks > 1 && splitPlanes(n[2], (unsigned)ranks).empty()) {
        std::fprintf(stderr, "ERROR: %d ranks need at least %d z planes (2 per rank); the z mesh has %u.\n", ranks,
                     2 * ranks, n[2]);
        return kTooManyRanks;
    }
    // Four x nodes share one group, rounded up: 10 nodes take 3 groups, with two lanes to spare.
    const uint32_t groups = (n[0] + 3) / 4;
    if (verbose >= 0) {
        // Six arrays of 16 bytes per group make 96 bytes, and 96 / 2^20 equals 6 / 2^16, hence the
        // shift below. A mesh of 100 x 100 x 100 gives 750000 and prints 68 MBytes. A very large
        // mesh wraps around, which affects only the printed figure.
        uint32_t v32 = groups * n[1] * n[2] * 3u; // the report uses 32-bit arithmetic
        if (ranks > 1) {
            // The set-up block of the largest slab with its two halo planes.
            const uint64_t planes = splitPlanes(n[2], (unsigned)ranks)[0].count() + 2;
            const uint64_t perRank = (uint64_t)groups * n[1] * planes * 3u * 64u;
            std::printf("Domain size: %d x %d x %d cells, %d MBytes, %d ranks of %d MBytes\n", (int)n[0], (int)n[1],
                        (int)n[2], (int)((6u * v32) >> 16), ranks, (int)(perRank >> 20));
        } else {
            std::printf("Domain size: %d x %d x %d cells, %d MBytes\n", (int)n[0], (int)n[1], (int)n[2],
                        (int)((6u * v32) >> 16));
        }
    }
    // The order matters: the circuit arrays are sized from the engine's positions, which exist
    // only once setLines has succeeded. The lines are moved from here on, so they must not be read
    // again.
    if (!engine.setLines(std::move(lines[0]), std::move(lines[1]), std::move(lines[2]), added) ||
        !state.circuit.allocate(engine.positions(), engine.threads())) {
        return outOfMemory();
    }
    if (verbose >= 0)
        for (const auto& extension : state.extensions)
            extension->describeGrid(engine);
    return 0;
}

namespace {

// Read first: the flag's cache line stays shared among the threads.
void markUsed(GeoObject& shape)
{
    if (!shape.used.load(std::memory_order_relaxed))
        shape.used.store(true, std::memory_order_relaxed);
}

} // namespace

std::vector<GeoObject*> EngineSetup::shapesNear(int x, int y, int z, int kindMask) const
{
    const int idx[3] = {x, y, z};
    double q[6];
    for (unsigned k = 0; k < 3; ++k) {
        const int last = (int)e.nodes(k) - 1;
        if (idx[k] == -1) {
            q[2 * k] = e.line(k)[0];
            q[2 * k + 1] = e.line(k)[last];
        } else {
            q[2 * k] = e.line(k)[idx[k] > 0 ? idx[k] - 1 : 0];
            q[2 * k + 1] = e.line(k)[idx[k] + 1 < last ? idx[k] + 1 : last];
        }
    }
    intoGivenMeshBox(e, q);
    std::vector<GeoObject*> found;
    for (MatMaterial* m : geometry.materials) {
        // Bit 1 of the mask asks for the non-metals, bit 2 for the metals, and 3 for both.
        if (!((m->isMetal() ? 2 : 1) & kindMask))
            continue;
        for (GeoObject* s : m->shapes)
            if (s->overlaps(q) > 0)
                found.push_back(s);
    }
    return found;
}

// The first candidate that holds the point decides, so overlaps are settled by list order. Null
// means background. The candidates must come from a shapesNear call whose box covers the point, or
// a shape would be missed.
MatMaterial* EngineSetup::materialAt(const double point[3], const std::vector<GeoObject*>& candidates) const
{
    double p[3] = {point[0], point[1], point[2]};
    intoGivenMesh(e, p);
    for (GeoObject* s : candidates) {
        if (s->isInside(p)) {
            markUsed(*s);
            return s->material;
        }
    }
    return nullptr;
}

// Fills all four values of each stored edge and overwrites what was there, so it has to run before
// assignMetals, which changes C and G on top of it.
void EngineSetup::assignDielectrics()
{
    const Background& bg = state.background;
    const double bgEps = bg.epsR * kEps0;
    const double bgMu = bg.muR * kMu0;
    float* C = state.circuit.C();
    float* G = state.circuit.G();
    float* L = state.circuit.L();
    float* R = state.circuit.R();
    // Every edge is written once, by the thread that takes its plane.
    forEachPlane(e.threads(), e.zBase(), e.zBase() + e.zStored(), [&](unsigned, uint32_t z) {
        for (uint32_t y = 0; y < e.nodes(1); ++y) {
            // One candidate list serves the whole x row; when it is empty, the row takes the
            // background values without any sampling.
            const std::vector<GeoObject*> near = shapesNear(-1, (int)y, (int)z, 1);
            for (uint32_t x = 0; x < e.nodes(0); ++x) {
                const int p[3] = {(int)x, (int)y, (int)z};
                const double X[3] = {e.line(0)[x], e.line(1)[y], e.line(2)[z]};
                for (unsigned c = 0; c < 3; ++c) {
                    // The two axes across the edge, in cyclic order: for a y edge a is z and b is
                    // x.
                    const unsigned a = (c + 1) % 3, b = (c + 2) % 3;
                    double eps = bgEps, sigma = bg.sigma, mu = bgMu, sigmaM = bg.sigmaM;
                    if (!near.empty()) {
                        // Electric part: quarter points around the edge middle,
                        // weighted by the area of their quadrant.
                        double epsSum = 0, sigmaSum = 0, wSum = 0;
                        forEdgeQuarters(e, c, p, X, [&](const double* pt, double w) {
                            const MatMaterial* m = materialAt(pt, near);
                            epsSum += (m ? m->epsR() : bg.epsR) * w;
                            sigmaSum += (m ? m->sigma() : bg.sigma) * w;
                            wSum += w;
                        });
                        // Dividing by the summed weights makes this an area mean: epsR 4 in two of
                        // four equal quadrants and 1 in the others gives 2.5.
                        eps = kEps0 * epsSum / wSum;
                        sigma = sigmaSum / wSum;

                        // Magnetic part: harmonic mean over the two halves of
                        // the dual edge through the face centre.
                        double lenSum = 0, muSum = 0, sigmaMSum = 0;
                        bool anyLoss = false;
                        auto half = [&](double dc, double len) {
                            double pt[3];
                            pt[c] = X[c] + dc;
                            pt[a] = X[a] + e.signedStep(a, p[a]) / 2;
                            pt[b] = X[b] + e.signedStep(b, p[b]) / 2;
                            const MatMaterial* m = materialAt(pt, near);
                            const double muR = m ? m->muR() : bg.muR;
                            const double sm = m ? m->sigmaM() : bg.sigmaM;
                            lenSum += len;
                            muSum += len / muR;
                            if (sm != 0) {
                                sigmaMSum += len / sm;
                                anyLoss = true;
                            }
                        };
                        // The first node has no cell below it, so only the upper half counts
                        // there.
                        if (p[c] > 0)
                            half(-e.signedStep(c, p[c] - 1) / 4, e.primaryLength(c, p[c] - 1));
                        half(e.signedStep(c, p[c]) / 4, e.primaryLength(c, p[c]));
                        // Equal halves with muR 1 and 3 give 2 / (1 + 1/3) = 1.5, not the
                        // arithmetic mean of 2.
                        mu = kMu0 * lenSum / muSum;
                        sigmaM = anyLoss ? lenSum / sigmaMSum : 0.0;
                    }
                    // The electric values scale with the dual face across the edge over the edge's
                    // length, the magnetic ones with the primary face over the dual length. With 1
                    // mm steps everywhere both factors are 1e-3 m.
                    const double areaE = e.dualWidth(a, p[a]) * e.dualWidth(b, p[b]) / e.primaryLength(c, p[c]);
                    const double areaH = e.primaryLength(a, p[a]) * e.primaryLength(b, p[b]) / e.dualWidth(c, p[c]);
                    const std::size_t i = e.index(x, y, z, c);
                    C[i] = (float)(eps * areaE);
                    G[i] = (float)(sigma * areaE);
                    L[i] = (float)(mu * areaH);
                    R[i] = (float)(sigmaM * areaH);
                }
            }
        }
    });
}

// Tests the middle of every edge against the metals. A hit makes the edge a perfect conductor by
// zeroing C, gives it a sheet conductance, or leaves it to the surface impedance extension. Edges
// without a hit keep their dielectric values.
void EngineSetup::assignMetals()
{
    float* C = state.circuit.C();
    float* G = state.circuit.G();
    const double sheetResistance = state.sheetResistance;
    forEachPlane(e.threads(), e.zBase(), e.zBase() + e.zStored(), [&](unsigned, uint32_t z) {
        for (uint32_t y = 0; y < e.nodes(1); ++y) {
            const std::vector<GeoObject*> near = shapesNear(-1, (int)y, (int)z, 2);
            if (near.empty())
                continue;
            for (uint32_t x = 0; x < e.nodes(0); ++x) {
                const int p[3] = {(int)x, (int)y, (int)z};
                for (unsigned c = 0; c < 3; ++c) {
                    double pt[3] = {e.line(0)[x], e.line(1)[y], e.line(2)[z]};
                    const double* l = e.line(c).data();
                    const int pc = p[c];
                    // The last node has no line above it, so the half step is carried past the
                    // end: lines ending in 8 and 10 give 11.
                    pt[c] = pc + 1 < (int)e.nodes(c) ? l[pc] + (l[pc + 1] - l[pc]) / 2
                                               : l[pc] + (l[pc] - l[pc - 1]) / 2;
                    intoGivenMesh(e, pt);
                    GeoObject* hit = nullptr;
                    // Searched here rather than through materialAt because the shape itself is
                    // needed below, for its box and its edge width. The first hit wins here too.
                    for (GeoObject* s : near) {
                        if (s->isInside(pt)) {
                            markUsed(*s);
                            hit = s;
                            break;
                        }
                    }
                    if (!hit)
                        continue;
                    const std::size_t i = e.index(x, y, z, c);
                    // Surface edges keep their dielectric values; their
                    // branch comes with the material's extension.
                    if (dynamic_cast<const MatSurfaceImpedance*>(hit->material)) {
                        // An edge for which no positive width is found becomes a perfect conductor
                        // instead.
                        if (surfaceEdgeWidth(*this, hit, p, c, near) <= 0)
                            C[i] = 0.0f;
                        continue;
                    }
                    if (sheetResistance > 0) {
                        double bb[6];
                        hit->getBox(bb);
                        int flat = -1, flatCount = 0;
                        for (int k = 0; k < 3; ++k) {
                            // The exact comparison is meant for shapes given with two equal
                            // coordinates; a thin box with any thickness at all counts as a solid.
                            if (bb[2 * k] == bb[2 * k + 1]) {
                                flat = k;
                                ++flatCount;
                            }
                        }
                        // Exactly one flat axis means a sheet. Solids (none) and wires or points
                        // (two or three) fall through to the perfect conductor.
                        if (flatCount == 1) {
                            // Picks the axis across the edge that lies within the sheet. For a
                            // sheet normal to z, an x edge takes y; a y edge would take z first
                            // and so moves on to x.
                            unsigned t = (c + 1) % 3;
                            if ((int)t == flat)
                                t = (c + 2) % 3;
                            // Conductance of a strip as wide as the dual cell and as long as the
                            // edge: 1 mm wide, 2 mm long at 0.01 ohms per square gives 50 S. It
                            // replaces the dielectric loss, while C keeps its dielectric value.
                            G[i] = (float)(e.dualWidth(t, p[t]) / (sheetResistance * e.primaryLength(c, pc)));
                            continue;
                        }
                    }
                    C[i] = 0.0f;
                }
            }
        }
    });
}
