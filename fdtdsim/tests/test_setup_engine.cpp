// Engine set-up: time step, walls, update factors, Mur faces, compression,
// field memory and the report lines.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>

#include "excitation.h"
#include "mur.h"
#include "softsource.h"
#include "setup_support.h"

namespace {

// Both constants feed only the expected value of c0 in the first test. 1 / sqrt(kEps0 * kMu0) is
// about 2.998e8 m/s, which agrees with the literal 299792458 used further down.
constexpr double kEps0 = 8.85418781762e-12;
constexpr double kMu0 = 1.256637062e-6;

// The same mesh serves all three axes, so the grid is a cube of nodes^3 points at 1 mm spacing.
// The text in objects follows the head directly and therefore has to be complete input lines. The
// check is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
Parsed vacuum(int nodes, const std::string& boundary, const std::string& objects = "")
{
    const std::string m = uniformMesh(nodes, 1e-3);
    Parsed p = parseText(fileHead(m, m, m, boundary) + objects);
    EXPECT_EQ(p.code, 0);
    return p;
}

// The set-up's tables at one address: the circuit values C, G, L, R until
// computeFactors, then the uncompressed factors until compress().
struct SetupTables {
    float *Ca, *Cb, *Da, *Db;
    explicit SetupTables(Parsed& p)
    {
        // The pairing is fixed: C becomes Ca, G becomes Cb, L becomes Da and R becomes Db. The
        // passes write in place, so a test can take the pointers before the first pass and read
        // through them after each one.
        const CircuitValues& v = p.state().circuit;
        Ca = v.C(), Cb = v.G(), Da = v.L(), Db = v.R();
    }
};

float at(const float* arr, FdtdEngine& e, unsigned x, unsigned y, unsigned z, unsigned c)
{
    return arr[e.index(x, y, z, c)];
}

// Factor of a compressed table: the group's tuple start plus the component.
float compressed(const float* table, const uint32_t* idx, FdtdEngine& e, unsigned x, unsigned y, unsigned z,
                 unsigned c)
{
    // Node x sits in group x % G at lane x / G. With 8 nodes G is 2, so x = 5 is lane 2 of group
    // 1. The index entry counts vectors of four floats, not floats, which is why the component is
    // added before the multiplication by 4.
    const std::size_t q = ((std::size_t)z * e.nodes(1) + y) * e.groups() + x % e.groups();
    return table[((std::size_t)idx[q] + c) * 4 + x / e.groups()];
}

TEST(TimeStep, UniformVacuumGridGivesTheCourantLimit)
{
    Parsed p = vacuum(6, "0 0 0 0 0 0");
    FdtdEngine& e = p.engine();
    // The step is derived from C and L, so the dielectric pass has to fill those tables first.
    p.setup().assignDielectrics();
    p.setup().computeTimeStep();
    const double c0 = 1 / std::sqrt(kEps0 * kMu0);
    EXPECT_NEAR(e.dt(), 1e-3 / (c0 * std::sqrt(3.0)), 1e-6 * e.dt());
    // The first check moves with the constants above; this one pins the number itself: 1e-3 /
    // (2.998e8 * 1.732) = 1.9258e-12 s.
    EXPECT_NEAR(e.dt(), 1.9258e-12, 0.0001e-12);
}

TEST(TimeStep, SmallestCellSetsTheStep)
{
    Parsed p = parseText(fileHead("0,1e-3,2e-3,2.5e-3,3.5e-3,4.5e-3", uniformMesh(6, 1e-3), uniformMesh(6, 1e-3)));
    ASSERT_EQ(p.code, 0);
    FdtdEngine& e = p.engine();
    p.setup().assignDielectrics();
    p.setup().computeTimeStep();
    // One x cell is 0.5 mm wide and the rest of the grid is 1 mm. The step must therefore drop
    // below that of a uniform 1 mm grid, yet stay above that of a grid with 0.5 mm cells on all
    // axes, about 0.963e-12 s.
    EXPECT_LT(e.dt(), 1.9258e-12);
    EXPECT_GT(e.dt(), 0.5e-3 / (299792458.0 * std::sqrt(3.0)));
}

// The stability bound written out term by term, independently of the set-up
// code: every neighbour offset of the formula in one place.
double referenceTimeStep(const FdtdEngine& e, const SetupTables& s)
{
    // Reads arr at node p shifted by da, db and dc along the axes a, b and c, which are a rotation
    // of x, y, z. For c = 0 the axes are a = 1 and b = 2, so da = -1 means one node down in y.
    auto value = [&](const float* arr, unsigned k, const int p[3], int da, int db, int dc, unsigned a, unsigned b,
                     unsigned c) {
        int q[3] = {p[0], p[1], p[2]};
        q[a] += da;
        q[b] += db;
        q[c] += dc;
        return arr[e.index(q[0], q[1], q[2], k)];
    };
    // The product is formed in float and only then widened. The comparison with the set-up allows
    // a relative error of 1e-12, far below float rounding of about 6e-8, so rounding at another
    // point would make the test fail.
    auto inv = [](float x, float y) { return 1.0 / double(x * y); };
    // The start value lies below any real sum. The grid needs at least three nodes per axis;
    // otherwise no node is visited and the square root of -1 gives NaN.
    double sMax = -1.0;
    for (unsigned c = 0; c < 3; ++c) {
        const unsigned a = (c + 1) % 3, b = (c + 2) % 3;
        // The offsets reach one node to either side, so the loops run from 1 to N - 2 on each
        // axis. The counters are signed because value() adds negative offsets to them.
        for (int z = 1; z + 1 < (int)e.nodes(2); ++z)
            for (int y = 1; y + 1 < (int)e.nodes(1); ++y)
                for (int x = 1; x + 1 < (int)e.nodes(0); ++x) {
                    const int p[3] = {x, y, z};
                    auto C = [&](unsigned k, int da, int db, int dc) { return value(s.Ca, k, p, da, db, dc, a, b, c); };
                    auto L = [&](unsigned k, int da, int db, int dc) { return value(s.Da, k, p, da, db, dc, a, b, c); };
                    const double A = inv(C(c, 1, 0, 0), L(b, 0, 0, 0)) + inv(L(b, 0, 0, 0), C(c, 0, 0, 0)) +
                                     inv(C(c, 0, 1, 0), L(a, 0, 0, 0)) + inv(L(a, 0, 0, 0), C(c, 0, 0, 0)) +
                                     inv(C(c, 0, 0, 0), L(b, -1, 0, 0)) + inv(C(c, -1, 0, 0), L(b, -1, 0, 0)) +
                                     inv(C(c, -1, -1, 0), L(a, -1, -1, 0)) + inv(C(c, -1, 0, 0), L(a, -1, -1, 0));
                    const double u[4] = {inv(L(b, 0, 0, 0), C(a, 0, 0, 0)), inv(C(a, 0, 0, 0), L(b, -1, 0, 0)),
                                         inv(L(a, 0, 0, 0), C(b, 0, 0, 0)), inv(L(a, 0, -1, 0), C(b, 0, 0, 0))};
                    const double t[4] = {inv(L(b, 0, 0, 0), C(a, 0, 0, 1)), inv(L(b, -1, 0, 0), C(a, 0, 0, 1)),
                                         inv(L(a, 0, 0, 0), C(b, 0, 0, 1)), inv(C(b, 0, 0, 1), L(a, 0, -1, 0))};
                    // Subtracting the smallest term twice turns its sign, so of four equal terms u
                    // only 2u remains. Here and in V the result depends on which term is smallest.
                    const double B = u[0] + u[1] + u[2] + u[3] - 2 * std::min({u[0], u[1], u[2], u[3]});
                    const double V = t[0] + t[1] + t[2] + t[3] - 2 * std::min({t[0], t[1], t[2], t[3]});
                    sMax = std::max(sMax, A + B + V);
                }
    }
    // Check on a uniform vacuum grid: each term is u = 1 / (C * L) = (c0 / h)^2, A has eight of
    // them, B and V give 2u each, and the sum is 12u. Then 2 / sqrt(12u) = h / (c0 * sqrt(3)), the
    // Courant limit of the first test.
    return 2.0 / std::sqrt(sMax);
}

TEST(TimeStep, EveryNeighbourOfTheStabilityBoundCounts)
{
    // Graded cells on all axes and two dielectrics; then every C and L is
    // scaled by its own factor, so that no two terms of the bound stay equal
    // and moving any one neighbour offset changes the step.
    Parsed p = parseText(fileHead("0,1e-3,1.7e-3,3e-3,3.4e-3,5e-3,6.1e-3", "0,0.8e-3,2e-3,2.5e-3,4e-3,4.3e-3",
                                  "0,0.5e-3,1.5e-3,2e-3,3.2e-3,4e-3,4.6e-3") +
                         "Dielectric 4.4 0.02\nCube 0,0,0 6.1e-3,4.3e-3,1.5e-3\n/\n"
                         "Dielectric 2.2 0\nCube 1.7e-3,0.8e-3,2e-3 5e-3,4e-3,4e-3\n/\n");
    ASSERT_EQ(p.code, 0);
    FdtdEngine& e = p.engine();
    const SetupTables s(p);
    p.setup().assignDielectrics();
    // A fixed seed keeps the factors the same on each run. The unsigned arithmetic wraps modulo
    // 2^32 by definition, so the sequence does not depend on the platform.
    uint32_t seed = 7;
    for (std::size_t i = 0; i < e.positions() * 12; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // At this stage Ca still holds C and Da still holds L. The shift leaves 24 bits, which a
        // float holds exactly, so the quotient is in [0, 1) and the scale runs from 0.6 to 1.6. It
        // never reaches zero, which would make a term of the bound infinite.
        s.Ca[i] *= 0.6f + float(seed >> 8) / float(1 << 24);
        seed = seed * 1664525u + 1013904223u;
        s.Da[i] *= 0.6f + float(seed >> 8) / float(1 << 24);
    }
    p.setup().computeTimeStep();
    EXPECT_NEAR(e.dt(), referenceTimeStep(e, s), 1e-12 * e.dt());
}

TEST(Walls, ElectricOnAllFacesMagneticWhereAsked)
{
    // The codes are listed as x low, x high, y low, y high, z low, z high. Both x faces are
    // magnetic here, while the z low face has code 2, which must not be treated as a magnetic
    // wall.
    Parsed p = vacuum(5, "1 1 0 0 2 0");
    FdtdEngine& e = p.engine();
    const SetupTables s(p);
    p.setup().assignDielectrics();
    p.setup().applyWalls();
    const unsigned last = 4;
    // i and j cover whole planes including their rims, where two walls meet and a loop bound that
    // is one short would show.
    for (unsigned j = 0; j < 5; ++j)
        for (unsigned i = 0; i < 5; ++i) {
            // Electric: tangential C on plane 0, all C on the last plane.
            EXPECT_EQ(at(s.Ca, e, 0, i, j, 1), 0.0f);
            EXPECT_EQ(at(s.Ca, e, 0, i, j, 2), 0.0f);
            EXPECT_EQ(at(s.Ca, e, i, j, last, 0), 0.0f);
            EXPECT_EQ(at(s.Ca, e, i, j, last, 2), 0.0f);
            // Magnetic x low: all three L on plane 0.
            for (unsigned c = 0; c < 3; ++c)
                EXPECT_EQ(at(s.Da, e, 0, i, j, c), 0.0f);
            // Magnetic x high: only the tangential L on plane N - 2.
            EXPECT_EQ(at(s.Da, e, last - 1, i, j, 1), 0.0f);
            EXPECT_EQ(at(s.Da, e, last - 1, i, j, 2), 0.0f);
            // Every last plane loses its L.
            EXPECT_EQ(at(s.Da, e, i, last, j, 0), 0.0f);
        }
    // The loop above would also pass if applyWalls cleared the tables completely. These checks
    // name entries next to the walls that must survive.
    EXPECT_GT(at(s.Ca, e, 0, 2, 2, 0), 0.0f);  // normal edge on a low face stays
    EXPECT_GT(at(s.Da, e, 3, 2, 2, 0), 0.0f);  // normal H on the plane N - 2
    EXPECT_GT(at(s.Da, e, 2, 0, 2, 0), 0.0f);  // y low has code 0: H kept
    EXPECT_GT(at(s.Da, e, 2, 2, 0, 0), 0.0f);  // z low has code 2: H kept
    EXPECT_GT(at(s.Ca, e, 2, 2, 2, 0), 0.0f);
}

TEST(UpdateFactors, LosslessLossyAndWall)
{
    Parsed p = vacuum(5, "0 0 0 0 0 0", "Dielectric 4 0.1\nCube 0,0,0 4e-3,4e-3,4e-3\n/\n");
    FdtdEngine& e = p.engine();
    const SetupTables s(p);
    p.setup().assignDielectrics();
    p.setup().computeTimeStep();
    p.setup().applyWalls();
    // computeFactors overwrites these tables in place, so the circuit values have to be copied out
    // before the call.
    const float C = at(s.Ca, e, 2, 2, 2, 0), G = at(s.Cb, e, 2, 2, 2, 0), L = at(s.Da, e, 2, 2, 2, 0);
    p.setup().computeFactors();
    // The half step is rounded to float first, in the same type as the tables, so that the
    // expected quotients carry comparable rounding.
    const float h = (float)e.dt() * 0.5f;
    EXPECT_FLOAT_EQ(at(s.Ca, e, 2, 2, 2, 0), (C - G * h) / (C + G * h));
    EXPECT_FLOAT_EQ(at(s.Cb, e, 2, 2, 2, 0), (float)e.dt() / (C + G * h));
    // H has no loss term in this model, so its old value is kept with a factor of exactly 1 and
    // the other factor reduces to dt / L.
    EXPECT_EQ(at(s.Da, e, 2, 2, 2, 0), 1.0f);
    EXPECT_FLOAT_EQ(at(s.Db, e, 2, 2, 2, 0), (float)e.dt() / L);
    // Plane x = 0 is an electric wall where applyWalls set C to zero. Both factors must come out
    // as plain zeros, because the quotient above would give -1 or 0 / 0 there, and E has to stay
    // zero on the wall.
    EXPECT_EQ(at(s.Ca, e, 0, 2, 2, 1), 0.0f);
    EXPECT_EQ(at(s.Cb, e, 0, 2, 2, 1), 0.0f);
    // Lanes beyond Nx (5 nodes: G = 2, lanes for x = 5..7) stay zero.
    for (unsigned c = 0; c < 3; ++c)
        EXPECT_EQ(s.Ca[(((2 * 5 + 2) * 2 + 1) * 3 + c) * 4 + 3], 0.0f);
}

struct Prepared {
    Parsed p;
    int status = 0;
    std::string out;
    Prepared(int nodes, const std::string& boundary, const std::string& objects = "", int level = -1)
        : p(vacuum(nodes, boundary, objects))
    {
        // The level has to be in force while prepare() runs, since it selects which report lines
        // are printed.
        VerboseLevel v(level);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        // The status is stored, not asserted, because gtest's fatal assertions do not work in a
        // constructor. Each test checks it before it touches the engine.
        status = p.setup().prepare(p.sim->excitation.get());
        out = testing::internal::GetCapturedStdout();
        // The error text is dropped, but the call is still needed: gtest allows one capture per
        // stream at a time, and the next one would abort if this stayed open.
        testing::internal::GetCapturedStderr();
    }
    FdtdEngine& e() { return p.engine(); }
};

TEST(MurFaces, BoundaryPlaneTangentialFactors)
{
    Prepared s(6, "2 2 2 2 2 2");
    ASSERT_EQ(s.status, 0);
    FdtdEngine& e = s.e();
    const double w0 = 299792458.0 * e.dt();
    // First-order Mur factor (c0 dt - h) / (c0 dt + h). At the 1 mm Courant step c0 dt is 0.577
    // mm, so k0 = -0.423 / 1.577 = -0.268.
    const float k0 = (float)((w0 - 1e-3) / (w0 + 1e-3));
    for (unsigned face = 0; face < 6; ++face) {
        MurBoundary* m = murFace(e, face);
        ASSERT_NE(m, nullptr) << face;
        // Faces are numbered 2 * axis + side. Face 3 is the high y face: axis 1, boundary plane 5,
        // neighbour plane 4.
        EXPECT_EQ(m->axis, face / 2);
        EXPECT_EQ(m->plane, face & 1 ? 5u : 0u);
        EXPECT_EQ(m->neighbour, face & 1 ? 4u : 1u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m->factor.get()) % 16, 0u);
        for (unsigned j = 0; j < m->outerCount; ++j)
            for (unsigned i = 0; i < m->rowLength; ++i)
                EXPECT_FLOAT_EQ(m->factor[m->nodeIndex(j, i)], k0) << face << " " << j << " " << i;
    }
    EXPECT_EQ(murFace(e, 0)->outerAxis, 2u);
    EXPECT_EQ(murFace(e, 0)->innerAxis, 1u);
    EXPECT_EQ(murFace(e, 2)->innerAxis, 0u);
    EXPECT_EQ(murFace(e, 4)->outerAxis, 1u);
    EXPECT_EQ(murFace(e, 4)->rowLength, 8u); // x rows in whole 4-lane vectors
    EXPECT_EQ(murFace(e, 0)->rowLength, 6u);
    // x low face, plane 0: Ca = -k, Cb = 0 for y and z.
    for (unsigned c : {1u, 2u}) {
        // The Mur formula E0' = E1 + k (E1' - E0) contains -k E0, with E0 on the boundary plane
        // and E1 on its neighbour. The ordinary E update supplies that term through Ca = -k, and
        // Cb = 0 keeps the curl out of it.
        EXPECT_FLOAT_EQ(compressed(e.factors().Ca(), e.factors().indexA.get(), e, 0, 2, 3, c), -k0);
        EXPECT_EQ(compressed(e.factors().Cb(), e.factors().indexB.get(), e, 0, 2, 3, c), 0.0f);
    }
    // z high face, last plane.
    EXPECT_FLOAT_EQ(compressed(e.factors().Ca(), e.factors().indexA.get(), e, 2, 3, 5, 0), -k0);
    EXPECT_FLOAT_EQ(compressed(e.factors().Ca(), e.factors().indexA.get(), e, 2, 3, 5, 1), -k0);
}

