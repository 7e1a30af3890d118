/*
 * Runs the simulator from the command line: options first, then the input file is loaded and
 * parsed into a Simulation, which is set up and run. Each stage starts only if the one before
 * succeeded, and a negative code from parsing or setup becomes the return value. The input file
 * must be the first argument, as options are read from the second on.
 */
#include "driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exitcodes.h"
#include "inputfile.h"
#include "parser.h"
#include "simulation.h"
#include "verbose.h"

namespace {

// The time loop runs the calling thread plus at most 15 workers.
constexpr long kMaxThreads = 16;

} // namespace

int fdtdMain(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("FDTD simulator for electro-magnetics\n");
        std::printf(" Veltram 5.9\n");
        std::printf("Distributed as part of the RF engineering suite.\n");
        return -1;
    }
    long threads = 1;
    for (int i = 2; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-' && arg[1] == 'v') {
            // Only one character after -v counts: "-v2" gives 2, a bare "-v" gives 0.
            verbose = arg[2] ? arg[2] - '0' : 0;
            if (verbose < 0)
                verbose = 0;
            std::printf("Verbose level: %d\n", verbose);
        } else if (arg[0] == '-' && arg[1] == 't') {
            const long long value = std::strtoll(arg + 2, nullptr, 10);
            // Clamped to the 32-bit range so that the cast to int for the message keeps the value.
            threads = value < -2147483647LL ? -2147483647L : value > 2147483647LL ? 2147483647L : (long)value;
            if (verbose >= 0)
                std::printf("Number of threads: %d\n", (int)threads);
        } else {
            std::fprintf(stderr, "WARNING: unknown commandline argument: %s\n", arg);
        }
    }
    if (threads < 1 || threads > kMaxThreads) {
        const long used = threads < 1 ? 1 : kMaxThreads;
        std::fprintf(stderr, "WARNING: %ld threads are not possible, using %ld.\n", threads, used);
        threads = used;
    }

    char* text = loadInputFile(argv[1]);
    if (!text) {
        std::fprintf(stderr, "ERROR: Cannot load input file '%s'.\n", argv[1]);
        return -1;
    }
    Simulation simulation((unsigned)threads);
    const int code = parse(simulation, text);
    std::free(text);
    if (code < 0) {
        std::fprintf(stderr, "ERROR: Input file corrupt (%d).\n", code);
        return code;
    }
    const int status = simulation.setup();
    if (status < 0)
        return status;
    // A result file that could not be written must not end as a success.
    return simulation.run() ? 0 : kResultsNotSaved;
}
