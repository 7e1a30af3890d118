#include "fielddump.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "atomicfile.h"
#include "engine.h"

namespace {

const char* quantityName(DumpQuantity q)
{
    return q == DumpQuantity::Electric ? "E" : q == DumpQuantity::Magnetic ? "H" : "J";
}

// Runs work(first, last) on contiguous node ranges on up to `threads`
// threads. The workers of the step loop wait between batches, so their
// cores are free; each node is written by one thread, in the same way for
// any thread count.
template <class Work>
void forNodeRanges(std::size_t nodes, unsigned threads, Work work)
{
    constexpr std::size_t minNodesPerThread = 16384;
    std::size_t t = std::min<std::size_t>(threads ? threads : 1, nodes / minNodesPerThread);
    if (t <= 1) {
        work(std::size_t(0), nodes);
        return;
    }
    std::vector<std::thread> helpers;
    for (std::size_t k = 1; k < t; ++k)
        helpers.emplace_back(work, nodes * k / t, nodes * (k + 1) / t);
    work(std::size_t(0), nodes / t);
    for (auto& h : helpers)
        h.join();
}

} // namespace

FieldDump::FieldDump(FdtdEngine* engine, DumpQuantity quantity, const unsigned lo[3], const unsigned hi[3],
                     uint32_t every, std::vector<double> frequencies)
    : OutputProbe(engine), quantity(quantity), every(every), frequencies(std::move(frequencies))
{
    halfStep = quantity == DumpQuantity::Electric ? 0 : 1;
    for (unsigned k = 0; k < 3; ++k) {
        this->lo[k] = lo[k];
        this->hi[k] = hi[k];
        size[k] = hi[k] - lo[k] + 1;
        if (quantity == DumpQuantity::SurfaceCurrent && size[k] == 1 && normal < 0)
            normal = int(k);
    }
}

FieldDump::~FieldDump()
{
    if (writer.joinable()) {
        {
            std::lock_guard<std::mutex> g(lock);
            stopping = true;
        }
        changed.notify_all();
        writer.join();
    }
}

std::size_t FieldDump::memoryBytes() const
{
    // The running sums, or up to three sample buffers (one being filled,
    // two waiting), plus the arrays of the final write.
    const std::size_t raw = std::size_t(size[0] + 1) * (size[1] + 1) * (size[2] + 1);
    // Across ranks rank 0 also keeps the gathered values with their indices
    // (and the transfer's copy), 3 per stored position of the region.
    const std::size_t gathered = engine->distributed() ? raw * 3 * (sizeof(uint64_t) + 2 * sizeof(float)) : 0;
    if (every)
        return nodes() * (3 * 3 * sizeof(float) + 1) + gathered;
    return raw * frequencies.size() * 3 * sizeof(std::complex<float>) + nodes() * (13 * sizeof(float) + 1) +
           gathered;
}

std::size_t FieldDump::diskBytes(std::size_t samples) const
{
    const std::size_t perNode = every ? samples * 3 * sizeof(float) : frequencies.size() * 7 * sizeof(float);
    // Coordinates, mask and some room for the HDF5 structures.
    return nodes() * (perNode + 1) + 8 * (size[0] + size[1] + size[2]) + 64 * 1024;
}

std::string FieldDump::open(const std::string& path, std::vector<uint8_t> metal)
{
    DumpLayout layout;
    layout.quantity = quantityName(quantity);
    layout.frequencyDomain = every == 0;
    layout.normal = normal;
    for (unsigned k = 0; k < 3; ++k) {
        layout.origin[k] = lo[k];
        layout.coords[k].assign(engine->line(k).begin() + lo[k], engine->line(k).begin() + hi[k] + 1);
    }
    layout.metal = std::move(metal);
    std::string err = file.create(path, layout);
    if (!err.empty())
        return err;
    prepareReads();
    if (every == 0)
        spectra.assign(std::size_t(rawSize[0]) * rawSize[1] * rawSize[2] * frequencies.size() * 3, {0.0f, 0.0f});
    else
        writer = std::thread(&FieldDump::writerLoop, this);
    return {};
}

void FieldDump::prepareReads()
{
    prepareTables();
    if (every == 0) {
        // The transform is linear, and so is the step from the stored values
        // to the nodes: the sums are kept for the stored values of the
        // region and the layer below it, and taken to the nodes at the end.
        for (unsigned k = 0; k < 3; ++k) {
            rawLo[k] = lo[k] > 0 ? lo[k] - 1 : 0;
            rawSize[k] = hi[k] - rawLo[k] + 1;
        }
    }
}

