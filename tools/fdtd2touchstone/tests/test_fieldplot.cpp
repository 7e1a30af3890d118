// Field maps of a dump plane: the metal outline, the dB scale and the PNG.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "fieldplot.h"

namespace {

// 4 x 3 nodes on a non-uniform mesh, metal on the two middle nodes of row 1.
DumpPlane smallPlane()
{
    DumpPlane p;
    p.quantity = "J";
    p.units = "A/m*s";
    p.frequency = 2.4e9;
    p.axisU = 0, p.axisV = 1;
    p.u = {0.0, 1e-3, 3e-3, 4e-3};
    p.v = {0.0, 2e-3, 3e-3};
    // u runs fastest, four values per v: index 5 is u = 1e-3, v = 2e-3 and holds the peak of 4.
    // The metal flags use the same order, so nodes 5 and 6 are the strip.
    p.magnitude = {0, 1, 1, 0, 0.5, 4, 2, 0, 0, 1, 1, 0};
    p.metal = {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0};
    return p;
}

TEST(FieldMap, OutlineRunsHalfWayBetweenMetalAndOtherNodes)
{
    const auto s = metalOutline(smallPlane());
    // Two vertical segments (left and right of the strip), two horizontal
    // ones above and below each of the two metal nodes.
    ASSERT_EQ(s.size(), 6u);
    // The u edge lies midway between 0 and 1e-3, at 0.5e-3. In v the segment runs from the middle
    // of 0 and 2e-3 to the middle of 2e-3 and 3e-3, so from 1e-3 to 2.5e-3.
    const std::array<double, 4> left = {0.5e-3, 1e-3, 0.5e-3, 2.5e-3};
    const std::array<double, 4> right = {3.5e-3, 1e-3, 3.5e-3, 2.5e-3};
    // Horizontal pieces end midway between the two metal nodes, at (1e-3 + 3e-3) / 2 = 2e-3, so
    // each node has its own piece below and above.
    const std::array<double, 4> below = {0.5e-3, 1e-3, 2e-3, 1e-3};
    const std::array<double, 4> above = {2e-3, 2.5e-3, 3.5e-3, 2.5e-3};
    // The segments may come in any order, but the two ends of each must be in the order written
    // here.
    for (const auto& want : {left, right, below, above}) {
        bool found = false;
        for (const auto& got : s) {
            bool same = true;
            for (int k = 0; k < 4; ++k)
                same = same && std::fabs(got[k] - want[k]) < 1e-15;
            found = found || same;
        }
        EXPECT_TRUE(found) << want[0] << " " << want[1] << " " << want[2] << " " << want[3];
    }
}

TEST(FieldMap, DecibelsAreRelativeToThePeakAndClippedAtTheRange)
{
    // The peak is 4, so 2 gives 20 log10(2/4) = -6.02 dB and 0.5 gives -18.06 dB. A zero would be
    // minus infinity and ends at -40.
    const std::vector<double> db = relativeDb(smallPlane(), 40.0);
    EXPECT_DOUBLE_EQ(db[5], 0.0);
    EXPECT_NEAR(db[6], -6.0206, 1e-4);
    EXPECT_NEAR(db[4], -18.0618, 1e-4);
    EXPECT_EQ(db[0], -40.0);
    // A plane of zeros has no peak to divide by; each node must then get the lower limit and not
    // NaN.
    DumpPlane quiet = smallPlane();
    quiet.magnitude.assign(12, 0.0f);
    for (double v : relativeDb(quiet, 30.0))
        EXPECT_EQ(v, -30.0);
}

TEST(FieldMap, GnuplotDrawsTheMapOfAWrittenDump)
{
    char name[] = "/tmp/fieldplot_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::filesystem::path folder = name;
    DumpLayout l;
    l.quantity = "J";
    l.frequencyDomain = true;
    l.normal = 2;
    l.coords[0] = smallPlane().u;
    l.coords[1] = smallPlane().v;
    l.coords[2] = {1.6e-3};
    l.metal = smallPlane().metal;
    std::vector<std::complex<float>> v(3 * l.nodes());
    // Only the first of the three components is set and the others stay zero, so the vector
    // magnitude at a node equals the value from smallPlane().
    for (std::size_t i = 0; i < l.nodes(); ++i)
        v[3 * i] = {smallPlane().magnitude[i], 0.0f};
    H5DumpFile f;
    ASSERT_EQ(f.create((folder / "j.h5").string(), l), "");
    ASSERT_EQ(f.writeFrequency(2.4e9, v.data()), "");
    ASSERT_EQ(f.close(), "");

    DumpPlane p;
    ASSERT_EQ(readDumpPlane((folder / "j.h5").string(), 2.4e9, p), "");
    EXPECT_EQ(p.metal, smallPlane().metal);
    // The apostrophe in the PNG name checks the quoting: gnuplot writes it twice inside a
    // single-quoted string.
    const std::string script = fieldScript(p, "/s/map.dat", "/s/o.dat", true, "/o/it's.png", 40.0);
    EXPECT_NE(script.find("set output '/o/it''s.png'"), std::string::npos) << script;
    EXPECT_NE(script.find("|J| at 2400 MHz, dB relative to 4 A/m*s"), std::string::npos) << script;
    EXPECT_NE(script.find("'/s/o.dat' using 1:2:(0) with lines"), std::string::npos) << script;

    if (access("/usr/bin/gnuplot", X_OK) == 0) {
        const std::string png = (folder / "j.png").string();
        ASSERT_EQ(plotField(p, png), "");
        std::ifstream in(png, std::ios::binary);
        std::string head(8, '\0');
        in.read(head.data(), 8);
        // These eight bytes open each PNG file, so an empty file or an error text would not pass.
        EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n", 8));
    }
    // The whole message is compared, so a new wording in plotField must be repeated here.
    EXPECT_EQ(plotField(p, (folder / "x.png").string(), 40.0, "no-such-plot-program-here"),
              "'no-such-plot-program-here' not found; the field plot needs gnuplot (Debian package gnuplot-nox)");
    // One u value leaves the plane without width, and the magnitudes no longer fit the axes; a
    // message must come back instead of a plot.
    p.u.resize(1);
    EXPECT_NE(plotField(p, (folder / "y.png").string()), "");
    std::filesystem::remove_all(folder);
}

} // namespace
