// The grid of the engine: node lists, cell sizes, index searches, the
// factor and field blocks; and the probe lists and the field energy.
#include "engine.h"

#include <algorithm>

#include "kernels.h"
#include "probes.h"

FdtdEngine::FdtdEngine(unsigned threads) : threads(threads) {}

FdtdEngine::~FdtdEngine() = default;

bool FdtdEngine::setLines(std::vector<double> x, std::vector<double> y, std::vector<double> z)
{
    lines[0] = std::move(x);
    lines[1] = std::move(y);
    lines[2] = std::move(z);
    for (unsigned k = 0; k < 3; ++k)
        n[k] = (uint32_t)lines[k].size();
    groups = (n[0] + 3) / 4;
    // Across ranks this process keeps its own slab and the halo planes.
    ranks = (unsigned)Ranks::size();
    own = PlaneRange{0, n[2]};
    zBase = 0;
    zStored = n[2];
    if (ranks > 1) {
        const std::vector<PlaneRange> split = splitPlanes(n[2], ranks);
        if (split.empty())
            return false;
        own = split[(std::size_t)Ranks::rank()];
        zBase = own.begin ? own.begin - 1 : 0;
        zStored = (own.end < n[2] ? own.end + 1 : n[2]) - zBase;
    }
    std::size_t v = 0, floats = 0;
    const bool fits = !__builtin_mul_overflow((std::size_t)groups, (std::size_t)n[1], &v) &&
                      !__builtin_mul_overflow(v, (std::size_t)zStored, &v) &&
                      !__builtin_mul_overflow(v, (std::size_t)3, &v) &&
                      !__builtin_mul_overflow(v, (std::size_t)16, &floats);
    if (!fits || !coefficients.allocate(floats)) {
        Ca = Da = Cb = Db = nullptr;
        return false;
    }
    // Block order C, L, G, R; each V vectors of 4 floats.
    Ca = coefficients.get();
    Da = Ca + 4 * v;
    Cb = Ca + 8 * v;
    Db = Ca + 12 * v;
    return true;
}

unsigned FdtdEngine::nearestNode(unsigned axis, double v) const
{
    const std::vector<double>& l = lines[axis];
    const uint32_t count = n[axis];
    if (count <= 1)
        return 0;
    for (uint32_t i = 0; i + 1 < count; ++i)
        if ((l[i] + l[i + 1]) / 2 >= v)
            return i;
    return count - 1;
}

unsigned FdtdEngine::cellOf(unsigned axis, double v) const
{
    const std::vector<double>& l = lines[axis];
    const uint32_t count = n[axis];
    if (count <= 1)
        return 0;
    for (uint32_t i = 1; i < count; ++i)
        if (l[i] >= v)
            return i - 1;
    return count - 1;
}

double FdtdEngine::primaryLength(unsigned axis, int i) const
{
    const std::vector<double>& l = lines[axis];
    const int last = (int)n[axis] - 1;
    if (i >= last)
        return l[last] - l[last - 1];
    return l[i + 1] - l[i];
}

double FdtdEngine::dualWidth(unsigned axis, int i) const
{
    const std::vector<double>& l = lines[axis];
    const int last = (int)n[axis] - 1;
    if (i <= 0)
        return l[1] - l[0];
    if (i >= last)
        return l[last] - l[last - 1];
    return (l[i + 1] - l[i - 1]) / 2;
}

double FdtdEngine::signedStep(unsigned axis, int i) const
{
    const std::vector<double>& l = lines[axis];
    const int last = (int)n[axis] - 1;
    if (i < 0)
        return l[0] - l[1];
    if (i >= last)
        return l[last - 1] - l[last];
    return l[i + 1] - l[i];
}

uint32_t FdtdEngine::cellCount() const
{
    return n[0] * n[1] * n[2];
}

bool FdtdEngine::allocateFields()
{
    const std::size_t floats = positions() * 12;
    if (!fields.allocate(2 * floats)) {
        E = H = nullptr;
        return false;
    }
    E = fields.get();
    H = E + floats;
    return true;
}

