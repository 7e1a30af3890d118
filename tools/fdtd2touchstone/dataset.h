#pragma once
// Reader of the binary dataset file written by fdtdsim: "ZarnData", a version
// word, the size of the entry block, the variable entries, then their values.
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

// Both return an empty text on success, else the reason why the bytes are not
// a dataset; `out` is only filled on success.
std::string parseDataset(const std::vector<unsigned char>& bytes, Dataset& out);
// Refuses what is not a regular file or is larger than kMaxDatasetBytes.
std::string readDataset(const std::string& path, Dataset& out);

// Far above any result fdtdsim writes (a 361 x 181 pattern is under 3 MiB).
constexpr uint64_t kMaxDatasetBytes = uint64_t(256) << 20;
