// Boundary element solver: the dense LU solver, the element integrals, the mesh,
// and solutions of cross sections with closed-form impedances.
#include <gtest/gtest.h>

#include <QFile>
#include <QPointF>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <random>
#include <vector>

#include "arbitraryline.h"
#include "crosssectionline.h"
#include "bemsolver.h"
#include "headlessrowview.h"

namespace {

constexpr double pi = 3.141592653589793;

std::vector<double> randomMatrix(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> a(size_t(n) * n);
    for (double &x : a)
        x = u(rng);
    for (int i = 0; i < n; ++i)
        a[size_t(i) * n + i] += 0.5 * n; // no pivoting needed
    return a;
}

// Textbook Doolittle elimination, the reference for the blocked factorization.
void referenceLU(std::vector<double> &a, int n)
{
    for (int j = 0; j < n; ++j)
        for (int i = j + 1; i < n; ++i) {
            const double l = a[size_t(i) * n + j] / a[size_t(j) * n + j];
            a[size_t(i) * n + j] = l;
            for (int c = j + 1; c < n; ++c)
                a[size_t(i) * n + c] -= l * a[size_t(j) * n + c];
        }
}

// Both factorizations (OpenBLAS blocks where built with it, and the own panel
// kernels) at several thread counts.
struct Factorization {
    const char *name;
    int (*factor)(double *, int, int);
    int threads;
};
const Factorization factorizations[] = {
    {"factorLU", bem::factorLU, 1},           {"factorLU", bem::factorLU, 4},
    {"factorLUPlain", bem::factorLUPlain, 1}, {"factorLUPlain", bem::factorLUPlain, 3},
    {"factorLUPlain", bem::factorLUPlain, 4},
};

TEST(DenseLU, BlockedFactorsMatchTheReference)
{
    // Sizes around the panel width, the kernel's row and column blocks and the blocks of 128.
    for (const Factorization &f : factorizations)
        for (int n : {1, 2, 5, 31, 32, 33, 64, 70, 97, 131, 300}) {
            SCOPED_TRACE(std::string(f.name) + " threads " + std::to_string(f.threads) + " n " + std::to_string(n));
            std::vector<double> a = randomMatrix(n, 7 + n), ref = a;
            ASSERT_EQ(f.factor(a.data(), n, f.threads), -1);
            referenceLU(ref, n);
            double worst = 0;
            for (size_t i = 0; i < a.size(); ++i)
                worst = std::max(worst, std::fabs(a[i] - ref[i]) / (1.0 + std::fabs(ref[i])));
            EXPECT_LT(worst, 1e-12);
        }
}

// The own kernels share the trailing update out by rows only: every thread count gives
// the same bits (a partition that split a kernel's row block, or a race, would not).
TEST(DenseLU, OwnKernelsGiveTheSameBitsAtEveryThreadCount)
{
    for (int n : {257, 600}) {
        SCOPED_TRACE(n);
        std::vector<double> one = randomMatrix(n, 3);
        const std::vector<double> original = one;
        ASSERT_EQ(bem::factorLUPlain(one.data(), n, 1), -1);
        for (int t : {2, 3, 4, 7}) {
            std::vector<double> many = original;
            ASSERT_EQ(bem::factorLUPlain(many.data(), n, t), -1);
            EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(double)), 0) << t;
        }
    }
}

TEST(DenseLU, SolveGivesTheSolutionOfTheOriginalSystem)
{
    for (const Factorization &f : factorizations)
        for (int n : {1, 3, 40, 150, 400}) {
            SCOPED_TRACE(std::string(f.name) + " threads " + std::to_string(f.threads) + " n " + std::to_string(n));
            const std::vector<double> a = randomMatrix(n, 99 + n);
            std::vector<double> x(n), b(n, 0.0);
            for (int i = 0; i < n; ++i)
                x[i] = std::sin(0.3 * i) + 0.1 * i;
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < n; ++k)
                    b[i] += a[size_t(i) * n + k] * x[k];
            std::vector<double> lu = a;
            ASSERT_EQ(f.factor(lu.data(), n, f.threads), -1);
            bem::solveLU(lu.data(), b.data(), n);
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(b[i], x[i], 1e-12 * (1 + std::fabs(x[i])));
        }
}

// A = L U with U's diagonal entry `zero` zero.
std::vector<double> matrixWithZeroPivot(int n, int zero)
{
    std::vector<double> l(size_t(n) * n, 0.0), u(size_t(n) * n, 0.0), m(size_t(n) * n, 0.0);
    for (int i = 0; i < n; ++i) {
        l[size_t(i) * n + i] = 1;
        u[size_t(i) * n + i] = i == zero ? 0.0 : 2.0 + i;
        for (int k = 0; k < i; ++k)
            l[size_t(i) * n + k] = 0.25 * ((i * 7 + k) % 5); // exact in binary, so the zero stays zero
        for (int k = i + 1; k < n; ++k)
            u[size_t(i) * n + k] = 0.5;
    }
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k)
            if (l[size_t(i) * n + k] != 0)
                for (int j = 0; j < n; ++j)
                    m[size_t(i) * n + j] += l[size_t(i) * n + k] * u[size_t(k) * n + j];
    return m;
}

