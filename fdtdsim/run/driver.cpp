#include "driver.h"

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "atomicfile.h"
#include "dumpsetup.h"
#include "exitcodes.h"
#include "inputfile.h"
#include "lumped.h"
#include "model.h"
#include "parser.h"
#include "physicswarnings.h"
#include "prepare.h"
#include "preview.h"
#include "ranks.h"
#include "session.h"
#include "simulation.h"
#include "verbose.h"

namespace {


void printBanner()
{
    std::printf("FDTD simulator for electro-magnetics\n");
    std::printf(" %s\n", kFdtdsimVersion);
    std::printf("Distributed as part of the RF engineering suite.\n");
}

void printUsage()
{
    std::printf("usage: fdtdsim INPUT [-vN] [-tN] [-a] [-wN] [--preview PREFIX] [--print-mesh]\n"
                "  -vN  verbose level N (0: progress messages, 1 and above: every parsed item);\n"
                "       without -v fdtdsim is quiet: progress tokens, warnings and errors only\n"
                "  -tN  N threads (1 to 16; also -t N, --threads=N)\n"
                "  -a   excite every port in turn: the complete S-matrix\n"
                "  -wN  under mpirun: seconds a rank waits for a silent one (default 120)\n"
                "  --preview PREFIX  set up without running: print the grid summary, write the\n"
                "       voxelised model PREFIX.h5/PREFIX.xmf (eps_r, sigma, metal, ports; for\n"
                "       ParaView) and the slices PREFIX_xy.png, _xz.png, _yz.png (needs gnuplot)\n"
                "  --print-mesh  write the input with the mesh lines an AutoMesh line makes, then end\n"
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
        std::printf("fdtdsim (%s)\n", kFdtdsimVersion);
        return 0;
    }
    long threads = 1;
    bool allPorts = false;
    // Standard output then carries the input text alone.
    bool printMesh = false;
    for (int i = 2; i < argc; ++i)
        printMesh = printMesh || std::strcmp(argv[i], "--print-mesh") == 0;
    FILE* info = printMesh ? stderr : stdout;
    double rankTimeout = 120.0;
    std::string previewPrefix;
    bool preview = false;
    for (int i = 2; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--preview") == 0 || std::strncmp(arg, "--preview=", 10) == 0) {
            if (arg[9] == '=')
                previewPrefix = arg + 10;
            else if (i + 1 < argc)
                previewPrefix = argv[++i];
            if (previewPrefix.empty()) {
                std::fprintf(stderr, "ERROR: --preview needs a file name prefix (--preview PREFIX).\n");
                return -1;
            }
            preview = true;
            continue;
        }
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
            std::fprintf(info, "Verbose level: %d\n", verbose);
        } else if (arg[0] == '-' && arg[1] == 't') {
            const long long value = std::strtoll(arg + 2, nullptr, 10);
            threads = value < -2147483647LL ? -2147483647L : value > 2147483647LL ? 2147483647L : (long)value;
            if (verbose >= 0)
                std::fprintf(info, "Number of threads: %d\n", (int)threads);
        } else if (arg[0] == '-' && arg[1] == 'a' && arg[2] == 0) {
            // Every port excited in turn: the complete S-matrix.
            allPorts = true;
        } else if (std::strcmp(arg, "--print-mesh") == 0) {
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
    // Netlists named by Subcircuit lines are found beside the input.
    setNetlistFolder(std::filesystem::path(argv[1]).parent_path().string());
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
    // The parser cuts the text into pieces; an HDF5 result keeps it whole.
    simulation.results.content.facts.input.assign(text, length);
    Model model;
    if (printMesh)
        verbose = -1;
    int code = parse(model, text);
    if (code == 0 && printMesh) {
        std::free(text);
        const std::string frozen = writeInput(model, true);
        std::fwrite(frozen.data(), 1, frozen.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : -1;
    }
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
    // What the grid moves and what the physics will not like; said once the
    // run is sure to go ahead (a refusal alone is clearer).
    std::vector<MovedEdge> moved;
    auto warnAboutModel = [&] {
        if (!Ranks::root())
            return;
        moved = movedEdges(model);
        reportMovedEdges(moved);
        warnNearAbsorbingFaces(model);
    };
    if (preview) {
        // No result file is written, so its checks do not apply.
        warnAboutModel();
        const int status = simulation.setup();
        if (status < 0)
            return status;
        return Ranks::root() ? writePreview(model, simulation, previewPrefix, moved) : 0;
    }
    if (const int refusal = setUpForRun(simulation, argv[1], warnAboutModel))
        return refusal;
    return runToOutcome(simulation);
}
