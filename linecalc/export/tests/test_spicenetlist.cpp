// The SPICE subcircuits of linecalc-cli run in ngspice: their S-parameters, from an
// AC analysis with every port terminated, against the line's own Touchstone file.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <complex>

#include "clirunner.h"
#include "spicenetlist.h"
#include "touchstoneread.h"

using namespace exporttest;
using C = std::complex<double>;

namespace {

constexpr double zref = 50;

bool haveNgspice()
{
    return std::system("command -v ngspice >/dev/null 2>&1") == 0;
}

// S-parameters of the subcircuit in `cir` at `count` frequencies from..to (linear, as the
// CLI's sweep): one instance per driven port, every pin behind zref, the driven one fed
// by 2 V so that its incident wave is 1 V. Empty on a failure, with the reason in why.
std::vector<std::vector<std::vector<C>>> ngspiceS(const QString &folder, const QString &cir, const QString &subckt,
                                                  int ports, double from, double to, int count, QString *why)
{
    QString tb = "* S-parameter test bench\n.include " + cir + "\n";
    QStringList vectors;
    for (int d = 0; d < ports; ++d) {
        QStringList pins;
        for (int p = 0; p < ports; ++p) {
            const QString n = QString("d%1p%2").arg(d).arg(p);
            pins << n;
            vectors << "v(" + n + ")";
            if (p == d)
                tb += QString("V%1 src%1 0 DC 0 AC 2\nRS%1_%2 src%1 %3 %4\n").arg(d).arg(p).arg(n).arg(zref);
            else
                tb += QString("RT%1_%2 %3 0 %4\n").arg(d).arg(p).arg(n).arg(zref);
        }
        tb += QString("X%1 %2 %3\n").arg(d).arg(pins.join(' '), subckt);
    }
    tb += QString(".control\nac lin %1 %2 %3\nwrdata ac.txt %4\nquit 0\n.endc\n.end\n")
              .arg(count)
              .arg(from, 0, 'g', 17)
              .arg(to, 0, 'g', 17)
              .arg(vectors.join(' '));
    QFile f(folder + "/tb.cir");
    f.open(QIODevice::WriteOnly);
    f.write(tb.toUtf8());
    f.close();
    const CliRun r = shell(folder, "ngspice -b tb.cir");
    const QStringList lines = QString::fromUtf8(readAll(folder + "/ac.txt")).split('\n', Qt::SkipEmptyParts);
    if (r.status != 0 || lines.size() != count) {
        *why = "ngspice: " + r.out.right(2000) + r.err.right(2000);
        return {};
    }
    std::vector<std::vector<std::vector<C>>> s;
    for (const QString &line : lines) {
        // Per vector: frequency, real, imaginary.
        const QStringList w = line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        if (w.size() != 3 * ports * ports) {
            *why = "ngspice output line: " + line;
            return {};
        }
        std::vector<std::vector<C>> m(static_cast<size_t>(ports), std::vector<C>(static_cast<size_t>(ports)));
        for (int d = 0; d < ports; ++d)
            for (int p = 0; p < ports; ++p) {
                const int at = 3 * (d * ports + p);
                const C v(w[at + 1].toDouble(), w[at + 2].toDouble());
                m[size_t(p)][size_t(d)] = p == d ? v - 1.0 : v;
            }
        s.push_back(std::move(m));
    }
    return s;
}

// S-parameters of the distributed line with the CLI's own R', L', G', C' (per mode, from
// --rlgc at the same frequencies), with its complex impedance sqrt(Z'/Y').
std::vector<std::vector<std::vector<C>>> rlgcLineS(const QString &rlgcCsv, double length, int ports)
{
    std::vector<std::vector<std::vector<C>>> out;
    const QStringList lines = rlgcCsv.split('\n', Qt::SkipEmptyParts);
    for (int k = 1; k < lines.size(); ++k) {
        const QStringList cells = lines[k].split(',');
        const double w = 2 * 3.141592653589793 * cells[0].toDouble();
        C s11[2], s21[2];
        for (int m = 0; m < ports / 2; ++m) {
            const C z(cells[1 + 4 * m].toDouble(), w * cells[2 + 4 * m].toDouble());
            const C y(cells[3 + 4 * m].toDouble(), w * cells[4 + 4 * m].toDouble());
            const C zc = std::sqrt(z / y), gl = std::sqrt(z * y) * length;
            const C d = 2.0 * zc * zref * std::cosh(gl) + (zc * zc + zref * zref) * std::sinh(gl);
            s11[m] = (zc * zc - zref * zref) * std::sinh(gl) / d;
            s21[m] = 2.0 * zc * zref / d;
        }
        if (ports == 2) {
            out.push_back({{s11[0], s21[0]}, {s21[0], s11[0]}});
            continue;
        }
        // Ring order from the even (0) and odd (1) mode.
        const int line[4] = {0, 0, 1, 1}, end[4] = {0, 1, 1, 0};
        std::vector<std::vector<C>> m(4, std::vector<C>(4));
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                const C se = end[i] == end[j] ? s11[0] : s21[0], so = end[i] == end[j] ? s11[1] : s21[1];
                m[size_t(i)][size_t(j)] = line[i] == line[j] ? (se + so) / 2.0 : (se - so) / 2.0;
            }
        out.push_back(m);
    }
    return out;
}

