// Far-field request and the placement of the six Huygens-box face probes;
// the transform itself runs after the time loop.
#include <new>

#include "engine.h"
#include "farfield.h"

// Prepares the far-field request and the storage of the six box faces. RadiationSetup lays out the
// angle grid and the result arrays; each FieldProbe then takes its margin and frequency from that
// setup, picks one face and allocates zeroed sums for it. A face that does not fit or gets no
// memory is left without sums, which the caller must check.
RadiationSetup::RadiationSetup(float frequency, uint32_t azimuthCount, uint32_t elevationCount, uint32_t margin)
    : azimuthCount(azimuthCount | 1), elevationCount(elevationCount | 1), margin(margin), frequency(frequency)
{
    const double pi = 3.141592653589793;
    // The counts are odd after | 1, so both ends and angle 0 are samples: 360 becomes 361, in
    // steps of one degree. The parameters of the same name still hold the unrounded counts, hence
    // this->.
    azimuth.resize(this->azimuthCount);
    elevation.resize(this->elevationCount);
    for (uint32_t i = 0; i < this->azimuthCount; ++i)
        azimuth[i] = i * 2 * pi / (this->azimuthCount - 1) - pi;
    for (uint32_t i = 0; i < this->elevationCount; ++i)
        elevation[i] = i * pi / (this->elevationCount - 1) - pi / 2;
    const std::size_t pairs = (std::size_t)this->azimuthCount * this->elevationCount;
    fields.resize(2 * pairs);
    // Both pointers refer into fields, so resizing it later would leave them dangling.
    eAzimuth = fields.data();
    eElevation = fields.data() + pairs;
    pattern.resize(pairs);
}

FieldProbe::FieldProbe(FdtdEngine* engine, RadiationSetup* setup, unsigned face)
    : Probe(engine), setup(setup), omega((float)(-2.0 * 3.141592653589793 * setup->frequency))
{
    number = (int32_t)face;
    const long m = setup->margin < 2 ? 2 : setup->margin;
    std::size_t nodes = 1;
    for (unsigned k = 0; k < 3; ++k) {
        long low = m - 1, high = (long)engine->n[k] - m;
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
    // Three E components per node, then three H components in the same block; the trailing ()
    // zeroes the sums.
    eSum = new (std::nothrow) std::complex<float>[6 * nodes]();
    if (eSum)
        hSum = eSum + 3 * nodes;
}

FieldProbe::~FieldProbe()
{
    // Frees the H sums too, as hSum points into this block.
    delete[] eSum;
}
