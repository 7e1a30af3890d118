// The PML boundary in the time loop: reflection against a Mur face on the
// same mesh, pulses leaving through every axis, long-run stability with
// material reaching into the layer, and thread-count independence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine.h"
#include "engine_fixture.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Mesh line with nodes from*d to to*d.
std::string meshFrom(char axis, int from, int to, double d)
{
    std::string s(1, axis);
    s += "Mesh ";
    for (int i = from; i <= to; ++i) {
        char b[32];
        std::snprintf(b, sizeof b, "%s%.10g", i > from ? "," : "", i * d);
        s += b;
    }
    return s + "\n";
}

std::unique_ptr<Simulation> quietLoad(const std::string& text, unsigned threads)
{
    CaptureStdout();
    CaptureStderr();
    auto sim = loadSimulation(text, threads);
    GetCapturedStderr();
    GetCapturedStdout();
    return sim;
}

// Ez at x = `observed` cells of a 2D problem (one cell between electric
// plates in z) driven by a port at the centre: a cylindrical pulse that
// meets the faces at every angle. `half` cells on each side of the centre,
// absorbing code `code` on the four side faces.
std::vector<double> ezTrace(int half, int observed, char code, int steps)
{
    const double d = 1e-3;
    std::string text = "Sim 0 1e-9 4 pml.dat\nFreq 2 10e9 30e9 3\nBoundary ";
    for (int f = 0; f < 4; ++f)
        text += std::string(1, code) + " ";
    text += "0 0\n" + meshFrom('x', -half, half, d) + meshFrom('y', -half, half, d) + meshFrom('z', 0, 2, d);
    text += "Electric 1 6 50 x 0,0,0 0,0,2e-3\n";
    auto sim = quietLoad(text, 1);
    if (!sim)
        return {};
    FdtdEngine& e = *sim->engine;
    const unsigned x = e.nearestNode(0, observed * d), y = e.nearestNode(1, 0.0);
    std::vector<double> trace;
    for (int s = 0; s < steps; ++s) {
        e.runSteps(1);
        trace.push_back(e.E()[e.index(x, y, 0, 2)]);
    }
    return trace;
}

TEST(PmlPhysics, ReflectsFarLessThanMurOnTheSameMesh)
{
    const int half = 20, steps = 450;
    // The reference grid is so large that nothing comes back from its faces
    // within the window; the difference to it is the reflected field.
    const std::vector<double> reference = ezTrace(half + 200, half - 3, '2', steps);
    ASSERT_EQ(reference.size(), std::size_t(steps));
    double incident = 0;
    for (double v : reference)
        incident = std::fmax(incident, std::fabs(v));
    ASSERT_GT(incident, 0.0);
    auto reflection = [&](char code) {
        const std::vector<double> t = ezTrace(half, half - 3, code, steps);
        double r = 0;
        for (std::size_t i = 0; i < t.size(); ++i)
            r = std::fmax(r, std::fabs(t[i] - reference[i]));
        return 20 * std::log10(r / incident);
    };
    const double pml = reflection('3'), mur = reflection('2');
    std::printf("reflection of the side faces: PML %.1f dB, Mur %.1f dB\n", pml, mur);
    RecordProperty("pml_dB", std::to_string(pml));
    RecordProperty("mur_dB", std::to_string(mur));
    EXPECT_LE(pml, -50.0);
    EXPECT_GT(mur, pml + 20.0);
}

