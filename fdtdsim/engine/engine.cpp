// The grid of the engine: node lists, cell sizes, index searches, the
// factor and field blocks; and the probe lists and the field energy.
#include "engine.h"

#include <algorithm>

#include "kernels.h"
#include "planethreads.h"
#include "probes.h"
#include "workers.h"

// A long parameter lets a negative request reach the lower limit instead of wrapping to a large
// count: -3 gives 1, 40 gives 16.
unsigned FdtdEngine::clampThreads(long requested)
{
    return requested < 1 ? 1u : requested > (long)maxThreads ? maxThreads : (unsigned)requested;
}

FdtdEngine::FdtdEngine(unsigned threads) : threads_(clampThreads((long)threads)) {}

FdtdEngine::~FdtdEngine() = default;

bool FdtdEngine::setLines(std::vector<double> x, std::vector<double> y, std::vector<double> z,
                          const uint32_t addedCells[6])
{
    lines_[0] = std::move(x);
    lines_[1] = std::move(y);
    lines_[2] = std::move(z);
    for (unsigned k = 0; k < 3; ++k)
        n_[k] = (uint32_t)lines_[k].size();
    for (unsigned face = 0; face < 6; ++face)
        addedCells_[face] = addedCells ? addedCells[face] : 0;
    // Rounded up so that four lanes hold every x node: 10 nodes give 3 groups, where node 9 sits
    // in group 0, lane 3, and two lanes of each row are padding.
    groups_ = (n_[0] + 3) / 4;
    // Across ranks this process keeps its own slab and the halo planes.
    ranks_ = (unsigned)Ranks::size();
    own_ = PlaneRange{0, n_[2]};
    zBase_ = 0;
    zStored_ = n_[2];
    if (ranks_ > 1) {
        const std::vector<PlaneRange> split = splitPlanes(n_[2], ranks_);
        if (split.empty())
            return false;
        own_ = split[(std::size_t)Ranks::rank()];
        // The halo plane exists only where a neighbour does. Of 100 planes, a rank owning 25 to 49
        // gets base 24 and stores 27 planes; one owning 50 to 99 gets base 49 and stores 51.
        zBase_ = own_.begin ? own_.begin - 1 : 0;
        zStored_ = (own_.end < n_[2] ? own_.end + 1 : n_[2]) - zBase_;
    }
    return true;
}

void FdtdEngine::setFactors(FactorTables tables)
{
    factors_ = std::move(tables);
}

unsigned FdtdEngine::nearestNode(unsigned axis, double v) const
{
    const std::vector<double>& l = lines_[axis];
    const uint32_t count = n_[axis];
    if (count <= 1)
        return 0;
    for (uint32_t i = 0; i + 1 < count; ++i)
        if ((l[i] + l[i + 1]) / 2 >= v)
            return i;
    return count - 1;
}

unsigned FdtdEngine::cellOf(unsigned axis, double v) const
{
    const std::vector<double>& l = lines_[axis];
    const uint32_t count = n_[axis];
    if (count <= 1)
        return 0;
    for (uint32_t i = 1; i < count; ++i)
        if (l[i] >= v)
            return i - 1;
    return count - 1;
}

// The last node has no cell above it and repeats the length of the one below, so the axis needs at
// least two lines.
double FdtdEngine::primaryLength(unsigned axis, int i) const
{
    const std::vector<double>& l = lines_[axis];
    const int last = (int)n_[axis] - 1;
    if (i >= last)
        return l[last] - l[last - 1];
    return l[i + 1] - l[i];
}

double FdtdEngine::dualWidth(unsigned axis, int i) const
{
    const std::vector<double>& l = lines_[axis];
    const int last = (int)n_[axis] - 1;
    if (i <= 0)
        return l[1] - l[0];
    if (i >= last)
        return l[last] - l[last - 1];
    return (l[i + 1] - l[i - 1]) / 2;
}

double FdtdEngine::signedStep(unsigned axis, int i) const
{
    const std::vector<double>& l = lines_[axis];
    const int last = (int)n_[axis] - 1;
    if (i < 0)
        return l[0] - l[1];
    if (i >= last)
        return l[last - 1] - l[last];
    return l[i + 1] - l[i];
}

uint32_t FdtdEngine::cellCount() const
{
    return n_[0] * n_[1] * n_[2];
}