using Sweep = std::vector<std::vector<std::vector<C>>>;

struct Deviation {
    double db = 0, degrees = 0, small = 0;
    QString where; // entry and frequency of the largest angle
};

// Transmissions in decibels and degrees where they are not small (-20 dB); below that,
// and for the reflections, the difference itself. A reflection's decibels measure the
// impedance: the ladder's is complex as that of any line with R' and G' (and its skin
// loss brings the internal inductance with it), the file's is the model's real Z0.
Deviation compare(const Sweep &want, const Sweep &got, const std::vector<double> &f)
{
    Deviation d;
    for (size_t k = 0; k < want.size() && k < got.size(); ++k)
        for (size_t i = 0; i < want[k].size(); ++i)
            for (size_t j = 0; j < want[k].size(); ++j) {
                const C w = want[k][i][j], g = got[k][i][j];
                if (i == j || std::abs(w) < 0.1) {
                    d.small = std::max(d.small, std::abs(g - w));
                    continue;
                }
                d.db = std::max(d.db, std::fabs(20 * std::log10(std::abs(g) / std::abs(w))));
                const double deg = std::fabs(std::arg(g / w)) * 180 / 3.141592653589793;
                if (deg > d.degrees)
                    d.where = QString("S%1%2 at %3 Hz").arg(i + 1).arg(j + 1).arg(f[k]);
                d.degrees = std::max(d.degrees, deg);
            }
    return d;
}

// The section's length from the netlist's first line.
double lengthOf(const QString &netlist)
{
    return netlist.section(", length ", 1).section(' ', 0, 0).toDouble();
}

struct Case {
    const char *what;
    QStringList args; // type and values
    double from, to;  // the sweep, Hz
    int ports;
    bool ladder; // lossy: an RLGC ladder, else T elements
};

} // namespace

TEST(SpiceNetlist, NgspiceMatchesTheTouchstoneFileOfTheLine)
{
    if (!haveNgspice())
        GTEST_SKIP() << "ngspice (Debian package ngspice) is not installed; the SPICE netlists are not run";
    const std::vector<Case> cases = {
        {"lossless coax, T element", {"coax", "tand=0", "rho=0", "din=1mm", "dout=3.5mm", "L=300mm"}, 1e8, 3e9, 2, false},
        {"lossy coax, mismatched", {"coax", "din=1mm", "dout=4mm", "er=2.1", "tand=1e-3", "L=200mm"}, 1e7, 3e9, 2, true},
        {"stripline with a lossy dielectric", {"stripline", "tand=0.005", "L=50mm"}, 1e8, 5e9, 2, true},
        {"microstrip, thin metal", {"microstrip", "T=2um", "L=30mm", "er=3.5"}, 1e7, 2e9, 2, true},
        {"twisted pair, low frequencies", {"twisted-pair", "L=2m"}, 1e5, 1e8, 2, true},
        {"lossless coupled stripline", {"coupled-stripline", "tand=0", "rho=0", "L=40mm"}, 1e8, 4e9, 4, false},
        {"lossy coupled microstrip", {"coupled-microstrip", "L=40mm", "er=4", "tand=0.01"}, 1e7, 1e9, 4, true},
        {"lossy coupled microstrip, pairs order", {"coupled-microstrip", "L=40mm", "er=4", "tand=0.01", "--port-order",
                                                   "pairs"}, 1e7, 1e9, 4, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const int count = 21;
        const QString ext = c.ports == 2 ? "s2p" : "s4p";
        const QString sweep = QString("f=%1Hz:%2Hz:%3").arg(c.from, 0, 'g', 17).arg(c.to, 0, 'g', 17).arg(count);
        const CliRun r = cli(dir.path(), c.args + QStringList{"--sweep", sweep, "--touchstone", "line." + ext, "--spice",
                                                            "line.cir"});
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        const QString netlist = QString::fromUtf8(readAll(dir.filePath("line.cir")));
        const QString subckt = netlist.section(".SUBCKT ", 1).section(' ', 0, 0);
        ASSERT_FALSE(subckt.isEmpty()) << netlist.left(500).toStdString();
        // Lossless lines are T elements, lossy ones a ladder (no T element).
        EXPECT_EQ(netlist.contains(QRegularExpression("^T", QRegularExpression::MultilineOption)), !c.ladder);
        touchstoneread::File ts;
        ASSERT_EQ(touchstoneread::parse(readAll(dir.filePath("line." + ext)).toStdString(), size_t(c.ports), ts), "");
        QString why;
        const auto spice = ngspiceS(dir.path(), "line.cir", subckt, c.ports, c.from, c.to, count, &why);
        ASSERT_EQ(spice.size(), size_t(count)) << why.toStdString();
        for (int k = 0; k < count; ++k)
            ASSERT_NEAR(ts.frequency[size_t(k)], c.from + (c.to - c.from) * k / (count - 1), 1e-9 * c.to);
        const Deviation d = compare(ts.matrix, spice, ts.frequency);
        EXPECT_LE(d.db, 0.1) << d.where.toStdString();
        EXPECT_LE(d.degrees, 1.0) << d.where.toStdString();
        EXPECT_LE(d.small, 0.02);
        // The distributed line of the same R', L', G', C' (its impedance complex where the
        // Touchstone file's is real): what the ladder approximates.
        const CliRun rlgc = cli(dir.path(), c.args.mid(0, c.args.indexOf("--port-order")) +
                                                QStringList{"--sweep", sweep, "--rlgc"});
        ASSERT_EQ(rlgc.status, 0);
        auto line = rlgcLineS(rlgc.out, ts.frequency.empty() ? 0 : lengthOf(netlist), c.ports);
        if (c.args.contains("pairs"))
            for (auto &m : line) {
                const int fromRing[4] = {0, 3, 1, 2};
                auto ring = m;
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j)
                        m[size_t(i)][size_t(j)] = ring[size_t(fromRing[i])][size_t(fromRing[j])];
            }
        const Deviation l = compare(line, spice, ts.frequency), floor = compare(ts.matrix, line, ts.frequency);
        std::printf("%-40s %s\n  against the file: %.4f dB, %.3f deg (%s), small %.4f\n"
                    "  against the RLGC line: %.4f dB, %.3f deg (%s), small %.4f\n"
                    "  RLGC line against the file: %.4f dB, %.3f deg (%s), small %.4f\n",
                    c.what, netlist.section("* mode ", 1).section(';', 0, 0).toUtf8().constData(), d.db, d.degrees,
                    d.where.toUtf8().constData(), d.small, l.db, l.degrees, l.where.toUtf8().constData(), l.small,
                    floor.db, floor.degrees, floor.where.toUtf8().constData(), floor.small);
    }
}

