#pragma once
// Pictures of a dataset's S-parameters drawn by gnuplot: magnitude in dB and
// phase over frequency of every entry present, and the reflections on a
// Smith chart. Both show the values as computed, each normalised to its own
// port's resistance.
#include "touchstone.h"

#include <complex>
#include <string>
#include <vector>

struct SCurve {
    std::size_t row = 0, column = 0; // 1-based: S_row,column
    std::vector<std::complex<double>> values; // one per frequency
};

// Every entry the dataset holds, column by column (S11, S21, ..., S12, ...).
std::vector<SCurve> presentEntries(const SParameters& sp);
// The reflections among them: S11, and S22 ... SPP when every port was
// excited.
std::vector<SCurve> reflections(const SParameters& sp);

// The unit the frequency axis is labelled in for frequencies up to
// `highest` Hz ("GHz" with scale 1e-9, ...).
struct FrequencyUnit {
    const char* name;
    double scale;
};
FrequencyUnit frequencyUnit(double highest);

// Lines of the plot data of one curve: "frequency value" in the unit's
// scale, a blank line (a gap in the curve) at a value that is not finite
// and, for the phase, where it wraps from +180 to -180 degrees.
std::string magnitudeData(const SCurve& c, const std::vector<double>& frequency, double scale);
std::string phaseData(const SCurve& c, const std::vector<double>& frequency, double scale);

// The Smith chart's grid in the reflection plane: circles of constant
// resistance and arcs of constant reactance, polylines separated by blank
// lines.
std::string smithGridData();

// Both write the PNG with `program` (looked up on PATH); empty text on
// success, else a message for the user.
std::string plotSParameters(const SParameters& sp, const std::string& title, const std::string& pngPath,
                            const std::string& program = "gnuplot");
std::string plotSmith(const SParameters& sp, const std::string& title, const std::string& pngPath,
                      const std::string& program = "gnuplot");
