// The line ports of stripline, coplanar waveguide (with and without
// backside metal) and coax: their lines read and written, the geometry
// each refuses, and short uniform lines of each in a homogeneous medium,
// where the mode is TEM and beta is known exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <string>

#include "dataset.h"
#include "dataset_entries.h"
#include "engine_fixture.h"
#include "exitcodes.h"
#include "parser.h"
#include "setup_support.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kC0 = 299792458.0;
constexpr double kEpsR = 2.0;

// K(k) by the arithmetic-geometric mean.
double ellipticK(double k)
{
    double a = 1, b = std::sqrt(1 - k * k);
    for (int i = 0; i < 30; ++i) {
        const double m = (a + b) / 2;
        b = std::sqrt(a * b);
        a = m;
    }
    return kPi / (2 * a);
}

std::string xLines()
{
    std::string x;
    char buf[32];
    for (int i = 0; i <= 48; ++i) {
        std::snprintf(buf, sizeof buf, "%s%.17g", i ? "," : "", i * 0.5e-3);
        x += buf;
    }
    return x;
}

// Lines of a cross section along x from 0 to 24 mm, fed at x = 2 and 22 mm,
// everything in eps_r 2.
struct Kind {
    const char* name;
    const char* boundary;
    const char* y;
    const char* z;
    const char* metal;
    const char* port1;
    const char* port2;
};

// Stripline: the grounds at z = 0 and 2 mm, a 1.6 mm strip half-way.
const Kind kStripline = {
    "stripline", "3 3 3 3 0 0",
    "-0.005,-0.004,-0.003,-0.0024,-0.002,-0.0016,-0.0014,-0.0012,-0.001,-0.0008,-0.0006,-0.0004,-0.0002,0,0.0002,"
    "0.0004,0.0006,0.0008,0.001,0.0012,0.0014,0.0016,0.002,0.0024,0.003,0.004,0.005",
    "0,0.00025,0.0005,0.00075,0.001,0.00125,0.0015,0.00175,0.002", "Polygon 1e-3 2 2e-3,-0.8e-3 22e-3,-0.8e-3 22e-3,0.8e-3 2e-3,0.8e-3\n",
    "LinePort 1 stripline +x +z 50 2e-3,-0.8e-3,0 2e-3,0.8e-3,2e-3 6e-3 1.5e-3 6e-3\n",
    "LinePort 2 stripline -x -z 50 22e-3,-0.8e-3,0 22e-3,0.8e-3,2e-3 6e-3 1.5e-3 6e-3\n"};

// Coplanar sheets on z = 0: a 1 mm strip, 0.5 mm slots, grounds to 4 mm.
const char kCpwY[] = "-0.006,-0.005,-0.004,-0.003,-0.0025,-0.002,-0.00175,-0.0015,-0.00125,-0.001,-0.00075,-0.0005,"
                     "-0.00025,0,0.00025,0.0005,0.00075,0.001,0.00125,0.0015,0.00175,0.002,0.0025,0.003,0.004,0.005,"
                     "0.006";
const char kCpwMetal[] = "Polygon 0 2 2e-3,-0.5e-3 22e-3,-0.5e-3 22e-3,0.5e-3 2e-3,0.5e-3\n"
                         "Polygon 0 2 0,1e-3 24e-3,1e-3 24e-3,4e-3 0,4e-3\n"
                         "Polygon 0 2 0,-1e-3 24e-3,-1e-3 24e-3,-4e-3 0,-4e-3\n";
const Kind kCpw = {"cpw", "3 3 3 3 3 3", kCpwY,
                   "-0.004,-0.0025,-0.0015,-0.001,-0.0005,-0.00025,0,0.00025,0.0005,0.001,0.0015,0.0025,0.004",
                   kCpwMetal, "LinePort 1 cpw +x +y 50 2e-3,-1e-3,0 2e-3,1e-3,0 6e-3 1.5e-3 6e-3 0.5e-3\n",
                   "LinePort 2 cpw -x -y 50 22e-3,-1e-3,0 22e-3,1e-3,0 6e-3 1.5e-3 6e-3 0.5e-3\n"};