void FdtdEngine::restart()
{
    std::fill(fields.get(), fields.get() + fields.size(), 0.0f);
    step = 0;
    for (auto& hook : hooks)
        hook->reset();
    for (auto& probe : probes)
        probe->reset();
}

bool FdtdEngine::useUncompressedTables()
{
    const std::size_t P = positions();
    if (!indexA.allocate(P) || !indexB.allocate(P))
        return false;
    for (std::size_t q = 0; q < P; ++q)
        indexA[q] = indexB[q] = (uint32_t)(3 * q);
    return true;
}

void FdtdEngine::sampleProbes()
{
    if (distributed()) {
        gatherProbeFields();
        // The probes live on rank 0; the others only sent their values.
        if (!Ranks::root())
            return;
    }
    for (const auto& p : probes)
        p->sample();
}

void FdtdEngine::finishProbes()
{
    if (distributed() && !Ranks::root())
        return;
    for (const auto& p : probes)
        p->finish();
}

void FdtdEngine::gatherProbeFields()
{
    if (!probePointsListed) {
        // One dry reading lists every value the probes will read.
        recordingProbePoints = true;
        for (const auto& p : probes)
            p->readFields();
        recordingProbePoints = false;
        probePointsE.seal(planeFloats());
        probePointsH.seal(planeFloats());
        probePointsListed = true;
    }
    probePointsE.gather(E, zBase, own);
    probePointsH.gather(H, zBase, own);
}

float FdtdEngine::probeValue(const float* field, FieldPoints& points, unsigned x, unsigned y, unsigned z,
                             unsigned c) const
{
    if (!distributed())
        return field[index(x, y, z, c)];
    const uint64_t at = globalIndex(x, y, z, c);
    if (recordingProbePoints) {
        points.add(at);
        return 0.0f;
    }
    return points.value(at);
}

float FdtdEngine::probeE(unsigned x, unsigned y, unsigned z, unsigned c) const
{
    return probeValue(E, probePointsE, x, y, z, c);
}

float FdtdEngine::probeH(unsigned x, unsigned y, unsigned z, unsigned c) const
{
    return probeValue(H, probePointsH, x, y, z, c);
}

double FdtdEngine::timeOf(bool half) const
{
    return (double(step) + 0.5 * (half ? 1 : 0)) * dt;
}

namespace {

KernelGrid gridOf(const FdtdEngine& e)
{
    KernelGrid g;
    g.E = e.E;
    g.H = e.H;
    g.Ca = e.Ca;
    g.Cb = e.Cb;
    g.Da = e.Da;
    g.Db = e.Db;
    g.indexA = e.indexA.get();
    g.indexB = e.indexB.get();
    g.nx = e.n[0];
    g.ny = e.n[1];
    g.nz = e.n[2];
    g.groups = e.groups;
    g.zBase = e.zBase;
    return g;
}

} // namespace

void FdtdEngine::updateE(const Slab& slab)
{
    kernelUpdateE(gridOf(*this), slab.begin, slab.end);
}

void FdtdEngine::updateH(const Slab& slab)
{
    kernelUpdateH(gridOf(*this), slab.begin, slab.end);
}

double FdtdEngine::fieldEnergy() const
{
    std::vector<double> perPlane(n[2], 0.0);
    kernelPlaneEnergies(gridOf(*this), own.begin, own.end, perPlane.data());
    return totalEnergy(perPlane);
}

double FdtdEngine::totalEnergy(std::vector<double>& perPlane) const
{
    if (distributed()) {
        // Ranks own the planes in z order, so the gathered list is every
        // plane in order and the sum adds as one process does.
        const std::vector<double> mine(perPlane.begin() + own.begin, perPlane.begin() + own.end);
        perPlane = Ranks::gatherAll(mine);
    }
    return sumPlaneEnergies(perPlane);
}
