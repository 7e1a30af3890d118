// LinePort lines: reading, writing and refusing them, their place in the
// grid, and a short uniform line measured by two of them against the
// closed-form line.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <iterator>
#include <map>

#include "dataset.h"
#include "engine_fixture.h"
#include "dataset_entries.h"
#include "exitcodes.h"
#include "parser.h"
#include "setup_support.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kC0 = 299792458.0;

// The 0.25 mm steps put lines exactly on the strip's edges at y = -0.75 and 0.75 mm, which gives
// six cells across the strip; beyond 1.5 mm the cells widen. The corners of the strip and of the
// feed boxes use the same coordinates, so change them together.
const char kY[] = "-0.005,-0.004,-0.003,-0.00225,-0.0015,-0.00125,-0.001,-0.00075,-0.0005,-0.00025,0,0.00025,0.0005,"
                  "0.00075,0.001,0.00125,0.0015,0.00225,0.003,0.004,0.005";
// The strip's height of 0.8 mm is a mesh line too, with four 0.2 mm cells between it and the
// ground.
const char kZ[] = "0,0.0002,0.0004,0.0006,0.0008,0.001,0.0013,0.0017,0.0022,0.0028,0.0035";

// A 1.5 mm strip 0.8 mm above the ground (the electric wall at z = 0), the
// whole space filled with eps_r 2: a line whose mode is TEM, so beta is
// omega sqrt(2) / c whatever its cross section. Feeds at x = 2 and 38 mm.
// x lines every 0.5 mm; `moved` shifts node 31 (x = 15.5 mm) by 0.2 mm.
std::string uniformLine(const std::string& port1, const std::string& port2, bool moved = false)
{
    std::string x;
    char buf[32];
    // 81 nodes make 80 cells, x = 0 to 40 mm. A comma goes before each value but the first, and 17
    // significant digits carry a double through text without loss.
    for (int i = 0; i <= 80; ++i) {
        std::snprintf(buf, sizeof buf, "%s%.17g", i ? "," : "", i * 0.5e-3 + (moved && i == 31 ? 0.2e-3 : 0.0));
        x += buf;
    }
    return "Sim 0 1e-7 4 line.dat\nFreq 2 1e9 10e9 4\nBoundary 3 3 3 3 0 3\nxMesh " + x +
           "\nyMesh " + kY + "\nzMesh " + kZ +
           "\nDielectric 2 0\nCube -1,-1,-1 1,1,1\n/\nMetal 0 0 0\n"
           "Polygon 0.8e-3 2 2e-3,-0.75e-3 38e-3,-0.75e-3 38e-3,0.75e-3 2e-3,0.75e-3\n/\n" +
           port1 + port2;
}

// After the corners come PROBE, SPACING and SHIFT, distances in metres along the line direction.
// Fed at x = 2 mm and looking towards +x, this port probes at 2 + 14 = 16 mm and refers its waves
// to 2 + 10 = 12 mm; the x leaves SPACING without a value.
const char kPort1[] = "LinePort 1 microstrip +x +z Z0 2e-3,-0.75e-3,0 2e-3,0.75e-3,0.8e-3 14e-3 x 10e-3\n";
// The mirror image of port 1: it looks towards -x from 38 mm, so it probes at 38 - 14 = 24 mm and
// its reference plane is at 38 - 10 = 28 mm.
const char kPort2[] = "LinePort 2 microstrip -x +z Z0 38e-3,-0.75e-3,0 38e-3,0.75e-3,0.8e-3 14e-3 x 10e-3\n";

// Runs the parser alone, with no grid set up, so only faults found while reading the text show
// here. Placement faults need parseText, as in the LinePortPlace test.
int parseStatus(const std::string& text, std::string* err = nullptr)
{
    Model m;
    std::vector<char> buffer(text.begin(), text.end());
    // The iterators of a std::string leave out its terminator, and parse takes a bare char pointer
    // with no length.
    buffer.push_back(0);
    testing::internal::CaptureStderr();
    const int code = parse(m, buffer.data());
    const std::string e = testing::internal::GetCapturedStderr();
    if (err)
        *err = e;
    return code;
}

