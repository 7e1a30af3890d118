// The comphost program: modes, exit status, output files, and the SPICE
// subcircuit cross-checked in ngspice against comphost's own sweep.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct CliRun {
    int status;
    std::string out, err;
};

class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/comphost_test_XXXXXX";
        path_ = mkdtemp(tmpl) ? tmpl : "/tmp";
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

CliRun run(const TempDir &dir, const std::string &args)
{
    const std::string out = dir.file("stdout"), err = dir.file("stderr");
    const std::string cmd = "cd '" + std::string(PLUGIN_DIR) + "' && '" + COMPHOST_BIN + "' " + args +
                            " >'" + out + "' 2>'" + err + "'";
    const int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(out), slurp(err)};
}

struct Row {
    double f;
    std::complex<double> z;
};

std::vector<Row> sweepRows(const std::string &text)
{
    std::vector<Row> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream l(line);
        double f, mag, ph, re, im;
        l >> f >> mag >> ph >> re >> im;
        rows.push_back({f, {re, im}});
    }
    return rows;
}

TEST(ComphostCli, InfoPrintsTheRecord)
{
    TempDir dir;
    const CliRun r = run(dir, "mlcc01 --info");
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *want : {"name: GRM155_cap\n",
                             "description: Murata MLCC (GRM 155, size 0402, 6.3V/10V/16V/25V, high dielectric constant)\n",
                             "ports: 2\n", "internal nodes: 21\n",
                             "  max = \"16V\" (shown)  rated voltage [6.3V, 10V, 16V, 25V]\n",
                             "  Package = \"SMD0402\"  footprint for PCB layouter\n",
                             "symbol 4 (25V):\n.ID -20 14 C \"1=C=100 nF=capacitance{1.0 nF,",
                             "1 \xc2\xb5" "F,2.2 \xc2\xb5" "F}\"\n", "Text -30 -19 12 #000000 0 GRM\n"})
        EXPECT_NE(r.out.find(want), std::string::npos) << want;
    // a bare name is found beside the program, also when run from elsewhere
    const std::string cmd = "cd / && '" + std::string(COMPHOST_BIN) + "' mlcc05 --info >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(ComphostCli, ExitStatusAndMessages)
{
    TempDir dir;
    CliRun r = run(dir, "mlcc01 C=3nF --sweep 1e6 1e9 3");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "GRM155_cap: This capacitance value doesn't exist. Nearest value is 4.7 nF.\n"
                     "    Possible values in nF: 1.0, 4.7, 10.0, 15.0, 18.0, 22.0, 33.0, 47.0, "
                     "56.0, 68.0, 82.0, 100.0, 150.0, 220.0, 470.0, 1000.0, 2200.0\n");
    r = run(dir, "mlcc03 'C=10.5 pF' --netlist");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Nearest value is 10.0 pF.\n    Possible values in pF: 0.1, 0.2,"),
              std::string::npos);
    EXPECT_NE(r.err.find(", 9.9, 10, 11, 12,"), std::string::npos) << "%1.0f from 9.95 pF on";
    EXPECT_EQ(run(dir, "mlcc03 'C=10.5 pF' mode=nearest --netlist").status, 0);

    struct Case {
        const char *args;
        int status;
    } cases[] = {
        {"mlcc01 --sweep 1e6 1e9 3", 0},
        {"mlcc01 'C=1 \xb5" "F' --sweep 1e6 1e9 3", 0},    // Latin-1 micro sign
        {"mlcc01 'C=1 \xc2\xb5" "F' --sweep 1e6 1e9 3", 0}, // UTF-8 micro sign
        {"mlcc01 --noise", 0},
        {"mlcc01", 2},
        {"mlcc01 X=1 --info", 0},      // --info shows the record only
        {"mlcc01 X=1 --netlist", 2},   // no such property
        {"mlcc01 --sweep 1e9 1e6 3", 2},
        {"mlcc01 --sweep 0 1e6 3", 2},
        {"mlcc01 --sweep 1e6 1e9 zero", 2},
        {"mlcc01 --sweep 1e6", 2},
        {"mlcc01 --bogus", 2},
        {"no_such_plugin --info", 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(dir, c.args).status, c.status) << c.args;
}

