// Pattern export: reading the radiation entries, the CSV, the two cuts, the
// gnuplot script and the PNG itself.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <unistd.h>

#include "pattern.h"

namespace {

// Builds a variable flagged real, with each value stored as a complex number of imaginary part 0.
// dep lists the axes the values run over, separated by spaces; an axis itself has none.
DatasetVariable real(const std::string& name, std::vector<double> values, const std::string& dep = "")
{
    DatasetVariable v;
    v.name = name;
    v.dependency = dep;
    v.real = true;
    for (double x : values)
        v.values.emplace_back(x, 0.0);
    return v;
}

// 3 azimuths x 3 elevations, a maximum of 4 (6.02 dBi) straight up.
Dataset smallDataset(double directivityDbi = 10.0 * std::log10(4.0))
{
    Dataset d;
    // Azimuth runs fastest, three values per elevation. Index 4 is therefore azimuth 0 at
    // elevation 0, with the value 2, and the last three values are the zenith. At elevation 0 the
    // values for -180 and 180 differ (1 and 0) on purpose of the checks below, which can so tell
    // the two columns apart.
    d.variables.push_back(real("radiation", {0.5, 0.5, 0.5, 1.0, 2.0, 0.0, 4.0, 4.0, 4.0}, "azimuth elevation"));
    d.variables.push_back(real("directivity_dBi", {directivityDbi}));
    d.variables.push_back(real("efficiency", {87.5}));
    d.variables.push_back(real("azimuth", {-180.0, 0.0, 180.0}));
    d.variables.push_back(real("elevation", {-90.0, 0.0, 90.0}));
    return d;
}

TEST(Pattern, ExtractedFromTheRadiationEntries)
{
    RadiationPattern p;
    ASSERT_EQ(extractPattern(smallDataset(), p), "");
    EXPECT_EQ(p.azimuth, (std::vector<double>{-180.0, 0.0, 180.0}));
    EXPECT_EQ(p.elevation, (std::vector<double>{-90.0, 0.0, 90.0}));
    // The middle of the 3 x 3 grid: elevation index 1 times 3 plus azimuth index 1.
    EXPECT_EQ(p.directivity[4], 2.0);
    EXPECT_DOUBLE_EQ(p.maxDirectivityDbi, 10.0 * std::log10(4.0));
    EXPECT_EQ(p.efficiency, 87.5);
    EXPECT_TRUE(p.available());
}

TEST(Pattern, DatasetsWithoutAMatchingPatternAreRefused)
{
    RadiationPattern p;
    Dataset none;
    none.variables.push_back(real("frequency", {1e9}));
    EXPECT_NE(extractPattern(none, p), "");
    Dataset wrongSize = smallDataset();
    // Eight values are left for 3 x 3 angles. Without this refusal a reader indexing by angle
    // would run past the end.
    wrongSize.variables[0].values.pop_back();
    EXPECT_EQ(extractPattern(wrongSize, p), "radiation pattern does not match its azimuth and elevation lists");
}

TEST(Pattern, CsvHasOneRowPerAngleAndNoDecibelsForZero)
{
    RadiationPattern p;
    ASSERT_EQ(extractPattern(smallDataset(), p), "");
    std::ostringstream os;
    writePatternCsv(os, p);
    const std::string csv = os.str();
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "azimuth_deg,elevation_deg,directivity,directivity_dBi");
    // The directivity is a power ratio, so the factor is 10 and not 20: 10 log10(2) = 3.0103 dB.
    EXPECT_NE(csv.find("\n0,0,2,3.010299957\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\n180,0,0,\n"), std::string::npos) << csv; // a null has no dB value
    EXPECT_NE(csv.find("\n-180,90,4,6.020599913\n"), std::string::npos) << csv;
    // One header line and nine angle rows, each ended by a newline, the last one too.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 10);
}

TEST(Pattern, CutsGoThroughTheHorizonAndTheVerticalPlaneOfAzimuthZero)
{
    RadiationPattern p;
    ASSERT_EQ(extractPattern(smallDataset(), p), "");
    // The second argument is the floor in dB. A polar plot cannot show minus infinity, so the zero
    // at azimuth 180 becomes -30.
    const PatternCut az = azimuthCut(p, -30.0);
    EXPECT_EQ(az.angle, (std::vector<double>{-180.0, 0.0, 180.0}));
    EXPECT_NEAR(az.dbi[0], 0.0, 1e-12);
    EXPECT_NEAR(az.dbi[1], 3.0103, 1e-4);
    EXPECT_EQ(az.dbi[2], -30.0); // zero clipped to the floor

    // Up the front (azimuth 0) from -90 to 90, then down the back (180).
    const PatternCut el = elevationCut(p, -30.0);
    // On the back half the angle is 180 minus the elevation: 90 stays 90, 0 becomes 180 and -90
    // becomes 270. The zenith thus appears twice, once from each half.
    EXPECT_EQ(el.angle, (std::vector<double>{-90.0, 0.0, 90.0, 90.0, 180.0, 270.0}));
    EXPECT_NEAR(el.dbi[0], -3.0103, 1e-4);
    EXPECT_NEAR(el.dbi[1], 3.0103, 1e-4);
    EXPECT_NEAR(el.dbi[2], 6.0206, 1e-4);
    // Angle 180 is the horizon at the back. The floor value shows that the column of azimuth +180
    // (value 0) was taken; the one of -180 (value 1) would give 0 dB.
    EXPECT_EQ(el.dbi[4], -30.0);
    EXPECT_NEAR(el.dbi[5], -3.0103, 1e-4);
}

