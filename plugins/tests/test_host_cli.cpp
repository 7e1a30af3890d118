// The comphost program: modes, exit status, output files, and the SPICE
// subcircuit cross-checked in ngspice against comphost's own sweep.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the comphost binary through the shell and judges it by its exit status, its captured
// streams and the files it writes. A test makes a TempDir, run() fills a CliRun there, and
// sweepRows() or readTouchstone() turns the text into complex numbers to compare. The ngspice
// tests first gather netlists, let runDeck() simulate them together, then sweep the same parts
// with comphost on a matching frequency grid and compare by index. Captured output goes to fixed
// file names in the TempDir, so a later run overwrites it; CliRun therefore holds copies as
// strings.
struct CliRun {
    int status;
    std::string out, err;
};

class TempDir {
public:
    TempDir()
    {
        // mkdtemp writes the chosen name over the X's, so the template must be a writable array.
        char tmpl[] = "/tmp/comphost_test_XXXXXX";
        path_ = mkdtemp(tmpl) ? tmpl : "/tmp";
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    // Joins a path and creates nothing. An empty name gives the folder itself with a trailing
    // slash, which runDeck() uses for its cd.
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Reads the whole file byte for byte. A file that cannot be opened gives an empty string, so its
// absence shows up in the caller's checks and not here.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The arguments go into the command unquoted, so the caller does the shell quoting: mlcc01 'C=1
// nF' arrives as two arguments. The command runs in PLUGIN_DIR, hence output files have to be
// passed as absolute paths.
CliRun run(const TempDir &dir, const std::string &args)
{
    const std::string out = dir.file("stdout"), err = dir.file("stderr");
    const std::string cmd = "cd '" + std::string(PLUGIN_DIR) + "' && '" + COMPHOST_BIN + "' " + args +
                            " >'" + out + "' 2>'" + err + "'";
    // system() returns a wait status, not the exit code, so it has to be unpacked. An end other
    // than a normal exit becomes -1, a value that no test expects.
    const int rc = std::system(cmd.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(out), slurp(err)};
}

// One frequency point of an impedance. Both comphost's sweeps and ngspice's output are brought
// into this form.
struct Row {
    double f;
    std::complex<double> z;
};

// Reads the first five columns of a sweep table and ignores what follows. A line "1e6 5 -90 0 -5"
// gives f = 1e6 and z = 0 - 5j; magnitude and phase are read just to reach the real and imaginary
// parts.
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

// A two-port Touchstone file of comphost: the comment line, the option line
// and per frequency S11, S21, S12, S22.
struct Touchstone {
    std::string comment, options;
    struct Point {
        double f;
        std::complex<double> s11, s21, s12, s22;
    };
    std::vector<Point> points;
};

Touchstone readTouchstone(const std::string &path)
{
    Touchstone t;
    std::istringstream in(slurp(path));
    std::string line;
    // The comment: the part's line, then where its values come from.
    std::getline(in, t.comment);
    // The empty body is intended: further "!" lines are read and dropped, and the first line
    // without "!" stays in options.
    while (std::getline(in, t.options) && t.options.rfind("!", 0) == 0) {
    }
    while (std::getline(in, line)) {
        std::istringstream l(line);
        // A data row is the frequency and four real/imaginary pairs, nine numbers in all.
        double f, v[8];
        l >> f;
        for (double &x : v)
            l >> x;
        // A blank line or a row with fewer than nine numbers fails here and is quoted in the
        // message. The check is not fatal, so reading goes on.
        EXPECT_TRUE(bool(l)) << line;
        t.points.push_back({f, {v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}});
    }
    return t;
}

TEST(ComphostCli, InfoPrintsTheRecord)
{
    TempDir dir;
    const CliRun r = run(dir, "mlcc01 --info");
    ASSERT_EQ(r.status, 0) << r.err;
    // The fragments are looked up one by one, so their order in the output is not checked. The
    // micro sign is split from the F because a hex escape takes in all hex digits that follow, and
    // F is one.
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

// Status 1 stands for a value that the plug-in refuses, status 2 for a command line that cannot be
// carried out.
TEST(ComphostCli, ExitStatusAndMessages)
{
    TempDir dir;
    CliRun r = run(dir, "mlcc01 C=3nF --sweep 1e6 1e9 3");
    EXPECT_EQ(r.status, 1);
    // A refused value must leave stdout empty, so a script that reads the table gets no partial
    // data.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "GRM155_cap: This capacitance value doesn't exist. Nearest value is 4.7 nF.\n"
                     "    Possible values in nF: 1.0, 4.7, 10.0, 15.0, 18.0, 22.0, 33.0, 47.0, "
                     "56.0, 68.0, 82.0, 100.0, 150.0, 220.0, 470.0, 1000.0, 2200.0\n");
    // 10.5 pF lies between the listed 10 and 11 pF. It is an error by default, while mode=nearest
    // below accepts the same request.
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
    // The argument string is the failure message, which tells the table rows apart.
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
    // The logarithmic grid has to hit both requested ends, up to a few units in the last place.
    EXPECT_DOUBLE_EQ(rows.front().f, 1e6);
    EXPECT_DOUBLE_EQ(rows.back().f, 1e9);

    const std::string ts = dir.file("part.s2p");
    const CliRun w = run(dir, "mlcc08 'C=1.0 nF' --sweep 1e6 1e9 7 --touchstone '" + ts + "'");
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.out, "");
    const Touchstone t = readTouchstone(ts);
    EXPECT_EQ(t.comment[0], '!');
    EXPECT_EQ(t.options, "# Hz S RI R 50");
    ASSERT_EQ(t.points.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Touchstone::Point &p = t.points[i];
        // A series impedance between two 50 Ohm ports gives S21 = 100 / (Z + 100) and S11 = Z / (Z
        // + 100). With Z = 100 both are 0.5, and their sum is 1 for any Z, which the last check of
        // the loop uses.
        const std::complex<double> want21 = 100.0 / (rows[i].z + 100.0);
        EXPECT_NEAR(std::abs(p.s21 - want21), 0.0, 1e-9);
        // Compared exactly: the part is reciprocal and symmetric in this fixture, so the file must
        // carry the same digits in both places.
        EXPECT_EQ(p.s12, p.s21);
        EXPECT_EQ(p.s22, p.s11);
        EXPECT_NEAR(std::abs(p.s11 + p.s21 - 1.0), 0.0, 1e-9);
    }

    const CliRun n = run(dir, "mlcc03 'C=0.1 pF' --noise");
    ASSERT_EQ(n.status, 0) << n.err;
    EXPECT_NE(n.out.find("addNoiseCurrent p1 n2 1.2e-07\n"), std::string::npos) << n.out;
    // The text stops within the number, so digits after 1172.3999 are left open. The entry above
    // ends in a line break and pins its whole value.
    EXPECT_NE(n.out.find("addNoiseEntry n10 n10 1172.3999"), std::string::npos) << n.out;
    EXPECT_NE(n.out.find("addNoiseCurrent n3 p2 1901.74"), std::string::npos) << n.out;
}

// The frequency argument reaches the model: the wideband inductors' loss
// resistance grows with the square root of frequency.
TEST(ComphostCli, FrequencyReachesTheModel)
{
    // Opening the library is a test for its presence, so a build without this plug-in skips the
    // test.
    if (!std::ifstream(std::string(PLUGIN_DIR) + "/coil06.so"))
        GTEST_SKIP() << "coil06 is not built";
    TempDir dir;
    // Returns the series resistance that the netlist holds at one frequency. --single-frequency
    // matters here: the default netlist is a ladder fitted over a band and has no single such
    // resistor.
    auto seriesR = [&](const char *freq) {
        const CliRun r = run(dir, std::string("coil06 --netlist --single-frequency --freq ") + freq);
        EXPECT_EQ(r.status, 0) << r.err;
        // the inductor's series resistance is the resistor after its "L" line
        const auto l = r.out.find("\nL1 ");
        // The search starts after the line break in front of L1, so it finds the first resistor
        // line below the inductor. The value is the fourth field, after the name and two nodes.
        const auto rline = r.out.find("\nR", l + 1);
        std::istringstream in(r.out.substr(rline + 1));
        std::string name, a, b;
        double value = 0;
        in >> name >> a >> b >> value;
        return value;
    };
    // Four times the frequency gives sqrt(4) = 2 times the resistance. A model that ignored --freq
    // would give 1.
    EXPECT_NEAR(seriesR("4e8") / seriesR("1e8"), 2.0, 1e-9);
}

// Returns the name after the first .SUBCKT that starts a line, or an empty string if there is
// none. The leading line break in the pattern relies on the header comments that come before it; 9
// is the pattern's length.
std::string subcircuitOf(const std::string &netlist)
{
    const auto at = netlist.find("\n.SUBCKT ");
    if (at == std::string::npos)
        return "";
    std::istringstream in(netlist.substr(at + 9));
    std::string name;
    in >> name;
    return name;
}

// The result of one ngspice run. The log is kept for failure messages, and impedance has the order
// of the netlists passed in.
struct Spice {
    std::string log;
    std::vector<std::vector<Row>> impedance; // per part, v(p<i>) for 1 A into it
};

// One ngspice deck holding every netlist, each part driven on its own node.
Spice runDeck(const TempDir &dir, const std::vector<std::string> &netlists, const std::string &ac)
{
    std::ostringstream deck;
    // SPICE takes the first line of a deck as its title, so no real statement may stand there.
    deck << "* several parts in one deck\n";
    for (std::size_t i = 0; i < netlists.size(); ++i) {
        const std::string file = dir.file("part" + std::to_string(i) + ".cir");
        // The unnamed stream is closed at the end of the statement, so the netlist is on disk
        // before ngspice opens it.
        std::ofstream(file) << netlists[i];
        deck << ".include " << file << "\n";
    }
    // Part i lies between node p<i> and ground, and a current source drives 1 A AC from ground
    // into that node. The node voltage is then numerically the impedance, and the parts do not
    // affect each other as they share only ground.
    for (std::size_t i = 0; i < netlists.size(); ++i)
        deck << "X" << i << " p" << i << " 0 " << subcircuitOf(netlists[i]) << "\nI" << i << " 0 p" << i
             << " DC 0 AC 1\n";
    // With wr_singlescale each output row is frequency, real part, imaginary part, which the
    // reading loop below depends on. The 15 digits keep rounding far below the tolerances of the
    // tests.
    deck << ".control\nset numdgt=15\nset wr_singlescale\n" << ac << "\n";
    for (std::size_t i = 0; i < netlists.size(); ++i)
        deck << "wrdata " << dir.file("spice" + std::to_string(i) + ".txt") << " v(p" << i << ")\n";
    deck << "quit\n.endc\n.end\n";
    std::ofstream(dir.file("deck.cir")) << deck.str();
    const std::string cmd = "cd '" + dir.file("") + "' && ngspice -b '" + dir.file("deck.cir") + "' >'" +
                            dir.file("ngspice.log") + "' 2>&1";
    Spice out;
    const int rc = std::system(cmd.c_str());
    out.log = slurp(dir.file("ngspice.log"));
    // Not fatal: the output files are still read after a failed run. A missing one gives an empty
    // list, which the caller's size check reports.
    EXPECT_EQ(rc, 0) << out.log;
    for (std::size_t i = 0; i < netlists.size(); ++i) {
        std::istringstream in(slurp(dir.file("spice" + std::to_string(i) + ".txt")));
        std::vector<Row> rows;
        double f, re, im;
        while (in >> f >> re >> im)
            rows.push_back({f, {re, im}});
        out.impedance.push_back(rows);
    }
    return out;
}

// command -v exits with 0 if the shell finds the program, so ngspice itself is not started.
bool haveNgspice()
{
    return std::system("command -v ngspice >/dev/null 2>&1") == 0;
}

// Two values of one series and parts of two series that share a series name
// ("GRM155_cap" is both mlcc01 and mlcc08), all in one deck: every part keeps
// its own subcircuit and gives the impedance that comphost computes.
TEST(ComphostCli, NetlistsShareOneDeckAndAgreeWithNgspice)
{
    if (!haveNgspice())
        GTEST_SKIP() << "ngspice is not installed (Debian package ngspice); cross-check skipped";
    TempDir dir;
    const std::vector<std::string> parts = {
        "mlcc08 'C=33 pF'",            // two values of one series ...
        "mlcc08 'C=100 pF'",
        "mlcc01 max=25V 'C=1 nF'",     // ... and a series of the same name, with inductive sections
        "mlcc11 'C=33 pF'",
        "mlcc07 max=6.3V 'C=100 nF'",
        "coil01 'L=100 nH'",           // a branch with a series capacitance
    };
    std::vector<std::string> netlists;
    for (const std::string &p : parts) {
        const CliRun net = run(dir, p + " --netlist");
        ASSERT_EQ(net.status, 0) << p << ": " << net.err;
        // Each name is compared with all earlier ones, since two subcircuits of one name would
        // clash in the shared deck.
        for (const std::string &earlier : netlists)
            EXPECT_NE(subcircuitOf(net.out), subcircuitOf(earlier)) << p;
        netlists.push_back(net.out);
    }
    // Five decades at 4 points each, plus the end point, make 21 points. The comphost sweep below
    // has to ask for the same range and count.
    const Spice spice = runDeck(dir, netlists, "ac dec 4 1e5 1e10");
    EXPECT_EQ(spice.log.find("redefinition"), std::string::npos) << spice.log;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(parts[i]);
        const CliRun sw = run(dir, parts[i] + " --sweep 1e5 1e10 21");
        ASSERT_EQ(sw.status, 0) << sw.err;
        const auto ours = sweepRows(sw.out);
        const auto &theirs = spice.impedance[i];
        // Fatal, because the loop below indexes both lists with k.
        ASSERT_EQ(theirs.size(), ours.size());
        for (std::size_t k = 0; k < ours.size(); ++k) {
            EXPECT_NEAR(theirs[k].f / ours[k].f, 1.0, 1e-9);
            // The error is the distance in the complex plane relative to |Z|, so a phase error
            // counts as well as one in magnitude.
            EXPECT_LT(std::abs(theirs[k].z - ours[k].z) / std::abs(ours[k].z), 1e-6)
                << "f = " << ours[k].f << " spice " << theirs[k].z << " comphost " << ours[k].z;
        }
    }
}

