// The faces with normal x work on four rows at once and finish with single
// rows. Each of their three steps must give, node for node, the same floats
// as the plain per-node formula, touch nothing but its own nodes, and keep
// to the slab it is given.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine.h"
#include "engine_fixture.h"
#include "mur.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

std::unique_ptr<Simulation> xAbsorbing(unsigned nx, unsigned ny, unsigned nz)
{
    const std::string text = "Sim 0 1e-6 4 mur.dat\nFreq 2 1e9 10e9 3\nBoundary 2 2 1 1 1 1\n" +
                             meshLine('x', nx, 1e-3) + meshLine('y', ny, 1e-3) + meshLine('z', nz, 1e-3);
    CaptureStdout();
    CaptureStderr();
    auto sim = loadSimulation(text, 1);
    GetCapturedStderr();
    GetCapturedStdout();
    return sim;
}

void fillRandom(float* at, std::size_t count, std::mt19937& random)
{
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (std::size_t i = 0; i < count; ++i)
        at[i] = value(random);
}

TEST(MurXFace, StepsMatchThePerNodeFormula)
{
    struct Case {
        unsigned nx, ny, nz;
    } cases[] = {
        {5, 4, 4},  // one whole vector per plane row, no single rows
        {5, 7, 5},  // one vector and three single rows
        {9, 9, 4},  // three groups per row, one single row
        {6, 14, 6}, // two groups, three vectors and two single rows
        {7, 3, 4},  // single rows only
    };
    for (const Case& c : cases) {
        for (unsigned face = 0; face < 2; ++face) {
            SCOPED_TRACE(testing::Message() << c.nx << "x" << c.ny << "x" << c.nz << ", face " << face);
            auto sim = xAbsorbing(c.nx, c.ny, c.nz);
            ASSERT_TRUE(sim);
            FdtdEngine& e = *sim->engine;
            MurBoundary* m = murFace(e, face);
            ASSERT_NE(m, nullptr);
            ASSERT_EQ(m->plane, face ? e.nodes(0) - 1 : 0u);
            std::mt19937 random(c.ny * 31 + face);
            const std::size_t floats = e.positions() * 12;
            float* E = e.E();
            for (unsigned z = 0; z < e.nodes(2); ++z)
                for (unsigned y = 0; y < e.nodes(1); ++y)
                    fillRandom(&m->factor[m->nodeIndex(z, y)], 1, random);

            // Two slabs, so that each pass has to start and stop at its
            // slab's edges.
            const unsigned split = e.nodes(2) / 2;
            const Slab slabs[2] = {{0, 0, split}, {1, split, e.nodes(2)}};
            auto runBoth = [&](void (MurBoundary::*step)(FdtdEngine&, const Slab&)) {
                for (const Slab& s : slabs)
                    (m->*step)(e, s);
            };

            // save: the neighbour plane's tangential E into the histories.
            fillRandom(E, floats, random);
            std::vector<float> before(E, E + floats);
            runBoth(&MurBoundary::saveNeighbour);
            ASSERT_EQ(std::vector<float>(E, E + floats), before) << "save changed E";
            for (unsigned z = 0; z < e.nodes(2); ++z)
                for (unsigned y = 0; y < e.nodes(1); ++y) {
                    const std::size_t at = m->nodeIndex(z, y);
                    ASSERT_EQ(m->history1[at], E[e.index(m->neighbour, y, z, 2)]) << "z " << z << " y " << y;
                    ASSERT_EQ(m->history2[at], E[e.index(m->neighbour, y, z, 1)]) << "z " << z << " y " << y;
                }

            // accumulate: k * E(new) + history, after an E update.
            fillRandom(E, floats, random);
            std::vector<float> h1(e.nodes(2) * e.nodes(1)), h2(h1.size());
            for (unsigned z = 0; z < e.nodes(2); ++z)
                for (unsigned y = 0; y < e.nodes(1); ++y) {
                    const std::size_t at = m->nodeIndex(z, y);
                    const float k = m->factor[at];
                    h1[z * e.nodes(1) + y] = k * E[e.index(m->neighbour, y, z, 2)] + m->history1[at];
                    h2[z * e.nodes(1) + y] = k * E[e.index(m->neighbour, y, z, 1)] + m->history2[at];
                }
            before.assign(E, E + floats);
            runBoth(&MurBoundary::accumulate);
            ASSERT_EQ(std::vector<float>(E, E + floats), before) << "accumulate changed E";
            for (unsigned z = 0; z < e.nodes(2); ++z)
                for (unsigned y = 0; y < e.nodes(1); ++y) {
                    const std::size_t at = m->nodeIndex(z, y);
                    ASSERT_EQ(m->history1[at], h1[z * e.nodes(1) + y]) << "z " << z << " y " << y;
                    ASSERT_EQ(m->history2[at], h2[z * e.nodes(1) + y]) << "z " << z << " y " << y;
                }

            // apply: the histories added onto the boundary plane, and
            // nowhere else.
            std::vector<float> expected(E, E + floats);
            for (unsigned z = 0; z < e.nodes(2); ++z)
                for (unsigned y = 0; y < e.nodes(1); ++y) {
                    const std::size_t at = m->nodeIndex(z, y);
                    expected[e.index(m->plane, y, z, 2)] += m->history1[at];
                    expected[e.index(m->plane, y, z, 1)] += m->history2[at];
                }
            runBoth(&MurBoundary::apply);
            const std::vector<float> after(E, E + floats);
            for (std::size_t i = 0; i < floats; ++i)
                ASSERT_EQ(after[i], expected[i]) << "float " << i;
        }
    }
}

} // namespace
