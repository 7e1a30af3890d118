#pragma once
// Radiation pattern of a fdtdsim dataset: the directivity over azimuth and
// elevation as CSV, and a PNG of the two principal cuts drawn by gnuplot.
#include "dataset.h"

#include <ostream>
#include <string>
#include <vector>

struct RadiationPattern {
    std::vector<double> azimuth;     // degrees
    std::vector<double> elevation;   // degrees
    std::vector<double> directivity; // linear; azimuth index fastest
    double maxDirectivityDbi = 0.0;  // not a number when not available
    double efficiency = 0.0;         // percent, may be not a number
    // False when no power reached the Huygens box: no directivity to show.
    bool available() const;
};

// One polar curve: angle in degrees and directivity in dBi (below-floor and
// zero values already raised to the floor).
struct PatternCut {
    std::vector<double> angle;
    std::vector<double> dbi;
};

// Empty text on success, else why the dataset holds no pattern.
std::string extractPattern(const Dataset& d, RadiationPattern& out);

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