TEST(DenseLU, ZeroOrNonFinitePivotIsReported)
{
    for (const Factorization &f : factorizations) {
        SCOPED_TRACE(std::string(f.name) + " threads " + std::to_string(f.threads));
        std::vector<double> a = randomMatrix(4, 1);
        a[0] = 0;
        EXPECT_EQ(f.factor(a.data(), 4, f.threads), 0);

        // Found in the second panel of 32, and in the second block of 128.
        std::vector<double> m = matrixWithZeroPivot(50, 40);
        EXPECT_EQ(f.factor(m.data(), 50, f.threads), 40);
        m = matrixWithZeroPivot(300, 200);
        EXPECT_EQ(f.factor(m.data(), 300, f.threads), 200);

        std::vector<double> b = randomMatrix(40, 2);
        b[size_t(5) * 40 + 3] = std::nan("");
        EXPECT_GE(f.factor(b.data(), 40, f.threads), 3);
    }
}

// Numerical quadrature of -(1/L) * integral of ln|x - P| and of the seen angle.
bem::ElementIntegrals quadrature(double px, double py, double ax, double ay, double bx, double by, double nx,
                                 double ny)
{
    const int steps = 20000;
    const double vx = bx - ax, vy = by - ay, len = std::hypot(vx, vy);
    double g = 0, h = 0;
    for (int s = 0; s < steps; ++s) {
        const double t = (s + 0.5) / steps;
        const double x = ax + t * vx - px, y = ay + t * vy - py;
        const double r2 = x * x + y * y;
        g += -0.5 * std::log(r2) / steps;
        h += (x * nx + y * ny) / r2 * len / steps; // d(ln r)/dn over the element
    }
    return {g, h};
}

TEST(ElementIntegrals, MatchQuadratureAndTheSelfTerms)
{
    CrossSectionPolygon block;
    // Row element 0 from (0,0) to (1,0); column elements in several positions.
    block.nodeX = {0, 1, 3, 3, 0.5, -2};
    block.nodeY = {0, 0, 0.5, 2.5, 3, 1};
    for (int k = 1; k < 5; ++k) {
        SCOPED_TRACE(k);
        const double ax = block.nodeX[k], ay = block.nodeY[k], bx = block.nodeX[k + 1], by = block.nodeY[k + 1];
        const double len = std::hypot(bx - ax, by - ay);
        // Normal on the right of the walking direction (outward for a counter-clockwise block).
        const double nx = (by - ay) / len, ny = -(bx - ax) / len;
        const bem::ElementIntegrals q = quadrature(0.5, 0, ax, ay, bx, by, nx, ny);
        const bem::ElementIntegrals e = bem::elementIntegrals(block, 0, k);
        EXPECT_NEAR(e.g, q.g, 1e-6);
        EXPECT_NEAR(e.h, q.h, 1e-6);
    }
    const bem::ElementIntegrals self = bem::elementIntegrals(block, 0, 0);
    EXPECT_DOUBLE_EQ(self.h, -pi);
    EXPECT_DOUBLE_EQ(self.g, 1 - std::log(0.5));

    // A constant potential without flux solves the problem: every row of H sums to zero
    // (the own element's -pi balances the rest of the closed boundary).
    CrossSectionPolygon square;
    square.nodeX = {0, 0.1, 1, 1.9, 2, 2, 2, 1, 0, 0, 0};
    square.nodeY = {0, 0, 0, 0, 0, 1, 2, 2, 2, 1, 0};
    for (int r = 0; r < 10; ++r) {
        double sum = 0;
        for (int k = 0; k < 10; ++k)
            sum += bem::elementIntegrals(square, r, k).h;
        EXPECT_NEAR(sum, 0, 1e-12) << r;
    }
    // The row-wise form used by the assembly gives the same bits.
    std::vector<double> scratch;
    std::vector<bem::ElementIntegrals> row(10);
    for (int r = 0; r < 10; ++r) {
        bem::rowIntegrals(square, r, scratch, row.data());
        for (int k = 0; k < 10; ++k) {
            const bem::ElementIntegrals e = bem::elementIntegrals(square, r, k);
            EXPECT_EQ(row[k].g, e.g) << r << " " << k;
            EXPECT_EQ(row[k].h, e.h) << r << " " << k;
        }
    }
}

struct Solver : ::testing::Test {
    HeadlessRowView view;
    ArbitraryLine line{&view};

    void SetUp() override { line.setupGui(); }

    // Parses, meshes and solves; returns the border value.
    double run(const QString &text)
    {
        const QString error = line.parseDefinition(text, false);
        EXPECT_EQ(error, QString());
        if (line.isDifferential)
            line.setupGui();
        line.buildMesh();
        EXPECT_EQ(line.calculationError, QString());
        const double border = line.solve();
        EXPECT_EQ(line.calculationError, QString());
        return border;
    }
};

