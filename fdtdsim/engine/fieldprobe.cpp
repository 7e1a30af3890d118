// Huygens-box face probes: E and H at the mesh nodes of one face, kept as a
// running single-frequency DFT, handed to the far-field transform at the end.
#include <cmath>
#include <cstdio>
#include <new>

#include "engine.h"
#include "farfield.h"

FieldProbe::FieldProbe(FdtdEngine* engine, RadiationSetup* setup, unsigned face)
    : Probe(engine), setup(setup), omega((float)(-2.0 * 3.141592653589793 * setup->frequency))
{
    number = (int32_t)face;
    const long m = setup->margin < 2 ? 2 : setup->margin;
    std::size_t nodes = 1;
    for (unsigned k = 0; k < 3; ++k) {
        // The margin counts from the faces of the given mesh, inside any
        // PML cells added outside it.
        long low = m - 1 + (long)engine->layerCells[2 * k];
        long high = (long)engine->n[k] - m - (long)engine->layerCells[2 * k + 1];
        if (high < low)
            return; // the box does not fit: ok() stays false
        if (k == face / 2) {
            if (face & 1)
                low = high;
            else
                high = low;
        }
        lo[k] = (uint32_t)low;
        hi[k] = (uint32_t)high;
        size[k] = (uint32_t)(high - low + 1);
        nodes *= size[k];
    }
    sums.reset(new (std::nothrow) std::complex<float>[6 * nodes]());
    if (sums) {
        eSum = sums.get();
        hSum = eSum + 3 * nodes;
    }
}

FieldProbe::~FieldProbe() = default;

// The stored E values are edge voltages; dividing by the edge length gives
// the field at the edge centre, which is then interpolated to the node.
void FdtdEngine::electricAtNode(const unsigned node[3], double out[3]) const
{
    for (unsigned c = 0; c < 3; ++c) {
        const unsigned i = node[c];
        const double* l = lines[c].data();
        const double d0 = l[i] - l[i - 1];
        const double d1 = l[i + 1] - l[i];
        unsigned below[3] = {node[0], node[1], node[2]};
        below[c] = i - 1;
        const double eLow = probeE(below[0], below[1], below[2], c) / d0;
        const double eHigh = probeE(node[0], node[1], node[2], c) / d1;
        out[c] = eLow * d1 / (d0 + d1) + eHigh * d0 / (d0 + d1);
    }
}

// The stored H values are face currents (H times the dual length); the mean
// of the four faces around the node's dual edge, per dual length.
void FdtdEngine::magneticAtNode(const unsigned node[3], double out[3]) const
{
    for (unsigned c = 0; c < 3; ++c) {
        const unsigned c1 = (c + 1) % 3, c2 = (c + 2) % 3;
        const unsigned i = node[c];
        const double* l = lines[c].data();
        unsigned p[3] = {node[0], node[1], node[2]};
        double sum = probeH(p[0], p[1], p[2], c);
        p[c1] -= 1;
        sum += probeH(p[0], p[1], p[2], c);
        p[c2] -= 1;
        sum += probeH(p[0], p[1], p[2], c);
        p[c1] += 1;
        sum += probeH(p[0], p[1], p[2], c);
        out[c] = sum * 0.5 / (l[i + 1] - l[i - 1]);
    }
}

namespace {

// E and H at every node of the box, x fastest, then y, then z.
template <class Use>
void forEachNode(const FdtdEngine& engine, const uint32_t lo[3], const uint32_t hi[3], Use use)
{
    unsigned node[3];
    double ev[3], hv[3];
    for (node[2] = lo[2]; node[2] <= hi[2]; ++node[2])
        for (node[1] = lo[1]; node[1] <= hi[1]; ++node[1])
            for (node[0] = lo[0]; node[0] <= hi[0]; ++node[0]) {
                engine.electricAtNode(node, ev);
                engine.magneticAtNode(node, hv);
                use(ev, hv);
            }
}

} // namespace

void FieldProbe::readFields() const
{
    if (eSum)
        forEachNode(*engine, lo, hi, [](const double*, const double*) {});
}

void FieldProbe::sample()
{
    if (!eSum)
        return;
    const float tE = (float)engine->timeOf(false);
    const float tH = (float)engine->timeOf(true);
    const float phiE = omega * tE;
    const float phiH = omega * tH;
    const float cosE = (float)std::cos((double)phiE), sinE = (float)std::sin((double)phiE);
    const float cosH = (float)std::cos((double)phiH), sinH = (float)std::sin((double)phiH);

    std::complex<float>* e = eSum;
    std::complex<float>* h = hSum;
    forEachNode(*engine, lo, hi, [&](const double* ev, const double* hv) {
        for (unsigned c = 0; c < 3; ++c, ++e, ++h) {
            const float ef = (float)ev[c], hf = (float)hv[c];
            *e += std::complex<float>(ef * cosE, ef * sinE);
            *h += std::complex<float>(hf * cosH, hf * sinH);
        }
    });
}

void FieldProbe::finish()
{
    if (verbose >= 0)
        std::printf("Far-field analysis %d: %d/%d, %d/%d, %d/%d\n", (int)number, (int)lo[0], (int)hi[0], (int)lo[1],
                    (int)hi[1], (int)lo[2], (int)hi[2]);
    if (eSum) {
        const double* coords[3] = {engine->lines[0].data() + lo[0], engine->lines[1].data() + lo[1],
                                    engine->lines[2].data() + lo[2]};
        setup->addFace(size, coords, eSum, hSum);
    }
    if (verbose < 0) {
        std::printf("\t%02d", (int)number * 16 + 19);
        std::fflush(stdout);
    }
}
