// The result dataset file: S-parameters from hand-made spectra, the file
// byte for byte, and the failures that must not pass as success.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "datasetbytes.h"
#include "engine.h"
#include "engine_fixture.h"
#include "outputtargets.h"
#include "probes.h"
#include "resultwriter.h"
#include "sparameters.h"

namespace {

using datasetbytes::Bytes;

// A file that cannot be opened gives an empty vector, not an error, so callers must check the size
// before they index into the bytes.
std::vector<unsigned char> fileBytes(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The expected factor of port 2 has size 2 * sqrt(|z1| / |z2|) and is negative when the two signs
// differ: {25, 100} gives 2 * sqrt(0.25) = 1, {-50, 50} gives -2.
TEST(SParameters, WaveFactorsFollowTheSignedImpedances)
{
    struct Case {
        std::vector<double> z;
        double w2;
    } cases[] = {
        {{50, 50}, 2.0},
        {{50, -50}, -2.0},   // opposite direction code flips the sign
        {{-50, 50}, -2.0},
        {{50, 100}, 2.0 * std::sqrt(2.0) * 0.5},
        {{25, 100}, 2.0 * 2.0 * 0.25},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(waveFactors(c.z)[1], c.w2) << c.z[0] << " " << c.z[1];
}

TEST(SParameters, DivisionByZeroOrNotANumberGivesNotANumber)
{
    const std::complex<double> b(1.5, -0.5);
    EXPECT_EQ(datasetDivide(b, {0.5, 0.0}), std::complex<double>(3.0, -1.0));
    // Dividing by 2j multiplies by -j/2: (1.5 - 0.5j) * (-j/2) = -0.25 - 0.75j.
    EXPECT_EQ(datasetDivide(b, {0.0, 2.0}), std::complex<double>(-0.25, -0.75));
    for (std::complex<double> a : {std::complex<double>(0, 0), std::complex<double>(NAN, 1), std::complex<double>(1, NAN)}) {
        const auto r = datasetDivide(b, a);
        // NaN compares unequal even to itself, so an equality check could not pass here. Both
        // parts must be NaN, also when only one part of the divisor is.
        EXPECT_TRUE(std::isnan(r.real()) && std::isnan(r.imag()));
    }
}

TEST(SParameters, InputPowerBetweenTheListedFrequencies)
{
    const std::vector<double> f{1e9, 2e9, 3e9};
    const std::vector<std::complex<double>> v{{1, 0}, {2, 2}, {4, 0}};
    const std::vector<std::complex<double>> i{{1, 0}, {1, 1}, {0.5, 0}};
    struct Case {
        double fr, power;
    } cases[] = {
        {2e9, 4.0},   // on a listed frequency: t = 0
        {1.5e9, 2.0}, // halfway: V = 1.5 + 1j, I = 1 + 0.5j
        {0.5e9, 1.0}, // below the band: the first frequency
        {1e9, 1.0},
        {3e9, 2.0},
        {5e9, 2.0},   // above the band: the last frequency
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(inputPower(f, v, i, c.fr), c.power) << c.fr;
}

class ResultFile : public ScratchFolder {
protected:
    void SetUp() override
    {
        ScratchFolder::SetUp();
        // Set before any probe is made, because port() and current() pass this list to the probe
        // constructors.
        writer.frequencies = {1e9, 2e9};
        writer.fileName = "out.dat";
    }
    // The fixture keeps ownership through owned; writer.ports and the returned pointer only refer
    // to the probe. The spectrum needs one value per entry of writer.frequencies. Call order is
    // the order in which the writer sees the ports.
    VoltageProbe* port(int number, double impedance, std::vector<std::complex<double>> spectrum)
    {
        auto* p = new VoltageProbe(&engine, writer.frequencies);
        owned.emplace_back(p);
        p->number = number;
        p->impedance = impedance;
        p->spectrum = std::move(spectrum);
        writer.ports.push_back(p);
        return p;
    }
    void current(std::vector<std::complex<double>> spectrum)
    {
        auto* p = new CurrentProbe(&engine, writer.frequencies);
        owned.emplace_back(p);
        p->spectrum = std::move(spectrum);
        writer.excitedCurrent = p;
    }

    // Declared before owned, so it is destroyed after the probes that were given its address.
    FdtdEngine engine{1};
    ResultWriter writer;
    std::vector<std::unique_ptr<Probe>> owned;
};

TEST_F(ResultFile, OnePortFileByteForByte)
{
    // k = 0: V = 1, I = 0.01 -> a = 0.5, b = 1.5, S11 = 3. k = 1: V = j, I = 0 -> S11 = 1.
    port(1, -50.0, {{1.0, 0.0}, {0.0, 1.0}});
    current({{0.01, 0.0}, {0.0, 0.0}});
    ASSERT_TRUE(writer.writeResults(nullptr));

    Bytes expected;
    expected.raw("ZarnData", 8);
    expected.u32(0x03020000u);
    // Length of the two entries that follow. Each is two 4-byte numbers plus zero-terminated
    // texts: 8 + 4 + 10 = 22 for S11 and 8 + 10 = 18 for frequency.
    expected.u32(40);
    expected.u32(3), expected.u32(2), expected.text("S11"), expected.text("frequency");
    expected.u32(5), expected.u32(2), expected.text("frequency");
    ASSERT_EQ(expected.b.size(), 56u);
    // Real and imaginary part of S11 for each frequency in turn, followed by the frequencies
    // themselves.
    expected.f64(3.0), expected.f64(0.0), expected.f64(1.0), expected.f64(0.0);
    expected.f64(1e9), expected.f64(2e9);
    // The checksum record: "ZCRC" and the CRC-32 of the bytes above (as
    // Python's zlib.crc32 gives it).
    expected.raw("ZCRC", 4), expected.u32(0x7daf8b55u);
    EXPECT_EQ(fileBytes("out.dat"), expected.b);
    EXPECT_EQ(writer.headerSize, 40u);
}

TEST_F(ResultFile, PortsAreOrderedByNumberWithTheirWaveFactors)
{
    // Port 2 listed first and facing the other way: S21 = V2 / a * (-2).
    port(2, 50.0, {{0.25, 0.0}, {0.0, 0.5}});
    port(1, -50.0, {{1.0, 0.0}, {0.0, 1.0}});
    current({{0.01, 0.0}, {0.0, 0.0}});
    ASSERT_TRUE(writer.writeResults(nullptr));
    const auto bytes = fileBytes("out.dat");
    // Entries: S11 (22), S21 (22), frequency (18).
    ASSERT_EQ(bytes.size(), 16u + 62u + 4 * 16u + 2 * 8u + 8u); // + checksum record
    // The S21 entry starts 22 bytes into the entries, and its name follows two 4-byte numbers,
    // hence 30.
    EXPECT_EQ(std::string(bytes.begin() + 16 + 30, bytes.begin() + 16 + 33), "S21");
    // Data starts at 16 + 62 = 78, which is not a multiple of 8, so the double is copied out
    // instead of read in place. Indices 0 to 3 are S11, 4 to 7 S21, 8 and 9 the frequencies.
    auto value = [&](std::size_t i) {
        double d;
        std::memcpy(&d, bytes.data() + 78 + 8 * i, 8);
        return d;
    };
    EXPECT_DOUBLE_EQ(value(0), 3.0);                 // S11(1 GHz)
    EXPECT_DOUBLE_EQ(value(4), 0.25 / 0.5 * -2.0);   // S21(1 GHz)
    EXPECT_DOUBLE_EQ(value(5), 0.0);
    EXPECT_DOUBLE_EQ(value(6), 0.5 * -2.0);          // S21(2 GHz): 0.5j / j
    EXPECT_DOUBLE_EQ(value(7), 0.0);
    EXPECT_DOUBLE_EQ(value(8), 1e9);
}

// The steps build on each other: each call adds what the previous one lacked, so that just one
// cause of failure is left at a time.
TEST_F(ResultFile, NothingToWriteOrNowhereToWriteIsAFailure)
{
    EXPECT_FALSE(writer.writeResults(nullptr)) << "no ports";
    port(1, 50.0, {{1.0, 0.0}, {1.0, 0.0}});
    EXPECT_FALSE(writer.writeResults(nullptr)) << "no current probe";
    current({{0.0, 0.0}, {0.0, 0.0}});
    writer.fileName = "missing/folder/out.dat";
    EXPECT_FALSE(writer.writeResults(nullptr)) << "cannot open";
    // A writable name again, so that the empty frequency list is the only reason left to fail.
    writer.fileName = "out.dat";
    writer.frequencies.clear();
    EXPECT_FALSE(writer.writeResults(nullptr)) << "no frequencies";
    EXPECT_FALSE(std::filesystem::exists("out.dat"));
}

TEST_F(ResultFile, FullDiskIsAFailure)
{
    // A non-empty string says why the device could not be made; the test is then skipped, not
    // failed.
    if (const std::string why = targets::makeCharDevice("full", 7); !why.empty())
        GTEST_SKIP() << why;
    port(1, 50.0, {{1.0, 0.0}, {1.0, 0.0}});
    current({{0.0, 0.0}, {0.0, 0.0}});
    writer.fileName = "full";
    EXPECT_FALSE(writer.writeResults(nullptr));
}

TEST_F(ResultFile, PortNumbersOtherThanOneToPAreRefused)
{
    port(1, 50.0, {{1.0, 0.0}, {1.0, 0.0}});
    // Two ports allow only the numbers 1 and 2, so 3 is out of range although no number repeats.
    port(3, 50.0, {{1.0, 0.0}, {1.0, 0.0}});
    current({{0.0, 0.0}, {0.0, 0.0}});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writer.writeResults(nullptr));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Port numbers must be 1 to 2, each once.\n");
    // The refusal must not leave an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists("out.dat"));
}

} // namespace