TEST_F(Solver, DefaultMeshHasTheDocumentedElements)
{
    ASSERT_EQ(line.parseDefinition(ArbitraryLine::defaultDefinition(), false), QString());
    line.buildMesh();
    EXPECT_EQ(line.calculationError, QString());
    EXPECT_EQ(line.solver.unknownCount, 778);
    const CrossSectionPolygon &air = line.polygons[0], &strip = line.polygons[1], &sub = line.polygons[2];
    EXPECT_EQ(air.nodeX.size() - 1, 344);
    EXPECT_EQ(sub.nodeX.size() - 1, 434);
    EXPECT_TRUE(strip.nodeX.isEmpty());

    // The strip's end points were put into the bottom edge of the air and the top of the substrate.
    EXPECT_EQ(air.points, QPolygonF({QPointF(-10, 1), QPointF(0, 1), QPointF(1, 1), QPointF(11, 1), QPointF(11, 11),
                                     QPointF(-10, 11), QPointF(-10, 1)}));
    EXPECT_EQ(air.edgeType, QList<int>({2, -2, 2, -1, -1, -1}));
    EXPECT_EQ(sub.edgeType, QList<int>({-3, -1, 0, -2, 0, -1}));
    QList<int> airCounts, subCounts;
    for (int e = 0; e < air.edgeCount(); ++e)
        airCounts.append(air.elementCount(e));
    for (int e = 0; e < sub.edgeCount(); ++e)
        subCounts.append(sub.elementCount(e));
    EXPECT_EQ(airCounts, QList<int>({98, 12, 98, 34, 68, 34}));
    EXPECT_EQ(subCounts, QList<int>({202, 12, 98, 12, 98, 12}));

    // Corner elements are a tenth of the others; the interface nodes are shared, walked backwards.
    EXPECT_NEAR(air.nodeX[1] - air.nodeX[0], 0.1 * 10.0 / 96, 1e-12);
    const int a2 = air.edgeFirstNode[2], s2 = sub.edgeFirstNode[2];
    for (int m = 0; m <= 98; ++m) {
        EXPECT_EQ(sub.nodeX[s2 + m], air.nodeX[a2 + 98 - m]);
        EXPECT_EQ(sub.nodeY[s2 + m], air.nodeY[a2 + 98 - m]);
    }
    // Interface unknowns: each side points at the other's elements.
    EXPECT_EQ(air.edgeBlock[2], 344 + s2);
    EXPECT_EQ(sub.edgeBlock[2], a2);
    EXPECT_EQ(air.edgeBlock[3], air.edgeFirstNode[3]); // a border edge keeps its own
}

// The solver on its own: polygons and a setup in, a result out, the same bits as the line
// that holds one, again on a second solve, and no system memory kept in between.
TEST(BemSolver, PolygonsInResultOut)
{
    CrossSectionLine definition;
    ASSERT_EQ(definition.parseDefinition(CrossSectionLine::defaultDefinition(), false), QString());
    definition.rho = 1.72e-8;
    QList<CrossSectionPolygon> polygons = definition.polygons;
    bem::Solver solver;
    ASSERT_EQ(solver.buildMesh(polygons, definition.elementSize, definition.meshMinCount), QString());
    EXPECT_EQ(solver.unknownCount, 778);
    const bem::Setup setup = definition.solverSetup();
    const bem::Result first = solver.solve(polygons, setup, 2);
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_FALSE(solver.systemBuffer);
    const bem::Result again = solver.solve(polygons, setup, 2);
    EXPECT_EQ(again.z0, first.z0);
    EXPECT_EQ(again.epsEff, first.epsEff);
    EXPECT_EQ(again.lossFactorC, first.lossFactorC);

    definition.buildMesh();
    const bem::Result held = definition.solveSystem(2);
    EXPECT_EQ(held.z0, first.z0);
    EXPECT_EQ(held.lossFactorD, first.lossFactorD);

    // Without a mesh there is nothing to solve.
    bem::Solver empty;
    const bem::Result none = empty.solve(polygons, setup);
    EXPECT_FALSE(none.ok);
    EXPECT_FALSE(none.error.isEmpty());
}

TEST_F(Solver, ListOrderDoesNotChangeTheResult)
{
    const QString air = "air: 1 0 azure -10/1 11/1 11/11 -10/11\n", strip = "strip: signal 1e-8 red 0/1 1/1\n",
                  sub = "sub: 9.6 1e-3 gray -10/0 11/0 11/1 -10/1\n", gnd = "gnd: gnd 1e-8 orange -10/0 11/0\n";
    run("unit mm\n" + air + strip + sub + gnd);
    const double z0 = line.z0, eps = line.epsEff, ad = line.lossFactorD, ac = line.lossFactorC;
    for (const QString &order : {gnd + strip + sub + air, sub + air + gnd + strip, strip + air + gnd + sub}) {
        SCOPED_TRACE(order.toStdString());
        run("unit mm\n" + order);
        EXPECT_EQ(line.solver.unknownCount, 778);
        EXPECT_NEAR(line.z0, z0, 1e-9 * z0);
        EXPECT_NEAR(line.epsEff, eps, 1e-9 * eps);
        EXPECT_NEAR(line.lossFactorD, ad, 1e-9 * ad);
        EXPECT_NEAR(line.lossFactorC, ac, 1e-9 * ac);
    }
}

TEST_F(Solver, ThinStripBetweenTwoBlocksIsAConductorOnBothSides)
{
    const QString text = "unit mm\n"
                         "upper: 2.2 0 gray -10/1 10/1 10/2 -10/2\n"
                         "strip: signal 1.7e-8 red -0.8/1 0.8/1\n"
                         "lower: 2.2 0 gray -10/0 10/0 10/1 -10/1\n"
                         "top: gnd 1.7e-8 orange -10/2 10/2\n"
                         "bottom: gnd 1.7e-8 orange -10/0 10/0\n";
    run(text);
    EXPECT_TRUE(line.polygons[0].edgeType.contains(-2));
    EXPECT_TRUE(line.polygons[2].edgeType.contains(-2));
    EXPECT_TRUE(line.polygons[0].edgeType.contains(-3));
    EXPECT_TRUE(line.polygons[2].edgeType.contains(-3));
    // Homogeneous filling: the effective permittivity is the material's.
    EXPECT_NEAR(line.epsEff, 2.2, 1e-9);
    // Cohn's closed form for the zero-thickness centred strip, W/b = 0.8.
    const double k = 1 / std::cosh(pi * 1.6 / 4);
    const double kp = std::sqrt(1 - k * k);
    const double ratio = std::log(2 * (1 + std::sqrt(kp)) / (1 - std::sqrt(kp))) / pi; // K(k)/K'(k), k < 0.707
    const double z = 30 * pi / std::sqrt(2.2) / ratio;
    EXPECT_NEAR(line.z0, z, 0.01 * z);
}

