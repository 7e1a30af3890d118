// linecalc-cli, run as a program: output lines, JSON shape, the row options,
// schematic output, the arbitrary cross section, and the error exits.
#include <gtest/gtest.h>

#include <map>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "devicenode.h"
#include "headlessrowview.h"
#include "linetypes.h"
#include "modelharness.h"
#include "transmissionline.h"

using namespace harness;

namespace {

// Turns the sweep's angle column, which is in degrees, into radians for the Touchstone comparison.
constexpr double pi = 3.141592653589793;

// What one run of the program left behind. status keeps -1 unless the shell ended by a normal
// exit. A program killed by a signal gives -1 or 128 plus the signal number, and neither matches a
// status the tests expect.
struct CliRun {
    int status = -1;
    QString out, err;
    // Empty parts are dropped, so the final newline adds no element and the size is the number of
    // printed rows.
    QStringList lines() const { return out.split('\n', Qt::SkipEmptyParts); }
    // The value text of the line "name: value".
    QString value(const QString &name) const
    {
        // The colon and space belong to the prefix, so a name must match the whole label: "W"
        // finds "W: 1 mm" and returns "1 mm". The first match wins.
        for (const QString &l : lines())
            if (l.startsWith(name + ": "))
                return l.mid(name.size() + 2);
        // A missing row gives a null string, which compares equal to an empty one and converts to
        // 0. Tests that compare two runs therefore check that the row is there.
        return QString();
    }
};

// Makes one shell word of any argument. Inside single quotes the shell leaves everything alone
// except the quote itself, which is written as close, escaped quote, reopen: it's becomes
// 'it'\''s'. Arguments with spaces, such as "Z_odd = Z_diff / 2=40", and the empty file name after
// --touchstone reach the program whole this way.
QString quoted(const QString &arg)
{
    QString s = arg;
    s.replace("'", "'\\''");
    return "'" + s + "'";
}

// Runs the program through the shell, waits for it and reads both streams back from files. The
// runs share these two files and each run truncates them, so runs must follow one another. The
// returned CliRun holds its own copies, which is why a test can compare an earlier run with a
// later one.
CliRun cli(const QStringList &args)
{
    // One folder serves the whole test process and is removed when the static object is destroyed
    // at exit.
    static QTemporaryDir dir;
    const QString outFile = dir.filePath("out"), errFile = dir.filePath("err");
    QString command = quoted(QString(LINECALC_BIN_DIR) + "/linecalc-cli");
    for (const QString &a : args)
        command += " " + quoted(a);
    command += " >" + quoted(outFile) + " 2>" + quoted(errFile);
    CliRun r;
    // system() returns a wait status, not the exit code: on Linux an exit code of 2 arrives as
    // 512, and WEXITSTATUS extracts the 2.
    const int raw = std::system(command.toUtf8().constData());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    QFile o(outFile), e(errFile);
    if (o.open(QIODevice::ReadOnly))
        r.out = QString::fromUtf8(o.readAll());
    if (e.open(QIODevice::ReadOnly))
        r.err = QString::fromUtf8(e.readAll());
    return r;
}

// A cross section for the arbitrary type, with tabs between the fields and x/y corner points. The
// strip runs from 0/1 to 1/1 on a substrate that fills y = 0 to 1, with the ground at y = 0.
// Substrate and air reach 10 mm beyond the strip on both sides, and the air ends at y = 11.
const char *const microstripDefinition = "unit mm\n"
                                         "air:\t1\t0\tazure\t-10/1 11/1 11/11 -10/11\n"
                                         "conductor:\tsignal\t1e-8\tred\t0/1 1/1\n"
                                         "substrate:\t9.6\t1e-3\tgray\t-10/0 11/0 11/1 -10/1\n"
                                         "ground:\tgnd\t1e-8\torange\t-10/0 11/0\n";

// Writes a file for the program to read and returns its path. The file object is destroyed on
// return, which flushes and closes it before a run can open it. Writing the same name again
// replaces the earlier content. The text is taken as a C string, so it ends at the first zero
// byte.
QString writeFile(const QString &name, const char *text)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

} // namespace

