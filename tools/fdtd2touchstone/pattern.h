#pragma once
// Radiation pattern of a fdtdsim dataset: the directivity over azimuth and
// elevation as CSV, and a PNG of the two principal cuts drawn by gnuplot.
// A dataset may hold one pattern per radiation frequency; then there is also
// the directivity and efficiency against frequency.
#include "dataset.h"

#include <limits>
#include <ostream>
#include <string>
#include <vector>

struct RadiationPattern {
    std::vector<double> azimuth;     // degrees
    std::vector<double> elevation;   // degrees
    std::vector<double> directivity; // linear; azimuth index fastest
    double maxDirectivityDbi = 0.0;  // not a number when not available
    double efficiency = 0.0;         // percent, may be not a number
    // Hz; not a number for a one-frequency dataset, which does not store it.
    double frequency = std::numeric_limits<double>::quiet_NaN();
    // False when no power reached the Huygens box: no directivity to show.
    bool available() const;
};

// One polar curve: angle in degrees and directivity in dBi (below-floor and
// zero values already raised to the floor).
struct PatternCut {
    std::vector<double> angle;
    std::vector<double> dbi;
};

// Empty text on success, else why the dataset holds no pattern. With
// several radiation frequencies this is the first one.
std::string extractPattern(const Dataset& d, RadiationPattern& out);
// Every pattern of the dataset, in the order of its radiation frequencies.
std::string extractPatterns(const Dataset& d, std::vector<RadiationPattern>& out);

void writePatternCsv(std::ostream& os, const RadiationPattern& p);

// Azimuth cut at elevation 0 (angle = azimuth, seen from above) and the
// vertical cut through azimuth 0 and 180 (angle = elevation towards +x,
// 180 - elevation towards -x), both clipped to `floorDbi`.
PatternCut azimuthCut(const RadiationPattern& p, double floorDbi);
PatternCut elevationCut(const RadiationPattern& p, double floorDbi);

// The gnuplot script for the two cuts; pngPath is quoted for gnuplot.
std::string gnuplotScript(const RadiationPattern& p, const std::string& azimuthData,
                          const std::string& elevationData, const std::string& pngPath, double floorDbi,
                          double topDbi);

// Runs `program` (looked up on PATH) on a script in a scratch folder to
// write the PNG. Empty text on success, else a message for the user (the
// program is missing, failed, or the path cannot be passed safely).
std::string plotPattern(const RadiationPattern& p, const std::string& pngPath,
                        const std::string& program = "gnuplot");

// Several frequencies: the CSV of one pattern goes to the CSV name with the
// frequency before the extension ("pattern.csv" -> "pattern_2400MHz.csv").
std::string patternFileName(const std::string& csvPath, double frequency);
// The two cuts of every frequency in one PNG, one curve per frequency.
std::string cutsScript(const std::vector<RadiationPattern>& patterns, const std::vector<std::string>& azimuthData,
                       const std::vector<std::string>& elevationData, const std::string& pngPath, double floorDbi,
                       double topDbi);
std::string plotPatterns(const std::vector<RadiationPattern>& patterns, const std::string& pngPath,
                         const std::string& program = "gnuplot");
// frequency_Hz,directivity_dBi,efficiency_percent; empty cells where a
// value is not available.
void writeSweepCsv(std::ostream& os, const std::vector<RadiationPattern>& patterns);
std::string sweepScript(const std::string& data, const std::string& pngPath);
std::string plotSweep(const std::vector<RadiationPattern>& patterns, const std::string& pngPath,
                      const std::string& program = "gnuplot");
// "name.csv" -> "name" + suffix + ".csv" (the extension of the last path
// part is replaced by `extension`).
std::string withSuffix(const std::string& path, const std::string& suffix, const std::string& extension);
