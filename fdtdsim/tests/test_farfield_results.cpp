// Far-field results end to end: the radiation entries of the dataset file,
// the console tokens of the face probes, and a short dipole in free space.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "datasetbytes.h"
#include "engine.h"
#include "engine_fixture.h"
#include "farfield.h"
#include "probes.h"
#include "resultwriter.h"
#include "verbose.h"

namespace {

using cd = std::complex<double>;

using datasetbytes::Bytes;

// A file that cannot be opened gives an empty vector, not an error. Check the size before reading
// at fixed offsets.
std::vector<unsigned char> fileBytes(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads eight bytes, lowest first, whatever the byte order of the host: the loop starts at the
// highest byte and shifts it up. The bytes 00 00 00 00 00 00 F0 3F give 0x3FF0000000000000, which
// is 1.0. There is no bounds check, so at + 8 must not exceed the size.
double f64At(const std::vector<unsigned char>& b, std::size_t at)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | b[at + i];
    double d;
    // Copies the bit pattern; a cast would convert the integer's value instead.
    std::memcpy(&d, &v, 8);
    return d;
}

// Sets the global verbose level for one scope. The destructor restores it even when a failed
// ASSERT leaves the test early, so later tests see the old level.
struct SavedVerbose {
    explicit SavedVerbose(int level) : saved(verbose) { verbose = level; }
    ~SavedVerbose() { verbose = saved; }
    int saved;
};

// Feeds the writer hand-made spectra instead of a simulation, so the expected file contents can be
// worked out by hand.
class RadiationFile : public ScratchFolder {
protected:
    void SetUp() override
    {
        // The override replaces the base version, so it has to be called here, before anything is
        // written to the relative name out.dat.
        ScratchFolder::SetUp();
        writer.frequencies = {1e9, 2e9};
        writer.fileName = "out.dat";
        auto* v = new VoltageProbe(&engine, writer.frequencies);
        v->number = 1;
        v->impedance = 50.0;
        // One value per frequency: V is 1 at 1 GHz and j at 2 GHz. With the current below, -0.01
        // and 0, there is input power at the first frequency and none at the second, which the
        // efficiency tests rely on.
        v->spectrum = {{1.0, 0.0}, {0.0, 1.0}};
        writer.ports.push_back(v);
        owned.emplace_back(v);
        auto* i = new CurrentProbe(&engine, writer.frequencies);
        i->spectrum = {{-0.01, 0.0}, {0.0, 0.0}};
        writer.excitedCurrent = i;
        owned.emplace_back(i);
    }

