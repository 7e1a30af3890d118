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
        {"stripline with a lossy dielectric", {"stripline", "tand=0.02", "L=50mm"}, 1e8, 5e9, 2, true},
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
        double worstDb = 0, worstDeg = 0, worstSmall = 0;
        for (int k = 0; k < count; ++k) {
            ASSERT_NEAR(ts.frequency[size_t(k)], c.from + (c.to - c.from) * k / (count - 1), 1e-9 * c.to);
            for (int i = 0; i < c.ports; ++i)
                for (int j = 0; j < c.ports; ++j) {
                    const C want = ts.matrix[size_t(k)][size_t(i)][size_t(j)], got = spice[size_t(k)][size_t(i)][size_t(j)];
                    // Decibels and degrees where the entry is not small; below -20 dB the difference itself.
                    if (std::abs(want) >= 0.1) {
                        worstDb = std::max(worstDb, std::fabs(20 * std::log10(std::abs(got) / std::abs(want))));
                        worstDeg = std::max(worstDeg, std::fabs(std::arg(got / want)) * 180 / 3.141592653589793);
                    } else {
                        worstSmall = std::max(worstSmall, std::abs(got - want));
                    }
                }
        }
        EXPECT_LE(worstDb, 0.1);
        EXPECT_LE(worstDeg, 1.0);
        EXPECT_LE(worstSmall, 0.01);
        std::printf("%-40s cells %4lld: worst %.4f dB, %.3f deg, small entries %.4f\n", c.what,
                    (long long)netlist.count(QRegularExpression("^C\\S*_\\d+ ", QRegularExpression::MultilineOption)),
                    worstDb, worstDeg, worstSmall);
    }
}
