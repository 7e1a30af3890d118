#pragma once
// Result dataset writer: S-parameters (and the far field) into a "ZarnData"
// file, or an HDF5 file for a name ending in ".h5". The parser fills the
// file name, ports and frequencies.
#include <cstdint>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include "h5results.h"
#include "lineports.h"

class AtomicFile;
class CurrentProbe;
class VoltageProbe;
class RadiationSetup;
struct Dataset;

class ResultWriter {
public:
    ResultWriter() = default;
    ResultWriter(const ResultWriter&) = delete;
    ResultWriter& operator=(const ResultWriter&) = delete;

    // False when nothing could be written. An empty file name keeps the
    // result in `content` only (a run inside another program).
    bool writeResults(RadiationSetup* radiation);
    // The radiation variables of every radiation frequency, block after
    // block: pattern, field components, directivity, efficiency and the
    // angle lists (converted to degrees in place); portVoltage is port 1's
    // spectrum.
    void addRadiation(Dataset& d, const std::vector<RadiationSetup*>& radiation,
                      const std::vector<std::complex<double>>& portVoltage);

    // Directivity in dBi and efficiency in percent of one radiation
    // frequency, after its pattern is computed and its angles converted.
    struct RadiationFigures {
        double directivity;
        double efficiency;
    };
    RadiationFigures completeRadiation(RadiationSetup& radiation,
                                       const std::vector<std::complex<double>>& portVoltage);

    std::string fileName;
    CurrentProbe* excitedCurrent = nullptr; // not owned (engine's probe list)
    std::vector<VoltageProbe*> ports;       // not owned, input order
    std::vector<double> frequencies;
    // Further frequencies of the far field after the one handed to
    // writeResults (not owned). With any, the radiation entries depend on
    // "radiation_frequency" as well.
    std::vector<RadiationSetup*> furtherRadiation;
    // Columns 2 ... P of the S-matrix when every port was excited in turn,
    // each P * F values (row j at j * F). With them the file gets the
    // entries S12 ... SP2, ..., S1P ... SPP and "port_impedance" after the
    // port-1 column.
    std::vector<std::vector<std::complex<double>>> otherColumns;
    // The ports that measure their line (LinePort lines). With any, S is
    // taken from the waves at their reference planes, and each gets the
    // entries "Z0_n" and "gamma_n" after "frequency".
    std::vector<LinePortProbes> linePorts;
    // With line ports and every port excited: S_i1 from the waves of all
    // excitations (P * F values), in place of port 1's excitation alone.
    std::vector<std::complex<double>> firstColumn;
    // The last result: the variables of the dataset, the port resistances
    // and the far-field frequencies; its facts are the caller's to fill
    // before writeResults (an HDF5 file stores them).
    ResultContent content;
    // Size of the entry block of the last written file.
    uint32_t headerSize = 0;
    // S-parameter values of the last written file that are NaN or infinite.
    std::size_t nonFinite = 0;

private:
    // S_i1 of a run with line ports, and what each line port measured
    // (printed with its checks).
    std::vector<std::complex<double>> lineResults(const std::vector<double>& z,
                                                  const std::vector<const std::vector<std::complex<double>>*>& spectra,
                                                  std::vector<LinePortResult>& lines);
    void addLineEntries(Dataset& d, const std::vector<LinePortResult>& lines);
    // The file's bytes through the temporary and the rename; false after
    // the "ERROR:" line.
    bool writeBytes(AtomicFile& output, const std::vector<unsigned char>& bytes);
};