void FieldDump::prepareTables()
{
    const FdtdEngine& e = *engine;
    const std::size_t G = e.groups();
    xOffset.resize(e.nodes(0));
    for (unsigned x = 0; x < e.nodes(0); ++x)
        xOffset[x] = (x % G) * 12 + x / G;
    stride[0] = 0; // along x the offset table applies
    stride[1] = G * 12;
    stride[2] = e.planeFloats();
    for (unsigned c = 0; c < 3; ++c) {
        const unsigned n = e.nodes(c);
        const double* l = e.line(c).data();
        edgeBelow[c].assign(n, 0.0);
        edgeAbove[c].assign(n, 0.0);
        faceScale[c].resize(n);
        for (unsigned i = 0; i < n; ++i) {
            // Stored E values are edge voltages: divided by the edge length
            // they give the field at the edge centre, interpolated to the
            // node; the outermost nodes have an edge on one side only.
            const double d0 = i > 0 ? l[i] - l[i - 1] : 0.0, d1 = i + 1 < n ? l[i + 1] - l[i] : 0.0;
            if (i == 0)
                edgeAbove[c][i] = 1.0 / d1;
            else if (i + 1 == n)
                edgeBelow[c][i] = 1.0 / d0;
            else
                edgeBelow[c][i] = d1 / (d0 + d1) / d0, edgeAbove[c][i] = d0 / (d0 + d1) / d1;
            // Stored H values are face currents, H times the dual length.
            faceScale[c][i] = 1.0 / e.dualWidth(c, int(i));
        }
    }
}

template <class Acc, class Out, class Get>
void FieldDump::valueFrom(Get get, unsigned x, unsigned y, unsigned z, Out out[3]) const
{
    const unsigned p[3] = {x, y, z};
    if (quantity == DumpQuantity::Electric) {
        for (unsigned c = 0; c < 3; ++c) {
            const unsigned i = p[c];
            Acc v = 0.0;
            if (edgeAbove[c][i] != 0.0) {
                const long q[3] = {x, y, z};
                v += Acc(get(q, c)) * edgeAbove[c][i];
            }
            if (edgeBelow[c][i] != 0.0) {
                long q[3] = {x, y, z};
                --q[c];
                v += Acc(get(q, c)) * edgeBelow[c][i];
            }
            out[c] = Out(v);
        }
        return;
    }
    // The face of component c at index i lies half a cell above node i on
    // both other axes; faces that would lie outside the grid do not count.
    auto inside = [&](unsigned axis, long q) { return q >= 0 && q + 2 <= long(engine->nodes(axis)); };
    // Mean of component c over the faces at q and at q moved by -1 along
    // the axes a (and b, when a != b).
    auto faceMean = [&](unsigned c, const long q[3], unsigned a, unsigned b) {
        Acc sum = 0.0;
        int count = 0;
        for (int da = 0; da < 2; ++da)
            for (int db = 0; db < (a == b ? 1 : 2); ++db) {
                long f[3] = {q[0], q[1], q[2]};
                f[a] -= da;
                f[b] -= db;
                if (inside(a, f[a]) && inside(b, f[b])) {
                    sum += Acc(get(f, c));
                    ++count;
                }
            }
        return count ? Acc(sum / double(count)) : Acc(0.0);
    };
    const long node[3] = {x, y, z};
    if (quantity == DumpQuantity::Magnetic) {
        for (unsigned c = 0; c < 3; ++c)
            out[c] = Out(faceMean(c, node, (c + 1) % 3, (c + 2) % 3) * faceScale[c][p[c]]);
        return;
    }
    // Surface current n x (H above - H below) on the plane normal to n.
    const unsigned n = unsigned(normal);
    Acc jump[3] = {0.0, 0.0, 0.0};
    for (unsigned t : {(n + 1) % 3, (n + 2) % 3}) {
        const unsigned u = 3 - n - t; // the other axis in the plane
        for (int side = 0; side < 2; ++side) {
            long q[3] = {x, y, z};
            q[n] -= side; // side 0: the face layer above the plane, 1: below
            if (inside(n, q[n]))
                jump[t] += (side == 0 ? 1.0 : -1.0) * faceMean(t, q, u, u) * faceScale[t][p[t]];
        }
    }
    const unsigned t1 = (n + 1) % 3, t2 = (n + 2) % 3;
    out[n] = Out(0.0f);
    out[t2] = Out(jump[t1]);
    out[t1] = Out(-jump[t2]);
}