TEST(LinePortInput, WrittenLineParsesToTheSameModel)
{
    // Port 2 takes the forms that port 1 does not: a voltage along -z with the box corners given
    // top first, a numeric R and a numeric SPACING, and a SHIFT of 0.
    const std::string text =
        uniformLine(kPort1, "LinePort 2 microstrip -x -z 75 38e-3,-0.75e-3,0.8e-3 38e-3,0.75e-3,0 5e-3 1.5e-3 0\n");
    Model m;
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    ASSERT_EQ(parse(m, buffer.data()), 0);
    const std::string written = writeInput(m);
    // The numbers come back in the writer's own form, 0.8e-3 as 8e-04, while the words Z0 and x
    // must survive as words.
    EXPECT_NE(written.find("LinePort 1 microstrip +x +z Z0 0.002,-0.00075,0 0.002,0.00075,8e-04 0.014 x 0.01\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find("LinePort 2 microstrip -x -z 75 0.038,-0.00075,8e-04 0.038,0.00075,0 0.005 0.0015 0\n"),
              std::string::npos)
        << written;
    Model again;
    std::vector<char> second(written.begin(), written.end());
    second.push_back(0);
    ASSERT_EQ(parse(again, second.data()), 0);
    EXPECT_EQ(again, m);
    // The ports are the last two lines of the text, so back() is port 2 and the item before it
    // port 1. The asserted signs come from "-x -z".
    const auto& l = std::get<LinePortLine>(m.items.back());
    EXPECT_EQ(l.lineAxis, 0);
    EXPECT_EQ(l.lineSign, -1);
    EXPECT_EQ(l.voltageSign, -1);
    ASSERT_TRUE(l.reference && l.spacing);
    EXPECT_EQ(*l.reference, 75.0);
    EXPECT_FALSE(std::get<LinePortLine>(m.items[m.items.size() - 2]).reference); // Z0
}

TEST(LinePortInput, UnreadableLinesAreRefusedWithTheirLine)
{
    const std::string good = kPort2;
    // Each case edits the valid port 2 line once: from becomes to, and says is a piece of the
    // message expected. The longer from strings carry a neighbouring value so that they match one
    // place only, such as the second corner rather than the first.
    struct Case {
        const char* from;
        const char* to;
        const char* says;
    } cases[] = {
        {"microstrip", "slotline", "the line kind is \"slotline\""},
        {"-x +z", "x +z", "the line direction is"},
        {"-x +z", "-x +x", "the voltage runs along the line"},
        {"Z0 38e-3", "0 38e-3", "R is \"0\""},
        {"Z0 38e-3", "inf 38e-3", "R is \"inf\""},
        {"38e-3,0.75e-3,0.8e-3", "38e-3,0.75e-3,0", "the feed box is flat across the line"},
        {"38e-3,0.75e-3,0.8e-3", "38e-3,nan,0.8e-3", "a corner coordinate is \"nan"},
        {"14e-3 x 10e-3", "14e-3 15e-3 14e-3", "the first probe plane reaches the feed"},
        {"14e-3 x 10e-3", "0 x 14e-3", "PROBE is \"0\""},
        {"14e-3 x 10e-3", "14e-3 x -1e-3", "SHIFT is \"-1e-3\""},
        {"14e-3 x 10e-3", "14e-3 x", "SPACING is"},
    };
    for (const Case& c : cases) {
        std::string err;
        const std::string text = uniformLine(kPort1, replaced(good, c.from, c.to));
        EXPECT_EQ(parseStatus(text, &err), kBadLinePort) << c.to;
        EXPECT_NE(err.find("ERROR: Line 14: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

TEST(LinePortInput, LinePortsAndElectricPortsShareTheNumbers)
{
    const std::string lumped2 = "Electric 2 6 50 x 38e-3,0,0 38e-3,0,0.8e-3\n";
    EXPECT_EQ(parseStatus(uniformLine(kPort1, lumped2)), 0);
    std::string err;
    EXPECT_EQ(parseStatus(uniformLine(kPort1, replaced(lumped2, "Electric 2", "Electric 1")), &err), kBadPortNumbers);
    EXPECT_NE(err.find("port number 1 is used a second time"), std::string::npos) << err;
    // Ports 1 and 3 leave number 2 out, which is refused like a duplicate.
    EXPECT_EQ(parseStatus(uniformLine(kPort1, replaced(kPort2, "LinePort 2", "LinePort 3"))), kBadPortNumbers);
}

TEST(LinePortPlace, ProbePlanesMustFitTheGrid)
{
    // These lines read well and fail only against the mesh: 1 mm of SPACING is two 0.5 mm cells,
    // an even number, and a PROBE of 38.5 mm from x = 38 mm ends at -0.5 mm, outside the grid.
    struct Case {
        std::string text;
        const char* says;
    } cases[] = {
        {uniformLine(kPort1, replaced(kPort2, "14e-3 x", "14e-3 1e-3")), "must be an odd number of cells"},
        {uniformLine(kPort1, replaced(kPort2, "14e-3 x 10e-3", "38.5e-3 x 14e-3")), "probe planes leave the mesh"},
        // A mesh line moved next to port 1's probes.
        {uniformLine(kPort1, kPort2, true), "are not equally spaced"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        Parsed p = parseText(c.text);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(p.code, kBadLinePortPlace) << c.says;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

class LinePortRun : public ScratchFolder {};

TEST_F(LinePortRun, UniformLineMatchesTheClosedForm)
{
    // The unnamed stream closes at the end of this statement, so the file is complete before
    // runMain reads it.
    std::ofstream("line.fdtd") << uniformLine(kPort1, kPort2);
    const MainRun r = runMain({"line.fdtd", "-t2", "-v0"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Line port 1: |Z0|"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("WARNING: Line port"), std::string::npos) << r.err;
    const Entries d = readDataset("line.dat");
    // Only port 1 is driven without -a, hence one column of S, but Z0 and gamma are reported for
    // both line ports.
    EXPECT_EQ(d.names, (std::vector<std::string>{"S11", "S21", "frequency", "Z0_1", "gamma_1", "Z0_2", "gamma_2"}));
    const auto& f = d.values.at("frequency");
    // Probes 16 mm from either end, the reference planes 12 mm: 16 mm of
    // line between the planes, the waves moved 4 mm towards the feeds.
    const double L = 16e-3;
    for (std::size_t k = 0; k < f.size(); ++k) {
        const double fk = f[k].real(), beta = 2 * kPi * fk * std::sqrt(2.0) / kC0;
        for (const char* p : {"1", "2"}) {
            const std::complex<double> g = d.values.at(std::string("gamma_") + p)[k];
            const std::complex<double> z0 = d.values.at(std::string("Z0_") + p)[k];
            EXPECT_NEAR(g.imag() / beta, 1.0, 0.01) << fk << " port " << p;
            // The attenuation times 16 mm is in nepers: 0.005 is about half a per cent of
            // amplitude.
            EXPECT_LT(std::fabs(g.real()) * L, 0.005) << fk << " port " << p; // lossless
            EXPECT_LT(std::fabs(z0.imag()), 0.01 * z0.real()) << fk << " port " << p;
        }
        EXPECT_NEAR(std::abs(d.values.at("Z0_1")[k]) / std::abs(d.values.at("Z0_2")[k]), 1.0, 0.01) << fk;
        // S21 is the line's own between the planes: unit magnitude, phase -beta L.
        const std::complex<double> s21 = d.values.at("S21")[k];
        // Turning S21 forward by beta L leaves a phase near 0, so arg cannot wrap. At 10 GHz beta
        // L is 296.4 x 0.016 = 4.74 rad, or 272 degrees, beyond arg's range of half a turn.
        EXPECT_NEAR(std::abs(s21), 1.0, 0.01) << fk;
        EXPECT_LT(std::fabs(std::arg(s21 * std::polar(1.0, beta * L))) * 180 / kPi, 1.0) << fk;
    }
}

TEST_F(LinePortRun, LinePortDrivesALumpedPort)
{
    // A lumped port 2 at the far end: S21 still passes the whole wave.
    std::ofstream("line.fdtd") << uniformLine(kPort1, "Electric 2 2 60 x 38e-3,0,0 38e-3,0,0.8e-3\n");
    const MainRun r = runMain({"line.fdtd", "-t2", "-v0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Entries d = readDataset("line.dat");
    // The lumped port measures no line, so there is no Z0_2 or gamma_2.
    EXPECT_EQ(d.names, (std::vector<std::string>{"S11", "S21", "frequency", "Z0_1", "gamma_1"}));
    for (std::size_t k = 0; k < d.values.at("S21").size(); ++k) {
        EXPECT_GT(std::abs(d.values.at("S21")[k]), 0.9) << k;
        EXPECT_LT(std::abs(d.values.at("S11")[k]), 0.3) << k;
    }
}

TEST_F(LinePortRun, EveryPortExcitedTakesTheFeedMismatchIntoAccount)
{
    // 50 ohm feeds on a 61 ohm line, S normalised to the measured Z0: with
    // port 1 driven alone the far feed's reflection shows in S11; with -a
    // the waves of both excitations remove it.
    std::ofstream("line.fdtd") << uniformLine(kPort1, kPort2);
    const MainRun one = runMain({"line.fdtd", "-t2"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.err.find("WARNING: A passive line port sends back"), std::string::npos) << one.err;
    // The next run writes line.dat again, so this result has to be read first.
    const Entries single = readDataset("line.dat");
    const MainRun all = runMain({"line.fdtd", "-t2", "-a"});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.err.find("WARNING: A passive line port"), std::string::npos) << all.err;
    const Entries d = readDataset("line.dat");
    EXPECT_EQ(d.names, (std::vector<std::string>{"S11", "S21", "S12", "S22", "port_impedance", "frequency", "Z0_1",
                                                 "gamma_1", "Z0_2", "gamma_2"}));
    for (std::size_t k = 0; k < d.values.at("S11").size(); ++k) {
        // The far feed reflects (61 - 50) / (61 + 50) = 0.1 of the wave, well above this limit,
        // and the reflection comes back to port 1 as if it were S11.
        EXPECT_GT(std::abs(single.values.at("S11")[k]), 0.05) << k;
        EXPECT_LT(std::abs(d.values.at("S11")[k]), 0.01) << k;
        EXPECT_LT(std::abs(d.values.at("S22")[k]), 0.01) << k;
        EXPECT_LT(std::abs(d.values.at("S21")[k] - d.values.at("S12")[k]), 1e-3) << k;
        // The wave sent back by the far feed reaches S21 only through S22, which is near 0, so
        // both runs must agree here although their S11 differ.
        EXPECT_LT(std::abs(d.values.at("S21")[k] - single.values.at("S21")[k]), 0.01) << k;
        // Z0 and gamma are those of port 1's excitation.
        EXPECT_EQ(d.values.at("Z0_1")[k], single.values.at("Z0_1")[k]) << k;
    }
}

} // namespace
