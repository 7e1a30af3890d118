// Huygens-box face probes: E and H at the mesh nodes of one face, kept as a
// running single-frequency DFT, handed to the far-field transform at the end.
#include <algorithm>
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
        long low = m - 1 + (long)engine->addedCells(2 * k);
        long high = (long)engine->nodes(k) - m - (long)engine->addedCells(2 * k + 1);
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

void FieldProbe::reset()
{
    if (sums)
        std::fill(sums.get(), sums.get() + 6 * std::size_t(size[0]) * size[1] * size[2], std::complex<float>());
}

namespace {

// E and H at every node of rows [first, end) of the box, x fastest, then
// y, then z; a row is the run of nodes along x at one y and z.
template <class Use>
void forEachNode(const FdtdEngine& engine, const uint32_t lo[3], const uint32_t hi[3], std::size_t first,
                 std::size_t end, Use use)
{
    const std::size_t ny = std::size_t(hi[1]) - lo[1] + 1;
    unsigned node[3];
    double ev[3], hv[3];
    for (std::size_t row = first; row < end; ++row) {
        node[1] = lo[1] + unsigned(row % ny);
        node[2] = lo[2] + unsigned(row / ny);
        for (node[0] = lo[0]; node[0] <= hi[0]; ++node[0]) {
            engine.electricAtNode(node, ev);
            engine.magneticAtNode(node, hv);
            use(ev, hv);
        }
    }
}

} // namespace

void FieldProbe::readFields() const
{
    if (eSum)
        forEachNode(*engine, lo, hi, 0, std::size_t(size[1]) * size[2], [](const double*, const double*) {});
}

void FieldProbe::sample()
{
    samplePart(0, 1);
}

void FieldProbe::samplePart(unsigned r, unsigned R)
{
    const std::size_t rows = std::size_t(size[1]) * size[2];
    const std::size_t first = rows * r / R, end = rows * (r + 1) / R;
    if (!eSum || first >= end)
        return;
    const float tE = (float)engine->timeOf(false);
    const float tH = (float)engine->timeOf(true);
    const float phiE = omega * tE;
    const float phiH = omega * tH;
    const float cosE = (float)std::cos((double)phiE), sinE = (float)std::sin((double)phiE);
    const float cosH = (float)std::cos((double)phiH), sinH = (float)std::sin((double)phiH);

    std::complex<float>* e = eSum + first * size[0] * 3;
    std::complex<float>* h = hSum + first * size[0] * 3;
    forEachNode(*engine, lo, hi, first, end, [&](const double* ev, const double* hv) {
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
        const double* coords[3] = {engine->line(0).data() + lo[0], engine->line(1).data() + lo[1],
                                    engine->line(2).data() + lo[2]};
        setup->addFace(size, coords, eSum, hSum);
    }
    if (verbose == -1) { // the tokens of the quiet level only
        std::printf("\t%02d", (int)number * 16 + 19);
        std::fflush(stdout);
    }
}
