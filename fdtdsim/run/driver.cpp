#include "driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "atomicfile.h"
#include "dumpsetup.h"
#include "exitcodes.h"
#include "inputfile.h"
#include "model.h"
#include "parser.h"
#include "prepare.h"
#include "ranks.h"
#include "simulation.h"
#include "verbose.h"

namespace {

// What would make the whole run useless: nothing to excite, or a result
// file that cannot be written (found out only after the run otherwise).
int checkBeforeRun(const Simulation& simulation, const char* input)
{
    const std::string& output = simulation.results.fileName;
    if (!simulation.results.excitedCurrent) {
        std::fprintf(stderr, "ERROR: The input has no port 1 (an Electric line with port number 1); nothing would "
                             "excite the fields.\n");
        return kNoPortOne;
    }
    if (sameFile(input, output)) {
        std::fprintf(stderr, "ERROR: The output file '%s' on the Sim line is the input file.\n", output.c_str());
        return kOutputIsInput;
    }
    if (const int collision = checkOutputCollisions(output, simulation.dumpRequests, simulation.signalsPath, input))
        return collision;
    const std::string reason = checkCreatable(output);
    if (!reason.empty()) {
        std::fprintf(stderr, "ERROR: Cannot create the output file '%s' before the run: %s.\n", output.c_str(),
                     reason.c_str());
        return kOutputNotCreatable;
    }
    return 0;
}

void printBanner()
{
    std::printf("FDTD simulator for electro-magnetics\n");
    std::printf(" Veltram 5.9\n");
    std::printf("Distributed as part of the RF engineering suite.\n");
}

void printUsage()
{
    std::printf("usage: fdtdsim INPUT [-vN] [-tN] [-a] [-wN]\n"
                "  -vN  verbose level N (0: progress messages, 1 and above: every parsed item)\n"
                "  -tN  N threads (1 to 16; also -t N, --threads=N)\n"
                "  -a   excite every port in turn: the complete S-matrix\n"
                "  -wN  under mpirun: seconds a rank waits for a silent one (default 120)\n"
                "       fdtdsim --help | --version\n"
                "The input language and the exit statuses: docs/fdtdsim-input.md.\n");
}

// A thread count as the next argument: digits only, so that "-t" followed by
// another option or a file name keeps its old meaning.
bool isWholeNumber(const char* text)
{
    if (!*text)
        return false;
    for (const char* c = text; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}

} // namespace

int fdtdMain(int argc, char** argv)
{
    if (argc < 2) {
        printBanner();
        std::printf("\n");
        printUsage();
        return -1;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        printUsage();
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("fdtdsim (Veltram 5.9)\n");
        return 0;
    }
    long threads = 1;
    bool allPorts = false;
    double rankTimeout = 120.0;
    for (int i = 2; i < argc; ++i) {
        const char* arg = argv[i];
        // "-t 2" and "--threads=2" (or "--threads 2") mean "-t2"; "-v 1" means "-v1".
        std::string joined;
        if ((std::strcmp(arg, "-t") == 0 || std::strcmp(arg, "--threads") == 0) && i + 1 < argc &&
            isWholeNumber(argv[i + 1])) {
            joined = std::string("-t") + argv[++i];
            arg = joined.c_str();
        } else if (std::strncmp(arg, "--threads=", 10) == 0) {
            joined = std::string("-t") + (arg + 10);
            arg = joined.c_str();
        } else if (std::strcmp(arg, "-v") == 0 && i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9' &&
                   argv[i + 1][1] == 0) {
            joined = std::string("-v") + argv[++i];
            arg = joined.c_str();
        }
        if (arg[0] == '-' && arg[1] == 'v') {
            verbose = arg[2] ? arg[2] - '0' : 0;
            if (verbose < 0)
                verbose = 0;
            std::printf("Verbose level: %d\n", verbose);
        } else if (arg[0] == '-' && arg[1] == 't') {
            const long long value = std::strtoll(arg + 2, nullptr, 10);
            threads = value < -2147483647LL ? -2147483647L : value > 2147483647LL ? 2147483647L : (long)value;
            if (verbose >= 0)
                std::printf("Number of threads: %d\n", (int)threads);
        } else if (arg[0] == '-' && arg[1] == 'a' && arg[2] == 0) {
            // Every port excited in turn: the complete S-matrix.
            allPorts = true;
        } else if (arg[0] == '-' && arg[1] == 'w') {
            // Under mpirun: how long a rank waits for a silent one.
            char* end = nullptr;
            const double seconds = std::strtod(arg + 2, &end);
            if (end != arg + 2 && *end == 0 && seconds > 0.0 && seconds <= 1e6)
                rankTimeout = seconds;
            else
                std::fprintf(stderr, "WARNING: -w needs a number of seconds above 0 (up to 1e6): %s; using %g.\n", arg,
                             rankTimeout);
        } else {
            std::fprintf(stderr, "WARNING: unknown commandline argument: %s\n", arg);
        }
    }
    if (const long used = FdtdEngine::clampThreads(threads); used != threads) {
        std::fprintf(stderr, "WARNING: %ld threads are not possible, using %ld.\n", threads, used);
        threads = used;
    }

    std::size_t length = 0;
    // Only rank 0 reads the file; the other ranks get its text.
    char* text = Ranks::shareText(Ranks::root() ? loadInputFile(argv[1], &length) : nullptr, &length);
    if (!text) {
        std::fprintf(stderr, "ERROR: Cannot load input file '%s'.\n", argv[1]);
        return -1;
    }
    // The parser would stop at the NUL and silently drop the rest.
    if (const std::size_t line = nulByteLine(text, length)) {
        std::fprintf(stderr, "ERROR: the input file holds a NUL byte at line %zu.\n", line);
        std::free(text);
        return kNulByte;
    }
    Simulation simulation((unsigned)threads);
    simulation.allPorts = allPorts;
    simulation.rankTimeout = rankTimeout;
    Model model;
    int code = parse(model, text);
    if (code == 0)
        code = prepare(model, simulation);
    // The same text parses alike everywhere; only a rank's grid memory differs.
    if (Ranks::size() > 1)
        code = Ranks::agree(code, code == kOutOfMemory ? "not enough memory for its slab" : "input rejected");
    std::free(text);
    if (code < 0) {
        std::fprintf(stderr, "ERROR: Input file corrupt (%d).\n", code);
        return code;
    }
    // The output file is rank 0's business.
    if (const int refusal = Ranks::broadcastValue(Ranks::root() ? checkBeforeRun(simulation, argv[1]) : 0))
        return refusal;
    const int status = simulation.setup();
    if (status < 0)
        return status;
    // A result file that could not be written must not end as a success.
    const bool saved = simulation.run();
    // Rank 0 wrote the files; its outcome is every rank's exit status.
    const int outcome = Ranks::broadcastValue(!saved                        ? kResultsNotSaved
                                              : !simulation.outputsComplete ? kDumpNotWritten
                                              : simulation.stopStatus       ? simulation.stopStatus
                                              : simulation.results.nonFinite ? kNonFiniteResults
                                                                             : 0);
    // A stopped run must not pass for a finished one, also in a log's tail.
    if (outcome == kStoppedBySignal || outcome == kStoppedByAbortFile) {
        std::fflush(stdout);
        std::fprintf(stderr, "WARNING: The run was stopped %s before the energy decayed; the results so far are "
                             "written. Exit status %d.\n",
                     outcome == kStoppedBySignal ? "by a signal" : "by an ABORT file", outcome);
        std::fflush(stderr);
    }
    return outcome;
}