float FieldDump::gathered(const long q[3], unsigned c) const
{
    const unsigned x = unsigned(q[0]), y = unsigned(q[1]), z = unsigned(q[2]);
    return quantity == DumpQuantity::Electric ? engine->probeE(x, y, z, c) : engine->probeH(x, y, z, c);
}

void FieldDump::readFields() const
{
    if (every) {
        float out[3];
        unsigned x, y, z;
        for (std::size_t node = 0; node < nodes(); ++node) {
            nodeAt(node, x, y, z);
            valueAt(x, y, z, out);
        }
        return;
    }
    for (unsigned z = rawLo[2]; z < rawLo[2] + rawSize[2]; ++z)
        for (unsigned y = rawLo[1]; y < rawLo[1] + rawSize[1]; ++y)
            for (unsigned x = rawLo[0]; x < rawLo[0] + rawSize[0]; ++x)
                for (unsigned c = 0; c < 3; ++c) {
                    const long q[3] = {x, y, z};
                    (void)gathered(q, c);
                }
}

void FieldDump::valueAt(unsigned x, unsigned y, unsigned z, float out[3]) const
{
    if (engine->distributed()) {
        valueFrom<double>([&](const long q[3], unsigned c) { return gathered(q, c); }, x, y, z, out);
        return;
    }
    const float* field = quantity == DumpQuantity::Electric ? engine->E() : engine->H();
    auto get = [&](const long q[3], unsigned c) {
        return field[std::size_t(q[2]) * stride[2] + std::size_t(q[1]) * stride[1] + xOffset[std::size_t(q[0])] +
                     c * 4];
    };
    valueFrom<double>(get, x, y, z, out);
}

void FieldDump::nodeAt(std::size_t node, unsigned& x, unsigned& y, unsigned& z) const
{
    x = lo[0] + unsigned(node % size[0]);
    y = lo[1] + unsigned(node / size[0] % size[1]);
    z = lo[2] + unsigned(node / (std::size_t(size[0]) * size[1]));
}

void FieldDump::fill(float* values) const
{
    forNodeRanges(nodes(), engine->activeThreads(), [&](std::size_t first, std::size_t last) {
        unsigned x, y, z;
        for (std::size_t node = first; node < last; ++node) {
            nodeAt(node, x, y, z);
            valueAt(x, y, z, values + 3 * node);
        }
    });
}

