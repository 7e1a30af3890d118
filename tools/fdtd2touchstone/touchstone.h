#pragma once
// S-parameters of a fdtdsim dataset (first column of the matrix: port 1
// excited) and their Touchstone and CSV forms.
#include "dataset.h"

#include <ostream>

struct SParameters {
    std::vector<double> frequency;                      // Hz
    std::vector<std::vector<std::complex<double>>> s;   // s[i][k]: S(i+1)1 at frequency k
};

// Empty text on success, else why the dataset holds no S-parameters.
std::string extractSParameters(const Dataset& d, SParameters& out);

void writeTouchstone(std::ostream& os, const SParameters& sp);
void writeCsv(std::ostream& os, const SParameters& sp);
