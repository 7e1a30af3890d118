#pragma once
// The binary dataset file of fdtdsim's results, its one definition for the
// writer (fdtdsim) and the readers (fdtd2touchstone, tests): "ZarnData", a
// version word, the size of the entry block, the variable entries, their
// values in entry order, all little-endian; then a checksum record, "ZCRC"
// and the CRC-32 of every byte before it. A reader that takes the values by
// their counts never reaches that record.
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

struct DatasetVariable {
    std::string name;
    std::string dependency;      // independent variable names, blank separated; empty if none
    bool real = false;           // 8-byte doubles, else complex (16 bytes)
    std::vector<std::complex<double>> values; // real values have imaginary part 0
};

struct Dataset {
    std::vector<DatasetVariable> variables;
    const DatasetVariable* find(const std::string& name) const;
};

// The file's bytes for d, checksum record included. Real variables store the
// real parts of their values.
std::vector<unsigned char> encodeDataset(const Dataset& d);

// Both return an empty text on success, else the reason why the bytes are not
// a dataset; `out` is only filled on success.
std::string parseDataset(const std::vector<unsigned char>& bytes, Dataset& out);
// Refuses what is not a regular file or is larger than kMaxDatasetBytes.
std::string readDataset(const std::string& path, Dataset& out);

// Far above any result fdtdsim writes (a 361 x 181 pattern is under 3 MiB).
constexpr uint64_t kMaxDatasetBytes = uint64_t(256) << 20;
