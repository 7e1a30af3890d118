// What the host sees of a few inductors: |Z| close to 2 pi f L well below
// the self-resonance, exactly one self-resonance in the range such parts
// have, a Q of the usual order, losses rising with frequency; and the SPICE
// subcircuit of the host agreeing with ngspice.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "output.h"
#include "plugin_fixture.h"

#define MU "\xc2\xb5" // UTF-8 micro sign

using namespace comphost;
using testing_plugins::build;
using testing_plugins::loadPlugin;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Part {
    const char *stem, *type, *l;
    double henries;
    double srfMin, srfMax; // where such a part resonates
    double qMin, qMax;     // Q at a tenth of the resonance
};

const std::vector<Part> &parts()
{
    static const std::vector<Part> p = {
        {"coil01", "LQW18AN_00", "10 nH", 10e-9, 3e9, 10e9, 20, 100},
        {"coil01", "LQW18AN_00", "470 nH", 470e-9, 0.3e9, 1e9, 10, 60},
        {"coil02", "LQP03TN", "10 nH", 10e-9, 3e9, 12e9, 8, 40},
        {"coil03", "LQW15AN_10", "5.1 nH", 5.1e-9, 5e9, 20e9, 15, 100},
        {"coil04", "LQP02HQ", "22 nH", 22e-9, 2e9, 8e9, 8, 50},
        {"coil05", nullptr, "1 " MU "H", 1e-6, 0.2e9, 0.8e9, 15, 80},
        {"coil06", nullptr, "100 nH", 100e-9, 0.8e9, 2.5e9, 30, 150},
        {"coil07", nullptr, "10 nH", 10e-9, 3e9, 10e9, 40, 200},
        {"coil08", nullptr, "1 " MU "H", 1e-6, 0.15e9, 0.5e9, 20, 100},
    };
    return p;
}

Instance instanceOf(const Part &p)
{
    Instance inst(loadPlugin(p.stem));
    if (p.type)
        inst.set("type", p.type);
    inst.set("L", p.l);
    return inst;
}

std::vector<SweepPoint> sweepOf(const Part &p, double f0, double f1, int n)
{
    Instance inst = instanceOf(p);
    std::vector<SweepPoint> out;
    std::string error;
    EXPECT_TRUE(sweep(inst, logFrequencies(f0, f1, n), out, error)) << error;
    return out;
}

TEST(CoilPhysics, InductiveBelowOneSelfResonance)
{
    for (const Part &p : parts()) {
        SCOPED_TRACE(std::string(p.stem) + " " + p.l);
        const auto pts = sweepOf(p, 1e6, 3 * p.srfMax, 600);
        ASSERT_EQ(pts.size(), 600u);
        // the first crossing from inductive to capacitive
        std::size_t k = 0;
        while (k < pts.size() && pts[k].z.imag() > 0)
            ++k;
        ASSERT_LT(k, pts.size()) << "no self-resonance";
        const double srf = pts[k].frequency;
        EXPECT_GE(srf, p.srfMin);
        EXPECT_LE(srf, p.srfMax);
        // one resonance: inductive all the way up, capacitive on to twice the resonance
        for (std::size_t i = k; i < pts.size() && pts[i].frequency < 2 * srf; ++i)
            EXPECT_LT(pts[i].z.imag(), 0.0) << pts[i].frequency;
        // |Z| peaks there
        double peak = 0;
        std::size_t at = 0;
        for (std::size_t i = 0; i < pts.size() && pts[i].frequency < 2 * srf; ++i)
            if (std::abs(pts[i].z) > peak)
                peak = std::abs(pts[i].z), at = i;
        EXPECT_NEAR(std::log(pts[at].frequency / srf), 0.0, 0.05);

        // well below resonance the reactance is 2 pi f L, and so is |Z| once
        // the loss of the low-Q film parts no longer counts
        for (double f : {srf / 100, srf / 30}) {
            const std::complex<double> z = sweepOf(p, f, f, 1)[0].z;
            EXPECT_NEAR(z.imag() / (2 * kPi * f * p.henries), 1.0, 0.05) << f;
        }
        const double f30 = srf / 30;
        EXPECT_NEAR(std::abs(sweepOf(p, f30, f30, 1)[0].z) / (2 * kPi * f30 * p.henries), 1.0,
                    0.1);
        const std::complex<double> z = sweepOf(p, srf / 10, srf / 10, 1)[0].z;
        const double q = z.imag() / z.real();
        EXPECT_GE(q, p.qMin);
        EXPECT_LE(q, p.qMax);
        // skin effect: the loss rises with frequency (the resonance alone
        // would add 2 % at a tenth of it)
        const double r1 = sweepOf(p, srf / 1000, srf / 1000, 1)[0].z.real();
        const double r2 = sweepOf(p, srf / 10, srf / 10, 1)[0].z.real();
        EXPECT_GT(r2, 1.2 * r1);
    }
}