TEST(MurFaces, DielectricAtTheFaceChangesTheFactor)
{
    Prepared s(6, "2 0 0 0 0 0", "Dielectric 4 0\nCube 0,0,0 5e-3,2e-3,5e-3\n/\n");
    ASSERT_EQ(s.status, 0);
    FdtdEngine& e = s.e();
    MurBoundary* m = murFace(e, 0);
    ASSERT_NE(m, nullptr);
    for (unsigned face = 1; face < 6; ++face)
        EXPECT_EQ(murFace(e, face), nullptr);
    // With a relative permittivity of 4 the wave runs at half of c0, hence the division by 2. The
    // factor goes from about -0.268 to (0.289 - 1) / (0.289 + 1) = -0.552.
    const double w = 299792458.0 * e.dt() / 2;
    // On an x face the first argument is z and the second is y. The cube ends at y = 2 mm, so y =
    // 1 lies in the dielectric and y = 4 in vacuum.
    EXPECT_FLOAT_EQ(m->factor[m->nodeIndex(3, 1)], (float)((w - 1e-3) / (w + 1e-3)));
    const double w0 = 299792458.0 * e.dt();
    EXPECT_FLOAT_EQ(m->factor[m->nodeIndex(3, 4)], (float)((w0 - 1e-3) / (w0 + 1e-3)));
    // Code 0 faces keep the electric-wall zeros.
    EXPECT_EQ(compressed(e.factors().Ca(), e.factors().indexA.get(), e, 5, 2, 2, 1), 0.0f);
}

