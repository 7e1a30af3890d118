// The set-up on several threads: the tables it hands the engine, and the
// fields a run starts from, are the same bits at every thread count.
#include <cstring>
#include <string>
#include <vector>

#include "geometry.h"
#include "materials.h"
#include "planethreads.h"
#include "setup_support.h"

namespace {

// A mesh whose steps grow, so that the factors differ from plane to plane
// and the compressed tables hold tuples that first appear in late planes.
std::string gradedMesh(int count, double first, double growth)
{
    std::string s;
    double at = 0, step = first;
    char buf[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, "%s%.17g", i ? "," : "", at);
        s += buf;
        at += step;
        step *= growth;
    }
    return s;
}

// Every kind of material on one small grid: a lossy dielectric, a resistive
// sheet and a solid conductor (one Metal line), a dispersive block, a lumped
// element, the port, and PML on five faces.
std::string everyMaterial()
{
    return "Sim 20 1e-5 4 out.dat\n"
           "Freq 2 1e9 3e9 101\n"
           "Boundary 3 3 3 3 0 3\n"
           "PML 4 3\n"
           "xMesh " +
           gradedMesh(11, 4e-4, 1.05) + "\nyMesh " + gradedMesh(10, 4e-4, 1.03) + "\nzMesh " +
           gradedMesh(14, 2e-4, 1.08) +
           "\n"
           "Dielectric 4.4 0.02\n"
           "Cube 0,0,0 6e-3,6e-3,6e-4\n"
           "/\n"
           "Metal 1.72e-8 35e-6 1e-6\n"
           "Polygon 6e-4 2 0,1.6e-3 4e-3,1.6e-3 4e-3,2.4e-3 0,2.4e-3\n"
           "Cube 2e-3,0,2e-3 3e-3,1e-3,3e-3\n"
           "/\n"
           "Debye 2 3,1e-10\n"
           "Cube 0,3e-3,1e-3 2e-3,4e-3,2.5e-3\n"
           "/\n"
           "Lumped series 50 1e-9 x 3e-3,3e-3,0 3e-3,3e-3,6e-4 2\n"
           "Electric 1 6 50 x 8e-4,2e-3,0 8e-4,2e-3,6e-4\n";
}

std::unique_ptr<Simulation> setUp(unsigned threads)
{
    Parsed p = parseText(everyMaterial(), threads);
    EXPECT_EQ(p.code, 0);
    if (p.code != 0)
        return nullptr;
    VerboseLevel quiet(-1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = p.sim->setup();
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0);
    return status == 0 ? std::move(p.sim) : nullptr;
}

template <class T>
bool sameBits(const T* a, const T* b, std::size_t count)
{
    return std::memcmp(a, b, count * sizeof(T)) == 0;
}

TEST(SetupThreads, EveryTableAndFieldIsTheSameBitsAsOnOneThread)
{
    const auto one = setUp(1);
    ASSERT_TRUE(one);
    const FactorTables& f1 = one->engine->factors();
    // The fixture must give the compression something to order: tuples
    // that first appear in the later threads' planes.
    ASSERT_GT(f1.tuplesA, 40u);
    ASSERT_GT(f1.tuplesB, 40u);
    for (const unsigned threads : {3u, 4u}) {
        const auto many = setUp(threads);
        ASSERT_TRUE(many);
        FdtdEngine& a = *one->engine;
        FdtdEngine& b = *many->engine;
        ASSERT_EQ(b.threads(), threads);
        const FactorTables& f = b.factors();
        EXPECT_EQ(a.dt(), b.dt()) << threads;
        ASSERT_EQ(f.tuplesA, f1.tuplesA) << threads;
        ASSERT_EQ(f.tuplesB, f1.tuplesB) << threads;
        ASSERT_EQ(f.block.size(), f1.block.size());
        EXPECT_TRUE(sameBits(f.block.get(), f1.block.get(), f1.block.size())) << threads;
        EXPECT_TRUE(sameBits(f.indexA.get(), f1.indexA.get(), a.positions())) << threads;
        EXPECT_TRUE(sameBits(f.indexB.get(), f1.indexB.get(), a.positions())) << threads;
        const std::size_t floats = a.positions() * 12;
        const std::vector<float> zero(floats, 0.0f);
        EXPECT_TRUE(sameBits(b.E(), zero.data(), floats)) << threads;
        EXPECT_TRUE(sameBits(b.H(), zero.data(), floats)) << threads;
        // Shapes the passes found, for the unused-shape warning.
        for (std::size_t m = 0; m < one->geometry.materials.size(); ++m)
            for (std::size_t s = 0; s < one->geometry.materials[m]->shapes.size(); ++s)
                EXPECT_EQ(bool(one->geometry.materials[m]->shapes[s]->used),
                          bool(many->geometry.materials[m]->shapes[s]->used))
                    << threads << " material " << m << " shape " << s;
        // The hooks' set-up (PML, dispersive and lumped edges, the port)
        // shows in the fields after some steps.
        a.restart();
        b.restart();
        a.runSteps(30);
        b.runSteps(30);
        std::size_t lit = 0;
        for (std::size_t i = 0; i < floats; ++i)
            lit += a.E()[i] != 0.0f;
        ASSERT_GT(lit, floats / 20) << "the pulse has not spread yet";
        EXPECT_TRUE(sameBits(a.E(), b.E(), floats)) << threads;
        EXPECT_TRUE(sameBits(a.H(), b.H(), floats)) << threads;
    }
}

TEST(SetupThreads, PlaneRangesCoverEveryPlaneOnceInOrder)
{
    const struct {
        unsigned threads;
        uint32_t begin, end;
        std::vector<uint32_t> cuts;
    } cases[] = {
        {1, 0, 5, {0, 5}},
        {3, 2, 10, {2, 5, 8, 10}},
        {4, 0, 2, {0, 1, 2}},  // more threads than planes
        {4, 3, 3, {3, 3}},     // no planes: one empty range
        {0, 0, 4, {0, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(planeCuts(c.threads, c.begin, c.end), c.cuts) << c.threads << " " << c.begin << " " << c.end;

    std::vector<int> seen(40, 0);
    forEachPlane(5, 3, 40, [&](unsigned, uint32_t z) { ++seen[z]; });
    for (uint32_t z = 0; z < 40; ++z)
        EXPECT_EQ(seen[z], z < 3 ? 0 : 1) << z;
}

TEST(SetupThreads, AnExceptionOnAWorkerReachesTheCaller)
{
    EXPECT_THROW(forPlaneRanges(4, 0, 8,
                                [](unsigned t, uint32_t, uint32_t) {
                                    if (t == 2)
                                        throw std::bad_alloc();
                                }),
                 std::bad_alloc);
}

} // namespace
