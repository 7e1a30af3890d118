#pragma once
// For the tests of the dataset writer and its readers: dataset files built
// byte by byte, spelled out here apart from the format's code, so that a
// change of the format shows up as a test failure rather than in both the
// writer and the reader at once.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "crc32.h"

namespace datasetbytes {

// Little-endian byte builder.
struct Bytes {
    std::vector<unsigned char> b;
    void raw(const char* s, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            b.push_back(static_cast<unsigned char>(s[i]));
    }
    void text(const char* s) { raw(s, std::strlen(s) + 1); }
    void text(const std::string& s) { raw(s.c_str(), s.size() + 1); }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back((v >> (8 * i)) & 0xff);
    }
    void f64(double d)
    {
        uint64_t v;
        std::memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i)
            b.push_back((v >> (8 * i)) & 0xff);
    }
    void append(const Bytes& other) { b.insert(b.end(), other.b.begin(), other.b.end()); }
    std::string str() const { return {b.begin(), b.end()}; }
};

// The record after the values: "ZCRC" and the CRC-32 of every byte before it.
inline Bytes withChecksum(Bytes f)
{
    const uint32_t crc = checksumCrc32(0, f.b.data(), f.b.size());
    f.raw("ZCRC", 4);
    f.u32(crc);
    return f;
}

struct Variable {
    std::string name;
    bool real;
    std::string dependency;     // empty: none
    std::vector<double> values; // complex values as re, im pairs
};

// "ZarnData", the version word, the entry block size, the entries, the
// values; with checksum the record after them, as fdtdsim writes it.
inline Bytes datasetOf(const std::vector<Variable>& vars, bool checksum = false)
{
    Bytes head, values;
    for (const Variable& v : vars) {
        head.u32(1u | (v.dependency.empty() ? 0u : 2u) | (v.real ? 4u : 0u));
        head.u32(uint32_t(v.real ? v.values.size() : v.values.size() / 2));
        head.text(v.name);
        if (!v.dependency.empty())
            head.text(v.dependency);
        for (double d : v.values)
            values.f64(d);
    }
    Bytes file;
    file.raw("ZarnData", 8);
    file.u32(0x03020000u);
    file.u32(uint32_t(head.b.size()));
    file.append(head);
    file.append(values);
    return checksum ? withChecksum(file) : file;
}

} // namespace datasetbytes