TEST(ComphostCli, SweepTouchstoneAndNoise)
{
    TempDir dir;
    const CliRun table = run(dir, "mlcc08 'C=1.0 nF' --sweep 1e6 1e9 7");
    ASSERT_EQ(table.status, 0) << table.err;
    const auto rows = sweepRows(table.out);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_DOUBLE_EQ(rows.front().f, 1e6);
    EXPECT_DOUBLE_EQ(rows.back().f, 1e9);

    const std::string ts = dir.file("part.s2p");
    const CliRun w = run(dir, "mlcc08 'C=1.0 nF' --sweep 1e6 1e9 7 --touchstone '" + ts + "'");
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.out, "");
    std::istringstream in(slurp(ts));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line[0], '!');
    std::getline(in, line);
    EXPECT_EQ(line, "# Hz S RI R 50");
    std::size_t i = 0;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        double f, v[8];
        l >> f;
        for (double &x : v)
            l >> x;
        ASSERT_TRUE(bool(l)) << line;
        ASSERT_LT(i, rows.size());
        const std::complex<double> s11(v[0], v[1]), s21(v[2], v[3]), s12(v[4], v[5]), s22(v[6], v[7]);
        const std::complex<double> want21 = 100.0 / (rows[i].z + 100.0);
        EXPECT_NEAR(std::abs(s21 - want21), 0.0, 1e-9);
        EXPECT_EQ(s12, s21);
        EXPECT_EQ(s22, s11);
        EXPECT_NEAR(std::abs(s11 + s21 - 1.0), 0.0, 1e-9);
        ++i;
    }
    EXPECT_EQ(i, rows.size());

    const CliRun n = run(dir, "mlcc03 'C=0.1 pF' --noise");
    ASSERT_EQ(n.status, 0) << n.err;
    EXPECT_NE(n.out.find("addNoiseCurrent p1 n2 1.2e-07\n"), std::string::npos) << n.out;
    EXPECT_NE(n.out.find("addNoiseEntry n10 n10 1172.3999"), std::string::npos) << n.out;
    EXPECT_NE(n.out.find("addNoiseCurrent n3 p2 1901.74"), std::string::npos) << n.out;
}

// The frequency argument reaches the model: the wideband inductors' loss
// resistance grows with the square root of frequency.
TEST(ComphostCli, FrequencyReachesTheModel)
{
    if (!std::ifstream(std::string(PLUGIN_DIR) + "/coil06.so"))
        GTEST_SKIP() << "coil06 is not built";
    TempDir dir;
    auto seriesR = [&](const char *freq) {
        const CliRun r = run(dir, std::string("coil06 --netlist --freq ") + freq);
        EXPECT_EQ(r.status, 0) << r.err;
        // the inductor's series resistance is the resistor after its "L" line
        const auto l = r.out.find("\nL1 ");
        const auto rline = r.out.find("\nR", l + 1);
        std::istringstream in(r.out.substr(rline + 1));
        std::string name, a, b;
        double value = 0;
        in >> name >> a >> b >> value;
        return value;
    };
    EXPECT_NEAR(seriesR("4e8") / seriesR("1e8"), 2.0, 1e-9);
}

// --netlist, run in ngspice, gives the impedance that comphost computes.
TEST(ComphostCli, NetlistAgreesWithNgspice)
{
    if (std::system("command -v ngspice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ngspice is not installed (Debian package ngspice); cross-check skipped";
    TempDir dir;
    struct Part {
        const char *args, *subckt;
    } parts[] = {
        {"mlcc01 max=25V 'C=1 nF'", "GRM155_cap"}, // inductive sections with series entries
        {"mlcc11 'C=33 pF'", "GRM188_cap"},
        {"mlcc07 max=6.3V 'C=100 nF'", "GRM011_cap"},
    };
    for (const Part &p : parts) {
        SCOPED_TRACE(p.args);
        const CliRun net = run(dir, std::string(p.args) + " --netlist");
        ASSERT_EQ(net.status, 0) << net.err;
        std::ofstream(dir.file("sub.cir")) << net.out;
        std::ofstream(dir.file("run.cir"))
            << "* cross-check\n.include " << dir.file("sub.cir") << "\nX1 p1 0 " << p.subckt
            << "\nI1 0 p1 DC 0 AC 1\n.control\nset numdgt=15\nac dec 4 1e5 1e10\nwrdata "
            << dir.file("spice.txt") << " v(p1)\nquit\n.endc\n.end\n";
        const std::string cmd = "cd '" + dir.file("") + "' && ngspice -b '" + dir.file("run.cir") +
                                "' >'" + dir.file("ngspice.log") + "' 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << slurp(dir.file("ngspice.log"));

        const CliRun sw = run(dir, std::string(p.args) + " --sweep 1e5 1e10 21");
        ASSERT_EQ(sw.status, 0) << sw.err;
        const auto ours = sweepRows(sw.out);
        std::istringstream in(slurp(dir.file("spice.txt")));
        std::vector<Row> spice;
        double f, re, im;
        while (in >> f >> re >> im)
            spice.push_back({f, {re, im}});
        ASSERT_EQ(spice.size(), ours.size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            EXPECT_NEAR(spice[i].f / ours[i].f, 1.0, 1e-9);
            EXPECT_LT(std::abs(spice[i].z - ours[i].z) / std::abs(ours[i].z), 1e-6)
                << "f = " << ours[i].f << " spice " << spice[i].z << " comphost " << ours[i].z;
        }
    }
}

} // namespace