void FieldDump::sample()
{
    if (!file.isOpen() || !failure.empty())
        return;
    const auto start = std::chrono::steady_clock::now();
    struct Timer {
        std::chrono::steady_clock::time_point start;
        double& total;
        ~Timer() { total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
    } timer{start, samplingSeconds};
    const double t = engine->timeOf(halfStep != 0);
    if (every == 0) {
        // Fourier transform by the rectangle rule over the sampling
        // intervals; the first sample (no field yet) has no interval.
        const double dt = sampled ? t - lastTime : 0.0;
        lastTime = t;
        sampled = true;
        ++sampleCount;
        if (dt == 0.0)
            return;
        std::vector<std::complex<float>> factor(frequencies.size());
        for (std::size_t f = 0; f < frequencies.size(); ++f) {
            const double phase = -2.0 * 3.141592653589793 * frequencies[f] * t;
            factor[f] = {float(std::cos(phase) * dt), float(std::sin(phase) * dt)};
        }
        const float* field = quantity == DumpQuantity::Electric ? engine->E() : engine->H();
        const std::size_t raw = std::size_t(rawSize[0]) * rawSize[1] * rawSize[2];
        const bool distributed = engine->distributed();
        forNodeRanges(raw, engine->activeThreads(), [&](std::size_t first, std::size_t last) {
            for (std::size_t node = first; node < last; ++node) {
                const unsigned x = rawLo[0] + unsigned(node % rawSize[0]);
                const unsigned y = rawLo[1] + unsigned(node / rawSize[0] % rawSize[1]);
                const unsigned z = rawLo[2] + unsigned(node / (std::size_t(rawSize[0]) * rawSize[1]));
                float v[3];
                if (distributed) {
                    const long q[3] = {x, y, z};
                    for (unsigned c = 0; c < 3; ++c)
                        v[c] = gathered(q, c);
                } else {
                    const float* f = field + std::size_t(z) * stride[2] + std::size_t(y) * stride[1] + xOffset[x];
                    v[0] = f[0], v[1] = f[4], v[2] = f[8];
                }
                std::complex<float>* s = &spectra[node * factor.size() * 3];
                for (const std::complex<float>& w : factor) {
                    s[0] += v[0] * w;
                    s[1] += v[1] * w;
                    s[2] += v[2] * w;
                    s += 3;
                }
            }
        });
        return;
    }
    if (engine->step() < nextStep)
        return;
    nextStep = (engine->step() / every + 1) * every;
    ++sampleCount;
    Pending p{engine->step(), t, std::vector<float>(nodes() * 3)};
    fill(p.values.data());
    std::unique_lock<std::mutex> g(lock);
    changed.wait(g, [&] { return queue.size() < 2; });
    if (!writeFailure.empty()) {
        failure = writeFailure;
        return;
    }
    queue.push_back(std::move(p));
    g.unlock();
    changed.notify_all();
}

void FieldDump::writerLoop()
{
    for (;;) {
        std::unique_lock<std::mutex> g(lock);
        changed.wait(g, [&] { return stopping || !queue.empty(); });
        if (queue.empty())
            return;
        Pending p = std::move(queue.front());
        g.unlock();
        std::string err = writeFailure.empty() ? file.writeSample(p.step, p.time, p.values.data()) : std::string();
        g.lock();
        queue.pop_front();
        if (!err.empty() && writeFailure.empty())
            writeFailure = err;
        g.unlock();
        changed.notify_all();
    }
}

std::string FieldDump::close()
{
    if (verbose >= 0)
        std::printf("Dump '%s': %u samples, %.2f sec of sampling in the time loop\n", file.path().c_str(),
                    sampleCount, samplingSeconds);
    if (writer.joinable()) {
        {
            std::lock_guard<std::mutex> g(lock);
            stopping = true;
        }
        changed.notify_all();
        writer.join();
        if (failure.empty())
            failure = writeFailure;
    }
    if (!file.isOpen())
        return failure.empty() ? "the dump '" + file.path() + "' was never opened" : failure;
    // The sums are kept node by node (one stream per sample); the file wants
    // one frequency at a time.
    const std::size_t count = nodes(), F = frequencies.size();
    std::vector<std::complex<float>> one(3 * count);
    for (std::size_t f = 0; f < F && failure.empty(); ++f) {
        auto get = [&](const long q[3], unsigned c) {
            const std::size_t node = (std::size_t(q[2] - rawLo[2]) * rawSize[1] + std::size_t(q[1] - rawLo[1])) *
                                         rawSize[0] +
                                     std::size_t(q[0] - rawLo[0]);
            return spectra[(node * F + f) * 3 + c];
        };
        forNodeRanges(count, engine->activeThreads(), [&](std::size_t first, std::size_t last) {
            unsigned x, y, z;
            for (std::size_t node = first; node < last; ++node) {
                nodeAt(node, x, y, z);
                valueFrom<std::complex<double>>(get, x, y, z, &one[3 * node]);
            }
        });
        failure = file.writeFrequency(frequencies[f], one.data());
    }
    if (!failure.empty()) {
        file.discard();
        return failure;
    }
    return file.close();
}

PortSignals::PortSignals(FdtdEngine* engine, std::vector<const VoltageProbe*> ports, const VoltageProbe* current)
    : OutputProbe(engine), ports(std::move(ports)), current(current)
{
}

std::string PortSignals::open(const std::string& target)
{
    path = target;
    std::string err = checkCreatable(target);
    if (err.empty() && !output.open(target, err))
        return err;
    if (err.empty()) {
        std::fputs("step,time_s", output.stream());
        for (std::size_t i = 1; i <= ports.size(); ++i)
            std::fprintf(output.stream(), ",V%zu_V", i);
        std::fputs(",I1_A\n", output.stream());
    }
    return err;
}

void PortSignals::sample()
{
    std::FILE* f = output.stream();
    if (!f)
        return;
    const uint32_t step = engine->step();
    std::fprintf(f, "%u,%.17g", step, double(step) * engine->dt());
    for (const VoltageProbe* p : ports)
        std::fprintf(f, ",%.17g", p->measure());
    std::fprintf(f, ",%.17g\n", current ? current->measure() : 0.0);
}

void PortSignals::readFields() const
{
    for (const VoltageProbe* p : ports)
        p->readFields();
    if (current)
        current->readFields();
}

std::string PortSignals::close()
{
    std::string err;
    if (!output.stream())
        return "the signal file '" + path + "' was not opened";
    output.commit(err);
    return err;
}