// The wideband inductors' default netlist is an R-L ladder fitted from 1 MHz
// to 10 GHz. In ngspice it stays within 2 % of the model's |Z| and Q from
// the frequency its header names up to 10 GHz, that frequency lies low in
// the band, and below it the deviation stays within what the header says.
TEST(ComphostCli, BroadbandLadderAgreesWithTheSweepInNgspice)
{
    if (!haveNgspice())
        GTEST_SKIP() << "ngspice is not installed (Debian package ngspice); cross-check skipped";
    TempDir dir;
    struct Part {
        const char *args;
        double closeBy; // the 2 % range starts at or below this frequency
    };
    const std::vector<Part> parts = {
        {"coil06 'L=3.3 nH'", 100e6}, {"coil06 'L=100 nH'", 50e6}, {"coil06 'L=1.2 \xc2\xb5H'", 30e6},
        {"coil07 'L=3 nH'", 300e6},   {"coil07 'L=100 nH'", 20e6}, {"coil08 'L=10 nH'", 400e6},
        {"coil08 'L=1 \xc2\xb5H'", 20e6}, {"coil08 'L=8.2 \xc2\xb5H'", 10e6},
        {"coil08 'L=50 nH' mode=interpolate", 100e6},
    };
    std::vector<std::string> netlists;
    // Parallel to parts: index i belongs to the same part in all of these lists and in netlists. A
    // fatal check ends the test before they could get out of step.
    std::vector<double> from, worstZ, worstQ;
    for (const Part &p : parts) {
        SCOPED_TRACE(p.args);
        const CliRun net = run(dir, std::string(p.args) + " --netlist");
        ASSERT_EQ(net.status, 0) << net.err;
        EXPECT_NE(net.out.find("\n* band: 1 MHz to 10 GHz;"), std::string::npos) << net.out;
        const auto at = net.out.find("largest deviation from the plug-in's model: |Z| ");
        ASSERT_NE(at, std::string::npos) << net.out;
        double z = 0, q = 0, f = 0;
        char unit[8] = "";
        // All four fields must be read, which also pins the wording up to the unit. The width 7
        // leaves room for the terminating zero in unit.
        ASSERT_EQ(std::sscanf(net.out.c_str() + at,
                              "largest deviation from the plug-in's model: |Z| %lf %%, "
                              "Q %lf %%; within 2 %% from %lf %7s up",
                              &z, &q, &f, unit),
                  4)
            << net.out;
        const std::string u = unit;
        // Brings the frequency to Hz: "50 MHz" becomes 50 * 1e6 = 5e7.
        f *= u == "GHz" ? 1e9 : u == "MHz" ? 1e6 : u == "kHz" ? 1e3 : 1.0;
        EXPECT_LE(f, p.closeBy);
        from.push_back(f);
        // The header gives percent, the comparison below uses fractions: 3 % becomes 0.03.
        worstZ.push_back(z / 100);
        worstQ.push_back(q / 100);
        // A passive ladder: every element positive, so transient runs stay stable.
        std::istringstream lines(net.out);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.empty() || line[0] == '*' || line[0] == '.')
                continue;
            std::istringstream l(line);
            std::string name, a, b;
            // If the fourth field cannot be read, value ends as -1 or 0, and the check fails in
            // both cases.
            double value = -1;
            l >> name >> a >> b >> value;
            EXPECT_GT(value, 0.0) << line;
        }
        netlists.push_back(net.out);
    }
    // Four decades at 20 points each, plus the end point, are the 81 points of the sweep below.
    const Spice spice = runDeck(dir, netlists, "ac dec 20 1e6 1e10");
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(parts[i].args);
        const CliRun sw = run(dir, std::string(parts[i].args) + " --sweep 1e6 1e10 81");
        ASSERT_EQ(sw.status, 0) << sw.err;
        const auto ours = sweepRows(sw.out);
        const auto &theirs = spice.impedance[i];
        ASSERT_EQ(theirs.size(), ours.size());
        for (std::size_t k = 0; k < ours.size(); ++k) {
            const std::complex<double> a = theirs[k].z, b = ours[k].z;
            const double dz = std::fabs(std::abs(a) / std::abs(b) - 1.0);
            const double qb = b.imag() / b.real();
            // Relative to Q where |Q| is above 1, absolute below that. Q passes through zero at
            // self-resonance, where a relative error would blow up: 0.11 against 0.10 counts as
            // 0.01, not as 10 %.
            const double dq = std::fabs(a.imag() / a.real() - qb) / std::max(std::fabs(qb), 1.0);
            // The small slack keeps a grid point that equals the named frequency inside the range
            // despite rounding.
            const bool inRange = ours[k].f >= from[i] * (1 - 1e-9);
            // Below the named frequency the header's own figure is the limit, with 0.001 added for
            // the rounding of the printed percentage.
            EXPECT_LE(dz, inRange ? 0.02 : worstZ[i] + 1e-3) << "|Z| at " << ours[k].f;
            EXPECT_LE(dq, inRange ? 0.02 : worstQ[i] + 1e-3) << "Q at " << ours[k].f;
        }
    }
}