    FdtdEngine engine{1};
    ResultWriter writer;
    // Owns the probes that the writer refers to by raw pointer. Members are destroyed in reverse
    // order, so the probes go before the engine whose address they were given.
    std::vector<std::unique_ptr<Probe>> owned;
};

TEST_F(RadiationFile, EntriesAndValuesOfOnePortWithRadiation)
{
    // A float holds 1.5e9 exactly, so the frequency adds no rounding error to the tight tolerances
    // below.
    RadiationSetup radiation(1.5e9f, 2, 2, 2); // 3 x 3 angles
    // Values lie in rows of azimuth, one row per elevation. With three azimuths the middle
    // direction is 1 * 3 + 1 = 4.
    radiation.eAzimuth[4] = cd(2.0, 0.0);      // azimuth 0, elevation 0
    radiation.radiatedPower = 0.0005;
    ASSERT_TRUE(writer.writeResults(&radiation));
    const std::vector<unsigned char> file = fileBytes("out.dat");

    // The expected start of the file, built independently of the writer. 218 is the length of the
    // entry list behind the first 16 bytes; the S11 entry takes 8 + 4 + 10 = 22 of them, with a
    // closing byte for each text. Renaming or adding an entry changes this number and the offsets
    // in the tests below.
    Bytes head;
    head.b.assign({'Z', 'a', 'r', 'n', 'D', 'a', 't', 'a'});
    head.u32(0x03020000u);
    head.u32(218);
    head.u32(3), head.u32(2), head.text("S11"), head.text("frequency");
    head.u32(7), head.u32(9), head.text("radiation"), head.text("azimuth elevation");
    head.u32(3), head.u32(9), head.text("E_azi"), head.text("azimuth elevation");
    head.u32(3), head.u32(9), head.text("E_elev"), head.text("azimuth elevation");
    head.u32(5), head.u32(1), head.text("directivity_dBi");
    head.u32(5), head.u32(1), head.text("efficiency");
    head.u32(5), head.u32(3), head.text("azimuth");
    head.u32(5), head.u32(3), head.text("elevation");
    head.u32(5), head.u32(2), head.text("frequency");
    ASSERT_EQ(head.b.size(), 16u + 218u);
    // The value blocks follow in entry order: 16 bytes per complex value, 8 per real one, and 8
    // more at the end. That is 234 + 480 = 714 bytes. Being an ASSERT, it keeps the reads below
    // inside the file.
    ASSERT_EQ(file.size(), head.b.size() + 2 * 16 + 9 * 8 + 2 * 9 * 16 + 8 + 8 + 3 * 8 + 3 * 8 + 2 * 8 + 8);
    EXPECT_TRUE(std::equal(head.b.begin(), head.b.end(), file.begin()));

    // Runs through the file from block to block, starting at 234 + 32 = 266. Each check must
    // advance it by exactly what it read, or all later ones look at the wrong values.
    std::size_t at = head.b.size() + 2 * 16; // after S11
    const double k = 2 * M_PI * 1.5e9 / 299792458.0;
    const double A = k / (4 * M_PI);
    // |E|^2 A^2 / (2 eta) is the power per solid angle, and the directivity divides it by P / (4
    // pi). With E = 2 and P = 0.0005 this gives about 835, or 29.2 dBi.
    const double directivity = 4.0 * A * A * 2 * M_PI / (376.730313461 * 0.0005);
    for (int i = 0; i < 9; ++i, at += 8)
        EXPECT_NEAR(f64At(file, at), i == 4 ? directivity : 0.0, 1e-9 * directivity) << "pattern " << i;
    // Normalised: the one component becomes j e^(-jkr), magnitude 1.
    for (int i = 0; i < 9; ++i, at += 16) {
        // Since j (cos k - j sin k) = sin k + j cos k, the sine is the real part, taken at a
        // distance of 1. The amplitude 2 set above is gone after normalising.
        const cd expected = i == 4 ? cd(std::sin(k), std::cos(k)) : cd(0.0, 0.0);
        EXPECT_NEAR(f64At(file, at), expected.real(), 1e-9) << "E_azi " << i;
        EXPECT_NEAR(f64At(file, at + 8), expected.imag(), 1e-9) << "E_azi " << i;
    }
    // No elevation component was set, so exact zeros are required here, without a tolerance.
    for (int i = 0; i < 9; ++i, at += 16) {
        EXPECT_EQ(f64At(file, at), 0.0);
        EXPECT_EQ(f64At(file, at + 8), 0.0);
    }
    EXPECT_NEAR(f64At(file, at), 10.0 * std::log10(directivity), 1e-9);
    at += 8;
    // Half-way between the two frequencies: V = 0.5 + 0.5j, I = -0.005,
    // P_in = -0.0025; efficiency = 0.0005 * 100 / 0.00125.
    EXPECT_NEAR(f64At(file, at), 40.0, 1e-9);
    at += 8;
    const double degrees[] = {-180.0, 0.0, 180.0, -90.0, 0.0, 90.0};
    for (double d : degrees) {
        EXPECT_NEAR(f64At(file, at), d, 1e-12);
        at += 8;
    }
    EXPECT_EQ(f64At(file, at), 1e9);
    EXPECT_EQ(f64At(file, at + 8), 2e9);
    // The angle lists stay in degrees.
    EXPECT_NEAR(radiation.azimuth[0], -180.0, 1e-12);
    EXPECT_NEAR(radiation.elevation[2], 90.0, 1e-12);
}

// At 1 GHz the port does take in power, so the efficiency is a true 0. The directivity would
// divide by the radiated power, which is zero, and is stored as NaN instead.
TEST_F(RadiationFile, NoRadiatedPowerMarksTheDirectivityNotAvailable)
{
    RadiationSetup radiation(1e9f, 2, 2, 2);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(writer.writeResults(&radiation));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "WARNING: No power reached the Huygens box; the directivity is not available.\n");
    const std::vector<unsigned char> file = fileBytes("out.dat");
    std::size_t at = 16 + 218 + 2 * 16;
    for (int i = 0; i < 9; ++i, at += 8)
        EXPECT_EQ(f64At(file, at), 0.0) << "pattern " << i;
    at += 2 * 9 * 16;
    EXPECT_TRUE(std::isnan(f64At(file, at))) << "directivity";
    EXPECT_EQ(f64At(file, at + 8), 0.0) << "efficiency: nothing radiated";
}

