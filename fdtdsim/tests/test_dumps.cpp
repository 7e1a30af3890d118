// Field dumps, port time signals and the far field at several frequencies,
// from input text through the time loop to the files.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

#include "driver.h"
#include "engine_fixture.h"
#include "exitcodes.h"
#include "h5dump.h"
#include "setup_support.h"

extern char** environ;

namespace {

std::vector<unsigned char> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

double f64At(const std::vector<unsigned char>& b, std::size_t at)
{
    double d;
    std::memcpy(&d, b.data() + at, 8);
    return d;
}

// A rectangular waveguide 20 mm x 4 mm along y on a 1 mm grid: electric
// walls at x and z (the TE10 mode has Ez ~ sin(pi x / a)), a short at
// y = 0, an absorbing end at y = 60 mm, and a port across the guide at
// y = 30 mm that drives Ez.
std::string waveguide(const std::string& sim, const std::string& objects)
{
    return sim + "Freq 2 8e9 16e9 9\nBoundary 0 0 0 2 0 0\nxMesh " + uniformMesh(21, 1e-3) + "\nyMesh " +
           uniformMesh(61, 1e-3) + "\nzMesh " + uniformMesh(5, 1e-3) + "\n" + objects +
           "Electric 1 6 50 x 1e-3,30e-3,0 19e-3,30e-3,4e-3\n";
}

// Wave number along y of the TE10 mode on the grid: the Yee dispersion
// relation with kx = pi / a, which the discrete sine obeys exactly.
double gridBeta(double f, double dt, double a, double d)
{
    const double c = 1.0 / std::sqrt(8.85418781762e-12 * 1.256637062e-6);
    const double lhs = std::pow(2.0 / (c * dt) * std::sin(2.0 * M_PI * f * dt / 2.0), 2);
    const double kx = std::pow(2.0 / d * std::sin(M_PI / a * d / 2.0), 2);
    return 2.0 / d * std::asin(d / 2.0 * std::sqrt(lhs - kx));
}

class Dumps : public ScratchFolder {};

// Least-squares scale of the measured magnitudes to the model, then each
// point within 2 % of the model where it is above a fifth of its peak, and
// within 2 % of the peak elsewhere (near the zeros).
void expectShape(const std::vector<double>& model, const std::vector<double>& measured, const char* what)
{
    double mm = 0, ma = 0, peak = 0;
    for (std::size_t k = 0; k < model.size(); ++k) {
        mm += model[k] * model[k];
        ma += model[k] * measured[k];
        peak = std::fmax(peak, model[k]);
    }
    const double scale = ma / mm;
    ASSERT_GT(scale, 0.0) << what;
    for (std::size_t k = 0; k < model.size(); ++k) {
        const double want = scale * model[k];
        if (model[k] > 0.2 * peak)
            EXPECT_NEAR(measured[k] / want, 1.0, 0.02) << what << " node " << k % 21 << "," << k / 21;
        else
            EXPECT_NEAR(measured[k], want, 0.02 * scale * peak) << what << " node " << k % 21 << "," << k / 21;
    }
}

TEST_F(Dumps, FrequencyDumpOfAShortedWaveguideHasTheModeShape)
{
    VerboseLevel quiet(-1);
    testing::internal::CaptureStderr();
    auto sim = loadSimulation(waveguide("Sim 20 1e-6 4 wg.dat\n",
                                        "Dump E at 12e9 0,0,2e-3 20e-3,30e-3,2e-3 wg.h5\n"
                                        "Dump J at 12e9 0,0,4e-3 20e-3,30e-3,4e-3 wall.h5\n"),
                              2);
    ASSERT_TRUE(sim);
    ASSERT_TRUE(sim->run());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(sim->outputsComplete);

    DumpPlane p;
    ASSERT_EQ(readDumpPlane("wg.h5", 12e9, p), "");
    ASSERT_EQ(p.u.size(), 21u);
    ASSERT_EQ(p.v.size(), 31u);
    const double beta = gridBeta(12e9, sim->engine->dt(), 20e-3, 1e-3);
    // Standing wave between the short and the source: |sin(pi x/a) sin(beta y)|,
    // taken 15 mm or more away from the source, where the evanescent higher
    // modes have died out. One scale factor by least squares.
    std::vector<double> model, measured;
    for (std::size_t j = 0; j <= 15; ++j)
        for (std::size_t i = 0; i < 21; ++i) {
            model.push_back(std::fabs(std::sin(M_PI * p.u[i] / 20e-3) * std::sin(beta * p.v[j])));
            measured.push_back(p.magnitude[j * 21 + i]);
        }
    expectShape(model, measured, "E");

    // The current on the top wall is n x H of the wave just below it:
    // Hx ~ beta sin(kx x) cos(beta y) and Hy ~ kx cos(kx x) sin(beta y), with
    // the grid's difference quotients and the averaging from the faces to
    // the nodes (the cosines of half a cell).
    DumpPlane wall;
    ASSERT_EQ(readDumpPlane("wall.h5", 12e9, wall), "");
    const double kx = M_PI / 20e-3, d = 1e-3;
    const double bx = 2 / d * std::sin(beta * d / 2) * std::cos(beta * d / 2);
    const double by = 2 / d * std::sin(kx * d / 2) * std::cos(kx * d / 2);
    model.clear();
    measured.clear();
    for (std::size_t j = 0; j <= 15; ++j)
        for (std::size_t i = 0; i < 21; ++i) {
            const double x = wall.u[i], y = wall.v[j];
            model.push_back(std::hypot(bx * std::sin(kx * x) * std::cos(beta * y), by * std::cos(kx * x) * std::sin(beta * y)));
            measured.push_back(wall.magnitude[j * 21 + i]);
        }
    expectShape(model, measured, "J");
}

// Python with h5py: Debian's own interpreter when another one comes first.
std::string h5pyPython()
{
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        pid_t pid;
        char* argv[] = {const_cast<char*>(candidate), const_cast<char*>("-c"),
                        const_cast<char*>("import h5py, numpy"), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawnp(&pid, candidate, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return candidate;
    }
    return {};
}

TEST_F(Dumps, TimeDumpOfARunReadsBackWithH5py)
{
    VerboseLevel quiet(-1);
    testing::internal::CaptureStderr();
    auto sim = loadSimulation(waveguide("Sim 1 1e-6 4 wg.dat\n",
                                        "Dump H every 10 2e-3,10e-3,0 5.4e-3,12e-3,4e-3 box.h5\n"),
                              1);
    ASSERT_TRUE(sim);
    ASSERT_TRUE(sim->run());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(sim->outputsComplete);
    const std::string python = h5pyPython();
    if (python.empty())
        GTEST_SKIP() << "h5py not found (Debian package python3-h5py); the read-back by h5py is skipped";

    // x snaps to 2 ... 5 mm, y to 10 ... 12 mm, z to 0 ... 4 mm.
    std::ofstream check("check.py");
    check << "import h5py, numpy as np, sys\n"
             "h = h5py.File('box.h5', 'r')\n"
             "assert h.attrs['quantity'] == 'H' and h.attrs['domain'] == 'time', dict(h.attrs)\n"
             "assert h.attrs['units'] == 'A/m', h.attrs['units']\n"
             "assert list(h.attrs['origin_index']) == [2, 10, 0]\n"
             "for a, v in (('x', [2e-3, 3e-3, 4e-3, 5e-3]), ('y', [10e-3, 11e-3, 12e-3]), "
             "('z', [0, 1e-3, 2e-3, 3e-3, 4e-3])):\n"
             "    assert h[a].attrs['units'] == 'm'\n"
             "    assert np.allclose(h[a][...], v, rtol=1e-12, atol=1e-15), (a, h[a][...])\n"
             "steps = h['steps'][...]\n"
             "assert len(steps) > 3 and steps[0] == 0, steps\n"
             // the first sampling point (every 4 steps) at or after each multiple of 10
             "assert list(steps // 10) == list(range(len(steps))) and np.all(steps % 4 == 0), steps\n"
             "for k in range(len(steps)):\n"
             "    d = h['H/%06d' % k]\n"
             "    assert d.shape == (5, 3, 4, 3) and d.dtype == np.float32, d.shape\n"
             "    assert d.attrs['step'] == steps[k]\n"
             "assert np.all(h['H/000000'][...] == 0)\n"
             "assert np.abs(h['H/%06d' % (len(steps) // 2)][...]).max() > 0\n"
             "print('ok', len(steps))\n";
    check.close();
    pid_t pid;
    char* argv[] = {const_cast<char*>(python.c_str()), const_cast<char*>("check.py"), nullptr};
    ASSERT_EQ(posix_spawnp(&pid, python.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(std::filesystem::exists("box.xmf"));
}

std::vector<std::vector<double>> csvRows(const std::string& path, std::string& header)
{
    std::ifstream in(path);
    std::getline(in, header);
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline(in, line);) {
        std::vector<double> row;
        std::stringstream s(line);
        for (std::string cell; std::getline(s, cell, ',');)
            row.push_back(std::strtod(cell.c_str(), nullptr));
        rows.push_back(row);
    }
    return rows;
}

TEST_F(Dumps, PortSignalsStartWithTheExcitationAndGiveTheDatasetSpectra)
{
    VerboseLevel quiet(-1);
    testing::internal::CaptureStderr();
    // samplesPerNyquist 64 makes every batch one step long.
    auto sim = loadSimulation(waveguide("Sim 1 1e-6 64 sig.dat\n", "Signals sig.csv\n"), 1);
    ASSERT_TRUE(sim);
    ASSERT_TRUE(sim->run());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(sim->outputsComplete);
    std::string header;
    const auto rows = csvRows("sig.csv", header);
    EXPECT_EQ(header, "step,time_s,V1_V,I1_A");
    ASSERT_GT(rows.size(), 10u);
    const double dt = sim->engine->dt();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(rows[r].size(), 4u);
        EXPECT_EQ(rows[r][0], double(r)) << "one row per step";
        EXPECT_EQ(rows[r][1], double(r) * dt);
    }
    EXPECT_EQ(rows[0][2], 0.0);
    EXPECT_EQ(rows[0][3], 0.0);
    // After the first step the port edges hold exactly the injected pulse:
    // four z edges of 1 mm, each with signal[0] times its length.
    const float s0 = sim->excitation->signal[0];
    double v1 = 0.0;
    for (int k = 0; k < 4; ++k)
        v1 += double(1e-3f * s0);
    EXPECT_EQ(rows[1][2], v1);

    // The running DFT of these rows, formed as the port probes form it,
    // gives the S11 of the dataset.
    const std::vector<double>& f = sim->results.frequencies;
    const double z = std::fabs(sim->results.ports[0]->impedance);
    const std::vector<unsigned char> file = fileBytes("sig.dat");
    ASSERT_EQ(file.size(), 56u + f.size() * 24 + 8); // + checksum record
    for (std::size_t k = 0; k < f.size(); ++k) {
        std::complex<double> V = 0, I = 0;
        for (const auto& row : rows) {
            for (int q = 0; q < 2; ++q) {
                const double t = (row[0] + 0.5 * q) * dt;
                const float phase = float(f[k] * (t * -6.283185307179586));
                const float v = float(row[2 + q]);
                const std::complex<double> term(double(float(std::cos(phase)) * v), double(float(std::sin(phase)) * v));
                (q ? I : V) += term;
            }
        }
        const std::complex<double> s11 = (V + z * I) / (V - z * I);
        const std::complex<double> stored(f64At(file, 56 + 16 * k), f64At(file, 64 + 16 * k));
        EXPECT_NEAR(std::abs(s11 - stored), 0.0, 1e-9 * std::abs(stored)) << "frequency " << f[k];
    }
}

// Two short arms along z with a port between them in free space.
std::string dipole(const std::string& radiationLine, int nodes = 25, const std::string& objects = "")
{
    std::string mesh;
    for (int i = 0; i < nodes; ++i) {
        if (i)
            mesh.push_back(',');
        mesh.append(std::to_string((i - nodes / 2) * 5e-3));
    }
    return "Sim 0 1e-4 4 dipole.dat\nFreq 2 0.5e9 1.5e9 11\n" + radiationLine + "Boundary 2 2 2 2 2 2\nxMesh " + mesh +
           "\nyMesh " + mesh + "\nzMesh " + mesh +
           "\nMetal 0 0 0\nCube 0,0,-15e-3 0,0,0\nCube 0,0,5e-3 0,0,20e-3\n/\n"
           "Electric 1 6 50 x 0,0,0 0,0,5e-3\n" + objects;
}

TEST_F(Dumps, VolumeDumpsAreTheSameBytesAtAnyThreadCount)
{
    // 41^3 nodes: the sampling is shared by up to four threads.
    const std::string dumps = "Dump E at 0.8e9,1e9 -0.1,-0.1,-0.1 0.1,0.1,0.1 freq.h5\n"
                              "Dump H every 40 -0.1,-0.1,-0.1 0.1,0.1,0.1 time.h5\n";
    VerboseLevel quiet(-1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (unsigned threads : {1u, 4u}) {
        const std::string sub = "t" + std::to_string(threads);
        std::filesystem::create_directory(sub);
        std::filesystem::current_path(sub);
        auto sim = loadSimulation(dipole("", 41, dumps), threads);
        ASSERT_TRUE(sim);
        ASSERT_TRUE(sim->run());
        EXPECT_TRUE(sim->outputsComplete);
        std::filesystem::current_path("..");
    }
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    for (const char* name : {"freq.h5", "time.h5", "freq.xmf", "time.xmf"}) {
        const auto one = fileBytes(std::string("t1/") + name), four = fileBytes(std::string("t4/") + name);
        EXPECT_GT(one.size(), 1000u) << name;
        EXPECT_TRUE(one == four) << name;
    }
}

// The value bytes of the dataset entries, by name.
std::map<std::string, std::vector<unsigned char>> datasetValues(const std::vector<unsigned char>& b,
                                                                std::map<std::string, std::string>& dependency)
{
    std::map<std::string, std::vector<unsigned char>> values;
    uint32_t headerSize;
    std::memcpy(&headerSize, b.data() + 12, 4);
    std::size_t at = 16, pos = 16 + headerSize;
    while (at < 16 + headerSize) {
        uint32_t flags, count;
        std::memcpy(&flags, b.data() + at, 4);
        std::memcpy(&count, b.data() + at + 4, 4);
        at += 8;
        const std::string name(reinterpret_cast<const char*>(b.data() + at));
        at += name.size() + 1;
        if (flags & 2) {
            dependency[name] = reinterpret_cast<const char*>(b.data() + at);
            at += dependency[name].size() + 1;
        }
        const std::size_t bytes = std::size_t(count) * (flags & 4 ? 8 : 16);
        values[name].assign(b.begin() + pos, b.begin() + pos + bytes);
        pos += bytes;
    }
    return values;
}

TEST_F(Dumps, FarFieldAtSeveralFrequenciesMatchesTheOneFrequencyRunBitForBit)
{
    VerboseLevel quiet(0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::filesystem::create_directory("one");
    std::filesystem::create_directory("three");
    std::filesystem::current_path("one");
    {
        auto sim = loadSimulation(dipole("Radiation 1e9 8 4 9\n"), 2);
        ASSERT_TRUE(sim);
        ASSERT_TRUE(sim->run());
    }
    std::filesystem::current_path("../three");
    {
        auto sim = loadSimulation(dipole("Radiation 0.9e9,1e9,1.1e9 8 4 9\n"), 2);
        ASSERT_TRUE(sim);
        ASSERT_TRUE(sim->run());
    }
    std::filesystem::current_path("..");
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();

    std::map<std::string, std::string> depOne, depThree;
    auto one = datasetValues(fileBytes("one/dipole.dat"), depOne);
    auto three = datasetValues(fileBytes("three/dipole.dat"), depThree);
    EXPECT_EQ(one.count("radiation_frequency"), 0u);
    EXPECT_EQ(depOne["radiation"], "azimuth elevation");
    EXPECT_EQ(depThree["radiation"], "azimuth elevation radiation_frequency");
    EXPECT_EQ(depThree["directivity_dBi"], "radiation_frequency");
    ASSERT_EQ(three["radiation_frequency"].size(), 24u);
    EXPECT_EQ(f64At(three["radiation_frequency"], 8), double(float(1e9)));
    EXPECT_EQ(f64At(three["radiation_frequency"], 0), double(float(0.9e9)));
    // The second of three blocks is the one-frequency run, bit for bit.
    for (const char* name : {"radiation", "E_azi", "E_elev", "directivity_dBi", "efficiency"}) {
        const std::vector<unsigned char>& a = one[name];
        const std::vector<unsigned char>& b = three[name];
        ASSERT_EQ(b.size(), 3 * a.size()) << name;
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin() + a.size())) << name;
        // The azimuthal component of a dipole along z is 0 at every frequency.
        if (std::string(name) != "E_azi") {
            EXPECT_FALSE(std::equal(a.begin(), a.end(), b.begin())) << name << " at 0.9 GHz";
        }
    }
    for (const char* name : {"S11", "frequency", "azimuth", "elevation"})
        EXPECT_EQ(one[name], three[name]) << name;
}

TEST(DumpRequests, RefusedBeforeTheRunWithTheirOwnStatus)
{
    struct Case {
        const char* line;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"Dump Q at 1e9 0,0,0 1e-3,1e-3,1e-3 a.h5\n", kBadDumpLine, "Line 7: bad Dump line: the quantity must be E, H or J"},
        {"Dump E every 0 0,0,0 1e-3,1e-3,1e-3 a.h5\n", kBadDumpLine, "a step count of at least 1"},
        {"Dump E sometimes 0,0,0 1e-3,1e-3,1e-3 a.h5\n", kBadDumpLine, "'every N' or 'at f1,f2,...'"},
        {"Dump E at 1e9 0,0,0 1e-3,1e-3\n", kBadDumpLine, "two corners"},
        {"Dump E at 1e9 0,0,0 1e-3,1e-3,1e-3 \n", kBadDumpLine, "the file name is missing"},
        // Not the next line as its name.
        {"Dump E at 1e9 0,0,0 1e-3,1e-3,1e-3\n", kBadDumpLine, "Line 7: bad Dump line: the file name is missing"},
        {"Signals \n", kBadDumpLine, "Line 7: bad Signals line"},
        {"Signals a.csv\nSignals b.csv\n", kBadDumpLine, "Line 8: only one Signals line"},
        {"Dump E at 1e9 0,0,0 21e-3,1e-3,1e-3 a.h5\n", kDumpOutsideDomain, "x = 0.021 is outside 0 ... 0.02"},
        {"Dump E at 1e9 0,-1e-3,0 1e-3,1e-3,1e-3 a.h5\n", kDumpOutsideDomain, "y = -0.001 is outside"},
        {"Dump J at 1e9 0,0,0 1e-3,1e-3,1e-3 a.h5\n", kDumpOutsideDomain, "needs a plane"},
        {"Dump E at x 0,0,0 1e-3,1e-3,1e-3 a.h5\n", kBadDumpFrequency, "names no frequency"},
        {"Dump E at 0 0,0,0 1e-3,1e-3,1e-3 a.h5\n", kBadDumpFrequency, "0 is not a positive frequency"},
        {"Dump E at 1e9,-2e9 0,0,0 1e-3,1e-3,1e-3 a.h5\n", kBadDumpFrequency, "not a positive frequency"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        Parsed p = parseText(waveguide("Sim 20 1e-6 4 wg.dat\n", c.line));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(p.code, c.code) << c.line;
        EXPECT_NE(err.find("ERROR:"), std::string::npos) << c.line;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.line << err;
    }
}

TEST_F(Dumps, UnwritableOrTooLargeDumpsEndTheProgramBeforeTheRun)
{
    struct Case {
        std::string sim, line;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"Sim 20 1e-6 4 wg.dat\n", "Dump E at 1e9 0,0,0 1e-3,1e-3,1e-3 no/such/folder/a.h5\n", kDumpNotWritable,
         "Cannot create the dump file"},
        {"Sim 20 1e-6 4 wg.dat\n", "Signals no/such/folder/s.csv\n", kDumpNotWritable, "Cannot create the signal file"},
        // A sample of the whole grid at every step up to 10^6 periods.
        {"Sim 1000000 1e-6 64 wg.dat\n", "Dump E every 1 0,0,0 20e-3,60e-3,4e-3 big.h5\n", kDumpTooLarge,
         "on the disk"},
    };
    for (const Case& c : cases) {
        std::ofstream(folder / "in.fdtd") << waveguide(c.sim, c.line);
        std::string input = (folder / "in.fdtd").string();
        char program[] = "fdtdsim";
        char* argv[] = {program, input.data(), nullptr};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = fdtdMain(2, argv);
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.code) << c.line;
        EXPECT_NE(err.find(std::string("ERROR: ") ), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(folder / "wg.dat")) << "the run must not have started";
        EXPECT_FALSE(std::filesystem::exists(folder / "big.h5"));
    }
}

} // namespace
