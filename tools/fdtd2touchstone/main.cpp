// fdtd2touchstone: converts the S-parameters of a fdtdsim dataset file into a
// Touchstone file (or CSV) for other RF tools.
#include "touchstone.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: fdtd2touchstone [--csv] <dataset file> [<output file>]\n"
                         "Writes the S-parameters to the output file, or to standard output.\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool csv = false;
    const char* input = nullptr;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--csv") == 0)
            csv = true;
        else if (argv[i][0] == '-' && argv[i][1] != 0)
            return usage();
        else if (!input)
            input = argv[i];
        else if (!output)
            output = argv[i];
        else
            return usage();
    }
    if (!input)
        return usage();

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