TEST_F(Solver, MeshTooFineIsRefused)
{
    ASSERT_EQ(line.parseDefinition("mesh 10 1e-7\n" + ArbitraryLine::defaultDefinition(), false), QString());
    line.buildMesh();
    EXPECT_TRUE(line.calculationError.contains("40000")) << line.calculationError.toStdString();
    EXPECT_EQ(line.solver.unknownCount, 0);
}

TEST_F(Solver, ZeroElementSizeGivesEveryEdgeTheMinimumCount)
{
    for (const char *mesh : {"mesh 7\n", "mesh 7 0\n", "mesh 7 -0\n"}) {
        SCOPED_TRACE(mesh);
        ASSERT_EQ(line.parseDefinition(mesh + ArbitraryLine::defaultDefinition(), false), QString());
        line.buildMesh();
        EXPECT_EQ(line.calculationError, QString());
        EXPECT_EQ(line.solver.unknownCount, 2 * 6 * (7 + 2)); // six edges per block, plus the corner elements
    }
}

QString arc(double cx, double cy, double r, double a0, double a1, int n)
{
    QStringList pts;
    for (int k = 0; k <= n; ++k) {
        const double a = (a0 + (a1 - a0) * k / n) * pi / 180;
        pts << QString("%1/%2").arg(cx + r * std::cos(a), 0, 'g', 15).arg(cy + r * std::sin(a), 0, 'g', 15);
    }
    return pts.join(' ');
}

QString circle(double cx, double cy, double r, int n)
{
    QStringList pts = arc(cx, cy, r, 0, 360, n).split(' ');
    pts.removeLast();
    return pts.join(' ');
}

// A coaxial line of inner diameter d and outer D (mm) with a dielectric er,
// its circles drawn with m segments per half circle, in a 0.2 mm shield.
QString coaxDefinition(double d, double D, double er, int m)
{
    return QString("unit mm\nmesh 4 0.004\n"
                   "upper: %1 0 gray %2 %3\n"
                   "lower: %1 0 gray %4 %5\n"
                   "inner: signal 1.7e-8 red %6\n"
                   "shield: gnd 1.7e-8 orange %7 %8\n"
                   "shield2: gnd 1.7e-8 orange %9 %10\n")
        .arg(er)
        .arg(arc(0, 0, D / 2, 0, 180, m), arc(0, 0, d / 2, 180, 0, m))
        .arg(arc(0, 0, D / 2, 180, 360, m), arc(0, 0, d / 2, 360, 180, m))
        .arg(circle(0, 0, d / 2, 2 * m))
        .arg(arc(0, 0, D / 2 + 0.2, 0, 180, m), arc(0, 0, D / 2, 180, 0, m))
        .arg(arc(0, 0, D / 2 + 0.2, 180, 360, m), arc(0, 0, D / 2, 360, 180, m));
}

TEST_F(Solver, CoaxialLineDrawnAsPolygons)
{
    const double d = 1, D = 3.3, er = 2.1;
    const int m = 24; // segments per half circle
    const QString text = coaxDefinition(d, D, er, m);
    const double border = run(text);
    EXPECT_EQ(border, 0); // closed by metal: no free border
    const double z = 60 / std::sqrt(er) * std::log(D / d);
    EXPECT_NEAR(line.z0, z, 0.01 * z);
    EXPECT_NEAR(line.epsEff, er, 1e-9);
    EXPECT_NEAR(line.capacitance, 2 * pi * er / std::log(D / d), 0.01 * 2 * pi * er / std::log(D / d));
}

TEST_F(Solver, TwoWireLineWithoutGround)
{
    const double d = 1, D = 3, X = 30;
    const int m = 12;
    const QString upper = QString("%1/0 ").arg(-X) + arc(-D / 2, 0, d / 2, 180, 0, m) + " "
                          + arc(D / 2, 0, d / 2, 180, 0, m) + QString(" %1/0 %1/%1 %2/%1").arg(X).arg(-X);
    const QString lower = QString("%1/0 %1/%2 %3/%2 %3/0 ").arg(-X).arg(-X).arg(X)
                          + arc(D / 2, 0, d / 2, 0, -180, m) + " " + arc(-D / 2, 0, d / 2, 0, -180, m);
    const QString text = "unit mm\nmesh 4 0.004\nupper: 1 0 azure " + upper + "\nlower: 1 0 azure " + lower
                         + "\nw1: posSignal 1.7e-8 orange " + circle(-D / 2, 0, d / 2, 2 * m)
                         + "\nw2: negSignal 1.7e-8 orange " + circle(D / 2, 0, d / 2, 2 * m) + "\n";
    const double border = run(text);
    EXPECT_FALSE(line.isDifferential);
    EXPECT_LT(border, 0.18);
    // The impedance between the two wires (without the quarter it would be half of it).
    const double z = 120 * std::acosh(D / d);
    EXPECT_NEAR(line.z0, z, 0.01 * z);
    EXPECT_NEAR(line.epsEff, 1, 1e-9);
}