// --- ngspice ------------------------------------------------------------------

bool haveNgspice()
{
    return std::system("command -v ngspice >/dev/null 2>&1") == 0;
}

struct TempDir {
    std::string path;
    TempDir()
    {
        char tmpl[] = "/tmp/coilspiceXXXXXX";
        const char *p = mkdtemp(tmpl);
        path = p ? p : "";
    }
    ~TempDir()
    {
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
};

// Impedance seen into p1 with p2 grounded, at the frequencies of an .ac run.
std::vector<SweepPoint> ngspiceImpedance(const std::string &dir, const std::string &subckt,
                                         const std::string &name, const std::string &ac)
{
    std::ofstream(dir + "/part.cir") << subckt;
    std::ofstream(dir + "/deck.cir") << "* impedance of the plug-in's subcircuit\n"
                                     << ".include " << dir << "/part.cir\n"
                                     << "I1 0 p1 DC 0 AC 1\n"
                                     << "X1 p1 0 " << name << "\n"
                                     << ac << "\n"
                                     << ".control\nset wr_singlescale\nrun\n"
                                     << "wrdata " << dir << "/out.txt v(p1)\n.endc\n.end\n";
    std::system(("cd '" + dir + "' && ngspice -b deck.cir >ngspice.log 2>&1").c_str());
    std::ifstream in(dir + "/out.txt");
    std::vector<SweepPoint> out;
    double f, re, im;
    while (in >> f >> re >> im)
        out.push_back({f, {re, im}});
    return out;
}

std::string spiceOf(Instance &inst, double f, const std::string &name)
{
    RecordingNetlist net;
    EXPECT_TRUE(inst.build(f, net));
    std::ostringstream os;
    writeSpice(os, inst, net.elements(), name, {"built at one frequency"});
    return os.str();
}

double relative(std::complex<double> a, std::complex<double> b)
{
    return std::abs(a - b) / std::abs(b);
}

TEST(CoilSpice, BranchModelAgreesWithNgspice)
{
    if (!haveNgspice())
        GTEST_SKIP() << "ngspice is not installed (Debian package ngspice)";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // 100 nH carries a branch with a series capacitance; the subcircuit does
    // not depend on frequency, so one netlist serves the whole sweep.
    Instance inst(loadPlugin("coil01"));
    inst.set("L", "100 nH");
    const auto spice = ngspiceImpedance(dir.path, spiceOf(inst, 1e9, "LQW18_coil"), "LQW18_coil",
                                        ".ac dec 10 1e6 1e10");
    ASSERT_EQ(spice.size(), 41u);
    std::vector<double> fs;
    for (const SweepPoint &p : spice)
        fs.push_back(p.frequency);
    std::vector<SweepPoint> host;
    std::string error;
    ASSERT_TRUE(sweep(inst, fs, host, error)) << error;
    for (std::size_t i = 0; i < fs.size(); ++i)
        EXPECT_LT(relative(spice[i].z, host[i].z), 1e-6) << fs[i];
}

// The wideband netlist holds the loss resistance of its build frequency, so
// each frequency gets its own netlist.
TEST(CoilSpice, WidebandModelAgreesWithNgspice)
{
    if (!haveNgspice())
        GTEST_SKIP() << "ngspice is not installed (Debian package ngspice)";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    Instance inst(loadPlugin("coil08"));
    inst.set("L", "1 " MU "H");
    for (double f : {1e6, 3e7, 2.5e8, 1e9}) {
        SCOPED_TRACE(f);
        char ac[64];
        std::snprintf(ac, sizeof ac, ".ac lin 1 %.17g %.17g", f, f);
        const auto spice = ngspiceImpedance(dir.path, spiceOf(inst, f, "coil08"), "coil08", ac);
        ASSERT_EQ(spice.size(), 1u);
        std::vector<SweepPoint> host;
        std::string error;
        ASSERT_TRUE(sweep(inst, {f}, host, error)) << error;
        EXPECT_LT(relative(spice[0].z, host[0].z), 1e-6);
    }
}

} // namespace
