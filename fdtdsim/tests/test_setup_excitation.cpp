// Excitation: pulse kinds, signal samples and the excited edge list.
#include <cmath>

#include "excitation.h"
#include "exitcodes.h"
#include "setup_support.h"

namespace {

// Grid with z lines 0..9 mm (1 mm) and x, y lines 0..4 mm; a port box along z.
struct PortGrid {
    // The members initialise in declaration order, so p has to stay above exc, whose initialiser
    // takes the address of the engine that p has parsed.
    Parsed p = parseText(fileHead(uniformMesh(5, 1e-3), uniformMesh(5, 1e-3), uniformMesh(10, 1e-3)));
    Excitation exc{&p.engine()};
    PortGrid(double z1 = 3e-3, double z2 = 7e-3)
    {
        EXPECT_EQ(p.code, 0);
        exc.axis = 2;
        // The excitation box lists one corner and then the other (x, y, z, x, y, z), unlike the
        // min/max pairs per axis that shapes return from getBox. With 1 mm lines, the default z
        // span of 3 to 7 mm covers nodes 3 to 7.
        const double box[6] = {2e-3, 1e-3, z1, 2e-3, 1e-3, z2};
        std::copy(box, box + 6, exc.box);
    }
};

TEST(Excitation, PulseKinds)
{
    // The expected values use a band of 1 to 3 GHz. Kind '2' takes the middle of the band, 2 GHz,
    // and half its width, 1 GHz, while kind '3' takes half the upper limit, 1.5 GHz, and has no
    // bandwidth.
    struct {
        char kind;
        double fMax, fCenter, bandwidth;
    } cases[] = {
        {'0', 1.8 * 3e9, 0, 1.8 * 3e9},
        {'1', 1.5 * 3e9, 1.5e9, 3e9},
        {'2', 3e9, 2e9, 1e9},
        {'3', 3e9, 1.5e9, 0},
    };
    for (const auto& c : cases) {
        Excitation e(nullptr);
        ASSERT_TRUE(e.setKind(c.kind, 1e9, 3e9)) << c.kind;
        EXPECT_DOUBLE_EQ(e.fMax, c.fMax) << c.kind;
        EXPECT_DOUBLE_EQ(e.fCenter, c.fCenter) << c.kind;
        EXPECT_DOUBLE_EQ(e.bandwidth, c.bandwidth) << c.kind;
    }
    Excitation e(nullptr);
    EXPECT_FALSE(e.setKind('4', 1e9, 3e9));
    EXPECT_FALSE(e.setKind(' ', 1e9, 3e9));
}

TEST(Excitation, BandPassPulseLengthAndNyquist)
{
    PortGrid g;
    ASSERT_TRUE(g.exc.setKind('2', 1e9, 3e9));
    ASSERT_EQ(g.exc.generate(1e-12), 0);
    // The pulse spans twice the time to its peak: with a = 2 pi 1e9 / 9, 2 / (a dt) is 2864.8,
    // rounded up. The Nyquist interval is 1 / (2 * 3e9 * 1e-12) = 166.7 steps, rounded down.
    EXPECT_EQ(g.exc.length, 2865u);
    EXPECT_EQ(g.exc.nyquistSteps, 166u);
    ASSERT_EQ(g.exc.signal.size(), 2865u);
    // Peak of the envelope at step 1 / (a dt) with a cosine of phase 0 there.
    const double a = 1e9 * 2 * M_PI / 9;
    const uint32_t peak = (uint32_t)std::lround(1 / (a * 1e-12));
    EXPECT_NEAR(g.exc.signal[peak], 1.0f, 1e-3f);
    // At step 0 the envelope is exp(-9) and the cosine's phase is 2 pi 2e9 / a = 18 rad. The
    // absolute values leave the sign of the phase open.
    EXPECT_NEAR(std::fabs(g.exc.signal[0]), std::exp(-9.0) * std::fabs(std::cos(2 * M_PI * 2e9 / a)), 1e-7);
}

TEST(Excitation, GaussianIsPositiveAndStartsAtEMinus9)
{
    PortGrid g;
    ASSERT_TRUE(g.exc.setKind('0', 1e9, 3e9));
    ASSERT_EQ(g.exc.generate(1e-12), 0);
    EXPECT_NEAR(g.exc.signal[0], 1.234e-4, 0.001e-4);
    // Kind '0' has a centre frequency of 0, so no cosine changes the sign of the envelope.
    for (float s : g.exc.signal)
        ASSERT_GT(s, 0.0f);
}

TEST(Excitation, Monocycle)
{
    PortGrid g;
    ASSERT_TRUE(g.exc.setKind('3', 1e9, 2e9));
    ASSERT_EQ(g.exc.generate(1e-12), 0);
    // The centre is half of 2 GHz, so the length is 3 / (1e9 * 1e-12) = 3000 steps and the zero
    // crossing falls exactly on step 1500.
    ASSERT_EQ(g.exc.length, 3000u);
    EXPECT_NEAR(g.exc.signal[0], -2.06e-10, 0.01e-10);
    EXPECT_EQ(g.exc.signal[1500], 0.0f);
    float peak = 0;
    for (float s : g.exc.signal)
        peak = std::max(peak, std::fabs(s));
    EXPECT_NEAR(peak, 0.996f, 0.002f);
}

TEST(Excitation, EmptyBandGivesTheMonocycleAtTheCentre)
{
    Excitation e(nullptr);
    ASSERT_TRUE(e.setKind('2', 3e9, 1e9));
    // Half of 1 GHz minus 3 GHz is -1 GHz. setKind accepts this, and generate then takes the
    // length from the 2 GHz centre instead of the bandwidth.
    EXPECT_LT(e.bandwidth, 0.0);
    PortGrid g;
    ASSERT_TRUE(g.exc.setKind('2', 3e9, 1e9));
    ASSERT_EQ(g.exc.generate(1e-12), 0);
    EXPECT_EQ(g.exc.length, (uint32_t)std::ceil(3.0 / (2e9 * 1e-12)));
}

TEST(Excitation, EdgesAlongTheAxisWithTheirLengths)
{
    // Nodes 3 to 7 along z: the four edges 3..6 at x = 2, y = 1.
    PortGrid g;
    ASSERT_TRUE(g.exc.setKind('2', 1e9, 3e9));
    ASSERT_EQ(g.exc.generate(1e-12), 0);
    ASSERT_EQ(g.exc.count, 4u);
    FdtdEngine& e = g.p.engine();
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_EQ(g.exc.indices[i], e.index(2, 1, 3 + i, 2));
        // Each weight is the length of its edge, here one 1 mm cell.
        EXPECT_FLOAT_EQ(g.exc.weights[i], 1e-3f);
    }
}

