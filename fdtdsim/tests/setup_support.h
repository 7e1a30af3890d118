#pragma once
// Small helpers for the set-up tests: parse a text into a Simulation, build
// mesh lines, and read back circuit values.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver.h"
#include "engine.h"
#include "enginesetup.h"
#include "prepare.h"
#include "simulation.h"
#include "verbose.h"

// Keeps the process-wide verbose level for one test and restores it.
struct VerboseLevel {
    explicit VerboseLevel(int level) : saved(verbose) { verbose = level; }
    ~VerboseLevel() { verbose = saved; }
    int saved;
};

// fdtdMain run like the program, at the default verbose level, with its
// output captured.
struct MainRun {
    int status;
    std::string out, err;
};

inline MainRun runMain(std::vector<std::string> args)
{
    VerboseLevel keep(-1);
    args.insert(args.begin(), "fdtdsim");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    MainRun r;
    r.status = fdtdMain((int)args.size(), argv.data());
    r.out = testing::internal::GetCapturedStdout();
    r.err = testing::internal::GetCapturedStderr();
    return r;
}

struct Parsed {
    std::unique_ptr<Simulation> sim;
    int code = 0;
    FdtdEngine& engine() { return *sim->engine; }
    EngineSetup setup() { return EngineSetup(*sim->engine, sim->geometry, sim->setupState); }
    // Circuit values until computeFactors, then the uncompressed factors
    // until compress() hands them to the engine.
    SetupState& state() { return sim->setupState; }
};

// Parses a copy of text (the parser writes into it) at verbose level -1.
inline Parsed parseText(const std::string& text, unsigned threads = 1)
{
    VerboseLevel quiet(-1);
    Parsed p;
    p.sim = std::make_unique<Simulation>(threads);
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    p.code = parse(*p.sim, buffer.data());
    return p;
}

// "0,step,2*step,..." with count nodes.
inline std::string uniformMesh(int count, double step)
{
    std::string s;
    char buf[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, "%s%.17g", i ? "," : "", i * step);
        s += buf;
    }
    return s;
}

// A file head with the given boundary codes and three mesh lists.
inline std::string fileHead(const std::string& x, const std::string& y, const std::string& z,
                            const std::string& boundary = "0 0 0 0 0 0",
                            const std::string& freq = "Freq 2 1e9 3e9 101")
{
    return "Sim 20 1e-5 4 out.dat\n" + freq + "\nBoundary " + boundary + "\nxMesh " + x + "\nyMesh " + y +
           "\nzMesh " + z + "\n";
}

// The complete example structure: substrate, strip, port (moved half a cell
// in from the lowest x line so that its current loop fits).
inline std::string exampleFile()
{
    return "Sim 20 1e-5 4 out.dat\n"
           "Freq 2 1e9 3e9 101\n"
           "Boundary 2 2 2 2 0 2\n"
           "xMesh 0,5e-4,1e-3,1.5e-3,2e-3\n"
           "yMesh 0,5e-4,1e-3,1.5e-3,2e-3\n"
           "zMesh 0,2e-4,4e-4,6e-4,8e-4,1e-3\n"
           "Dielectric 4.4 0.02\n"
           "Cube 0,0,0 2e-3,2e-3,4e-4\n"
           "/\n"
           "Metal 1.72e-8 35e-6 1e-6\n"
           "Polygon 4e-4 2 0,9e-4 2e-3,9e-4 2e-3,1.1e-3 0,1.1e-3\n"
           "/\n"
           "Electric 1 6 50 x 5e-4,1e-3,0 5e-4,1e-3,4e-4\n";
}

// The text with the first `from` replaced by `to`; a test fails when the
// text does not hold `from`, so a case cannot silently test the base file.
inline std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// E after 400 steps and again after a restart (the next excitation of -a),
// at 1 and at 3 threads: a medium that loses or doubles an edge at a slab
// boundary, or keeps state over a restart, gives other bytes.
inline void expectSameFieldAtThreadsAndRestart(const std::string& text)
{
    std::vector<std::vector<float>> fields;
    for (unsigned threads : {1u, 3u}) {
        Parsed p = parseText(text, threads);
        ASSERT_EQ(p.code, 0);
        VerboseLevel quiet(-1);
        testing::internal::CaptureStdout();
        const int status = p.sim->setup();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(status, 0);
        FdtdEngine& e = p.engine();
        e.setMinCellsPerThread(1);
        ASSERT_EQ(e.slabs().size(), threads);
        for (int run = 0; run < 2; ++run) {
            if (run)
                e.restart();
            e.runSteps(400);
            fields.emplace_back(e.E(), e.E() + e.positions() * 12);
        }
    }
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_TRUE(fields[0] == fields[1]);
    EXPECT_TRUE(fields[0] == fields[2]);
    EXPECT_TRUE(fields[0] == fields[3]);
}

// An object line that the parser must refuse: its status and a part of
// its message.
struct LineRefusal {
    const char* line;
    int status;
    const char* message;
};

// Each line, with a cube after it, in a file of the given mesh: refused
// with its status, and the message names line 7.
inline void expectLineRefusals(const std::string& mesh, const std::vector<LineRefusal>& cases)
{
    for (const LineRefusal& c : cases) {
        std::string text = fileHead(mesh, mesh, mesh) + c.line + "\nCube 0,0,0 0.001,0.002,0.003\n/\n";
        Model m;
        testing::internal::CaptureStderr();
        const int status = parse(m, text.data());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << c.line;
        EXPECT_NE(err.find("ERROR: Line 7: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.line << ": " << err;
    }
}