// Energy left after a plane pulse between plates has run into the two faces
// of its travel axis (as the Mur faces are tested), relative to the start.
double energyLeft(unsigned travel, char code, unsigned threads, std::vector<float>* fields = nullptr)
{
    const unsigned plates = (travel + 1) % 3, side = 3 - travel - plates;
    unsigned count[3];
    count[travel] = 40, count[plates] = 6, count[side] = 6;
    char codes[3];
    codes[travel] = code, codes[plates] = '0', codes[side] = '1';
    std::string text = "Sim 0 1e-6 4 pml.dat\nFreq 2 1e9 10e9 3\nBoundary";
    for (unsigned a = 0; a < 3; ++a)
        text += std::string(" ") + codes[a] + " " + codes[a];
    text += "\n" + meshLine('x', count[0], 1e-3) + meshLine('y', count[1], 1e-3) + meshLine('z', count[2], 1e-3);
    auto sim = quietLoad(text, threads);
    if (!sim)
        return NAN;
    FdtdEngine& e = *sim->engine;
    // Several slabs even on this small grid.
    e.setMinCellsPerThread(1);
    // E along the plate normal, a Gaussian in the travel coordinate, centred
    // in the mesh as given (the layer lies outside it).
    const double centre = 0.5 * (count[travel] - 1) * 1e-3;
    unsigned p[3];
    for (p[2] = 0; p[2] < e.nodes(2); ++p[2])
        for (p[1] = 0; p[1] < e.nodes(1); ++p[1])
            for (p[0] = 0; p[0] < e.nodes(0); ++p[0]) {
                if (p[plates] + 1 >= e.nodes(plates))
                    continue;
                const double u = e.line(travel)[p[travel]] - centre;
                e.E()[e.index(p[0], p[1], p[2], plates)] = float(std::exp(-u * u / (2 * 0.003 * 0.003)) * 1e-3);
            }
    e.runSteps(1);
    const double start = e.fieldEnergy();
    e.runSteps(300);
    if (fields)
        fields->assign(e.E(), e.E() + e.positions() * 24); // E and H
    return e.fieldEnergy() / start;
}

TEST(PmlPhysics, PlanePulsesLeaveThroughEveryAxis)
{
    for (unsigned travel = 0; travel < 3; ++travel) {
        // Both faces of the axis: the pulse splits towards them. (A smooth
        // pulse at normal incidence is Mur's best case, so no comparison.)
        const double left = energyLeft(travel, '3', 3);
        std::printf("axis %u: energy left %.1f dB\n", travel, 10 * std::log10(left));
        EXPECT_LT(left, 1e-6) << "axis " << travel;
    }
}

TEST(PmlPhysics, SameBitsAtAnyThreadCount)
{
    for (unsigned travel = 0; travel < 3; ++travel) {
        std::vector<float> one, many;
        energyLeft(travel, '3', 1, &one);
        energyLeft(travel, '3', 4, &many);
        ASSERT_EQ(one.size(), many.size());
        EXPECT_TRUE(one == many) << "axis " << travel;
    }
}

TEST(PmlPhysics, StaysBoundedWithMaterialReachingIntoTheLayer)
{
    // A dielectric block and a metal strip that run into three faces; the
    // layer continues them. 20000 steps, far beyond the decay.
    const double d = 1e-3;
    std::string text = "Sim 0 1e-9 4 pml.dat\nFreq 2 10e9 30e9 3\nBoundary 3 3 3 3 3 3\n";
    text += meshFrom('x', 0, 10, d) + meshFrom('y', 0, 10, d) + meshFrom('z', 0, 8, d);
    text += "Dielectric 6.0 0.0\nCube 0,0,0 10e-3,4e-3,3e-3\n/\n";
    text += "Metal 0 35e-6 0\nPolygon 3e-3 2 0,1e-3 10e-3,1e-3 10e-3,3e-3 0,3e-3\n/\n";
    text += "Electric 1 6 50 x 5e-3,2e-3,0 5e-3,2e-3,3e-3\n";
    auto sim = quietLoad(text, 2);
    ASSERT_TRUE(sim);
    FdtdEngine& e = *sim->engine;
    double peak = 0, late = 0;
    for (int batch = 0; batch < 200; ++batch) {
        e.runSteps(100);
        const double energy = e.fieldEnergy();
        ASSERT_TRUE(std::isfinite(energy)) << "step " << e.step();
        peak = std::fmax(peak, energy);
        if (batch >= 100)
            late = std::fmax(late, energy);
    }
    EXPECT_EQ(e.step(), 20000u);
    std::printf("largest energy after step 10000: %.1f dB of the peak\n", 10 * std::log10(late / peak));
    EXPECT_LT(late, peak * 1e-8);
}

} // namespace
