// Huygens-box pieces on hand-made data: face boxes, E and H at the nodes,
// power and surface currents of one face, and the pattern normalisation.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <vector>

#include "engine.h"
#include "farfield.h"

namespace {

using cf = std::complex<float>;
using cd = std::complex<double>;

constexpr double eta0 = 376.730313461;

// An engine with only mesh lines and zeroed field arrays.
std::unique_ptr<FdtdEngine> handEngine(const std::vector<double> axes[3])
{
    auto e = std::make_unique<FdtdEngine>(1);
    EXPECT_TRUE(e->setLines(axes[0], axes[1], axes[2]));
    EXPECT_TRUE(e->allocateFields());
    return e;
}

std::vector<double> uniform(unsigned count, double step, double start = 0.0)
{
    std::vector<double> v(count);
    for (unsigned i = 0; i < count; ++i)
        v[i] = start + i * step;
    return v;
}

TEST(FaceBox, MarginsBelowTwoActAsTwoAndLargerOnesMoveTheBoxIn)
{
    const std::vector<double> axes[3] = {uniform(12, 1e-3), uniform(14, 1e-3), uniform(16, 1e-3)};
    auto engine = handEngine(axes);
    struct Case {
        uint32_t margin;
        uint32_t low; // first box index on every axis
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {5, 4}};
    for (const Case& c : cases) {
        RadiationSetup setup(1e9f, 4, 4, c.margin);
        for (unsigned face = 0; face < 6; ++face) {
            FieldProbe probe(engine.get(), &setup, face);
            ASSERT_TRUE(probe.ok()) << "margin " << c.margin << " face " << face;
            for (unsigned k = 0; k < 3; ++k) {
                const uint32_t high = engine->nodes(k) - 1 - c.low; // n - m
                uint32_t lo = c.low, hi = high;
                if (k == face / 2)
                    lo = hi = (face & 1) ? high : c.low;
                EXPECT_EQ(probe.lo[k], lo) << "margin " << c.margin << " face " << face << " axis " << k;
                EXPECT_EQ(probe.hi[k], hi) << "margin " << c.margin << " face " << face << " axis " << k;
                EXPECT_EQ(probe.size[k], hi - lo + 1);
            }
        }
    }
}

// Stored E is the edge voltage: field at the edge centre times the edge
// length. For a field linear in the coordinates the interpolation to the
// node is exact, also on an uneven mesh.
TEST(NodeFields, ElectricFieldOfALinearFieldOnAnUnevenMesh)
{
    const std::vector<double> axes[3] = {{0, 1e-3, 3e-3, 3.5e-3, 6e-3},
                                         {0, 2e-3, 2.5e-3, 4.5e-3, 5e-3},
                                         {-1e-3, 0, 4e-3, 5e-3, 7e-3}};
    auto engine = handEngine(axes);
    auto field = [](unsigned c, const double p[3]) {
        return 1.0 + c + (2.0 + c) * 1e3 * p[0] - (3.0 - c) * 1e3 * p[1] + (0.5 + c) * 1e3 * p[2];
    };
    FdtdEngine& e = *engine;
    for (unsigned z = 0; z < 5; ++z)
        for (unsigned y = 0; y < 5; ++y)
            for (unsigned x = 0; x < 5; ++x)
                for (unsigned c = 0; c < 3; ++c) {
                    const unsigned node[3] = {x, y, z};
                    if (node[c] == 4)
                        continue; // no edge leaves the last node
                    double centre[3] = {axes[0][x], axes[1][y], axes[2][z]};
                    const double length = axes[c][node[c] + 1] - axes[c][node[c]];
                    centre[c] += length / 2;
                    e.E()[e.index(x, y, z, c)] = (float)(field(c, centre) * length);
                }
    for (unsigned z = 1; z < 4; ++z)
        for (unsigned y = 1; y < 4; ++y)
            for (unsigned x = 1; x < 4; ++x) {
                const unsigned node[3] = {x, y, z};
                const double p[3] = {axes[0][x], axes[1][y], axes[2][z]};
                double out[3];
                e.electricAtNode(node, out);
                for (unsigned c = 0; c < 3; ++c)
                    EXPECT_NEAR(out[c], field(c, p), 1e-5 * std::fabs(field(c, p)) + 1e-5)
                        << x << "," << y << "," << z << " component " << c;
            }
}

// Stored H is the face current: field times the dual length along c. The
// four faces around the node's dual edge lie at the node's coordinate on
// axis c, so a field that varies along c only comes back exactly.
TEST(NodeFields, MagneticFieldIsTheMeanOfTheFourFacesPerDualLength)
{
    const std::vector<double> axes[3] = {{0, 1e-3, 3e-3, 3.5e-3, 6e-3},
                                         {0, 2e-3, 2.5e-3, 4.5e-3, 5e-3},
                                         {-1e-3, 0, 4e-3, 5e-3, 7e-3}};
    auto engine = handEngine(axes);
    FdtdEngine& e = *engine;
    auto field = [](unsigned c, double along) { return (1.0 + c) * (0.7 + 300.0 * along); };
    for (unsigned z = 0; z < 5; ++z)
        for (unsigned y = 0; y < 5; ++y)
            for (unsigned x = 0; x < 5; ++x)
                for (unsigned c = 0; c < 3; ++c) {
                    const unsigned node[3] = {x, y, z};
                    const unsigned i = node[c];
                    if (i == 0 || i == 4)
                        continue;
                    const double dual = (axes[c][i + 1] - axes[c][i - 1]) / 2;
                    e.H()[e.index(x, y, z, c)] = (float)(field(c, axes[c][i]) * dual);
                }
    const unsigned node[3] = {2, 2, 2};
    double out[3];
    e.magneticAtNode(node, out);
    for (unsigned c = 0; c < 3; ++c)
        EXPECT_NEAR(out[c], field(c, axes[c][2]), 1e-5 * field(c, axes[c][2])) << "component " << c;

    // The faces taken are the node's own and those one step below along the
    // two other axes; a value one step above must not count.
    const unsigned above[3] = {3, 2, 2};
    e.H()[e.index(above[0], above[1], above[2], 1)] += 1000.0f;
    e.H()[e.index(2, 1, 1, 0)] += 4.0f; // node moved -1 along y and z, component x
    e.magneticAtNode(node, out);
    EXPECT_NEAR(out[1], field(1, axes[1][2]), 1e-5 * field(1, axes[1][2]));
    const double shifted = field(0, axes[0][2]) + 4.0 * 0.5 / (axes[0][3] - axes[0][1]);
    EXPECT_NEAR(out[0], shifted, 1e-5 * shifted);
}

// The running DFT keeps E at the step time and H half a step later, both
// with e^(-j 2 pi f t).
TEST(FaceSums, SingleFrequencyDftOfEAndH)
{
    const std::vector<double> axes[3] = {uniform(6, 1e-3), uniform(6, 2e-3), uniform(6, 1e-3)};
    auto engine = handEngine(axes);
    FdtdEngine& e = *engine;
    e.setTimeStep(1e-10);
    for (unsigned z = 0; z < 6; ++z)
        for (unsigned y = 0; y < 6; ++y)
            for (unsigned x = 0; x < 6; ++x) {
                e.E()[e.index(x, y, z, 0)] = 3.0f * 1e-3f;  // Ex = 3 V/m on 1 mm edges
                e.H()[e.index(x, y, z, 1)] = 0.5f * 2e-3f;  // Hy = 0.5 A/m, dual length 2 mm
            }
    RadiationSetup setup(1e9f, 4, 4, 2);
    FieldProbe probe(engine.get(), &setup, 0);
    ASSERT_TRUE(probe.ok());
    cd eExpected(0, 0), hExpected(0, 0);
    for (uint32_t step : {0u, 1u, 2u, 7u}) {
        e.setStep(step);
        probe.sample();
        eExpected += 3.0 * std::polar(1.0, -2 * M_PI * 1e9 * step * 1e-10);
        hExpected += 0.5 * std::polar(1.0, -2 * M_PI * 1e9 * (step + 0.5) * 1e-10);
    }
    const std::size_t nodes = (std::size_t)probe.size[0] * probe.size[1] * probe.size[2];
    ASSERT_EQ(nodes, 16u);
    for (std::size_t i = 0; i < nodes; ++i) {
        EXPECT_NEAR(probe.eSum[3 * i].real(), eExpected.real(), 1e-5) << i;
        EXPECT_NEAR(probe.eSum[3 * i].imag(), eExpected.imag(), 1e-5) << i;
        EXPECT_NEAR(probe.hSum[3 * i + 1].real(), hExpected.real(), 1e-5) << i;
        EXPECT_NEAR(probe.hSum[3 * i + 1].imag(), hExpected.imag(), 1e-5) << i;
        EXPECT_EQ(probe.eSum[3 * i + 1], cf(0, 0));
        EXPECT_EQ(probe.hSum[3 * i], cf(0, 0));
    }
}

// The loop's threads sample a face in parts, each a range of its node rows;
// the parts together must be the bits of one sample() of the whole face,
// also with more parts than rows (empty parts).
TEST(FaceSums, PartsTogetherAreTheWholeSample)
{
    const std::vector<double> axes[3] = {uniform(7, 1e-3), uniform(8, 2e-3), uniform(9, 1e-3)};
    auto engine = handEngine(axes);
    FdtdEngine& e = *engine;
    e.setTimeStep(1e-10);
    const std::size_t count = e.planeFloats() * e.nodes(2);
    for (std::size_t i = 0; i < count; ++i) {
        e.E()[i] = float(std::sin(0.37 * double(i)));
        e.H()[i] = float(std::cos(0.11 * double(i)));
    }
    RadiationSetup setup(1e9f, 4, 4, 2);
    for (unsigned face = 0; face < 6; ++face) {
        FieldProbe whole(engine.get(), &setup, face);
        ASSERT_TRUE(whole.ok());
        const std::size_t n = 6 * std::size_t(whole.size[0]) * whole.size[1] * whole.size[2];
        for (uint32_t step : {3u, 4u})
            e.setStep(step), whole.sample();
        for (unsigned parts : {1u, 2u, 3u, 5u, 64u}) {
            FieldProbe split(engine.get(), &setup, face);
            ASSERT_TRUE(split.samplesInParts());
            for (uint32_t step : {3u, 4u}) {
                e.setStep(step);
                for (unsigned r = parts; r-- > 0;) // any order: the parts are disjoint
                    split.samplePart(r, parts);
            }
            EXPECT_EQ(std::memcmp(split.sums.get(), whole.sums.get(), n * sizeof(cf)), 0)
                << "face " << face << ", " << parts << " parts";
        }
    }
}

// A flat face with uniform sums on the mesh 0, 1, 3 (weights 0.5, 1.5, 1.0).
struct HandFace {
    uint32_t size[3];
    std::vector<double> coords[3];
    std::vector<cf> e, h;