// The same over backside metal at z = -0.5 mm, with walls to it at
// |y| = 1.5 mm (a via row) so that no wave runs under the side grounds.
const std::string kCpwgMetal = std::string(kCpwMetal) + "Cube 0,1.5e-3,-0.5e-3 24e-3,1.75e-3,0\n"
                                                        "Cube 0,-1.5e-3,-0.5e-3 24e-3,-1.75e-3,0\n";
const Kind kCpwg = {"cpwg", "3 3 3 3 0 3", kCpwY, "-0.0005,-0.00025,0,0.00025,0.0005,0.001,0.0015,0.0025,0.004",
                    kCpwgMetal.c_str(), "LinePort 1 cpwg +x +y 50 2e-3,-1e-3,0 2e-3,1e-3,0 6e-3 1.5e-3 6e-3 0.5e-3\n",
                    "LinePort 2 cpwg -x +y 50 22e-3,-1e-3,0 22e-3,1e-3,0 6e-3 1.5e-3 6e-3 0.5e-3\n"};

// Square coax: the outer conductor the walls at +-1.75 mm, a 1 mm inner.
const char kCoaxT[] = "-0.00175,-0.0015,-0.00125,-0.001,-0.00075,-0.0005,-0.00025,0,0.00025,0.0005,0.00075,0.001,"
                      "0.00125,0.0015,0.00175";
const Kind kCoax = {"coax", "3 3 0 0 0 0", kCoaxT, kCoaxT, "Cube 2e-3,-0.5e-3,-0.5e-3 22e-3,0.5e-3,0.5e-3\n",
                    "LinePort 1 coax +x +z 50 2e-3,-0.5e-3,-0.5e-3 2e-3,0.5e-3,0.5e-3 6e-3 1.5e-3 6e-3 1.25e-3\n",
                    "LinePort 2 coax -x +y 50 22e-3,-0.5e-3,-0.5e-3 22e-3,0.5e-3,0.5e-3 6e-3 1.5e-3 6e-3 1.25e-3\n"};

std::string lineInput(const Kind& k, const std::string& port1, const std::string& port2)
{
    return std::string("Sim 0 1e-7 4 line.dat\nFreq 2 1e9 10e9 4\nBoundary ") + k.boundary + "\nxMesh " + xLines() +
           "\nyMesh " + k.y + "\nzMesh " + k.z + "\nDielectric 2 0\nCube -1,-1,-1 1,1,1\n/\nMetal 0 0 0\n" + k.metal +
           "/\n" + port1 + port2;
}

std::string lineInput(const Kind& k) { return lineInput(k, k.port1, k.port2); }

int parseStatus(const std::string& text, std::string* err)
{
    Model m;
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    testing::internal::CaptureStderr();
    const int code = parse(m, buffer.data());
    *err = testing::internal::GetCapturedStderr();
    return code;
}

TEST(LinePortKindInput, WrittenLinesParseToTheSameModel)
{
    for (const Kind* k : {&kStripline, &kCpw, &kCpwg, &kCoax}) {
        const std::string text = lineInput(*k);
        Model m;
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back(0);
        ASSERT_EQ(parse(m, buffer.data()), 0) << k->name;
        const auto& l = std::get<LinePortLine>(m.items.back());
        EXPECT_EQ(l.kind, k->name);
        EXPECT_EQ(l.gap.has_value(), k != &kStripline) << k->name;
        const std::string written = writeInput(m);
        Model again;
        std::vector<char> second(written.begin(), written.end());
        second.push_back(0);
        ASSERT_EQ(parse(again, second.data()), 0) << written;
        EXPECT_EQ(again, m) << written;
    }
    // The slot width is the last value of the line.
    Model m;
    std::string text = lineInput(kCoax);
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    ASSERT_EQ(parse(m, buffer.data()), 0);
    EXPECT_NE(writeInput(m).find("LinePort 1 coax +x +z 50 0.002,-5e-04,-5e-04 0.002,5e-04,5e-04 0.006 0.0015 0.006 "
                                 "0.00125\n"),
              std::string::npos)
        << writeInput(m);
}