// The netlist is meant for people too: the part, its value, the band and the
// command in the header; no lines for unused element slots; a name per
// plug-in and value that does not depend on how the value is spelled.
TEST(ComphostCli, NetlistHeaderAndNames)
{
    TempDir dir;
    const CliRun r = run(dir, "mlcc01 max=25V 'C=1 nF' --netlist");
    ASSERT_EQ(r.status, 0) << r.err;
    // Everything before .SUBCKT is compared as a whole, so an extra, missing or reordered header
    // line fails.
    EXPECT_EQ(r.out.substr(0, r.out.find(".SUBCKT")),
              "* GRM155_cap: Murata MLCC (GRM 155, size 0402, 6.3V/10V/16V/25V, high dielectric constant)\n"
              "* part: GRM155_cap C=1 nF max=25V mode=error Package=SMD0402\n"
              "* element values: the series' reference row, measured data\n"
              "* band: any frequency; the plug-in's circuit does not depend on it\n"
              "* made by: comphost mlcc01 max=25V 'C=1 nF' --netlist\n");
    EXPECT_EQ(r.out.find("unused"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\n* ", r.out.find(".SUBCKT")), std::string::npos) << "no comments among the elements";

    // In a name the unit prefix takes the place of the decimal point: 2.2 pF is 2p2F, 4.7 nH is
    // 4n7H. Without a prefix a p does so, as in 6p3V. Values are normalised first, so 0.1uF and
    // 100 nF share a name and 0.15 pF is 150fF. The last row gets no frequency suffix, as that
    // circuit does not depend on frequency.
    struct Case {
        const char *args, *name;
    } cases[] = {
        {"mlcc01 'C=100 nF'", "mlcc01_GRM155_cap_100nF_16V_SMD0402"},
        {"mlcc01 C=0.1uF", "mlcc01_GRM155_cap_100nF_16V_SMD0402"},
        {"mlcc01 'C=1 \xb5" "F' max=6.3V", "mlcc01_GRM155_cap_1uF_6p3V_SMD0402"},
        {"mlcc08 'C=1 nF'", "mlcc08_GRM155_cap_1nF_SMD0402"},
        {"mlcc02 max=25V 'C=10 nF'", "mlcc02_GRM033_cap_10nF_25V_SMD0201"},
        {"mlcc03 'C=10 pF'", "mlcc03_GRM033_cap_10pF_SMD0201"},
        {"mlcc03 'C=2.2 pF'", "mlcc03_GRM033_cap_2p2F_SMD0201"},
        {"mlcc06 'C=100 pF'", "mlcc06_GRM022_cap_100pF_SMD01005"},
        {"mlcc09 max=10V 'C=100 pF'", "mlcc09_GRM022_cap_100pF_10V_SMD01005"},
        {"mlcc07 max=10V 'C=100 pF'", "mlcc07_GRM011_cap_100pF_10V_SMD008004"},
        {"mlcc10 'C=100 pF'", "mlcc10_GRM011_cap_100pF_SMD008004"},
        {"mlcc05 'C=0.15 pF' Package='my pad'", "mlcc05_GJM155_cap_150fF_my_pad"},
        {"coil01 type=LQW18AN_80 'L=4.7 nH'", "coil01_LQW18_coil_4n7H_LQW18AN_80_SMD0603"},
        {"coil06 'L=100 nH'", "coil06_100nH_SMD1206"},
        {"coil06 'L=100 nH' --band 1e7 3e9", "coil06_100nH_SMD1206_10MHz_to_3GHz"},
        {"coil06 'L=100 nH' --single-frequency --freq 2.4e9", "coil06_100nH_SMD1206_at_2G4Hz"},
        {"mlcc03 'C=10 pF' --single-frequency --freq 2.4e9", "mlcc03_GRM033_cap_10pF_SMD0201"},
    };
    for (const Case &c : cases) {
        const CliRun n = run(dir, std::string(c.args) + " --netlist");
        ASSERT_EQ(n.status, 0) << c.args << ": " << n.err;
        EXPECT_EQ(subcircuitOf(n.out), c.name) << c.args;
        EXPECT_NE(n.out.find("\n.ENDS " + std::string(c.name) + "\n"), std::string::npos) << c.args;
    }
    // a line break in a value stays inside the comment
    const CliRun evil = run(dir, "mlcc01 'Package=x\n.include /etc/passwd' --netlist");
    ASSERT_EQ(evil.status, 0) << evil.err;
    // A simulator acts on .include where it starts a line. The line break is printed as "?", so
    // the text stays within the comment.
    EXPECT_EQ(evil.out.find("\n.include"), std::string::npos) << evil.out;
    EXPECT_NE(evil.out.find("Package=x?.include /etc/passwd"), std::string::npos) << evil.out;
    // In the name a run of other characters shrinks to one underscore: the line break and the dot
    // after x together give a single "_".
    EXPECT_EQ(subcircuitOf(evil.out), "mlcc01_GRM155_cap_100nF_16V_x_include_etc_passwd");
    // Usage errors: a band with its ends reversed, a band together with a single frequency, and a
    // band for a sweep, which has its own range.
    EXPECT_EQ(run(dir, "coil06 --netlist --band 1e9 1e8").status, 2);
    EXPECT_EQ(run(dir, "coil06 --netlist --band 1e8 1e9 --single-frequency").status, 2);
    EXPECT_EQ(run(dir, "coil06 --sweep 1e8 1e9 3 --band 1e8 1e9").status, 2);
}

// Every output that leaves the host says whether its values are measured or from the
// physical model (they were presented as the vendor's parts); a "max" outside the list
// is the plug-in's error, not the 6.3 V table under the wrong name.
TEST(ComphostCli, OutputsNameTheOriginOfTheirValues)
{
    TempDir dir;
    const std::string model = "element values from a physical model of the series, not measured data";
    const std::string measured = "element values: the series' reference row, measured data";
    // reference is true where the request hits the one measured row of a series. Value and rating
    // or type both count: mlcc01 with 1 nF is measured at 25V but modelled at 16V.
    struct Case {
        const char *args;
        bool reference;
    } cases[] = {
        {"mlcc01 'C=100 nF'", false},         {"mlcc01 'C=1 nF' max=16V", false},
        {"mlcc01 'C=1 nF' max=25V", true},    {"mlcc03 'C=0.1 pF'", true},
        {"mlcc03 'C=1 pF'", false},           {"coil01 'L=2.2 nH' type=LQW18AN_00", true},
        {"coil01 'L=2.2 nH' type=LQW18AN_80", false}, {"coil06 'L=3.3 nH'", true},
        {"coil07 'L=4.1 nH'", false},
    };
    for (const Case &c : cases) {
        const std::string want = c.reference ? measured : model;
        const CliRun n = run(dir, std::string(c.args) + " --netlist");
        ASSERT_EQ(n.status, 0) << c.args << ": " << n.err;
        EXPECT_NE(n.out.find("\n* " + want + "\n"), std::string::npos) << c.args << "\n" << n.out;
        // The same file name serves all cases, so each sweep replaces the file of the one before.
        const std::string file = dir.file("origin.s2p");
        const CliRun t = run(dir, std::string(c.args) + " --sweep 1e6 1e9 3 --touchstone '" + file + "'");
        ASSERT_EQ(t.status, 0) << c.args << ": " << t.err;
        EXPECT_NE(slurp(file).find("\n! " + want + "\n"), std::string::npos) << c.args;
    }
    for (const char *stem : {"mlcc02", "coil03", "coil08"}) {
        const CliRun i = run(dir, std::string(stem) + " --info");
        EXPECT_NE(i.out.find("\ndata: " + model + "\n"), std::string::npos) << stem << "\n" << i.out;
    }
    const CliRun i = run(dir, "mlcc01 --info");
    // A series with a measured row must name that row as the exception in its record.
    EXPECT_NE(i.out.find("\ndata: " + model + "; except the reference row C=1 nF max=25V, measured data\n"),
              std::string::npos)
        << i.out;

    const CliRun bad = run(dir, "mlcc01 C=100nF max=100V --netlist");
    EXPECT_EQ(bad.status, 1);
    // A refused rating must not leave a netlist on stdout that could be used by mistake.
    EXPECT_EQ(bad.out.find(".SUBCKT"), std::string::npos) << bad.out;
    EXPECT_NE(bad.err.find("max=100V is not a value of this series; possible values: 6.3V, 10V, 16V, 25V"),
              std::string::npos)
        << bad.err;
}

// The shunt fixture: the part from the through line to ground.
TEST(ComphostCli, ShuntTouchstone)
{
    TempDir dir;
    // This table is made without --shunt and supplies the part's impedance, from which the
    // expected shunt values are worked out.
    const CliRun table = run(dir, "mlcc08 'C=1.0 nF' --sweep 1e6 1e9 7");
    ASSERT_EQ(table.status, 0) << table.err;
    const auto rows = sweepRows(table.out);
    const std::string ts = dir.file("shunt.s2p");
    const CliRun w = run(dir, "mlcc08 'C=1.0 nF' --sweep 1e6 1e9 7 --shunt --touchstone '" + ts + "'");
    ASSERT_EQ(w.status, 0) << w.err;
    const Touchstone t = readTouchstone(ts);
    EXPECT_NE(t.comment.find("shunt"), std::string::npos) << t.comment;
    EXPECT_EQ(t.options, "# Hz S RI R 50");
    ASSERT_EQ(t.points.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Touchstone::Point &p = t.points[i];
        const std::complex<double> z = rows[i].z;
        // For a shunt part in a 50 Ohm line S21 = 2Z / (2Z + 50) and S11 = -50 / (2Z + 50). Z = 25
        // gives 0.5 and -0.5. S11 is negative, so the next check adds the fraction.
        EXPECT_LT(std::abs(p.s21 - 2.0 * z / (2.0 * z + 50.0)), 1e-9);
        EXPECT_LT(std::abs(p.s11 + 50.0 / (2.0 * z + 50.0)), 1e-9);
        EXPECT_EQ(p.s12, p.s21);
        EXPECT_EQ(p.s22, p.s11);
    }
    // far below its resonance a 1 nF shunt barely loads the line; the series one blocks it
    auto s21dB = [&](const std::string &args) {
        const CliRun r = run(dir, "mlcc08 'C=1.0 nF' --sweep 1e6 1e6 1 " + args);
        EXPECT_EQ(r.status, 0) << r.err;
        // Takes the last line of the output. The search starts before the final line break, which
        // would otherwise be the one found.
        std::istringstream in(r.out.substr(r.out.rfind("\n", r.out.size() - 2) + 1));
        // The sixth column is S21 in dB; the five before it are read to get there.
        double f, mag, ph, re, im, db = 0;
        in >> f >> mag >> ph >> re >> im >> db;
        return std::make_pair(db, r.out);
    };
    const auto shunt = s21dB("--shunt"), series = s21dB("");
    EXPECT_NE(shunt.second.find("(shunt to ground, 50 Ohm)"), std::string::npos);
    // At 1 MHz 1 nF has about 159 Ohm. As a shunt that gives roughly -0.1 dB, in series roughly
    // -5.5 dB, so the two limits tell the fixtures apart clearly.
    EXPECT_GT(shunt.first, -0.5);
    EXPECT_LT(series.first, -3.0);
    EXPECT_EQ(run(dir, "mlcc08 --netlist --shunt").status, 2);
}

// A bare plug-in name is found beside the program (also when the program is
// found through PATH), then in COMPHOST_PLUGIN_PATH; never in the working
// folder, where any file could stand in for a plug-in.
TEST(ComphostCli, FindsPluginsBesideTheProgramAndOnTheSearchPath)
{
    TempDir dir;
    // Like run(), but the working folder is the temporary one and the caller writes the whole
    // command, so it can choose the environment and which copy of the program to start.
    auto sh = [&](const std::string &cmd) {
        const std::string full = "cd '" + dir.file("") + "' && " + cmd + " >'" + dir.file("out") + "' 2>'" +
                                 dir.file("err") + "'";
        const int rc = std::system(full.c_str());
        return CliRun{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(dir.file("out")), slurp(dir.file("err"))};
    };
    const std::string pluginDir = PLUGIN_DIR;
    CliRun r = sh("env PATH='" + pluginDir + ":/usr/bin:/bin' comphost mlcc01 --info");
    EXPECT_EQ(r.status, 0) << r.err;
    // rfind with position 0 matches at the start of the text alone, so this means "begins with".
    EXPECT_EQ(r.out.rfind("name: GRM155_cap\n", 0), 0u) << r.out;

    // a copy of the program with no plug-ins beside it, and a fake one in the working folder
    ASSERT_EQ(std::system(("mkdir '" + dir.file("bin") + "' && cp '" + std::string(COMPHOST_BIN) + "' '" +
                           dir.file("bin/comphost") + "'").c_str()),
              0);
    std::ofstream(dir.file("mlcc01.so")) << "not a library\n";
    // env -u removes a search path inherited from the caller's environment, which could otherwise
    // lead to the real plug-in. The message has to name the variable that would help.
    r = sh("env -u COMPHOST_PLUGIN_PATH bin/comphost mlcc01 --info");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("COMPHOST_PLUGIN_PATH"), std::string::npos) << r.err;
    // The list has a folder that does not exist, an empty entry and the real folder. The empty
    // entry must not stand for the working folder: it comes first, so the fake mlcc01.so would be
    // picked and the run would fail.
    r = sh("env COMPHOST_PLUGIN_PATH='/nonexistent::" + pluginDir + "' bin/comphost mlcc01 --info");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("name: GRM155_cap\n", 0), 0u) << r.out;
    r = sh("bin/comphost ./mlcc01.so --info"); // a path names the file itself
    EXPECT_EQ(r.status, 2);
}

} // namespace
