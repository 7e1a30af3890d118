#pragma once
// Field dumps and port time signals: probes that observe the fields at the
// probes' sampling points (step 0 and after every batch) and write files
// after the run.
#include <complex>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "atomicfile.h"
#include "h5dump.h"
#include "probes.h"

// A probe whose file is written when the run is over.
class OutputProbe : public Probe {
public:
    using Probe::Probe;
    // Empty text when the file is complete, else why it is not.
    virtual std::string close() = 0;
    // Its file holds one excitation from step 0 on and cannot take a second
    // one back; the every-port run keeps output probes out of the engine's
    // list from its second excitation on, so they never see a restart.
    void reset() override {}
};

enum class DumpQuantity { Electric, Magnetic, SurfaceCurrent };

class FieldDump : public OutputProbe {
public:
    // lo/hi: inclusive node ranges of the region. A surface-current dump is
    // flat on `normal`. every > 0: time domain, one sample at the first
    // sampling point at or after each multiple of `every` steps; every = 0:
    // frequency domain at `frequencies` (Hz).
    FieldDump(FdtdEngine* engine, DumpQuantity quantity, const unsigned lo[3], const unsigned hi[3], uint32_t every,
              std::vector<double> frequencies);
    ~FieldDump() override;

    // Node coordinates and the metal mask (one byte per node, x fastest;
    // empty for none). Creates the file before the run, so that an
    // unwritable path is refused early.
    std::string open(const std::string& path, std::vector<uint8_t> metal);
    // Across ranks, on the ranks other than 0: no file, only what lists the
    // values sample() reads, so that they send their share of them.
    void prepareReads();
    void sample() override;
    void readFields() const override;
    std::string close() override;

    std::size_t nodes() const { return std::size_t(size[0]) * size[1] * size[2]; }
    // What the dump needs while the run lasts, and on the disk when `samples`
    // time samples are written.
    std::size_t memoryBytes() const;
    std::size_t diskBytes(std::size_t samples) const;

    // The node vector of the dumped quantity at (x, y, z): E interpolated
    // from the edges, H averaged from the faces, the surface current from
    // the tangential H just above and below a plane normal to `normal`.
    void valueAt(unsigned x, unsigned y, unsigned z, float out[3]) const;

    DumpQuantity quantity;
    uint32_t size[3];
    int normal = -1;
    uint32_t every;
    std::vector<double> frequencies;

private:
    // The node vector from stored values get(q, c) (q a node index, c the
    // component), summed in Acc.
    template <class Acc, class Out, class Get>
    void valueFrom(Get get, unsigned x, unsigned y, unsigned z, Out out[3]) const;
    void prepareTables();
    // Across ranks: stored value c at node q of the dumped field as rank 0
    // gathered it (listed for gathering during the dry reading).
    float gathered(const long q[3], unsigned c) const;
    void nodeAt(std::size_t node, unsigned& x, unsigned& y, unsigned& z) const;
    void fill(float* values) const;
    void writerLoop();

    // Index and scale tables of the grid, made by open().
    std::vector<std::size_t> xOffset;    // (x mod G) * 12 + x div G
    std::size_t stride[3] = {0, 0, 0};   // of y and z in the float index
    std::vector<double> edgeBelow[3], edgeAbove[3]; // E: weight / edge length
    std::vector<double> faceScale[3];    // H: 1 / dual length

    H5DumpFile file;
    // Frequency dumps: sums of the stored values of the region and the layer
    // below it (rawLo, rawSize), by node, then frequency, then component.
    unsigned rawLo[3] = {0, 0, 0};
    uint32_t rawSize[3] = {0, 0, 0};
    std::vector<std::complex<float>> spectra;
    uint32_t sampleCount = 0;
    double samplingSeconds = 0.0; // spent in sample(), for the report
    double lastTime = 0.0;
    bool sampled = false;
    uint32_t nextStep = 0;
    std::string failure;

    // Time samples go to the disk on a writer thread, so that a slow disk
    // only holds up the loop when two samples are still waiting.
    struct Pending {
        uint32_t step;
        double time;
        std::vector<float> values;
    };
    std::thread writer;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Pending> queue;
    bool stopping = false;
    std::string writeFailure;
};

// Step, time, the voltage of every port and the current of port 1, one row
// per sampling point, as the port probes see them.
class PortSignals : public OutputProbe {
public:
    PortSignals(FdtdEngine* engine, std::vector<const VoltageProbe*> ports, const VoltageProbe* current);
    // Creates the temporary beside `path` and writes the head line; each
    // sample() then adds a row to it, so that a long run holds no table in
    // memory. close() renames it over `path`.
    std::string open(const std::string& path);
    void sample() override;
    void readFields() const override;
    std::string close() override;

private:
    std::vector<const VoltageProbe*> ports; // by port number
    const VoltageProbe* current;
    std::string path;
    AtomicFile output;
};