TEST(Pattern, ScriptQuotesTheFileNameForGnuplot)
{
    RadiationPattern p;
    ASSERT_EQ(extractPattern(smallDataset(), p), "");
    // In a single-quoted gnuplot string only the apostrophe is doubled; the double quotes must
    // pass unchanged. The last two numbers are the ends of the radial axis in dB.
    const std::string s = gnuplotScript(p, "/tmp/a.dat", "/tmp/b.dat", "/x/it's \"here\".png", -30, 10);
    EXPECT_NE(s.find("set output '/x/it''s \"here\".png'\n"), std::string::npos) << s;
    EXPECT_NE(s.find("Directivity 6.02 dBi, efficiency 87.5 %"), std::string::npos) << s;
    EXPECT_NE(s.find("set rrange [-30:10]"), std::string::npos) << s;
}

// Gives each test a new directory of its own and removes it with its contents afterwards, also
// when the test fails, so tests running side by side do not share files.
class PlotFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/fdtdpattern_test_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_F(PlotFolder, GnuplotDrawsAPng)
{
    // The check is for the fixed path, so a gnuplot installed elsewhere also leads to a skip.
    if (access("/usr/bin/gnuplot", X_OK) != 0)
        GTEST_SKIP() << "gnuplot not installed";
    RadiationPattern p;
    ASSERT_EQ(extractPattern(smallDataset(), p), "");
    // The spaces and the apostrophe send a difficult name through the whole path to gnuplot, not
    // only through the script text.
    const std::string png = (folder / "it's a pattern.png").string();
    ASSERT_EQ(plotPattern(p, png), "");
    std::ifstream in(png, std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(PlotFolder, MissingProgramOrMissingDirectivityIsAClearMessage)
{
    RadiationPattern p;
    ASSERT_EQ(extractPattern(smallDataset(), p), "");
    const std::string png = (folder / "p.png").string();
    EXPECT_EQ(plotPattern(p, png, "no-such-plot-program-here"),
              "'no-such-plot-program-here' not found; the pattern plot needs gnuplot (Debian package gnuplot-nox)");
    // The failed call must not leave an empty or partial PNG behind.
    EXPECT_FALSE(std::filesystem::exists(png));

    RadiationPattern none;
    // A NaN directivity is not an extraction error: the pattern is read, available() turns false,
    // and plotPattern refuses it with its own message.
    ASSERT_EQ(extractPattern(smallDataset(std::numeric_limits<double>::quiet_NaN()), none), "");
    EXPECT_FALSE(none.available());
    EXPECT_EQ(plotPattern(none, png), "the dataset has no directivity (no power reached the Huygens box); no plot written");
    // The name becomes part of a line-based gnuplot script, where a newline would end the command
    // in the middle of the string.
    EXPECT_EQ(plotPattern(p, (folder / "bad\nname.png").string()), "the plot file name contains control characters");
}

// Two radiation frequencies: each entry holds the blocks of both, and the
// frequency list tells them apart.
Dataset twoFrequencyDataset()
{
    Dataset d;
    // The frequency runs slowest: the first nine values belong to 2.4 GHz, the next nine to 2.4125
    // GHz. Within a block the order is that of smallDataset().
    d.variables.push_back(real("radiation", {0.5, 0.5, 0.5, 1.0, 2.0, 0.0, 4.0, 4.0, 4.0, //
                                             1.0, 1.0, 1.0, 2.0, 8.0, 2.0, 1.0, 1.0, 1.0},
                               "azimuth elevation radiation_frequency"));
    // The two values fit the maxima of the blocks, 4 (6.02 dBi) and 8 (9.03 dBi).
    d.variables.push_back(real("directivity_dBi", {10.0 * std::log10(4.0), 10.0 * std::log10(8.0)},
                               "radiation_frequency"));
    // The NaN stands for a frequency without an efficiency; it must survive extraction and leave
    // an empty field in the sweep CSV.
    d.variables.push_back(real("efficiency", {87.5, std::numeric_limits<double>::quiet_NaN()}, "radiation_frequency"));
    d.variables.push_back(real("azimuth", {-180.0, 0.0, 180.0}));
    d.variables.push_back(real("elevation", {-90.0, 0.0, 90.0}));
    d.variables.push_back(real("radiation_frequency", {2.4e9, 2.4125e9}));
    return d;
}

TEST(PatternSweep, OnePatternPerRadiationFrequency)
{
    std::vector<RadiationPattern> ps;
    ASSERT_EQ(extractPatterns(twoFrequencyDataset(), ps), "");
    ASSERT_EQ(ps.size(), 2u);
    EXPECT_EQ(ps[0].frequency, 2.4e9);
    EXPECT_EQ(ps[1].frequency, 2.4125e9);
    EXPECT_EQ(ps[0].directivity[4], 2.0);
    // Index 4 of the second block is value 13 of the whole entry, which shows that the block
    // offset of nine is applied.
    EXPECT_EQ(ps[1].directivity[4], 8.0);
    EXPECT_EQ(ps[1].directivity.size(), 9u);
    EXPECT_EQ(ps[0].efficiency, 87.5);
    EXPECT_TRUE(std::isnan(ps[1].efficiency));
    RadiationPattern first;
    // For callers that want a single pattern, extractPattern gives the first frequency.
    ASSERT_EQ(extractPattern(twoFrequencyDataset(), first), "");
    EXPECT_EQ(first.directivity, ps[0].directivity);

    // One frequency: the dataset does not carry it.
    ASSERT_EQ(extractPatterns(smallDataset(), ps), "");
    // ps still held two patterns from the call above, so the size of 1 also shows that old results
    // are replaced and not added to.
    ASSERT_EQ(ps.size(), 1u);
    EXPECT_TRUE(std::isnan(ps[0].frequency));

    Dataset short1 = twoFrequencyDataset();
    short1.variables[1].values.pop_back(); // one directivity for two frequencies
    EXPECT_EQ(extractPatterns(short1, ps), "radiation pattern does not match its azimuth and elevation lists");
    Dataset short2 = twoFrequencyDataset();
    short2.variables[0].values.resize(9); // one block for two frequencies
    EXPECT_EQ(extractPatterns(short2, ps), "radiation pattern does not match its azimuth and elevation lists");
}

TEST(PatternSweep, FileNamesCsvAndScripts)
{
    EXPECT_EQ(patternFileName("out/pat.csv", 2.4e9), "out/pat_2400MHz.csv");
    // The dot in the directory name must not be taken for the start of an extension. The name
    // itself has none, so .csv is added.
    EXPECT_EQ(patternFileName("a.b/pat", 2.4125e9), "a.b/pat_2412.5MHz.csv");
    // A float cannot hold 2.45e9 exactly. The name must be rounded enough that 2450.000128 MHz
    // gives 2450.
    EXPECT_EQ(patternFileName("p.csv", double(float(2.45e9))), "p_2450MHz.csv"); // 2450000128 Hz
    EXPECT_EQ(withSuffix("a.b/pat.csv", "_vs_frequency", ".png"), "a.b/pat_vs_frequency.png");

    std::vector<RadiationPattern> ps;
    ASSERT_EQ(extractPatterns(twoFrequencyDataset(), ps), "");
    std::ostringstream os;
    writeSweepCsv(os, ps);
    // The second row ends with a comma: the NaN efficiency is written as an empty field, so each
    // row keeps three columns.
    EXPECT_EQ(os.str(), "frequency_Hz,directivity_dBi,efficiency_percent\n"
                        "2400000000,6.020599913,87.5\n"
                        "2412500000,9.03089987,\n");

    // The lists of azimuth and elevation files run parallel to ps; entry 1 of each belongs to
    // 2412.5 MHz, which the titles below confirm.
    const std::string cuts = cutsScript(ps, {"/d/a0", "/d/a1"}, {"/d/e0", "/d/e1"}, "/o/x'y.png", -30, 10);
    EXPECT_NE(cuts.find("set output '/o/x''y.png'"), std::string::npos) << cuts;
    EXPECT_NE(cuts.find("'/d/a1' using 1:2 with lines linewidth 2 title '2412.5 MHz, 9.03 dBi'"), std::string::npos)
        << cuts;
    EXPECT_NE(cuts.find("'/d/e0' using 1:2 with lines linewidth 2 title '2400 MHz, 6.02 dBi'"), std::string::npos)
        << cuts;
    const std::string sweep = sweepScript("/d/s.csv", "/o/s.png");
    // Column 3 of the sweep CSV is the efficiency in percent, drawn against the second y axis
    // because directivity has another unit. Skip 1 passes over the header, and the factor 1e-6
    // turns Hz into MHz.
    EXPECT_NE(sweep.find("'/d/s.csv' skip 1 using ($1*1e-6):3 axes x1y2"), std::string::npos) << sweep;
}

TEST_F(PlotFolder, GnuplotDrawsTheCutsAndTheSweep)
{
    if (access("/usr/bin/gnuplot", X_OK) != 0)
        GTEST_SKIP() << "gnuplot not installed";
    std::vector<RadiationPattern> ps;
    ASSERT_EQ(extractPatterns(twoFrequencyDataset(), ps), "");
    // The file name also selects the function: cuts.png goes to plotPatterns, sweep.png to
    // plotSweep. Both results are checked by the PNG signature alone, not by their picture.
    for (const std::string name : {"cuts.png", "sweep.png"}) {
        const std::string png = (folder / name).string();
        ASSERT_EQ(name == "cuts.png" ? plotPatterns(ps, png) : plotSweep(ps, png), "");
        std::ifstream in(png, std::ios::binary);
        std::string head(8, '\0');
        in.read(head.data(), 8);
        EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8)) << name;
    }
}

} // namespace
