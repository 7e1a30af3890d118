// fdtd2touchstone: converts the S-parameters of a fdtdsim dataset file into a
// Touchstone file (or CSV) for other RF tools.
#include "atomicfile.h"
#include "fieldplot.h"
#include "pattern.h"
#include "touchstone.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>
#include <sys/stat.h>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: fdtd2touchstone [--csv] <dataset file> [<output file>]\n"
                         "       fdtd2touchstone --pattern <dataset file> <csv file> [<png file>]\n"
                         "       fdtd2touchstone --field <dump.h5> <png file> [<frequency in Hz>]\n"
                         "Writes the S-parameters to the output file, or to standard output; with\n"
                         "--pattern the directivity over azimuth and elevation as CSV and a plot of\n"
                         "the two principal cuts (default: the CSV name with .png), with --field a\n"
                         "colour map of a plane of a frequency-domain field dump.\n");
    return 2;
}

// Exit statuses beyond 0 (done), 1 (no result written) and 2 (usage).
constexpr int kOutputIsInput = 3;
constexpr int kOutputNotCreatable = 4;

// Before any work: an output must neither replace the input nor be
// unwritable.
int checkOutput(const char* input, const std::string& output)
{
    if (sameFile(input, output)) {
        std::fprintf(stderr, "ERROR: the output file '%s' is the input file\n", output.c_str());
        return kOutputIsInput;
    }
    const std::string reason = checkCreatable(output);
    if (!reason.empty()) {
        std::fprintf(stderr, "ERROR: cannot create '%s': %s\n", output.c_str(), reason.c_str());
        return kOutputNotCreatable;
    }
    return 0;
}

// The file appears complete or not at all; a failure keeps an old one.
bool writeOutput(const std::string& path, const std::string& text)
{
    std::string err;
    if (writeFileAtomically(path, text, err))
        return true;
    std::fprintf(stderr, "ERROR: %s\n", err.c_str());
    return false;
}

// gnuplot draws into a temporary beside the PNG, which then replaces it.
template <class Plot>
std::string plotAtomically(const std::string& png, Plot plot)
{
    AtomicFile file;
    std::string err;
    if (!file.open(png, err))
        return err;
    file.closeStream();
    err = plot(file.writePath());
    struct stat info;
    if (err.empty() && (stat(file.writePath().c_str(), &info) != 0 || (S_ISREG(info.st_mode) && info.st_size == 0)))
        err = "gnuplot did not write '" + png + "'";
    if (err.empty())
        file.commit(err);
    return err;
}

std::string defaultPngPath(const char* csvPath)
{
    std::string png = csvPath;
    const std::size_t dot = png.find_last_of('.');
    const std::size_t slash = png.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        png.erase(dot);
    return png + ".png";
}

// Several radiation frequencies: one CSV per frequency, the cuts of all of
// them in one PNG, and directivity and efficiency against frequency.
int exportPatterns(const char* input, const std::vector<RadiationPattern>& patterns, const char* csvPath,
                   const std::string& png)
{
    const std::string sweepCsv = withSuffix(csvPath, "_vs_frequency", ".csv");
    const std::string sweepPng = withSuffix(csvPath, "_vs_frequency", ".png");
    std::vector<std::string> outputs = {sweepCsv, sweepPng};
    for (const auto& p : patterns)
        outputs.push_back(patternFileName(csvPath, p.frequency));
    for (const std::string& output : outputs)
        if (const int status = checkOutput(input, output))
            return status;
    for (const auto& p : patterns) {
        std::ostringstream csv;
        writePatternCsv(csv, p);
        if (!writeOutput(patternFileName(csvPath, p.frequency), csv.str()))
            return 1;
    }
    std::ostringstream sweep;
    writeSweepCsv(sweep, patterns);
    if (!writeOutput(sweepCsv, sweep.str()))
        return 1;
    std::string err = plotAtomically(png, [&](const std::string& path) { return plotPatterns(patterns, path); });
    if (err.empty())
        err = plotAtomically(sweepPng, [&](const std::string& path) { return plotSweep(patterns, path); });
    if (!err.empty()) {
        std::fprintf(stderr, "ERROR: %s (the CSV files were written)\n", err.c_str());
        return 1;
    }
    return 0;
}

