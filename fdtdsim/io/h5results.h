#pragma once
// Result files of fdtdsim in HDF5: what the dataset file holds (S-parameters
// against frequency, the far field against its angles), the port
// resistances, the far-field frequencies and the facts of the run, under
// names every HDF5 tool shows. A result file named "*.h5" is written this
// way; every other name keeps the dataset format.
//
// Layout (C order; complex values are compounds of doubles "r" and "i",
// which h5py reads as complex128):
//   /frequency              float64 [F], units "Hz"
//   /s                      complex [F][P][P], s[k][row][col]; a column of a
//                           port that was not excited is NaN
//   /port_impedance         float64 [P], units "ohm"
//   /far_field/ (only with a Radiation line; R frequencies, A azimuths, B
//                elevations)
//     frequency             float64 [R], units "Hz"
//     azimuth, elevation    float64 [A], [B], units "deg"
//     directivity           float64 [R][B][A], linear, units "1"
//     e_azimuth, e_elevation complex [R][B][A], normalised to the largest
//                           component, units "1"
//     directivity_dBi       float64 [R], units "dBi"
//     efficiency            float64 [R], units "%"
//   attributes of "/": format "fdtdsim results", steps, final_energy_dB,
//     converged, threads, ranks, excited_ports, version, input (the input
//     text)
#include <cstdint>
#include <string>
#include <vector>

#include "dataset.h"

// The facts of the run behind a result; unknown for a dataset file.
struct ResultFacts {
    bool known = false;
    uint64_t steps = 0;        // time steps of all excitations
    double finalEnergyDb = 0;  // field energy at the end, in dB of its peak
    bool converged = false;    // every excitation decayed to the energy limit
    unsigned threads = 0, ranks = 0;
    std::string version, input;
};

// A result as the writer has it and as either file kind gives it back.
struct ResultContent {
    Dataset dataset;                          // the variables of the dataset file
    std::vector<double> impedance;            // port resistances |Z|; empty when unknown
    std::vector<double> radiationFrequencies; // Hz; empty when unknown
    ResultFacts facts;
};

// The file's bytes; empty text on success, else the reason.
std::string encodeResultsHdf5(const ResultContent& content, std::vector<unsigned char>& bytes);
// Reads an HDF5 result file into the same variables as its dataset twin.
std::string readResultsHdf5(const std::string& path, ResultContent& out);
// True when the file begins with the HDF5 signature.
bool isHdf5File(const std::string& path);
// Either kind of result file; empty text on success, else the reason.
std::string readResultFile(const std::string& path, ResultContent& out);
// Whether a result file name asks for HDF5 (it ends in ".h5").
bool wantsHdf5(const std::string& path);