TEST_F(Solver, DefaultMicrostrip)
{
    const double border = run(ArbitraryLine::defaultDefinition());
    EXPECT_NEAR(line.z0, 50, 2);
    EXPECT_NEAR(line.epsEff, 6.5, 0.15);
    EXPECT_GT(border, 0);
    EXPECT_LT(border, 0.18);
    EXPECT_GT(line.lossFactorD, 0);
    EXPECT_GT(line.lossFactorC, 0);
    // The ground's resistivity is used, but the shared row is not overwritten.
    EXPECT_EQ(line.rho, 1e-8);
    EXPECT_EQ(view.parameters[rows::resistivity].text, "1.72e-8");
    EXPECT_FALSE(line.solver.systemBuffer); // the system memory is released
}

// An edge-coupled pair, or its left half with an electric (ground) or magnetic
// (free border) wall on the symmetry plane.
QString coupledPair(const char *half)
{
    const QString metal = "g: gnd 1.7e-8 orange %1/0 %2/0\n";
    if (QString(half) == "none")
        return "unit mm\n"
               "air: 1 0 azure -8/0.5 8/0.5 8/8 -8/8\n"
               "p: posSignal 1.7e-8 red -0.95/0.5 -0.15/0.5\n"
               "n: negSignal 1.7e-8 red 0.15/0.5 0.95/0.5\n"
               "sub: 4.4 0.02 gray -8/0 8/0 8/0.5 -8/0.5\n"
               + metal.arg(-8).arg(8);
    QString text = "unit mm\n"
                   "air: 1 0 azure -8/0.5 0/0.5 0/8 -8/8\n"
                   "p: signal 1.7e-8 red -0.95/0.5 -0.15/0.5\n"
                   "sub: 4.4 0.02 gray -8/0 0/0 0/0.5 -8/0.5\n"
                   + metal.arg(-8).arg(0);
    if (QString(half) == "electric")
        text += "wall: gnd 1.7e-8 orange 0/0 0/8\n";
    return text;
}

TEST_F(Solver, DifferentialPairEvenAndOddModes)
{
    run(coupledPair("electric"));
    const double zOddHalf = line.z0, epsOddHalf = line.epsEff;
    run(coupledPair("magnetic"));
    const double zEvenHalf = line.z0, epsEvenHalf = line.epsEff;

    run(coupledPair("none"));
    ASSERT_TRUE(line.isDifferential);
    EXPECT_NEAR(line.zOdd, zOddHalf, 0.01 * zOddHalf);
    EXPECT_NEAR(line.zEven, zEvenHalf, 0.01 * zEvenHalf);
    EXPECT_NEAR(line.epsEffOdd, epsOddHalf, 0.01 * epsOddHalf);
    EXPECT_NEAR(line.epsEffEven, epsEvenHalf, 0.01 * epsEvenHalf);
    EXPECT_GT(line.zEven, line.zOdd * 1.2);
    EXPECT_GT(line.epsEffEven, line.epsEffOdd);
    EXPECT_GT(line.lossFactorDEven, 0);
    EXPECT_GT(line.lossFactorCEven, 0);
    EXPECT_DOUBLE_EQ(line.zOdd, 2 * line.z0);
}

// ---- Conductor loss ---------------------------------------------------------------

QString pt(double x, double y) { return QString("%1/%2").arg(x, 0, 'g', 15).arg(y, 0, 'g', 15); }

// Abscissae from x0 towards x1 (exclusive), first step h0 growing by 1.4: fine at the
// conductor edges, where the charge crowds. The same count for nearby geometries, so
// that "mesh N 0" (every edge N elements) gives the same mesh topology.
std::vector<double> graded(double x0, double x1, double h0, int count)
{
    std::vector<double> xs;
    const double dir = x1 > x0 ? 1 : -1, span = std::fabs(x1 - x0);
    double sum = 0, h = h0;
    std::vector<double> steps;
    for (int k = 0; k < count; ++k, h *= 1.4)
        steps.push_back(h), sum += h;
    double at = 0;
    for (int k = 0; k + 1 < count; ++k) {
        at += steps[size_t(k)] * span / sum;
        xs.push_back(x0 + dir * at);
    }
    return xs;
}

// A horizontal polyline from xa to xb, graded towards the features (conductor edges)
// on it and at its ends.
std::vector<QPointF> line(double xa, double xb, double y, const std::vector<double> &features, double h0)
{
    auto isFeature = [&](double x) {
        return std::any_of(features.begin(), features.end(), [&](double f) { return std::fabs(f - x) < 1e-12; });
    };
    std::vector<double> cuts = {xa};
    for (double f : features)
        if ((f - xa) * (xb - f) > 1e-24)
            cuts.push_back(f);
    cuts.push_back(xb);
    std::sort(cuts.begin(), cuts.end(), [&](double a, double b) { return (a - b) * (xb - xa) < 0; });
    std::vector<QPointF> p;
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double a = cuts[i], b = cuts[i + 1], mid = 0.5 * (a + b);
        p.emplace_back(a, y);
        std::vector<double> xs;
        if (isFeature(a) && isFeature(b)) {
            xs = graded(a, mid, h0, 6);
            xs.push_back(mid);
            const std::vector<double> back = graded(b, mid, h0, 6);
            xs.insert(xs.end(), back.rbegin(), back.rend());
        } else if (isFeature(a)) {
            xs = graded(a, b, h0, 10);
        } else if (isFeature(b)) {
            const std::vector<double> back = graded(b, a, h0, 10);
            xs.assign(back.rbegin(), back.rend());
        }
        for (double x : xs)
            p.emplace_back(x, y);
    }
    p.emplace_back(xb, y);
    return p;
}