TEST(SpiceNetlist, CellsPinsAndRefusalsWithoutNgspice)
{
    using namespace lineexport;
    Section s;
    s.frequency = 1e9;
    s.length = 0.3;
    s.mode[0] = {50, 4, 0.5, 0.1};
    // At most 0.1 rad a cell, and a phase error of x^3/24 a cell below 0.25 degree in all.
    auto cells = [](double theta) {
        return int(std::max(std::ceil(theta / 0.1), std::ceil(std::sqrt(std::pow(theta, 3) / (24 * 0.25 * pi / 180)))));
    };
    EXPECT_EQ(ladderCells(s), cells(2 * pi * 1e9 * 2 * 0.3 / c0)); // 2 wavelengths: 138
    s.length = 3;
    EXPECT_EQ(ladderCells(s), cells(2 * pi * 1e9 * 2 * 3 / c0));
    s.length = 0.01; // electrically short: the 0.1 rad rule
    EXPECT_EQ(ladderCells(s), 5);
    s.length = 300;
    EXPECT_EQ(ladderCells(s), 0);
    std::string error;
    EXPECT_EQ(spiceNetlist({s}, PortOrder::Ring, "coax", &error), "");
    EXPECT_NE(error.find("wavelengths long"), std::string::npos) << error;

    // Lossless: T elements, for a pair one per mode behind the pins of the port order.
    s.length = 0.3;
    s.mode[0].alphaC = s.mode[0].alphaD = 0;
    const std::string single = spiceNetlist({s}, PortOrder::Ring, "coupled-x", &error);
    EXPECT_NE(single.find(".SUBCKT linecalc_coupled_x p1 p2\nT1 p1 0 p2 0 Z0=50 TD=2.00138457119e-09\n"), std::string::npos)
        << single;
    s.coupled = true;
    s.mode[1] = {30, 3, 0, 0};
    const std::string ring = spiceNetlist({s}, PortOrder::Ring, "pair", &error);
    const std::string pairs = spiceNetlist({s}, PortOrder::Pairs, "pair", &error);
    // Line 2's far end is p3 in ring order, p4 in pairs order.
    EXPECT_NE(ring.find("Vf2 p3 sf2 0\n"), std::string::npos) << ring;
    EXPECT_NE(pairs.find("Vf2 p4 sf2 0\n"), std::string::npos) << pairs;
    EXPECT_NE(ring.find("To mon 0 mof 0 Z0=30 "), std::string::npos) << ring;

    // No line at one of the frequencies: no netlist.
    s.mode[1].z0 = 0;
    EXPECT_EQ(spiceNetlist({s}, PortOrder::Ring, "pair", &error), "");
    EXPECT_NE(error.find("no impedance"), std::string::npos) << error;
}