TEST(CliList, NamesEveryTypeInListOrderWithItsRows)
{
    const CliRun r = cli({"--list"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = r.lines();
    // Fatal on a mismatch, because the loop below indexes lines by the type's position. Comparing
    // by position also checks the order, on which the tests that use lineTypes()[0] and [1]
    // depend.
    ASSERT_EQ(lines.size(), int(lineTypes().size()));
    for (size_t i = 0; i < lineTypes().size(); ++i)
        EXPECT_TRUE(lines[int(i)].startsWith(QString(lineTypes()[i].name) + ": ")) << lines[int(i)].toStdString();
    // Which RF rows synthesise which dimension; the arbitrary line only sets its length
    // from the angle (the list claimed Z0 for it, which it refuses).
    EXPECT_EQ(lines[0], "microstrip: f er tand rho mur roughness T H W L; synthesize: Z0 (W), Angle (L)");
    EXPECT_EQ(lines[1], "stripline: f er tand rho mur roughness T H h W L; synthesize: Z0 (W), Angle (L)");
    // Looked up by the type printed in the line, so an entry whose type is not registered is
    // passed over instead of failing.
    const std::map<QString, QString> expected = {
        {"arbitrary", "Angle (L)"},
        {"waveguide", "Z0 (a or b), Angle (L)"},
        {"coax", "Z0 (din or dout), Angle (L)"},
        {"coupled-microstrip", "Z_even and Z_odd (W and S), Angle even, Angle odd (L)"},
        {"coupled-coplanar", "Z_even and Z_odd (W and S or G and S), Angle even, Angle odd (L)"},
    };
    for (const QString &l : lines) {
        // The type is the text before the first colon. The synthesis part is everything after its
        // marker, so colons further on do no harm.
        const QString type = l.section(':', 0, 0), synthesis = l.section("; synthesize: ", 1);
        if (const auto it = expected.find(type); it != expected.end()) {
            EXPECT_EQ(synthesis, it->second) << type.toStdString();
        }
        // Empty brackets would mean a target offered without a dimension to vary for it.
        EXPECT_FALSE(synthesis.contains("()")) << l.toStdString();
    }
}

TEST(CliRows, FirstStartMicrostripAsTheWindowShowsIt)
{
    const CliRun r = cli({"microstrip"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty());
    // Compares the complete output, so an added, missing or reordered row fails as well as a
    // changed value. The total is 0.0861342 + 0.00436793 = 0.0905 dB, without the radiation
    // losses; over L = 0.1 m that is 0.905 dB/m.
    EXPECT_EQ(r.lines(), QString::fromUtf8("Frequency: 1 GHz\n"
                                           "\u03b5r: 9.8\n"
                                           "tan \u03b4: 2e-4\n"
                                           "Resistivity: 1.72e-8\n"
                                           "Conductor \u03bcr: 0.999994\n"
                                           "Roughness: 0.1 \u00b5m\n"
                                           "T: 20 \u00b5m\n"
                                           "H: 1 mm\n"
                                           "W: 1 mm\n"
                                           "L: 100 mm\n"
                                           "Z0: 48.7362 \u03a9\n"
                                           "Angle: 306.581 degree\n"
                                           "Skin Depth: 2.0873 \u00b5m\n"
                                           "effective \u03b5r: 6.51819\n"
                                           "Conductor Losses: 0.0861342 dB\n"
                                           "Dielectric Losses: 0.00436793 dB\n"
                                           "Radiation Losses: 0.0157658 dB\n"
                                           "Single-Mode Range: 0 Hz ... 27.6 GHz\n"
                                           // conductor (with roughness) and dielectric, over L and per metre
                                           "Total Losses (conductor + dielectric): 0.0905022 dB (0.905022 dB/m)")
                             .split('\n'));
}

// Values with units select the unit as the window's selector would; the results
// equal those of the model driven directly with the same rows.
TEST(CliRows, ValuesWithUnitsMatchTheModel)
{
    struct Case {
        QStringList args;
        // The rows are indices into the view's parameter rows: W=10mil on the command line
        // corresponds to row 10 with text "10" and unit mil. With -1 the row keeps its first-start
        // unit, so H=1.6 means 1.6 mm.
        QList<std::tuple<int, const char *, int>> rows; // row, text, unit (-1: keep)
    } cases[] = {
        {{"W=10mil", "H=0.254mm", "T=17um", "f=2.4GHz"}, {{10, "10", mil}, {7, "0.254", mm}, {6, "17", um}, {0, "2.4", GHz}}},
        {{"T=35\u00b5m", "er=4.5", "tand=0.02", "L=2inch"}, {{6, "35", um}, {1, "4.5", -1}, {2, "0.02", -1}, {13, "2", inch}}},
        {{"H=1.6", "rho=2.4e-8", "mur=1", "roughness=1um", "f=500MHz"},
         {{7, "1.6", -1}, {3, "2.4e-8", -1}, {4, "1", -1}, {5, "1", um}, {0, "500", MHz}}},
        {{"W=0.001m", "H=1e-3m", "f=1e9Hz"}, {{10, "0.001", m}, {7, "1e-3", m}, {0, "1e9", Hz}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QStringList args = {"microstrip"};
        args += c.args;
        const CliRun r = cli(args);
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        // Fresh for each case, so no row value carries over from the one before. The view is
        // declared before the model that works on it and so is destroyed after it.
        HeadlessRowView view;
        auto model = lineTypes()[0].create(&view);
        model->setupGui();
        for (const auto &[row, text, unit] : c.rows) {
            // The unit is selected before the text is entered, so the number is entered in the
            // unit named on the command line.
            if (unit >= 0)
                view.setUnitIndex(row, unit);
            view.setParameterText(row, QString::fromUtf8(text));
        }
        model->calculate();
        // Strings are compared, not numbers, so the formatting must agree too. The rf text carries
        // no unit and gets one here, while the results texts already contain theirs.
        EXPECT_EQ(r.value("Z0"), view.rf[0].text + QString::fromUtf8(" \u03a9"));
        EXPECT_EQ(r.value("Angle"), view.rf[1].text + " degree");
        EXPECT_EQ(r.value("Conductor Losses"), view.results[2].text);
        EXPECT_EQ(r.value("Skin Depth"), view.results[0].text);
    }
    // The row is printed in the unit it was given: 10 mil, not 0.254 mm.
    EXPECT_EQ(cli({"microstrip", "W=10mil"}).value("W"), "10 mil");
    EXPECT_EQ(cli({"microstrip", "f=2.4GHz"}).value("Frequency"), "2.4 GHz");
}

TEST(CliJson, OneObjectWithRowsAndFullPrecisionValues)
{
    const CliRun r = cli({"stripline", "W=0.8", "h=0.4", "--json"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    // The complete standard output is parsed, so any text before or after the object is an error
    // here.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ASSERT_TRUE(doc.isObject());
    const QJsonObject o = doc.object();
    // QJsonObject returns its keys sorted, hence the alphabetical list. The match is exact, so a
    // successful run has no "message" key.
    EXPECT_EQ(o.keys(), QStringList({"parameters", "results", "rf", "type", "values"}));
    EXPECT_EQ(o["type"].toString(), "stripline");
    const QJsonObject p = o["parameters"].toObject();
    EXPECT_EQ(p["W"].toString(), "0.8 mm");
    EXPECT_EQ(p["h"].toString(), "0.4 mm");
    EXPECT_EQ(p["er"].toString(), "9.8");
    // The eleven rows that --list names for the stripline: f er tand rho mur roughness T H h W L.
    EXPECT_EQ(p.keys().size(), 11);
    const QJsonObject rf = o["rf"].toObject();
    EXPECT_EQ(rf.keys(), QStringList({"Angle", "Z0"}));
    const QJsonObject res = o["results"].toObject();
    EXPECT_TRUE(res.contains("Single-Mode Range"));
    EXPECT_TRUE(res["Dielectric Losses"].toString().endsWith(" dB"));

    // The model itself, at full precision.
    HeadlessRowView view;
    // Index 1 is the stripline, an order that the --list test holds fixed. Below, row 10 is W and
    // row 8 is h, both in their first-start unit.
    auto model = lineTypes()[1].create(&view);
    model->setupGui();
    view.setParameterText(10, "0.8");
    view.setParameterText(8, "0.4");
    model->calculate();
    const QJsonObject v = o["values"].toObject();
    // Exact equality is intended: the number in the JSON must carry enough digits to give back the
    // same double.
    EXPECT_EQ(v["z0"].toDouble(), model->z0);
    // One conductor loss in Np/m: the text rows' value, roughness included.
    EXPECT_EQ(v["alphaC"].toDouble(), model->alphaC * model->roughnessFactor());
    // Without a factor clearly above 1 the check before this one could not tell whether the
    // roughness had been applied.
    EXPECT_GT(model->roughnessFactor(), 1.01); // the first-start roughness of 0.1 µm counts
    // 8.6859 is 20 / ln 10, the decibels in one neper, and 0.1 is the first-start length of 100 mm
    // in metres. The tolerance allows for the rounding of the text row.
    EXPECT_NEAR(leadingNumber(o["results"].toObject()["Conductor Losses"].toString()),
                v["alphaC"].toDouble() * 8.685889638065037 * 0.1, 1e-5);
    // The values object is in SI units: 0.8 mm is written as 0.0008.
    EXPECT_EQ(v["width"].toDouble(), 0.8e-3);
    EXPECT_EQ(v["topDistance"].toDouble(), 0.4e-3);
    EXPECT_EQ(v["frequency"].toDouble(), 1e9);
    // The rf object holds the number as the window's row shows it, rounded, unlike z0 in the
    // values object.
    EXPECT_EQ(rf["Z0"].toDouble(), view.rf[0].text.toDouble());
    // isDouble is false for a missing key and for null alike, so this checks that the quantity is
    // there and finite.
    for (const char *k : {"epsR", "tanD", "rho", "muR", "roughness", "skinDepth", "length", "epsEff", "alphaD",
                          "angle", "substrateHeight", "thickness"})
        EXPECT_TRUE(v[k].isDouble()) << k;
}

TEST(CliJson, UnusableValuesBecomeNull)
{
    // Zero thickness: the stripline's conductor loss is infinite, which JSON cannot hold.
    const CliRun r = cli({"stripline", "T=0", "--json"});
    // An infinite loss does not count as a failure of the run: the status stays 0 and the
    // impedance remains a number.
    ASSERT_EQ(r.status, 0);
    const QJsonObject v = QJsonDocument::fromJson(r.out.toUtf8()).object()["values"].toObject();
    ASSERT_TRUE(v.contains("alphaC"));
    EXPECT_TRUE(v["alphaC"].isNull());
    EXPECT_TRUE(v["z0"].isDouble());
}

// Below cut-off a waveguide has no impedance: the CLI says why, exits 1 and writes null
// (it printed Z0 0 Ω, losses "0 dB" and exited 0); above cut-off it is a normal result.
TEST(CliJson, WaveguideBelowCutOffIsNullWithMessage)
{
    // The cut-off frequency is c / (2 a sqrt(er)): 2.998e8 / (2 * 0.005 * 3.1305) gives 9.58 GHz.
    const QString message = "below cut-off (f_c = 9.58 GHz)"; // a = 5 mm filled with εr 9.8
    const CliRun r = cli({"waveguide", "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.trimmed(), message);
    const QJsonObject top = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(top["message"].toString(), message);
    EXPECT_TRUE(top["rf"].toObject()["Z0"].isNull());
    EXPECT_TRUE(top["rf"].toObject()["Angle"].isNull());
    const QJsonObject v = top["values"].toObject();
    // A missing key is not null for QJsonValue, so each of these must be present and written as
    // null.
    for (const char *k : {"z0", "epsEff", "alphaC", "alphaD", "angle", "zF"})
        EXPECT_TRUE(v[k].isNull()) << k;
    // What was entered stays a number; null replaces the quantities that depend on propagation.
    EXPECT_EQ(v["wgA"].toDouble(), 0.005);
    // In the text rows the message stands where the value would be, both in the JSON results and
    // in the plain output below.
    EXPECT_EQ(top["results"].toObject()["Conductor Losses"].toString(), message);

    const CliRun text = cli({"waveguide"});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.value("Z0"), message);
    EXPECT_EQ(text.value("effective \u03b5r"), message);

    // 15 GHz lies above the 9.58 GHz cut-off, so the same geometry now gives a positive impedance
    // and no message.
    const CliRun above = cli({"waveguide", "f=15GHz", "--json"});
    EXPECT_EQ(above.status, 0) << above.err.toStdString();
    const QJsonObject a = QJsonDocument::fromJson(above.out.toUtf8()).object();
    EXPECT_FALSE(a.contains("message"));
    EXPECT_GT(a["rf"].toObject()["Z0"].toDouble(), 0);
}

// The waveguide's a is solved with the cut-off it moves (it stopped at 89.5 Ω, exit 3).
TEST(CliSynthesis, WaveguideWidthReachesTheTarget)
{
    const CliRun r = cli({"waveguide", "f=15GHz", "--synthesize", "Z0=100"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // chopped(3) drops " mm", and a bare number is read in that same first-start unit. Running the
    // printed width again tests the solution from outside, including the rounding of the printed
    // digits.
    const CliRun check = cli({"waveguide", "f=15GHz", "a=" + r.value("a").chopped(3)});
    EXPECT_NEAR(leadingNumber(check.value("Z0")), 100.0, 1e-3);
}

TEST(CliSynthesis, WidthForImpedanceAndLengthForAngle)
{
    // Height and thickness are given together with the target, so the width is solved for this
    // geometry and not for the first-start one. The check run has to repeat both.
    const CliRun r = cli({"microstrip", "H=0.635", "T=5um", "--synthesize", "Z0=50"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.value("Z0"), QString::fromUtf8("50 \u03a9"));
    // Analysing the written width gives the impedance back.
    const QString W = r.value("W");
    ASSERT_TRUE(W.endsWith(" mm"));
    const CliRun check = cli({"microstrip", "H=0.635", "T=5um", "W=" + W.chopped(3)});
    EXPECT_NEAR(check.value("Z0").section(' ', 0, 0).toDouble(), 50.0, 1e-3);

    // An angle target moves the length alone: the width keeps its first-start 1 mm.
    const CliRun a = cli({"microstrip", "--synthesize", "Angle=90"});
    EXPECT_EQ(a.value("W"), "1 mm");
    EXPECT_EQ(a.value("Angle"), "90 degree");
    EXPECT_NE(a.value("L"), "100 mm");
}

TEST(CliSynthesis, CoupledPairTakesBothModes)
{
    // A target's name may contain equals signs: the value is what follows the last one, so this
    // asks for 40 in the row "Z_odd = Z_diff / 2". The short form Z_even selects the row labelled
    // "Z_even = 2*Z_common".
    const CliRun r = cli({"coupled-microstrip", "--synthesize", "Z_even=60", "--synthesize", "Z_odd = Z_diff / 2=40"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const CliRun check = cli({"coupled-microstrip", "W=" + r.value("W").chopped(3), "S=" + r.value("S").chopped(3)});
    // value() needs the complete printed label, unlike the short name accepted by --synthesize.
    EXPECT_NEAR(check.value("Z_even = 2*Z_common").section(' ', 0, 0).toDouble(), 60.0, 1e-3);
    EXPECT_NEAR(check.value("Z_odd = Z_diff / 2").section(' ', 0, 0).toDouble(), 40.0, 1e-3);
}

// --vary names the dimension a type varies anyway: accepted (it was refused), and the
// synthesis is the same as without it; a dimension the type never varies stays refused.
TEST(CliSynthesis, VaryAcceptsTheDimensionATypeAlwaysVaries)
{
    for (const QStringList &args : {QStringList{"microstrip", "--synthesize", "Z0=60"},
                                    QStringList{"coupled-microstrip", "--synthesize", "Z_even=70"}}) {
        SCOPED_TRACE(args[0].toStdString());
        const CliRun plain = cli(args);
        // The argument list is copied before the option is appended, since args is const. The two
        // runs then differ in --vary alone, and their complete outputs must match.
        const CliRun varied = cli(QStringList(args) << "--vary" << "W");
        EXPECT_EQ(varied.status, 0) << varied.err.toStdString();
        EXPECT_EQ(varied.out, plain.out);
    }
    // The status is 2, that of a faulty command line: the request is refused before any synthesis.
    const CliRun height = cli({"microstrip", "--vary", "H", "--synthesize", "Z0=60"});
    EXPECT_EQ(height.status, 2);
    EXPECT_TRUE(height.err.contains("'H' is not a dimension that microstrip can vary")) << height.err.toStdString();
}

// --vary picks the dimension a synthesis changes, for any type with choice buttons.
TEST(CliSynthesis, VaryChoosesTheDimension)
{
    for (const LineType &t : lineTypes()) {
        HeadlessRowView view;
        auto model = t.create(&view);
        model->setupGui();
        // Looks for a type in which rows 10 and 11 are alternatives to choose between. Coupled
        // types are passed over because they have no single Z0 row to aim at. The test ends with
        // the first type that fits.
        if (!view.parameters[11].choiceVisible || model->isCoupled())
            continue;
        SCOPED_TRACE(t.name);
        // Row names may contain rich-text tags, while the command line uses plain ones:
        // x<sub>1</sub> would become x1.
        const QString first = QString(view.parameters[10].name).remove(QRegularExpression("<[^>]*>")).trimmed();
        const QString second = QString(view.parameters[11].name).remove(QRegularExpression("<[^>]*>")).trimmed();
        const CliRun plain = cli({t.name});
        // A target 20 % above the first-start impedance forces a change of geometry but stays
        // close to what the line already gives.
        const CliRun varied = cli({t.name, "--vary", second, "--synthesize", "Z0=" + QString::number(
                                    plain.value("Z0").section(' ', 0, 0).toDouble() * 1.2)});
        ASSERT_EQ(varied.status, 0) << varied.err.toStdString();
        // If the row were missing in both runs, the next comparison would hold between two empty
        // strings.
        EXPECT_FALSE(plain.value(first).isEmpty());
        EXPECT_EQ(varied.value(first), plain.value(first));
        EXPECT_NE(varied.value(second), plain.value(second));
        return;
    }
    GTEST_SKIP() << "no registered type shows choice buttons";
}

TEST(CliSchematic, DocumentsOnStandardOutput)
{
    const CliRun r = cli({"microstrip", "--schematic"});
    ASSERT_EQ(r.status, 0);
    // The document is compared character by character, with the first-start values. Numbers are
    // written plainly here, such as 0.0002 for the row that reads 2e-4.
    EXPECT_EQ(r.out, QString::fromUtf8("<Brevanta Schematic 6.0>\n<Components>\n"
                                       "MLIN MS1 1 180 100 -26 15 0 \"Subst1\"1\"1mm\"1\"100mm\"1\n"
                                       "SUBST Subst1 1 380 130 -30 24 0 \"9.8\"1\"1mm\"1\"20\u00b5m\"1\"0.0002\"1"
                                       "\"1.72e-08\"1\"0.1\u00b5m\"1\n"
                                       "</Components>\n<Wires>\n</Wires>\n"));
    // 2 * h is 1.98 mm against H = 2 mm, so a deviation of 1 % still counts as symmetric. The
    // simulation spans a decade either side of the 2 GHz entered: 0.2 GHz to 20 GHz.
    const CliRun c = cli({"stripline", "H=2", "h=0.99", "f=2GHz", "--circuit"});
    ASSERT_EQ(c.status, 0);
    EXPECT_TRUE(c.out.startsWith("<Brevanta Schematic 6.0>\n<Components>\n"
                                 ".SP SP1 1 80 280 0 9 0 \"log\"1\"0.2 GHz\"1\"20 GHz\"1\"201\"1"));
    EXPECT_TRUE(c.out.endsWith("270 100 270 120\n</Wires>\n"));
}

TEST(CliSchematic, ModelMessageGoesToStandardError)
{
    // The command line itself is valid, so a refusal by the model gives status 1 and not 2.
    // Standard output stays empty, so a redirected schematic never contains the message.
    const CliRun r = cli({"stripline", "h=0.3", "--circuit"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err, "No Schematic for unsymmetric striplines available.\nPlease set H = 2*h\n");
}

// Every type without a schematic answers with its model's message, as the error box would.
TEST(CliSchematic, TypesWithoutSchematicReportTheirMessage)
{
    int checked = 0;
    for (const LineType &t : lineTypes()) {
        // The arbitrary type cannot run without a definition file, which would give a command line
        // error instead of the model's answer.
        if (QString(t.name) == "arbitrary")
            continue;
        HeadlessRowView view;
        auto model = t.create(&view);
        model->setupGui();
        model->calculate();
        // createSchematic returns either the document or a message, and a leading '<' tells them
        // apart. The model driven here supplies the expected text, so the test needs no list of
        // the types that have a schematic.
        const QString doc = model->createSchematic(true);
        SCOPED_TRACE(t.name);
        const CliRun r = cli({t.name, "--circuit"});
        if (doc.startsWith('<')) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.out, doc);
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(r.out.isEmpty());
            // The program adds a newline to a message but prints a document as it is.
            EXPECT_EQ(r.err, doc + "\n");
            ++checked;
        }
    }
    // Reports a skip instead of a pass when no message was compared.
    if (checked == 0)
        GTEST_SKIP() << "every registered type has a schematic";
}

TEST(CliErrors, BadCommandLinesExitTwoWithOneLine)
{
    // A valid definition, so the runs that use it fail because of the options around it and not
    // because of the file's content.
    const QString definition = writeFile("ms.txt", microstripDefinition);
    struct Case {
        QStringList args;
        // Compared as a substring of the error text, so the wording around it may change. Where
        // the fault has no text of its own on the command line, this is a phrase from the message.
        const char *named; // the offending text the message names
    } cases[] = {
        {{"microstrap"}, "microstrap"},
        {{"microstrip", "Q=5"}, "Q"},
        {{"microstrip", "h=0.5"}, "h"}, // stripline's row, hidden for the microstrip
        {{"microstrip", "W=10furlong"}, "furlong"},
        {{"microstrip", "W=abc"}, "abc"},
        {{"microstrip", "W="}, "W"},
        {{"microstrip", "H=nan"}, "nan"},
        {{"microstrip", "f=infGHz"}, "inf"},
        {{"microstrip", "er=4GHz"}, "4GHz"}, // a plain number row takes no unit
        {{"microstrip", "f=2.4mm"}, "mm"},   // not a frequency unit
        {{"microstrip", "--synthesize", "Z9=50"}, "Z9"},
        {{"microstrip", "--synthesize", "Z0=fifty"}, "fifty"},
        {{"microstrip", "--vary", "H"}, "H"}, // no synthesis of the microstrip varies H
        {{"microstrip", "--vary"}, "--vary"},
        {{"microstrip", "--frobnicate"}, "--frobnicate"},
        {{"microstrip", "--schematic", "--json"}, "--json"},
        {{"microstrip", "--definition", definition}, "--definition"},
        {{"arbitrary"}, "--definition"},
        {{"arbitrary", "--definition", "/nonexistent/def.txt"}, "/nonexistent/def.txt"},
        {{"arbitrary", "--definition", "/dev/zero"}, "not a regular file"},
        {{"arbitrary", "--definition", QDir::tempPath()}, "not a regular file"},
        // No synthesis: the impedance of a cross section comes from its geometry.
        {{"arbitrary", "--definition", definition, "--synthesize", "Z0=75"}, "no synthesis"},
        {{"microstrip", "--sweep", "W=1:2"}, "--sweep"},
        {{"microstrip", "--sweep", "Q=1:2:3"}, "Q"},
        {{"microstrip", "--sweep", "f=1GHz:2GHz:0"}, "point count"},
        {{"microstrip", "--sweep", "W=0:2:5:log"}, "logarithmic"},
        // Values no line has (er = 0.5 gave Z0 = 0, f < 0 NaN losses, W < 0 rows of zeros).
        {{"microstrip", "er=0.5"}, "er"},
        {{"microstrip", "f=-1GHz"}, "-1GHz"},
        {{"microstrip", "f=0"}, "f"},
        {{"microstrip", "tand=-1e-3"}, "tand"},
        {{"microstrip", "rho=-1e-8"}, "rho"},
        {{"microstrip", "mur=0"}, "mur"},
        {{"microstrip", "roughness=-1um"}, "roughness"},
        {{"microstrip", "W=-1mil"}, "negative dimension"},
        {{"coax", "din=-1"}, "negative dimension"},
        {{"microstrip", "--sweep", "W=-1:1:3"}, "negative dimension"},
        {{"microstrip", "--sweep", "f=-1GHz:1GHz:3"}, "-1GHz"},
        {{"microstrip", "--touchstone", ""}, "file name"},
        {{"microstrip", "--sweep", "W=1:2:3", "--touchstone", "x.s2p"}, "frequency"},
        {{"waveguide", "--field-check"}, "field solver"},
        {{}, "usage"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = cli(c.args);
        // Status 2 stands for a command line that cannot be carried out. The other tests expect 1
        // for a message from the model, 3 for a missed synthesis target and 4 for a file that
        // could not be written.
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        // Without arguments the program prints its usage, which is not held to the one-line rule.
        if (!c.args.isEmpty()) {
            EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        }
        EXPECT_TRUE(r.err.contains(c.named)) << r.err.toStdString();
    }
}

TEST(CliArbitrary, SolvesADefinitionFileWithBorderValue)
{
    const QString definition = writeFile("ms.txt", microstripDefinition);
    const CliRun r = cli({"arbitrary", "--definition", definition});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const double z0 = r.value("Z0").section(' ', 0, 0).toDouble();
    const double eps = r.value(QString::fromUtf8("effective \u03b5r")).toDouble();
    const double border = r.value("Border potential").toDouble();
    // The strict lower bound also catches a missing row, which would convert to 0.
    EXPECT_GT(border, 0);
    EXPECT_LT(border, 1);
    EXPECT_TRUE(r.value("Capacitance").endsWith(" pF"));
    EXPECT_TRUE(r.value("Inductance").endsWith(" nH"));

    // The same strip as a closed-form microstrip (1 mm on 1 mm, εr = 9.6, no thickness, static).
    const CliRun closed = cli({"microstrip", "W=1", "H=1", "T=0", "er=9.6", "f=1Hz"});
    EXPECT_LT(relErr(z0, closed.value("Z0").section(' ', 0, 0).toDouble()), 0.03);
    EXPECT_LT(relErr(eps, closed.value(QString::fromUtf8("effective \u03b5r")).toDouble()), 0.03);

    // Frequency and length rescale the solved line: twice as long, twice the angle and capacitance.
    const CliRun longer = cli({"arbitrary", "--definition", definition, "L=200", "f=2GHz", "--json"});
    ASSERT_EQ(longer.status, 0) << longer.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(longer.out.toUtf8()).object();
    EXPECT_NEAR(o["rf"].toObject()["Z0"].toDouble(), z0, 1e-9);
    // The angle grows with both length and frequency, so doubling the two gives 2 * 2 = 4 times
    // the value. The capacitance below depends on the length alone and doubles.
    EXPECT_NEAR(o["rf"].toObject()["Angle"].toDouble(), 4 * r.value("Angle").section(' ', 0, 0).toDouble(), 1e-2);
    EXPECT_NEAR(o["border"].toDouble(), border, 1e-6);
    EXPECT_NEAR(o["results"].toObject()["Capacitance"].toString().section(' ', 0, 0).toDouble(),
                2 * r.value("Capacitance").section(' ', 0, 0).toDouble(), 1e-3);
}

TEST(CliArbitrary, DefinitionErrorIsTheModelsMessage)
{
    const QString bad = writeFile("bad.txt", "unit furlong\n");
    const CliRun r = cli({"arbitrary", "--definition", bad});
    // The command line is valid and the file can be read; it is the content that fails, so the
    // status is 1.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(r.err, "Unknown unit:\nfurlong\n");
    // The unit and the ground are valid here, so the missing conductor is what gets reported.
    const QString noSignal = writeFile("nosignal.txt", "unit mm\nground:\tgnd\t1e-8\torange\t-10/0 11/0\n");
    const CliRun s = cli({"arbitrary", "--definition", noSignal});
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.err, "Signal metal missing.\n");
}

// A definition file beyond the size limit is refused before it is read.
TEST(CliArbitrary, OversizedDefinitionFileIsRefused)
{
    // A folder of its own, so the large file goes when this test ends instead of staying until the
    // process exits.
    QTemporaryDir dir;
    QFile big(dir.filePath("big.txt"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(17 * 1024 * 1024)); // sparse: no disk space needed
    big.close();
    const CliRun r = cli({"arbitrary", "--definition", big.fileName()});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains("larger than")) << r.err.toStdString();
}

// A variable whose value holds its own name, used in a long coordinate: the expansion is
// capped and gives the definition error (it ran out of memory and aborted).
TEST(CliArbitrary, SelfExpandingVariableGivesTheDefinitionError)
{
    // The name and the value of the variable are the same 300000 letters, and the coordinate uses
    // them too. The single-letter size of the text hides the growth: replacing each letter of the
    // coordinate by the whole value would give 300000 * 300000 = 9e10 characters.
    const QByteArray a(300000, 'a');
    const QByteArray text = "unit mm\n@a = " + a + "\nair:\t1\t0\tazure\t-10/1 11/1 11/11 " + a + "/11\n" +
                            "conductor:\tsignal\t1e-8\tred\t0/1 1/1\n"
                            "substrate:\t9.6\t1e-3\tgray\t-10/0 11/0 11/1 -10/1\n"
                            "ground:\tgnd\t1e-8\torange\t-10/0 11/0\n";
    const QString path = writeFile("expand.txt", text.constData());
    const CliRun r = cli({"arbitrary", "--definition", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.startsWith("Wrong number or variable in polygon \"air\"")) << r.err.left(200).toStdString();
    // The message must not quote the long coordinate or its expansion in full.
    EXPECT_LT(r.err.size(), 400);
}

// A target the geometry cannot give: a warning with the impedance reached, the results of
// that geometry, and status 3 (it printed the wanted value and exited 0).
TEST(CliSynthesis, MissedTargetWarnsAndExitsThree)
{
    // The width stays as it was (it became 1e-8 mil) and the output shows what it gives;
    // the warning names the nearest value the search found.
    const CliRun r = cli({"microstrip", "--synthesize", "Z0=5000"});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(r.err.startsWith("Warning: Target not reached: the nearest value found is ")) << r.err.toStdString();
    EXPECT_EQ(r.value("W"), "1 mm");
    EXPECT_EQ(r.value("Z0"), QString::fromUtf8("48.7362 \u03a9"));
    // Takes the number that follows "found is ". The bounds rule out both the unchanged 48.7 ohm
    // and the wanted 5000 ohm, so the warning must name a value the search reached.
    const double nearest = r.err.section("found is ", 1).section(' ', 0, 0).toDouble();
    EXPECT_GT(nearest, 100);
    EXPECT_LT(nearest, 1000);
    // The warning also states what the rows as they stand give, which must agree with the Z0 row
    // printed.
    EXPECT_TRUE(r.err.contains(QString::fromUtf8("give 48.7362 \u03a9"))) << r.err.toStdString();

    // An odd impedance above the even one: no usable width, spacing or gap is written.
    const CliRun c = cli({"coupled-coplanar", "--synthesize", "Z_odd = Z_diff / 2=80"});
    EXPECT_EQ(c.status, 3);
    EXPECT_TRUE(c.err.startsWith("Warning: ")) << c.err.toStdString();
    for (const char *row : {"W", "G", "S"})
        EXPECT_GT(leadingNumber(c.value(row)), 0) << row << " " << c.value(row).toStdString();

    // Counterpart to the misses above: a target that is met leaves standard error empty and exits
    // 0.
    const CliRun ok = cli({"microstrip", "--synthesize", "Z0=50"});
    EXPECT_EQ(ok.status, 0);
    EXPECT_TRUE(ok.err.isEmpty()) << ok.err.toStdString();
}

// Targets that only a zero or negative length or an absurd width gives: a warning, the
// rows unchanged (or the geometry reached), status 3. Both exited 0 with L = -29.4 mm and a
// 17 km wide strip that "reached" 1e-9 ohm.
TEST(CliSynthesis, UnusableTargetsExitThree)
{
    // The angle is proportional to the length, so -90 would need a negative length and 0 a length
    // of zero.
    for (const char *angle : {"Angle=-90", "Angle=0"}) {
        const CliRun r = cli({"microstrip", "--synthesize", angle});
        EXPECT_EQ(r.status, 3) << angle;
        EXPECT_TRUE(r.err.startsWith("Warning: ")) << r.err.toStdString();
        EXPECT_EQ(r.value("L"), "100 mm") << angle;
        EXPECT_GT(leadingNumber(r.value("Angle")), 0) << angle;
    }
    const CliRun coupled = cli({"coupled-microstrip", "--synthesize", "Angle odd=-5"});
    EXPECT_EQ(coupled.status, 3);
    EXPECT_EQ(coupled.value("L"), "100 mm");

    const CliRun tiny = cli({"microstrip", "--synthesize", "Z0=1e-9"});
    EXPECT_EQ(tiny.status, 3);
    EXPECT_TRUE(tiny.err.startsWith("Warning: Target not reached")) << tiny.err.toStdString();
    EXPECT_NE(tiny.value("Z0"), QString::fromUtf8("1e-9 Ω"));

    const CliRun ok = cli({"microstrip", "--synthesize", "Angle=90"});
    EXPECT_EQ(ok.status, 0) << ok.err.toStdString();
    // The first-start line turns 306.581 degrees over 100 mm, so 90 degrees need 100 * 90 /
    // 306.581 = 29.356 mm.
    EXPECT_NEAR(leadingNumber(ok.value("L")), 29.356, 1e-3);
}

// --sweep: one CSV row per point with the model's results, the same as single runs.
TEST(CliSweep, RowsMatchSingleRunsInCsvAndJson)
{
    // Three logarithmic points over two decades lie a factor of 10 apart: 1, 10 and 100 GHz.
    const CliRun r = cli({"microstrip", "--sweep", "f=1GHz:100GHz:3:log"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QStringList lines = r.lines();
    // One header line and three points. The loop reads row i + 1 to pass over the header.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "f [Hz],Z0 [Ohm],epsEff,alphaC [dB/m],alphaD [dB/m],alpha [dB/m],angle [deg]");
    const double f[] = {1e9, 1e10, 1e11};
    // Starts below any real permittivity, so the first row passes and each later one must exceed
    // the row before it.
    double previousEps = 0;
    for (int i = 0; i < 3; ++i) {
        const QStringList cells = lines[i + 1].split(',');
        ASSERT_EQ(cells.size(), 7);
        EXPECT_NEAR(cells[0].toDouble(), f[i], 1e-3 * f[i]);
        // Dispersion: the effective permittivity rises with frequency.
        EXPECT_GT(cells[2].toDouble(), previousEps);
        previousEps = cells[2].toDouble();
        EXPECT_NEAR(cells[5].toDouble(), cells[3].toDouble() + cells[4].toDouble(), 1e-6 * cells[5].toDouble());
        // Each point is run again on its own. The sweep prints decibels per metre and the single
        // run's values object nepers per metre, hence the factor 8.6859 below.
        const CliRun single = cli({"microstrip", "f=" + QString::number(f[i] / 1e9) + "GHz", "--json"});
        const QJsonObject v = QJsonDocument::fromJson(single.out.toUtf8()).object()["values"].toObject();
        EXPECT_LT(relErr(cells[1].toDouble(), v["z0"].toDouble()), 1e-8);
        EXPECT_LT(relErr(cells[3].toDouble(), v["alphaC"].toDouble() * 8.685889638065037), 1e-8);
    }

    // A dimension, with its unit, in JSON lines.
    const CliRun w = cli({"coupled-stripline", "--sweep", "W=100um:1mm:4", "--json"});
    ASSERT_EQ(w.status, 0) << w.err.toStdString();
    // JSON lines have no header, so the number of lines equals the number of points.
    ASSERT_EQ(w.lines().size(), 4);
    double previousZ = 1e9;
    for (int i = 0; i < 4; ++i) {
        const QJsonObject o = QJsonDocument::fromJson(w.lines()[i].toUtf8()).object();
        // The swept dimension is written in metres. From 100 µm to 1 mm in four points the step is
        // 300 µm: 1e-4, 4e-4, 7e-4 and 1e-3.
        EXPECT_NEAR(o["W"].toDouble(), 1e-4 + i * 3e-4, 1e-12);
        EXPECT_LT(o["Zeven [Ohm]"].toDouble(), previousZ); // wider strips, lower impedance
        previousZ = o["Zeven [Ohm]"].toDouble();
        EXPECT_TRUE(o.contains("alphaCOdd [dB/m]"));
    }
}

// Touchstone of a matched lossless line: S11 = 0 and S21 = exp(-j theta) at every frequency;
// the four-port of a coupled pair is lossless (unitary) and reciprocal, with through and
// coupling on the documented ports.
TEST(CliTouchstone, MatchedLosslessLines)
{
    QTemporaryDir dir;
    const QString s2p = dir.filePath("line.s2p");
    // Zero resistivity and loss tangent remove the losses, and the synthesis to 50 ohm matches the
    // line to the file's reference impedance. The sweep runs with the width found. Both conditions
    // are needed for S11 = 0.
    const CliRun r = cli({"stripline", "rho=0", "tand=0", "--synthesize", "Z0=50", "--sweep", "f=1GHz:10GHz:5",
                          "--touchstone", s2p});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    QFile f(s2p);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList text = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    const QStringList csv = r.lines();
    // The Touchstone option line: frequencies in Hz, S-parameters as real and imaginary parts,
    // reference 50 ohm.
    EXPECT_TRUE(text.contains("# Hz S RI R 50"));
    int points = 0;
    for (const QString &line : text) {
        if (line.startsWith('!') || line.startsWith('#'))
            continue;
        const QStringList n = line.split(' ', Qt::SkipEmptyParts);
        // A frequency and four complex numbers. Two-port files list them as S11, S21, S12, S22, so
        // S21 is in fields 3 and 4.
        ASSERT_EQ(n.size(), 9);
        // points counts the data lines read so far, so it selects the sweep row of the same
        // frequency once the CSV header is passed. Field 6 is the angle in degrees.
        const double theta = csv[1 + points].split(',')[6].toDouble() * pi / 180;
        EXPECT_NEAR(n[1].toDouble(), 0, 1e-5); // S11
        EXPECT_NEAR(n[3].toDouble(), std::cos(theta), 1e-6); // S21 = exp(-j theta)
        EXPECT_NEAR(n[4].toDouble(), -std::sin(theta), 1e-6);
        ++points;
    }
    // Catches a file with too few data lines, for which the loop above would simply check less.
    EXPECT_EQ(points, 5);

    const QString s4p = dir.filePath("pair.s4p");
    ASSERT_EQ(cli({"coupled-stripline", "rho=0", "tand=0", "--sweep", "f=1GHz:2GHz:2", "--touchstone", s4p}).status, 0);
    QFile g(s4p);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QString four = QString::fromUtf8(g.readAll());
    EXPECT_TRUE(four.contains("ports: 1 line 1 near end, 2 line 1 far end, 3 line 2 far end, 4 line 2 near end"));

    // scikit-rf reads both files as the networks they are meant to be.
    if (std::system("/usr/bin/python3 -c 'import skrf' 2>/dev/null") != 0)
        GTEST_SKIP() << "scikit-rf (Debian python3-scikit-rf) is not installed; the skrf check is skipped";
    const QString script = QString(LINECALC_SOURCE_DIR) + "/tests/check_touchstone.py";
    // The script compares the two-port with the sweep's own output, so that text is saved for it.
    // The four-port is checked without a table.
    const QString csvPath = writeFile("sweep.csv", r.out.toUtf8().constData());
    EXPECT_EQ(std::system(("/usr/bin/python3 " + quoted(script) + " " + quoted(s2p) + " " + quoted(csvPath)).toUtf8()), 0);
    EXPECT_EQ(std::system(("/usr/bin/python3 " + quoted(script) + " " + quoted(s4p)).toUtf8()), 0);
}

// A Touchstone file that cannot be written: status 4, and an old file of that name stays whole.
TEST(CliTouchstone, FailedWriteKeepsTheOldFile)
{
    const CliRun missing = cli({"microstrip", "--touchstone", "/nonexistent/folder/x.s2p"});
    EXPECT_EQ(missing.status, 4);
    EXPECT_TRUE(missing.err.contains("/nonexistent/folder/x.s2p")) << missing.err.toStdString();

    // A full disk (a tmpfs of 16 kB): the new file does not fit beside the old one.
    QTemporaryDir dir;
    const QString mount = dir.filePath("full");
    QDir().mkpath(mount);
    // Mounting needs privileges that a normal test run lacks, in which case the rest is skipped.
    if (std::system(("mount -t tmpfs -o size=16k tmpfs " + quoted(mount) + " 2>/dev/null").toUtf8()) != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here; the full-disk case is skipped";
    const QString target = mount + "/line.s2p";
    // With 4 kB pages the old file takes three of the four pages, which leaves too little room for
    // a sweep of 200 frequencies.
    const QByteArray old(9000, 'x');
    {
        // The inner block closes this file, so its content is written out before the program runs.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(old), old.size());
    }
    const CliRun full = cli({"microstrip", "--sweep", "f=1GHz:10GHz:200", "--touchstone", target});
    EXPECT_EQ(full.status, 4);
    EXPECT_TRUE(full.err.contains("old file")) << full.err.toStdString();
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    // An open file would keep the mount busy. The unmount has to come before the temporary folder
    // is removed at the end of the test.
    f.close();
    std::system(("umount " + quoted(mount)).toUtf8());
}

// A device is written in place (it was replaced by a regular file), a folder is refused and kept.
TEST(CliTouchstone, DeviceInPlaceFolderRefused)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("line.s2p");
    // The folder bears the very name the output file is to have.
    ASSERT_TRUE(QDir().mkdir(folder));
    const CliRun f = cli({"microstrip", "--touchstone", folder});
    EXPECT_EQ(f.status, 4);
    EXPECT_TRUE(f.err.contains("folder")) << f.err.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // A pipe with a reader gets the whole file and stays a pipe.
    const QString fifo = dir.filePath("pipe.s2p"), copy = dir.filePath("copy.s2p");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // Opening a pipe for writing waits for a reader, so cat is started first, in the background,
    // which lets system() return at once. The timeout ends the reader if nothing is ever written.
    const QString reader = "timeout 20 cat " + quoted(fifo) + " > " + quoted(copy) + " &";
    ASSERT_EQ(std::system(reader.toLocal8Bit().constData()), 0);
    const CliRun p = cli({"microstrip", "--sweep", "f=1GHz:2GHz:3", "--touchstone", fifo});
    EXPECT_EQ(p.status, 0) << p.err.toStdString();
    // Exists but is not a regular file: the pipe was written to and not replaced.
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    // The reader may still be copying when the program has exited, so this waits up to 200 * 10 ms
    // = 2 s for the copy to receive data.
    for (int i = 0; i < 200 && QFileInfo(copy).size() == 0; ++i)
        ::usleep(10000);
    const QString regular = dir.filePath("regular.s2p");
    // The same sweep into an ordinary file gives the expected bytes for the pipe.
    ASSERT_EQ(cli({"microstrip", "--sweep", "f=1GHz:2GHz:3", "--touchstone", regular}).status, 0);
    QFile c(copy), r(regular);
    ASSERT_TRUE(c.open(QIODevice::ReadOnly) && r.open(QIODevice::ReadOnly));
    const QByteArray whole = r.readAll();
    EXPECT_EQ(whole.count('\n'), 5) << "comment, option line and three frequencies";
    EXPECT_EQ(c.readAll(), whole);
    // Clears the folder for the count at the end, which expects just the refused folder and the
    // device node.
    ASSERT_TRUE(QFile::remove(fifo) && QFile::remove(copy) && QFile::remove(regular));

    QString why;
    const QString node = devicenode::make(dir.path(), "null.s2p", &why);
    // An empty path means that the node could not be made; the reason is in why.
    if (node.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const CliRun d = cli({"microstrip", "--sweep", "f=1GHz:2GHz:3", "--touchstone", node});
    EXPECT_EQ(d.status, 0) << d.err.toStdString();
    EXPECT_TRUE(devicenode::isCharacterDevice(node));
    // QDir::System is needed for device nodes to be listed. The two entries are the folder
    // line.s2p and the node itself, so a leftover temporary file would make three.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(), 2)
        << "no temporary left beside the node";
}

// --field-check prints both results and their difference; JSON carries the definition.
TEST(CliFieldCheck, TextAndJson)
{
    const CliRun r = cli({"stripline", "--field-check"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.lines()[0].startsWith("Field check (boundary elements, "));
    const QString z = r.value("Z0");
    EXPECT_TRUE(z.startsWith("field ")) << z.toStdString();
    // Both results share the Z0 row. The closed-form part is the stripline's first-start
    // impedance.
    EXPECT_TRUE(z.contains(", closed form 20.078 ")) << z.toStdString();

    const CliRun j = cli({"coupled-microstrip", "--field-check", "--json"});
    ASSERT_EQ(j.status, 0) << j.err.toStdString();
    const QJsonObject c = QJsonDocument::fromJson(j.out.toUtf8()).object()["fieldCheck"].toObject();
    EXPECT_EQ(c["type"].toString(), "coupled-microstrip");
    for (const char *key : {"zEven", "zOdd", "epsEffEven", "epsEffOdd"}) {
        const QJsonObject m = c[key].toObject();
        // The difference is relative to the field result: a closed form of 51 against a field
        // value of 50 gives 2 %. If a mode were missing, the quotient would be 0 / 0 and the
        // comparison would fail.
        EXPECT_NEAR(m["differencePercent"].toDouble(),
                    100 * (m["closedForm"].toDouble() / m["field"].toDouble() - 1), 1e-9)
            << key;
    }
    EXPECT_TRUE(c["definition"].toString().contains("posSignal"));
}
