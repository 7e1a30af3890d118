#pragma once
// A result dataset file read back for the tests: its entries in file order
// and their values as complex numbers (reals with imaginary part 0).
#include <gtest/gtest.h>

#include <complex>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "dataset.h"

struct Entries {
    std::vector<std::string> names;
    std::map<std::string, std::vector<std::complex<double>>> values;
};

inline Entries readDataset(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Dataset d;
    Entries out;
    EXPECT_EQ(parseDataset(bytes, d), "") << path;
    for (const DatasetVariable& v : d.variables) {
        out.names.push_back(v.name);
        out.values[v.name] = v.values;
    }
    return out;
}