TEST(MurFaces, PaddingLanesRepeatThePreviousValue)
{
    Prepared s(5, "0 0 0 0 2 0", "Dielectric 4 0\nCube 1.5e-3,0,0 4e-3,4e-3,4e-3\n/\n");
    ASSERT_EQ(s.status, 0);
    MurBoundary* m = murFace(s.e(), 4); // z low: inner axis x, 5 nodes in rows of 8
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->rowLength, 8u);
    for (unsigned i = 5; i < 8; ++i) {
        // The comparison is with the slot before in memory, which need not belong to node i - 1,
        // because nodeIndex decides where a node is stored.
        const std::size_t pos = m->nodeIndex(0, i);
        EXPECT_EQ(m->factor[pos], m->factor[pos - 1]) << i;
    }
    // The real nodes keep their own values: x = 1 in vacuum, x = 3 in the dielectric.
    EXPECT_NE(m->factor[m->nodeIndex(0, 1)], m->factor[m->nodeIndex(0, 3)]);
}

TEST(Compression, VacuumGridSharesOneInteriorTupleAndLosesNothing)
{
    Parsed p = vacuum(8, "2 2 2 2 0 2");
    FdtdEngine& e = p.engine();
    const SetupTables s(p);
    p.setup().assignDielectrics();
    p.setup().computeTimeStep();
    p.setup().applyWalls();
    p.setup().computeFactors();
    // The Mur faces write their factors into the uncompressed tables, so they have to be installed
    // before the reference copies are taken and before compress().
    ASSERT_EQ(p.setup().installExtensions(), 0);
    // 8 * 8 rows of 2 groups make 128 positions, and each holds 3 components of 4 lanes: 1536
    // floats per table. The copies are needed because the pointers in s are no longer valid for
    // reading after compress().
    const std::size_t count = e.positions() * 12;
    const std::vector<float> ca(s.Ca, s.Ca + count), cb(s.Cb, s.Cb + count), da(s.Da, s.Da + count),
        db(s.Db, s.Db + count);
    ASSERT_TRUE(p.setup().compress());
    // Every factor of every node survives.
    for (unsigned z = 0; z < 8; ++z)
        for (unsigned y = 0; y < 8; ++y)
            for (unsigned x = 0; x < 8; ++x)
                for (unsigned c = 0; c < 3; ++c) {
                    const std::size_t i = e.index(x, y, z, c);
                    // The comparison is exact on purpose: compression may only share equal tuples,
                    // never round them. Ca and Da go through indexA, Cb and Db through indexB, so
                    // a tuple is shared only if both of its tables agree.
                    ASSERT_EQ(compressed(e.factors().Ca(), e.factors().indexA.get(), e, x, y, z, c), ca[i]);
                    ASSERT_EQ(compressed(e.factors().Da(), e.factors().indexA.get(), e, x, y, z, c), da[i]);
                    ASSERT_EQ(compressed(e.factors().Cb(), e.factors().indexB.get(), e, x, y, z, c), cb[i]);
                    ASSERT_EQ(compressed(e.factors().Db(), e.factors().indexB.get(), e, x, y, z, c), db[i]);
                }
    // Interior groups (x in 1..6 is lanes of groups 0 and 1 with G = 2, both
    // touching a face) share tuples with their neighbours: far fewer tuples
    // than positions.
    EXPECT_LT(e.factors().tuplesA, 30u);
    EXPECT_LT(e.factors().tuplesB, 30u);
    EXPECT_EQ(e.factors().indexA[(3 * 8 + 3) * 2], e.factors().indexA[(4 * 8 + 4) * 2]);
    EXPECT_EQ(e.factors().indexB[(3 * 8 + 3) * 2 + 1], e.factors().indexB[(4 * 8 + 2) * 2 + 1]);
    // An index counts vectors and a tuple has three, one per component, so valid starts are
    // multiples of 3.
    EXPECT_EQ(e.factors().indexA[0] % 3, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(e.factors().Ca()) % 16, 0u);
    // The four tables lie back to back in one block: Ca and Da with 12 * tuplesA floats each, then
    // Cb and Db with 12 * tuplesB each.
    EXPECT_EQ(e.factors().Da(), e.factors().Ca() + 12 * e.factors().tuplesA);
    EXPECT_EQ(e.factors().Cb(), e.factors().Da() + 12 * e.factors().tuplesA);
    EXPECT_EQ(e.factors().Db(), e.factors().Cb() + 12 * e.factors().tuplesB);
}

