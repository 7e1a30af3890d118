#pragma once
// Field dump files: an HDF5 file with the node coordinates of a rectilinear
// region, a metal mask and one vector dataset per time sample or per
// frequency, and an XDMF descriptor beside it so that ParaView opens it as a
// rectilinear grid with named vector fields.
//
// Layout (all arrays C order, z slowest, vector component fastest):
//   attributes of "/": quantity ("E", "H" or "J"), domain ("time" or
//     "frequency"), units, normal (axis 0..2 of a J plane, -1 otherwise),
//     origin_index (grid index of the first node per axis)
//   /x /y /z            float64 node coordinates, attribute units = "m"
//   /metal              uint8 [nz][ny][nx], 1 where the node lies on metal
//   time domain:        /steps uint32 [T], /times float64 [T] (s),
//                       /<Q>/<k> float32 [nz][ny][nx][3], attributes step, time
//   frequency domain:   /frequencies float64 [F] (Hz),
//                       /<Q>_re/<k>, /<Q>_im/<k> float32 [nz][ny][nx][3] and
//                       /<Q>_abs/<k> float32 [nz][ny][nx] (length of the
//                       complex vector), attribute frequency
// <k> is the sample or frequency index written with six digits.
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "atomicfile.h"

struct DumpLayout {
    std::string quantity;       // "E", "H" or "J"
    bool frequencyDomain = false;
    int normal = -1;            // axis of a J plane, else -1
    unsigned origin[3] = {0, 0, 0};
    std::vector<double> coords[3];
    std::vector<uint8_t> metal; // one per node, x fastest; empty means none

    std::size_t nodes() const { return coords[0].size() * coords[1].size() * coords[2].size(); }
    // "V/m" for E, "A/m" for H and J; frequency dumps hold the Fourier
    // transform, so their unit carries an extra second.
    std::string units() const;
};

// Writes one dump. The data go to a hidden temporary file in the target
// folder; close() renames it over the target (or writes it into a device or
// pipe), so an interrupted run never leaves a half-written file under the
// requested name.
class H5DumpFile {
public:
    H5DumpFile() = default;
    ~H5DumpFile();
    H5DumpFile(const H5DumpFile&) = delete;
    H5DumpFile& operator=(const H5DumpFile&) = delete;

    // Empty text on success, else why the file cannot be created.
    std::string create(const std::string& path, const DumpLayout& layout);
    bool isOpen() const { return file >= 0; }

    // values: nodes * 3 floats.
    std::string writeSample(uint32_t step, double time, const float* values);
    // values: nodes * 3 complex floats.
    std::string writeFrequency(double frequency, const std::complex<float>* values);

    // Writes the sample or frequency lists, closes, renames and writes the
    // descriptor "<path without .h5>.xmf". Empty text on success.
    std::string close();
    // Removes the temporary file without keeping anything.
    void discard();

    const std::string& path() const { return finalPath; }

private:
    long long file = -1; // hid_t
    DumpLayout layout;
    std::string finalPath;
    AtomicFile output;
    std::vector<uint32_t> steps;
    std::vector<double> times;
    std::vector<double> frequencies;
};

// Name of the descriptor beside a dump file: ".h5" replaced by ".xmf" (or
// ".xmf" appended).
std::string xdmfPathFor(const std::string& h5Path);

// The XDMF text for a dump whose HDF5 file is referred to as `h5Name`
// (relative to the descriptor). `labels` are the time values (s) of the
// samples, or the frequencies (Hz), which ParaView shows as its time axis.
std::string xdmfText(const DumpLayout& layout, const std::string& h5Name, const std::vector<double>& labels);

// One plane of a frequency-domain dump, as read back by the renderers.
struct DumpPlane {
    std::string quantity, units;
    double frequency = 0.0;
    int axisU = 0, axisV = 1;        // the two axes spanned by the plane
    std::vector<double> u, v;        // node coordinates along them (m)
    std::vector<float> magnitude;    // |vector| per node, u fastest
    std::vector<uint8_t> metal;      // per node, u fastest (may be all 0)
};

// Both readers refuse a damaged file with a message instead of crashing or
// hanging: sizes are bounded by the file's size, and the text attributes are
// read in a short-lived child process (libhdf5 trusts the heap that holds
// them). Not for a process whose other threads use HDF5 at the same time.
// Lists the frequencies of a frequency-domain dump (empty text on success).
std::string readDumpFrequencies(const std::string& path, std::vector<double>& frequencies);
// Reads the frequency nearest to `frequency` (any value when < 0: the first)
// of a dump that is flat on exactly one axis. Empty text on success.
std::string readDumpPlane(const std::string& path, double frequency, DumpPlane& out);