    HandFace(unsigned normal, double position)
    {
        for (unsigned k = 0; k < 3; ++k) {
            size[k] = k == normal ? 1 : 3;
            coords[k] = k == normal ? std::vector<double>{position} : std::vector<double>{0.0, 1.0, 3.0};
        }
        e.assign(3 * 9, cf(0, 0));
        h.assign(3 * 9, cf(0, 0));
    }
    void fill(cf E[3], cf H[3])
    {
        for (unsigned i = 0; i < 9; ++i)
            for (unsigned c = 0; c < 3; ++c) {
                e[3 * i + c] = E[c];
                h[3 * i + c] = H[c];
            }
    }
    bool add(RadiationSetup& s)
    {
        const double* c[3] = {coords[0].data(), coords[1].data(), coords[2].data()};
        return s.addFace(size, c, e.data(), h.data());
    }
};

TEST(FacePower, PoyntingFluxThroughTheFaceWithItsOrientation)
{
    // E along a1, H along a2 gives flux along +normal; the face area is 3 x 3.
    struct Case {
        unsigned normal;
        double position;
        double expected; // 0.5 * area * Re(E conj H) * s
    } cases[] = {
        {0, 0.5, 0.5 * 9 * 2.0},   // +x face
        {0, -0.5, -0.5 * 9 * 2.0}, // below the origin: outward is -x
        {1, 2.0, 0.5 * 9 * 2.0},
        {2, 0.0, 0.5 * 9 * 2.0},   // on the origin counts as positive
        {2, -1e-3, -0.5 * 9 * 2.0},
    };
    for (const Case& c : cases) {
        RadiationSetup setup(1e8f, 4, 4, 2);
        HandFace face(c.normal, c.position);
        const unsigned a1 = (c.normal + 1) % 3, a2 = (c.normal + 2) % 3;
        cf E[3] = {}, H[3] = {};
        E[a1] = cf(2.0f, 1.0f);
        H[a2] = cf(1.0f, 0.0f);
        H[a1] = cf(0.0f, 5.0f); // Re(E_a2 conj H_a1) = 0: adds nothing
        face.fill(E, H);
        ASSERT_TRUE(face.add(setup));
        EXPECT_NEAR(setup.radiatedPower, c.expected, 1e-5) << "normal " << c.normal << " at " << c.position;
    }
}

TEST(FacePower, SizesThatAreNoFaceAreRejectedUntouched)
{
    const uint32_t sizes[][3] = {{1, 2, 5}, {1, 1, 5}, {3, 3, 3}, {5, 5, 2}};
    const std::vector<double> line = {0, 1, 2, 3, 4};
    const double* coords[3] = {line.data(), line.data(), line.data()};
    std::vector<cf> sums(3 * 125, cf(1.0f, 1.0f));
    for (const auto& size : sizes) {
        RadiationSetup setup(1e9f, 4, 4, 2);
        EXPECT_FALSE(setup.addFace(size, coords, sums.data(), sums.data()))
            << size[0] << "x" << size[1] << "x" << size[2];
        EXPECT_EQ(setup.radiatedPower, 0.0);
        EXPECT_EQ(setup.eAzimuth[5], cd(0, 0));
    }
}

// A plane wave leaving the +x face is a Huygens source: the equivalent
// currents J and M radiate twice the field forward and cancel backward.
TEST(FaceCurrents, PlaneWaveThroughAFaceRadiatesForwardOnly)
{
    const float f = 1e8f;
    const double k = 2 * M_PI * f / 299792458.0;
    const double x0 = 0.5;
    struct Case {
        const char* name;
        cf E[3], H[3];
        bool azimuthal; // which far-field component carries the wave
    } cases[] = {
        // E along y (horizontal), H along z: E x H points along +x.
        {"horizontal", {0, 1.0f, 0}, {0, 0, float(1.0 / eta0)}, true},
        // E along z (vertical), H along -y.
        {"vertical", {0, 0, 1.0f}, {0, -float(1.0 / eta0), 0}, false},
    };
    for (const Case& c : cases) {
        RadiationSetup setup(f, 36, 18, 2); // 37 x 19 angles, 10 degree steps
        HandFace face(0, x0);
        cf E[3] = {c.E[0], c.E[1], c.E[2]}, H[3] = {c.H[0], c.H[1], c.H[2]};
        face.fill(E, H);
        ASSERT_TRUE(face.add(setup));
        const uint32_t A = setup.azimuthCount;
        const std::size_t forward = 9 * A + 18;  // azimuth 0, elevation 0
        const std::size_t backward = 9 * A + 36; // azimuth +180
        const cd expected = 9.0 * 2.0 * std::polar(1.0, k * x0) * (c.azimuthal ? 1.0 : -1.0);
        const cd& on = c.azimuthal ? setup.eAzimuth[forward] : setup.eElevation[forward];
        const cd& off = c.azimuthal ? setup.eElevation[forward] : setup.eAzimuth[forward];
        EXPECT_NEAR(on.real(), expected.real(), 1e-4) << c.name;
        EXPECT_NEAR(on.imag(), expected.imag(), 1e-4) << c.name;
        EXPECT_NEAR(std::abs(off), 0.0, 1e-5) << c.name;
        EXPECT_NEAR(std::abs(setup.eAzimuth[backward]), 0.0, 1e-5) << c.name;
        EXPECT_NEAR(std::abs(setup.eElevation[backward]), 0.0, 1e-5) << c.name;
        // Sideways (azimuth 90) the wave's field still shows up.
        EXPECT_GT(std::abs(setup.eAzimuth[9 * A + 27]) + std::abs(setup.eElevation[9 * A + 27]), 1.0) << c.name;
        // -180 and +180 degrees are the same direction, on every row.
        for (uint32_t row = 0; row < setup.elevationCount; ++row) {
            EXPECT_EQ(setup.eAzimuth[row * A], setup.eAzimuth[row * A + A - 1]) << c.name << " row " << row;
            EXPECT_EQ(setup.eElevation[row * A], setup.eElevation[row * A + A - 1]) << c.name << " row " << row;
        }
        EXPECT_NEAR(setup.radiatedPower, 0.5 * 9 * (1.0 / eta0), 1e-7) << c.name;
    }
}

// Every direction of the angle grid is summed exactly once (each pair of
// opposite directions shares one pass): a single node at the origin (phase
// 0) with E along z gives M = E x n = +y, so eAzimuth = -M.e and
// eElevation = -M.phi at every pair.
TEST(FaceCurrents, EveryDirectionIsVisitedOnce)
{
    RadiationSetup setup(1e9f, 8, 6, 2); // 9 x 7 angles
    const uint32_t size[3] = {1, 3, 3};
    const std::vector<double> x = {0.0}, t = {-1.0, 0.0, 1.0};
    const double* coords[3] = {x.data(), t.data(), t.data()};
    std::vector<cf> e(27, cf(0, 0)), h(27, cf(0, 0));
    e[3 * 4 + 2] = cf(1.0f, 0.0f); // centre node only, weight 1
    ASSERT_TRUE(setup.addFace(size, coords, e.data(), h.data()));
    const uint32_t A = setup.azimuthCount;
    for (uint32_t row = 0; row < setup.elevationCount; ++row)
        for (uint32_t a = 0; a < A; ++a) {
            const double az = setup.azimuth[a], el = setup.elevation[row];
            EXPECT_NEAR(setup.eAzimuth[row * A + a].real(), std::sin(az) * std::sin(el), 1e-6) << row << "," << a;
            EXPECT_NEAR(setup.eElevation[row * A + a].real(), -std::cos(az), 1e-6) << row << "," << a;
        }
}

TEST(Pattern, DirectivityMaximumAndNormalisation)
{
    RadiationSetup setup(3e8f, 2, 2, 2); // 3 x 3 angles
    const double k = 2 * M_PI * 3e8 / 299792458.0;
    const double A = k / (4 * M_PI);
    setup.radiatedPower = 0.25;
    setup.eAzimuth[0] = cd(3.0, 4.0);      // |5|
    setup.eElevation[4] = cd(0.0, -10.0);  // largest component
    setup.eAzimuth[4] = cd(1.0, 0.0);
    setup.eElevation[7] = cd(1.9e-5, 0.0); // 1.9e-6 of the largest
    setup.eAzimuth[8] = cd(2.1e-5, 0.0);   // 2.1e-6 of it
    setup.computePattern();

    const double C = 2 * M_PI / (eta0 * 0.25);
    EXPECT_NEAR(setup.pattern[0], 25.0 * A * A * C, 1e-9 * setup.pattern[0]);
    EXPECT_NEAR(setup.pattern[4], 101.0 * A * A * C, 1e-9 * setup.pattern[4]);
    EXPECT_EQ(setup.pattern[1], 0.0);
    EXPECT_EQ(setup.maxDirectivity, setup.pattern[4]);

    EXPECT_DOUBLE_EQ(std::abs(setup.eElevation[4]), 1.0);
    EXPECT_NEAR(std::abs(setup.eAzimuth[0]), 0.5, 1e-12);
    EXPECT_NEAR(std::abs(setup.eAzimuth[4]), 0.1, 1e-12);
    EXPECT_EQ(setup.eElevation[7], cd(0.0, 0.0));
    EXPECT_GT(std::abs(setup.eAzimuth[8]), 0.0);
    // The factor j A e^(-jkr) turns the phase by 90 degrees minus kr.
    const cd turned = cd(0.0, -10.0) * cd(0.0, 1.0) * std::polar(1.0, -k);
    EXPECT_NEAR(setup.eElevation[4].real(), turned.real() / 10.0, 1e-12);
    EXPECT_NEAR(setup.eElevation[4].imag(), turned.imag() / 10.0, 1e-12);
}

TEST(Pattern, NoPowerThroughTheBoxGivesNoNumbersThatLookLikeResults)
{
    for (double power : {0.0, -1e-9}) {
        RadiationSetup setup(1e9f, 2, 2, 2);
        setup.radiatedPower = power;
        setup.eAzimuth[3] = cd(1.0, 0.0);
        setup.computePattern();
        EXPECT_FALSE(setup.hasRadiatedPower());
        EXPECT_EQ(setup.maxDirectivity, 0.0);
        for (double d : setup.pattern)
            EXPECT_EQ(d, 0.0);
        EXPECT_DOUBLE_EQ(std::abs(setup.eAzimuth[3]), 1.0);
    }
    // Nothing at all reached the box: the components stay 0, not 0/0.
    RadiationSetup empty(1e9f, 2, 2, 2);
    empty.computePattern();
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(empty.eAzimuth[i], cd(0.0, 0.0));
        EXPECT_EQ(empty.eElevation[i], cd(0.0, 0.0));
    }
}

} // namespace
