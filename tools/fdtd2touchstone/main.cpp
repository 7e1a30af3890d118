// fdtd2touchstone: converts the S-parameters of a fdtdsim dataset file into a
// Touchstone file (or CSV) for other RF tools.
#include "pattern.h"
#include "touchstone.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: fdtd2touchstone [--csv] <dataset file> [<output file>]\n"
                         "       fdtd2touchstone --pattern <dataset file> <csv file> [<png file>]\n"
                         "Writes the S-parameters to the output file, or to standard output; with\n"
                         "--pattern the directivity over azimuth and elevation as CSV and a plot of\n"
                         "the two principal cuts (default: the CSV name with .png).\n");
    return 2;
}

int exportPattern(const char* input, const char* csvPath, const char* pngPath)
{
    Dataset d;
    std::string err = readDataset(input, d);
    RadiationPattern pattern;
    if (err.empty())
        err = extractPattern(d, pattern);
    if (!err.empty()) {
        std::fprintf(stderr, "ERROR: %s: %s\n", input, err.c_str());
        return 1;
    }
    std::ofstream os(csvPath);
    if (os)
        writePatternCsv(os, pattern);
    os.close();
    if (!os) {
        std::fprintf(stderr, "ERROR: cannot write '%s'\n", csvPath);
        return 1;
    }
    std::string png;
    if (pngPath) {
        png = pngPath;
    } else {
        png = csvPath;
        const std::size_t dot = png.find_last_of('.');
        const std::size_t slash = png.find_last_of('/');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            png.erase(dot);
        png += ".png";
    }
    err = plotPattern(pattern, png);
    if (!err.empty()) {
        std::fprintf(stderr, "ERROR: %s (the CSV '%s' was written)\n", err.c_str(), csvPath);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    bool csv = false, pattern = false;
    const char* input = nullptr;
    const char* output = nullptr;
    const char* plot = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--csv") == 0)
            csv = true;
        else if (std::strcmp(argv[i], "--pattern") == 0)
            pattern = true;
        else if (argv[i][0] == '-' && argv[i][1] != 0)
            return usage();
        else if (!input)
            input = argv[i];
        else if (!output)
            output = argv[i];
        else if (pattern && !plot)
            plot = argv[i];
        else
            return usage();
    }
    if (!input || (pattern && (csv || !output)))
        return usage();
    if (pattern)
        return exportPattern(input, output, plot);

    Dataset d;
    std::string err = readDataset(input, d);
    SParameters sp;
    if (err.empty())
        err = extractSParameters(d, sp);
    if (!err.empty()) {
        std::fprintf(stderr, "ERROR: %s: %s\n", input, err.c_str());
        return 1;
    }

    if (!output) {
        csv ? writeCsv(std::cout, sp) : writeTouchstone(std::cout, sp);
        std::cout.flush();
        return std::cout ? 0 : 1;
    }
    std::ofstream os(output);
    if (os)
        csv ? writeCsv(os, sp) : writeTouchstone(os, sp);
    os.close();
    if (!os) {
        std::fprintf(stderr, "ERROR: cannot write '%s'\n", output);
        return 1;
    }
    return 0;
}