TEST(Compression, SignedZerosMerge)
{
    Parsed p = vacuum(5, "0 0 0 0 0 0");
    FdtdEngine& e = p.engine();
    const SetupTables s(p);
    p.setup().assignDielectrics();
    p.setup().computeTimeStep();
    p.setup().applyWalls();
    p.setup().computeFactors();
    // The last z plane is all zeros; make one group's zeros negative.
    const std::size_t q1 = (4 * 5 + 1) * e.groups(), q2 = (4 * 5 + 2) * e.groups();
    // -0.0f equals 0.0f but has a different bit pattern, so a bytewise comparison of tuples would
    // keep these two groups apart. One change goes into each tuple pair, Ca for indexA and Db for
    // indexB.
    s.Ca[q2 * 12] = -0.0f;
    // Offset 5 is component 1, lane 1, so the negative zero is not just in the first element of
    // the tuple.
    s.Db[q2 * 12 + 5] = -0.0f;
    ASSERT_TRUE(p.setup().compress());
    EXPECT_EQ(e.factors().indexA[q1], e.factors().indexA[q2]);
    EXPECT_EQ(e.factors().indexB[q1], e.factors().indexB[q2]);
}

TEST(Prepare, FieldsAreZeroedAlignedAndReported)
{
    Prepared s(6, "2 2 2 2 0 2", "Electric 1 6 50 x 2e-3,2e-3,1e-3 2e-3,2e-3,3e-3\n", 0);
    ASSERT_EQ(s.status, 0);
    FdtdEngine& e = s.e();
    ASSERT_NE(e.E(), nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(e.E()) % 16, 0u);
    // E and H share one block of 12 floats per position each, which is why the loop below covers
    // 24.
    EXPECT_EQ(e.H(), e.E() + e.positions() * 12);
    for (std::size_t i = 0; i < e.positions() * 24; ++i)
        ASSERT_EQ(e.E()[i], 0.0f);
    char expected[200];
    // Both sizes print as 0 because the grid is tiny: 6 * 6 * 2 = 72 positions with four tables of
    // 12 floats take under 14 kB.
    std::snprintf(expected, sizeof expected,
                  "Timestep: %g sec (Nyquist = %u timesteps)\nExcitation signal: %u timesteps\n"
                  "Compressed size: 0 MBytes of 0 MBytes\n",
                  e.dt(), s.p.sim->excitation->nyquistSteps, s.p.sim->excitation->length);
    EXPECT_EQ(s.out, expected);
    // Calling back() on an empty list is undefined, so this has to stop the test first.
    ASSERT_FALSE(e.hooks().empty());
    EXPECT_NE(dynamic_cast<SoftSource*>(e.hooks().back().get()), nullptr) << "the pulse is driven by a soft source";
}

TEST(Prepare, QuietModeReportsSizeAndThreads)
{
    const std::string m = uniformMesh(6, 1e-3);
    Parsed p = parseText(fileHead(m, m, m), 3);
    ASSERT_EQ(p.code, 0);
    VerboseLevel quiet(-1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ASSERT_EQ(p.setup().prepare(p.sim->excitation.get()), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // A model without a source is still prepared with status 0. The warning goes to stderr even in
    // quiet mode, so it stays out of the report line.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: No excitation.\n");
    // The line ends without a newline, and the 3 is the second argument given to parseText.
    EXPECT_EQ(out, "6x6x6, 0 MBytes, 3 threads... ");
}

} // namespace