// Joins pieces of a boundary (dropping repeated points) into definition text.
QString polygon(std::initializer_list<std::vector<QPointF>> pieces)
{
    std::vector<QPointF> all;
    for (const auto &piece : pieces)
        for (const QPointF &q : piece)
            if (all.empty() || std::hypot(all.back().x() - q.x(), all.back().y() - q.y()) > 1e-12)
                all.push_back(q);
    QStringList p;
    for (const QPointF &q : all)
        p << pt(q.x(), q.y());
    return p.join(' ');
}

std::vector<QPointF> at(double x, double y) { return {QPointF(x, y)}; }

// Microstrip: strip W x T on a substrate H (permittivity er) over ground, unit mm,
// every edge `count` elements.
QString microstrip(double W, double H, double T, double er, int count)
{
    const double X = 8 * H + W, top = H + 8 * H, h0 = T / 2, w = W / 2;
    const std::vector<double> f = {-w, w};
    const QString sub = polygon({line(-X, X, 0, f, h0), line(X, -X, H, f, h0)});
    const QString air = polygon({line(-X, -w, H, f, h0), line(-w, w, H + T, f, h0), line(w, X, H, f, h0),
                                 at(X, top), at(-X, top)});
    return QString("unit mm\nmesh %1 0\n").arg(count) + "air: 1 0 azure " + air + "\n" + "strip: signal 1.7e-8 red "
           + polygon({at(-w, H), at(-w, H + T), at(w, H + T), at(w, H), at(-w, H)}) + "\n"
           + QString("sub: %1 0.002 gray ").arg(er) + sub + "\n" + "gnd: gnd 1.7e-8 orange " + pt(-X, 0) + " "
           + pt(X, 0) + "\n";
}

// The same microstrip without dielectric, every conductor wall receded by d into its
// metal (d < 0: advanced): the strip narrower and thinner, the ground lower. The air is
// split at the strip's mid-height so that the strip may leave the old substrate level.
QString recededMicrostrip(double W, double H, double T, double d, int count)
{
    const double X = 8 * H + W, top = H + 8 * H, h0 = T / 2;
    const double w = W / 2 - d, yb = H + d, yt = H + T - d, yc = H + T / 2, yg = -d;
    const std::vector<double> f = {-w, w};
    const QString lower = polygon({line(-X, X, yg, f, h0), line(X, w, yc, f, h0), line(w, -w, yb, f, h0),
                                   line(-w, -X, yc, f, h0)});
    const QString upper = polygon({line(-X, -w, yc, f, h0), line(-w, w, yt, f, h0), line(w, X, yc, f, h0),
                                   at(X, top), at(-X, top)});
    return QString("unit mm\nmesh %1 0\n").arg(count) + "upper: 1 0 azure " + upper + "\n"
           + "strip: signal 1.7e-8 red " + polygon({at(-w, yb), at(-w, yt), at(w, yt), at(w, yb), at(-w, yb)}) + "\n"
           + "lower: 1 0 azure " + lower + "\n" + "gnd: gnd 1.7e-8 orange " + pt(-X, yg) + " " + pt(X, yg) + "\n";
}

struct Loss : Solver {
    // R' / Rs [1/m] of the single line: alpha_c = Rs * lossFactorC / Z0 = R' / (2 Z0)
    // (lossFactorC holds the square root of the resistivity).
    double resistanceFactor() const { return 2 * line.lossFactorC / std::sqrt(line.rho); }
};

// The conductor current follows the charge of the line without dielectrics: R' does not
// depend on the substrate, for a single line and for both modes of a pair.
TEST_F(Loss, SeriesResistanceDoesNotDependOnTheDielectric)
{
    std::vector<double> single, even, odd;
    for (double er : {1.0, 3.66, 10.0}) {
        SCOPED_TRACE(er);
        run(microstrip(1.1, 0.508, 0.035, er, 4));
        single.push_back(resistanceFactor());
        QString pair = coupledPair("none");
        pair.replace("sub: 4.4", QString("sub: %1").arg(er));
        run(pair);
        ASSERT_TRUE(line.isDifferential);
        even.push_back(line.lossFactorCEven);
        odd.push_back(line.lossFactorC);
    }
    for (const std::vector<double> *v : {&single, &even, &odd})
        for (double x : *v) {
            EXPECT_GT(x, 0);
            EXPECT_NEAR(x, v->front(), 1e-9 * v->front());
        }
}

// Coaxial line: R' = Rs / (2 pi) (1/a + 1/b), independent of the filling.
TEST_F(Loss, CoaxialLineMatchesTheExactResistance)
{
    const double d = 1, D = 3.3;
    const int m = 48;
    for (double er : {1.0, 2.1}) {
        const QString text = coaxDefinition(d, D, er, m);
        run(text);
        const double exact = (2 / d + 2 / D) / (2 * pi) * 1e3; // per metre
        EXPECT_NEAR(resistanceFactor(), exact, 0.01 * exact) << er;
    }
}

