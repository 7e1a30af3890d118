#pragma once
// Result dataset writer: S-parameters (and the far field) into a "ZarnData"
// file. The parser fills the file name, ports and frequencies.
#include <cstdint>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

class CurrentProbe;
class VoltageProbe;
class RadiationSetup;

class ResultWriter {
public:
    ResultWriter() = default;
    ResultWriter(const ResultWriter&) = delete;
    ResultWriter& operator=(const ResultWriter&) = delete;

    // engine/: false when nothing could be written.
    bool writeResults(RadiationSetup* radiation);
    void writeVariable(const char* name, uint32_t count, uint32_t flags, const char* dependency);
    // Pattern, field components, directivity, efficiency and the angle lists
    // (converted to degrees in place); portVoltage is port 1's spectrum.
    void writeRadiation(RadiationSetup& radiation, const std::vector<std::complex<double>>& portVoltage);

    std::string fileName;
    CurrentProbe* excitedCurrent = nullptr; // not owned (engine's probe list)
    std::vector<VoltageProbe*> ports;       // not owned, input order
    std::vector<double> frequencies;
    std::FILE* file = nullptr;
    uint32_t headerSize = 0;
    // S-parameter values of the last written file that are NaN or infinite.
    std::size_t nonFinite = 0;
};
