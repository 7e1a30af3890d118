#pragma once
// S-parameters of a fdtdsim dataset and their Touchstone and CSV forms.
//
// A dataset always holds the column of port 1 (S11 ... SP1). A run with
// every port excited in turn adds the other columns (S12 ... SP2, ...,
// S1P ... SPP) and the entry "port_impedance" with the reference
// resistance of each port; only then is a complete .sNp possible.
#include "dataset.h"
#include "touchstonefile.h"

#include <ostream>

using SMatrix = std::vector<std::vector<std::complex<double>>>; // [row][column]

struct SParameters {
    std::vector<double> frequency;                      // Hz
    std::vector<std::vector<std::complex<double>>> s;   // s[i][k]: S(i+1)1 at frequency k
    // Complete matrix, matrix[k][j][i] = S(j+1)(i+1) at frequency k; empty
    // unless the dataset holds every column.
    std::vector<SMatrix> matrix;
    std::vector<double> impedance;                      // ohms per port; empty if not stored
    std::string missing;                                // first missing column entry, if any
    // What each line port (LinePort) measured: "Z0_n" and "gamma_n".
    struct Line {
        std::size_t port;
        std::vector<std::complex<double>> z0, gamma; // ohms, 1/m (alpha + j beta)
    };
    std::vector<Line> lines;
};

// Empty text on success, else why the dataset holds no S-parameters.
std::string extractSParameters(const Dataset& d, SParameters& out);

// The reference resistance of the Touchstone file: the ports' common one,
// or port 1's when they differ (the matrix is then renormalised to it).
double touchstoneReference(const SParameters& sp);
// What the user should know about the file written for sp (port-1 column
// only, renormalisation, which a 2.0 file does without); empty when there is
// nothing to say.
std::string touchstoneNote(const SParameters& sp, bool version2 = false);

// S-matrix for the real reference resistances `from` renormalised to `to`
// (power waves): S' = D (S - G)(I - G S)^-1 D^-1 with G = (to - from)/(to + from)
// and D = (from + to) / (2 sqrt(from to)). Empty when I - G S is singular.
SMatrix renormalise(const SMatrix& s, const std::vector<double>& from, const std::vector<double>& to);

// N of a Touchstone 1.1 name ending in ".sNp" (any case), 0 for any other
// name.
std::size_t touchstonePortsOfName(const std::string& path);
// Port 1's reflection alone, as a one-port: S11 against port 1's resistance
// with the other ports terminated in theirs.
SParameters portOneReflection(const SParameters& sp);

// A complete .sNp (Touchstone 1.1) when sp.matrix is filled, else one
// column per port of the port-1 excitation.
void writeTouchstone(std::ostream& os, const SParameters& sp);
// Touchstone 2.0 (.ts) of the complete matrix, each port with its own
// reference, nothing renormalised. Writes nothing and returns why for a
// dataset of port 1 alone with several ports.
std::string writeTouchstoneVersion2(std::ostream& os, const SParameters& sp);
// With line ports, their Z0 (re, im), alpha and beta follow the S columns.
void writeCsv(std::ostream& os, const SParameters& sp);
