// Port probes on hand-made fields: the voltage line sum, the circulation of
// H for each current axis, and the running DFT of the samples.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>

#include "engine.h"
#include "engine_fixture.h"
#include "probes.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

class ProbeFields : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No port: only an engine with its field arrays. Nx = 6 spreads a row
        // over two groups.
        const std::string text = "Sim 0 1e-6 4 p.dat\nFreq 2 1e9 3e9 3\nBoundary 0 0 0 0 0 0\n" +
                                 meshLine('x', 6, 1e-3) + meshLine('y', 6, 1e-3) + meshLine('z', 6, 1e-3);
        CaptureStdout();
        CaptureStderr();
        sim = loadSimulation(text, 1);
        GetCapturedStderr();
        GetCapturedStdout();
        ASSERT_TRUE(sim);
        e = sim->engine.get();
    }
    float& E(unsigned x, unsigned y, unsigned z, unsigned c) { return e->E()[e->index(x, y, z, c)]; }
    float& H(unsigned x, unsigned y, unsigned z, unsigned c) { return e->H()[e->index(x, y, z, c)]; }
    static void place(Probe& p, std::array<unsigned, 3> lo, std::array<unsigned, 3> hi)
    {
        for (int c = 0; c < 3; ++c)
            p.lo[c] = lo[c], p.hi[c] = hi[c];
    }

    std::unique_ptr<Simulation> sim;
    FdtdEngine* e = nullptr;
    std::vector<double> freqs{0.0, 1e9, 2.5e9};
};

TEST_F(ProbeFields, VoltageIsTheLineSumFromLo)
{
    // Ez column at (2,1): 1, 2, 4 on z = 1..3 and 8 on z = 4; Ex at (1..2, 1, 1): 16, 32.
    E(2, 1, 1, 2) = 1, E(2, 1, 2, 2) = 2, E(2, 1, 3, 2) = 4, E(2, 1, 4, 2) = 8;
    E(1, 1, 1, 0) = 16, E(2, 1, 1, 0) = 32, E(1, 1, 1, 2) = 64;
    struct Case {
        std::array<unsigned, 3> lo, hi;
        double volts;
    } cases[] = {
        {{2, 1, 1}, {2, 1, 4}, 7},   // z port: edges lo ... hi - 1
        {{2, 1, 1}, {2, 1, 1}, 0},   // both points on one node
        {{1, 1, 1}, {3, 1, 2}, 112}, // x segment from lo, then the z segment at lo
    };
    for (const Case& c : cases) {
        VoltageProbe p(e, freqs);
        place(p, c.lo, c.hi);
        EXPECT_EQ(p.measure(), c.volts);
    }
}

TEST_F(ProbeFields, CurrentIsTheRightHandedCirculation)
{
    for (int axis = 0; axis < 3; ++axis) {
        std::memset(e->H(), 0, e->positions() * 12 * sizeof(float));
        const int b = (axis + 1) % 3, c = (axis + 2) % 3;
        std::array<unsigned, 3> lo{1, 1, 1}, hi{1, 1, 1};
        hi[b] = 3, hi[c] = 4; // flat along the axis
        // A current along +axis: H runs along +b on the low-c side, along +c
        // on the high-b side, and back on the other two.
        unsigned p[3] = {lo[0], lo[1], lo[2]};
        for (unsigned i = lo[b] + 1; i <= hi[b]; ++i) {
            p[b] = i;
            p[c] = lo[c], H(p[0], p[1], p[2], b) = 1;
            p[c] = hi[c], H(p[0], p[1], p[2], b) = -1;
        }
        p[b] = lo[b];
        for (unsigned j = lo[c] + 1; j <= hi[c]; ++j) {
            p[c] = j;
            p[b] = hi[b], H(p[0], p[1], p[2], c) = 1;
            p[b] = lo[b], H(p[0], p[1], p[2], c) = -1;
        }
        CurrentProbe probe(e, freqs);
        probe.axis = axis;
        place(probe, lo, hi);
        EXPECT_EQ(probe.measure(), 2.0 * (hi[b] - lo[b]) + 2.0 * (hi[c] - lo[c])) << "axis " << axis;
        probe.axis = 3; // no axis
        EXPECT_EQ(probe.measure(), 0.0);
    }

    // A uniform H has no circulation.
    for (std::size_t i = 0; i < e->positions() * 12; ++i)
        e->H()[i] = 0.75f;
    CurrentProbe probe(e, freqs);
    probe.axis = 2;
    place(probe, {1, 1, 2}, {4, 3, 2});
    EXPECT_EQ(probe.measure(), 0.0);
}

TEST_F(ProbeFields, SampleAddsTheTermOfEachFrequency)
{
    E(2, 2, 1, 2) = 0.5f;
    H(3, 2, 2, 0) = 0.25f; // x = lo + 1 on the low-y side of a z loop
    VoltageProbe v(e, freqs);
    place(v, {2, 2, 1}, {2, 2, 2});
    CurrentProbe i(e, freqs);
    i.axis = 2;
    place(i, {2, 2, 2}, {3, 3, 2});
    ASSERT_EQ(v.measure(), 0.5);
    ASSERT_EQ(i.measure(), 0.25);

    const uint32_t steps[] = {0, 7, 19};
    for (uint32_t s : steps) {
        e->setStep(s);
        v.sample();
        i.sample();
    }
    for (std::size_t k = 0; k < freqs.size(); ++k) {
        std::complex<double> ev, ei;
        for (uint32_t s : steps) {
            ev += 0.5 * std::exp(std::complex<double>(0, -2 * M_PI * freqs[k] * s * e->dt()));
            ei += 0.25 * std::exp(std::complex<double>(0, -2 * M_PI * freqs[k] * (s + 0.5) * e->dt()));
        }
        EXPECT_NEAR(std::abs(v.spectrum[k] - ev), 0.0, 1e-6) << freqs[k];
        EXPECT_NEAR(std::abs(i.spectrum[k] - ei), 0.0, 1e-6) << freqs[k];
    }
    EXPECT_EQ(v.spectrum[0], std::complex<double>(1.5, 0.0)); // f = 0: the plain sum
}

} // namespace