// Refining the mesh, the loss of a strip of finite thickness settles: each refinement
// changes it less than the one before, and the last by less than 0.5 %.
TEST_F(Loss, ConvergesUnderMeshRefinement)
{
    std::vector<double> r;
    for (int count : {4, 8, 16}) {
        run(microstrip(1.1, 0.508, 0.035, 3.66, count));
        r.push_back(resistanceFactor());
    }
    // The charge at the strip's right-angled corners goes as r^(-1/3): the error of the loss
    // integral shrinks as h^(1/3), by 0.79 per halving.
    const double d1 = std::fabs(r[1] - r[0]), d2 = std::fabs(r[2] - r[1]);
    EXPECT_LT(d2, 0.85 * d1) << r[0] << " " << r[1] << " " << r[2];
    EXPECT_LT(d2, 0.005 * r[2]);
}

// Wheeler's incremental inductance rule, R' = Rs / mu0 * dL/dn: the external inductance
// of the air-filled line as every conductor wall recedes by dn, from the solver's own
// impedances, against the loss the solver gets from the charge.
TEST_F(Loss, MicrostripMatchesTheIncrementalInductance)
{
    const double W = 1.1, H = 0.508, T = 0.035, dn = 0.002; // mm
    auto inductance = [&](double d) {
        run(recededMicrostrip(W, H, T, d, 4));
        EXPECT_NEAR(line.epsEff, 1, 1e-9);
        return line.z0 / 299792458.0;
    };
    run(recededMicrostrip(W, H, T, 0, 4));
    const double fromCharge = resistanceFactor();
    const double wheeler = (inductance(dn) - inductance(-dn)) / (2 * dn * 1e-3) / 1.2566370614e-6;
    EXPECT_NEAR(fromCharge, wheeler, 0.01 * wheeler);
    // The microstrip on its substrate, meshed a little differently, has the same loss.
    run(microstrip(W, H, T, 3.66, 4));
    EXPECT_NEAR(resistanceFactor(), fromCharge, 0.015 * fromCharge);
}

// Modes of a pair: the even mode equals half the pair with a magnetic wall; the odd mode
// of a pair far above its ground equals the two-wire line between the same conductors.
TEST_F(Loss, ModesOfAPairCarryTheLineCurrentOfOneConductor)
{
    const double d = 1, D = 3, X = 30;
    const int m = 12;
    {
        // Two wires at the height h over ground: the pair, and its left half.
        const double h = 1.5;
        const QString gnd = QString("g: gnd 1.7e-8 orange %1/%2 %3/%2\n");
        const QString pair = QString("unit mm\nmesh 4 0.004\nupper: 1 0 azure %1/0 ").arg(-X)
                             + arc(-D / 2, 0, d / 2, 180, 0, m) + " " + arc(D / 2, 0, d / 2, 180, 0, m)
                             + QString(" %1/0 %1/%1 %2/%1\n").arg(X).arg(-X)
                             + QString("lower: 1 0 azure %1/0 %1/%2 %3/%2 %3/0 ").arg(-X).arg(-h).arg(X)
                             + arc(D / 2, 0, d / 2, 0, -180, m) + " " + arc(-D / 2, 0, d / 2, 0, -180, m) + "\n"
                             + "w1: posSignal 1.7e-8 red " + circle(-D / 2, 0, d / 2, 2 * m) + "\n"
                             + "w2: negSignal 1.7e-8 red " + circle(D / 2, 0, d / 2, 2 * m) + "\n"
                             + gnd.arg(-X).arg(-h).arg(X);
        const QString half = QString("unit mm\nmesh 4 0.004\nupper: 1 0 azure %1/0 ").arg(-X)
                             + arc(-D / 2, 0, d / 2, 180, 0, m) + QString(" 0/0 0/%1 %2/%1\n").arg(X).arg(-X)
                             + QString("lower: 1 0 azure %1/0 %1/%2 0/%2 0/0 ").arg(-X).arg(-h)
                             + arc(-D / 2, 0, d / 2, 0, -180, m) + "\n"
                             + "w1: signal 1.7e-8 red " + circle(-D / 2, 0, d / 2, 2 * m) + "\n"
                             + gnd.arg(-X).arg(-h).arg(0);
        run(half);
        const double evenHalf = line.lossFactorC / line.z0;
        run(pair);
        ASSERT_TRUE(line.isDifferential);
        EXPECT_NEAR(line.lossFactorCEven / line.zEven, evenHalf, 0.01 * evenHalf);
    }
    const QString upper = QString("%1/0 ").arg(-X) + arc(-D / 2, 0, d / 2, 180, 0, m) + " "
                          + arc(D / 2, 0, d / 2, 180, 0, m) + QString(" %1/0 %1/%1 %2/%1").arg(X).arg(-X);
    const QString lower = QString("%1/0 %1/%2 %3/%2 %3/0 ").arg(-X).arg(-X).arg(X)
                          + arc(D / 2, 0, d / 2, 0, -180, m) + " " + arc(-D / 2, 0, d / 2, 0, -180, m);
    const QString wires = "unit mm\nmesh 4 0.004\nupper: 1 0 azure " + upper + "\nlower: 1 0 azure " + lower
                          + "\nw1: posSignal 1.7e-8 orange " + circle(-D / 2, 0, d / 2, 2 * m)
                          + "\nw2: negSignal 1.7e-8 orange " + circle(D / 2, 0, d / 2, 2 * m) + "\n";
    run(wires);
    ASSERT_FALSE(line.isDifferential);
    const double twoWire = line.lossFactorC / line.z0; // alpha_c / Rs
    run(wires + QString("far: gnd 1.7e-8 orange %1/%1 %2/%1\n").arg(-X).arg(X));
    ASSERT_TRUE(line.isDifferential);
    EXPECT_NEAR(line.lossFactorC / line.zOdd, twoWire, 0.02 * twoWire);
}

