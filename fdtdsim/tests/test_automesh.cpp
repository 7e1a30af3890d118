// The automatic mesh: the line generator on small models with known
// answers, the AutoMesh line in the parser, and --print-mesh.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>

#include "automesh.h"
#include "exitcodes.h"
#include "parser.h"
#include "setup_support.h"

namespace {

// Speed of light in m/s, from which the tests work out the expected cell sizes themselves: 3 GHz
// and 20 cells per wavelength give 5.0 mm in air.
constexpr double kC0 = 299792458.0;

// 1 to 3 GHz, the faces as given.
Model baseModel(std::array<int, 6> faces = {0, 0, 0, 0, 0, 0})
{
    // The model starts without items or mesh nodes; a test adds its items and autoMesh fills in
    // the nodes. The upper frequency sets the cell limits expected below, the lower one matters
    // for the quarter-wavelength margin.
    Model m;
    m.freq.fStart = 1e9;
    m.freq.fStop = 3e9;
    m.freq.count = 3;
    m.boundary.faces = faces;
    return m;
}

MaterialSection dielectric(double epsR, Point lo, Point hi)
{
    // A lossless block with its faces at lo and hi, so a test knows which six planes the mesher
    // has to consider.
    MaterialSection s;
    s.values = DielectricValues{epsR, 0};
    s.shapes.push_back(Shape{CubeShape{lo, hi}, {}});
    return s;
}

// A rectangular metal sheet in the plane z = z0.
MaterialSection sheet(double z0, double x1, double y1, double x2, double y2)
{
    MaterialSection s;
    s.values = MetalValues{};
    // The normal is axis 2 (z), and the corners are listed as x,y pairs once around the rectangle.
    s.shapes.push_back(Shape{PolygonShape{z0, 2, {x1, y1, x2, y1, x2, y2, x1, y2}}, {}});
    return s;
}

ElectricLine port(Point a, Point b)
{
    // A 50 ohm port with its capacitance left unset, as in the input line "Electric 1 6 50 x". The
    // two points differ along one axis, z in the tests here.
    ElectricLine e;
    e.port = 1;
    e.code = 6;
    e.resistance = 50;
    e.first = a;
    e.second = b;
    return e;
}

AutoMeshSettings boxed(Point lo, Point hi, double n = 20, double r = 1.3)
{
    // Fixing the box pins the outer mesh lines, so these tests do not depend on the margins that
    // the mesher adds around the objects when it has no box.
    AutoMeshSettings s;
    s.cellsPerWavelength = n;
    s.maxRatio = r;
    s.box = std::array<Point, 2>{lo, hi};
    return s;
}

bool onLine(const std::vector<double>& l, double v)
{
    // The tolerance is absolute, in metres. Near 8 mm neighbouring doubles are about 2e-18 apart,
    // so 1e-15 forgives the rounding of a few sums and still tells real features apart.
    return std::any_of(l.begin(), l.end(), [v](double x) { return std::fabs(x - v) < 1e-15; });
}

// Where v lies in the cell around it: 0 at its lower line, 1 at its upper.
double placeInCell(const std::vector<double>& l, double v)
{
    // v has to lie at or above the first line and below the last, or the iterators point outside
    // the list. With lines at 0 and 3, v = 1 gives 1/3; a v exactly on a line counts to the cell
    // above it and gives 0.
    const auto above = std::upper_bound(l.begin(), l.end(), v);
    return (v - *(above - 1)) / (*above - *(above - 1));
}

TEST(AutoMeshLines, DielectricBoundariesPortEndsAndDumpPlanesLieOnLines)
{
    Model m = baseModel();
    // The coordinates share no coarse step, so a regular grid would miss them and a line there has
    // to come from the feature itself.
    m.items.push_back(dielectric(4.4, {1.37e-3, -2.11e-3, 0}, {7.93e-3, 3.07e-3, 0.813e-3}));
    m.items.push_back(port({2.29e-3, 0.31e-3, 0}, {2.29e-3, 0.31e-3, 0.813e-3}));
    DumpLine dump;
    dump.quantity = 'E';
    dump.every = 1;
    // The dump is flat in z. Its plane at 0.4123 mm lies inside the dielectric, away from both
    // faces, so the dump is the sole reason for a line there.
    dump.first = {0, -4e-3, 0.4123e-3};
    dump.second = {9e-3, 4e-3, 0.4123e-3};
    dump.path = "d.h5";
    m.items.push_back(dump);
    AutoMeshReport report;
    ASSERT_EQ(autoMesh(m, boxed({0, -4e-3, 0}, {9e-3, 4e-3, 3e-3}), &report), "");
    const auto& n = m.mesh.nodes;
    for (double x : {0.0, 1.37e-3, 2.29e-3, 7.93e-3, 9e-3})
        EXPECT_TRUE(onLine(n[0], x)) << x;
    for (double y : {-4e-3, -2.11e-3, 0.31e-3, 3.07e-3, 4e-3})
        EXPECT_TRUE(onLine(n[1], y)) << y;
    for (double z : {0.0, 0.4123e-3, 0.813e-3, 3e-3})
        EXPECT_TRUE(onLine(n[2], z)) << z;
    // The features lie at least 0.4 mm apart, beyond the merge distance, so none may be shifted
    // onto a neighbour.
    EXPECT_TRUE(report.moved.empty());
    for (unsigned k = 0; k < 3; ++k) {
        EXPECT_EQ(report.axes[k].lines, n[k].size());
        // Sorted and without equal neighbours means strictly ascending, so no cell has zero width.
        EXPECT_TRUE(std::is_sorted(n[k].begin(), n[k].end()));
        EXPECT_EQ(std::adjacent_find(n[k].begin(), n[k].end()), n[k].end());
    }
}

TEST(AutoMeshLines, LumpedPartsAndSubcircuitsLieOnLines)
{
    Model m = baseModel();
    m.items.push_back(port({1e-3, 0, 0}, {1e-3, 0, 0.8e-3}));
    // The part runs along x and is flat in z, but it has a width in y. Both its ends and both its
    // sides are expected on lines.
    LumpedLine part;
    part.series = true;
    part.resistance = 50;
    part.first = {3.17e-3, -1.41e-3, 0.8e-3};
    part.second = {4.03e-3, 1.41e-3, 0.8e-3};
    part.axis = 0;
    m.items.push_back(part);
    SubcircuitLine circuit;
    circuit.name = "C";
    // The subcircuit is a vertical segment: one x, one y, and an upper end at 1.93 mm that no
    // other item shares, so that z line can come from nowhere else.
    circuit.first = {6.11e-3, 2.73e-3, 0};
    circuit.second = {6.11e-3, 2.73e-3, 1.93e-3};
    circuit.axis = 2;
    circuit.path = "c.cir";
    m.items.push_back(circuit);
    ASSERT_EQ(autoMesh(m, boxed({0, -4e-3, 0}, {9e-3, 4e-3, 3e-3})), "");
    const auto& n = m.mesh.nodes;
    for (double x : {3.17e-3, 4.03e-3, 6.11e-3})
        EXPECT_TRUE(onLine(n[0], x)) << x;
    for (double y : {-1.41e-3, 1.41e-3, 2.73e-3})
        EXPECT_TRUE(onLine(n[1], y)) << y;
    EXPECT_TRUE(onLine(n[2], 1.93e-3));
}

TEST(AutoMeshLines, SheetEdgesLieAThirdInsideTheirCell)
{
    // A strip 1.537 mm wide and 7.81 mm long on a substrate: no edge of it
    // on a line, each a third of its cell from the inner line.
    Model m = baseModel({2, 2, 2, 2, 0, 2});
    m.items.push_back(dielectric(4.4, {0, -10e-3, 0}, {12e-3, 10e-3, 0.8e-3}));
    // The y edges mirror each other about 0 and the x edges do not, so the rule is tried on both
    // kinds of placement.
    const double x1 = 2.1e-3, x2 = x1 + 7.81e-3, y1 = -0.7685e-3, y2 = 0.7685e-3;
    m.items.push_back(sheet(0.8e-3, x1, y1, x2, y2));
    AutoMeshReport report;
    ASSERT_EQ(autoMesh(m, boxed({0, -10e-3, 0}, {12e-3, 10e-3, 4e-3}), &report), "");
    const auto& n = m.mesh.nodes;
    // The thirds rule concerns the edges within the sheet's plane; the plane itself still needs a
    // line of its own.
    EXPECT_TRUE(onLine(n[2], 0.8e-3));
    // Metal above the lower edges, below the upper ones.
    for (const auto& [axis, v, inside] : {std::tuple{0, x1, +1}, {0, x2, -1}, {1, y1, +1}, {1, y2, -1}}) {
        EXPECT_FALSE(onLine(n[axis], v)) << v;
        const double place = placeInCell(n[axis], v);
        // The inner line is the cell's upper one when the metal lies above the edge, hence 1 -
        // place. In a cell 0.3 mm wide a lower edge sits 0.1 mm under the upper line: place is 2/3
        // and the result 1/3.
        EXPECT_NEAR(inside > 0 ? 1 - place : place, 1.0 / 3, 1e-9) << "edge " << v;
    }
    EXPECT_TRUE(report.moved.empty());
}

TEST(AutoMeshLines, ASheetEdgeOnAPortLineStaysThere)
{
    // The strip begins at the port: its end is that line, with no thirds
    // lines around it.
    Model m = baseModel({2, 2, 2, 2, 0, 2});
    // The strip's lower x edge and the port share x = 2 mm, so two rules compete for the same
    // coordinate and the port's has to win.
    m.items.push_back(sheet(0.8e-3, 2e-3, -0.75e-3, 10e-3, 0.75e-3));
    m.items.push_back(port({2e-3, 0, 0}, {2e-3, 0, 0.8e-3}));
    ASSERT_EQ(autoMesh(m, boxed({0, -5e-3, 0}, {12e-3, 5e-3, 3e-3})), "");
    const std::vector<double>& x = m.mesh.nodes[0];
    EXPECT_TRUE(onLine(x, 2e-3));
    // This search is for the exact double, and the entries on both sides are read next. That works
    // because the box starts at 0, well below the port.
    const auto at = std::find(x.begin(), x.end(), 2e-3);
    const double before = at[0] - at[-1], after = at[1] - at[0];
    // The cells on both sides of the port line must still respect the ratio of 1.3 that boxed()
    // sets by default.
    EXPECT_LT(std::max(before, after) / std::min(before, after), 1.3 + 1e-9);
    EXPECT_NEAR(placeInCell(x, 10e-3), 1.0 / 3, 1e-9); // the free end, metal below it
}

TEST(AutoMeshLines, CellsBesideAPortAreThoseOfTheLayerItSpans)
{
    // A port across a 0.8 mm substrate, away from every other feature: the
    // cells beside it across the port (x and y) start from 0.8 mm / ceil(N/5)
    // and grow by at most R; without the port they would be lambda/N.
    for (const double cells : {20.0, 40.0}) {
        Model m = baseModel({2, 2, 2, 2, 0, 2});
        m.items.push_back(dielectric(4.4, {0, -20e-3, 0}, {40e-3, 20e-3, 0.8e-3}));
        m.items.push_back(port({20e-3, 0, 0}, {20e-3, 0, 0.8e-3}));
        ASSERT_EQ(autoMesh(m, boxed({0, -20e-3, 0}, {40e-3, 20e-3, 5e-3}, cells)), "");
        // For N = 20 this is 0.8 mm / 4 = 0.2 mm, for N = 40 it is 0.1 mm.
        const double layerCell = 0.8e-3 / std::ceil(cells / 5);
        for (const auto& [axis, at] : {std::pair{0, 20e-3}, {1, 0.0}}) {
            const std::vector<double>& l = m.mesh.nodes[axis];
            const auto it = std::find(l.begin(), l.end(), at);
            ASSERT_NE(it, l.end()) << "axis " << axis;
            // One growth step is allowed, so the bound is 0.26 mm at N = 20. The wavelength limit
            // in this substrate is about 2.4 mm, so a mesher that ignored the port would fail
            // clearly.
            EXPECT_LE(std::max(it[1] - it[0], it[0] - it[-1]), 1.3 * layerCell) << "axis " << axis << " N " << cells;
        }
    }
}

LinePortLine linePort(int n, double feedX, int sign, double probe, std::optional<double> spacing)
{
    // The feed's cross-section matches the strips used here: 1.5 mm wide and 0.8 mm high. probe is
    // measured from the feed in the direction of sign, and an empty spacing leaves the choice to
    // the mesher.
    LinePortLine l;
    l.port = n;
    l.lineAxis = 0;
    l.lineSign = sign;
    l.first = {feedX, -0.75e-3, 0};
    l.second = {feedX, 0.75e-3, 0.8e-3};
    l.probe = probe;
    l.spacing = spacing;
    return l;
}

TEST(AutoMeshLines, LinePortFeedsAndProbePlanesLieOnEquallySpacedLines)
{
    // Probe planes at 7.3 mm from the feeds, one of them with a spacing of
    // 5 mm (above lambda/N of 3 GHz in the substrate, about 2.4 mm): three
    // planes on lines, the same odd number of equal cells on both sides of
    // the centre, and the feed on a line.
    struct Case {
        std::optional<double> spacing;
    };
    // The three cases are a spacing left open, one finer than the wavelength limit, and one too
    // wide for a single cell.
    for (const Case c : {Case{}, Case{0.5e-3}, Case{5e-3}}) {
        Model m = baseModel({2, 2, 2, 2, 0, 2});
        m.items.push_back(dielectric(4.4, {0, -10e-3, 0}, {50e-3, 10e-3, 0.8e-3}));
        m.items.push_back(sheet(0.8e-3, 2.1e-3, -0.75e-3, 47.9e-3, 0.75e-3));
        m.items.push_back(linePort(1, 2.1e-3, +1, 7.3e-3, c.spacing));
        // The second port faces back along x, so its centre plane lies at 47.9 - 7.3 = 40.6 mm,
        // while that of the first lies at 2.1 + 7.3 = 9.4 mm.
        m.items.push_back(linePort(2, 47.9e-3, -1, 7.3e-3, c.spacing));
        ASSERT_EQ(autoMesh(m, boxed({0, -10e-3, 0}, {50e-3, 10e-3, 5e-3})), "");
        const std::vector<double>& x = m.mesh.nodes[0];
        for (const auto& [feed, sign] : {std::pair{2.1e-3, 1}, {47.9e-3, -1}}) {
            EXPECT_TRUE(onLine(x, feed)) << feed;
            const double centre = feed + sign * 7.3e-3;
            // The centre is computed here and may differ in its last bits from the mesher's own
            // sum, so an exact search could miss the line.
            const auto at = std::find_if(x.begin(), x.end(), [&](double v) { return std::fabs(v - centre) < 1e-15; });
            ASSERT_NE(at, x.end()) << "centre " << centre;
            const double cell = at[1] - at[0];
            // An open spacing is taken as one cell, which makes n = 1 below.
            const double d = c.spacing ? *c.spacing : cell;
            const std::size_t n = (std::size_t)std::lround(d / cell);
            // With an odd n the point midway between two probe planes falls in the middle of a
            // cell. For 5 mm, cells of at most about 2.4 mm need at least three, so n = 1 cannot
            // pass there.
            EXPECT_EQ(n % 2, 1u) << "spacing " << d;
            EXPECT_NEAR(n * cell, d, 1e-12);
            for (std::size_t k = 1; k <= n; ++k) {
                EXPECT_NEAR(at[k] - at[k - 1], cell, 1e-12) << "above, cell " << k;
                // The index is cast to a signed type because it runs below the centre: k = 1
                // compares at[0] with at[-1]. With k left unsigned, 1 - k would wrap around for k
                // above 1.
                EXPECT_NEAR(at[1 - (long)k] - at[-(long)k], cell, 1e-12) << "below, cell " << k;
            }
        }
        // Across the strip its edges, not the feed's corners, set the lines.
        EXPECT_FALSE(onLine(m.mesh.nodes[1], 0.75e-3));
        // Leaving the feed's corners out must not lose the z plane of the strip, which is also the
        // top of the feed.
        EXPECT_TRUE(onLine(m.mesh.nodes[2], 0.8e-3));
    }
}

TEST(AutoMeshLines, CoplanarLinePortLeavesTheSlotEdgesToTheThirdsRule)
{
    // The coplanar feed spans both slots across y, from ground edge to
    // ground edge: those ends are the grounds' sheet edges and get thirds
    // lines like the strip's, or the grounds act wider and Z0 comes out low.
    const double strip = 0.5e-3, edge = 0.75e-3, h = 0.8e-3;
    for (const char* kind : {"cpw", "cpwg"}) {
        Model m = baseModel({2, 2, 2, 2, 0, 2});
        m.items.push_back(dielectric(4.4, {0, -6e-3, 0}, {20e-3, 6e-3, h}));
        // The strip covers y from -0.5 to 0.5 mm and the grounds start at 0.75 mm on either side,
        // so each slot is just 0.25 mm wide and has to hold the thirds lines of two edges.
        MaterialSection metal = sheet(h, 2e-3, -strip, 18e-3, strip);
        metal.shapes.push_back(Shape{PolygonShape{h, 2, {0, -4e-3, 20e-3, -4e-3, 20e-3, -edge, 0, -edge}}, {}});
        metal.shapes.push_back(Shape{PolygonShape{h, 2, {0, edge, 20e-3, edge, 20e-3, 4e-3, 0, 4e-3}}, {}});
        m.items.push_back(metal);
        for (const auto& [n, feed, sign] : {std::tuple{1, 2e-3, +1}, {2, 18e-3, -1}}) {
            LinePortLine l;
            l.port = n;
            l.kind = kind;
            l.lineAxis = 0;
            l.lineSign = sign;
            l.voltageAxis = 1;
            // The feed is flat in z and its ends in y are exactly the ground edges. A mesher that
            // put lines on feed ends, as it does for a plain port, would break the checks below.
            l.first = {feed, -edge, h};
            l.second = {feed, edge, h};
            l.probe = 6e-3;
            l.gap = edge - strip;
            m.items.push_back(l);
        }
        ASSERT_EQ(autoMesh(m, boxed({0, -6e-3, 0}, {20e-3, 6e-3, 5e-3})), "") << kind;
        const std::vector<double>& y = m.mesh.nodes[1];
        // Metal outside the ground edges, inside the strip's. The two outer
        // lines in a slot become their mean, so a third only to within 2 %.
        for (const auto& [v, inside] : {std::pair{-edge, -1}, {edge, +1}, {-strip, +1}, {strip, -1}}) {
            // Being off the line is tested first, since an edge on a line would also give a
            // misleading place in the next cell up.
            EXPECT_FALSE(onLine(y, v)) << kind << " y " << v;
            const double place = placeInCell(y, v);
            EXPECT_NEAR(inside > 0 ? 1 - place : place, 1.0 / 3, 0.02) << kind << " edge " << v;
        }
        // Along x the feed does fix a line, although the strip's end lies at the same place.
        EXPECT_TRUE(onLine(m.mesh.nodes[0], 2e-3)) << kind;
        EXPECT_TRUE(onLine(m.mesh.nodes[2], h)) << kind;
    }
}

struct BoundCase {
    // The name becomes part of the test's name, so it has to be unique and free of spaces. A 0 for
    // cells or ratio asks for the mesher's defaults, which the test takes as 20 and 1.3.
    const char* name;
    double cells, ratio, epsR;
};

// GoogleTest finds this overload through the type's namespace and prints the name; otherwise it
// would show the struct as raw bytes.
void PrintTo(const BoundCase& c, std::ostream* os)
{
    *os << c.name;
}

// An empty fixture that carries the parameter type; the cases are attached further down.
class AutoMeshBounds : public ::testing::TestWithParam<BoundCase> {};

// Every neighbour pair within R, every cell within lambda/N of the
// densest dielectric that reaches into it along the axis and within the
// dielectric's extent over ceil(N / 5) (the layer rule).
TEST_P(AutoMeshBounds, RatioAndCellPerWavelengthHoldEverywhere)
{
    const BoundCase& c = GetParam();
    Model m = baseModel({2, 2, 2, 2, 0, 2});
    // The dielectric has air on both sides in x and y and above it in z, so the cells must pass
    // through a change of limit on every axis.
    const Point lo{3e-3, -7e-3, 0}, hi{41e-3, 6.3e-3, 1.6e-3};
    m.items.push_back(dielectric(c.epsR, lo, hi));
    m.items.push_back(sheet(1.6e-3, 10e-3, -0.3e-3, 30e-3, 0.3e-3));
    m.items.push_back(port({10e-3, 0, 0}, {10e-3, 0, 1.6e-3}));
    ASSERT_EQ(autoMesh(m, boxed({0, -30e-3, 0}, {80e-3, 30e-3, 40e-3}, c.cells, c.ratio)), "");
    // The limit in air at 3 GHz, 5.0 mm for N = 20. It is computed apart from the mesher, with the
    // defaults put in for zeros.
    const double air = kC0 / 3e9 / (c.cells == 0 ? 20 : c.cells);
    const double ratio = c.ratio == 0 ? 1.3 : c.ratio;
    const double layerCells = std::ceil((c.cells == 0 ? 20 : c.cells) / 5);
    for (unsigned k = 0; k < 3; ++k) {
        const std::vector<double>& l = m.mesh.nodes[k];
        ASSERT_GE(l.size(), 3u);
        for (std::size_t i = 1; i < l.size(); ++i) {
            const double cell = l[i] - l[i - 1];
            // Strict comparisons, so a cell that merely ends on the dielectric's face still counts
            // as air. Only this axis is looked at, because a mesh line crosses the whole domain
            // whatever lies beside the dielectric.
            const bool inDielectric = l[i - 1] < hi[k] && l[i] > lo[k];
            // In the defaults case the z limit is min(2.38 mm, 1.6 mm / 4) = 0.4 mm, set by the
            // layer rule. Along x the extent gives 38 mm / 4 = 9.5 mm, so the wavelength limit of
            // 2.38 mm applies.
            const double limit =
                inDielectric ? std::min(air / std::sqrt(c.epsR), (hi[k] - lo[k]) / layerCells) : air;
            EXPECT_LE(cell, limit * (1 + 1e-9)) << "axis " << k << " cell " << i;
            if (i + 1 < l.size()) {
                const double next = l[i + 1] - l[i];
                // Larger over smaller tests growth and shrinkage alike; the last cell has no
                // successor and is skipped by the condition above.
                EXPECT_LE(std::max(cell, next) / std::min(cell, next), ratio * (1 + 1e-9))
                    << "axis " << k << " node " << i;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoMeshBounds,
                         ::testing::Values(BoundCase{"defaults", 0, 0, 4.4}, BoundCase{"coarse", 10, 1.5, 2.2},
                                           BoundCase{"fine", 40, 1.1, 9.8}, BoundCase{"steep", 15, 2, 4.4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AutoMeshLines, AThinLayerHoldsCellsGrowingWithN)
{
    // A substrate far thinner than lambda/N: ceil(N / 5) equal cells
    // across it, so every finer N refines it.
    for (const auto& [cells, across] : {std::pair{10.0, 2}, {15.0, 3}, {20.0, 4}, {30.0, 6}, {40.0, 8}}) {
        Model m = baseModel({2, 2, 2, 2, 0, 2});
        // The dielectric fills the box in x and y, so z is the one axis with a material boundary
        // inside the domain.
        m.items.push_back(dielectric(4.4, {0, 0, 0}, {20e-3, 20e-3, 0.8e-3}));
        ASSERT_EQ(autoMesh(m, boxed({0, 0, 0}, {20e-3, 20e-3, 10e-3}, cells)), "");
        const std::vector<double>& z = m.mesh.nodes[2];
        const auto top = std::find(z.begin(), z.end(), 0.8e-3);
        ASSERT_NE(top, z.end());
        // The first z line is at 0, so the index of the top line equals the number of cells below
        // it: index 4 for N = 20, each 0.2 mm high.
        EXPECT_EQ(top - z.begin(), across) << "N " << cells;
        for (auto it = z.begin() + 1; it <= top; ++it)
            EXPECT_NEAR(*it - it[-1], 0.8e-3 / across, 1e-12) << "N " << cells;
    }
}

TEST(AutoMeshLines, NearLinesMergeAndTheMoveIsReported)
{
    // lambda/N in the dielectric (eps_r 4) at 3 GHz, N 20: 2.498 mm; the
    // merge distance a tenth of it.
    const double cell = kC0 / 3e9 / 20 / 2;
    // The gaps are about 0.12 mm and 0.5 mm, on either side of the merge distance of about 0.25
    // mm.
    for (const double gap : {0.05 * cell, 0.2 * cell}) {
        Model m = baseModel();
        m.items.push_back(dielectric(4, {0, 0, 0}, {20e-3, 20e-3, 10e-3}));
        // The second block differs from the first in its upper x face alone, so exactly one pair
        // of close lines arises and y and z stay free of merges.
        m.items.push_back(dielectric(4, {0, 0, 0}, {20e-3 + gap, 20e-3, 10e-3}));
        AutoMeshReport report;
        ASSERT_EQ(autoMesh(m, boxed({-10e-3, -10e-3, -10e-3}, {40e-3, 30e-3, 20e-3}), &report), "");
        const std::vector<double>& x = m.mesh.nodes[0];
        if (gap < 0.1 * cell) {
            EXPECT_TRUE(onLine(x, 20e-3));
            EXPECT_FALSE(onLine(x, 20e-3 + gap));
            // Stopping here on a wrong size protects the reads of moved[0] that follow.
            ASSERT_EQ(report.moved.size(), 1u);
            EXPECT_EQ(report.moved[0].axis, 0u);
            // Exact comparison is meant: the report has to give the coordinate as the model held
            // it, and the same expression built the block.
            EXPECT_EQ(report.moved[0].from, 20e-3 + gap);
            EXPECT_EQ(report.moved[0].to, 20e-3);
            EXPECT_GE(report.axes[0].smallest, 0.1 * cell);
        } else {
            EXPECT_TRUE(onLine(x, 20e-3) && onLine(x, 20e-3 + gap));
            EXPECT_TRUE(report.moved.empty());
            // Lines that are kept apart leave the gap itself as the smallest cell on the axis, and
            // the report must say so.
            EXPECT_NEAR(report.axes[0].smallest, gap, 1e-12);
        }
    }
}

TEST(AutoMeshLines, APortWinsAMergeAgainstABoundary)
{
    Model m = baseModel();
    // The block's face at 10 mm and the port at 10.1 mm are closer than a tenth of the 5 mm
    // wavelength limit, so they must merge.
    m.items.push_back(dielectric(1, {0, 0, 0}, {10e-3, 10e-3, 10e-3}));
    m.items.push_back(port({10.1e-3, 5e-3, 2e-3}, {10.1e-3, 5e-3, 4e-3}));
    AutoMeshReport report;
    ASSERT_EQ(autoMesh(m, boxed({-5e-3, -5e-3, -5e-3}, {20e-3, 15e-3, 15e-3}), &report), "");
    EXPECT_TRUE(onLine(m.mesh.nodes[0], 10.1e-3));
    EXPECT_FALSE(onLine(m.mesh.nodes[0], 10e-3));
    ASSERT_EQ(report.moved.size(), 1u);
    // Here the lower coordinate gives way, unlike in the merge of two equal boundaries above. The
    // kind of feature decides before the position does.
    EXPECT_EQ(report.moved[0].from, 10e-3);
}

struct MarginCase {
    const char* name;
    std::array<int, 6> faces;
    // fStop sets the cell size and with it the margin of eight cells, fStart the quarter
    // wavelength; the larger of the two is expected.
    double fStart, fStop, cells;
    double margin; // expected on the absorbing faces
};

// Gives GoogleTest a readable name for the case, as for BoundCase.
void PrintTo(const MarginCase& c, std::ostream* os)
{
    *os << c.name;
}

class AutoMeshMargins : public ::testing::TestWithParam<MarginCase> {};

TEST_P(AutoMeshMargins, DomainIsTheBoundingBoxPlusAMarginOnAbsorbingFaces)
{
    const MarginCase& c = GetParam();
    Model m = baseModel(c.faces);
    m.freq.fStart = c.fStart;
    m.freq.fStop = c.fStop;
    // The dielectric has eps_r 2, yet the expected margins use the wavelength in air, so its
    // permittivity must not shorten them.
    m.items.push_back(dielectric(2, {-1e-3, 2e-3, 0}, {4e-3, 5e-3, 1e-3}));
    m.items.push_back(port({0, 3e-3, 0}, {0, 3e-3, 1.5e-3}));
    // No box is set, which makes the mesher derive the domain from the items.
    AutoMeshSettings s;
    s.cellsPerWavelength = c.cells;
    ASSERT_EQ(autoMesh(m, s), "");
    // The port reaches 0.5 mm above the dielectric, so the box around both ends at z = 1.5 mm and
    // not at 1 mm.
    const Point lo{-1e-3, 2e-3, 0}, hi{4e-3, 5e-3, 1.5e-3};
    for (unsigned k = 0; k < 3; ++k) {
        const std::vector<double>& l = m.mesh.nodes[k];
        // The faces are ordered lower, upper for each axis, and codes from 2 up are absorbing. In
        // the first case x starts at -1 - 9.99 = -10.99 mm, while y, with codes 0 and 1, starts
        // right at 2 mm.
        EXPECT_NEAR(l.front(), lo[k] - (c.faces[2 * k] >= 2 ? c.margin : 0), 1e-12) << c.name << " axis " << k;
        EXPECT_NEAR(l.back(), hi[k] + (c.faces[2 * k + 1] >= 2 ? c.margin : 0), 1e-12) << c.name << " axis " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faces, AutoMeshMargins,
    ::testing::Values(
        // 8 cells of lambda/20 at 12 GHz (9.99 mm) beat a quarter
        // wavelength at 10 GHz (7.49 mm).
        MarginCase{"eightCellsOnMurAndPml", {2, 3, 0, 1, 2, 2}, 10e9, 12e9, 20, 8 * kC0 / 12e9 / 20},
        // A quarter wavelength at 1 GHz (75 mm) beats 8 cells of 5 mm.
        MarginCase{"quarterWavelength", {3, 3, 3, 3, 0, 3}, 1e9, 3e9, 20, kC0 / 1e9 / 4},
        MarginCase{"wallsEverywhere", {0, 0, 1, 1, 0, 1}, 1e9, 3e9, 20, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AutoMeshLines, AGridBeyondTheMemoryIsRefusedWithItsCellCount)
{
    Model m = baseModel();
    m.items.push_back(dielectric(4, {0, 0, 0}, {1, 1, 1}));
    // A copy of the nodes from before the call, to show that a refused mesh leaves the model as it
    // was.
    const auto before = m.mesh.nodes;
    AutoMeshSettings s = boxed({0, 0, 0}, {1, 1, 1}, 20);
    // One mebibyte, far below what some 64 million cells (401 cubed) need.
    s.memoryBytes = 1 << 20;
    AutoMeshReport report;
    const std::string why = autoMesh(m, s, &report);
    EXPECT_TRUE(report.tooLarge);
    // lambda/N in eps_r 4 at 3 GHz: 2.5 mm, so about 401 lines per axis.
    EXPECT_GT(report.nodes, 390ull * 390 * 390);
    // The bracket of 390 to 420 lines per axis leaves room for small differences in the line
    // count, but not for a wrong cell size.
    EXPECT_LT(report.nodes, 420ull * 420 * 420);
    EXPECT_NE(why.find(std::to_string(report.nodes) + " cells"), std::string::npos) << why;
    EXPECT_EQ(m.mesh.nodes, before);
    // The same settings with a tebibyte must pass, so the refusal came from the limit alone.
    // Reusing the report also checks that an earlier tooLarge is cleared. The ull suffix matters,
    // since an int cannot be shifted by 40 bits.
    s.memoryBytes = 1ull << 40;
    EXPECT_EQ(autoMesh(m, s, &report), "");
    EXPECT_FALSE(report.tooLarge);
}

TEST(AutoMeshLines, ValuesThatMakeNoMeshAreRefused)
{
    Model m = baseModel();
    // A valid body, so that the refusals below come from the settings and not from an empty model.
    m.items.push_back(dielectric(4, {0, 0, 0}, {1e-2, 1e-2, 1e-2}));
    EXPECT_NE(autoMesh(m, boxed({0, 0, 0}, {1e-2, 1e-2, 1e-2}, -5)), "");
    EXPECT_NE(autoMesh(m, boxed({0, 0, 0}, {1e-2, 1e-2, 1e-2}, 20, 1)), "");
    // NaN compares false with everything, so a plain test for "not above 1" written as ratio <= 1
    // would let it through; this case guards against that.
    EXPECT_NE(autoMesh(m, boxed({0, 0, 0}, {1e-2, 1e-2, 1e-2}, 20, NAN)), "");
    EXPECT_NE(autoMesh(m, boxed({0, 0, 0}, {1e-2, 0, 1e-2})), ""); // a flat box
    Model empty = baseModel();
    EXPECT_NE(autoMesh(empty, AutoMeshSettings{}), ""); // nothing to put a box around
}

// --- The AutoMesh line in the parser ---

const std::string kHead = "Sim 20 1e-5 4 out.dat\nFreq 2 1e9 3e9 11\nBoundary 2 2 2 2 0 2\n";
const std::string kMeshLines = "xMesh 0,1e-3,2e-3\nyMesh 0,1e-3,2e-3\nzMesh 0,1e-3,2e-3\n";
const std::string kObjects = "Dielectric 4.4 0.02\nCube 0,0,0 6e-3,4e-3,0.8e-3\n/\n"
                             "Metal 0 0 0\nPolygon 0.8e-3 2 1e-3,1.3e-3 6e-3,1.3e-3 6e-3,2.7e-3 1e-3,2.7e-3\n/\n"
                             "Electric 1 6 50 x 1e-3,2e-3,0 1e-3,2e-3,0.8e-3\n";

TEST(AutoMeshLines, LinePortProbePlanesWidenTheDomain)
{
    // Without a box the domain holds the probe planes beyond the strip's
    // end; an absurd distance reaches the memory refusal instead.
    Model m = baseModel({2, 2, 2, 2, 0, 2});
    m.items.push_back(sheet(0.8e-3, 2e-3, -0.75e-3, 10e-3, 0.75e-3));
    // The strip ends at 10 mm, but the probe centre lies at 2 + 14 = 16 mm, with the outer planes
    // 1.5 mm to either side at 14.5 and 17.5 mm.
    m.items.push_back(linePort(1, 2e-3, +1, 14e-3, 1.5e-3));
    AutoMeshSettings s;
    s.memoryBytes = 1ull << 30;
    ASSERT_EQ(autoMesh(m, s), "");
    for (const double x : {14.5e-3, 16e-3, 17.5e-3})
        EXPECT_TRUE(onLine(m.mesh.nodes[0], x)) << x;
    // The upper x face is absorbing, so the domain must go on past the last probe plane and not
    // end on it.
    EXPECT_GT(m.mesh.nodes[0].back(), 17.5e-3);

    // Replaces the line port, the last item, by one whose domain is still a finite double but has
    // no usable cell count. The mesher must reach its memory message instead of overflowing or
    // looping.
    m.items.back() = linePort(1, 2e-3, +1, 1e300, 1e299);
    AutoMeshReport report;
    EXPECT_NE(autoMesh(m, s, &report).find("would need"), std::string::npos);
    EXPECT_TRUE(report.tooLarge);
}

TEST(AutoMeshLines, AMicrostripWithLinePortsIsSetUpOnItsOwnMesh)
{
    // Without the probe planes on the mesh the set-up refuses their
    // spacing (even or unequal cells).
    const std::string text = "Sim 20 1e-5 4 out.dat\nFreq 2 1e9 10e9 11\nBoundary 3 3 3 3 0 3\n"
                             "AutoMesh 20 1.3 0,-5e-3,0 40e-3,5e-3,4e-3\n"
                             "Dielectric 4.4 0\nCube -1,-1,0 1,1,0.8e-3\n/\n"
                             "Metal 0 0 0\nPolygon 0.8e-3 2 2e-3,-0.75e-3 38e-3,-0.75e-3 38e-3,0.75e-3 2e-3,0.75e-3\n/\n"
                             "LinePort 1 microstrip +x +z 50 2e-3,-0.75e-3,0 2e-3,0.75e-3,0.8e-3 9.1e-3 x 9e-3\n"
                             "LinePort 2 microstrip -x +z 50 38e-3,-0.75e-3,0 38e-3,0.75e-3,0.8e-3 9.1e-3 1.4e-3 9e-3\n";
    // Standard error is captured so that a refusal's text can be shown with the failed status;
    // without it the failure would give a bare number.
    testing::internal::CaptureStderr();
    Parsed p = parseText(text);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p.code, 0) << err;
}

struct RefusalCase {
    const char* name;
    // The whole input text, since the messages under test depend on the line count from the top of
    // the file.
    std::string text;
    int code;
    const char* message; // a part of the ERROR line
};

// Shows a failing case by name instead of as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class AutoMeshRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(AutoMeshRefusals, NameTheLineAndGiveTheStatus)
{
    const RefusalCase& c = GetParam();
    // The parser writes into its buffer and needs a terminating zero, so it gets a copy and the
    // shared parameter stays intact.
    std::vector<char> text(c.text.begin(), c.text.end());
    text.push_back(0);
    Model m;
    testing::internal::CaptureStderr();
    const int code = parse(m, text.data());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code) << err;
    // A substring test, so a case can give just the start of a message whose end holds computed
    // numbers, such as a cell count.
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AutoMeshRefusals,
    ::testing::Values(
        RefusalCase{"meshLinesAfterAutoMesh", kHead + "AutoMesh 20 1.3\n" + kMeshLines + kObjects, kBadAutoMesh,
                    "ERROR: Line 5: a mesh line after the AutoMesh line of line 4"},
        RefusalCase{"autoMeshAfterMeshLines", kHead + kMeshLines + "# frozen\nAutoMesh 20 1.3\n" + kObjects,
                    kBadAutoMesh, "ERROR: Line 8: an AutoMesh line after the mesh lines of lines 4 to 6"},
        RefusalCase{"autoMeshAmongObjects", kHead + kMeshLines + kObjects + "AutoMesh 20 1.3\n", -102,
                    "in place of the three mesh lines"},
        RefusalCase{"cellsUnreadable", kHead + "AutoMesh many 1.3\n" + kObjects, kBadAutoMesh,
                    "ERROR: Line 4: CELLSPERWAVELENGTH of the AutoMesh line is 'many'"},
        RefusalCase{"ratioMissing", kHead + "AutoMesh 20\n" + kObjects, kBadAutoMesh,
                    "ERROR: Line 4: MAXRATIO of the AutoMesh line is missing at the end of the line"},
        RefusalCase{"ratioOne", kHead + "AutoMesh 20 1\n" + kObjects, kBadAutoMesh,
                    "ERROR: Line 4: the AutoMesh max ratio 1 is not above 1"},
        RefusalCase{"negativeCells", kHead + "AutoMesh -3 1.3\n" + kObjects, kBadAutoMesh,
                    "ERROR: Line 4: the AutoMesh cells per wavelength -3"},
        RefusalCase{"boxCut", kHead + "AutoMesh 20 1.3 0,0,0 1e-2,1e-2\n" + kObjects, kBadAutoMesh,
                    "ERROR: Line 4: the AutoMesh line ends after Y2 of the box"},
        RefusalCase{"boxFlat", kHead + "AutoMesh 20 1.3 0,0,0 1e-2,0,1e-2\n" + kObjects, kBadAutoMesh,
                    "ERROR: Line 4: the AutoMesh box has no finite extent along y"},
        RefusalCase{"trailingText", kHead + "AutoMesh 20 1.3 fine\n" + kObjects, kBadAutoMesh,
                    "ERROR: Line 4: X1 of the AutoMesh box is 'fine'"},
        RefusalCase{"nothingToMesh", kHead + "AutoMesh 0 0\n", kBadAutoMesh,
                    "ERROR: Line 4: there is no object, port or dump to mesh around"},
        RefusalCase{"beyondMemory", kHead + "AutoMesh 2000 1.3 0,0,0 1,1,1\n" + kObjects, kAutoMeshTooLarge,
                    "ERROR: Line 4: the AutoMesh grid would need "},
        RefusalCase{"absurdCells", kHead + "AutoMesh 1e300 1.3\n" + kObjects, kBadAutoMesh,
                    "ERROR: Line 4: the AutoMesh cells per wavelength 1e+300 is not a number from 1 to 1e6"},
        RefusalCase{"millionCells", kHead + "AutoMesh 1e6 1.3\n" + kObjects, kAutoMeshTooLarge,
                    "ERROR: Line 4: the AutoMesh grid would need "},
        RefusalCase{"boxNarrowerThanAMerge", kHead + "AutoMesh 20 1.3 0,0,0 14e-6,4e-3,3e-3\n" + kObjects,
                    kBadAutoMesh, "ERROR: Line 4: the AutoMesh domain along x is too narrow to hold one cell"},
        RefusalCase{"dumpOutsideTheBox",
                    kHead + "AutoMesh 20 1.3 0,0,0 6e-3,4e-3,3e-3\n" + kObjects +
                        "Dump E every 5 0,0,0.4e-3 7e-3,4e-3,0.4e-3 e.h5\n",
                    kDumpOutsideDomain, "ERROR: Line 12: the Dump region for 'e.h5' leaves the domain"}),
    [](const auto& info) { return std::string(info.param.name); });

Model parsed(const std::string& s, int* code = nullptr)
{
    // A private, zero-terminated copy, because the parser changes the text while the caller may
    // still need it.
    std::vector<char> text(s.begin(), s.end());
    text.push_back(0);
    Model m;
    const int c = parse(m, text.data());
    // A caller that passes code judges the status itself; without it any refusal fails the test
    // here. The model is returned in both cases.
    if (code)
        *code = c;
    else
        EXPECT_EQ(c, 0) << s;
    return m;
}

TEST(AutoMeshInput, WritesBackAsItWasTypedAndFreezesIntoTheSameModel)
{
    // A 0 for the cells asks for the default, and the box starts at a negative x, so both have to
    // survive being written and read again.
    const std::string text = kHead + "AutoMesh 0 1.25 -1e-3,0,0 7e-3,4e-3,3e-3\n" + kObjects +
                             "Dump J at 2e9 0,0,0.8e-3 6e-3,4e-3,0.8e-3 j.h5\n";
    const Model m = parsed(text);
    // An ASSERT, because the optional is dereferenced in the next lines.
    ASSERT_TRUE(m.autoMesh);
    EXPECT_EQ(m.autoMesh->cellsPerWavelength, 0);
    EXPECT_EQ(m.autoMesh->maxRatio, 1.25);
    EXPECT_EQ(m.mesh.nodes[0].front(), -1e-3);
    EXPECT_EQ(m.mesh.nodes[2].back(), 3e-3);
    const std::string written = writeInput(m);
    // Numbers come out in their shortest form, so -1e-3 as typed becomes -0.001. The 0 is kept and
    // not replaced by the default the mesher used.
    EXPECT_NE(written.find("\nAutoMesh 0 1.25 -0.001,0,0 0.007,0.004,0.003\n"), std::string::npos) << written;
    EXPECT_EQ(written.find("xMesh "), std::string::npos);
    // The comparison takes in the computed nodes too, so meshing the written text anew has to give
    // the same lines to the last bit.
    EXPECT_EQ(parsed(written), m);
    // Frozen: the same lines and items, no AutoMesh.
    const Model frozen = parsed(writeInput(m, true));
    EXPECT_FALSE(frozen.autoMesh);
    // Exact equality holds because inputNumber writes text that reads back to the same double.
    EXPECT_EQ(frozen.mesh.nodes, m.mesh.nodes);
    EXPECT_EQ(frozen.items, m.items);
}

TEST(AutoMeshInput, VerboseLevelZeroReportsEveryAxisAndTheTimeStep)
{
    // The level is set here and parsed() leaves it alone; parseText would lower it to -1 and
    // silence the report.
    VerboseLevel level(0);
    testing::internal::CaptureStdout();
    const Model m = parsed(kHead + "AutoMesh 20 1.3 0,0,0 6e-3,4e-3,3e-3\n" + kObjects);
    const std::string out = testing::internal::GetCapturedStdout();
    for (const char axis : {'x', 'y', 'z'}) {
        // The expected count comes from the model just parsed, so the report is checked against
        // the real mesh: axis - 'x' turns the letters x, y, z into 0, 1, 2.
        const std::string line = std::string("AutoMesh ") + axis + ": " +
                                 std::to_string(m.mesh.nodes[axis - 'x'].size()) + " lines, cells ";
        EXPECT_NE(out.find(line), std::string::npos) << out;
    }
    EXPECT_NE(out.find("time step at least "), std::string::npos) << out;
}

// --- --print-mesh ---

std::string scratch(const std::string& name)
{
    // The running test's name is part of the path, so tests that use the same short file name do
    // not overwrite one another.
    return testing::TempDir() + "fdtdautomesh_" + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
           name;
}

std::string fileText(const std::string& path)
{
    // Read as raw bytes, since the datasets are compared bitwise. A file that cannot be opened
    // gives an empty string and no error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PrintMesh, WritesTheFrozenInputThatRunsToTheSameDatasetBitwise)
{
    // A tiny grid: a strip over a thin board in a box of walls and Mur faces.
    const std::string objects = "Dielectric 2.2 0.001\nCube 0,0,0 6e-3,4e-3,1.6e-3\n/\n"
                                "Metal 0 0 0\nPolygon 1.6e-3 2 1e-3,1e-3 6e-3,1e-3 6e-3,3e-3 1e-3,3e-3\n/\n"
                                "Electric 1 6 50 x 1e-3,2e-3,0 1e-3,2e-3,1.6e-3\n";
    const std::string head = "Freq 2 1e9 6e9 11\nBoundary 0 2 0 0 0 2\n";
    const std::string autoPath = scratch("auto.fdtd");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the program opens it.
    std::ofstream(autoPath, std::ios::binary)
        << "Sim 1 1e-3 4 " + scratch("auto.dat") + "\n" + head + "AutoMesh 8 1.5 0,0,0 6e-3,4e-3,4e-3\n" + objects;
    // Level 0 would normally print the mesher's report, as the test above shows. Asking for it
    // here proves that --print-mesh keeps it off standard output.
    MainRun printed = runMain({autoPath, "--print-mesh", "-v0"});
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(printed.out.find("AutoMesh"), std::string::npos) << printed.out;
    // rfind with position 0 can match at the start only, so this means "begins with". The limit
    // typed as 1e-3 comes back as 0.001.
    EXPECT_EQ(printed.out.rfind("Sim 1 0.001 4 ", 0), 0u) << printed.out; // the input alone on stdout
    ASSERT_NE(printed.out.find("\nxMesh "), std::string::npos);

    std::string frozenText = printed.out;
    const std::size_t dat = frozenText.find(scratch("auto.dat"));
    ASSERT_NE(dat, std::string::npos);
    // The frozen run needs a result file of its own; with the old name it would overwrite the
    // first dataset, and the comparison would be of one file with itself.
    frozenText.replace(dat, scratch("auto.dat").size(), scratch("frozen.dat"));
    const std::string frozenPath = scratch("frozen.fdtd");
    std::ofstream(frozenPath, std::ios::binary) << frozenText;

    // Both inputs are run in full, the first meshing itself and the second reading the printed
    // lines.
    ASSERT_EQ(runMain({autoPath}).status, 0);
    ASSERT_EQ(runMain({frozenPath}).status, 0);
    const std::string a = fileText(scratch("auto.dat")), b = fileText(scratch("frozen.dat"));
    // Two missing files would both read as empty and compare equal, so the size is checked first.
    EXPECT_GT(a.size(), 100u);
    EXPECT_TRUE(a == b) << "the datasets differ";
}

TEST(PrintMesh, ARefusedInputPrintsNothingAndGivesItsStatus)
{
    const std::string path = scratch("bad.fdtd");
    // A ratio of 1 is refused by the parser, so there is no mesh to print.
    std::ofstream(path, std::ios::binary) << kHead + "AutoMesh 20 1\n" + kObjects;
    MainRun r = runMain({path, "--print-mesh"});
    EXPECT_EQ(r.status, kBadAutoMesh);
    // Standard output must stay empty on a refusal, so that a script redirecting it into a file
    // does not take an error for an input.
    EXPECT_EQ(r.out, "");
}

} // namespace