// Needs the grid from setLines(), which fixes the size. Each position takes 12 floats, three
// components of four lanes, and E and H share one block.
bool FdtdEngine::allocateFields()
{
    const std::size_t floats = positions() * 12;
    if (!fields_.allocateUnzeroed(2 * floats)) {
        E_ = H_ = nullptr;
        return false;
    }
    E_ = fields_.get();
    H_ = E_ + floats;
    // Zeroed by one thread per slab of the run, so that each slab's pages
    // are first touched (and placed) by a thread of the loop that uses them.
    const std::vector<Slab> run = slabs();
    // The outer cuts are the stored range, not the first and last slab's own limits, so the halo
    // planes are zeroed too; the block arrives uninitialised.
    std::vector<uint32_t> cuts{zBase_};
    for (std::size_t t = 1; t < run.size(); ++t)
        cuts.push_back(run[t].begin);
    cuts.push_back(zBase_ + zStored_);
    const std::size_t plane = (std::size_t)groups_ * n_[1] * 12;
    forRanges(cuts, [&](unsigned, uint32_t begin, uint32_t end) {
        for (float* field : {E_, H_})
            std::fill(field + (begin - zBase_) * plane, field + (end - zBase_) * plane, 0.0f);
    });
    return true;
}

void FdtdEngine::restart()
{
    std::fill(fields_.get(), fields_.get() + fields_.size(), 0.0f);
    step_ = 0;
    for (auto& hook : hooks_)
        hook->reset();
    for (auto& probe : probes)
        probe->reset();
}

// The new hook takes the old one's place, which keeps the calling order. On success the old hook
// is destroyed and the caller's pointer to it dangles; on failure the new one is destroyed.
bool FdtdEngine::replaceHook(const StepHook* old, std::unique_ptr<StepHook> hook)
{
    for (auto& h : hooks_)
        if (h.get() == old) {
            h = std::move(hook);
            return true;
        }
    return false;
}

std::size_t FdtdEngine::hookStateBytes() const
{
    std::size_t bytes = 0;
    for (const auto& h : hooks_)
        bytes += h->stateBytes();
    return bytes;
}

void FdtdEngine::sampleProbes()
{
    sampleProbes(false);
}

void FdtdEngine::sampleProbeShare(unsigned r, unsigned R)
{
    // Counts only probes sampled whole, so every caller numbers them alike and each falls to one
    // r: with R = 3, number 4 goes to r = 1.
    unsigned k = 0;
    for (const auto& p : probes) {
        if (!p->samplesAlone())
            continue;
        if (p->samplesInParts())
            p->samplePart(r, R);
        else if (k++ % R == r)
            p->sample();
    }
}

void FdtdEngine::sampleProbes(bool skipAlone)
{
    // Every rank has to get here, since the gather comes before the ranks other than 0 leave.
    if (distributed()) {
        gatherProbeFields();
        // The probes live on rank 0; the others only sent their values.
        if (!Ranks::root())
            return;
    }
    for (const auto& p : probes)
        if (!skipAlone || !p->samplesAlone())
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
    // While recording, probeValue() notes the global index and returns 0. This happens once, so
    // the probe list must be complete before the first gather.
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
    probePointsE.gather(E_, zBase_, own_);
    probePointsH.gather(H_, zBase_, own_);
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
    return probeValue(E_, probePointsE, x, y, z, c);
}

float FdtdEngine::probeH(unsigned x, unsigned y, unsigned z, unsigned c) const
{
    return probeValue(H_, probePointsH, x, y, z, c);
}

// H is sampled half a step after E: at step 10 the times are 10 dt for E and 10.5 dt for H.
double FdtdEngine::timeOf(bool half) const
{
    return (double(step()) + 0.5 * (half ? 1 : 0)) * dt_;
}

namespace {

// The view owns nothing and is rebuilt for each call. The cast lets the const fieldEnergy() share
// it with the updates, so the energy kernel must only read.
KernelGrid gridOf(const FdtdEngine& e)
{
    KernelGrid g;
    g.E = const_cast<float*>(e.E());
    g.H = const_cast<float*>(e.H());
    const FactorTables& f = e.factors();
    g.Ca = f.Ca();
    g.Cb = f.Cb();
    g.Da = f.Da();
    g.Db = f.Db();
    g.indexA = f.indexA.get();
    g.indexB = f.indexB.get();
    g.nx = e.nodes(0);
    g.ny = e.nodes(1);
    g.nz = e.nodes(2);
    g.groups = e.groups();
    g.zBase = e.zBase();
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
    // Sized for the whole grid because planes are indexed by global z; across ranks only the own
    // planes are filled here.
    std::vector<double> perPlane(n_[2], 0.0);
    kernelPlaneEnergies(gridOf(*this), own_.begin, own_.end, perPlane.data());
    return totalEnergy(perPlane);
}

double FdtdEngine::totalEnergy(std::vector<double>& perPlane) const
{
    if (distributed()) {
        // Ranks own the planes in z order, so the gathered list is every
        // plane in order and the sum adds as one process does.
        const std::vector<double> mine(perPlane.begin() + own_.begin, perPlane.begin() + own_.end);
        perPlane = Ranks::gatherAll(mine);
    }
    return sumPlaneEnergies(perPlane);
}