int exportPattern(const char* input, const char* csvPath, const char* pngPath)
{
    const std::string png = pngPath ? std::string(pngPath) : defaultPngPath(csvPath);
    for (const std::string& output : {std::string(csvPath), png})
        if (const int status = checkOutput(input, output))
            return status;
    Dataset d;
    std::string err = readDataset(input, d);
    std::vector<RadiationPattern> patterns;
    if (err.empty())
        err = extractPatterns(d, patterns);
    if (!err.empty()) {
        std::fprintf(stderr, "ERROR: %s: %s\n", input, err.c_str());
        return 1;
    }
    if (patterns.size() > 1)
        return exportPatterns(input, patterns, csvPath, png);
    const RadiationPattern& pattern = patterns.front();
    std::ostringstream csv;
    writePatternCsv(csv, pattern);
    if (!writeOutput(csvPath, csv.str()))
        return 1;
    err = plotAtomically(png, [&](const std::string& path) { return plotPattern(pattern, path); });
    if (!err.empty()) {
        std::fprintf(stderr, "ERROR: %s (the CSV '%s' was written)\n", err.c_str(), csvPath);
        return 1;
    }
    return 0;
}

int exportField(const char* input, const char* pngPath, const char* frequencyText)
{
    double frequency = -1.0;
    if (frequencyText) {
        char* end;
        frequency = std::strtod(frequencyText, &end);
        if (end == frequencyText || *end || !(frequency >= 0.0) || !std::isfinite(frequency))
            return usage();
    }
    if (const int status = checkOutput(input, pngPath))
        return status;
    DumpPlane plane;
    std::string err = readDumpPlane(input, frequency, plane);
    if (!err.empty()) {
        std::fprintf(stderr, "ERROR: %s\n", err.c_str());
        return 1;
    }
    err = plotAtomically(pngPath, [&](const std::string& path) { return plotField(plane, path); });
    if (!err.empty()) {
        std::fprintf(stderr, "ERROR: %s\n", err.c_str());
        return 1;
    }
    return 0;
}

bool isVersion2Name(const std::string& path)
{
    const std::size_t n = path.size();
    return n >= 3 && path[n - 3] == '.' && std::tolower((unsigned char)path[n - 2]) == 't' &&
           std::tolower((unsigned char)path[n - 1]) == 's';
}

int run(int argc, char** argv)
{
    bool csv = false, pattern = false, field = false;
    const char* input = nullptr;
    const char* output = nullptr;
    const char* plot = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--csv") == 0)
            csv = true;
        else if (std::strcmp(argv[i], "--pattern") == 0)
            pattern = true;
        else if (std::strcmp(argv[i], "--field") == 0)
            field = true;
        else if (argv[i][0] == '-' && argv[i][1] != 0)
            return usage();
        else if (!input)
            input = argv[i];
        else if (!output)
            output = argv[i];
        else if ((pattern || field) && !plot)
            plot = argv[i];
        else
            return usage();
    }
    if (!input || (pattern && (csv || !output)))
        return usage();
    if (field && (csv || pattern || !output))
        return usage();
    if (field)
        return exportField(input, output, plot);
    if (pattern)
        return exportPattern(input, output, plot);
    if (output)
        if (const int status = checkOutput(input, output))
            return status;

    Dataset d;
    std::string err = readDataset(input, d);
    SParameters sp;
    if (err.empty())
        err = extractSParameters(d, sp);
    if (!err.empty()) {
        std::fprintf(stderr, "ERROR: %s: %s\n", input, err.c_str());
        return 1;
    }
    // ".ts" is the Touchstone 2.0 name; .sNp and standard output stay 1.1.
    const bool version2 = !csv && output && isVersion2Name(output);
    std::ostringstream os;
    if (version2) {
        err = writeTouchstoneVersion2(os, sp);
        if (!err.empty()) {
            std::fprintf(stderr, "ERROR: %s: %s\n", input, err.c_str());
            return 1;
        }
    }
    const std::string note = touchstoneNote(sp, version2);
    if (!note.empty())
        std::fprintf(stderr, "%s\n", note.c_str());

    if (!output) {
        csv ? writeCsv(std::cout, sp) : writeTouchstone(std::cout, sp);
        std::cout.flush();
        return std::cout ? 0 : 1;
    }
    if (!version2)
        csv ? writeCsv(os, sp) : writeTouchstone(os, sp);
    return writeOutput(output, os.str()) ? 0 : 1;
}

} // namespace

// Whatever a damaged input makes the library throw ends as a message, not
// as an abort.
int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ERROR: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ERROR: %s\n", e.what());
    }
    return 1;
}