// Dielectric loss from the filling: alpha_d / f = pi / c0 * eps_r tan(delta) * d(eps_eff)/d(eps_r)
// / sqrt(eps_eff), the derivative from two solves of the microstrip; and a two-wire line in one
// lossy medium, alpha_d / f = pi sqrt(eps_r) tan(delta) / c0 (the sums of both wires over 2 V).
TEST_F(Loss, DielectricLossFollowsTheFilling)
{
    const double er = 3.66, de = 1e-4, tanD = 0.002, c0 = 299792458.0; // microstrip() uses tan(delta) 0.002
    run(microstrip(1.1, 0.508, 0.035, er + de, 4));
    const double up = line.epsEff;
    run(microstrip(1.1, 0.508, 0.035, er - de, 4));
    const double down = line.epsEff;
    run(microstrip(1.1, 0.508, 0.035, er, 4));
    const double filling = (up - down) / (2 * de);
    EXPECT_GT(filling, 0.5);
    EXPECT_LT(filling, 1);
    const double expected = pi / c0 * er * tanD * filling / std::sqrt(line.epsEff);
    EXPECT_NEAR(line.lossFactorD, expected, 1e-4 * expected);

    const double d = 1, D = 3, X = 30, e2 = 2.5, t2 = 0.01;
    const int m = 12;
    const QString upper = QString("%1/0 ").arg(-X) + arc(-D / 2, 0, d / 2, 180, 0, m) + " "
                          + arc(D / 2, 0, d / 2, 180, 0, m) + QString(" %1/0 %1/%1 %2/%1").arg(X).arg(-X);
    const QString lower = QString("%1/0 %1/%2 %3/%2 %3/0 ").arg(-X).arg(-X).arg(X)
                          + arc(D / 2, 0, d / 2, 0, -180, m) + " " + arc(-D / 2, 0, d / 2, 0, -180, m);
    const QString medium = QString(": %1 %2 azure ").arg(e2).arg(t2);
    run("unit mm\nmesh 4 0.004\nupper" + medium + upper + "\nlower" + medium + lower
        + "\nw1: posSignal 1.7e-8 orange " + circle(-D / 2, 0, d / 2, 2 * m) + "\nw2: negSignal 1.7e-8 orange "
        + circle(D / 2, 0, d / 2, 2 * m) + "\n");
    ASSERT_FALSE(line.isDifferential);
    const double homogeneous = pi * std::sqrt(e2) * t2 / c0;
    EXPECT_NEAR(line.lossFactorD, homogeneous, 1e-6 * homogeneous);
}

} // namespace

// Every shipped example: the solve as it runs (OpenBLAS blocks where built with it, several
// threads, assembly shared out) against one thread of the plain panel elimination.
TEST(SolverExamples, ShippedExamplesAgreeWithPlainElimination)
{
    QFile file(QString(LINECALC_SOURCE_DIR) + "/crosssection/transmissionlines.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList examples = QString::fromUtf8(file.readAll()).split("\n\n").mid(1);
    ASSERT_GE(examples.size(), 5);
    for (const QString &text : examples) {
        SCOPED_TRACE(text.section('\n', 0, 0).toStdString());
        HeadlessRowView view;
        ArbitraryLine line(&view);
        line.setupGui();
        line.calculate();
        ASSERT_EQ(line.parseDefinition(text, false), QString());
        line.buildMesh();
        const bem::Result r = line.solveSystem(4);
        ASSERT_TRUE(r.ok) << r.error.toStdString();

        const int n = line.solver.unknownCount;
        double d, p;
        ASSERT_TRUE(line.solver.assembleSystem(line.polygons, 1));
        ASSERT_EQ(bem::factorLUPlain(line.solver.matrixA(), n, 1), -1);
        bem::solveLU(line.solver.matrixA(), line.solver.rightHandSide(0), n);
        double s0 = line.solver.energySums(line.polygons, line.solver.rightHandSide(0), false, line.rho, d, p);
        ASSERT_EQ(bem::factorLUPlain(line.solver.matrixB(), n, 1), -1);
        bem::solveLU(line.solver.matrixB(), line.solver.rightHandSide(1), n);
        double c1 = line.solver.energySums(line.polygons, line.solver.rightHandSide(1), false, line.rho, d, p);
        if (!line.hasGround) {
            s0 *= 0.25;
            c1 *= 0.25;
        }
        EXPECT_LT(std::fabs(r.epsEff / (c1 / s0) - 1), 1e-10);
        EXPECT_LT(std::fabs(r.z0 * std::sqrt(s0 * c1) * 0.0026544187292520845 - 1), 1e-10);
        line.solver.systemBuffer.reset();
    }
}
