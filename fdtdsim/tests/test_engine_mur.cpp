// Absorbing faces: a plane pulse between two plates runs into the faces of
// its travel axis and must leave the grid; electric walls keep it inside.
#include <gtest/gtest.h>

#include <cmath>

#include "engine.h"
#include "engine_fixture.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// Energy left after a pulse along `travel` has had time to reach both faces
// of that axis, relative to the energy just after the start. The plates are
// electric walls normal to `plates`, the third axis has magnetic walls.
double energyLeft(unsigned travel, unsigned plates, char travelFaceCode)
{
    const unsigned side = 3 - travel - plates;
    unsigned count[3];
    count[travel] = 60, count[plates] = 6, count[side] = 6;
    char codes[3];
    codes[travel] = travelFaceCode, codes[plates] = '0', codes[side] = '1';
    std::string text = "Sim 0 1e-6 4 mur.dat\nFreq 2 1e9 10e9 3\nBoundary";
    for (unsigned a = 0; a < 3; ++a)
        text += std::string(" ") + codes[a] + " " + codes[a];
    text += "\n" + meshLine('x', count[0], 1e-3) + meshLine('y', count[1], 1e-3) + meshLine('z', count[2], 1e-3);
    CaptureStdout();
    CaptureStderr();
    auto sim = loadSimulation(text, 2);
    GetCapturedStderr();
    GetCapturedStdout();
    if (!sim)
        return NAN;
    FdtdEngine& e = *sim->engine;
    // E along the plate normal, a Gaussian in the travel coordinate; it
    // splits into two pulses running towards the two faces.
    unsigned p[3];
    for (p[2] = 0; p[2] < e.nodes(2); ++p[2])
        for (p[1] = 0; p[1] < e.nodes(1); ++p[1])
            for (p[0] = 0; p[0] < e.nodes(0); ++p[0]) {
                if (p[plates] + 1 >= e.nodes(plates))
                    continue;
                const double u = e.line(travel)[p[travel]] - 0.03;
                e.E()[e.index(p[0], p[1], p[2], plates)] = float(std::exp(-u * u / (2 * 0.004 * 0.004)) * 1e-3);
            }
    e.runSteps(1);
    const double start = e.fieldEnergy();
    e.runSteps(400);
    return e.fieldEnergy() / start;
}

TEST(Mur, PulsesLeaveThroughTheAbsorbingFaces)
{
    struct Case {
        unsigned travel, plates;
    } cases[] = {
        {0, 2}, {0, 1}, // faces with normal x: one lane of four rows per vector
        {1, 2}, {1, 0}, // normal y: four lanes at a time
        {2, 1}, {2, 0}, // normal z
    };
    for (const Case& c : cases) {
        const double absorbed = energyLeft(c.travel, c.plates, '2');
        const double walled = energyLeft(c.travel, c.plates, '0');
        EXPECT_LT(absorbed, 1e-4) << "travel " << c.travel << ", plates " << c.plates;
        EXPECT_GT(walled, 0.5) << "travel " << c.travel << ", plates " << c.plates;
    }
}

} // namespace