TEST(LinePortKindInput, MalformedCrossSectionsAreRefused)
{
    struct Case {
        const Kind* kind;
        const char* from;
        const char* to;
        const char* says;
    } cases[] = {
        {&kStripline, "stripline", "slotline", "the line kind is \"slotline\""},
        {&kStripline, "0.8e-3,2e-3 6e-3", "0.8e-3,0 6e-3", "the feed box is flat across the line (expected a box "
                                                              "from one ground to the other"},
        {&kStripline, "6e-3 1.5e-3 6e-3", "6e-3 x 6e-3 1e-3",
         "SHIFT is \"6e-3\" (expected the reference plane's distance from the feed, 0 or more, at the end"},
        {&kCpw, "6e-3 1.5e-3 6e-3 0.5e-3", "6e-3 1.5e-3 6e-3", "SHIFT is \"6e-3\" (expected the reference plane's distance "
                                                      "from the feed, 0 or more, then GAP"},
        {&kCpw, "6e-3 0.5e-3", "6e-3 0", "GAP is \"0\""},
        {&kCpw, "6e-3 0.5e-3", "6e-3 1e-3", "the two slots of GAP fill the feed box"},
        {&kCpw, "-1e-3,0 22e-3", "1e-3,0 22e-3", "the feed box is flat across the line"},
        {&kCpwg, "6e-3 0.5e-3", "6e-3 -0.5e-3", "GAP is \"-0.5e-3\""},
        {&kCoax, "-0.5e-3,-0.5e-3 22e-3,0.5e-3,0.5e-3", "-0.5e-3,-0.5e-3 22e-3,0.5e-3,-0.5e-3",
         "the feed box is flat across the line (expected the inner conductor's cross section"},
        {&kCoax, "6e-3 1.25e-3", "6e-3 x", "GAP is \"x\""},
    };
    for (const Case& c : cases) {
        std::string err;
        const std::string text = lineInput(*c.kind, c.kind->port1, replaced(c.kind->port2, c.from, c.to));
        EXPECT_EQ(parseStatus(text, &err), kBadLinePort) << c.kind->name << ": " << c.to;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

TEST(LinePortKindPlace, ConductorsCloserThanACellAreRefused)
{
    struct Case {
        const Kind* kind;
        const char* from;
        const char* to;
        const char* says;
    } cases[] = {
        // A box one cell tall: the strip would lie on a ground.
        {&kStripline, "0.8e-3,2e-3 6e-3", "0.8e-3,0.25e-3 6e-3", "strip lies less than one cell from a ground"},
        {&kCpw, "6e-3 0.5e-3", "6e-3 0.1e-3", "slots are narrower than one cell"},
        {&kCpw, "6e-3 0.5e-3", "6e-3 0.9e-3", "centre strip is narrower than one cell"},
        {&kCoax, "6e-3 1.25e-3", "6e-3 0.1e-3", "gap is narrower than one cell"},
        {&kCoax, "6e-3 1.25e-3", "6e-3 2e-3", "outer conductor lies outside the grid"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        Parsed p = parseText(lineInput(*c.kind, c.kind->port1, replaced(c.kind->port2, c.from, c.to)));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(p.code, kBadLinePortPlace) << c.kind->name << ": " << c.says;
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
}

class LinePortKindRun : public ScratchFolder {};

// Both ports measure the same TEM line: beta = omega sqrt(eps_r) / c, Z0
// near the known value of the cross section (the grid's line differs by a
// few per cent at these few cells), S21 the line's own between the planes
// 8 mm apart, and no sign of a second mode at the probes.
void expectLine(const Kind& k, double z0Known, double z0Tolerance)
{
    std::ofstream("line.fdtd") << lineInput(k);
    const MainRun r = runMain({"line.fdtd", "-t2", "-v0", "-a"});
    ASSERT_EQ(r.status, 0) << k.name << r.err;
    EXPECT_EQ(r.err.find("WARNING: Line port"), std::string::npos) << k.name << r.err;
    const Entries d = readDataset("line.dat");
    const auto& f = d.values.at("frequency");
    const double L = 8e-3;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const double fk = f[i].real(), beta = 2 * kPi * fk * std::sqrt(kEpsR) / kC0;
        for (const char* p : {"1", "2"}) {
            const std::complex<double> g = d.values.at(std::string("gamma_") + p)[i];
            const std::complex<double> z0 = d.values.at(std::string("Z0_") + p)[i];
            EXPECT_NEAR(g.imag() / beta, 1.0, 0.01) << k.name << " " << fk << " port " << p;
            EXPECT_LT(std::fabs(g.real()) * L, 0.005) << k.name << " " << fk << " port " << p;
            EXPECT_NEAR(z0.real() / z0Known, 1.0, z0Tolerance) << k.name << " " << fk << " port " << p;
            EXPECT_LT(std::fabs(z0.imag()), 0.02 * z0.real()) << k.name << " " << fk << " port " << p;
        }
        EXPECT_NEAR(std::abs(d.values.at("Z0_1")[i]) / std::abs(d.values.at("Z0_2")[i]), 1.0, 0.02)
            << k.name << " " << fk;
        const std::complex<double> s21 = d.values.at("S21")[i], s12 = d.values.at("S12")[i];
        const double z = std::abs(d.values.at("Z0_1")[i]), rho = std::fabs((z - 50) / (z + 50));
        // Between 50 ohm planes on a line of Z0 near 50 ohm: |S21| at
        // least that of the two mismatches, the phase that of the line.
        EXPECT_GT(std::abs(s21), 1 - 2 * rho * rho - 0.01) << k.name << " " << fk;
        EXPECT_LT(std::abs(s21 - s12), 1e-3) << k.name << " " << fk;
        const double through = std::arg(s21 * std::polar(1.0, beta * L)) * 180 / kPi;
        EXPECT_LT(std::fabs(through), 2 + 2 * rho * 180 / kPi) << k.name << " " << fk;
    }
}

TEST_F(LinePortKindRun, StriplineMatchesTheClosedForm)
{
    // A strip of zero thickness centred between the grounds (53.7 ohm); the
    // grid's line, 8 cells across the strip, is 6 to 7 % below it.
    const double k = 1 / std::cosh(kPi * 1.6e-3 / (2 * 2e-3));
    const double z0 = 30 * kPi / std::sqrt(kEpsR) * ellipticK(k) / ellipticK(std::sqrt(1 - k * k));
    expectLine(kStripline, z0, 0.1);
}

TEST_F(LinePortKindRun, CoplanarLineMatchesTheClosedForm)
{
    // Sheets in one medium, wide side grounds: Z0 = 30 pi / sqrt(eps_r)
    // K(k') / K(k) = 85.3 ohm; two cells across a slot give some 16 % less.
    const double k = 1.0 / 2.0;
    const double z0 = 30 * kPi / std::sqrt(kEpsR) * ellipticK(std::sqrt(1 - k * k)) / ellipticK(k);
    expectLine(kCpw, z0, 0.2);
}

TEST_F(LinePortKindRun, CoplanarLineOverBacksideMetal)
{
    // linecalc's grounded coplanar line of this cross section under air,
    // 65.5 ohm at eps_eff 1.65, is 59.5 ohm in one medium of eps_r 2; the
    // walls and two cells across a slot give some 15 % less.
    const double z0 = 59.54;
    expectLine(kCpwg, z0, 0.2);
}

TEST_F(LinePortKindRun, SquareCoaxMatchesTheFieldSolution)
{
    // linecalc's boundary element solution of this cross section in eps_r
    // 2.1 is 48.15 ohm; in eps_r 2 it is sqrt(2.1 / 2) as much.
    expectLine(kCoax, 48.15 * std::sqrt(2.1 / 2.0), 0.06);
}

TEST_F(LinePortKindRun, PortsThatMeasureNoLineAreNamed)
{
    // The stripline ports without their strip: the probes see only fields of
    // the feed that are no wave of a line, the measured Z0 has no positive
    // real part at most frequencies, and S normalised to it is NaN there.
    Kind empty = kStripline;
    empty.metal = "";
    std::ofstream("line.fdtd") << lineInput(empty, replaced(empty.port1, " 50 ", " Z0 "),
                                            replaced(empty.port2, " 50 ", " Z0 "));
    const MainRun r = runMain({"line.fdtd", "-t2", "-v0"});
    EXPECT_EQ(r.status, kNonFiniteResults) << r.err;
    EXPECT_NE(r.err.find("WARNING: Line port 2: no S at "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the measured Z0 has no positive real part"), std::string::npos) << r.err;
    const Entries d = readDataset("line.dat");
    bool nan = false;
    for (const auto& s : d.values.at("S21"))
        nan = nan || std::isnan(s.real());
    EXPECT_TRUE(nan) << "the warning names NaN entries that are in the file";
}

} // namespace