// 3 GHz lies beyond the list, so the values at 2 GHz are used, where the current is zero. Both
// warnings must therefore come, in this order.
TEST_F(RadiationFile, RadiationFrequencyAboveTheBandUsesTheLastFrequencyWithAWarning)
{
    RadiationSetup radiation(3e9f, 2, 2, 2);
    radiation.eAzimuth[4] = cd(1.0, 0.0);
    radiation.radiatedPower = 1.0;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(writer.writeResults(&radiation));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "WARNING: Radiation frequency above the last output frequency; the efficiency uses the input power "
              "there.\nWARNING: No input power at the radiation frequency; the efficiency is not available.\n");
    const std::vector<unsigned char> file = fileBytes("out.dat");
    // At 2 GHz V = j and I = 0: no input power, so no efficiency number.
    EXPECT_TRUE(std::isnan(f64At(file, 16 + 218 + 2 * 16 + 9 * 8 + 2 * 9 * 16 + 8)));
}

// Two short metal arms along z (35 mm, about a ninth of the wavelength at
// 1 GHz) with a 50 ohm port between them, free space on a 5 mm grid,
// absorbing faces 100 mm (a third of a wavelength) away for 41 nodes.
std::string dipole(const char* radiationLine, int nodes)
{
    // Integer division centres the mesh for an odd count: 41 nodes run from -20 to 20 steps, or
    // -0.1 to 0.1. The six decimals of to_string hold multiples of 5e-3 exactly, so the metal and
    // port corners fall on mesh lines.
    std::string mesh;
    for (int i = 0; i < nodes; ++i) {
        if (i)
            mesh.push_back(',');
        mesh.append(std::to_string((i - nodes / 2) * 5e-3));
    }
    // The radiation line goes between Freq and Boundary and must bring its own line feed, or
    // Boundary would be joined to it.
    return std::string("Sim 0 1e-4 4 dipole.dat\nFreq 2 0.5e9 1.5e9 11\n") + radiationLine +
           "Boundary 2 2 2 2 2 2\nxMesh " + mesh + "\nyMesh " + mesh + "\nzMesh " + mesh +
           "\nMetal 0 0 0\nCube 0,0,-15e-3 0,0,0\nCube 0,0,5e-3 0,0,20e-3\n/\n"
           "Electric 1 6 50 x 0,0,0 0,0,5e-3\n";
}

class Dipole : public ScratchFolder {};