TEST(Excitation, WideBoxExcitesEveryEdgeInXFastestOrder)
{
    PortGrid g;
    g.exc.box[0] = 1e-3; // x nodes 1..2, y node 1, z nodes 3..7
    ASSERT_TRUE(g.exc.setKind('2', 1e9, 3e9));
    ASSERT_EQ(g.exc.generate(1e-12), 0);
    // Two x nodes times four z edges give eight entries; the third entry already moves on to the
    // next z because there is only one y node.
    ASSERT_EQ(g.exc.count, 8u);
    EXPECT_EQ(g.exc.indices[0], g.p.engine().index(1, 1, 3, 2));
    EXPECT_EQ(g.exc.indices[1], g.p.engine().index(2, 1, 3, 2));
    EXPECT_EQ(g.exc.indices[2], g.p.engine().index(1, 1, 4, 2));
}

TEST(Excitation, NoPortOneWarns)
{
    PortGrid g;
    g.exc.axis = -1;
    ASSERT_TRUE(g.exc.setKind('2', 1e9, 3e9));
    testing::internal::CaptureStderr();
    EXPECT_EQ(g.exc.generate(1e-12), 0);
    // An axis of -1 means that no port was set. The run goes on with a warning and return code 0,
    // the length is the largest 32-bit value and no edge is listed.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: No excitation.\n");
    EXPECT_EQ(g.exc.length, 0xffffffffu);
    EXPECT_EQ(g.exc.nyquistSteps, 0u);
    EXPECT_EQ(g.exc.count, 0u);
}

TEST(Excitation, RefusesAPortWithoutAnEdge)
{
    // Both corners map to node 0 along z: the upper index would wrap around.
    for (double z2 : {0.2e-3, 3.4e-3}) {
        // The second case starts at 3 mm and ends at 3.4 mm, so both ends round to node 3 and no
        // edge lies between them.
        PortGrid g(z2 < 1e-3 ? 0.0 : 3e-3, z2);
        ASSERT_TRUE(g.exc.setKind('2', 1e9, 3e9));
        testing::internal::CaptureStderr();
        EXPECT_EQ(g.exc.generate(1e-12), kPortWithoutEdge);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "ERROR: Port 1 is shorter than one cell along its axis; it excites no edge.\n");
        EXPECT_TRUE(g.exc.indices.empty());
    }
}

TEST(Excitation, RefusesABandWithoutAFinitePulse)
{
    for (const char* kind : {"0", "3"}) {
        PortGrid g;
        // setKind accepts the zero band; only generate, which knows the time step, refuses it.
        // Kind '0' ends up with zero bandwidth and kind '3' with a zero centre, and both are
        // divisors in the pulse length.
        ASSERT_TRUE(g.exc.setKind(kind[0], 0, 0));
        testing::internal::CaptureStderr();
        EXPECT_EQ(g.exc.generate(1e-12), kBadPulse) << kind;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "ERROR: The Freq band gives no usable excitation pulse at this time step.\n");
    }
}

} // namespace
