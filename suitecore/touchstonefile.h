#pragma once
// The suite's one Touchstone writer: version 1.1 (.sNp) and version 2.0
// (.ts), S-parameters in real and imaginary parts against frequency in Hz.
// The programs describe what they have (the full matrix, or for a partial
// result the columns present) and keep their own number format through
// TouchstoneFormat, so that their files stay as they were.
#include <complex>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

struct TouchstoneData {
    // Each written as "! " + line before the option line.
    std::vector<std::string> comments;
    std::vector<double> frequency; // Hz
    std::size_t ports = 0;
    // Reference resistance of each port in ohms. Version 1.1 has one for all
    // ports: the caller renormalises first, the entries must be equal. Empty
    // means 50 ohms at every port.
    std::vector<double> reference;
    // The complete matrix at each frequency, matrix[k][row][column] ...
    std::vector<std::vector<std::vector<std::complex<double>>>> matrix;
    // ... or, version 1.1 only and when matrix is empty, a partial result:
    // columns[c][k], written as one line per frequency with every column.
    std::vector<std::vector<std::complex<double>>> columns;
};

struct TouchstoneFormat {
    // Frequencies and values; empty: "%.12g".
    std::function<std::string(double)> number;
    // The resistance on the option line; empty: as number.
    std::function<std::string(double)> reference;
    // Start of each further line of one frequency's data (more than two
    // ports: each matrix row on its own lines, at most four values a line).
    std::string continuation;
};

// Both return an empty text when the file was written, else why nothing was
// (a matrix or column of the wrong size, references that 1.1 cannot hold, a
// partial result for 2.0).
std::string writeTouchstone1(std::ostream& os, const TouchstoneData& data, const TouchstoneFormat& format = {});
// Version 2.0 with each port's own reference in [Reference]; two-port data
// in the 1.1 order S11 S21 S12 S22 ([Two-Port Data Order] 21_12).
std::string writeTouchstone2(std::ostream& os, const TouchstoneData& data, const TouchstoneFormat& format = {});

// The "%.12g" text of v, the format's default.
std::string touchstoneNumber(double v);