TEST_F(Dipole, ShortDipoleHasTheIdealDirectivityAndItsNullAlongTheAxis)
{
    SavedVerbose level(0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto sim = loadSimulation(dipole("Radiation 1e9 36 18 5\n", 41), 2);
    ASSERT_TRUE(sim);
    sim->run();
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // A pair of equal numbers marks the direction in which the face is flat: 4/4 first for the low
    // x face, 36/36 for the high one. Nodes 4 and 36 lie 16 steps either side of the centre node
    // 20.
    EXPECT_NE(out.find("Far-field analysis 0: 4/4, 4/36, 4/36\n"
                       "Far-field analysis 1: 36/36, 4/36, 4/36\n"
                       "Far-field analysis 2: 4/36, 4/4, 4/36\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Far-field analysis 5: 4/36, 4/36, 36/36\n"), std::string::npos);

    const RadiationSetup& r = *sim->radiation;
    ASSERT_TRUE(r.hasRadiatedPower());
    const double dBi = 10.0 * std::log10(r.maxDirectivity);
    // A short dipole has a directivity of 1.5, and 10 log10(1.5) = 1.76.
    EXPECT_NEAR(dBi, 1.76, 0.5);
    // Elevation runs from -90 to 90 in 10-degree rows, 19 in all. Row 0 is one pole, row 18 the
    // other, and B / 2 = 9 the equator; six rows further is 60 degrees, where cos^2 gives 0.25.
    const uint32_t A = r.azimuthCount, B = r.elevationCount;
    // Null along the axis (elevation +-90), flat around it at the equator.
    for (uint32_t a = 0; a < A; ++a) {
        EXPECT_LT(r.pattern[a], 1e-3 * r.maxDirectivity) << "south pole, azimuth " << r.azimuth[a];
        EXPECT_LT(r.pattern[(B - 1) * A + a], 1e-3 * r.maxDirectivity) << "north pole";
        EXPECT_GT(r.pattern[(B / 2) * A + a], 0.95 * r.maxDirectivity) << "equator, azimuth " << r.azimuth[a];
    }
    // sin^2 of the angle to the axis: a quarter at 60 degrees from the equator.
    EXPECT_NEAR(r.pattern[(B / 2 + 6) * A] / r.maxDirectivity, 0.25, 0.03);
    EXPECT_EQ(r.azimuth.back(), 180.0);
}

TEST_F(Dipole, QuietRunPrintsTheFaceTokens)
{
    SavedVerbose level(-1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    auto sim = loadSimulation(dipole("Radiation 1e9 8 4 9\n", 25), 1);
    ASSERT_TRUE(sim);
    sim->run();
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    const std::string tail = "\tM0\tM4\t03\t19\t35\t51\t67\t83\t99";
    // Guards the unsigned subtraction in the next line. The comparison is with the end of the
    // output, so nothing may be printed after the last token.
    ASSERT_GE(out.size(), tail.size()) << out;
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
}

TEST(HuygensBox, MarginsThatLeaveTwoOrFewerNodesAreRefused)
{
    // 25 nodes: margin 12 leaves the box 11...13 (three nodes), 13 leaves two.
    struct Case {
        // The last margin in the table exceeds the signed 32-bit range, so a check made in that
        // type would see a negative number and could let it pass.
        const char* line;
        int code;
    } cases[] = {{"Radiation 1e9 8 4 12\n", 0},
                 {"Radiation 1e9 8 4 13\n", -28},
                 {"Radiation 1e9 8 4 4000000000\n", -28}};
    for (const Case& c : cases) {
        SavedVerbose level(-1);
        auto sim = std::make_unique<Simulation>(1);
        std::string text = dipole(c.line, 25);
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back(0);
        // The parser has to accept all three lines. Whether a margin fits depends on the mesh, so
        // the refusal is expected from setup().
        ASSERT_EQ(parse(*sim, buffer.data()), 0) << c.line;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        EXPECT_EQ(sim->setup(), c.code) << c.line;
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.code != 0) {
            EXPECT_NE(err.find("ERROR: The Radiation margin "), std::string::npos) << err;
        }
    }
}

} // namespace
