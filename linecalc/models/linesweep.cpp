/*
 * Steps one input row of a line model through a range and turns the results into CSV or Touchstone
 * text. points() makes the values, run() writes each into the row and recalculates the model, and
 * the Point records it returns feed the exporters, which no longer need the model. Losses stay in
 * Np/m in the records and become dB only in columnValues(), while the S-parameters are computed
 * directly from nepers and degrees.
 */
#include "linesweep.h"

#include <cmath>
#include <iterator>
#include <sstream>

#include <QRegularExpression>

#include "quantities.h"
#include "rowview.h"
#include "touchstonefile.h"
#include "transmissionline.h"

namespace linesweep {

std::vector<double> points(const Range &s)
{
    std::vector<double> v;
    if (s.count < 1 || !std::isfinite(s.from) || !std::isfinite(s.to))
        return v;
    // The ends must share a sign, because the steps are powers of to / from; two negative ends
    // work. From 1 to 100 with three points, t is 0, 0.5 and 1 and the values are 1, 10 and 100.
    if (s.logarithmic && !(s.from * s.to > 0))
        return v;
    v.reserve(size_t(s.count));
    for (int i = 0; i < s.count; ++i) {
        // A single point takes t = 0 and so yields the start value; the division would be 0/0.
        const double t = s.count == 1 ? 0.0 : double(i) / (s.count - 1);
        if (i == s.count - 1 && s.count > 1)
            v.push_back(s.to); // the end exactly as asked, not as rounded by the steps
        else if (s.logarithmic)
            v.push_back(s.from * std::pow(s.to / s.from, t));
        else
            v.push_back(s.from + (s.to - s.from) * t);
    }
    return v;
}

std::vector<Point> run(TransmissionLine &model, RowView &view, const Range &range)
{
    std::vector<Point> out;
    // perUnit is read once, so the row's unit must stay the same during the sweep. For a row in mm
    // it is 0.001, and a value of 0.002 m is written as "2".
    const bool unit = rows::hasUnit(range.row);
    // SI value of one unit of the row's selector.
    const double perUnit = unit ? quantities::toSI("1", rows::unitKind(range.row), view.unitIndex(range.row)) : 1.0;
    for (const double value : points(range)) {
        // The value travels through the row's text, as typed input would; 17 significant digits
        // bring a double back unchanged.
        view.setParameterText(range.row, QString::number(value / perUnit, 'g', 17));
        model.calculate();
        Point p;
        p.value = value;
        p.coupled = model.isCoupled();
        p.frequency = model.frequency;
        p.length = model.length;
        // Read after calculate(), so that the factor belongs to this point. It scales the
        // conductor loss only, which lets later code simply add alphaC and alphaD.
        const double K = model.roughnessFactor();
        if (p.coupled) {
            p.z[0] = model.zEven, p.z[1] = model.zOdd;
            p.epsEff[0] = model.epsEffEven, p.epsEff[1] = model.epsEffOdd;
            p.alphaC[0] = model.alphaCEven * K, p.alphaC[1] = model.alphaCOdd * K;
            p.alphaD[0] = model.alphaDEven, p.alphaD[1] = model.alphaDOdd;
            p.angle[0] = model.angleEven, p.angle[1] = model.angleOdd;
        } else {
            p.z[0] = model.z0;
            p.epsEff[0] = model.epsEff;
            p.alphaC[0] = model.alphaC * K;
            p.alphaD[0] = model.alphaD;
            p.angle[0] = model.angle;
        }
        out.push_back(p);
    }
    return out;
}

namespace {
constexpr double dBPerNeper = 8.685889638065037;
}

QStringList columnNames(bool coupled)
{
    if (!coupled)
        return {"Z0 [Ohm]", "epsEff", "alphaC [dB/m]", "alphaD [dB/m]", "alpha [dB/m]", "angle [deg]"};
    return {"Zeven [Ohm]", "Zodd [Ohm]", "epsEffEven", "epsEffOdd", "alphaCEven [dB/m]", "alphaCOdd [dB/m]",
            "alphaDEven [dB/m]", "alphaDOdd [dB/m]", "alphaEven [dB/m]", "alphaOdd [dB/m]", "angleEven [deg]",
            "angleOdd [deg]"};
}

// The order must match columnNames() entry by entry, since csv() joins the two without any check.
// The total loss is summed in nepers before the conversion.
std::vector<double> columnValues(const Point &p)
{
    auto dB = [](double a) { return a * dBPerNeper; };
    if (!p.coupled)
        return {p.z[0], p.epsEff[0], dB(p.alphaC[0]), dB(p.alphaD[0]), dB(p.alphaC[0] + p.alphaD[0]), p.angle[0]};
    return {p.z[0],           p.z[1],           p.epsEff[0],      p.epsEff[1],
            dB(p.alphaC[0]), dB(p.alphaC[1]), dB(p.alphaD[0]), dB(p.alphaD[1]),
            dB(p.alphaC[0] + p.alphaD[0]), dB(p.alphaC[1] + p.alphaD[1]), p.angle[0], p.angle[1]};
}

QString sweptHeader(int row, const QString &shownName)
{
    static const char *const fixedNames[] = {"f", "er", "tand", "rho", "mur", "roughness"};
    QString name;
    // The row number is the index into fixedNames, so the table must follow the numbering of the
    // first rows. Later rows use the shown name without tags: "W<sub>1</sub>" becomes "W1".
    if (row >= 0 && row < int(std::size(fixedNames))) {
        name = fixedNames[row];
    } else {
        name = shownName;
        name.remove(QRegularExpression("<[^>]*>"));
        name = name.trimmed();
    }
    if (rows::hasUnit(row))
        name += rows::unitKind(row) == quantities::FrequencyUnit ? " [Hz]" : " [m]";
    return name;
}

QString csv(const std::vector<Point> &sweep, const QString &sweptHeader)
{
    // The first point decides the columns for the whole table, so single and coupled points must
    // not be mixed. An empty sweep gives just the header for a single line.
    const bool coupled = !sweep.empty() && sweep.front().coupled;
    QString text = sweptHeader + "," + columnNames(coupled).join(',') + "\n";
    for (const Point &p : sweep) {
        QStringList cells{QString::number(p.value, 'g', 12)};
        for (const double x : columnValues(p))
            cells << QString::number(x, 'g', 9);
        text += cells.join(',') + "\n";
    }
    return text;
}

// The line is symmetric and reciprocal, so two values fill all four places. With zc equal to zref,
// S11 is 0 and S21 reduces to exp(-gl); a lossless 90 degree line then gives -j.
std::array<Complex, 4> twoPort(double zc, double alpha, double length, double thetaDegrees, double zref)
{
    // gamma*l = alpha*l + j*beta*l; beta*l is the electrical length.
    const Complex gl(alpha * length, thetaDegrees * 3.141592653589793 / 180.0);
    const Complex sh = std::sinh(gl), ch = std::cosh(gl);
    const Complex d = 2.0 * zc * zref * ch + (zc * zc + zref * zref) * sh;
    // A model without a line (zero impedance and length) is a short at both ports, not 0/0.
    if (d == Complex(0))
        return {Complex(-1), Complex(0), Complex(0), Complex(-1)};
    const Complex s11 = (zc * zc - zref * zref) * sh / d;
    const Complex s21 = 2.0 * zc * zref / d;
    return {s11, s21, s21, s11};
}

// Splits a signal on one line into half an even and half an odd mode. Within a line the mode
// responses add, across the lines they subtract: S41 is (e[0] - o[0]) / 2 and S31 is (e[1] - o[1])
// / 2. When both modes are equal, the coupling between the lines vanishes.
std::array<std::array<Complex, 4>, 4> fourPort(const Point &p, double zref)
{
    const auto e = twoPort(p.z[0], p.alphaC[0] + p.alphaD[0], p.length, p.angle[0], zref);
    const auto o = twoPort(p.z[1], p.alphaC[1] + p.alphaD[1], p.length, p.angle[1], zref);
    // Port -> (line, end): 1 (0, near), 2 (0, far), 3 (1, far), 4 (1, near).
    const int line[4] = {0, 0, 1, 1}, end[4] = {0, 1, 1, 0};
    std::array<std::array<Complex, 4>, 4> s{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const int k = end[i] == end[j] ? 0 : 1; // reflection or transmission of the mode two-ports
            const Complex se = e[k], so = o[k];
            s[i][j] = line[i] == line[j] ? (se + so) / 2.0 : (se - so) / 2.0;
        }
    return s;
}

QString touchstone(const std::vector<Point> &sweep, bool frequencySweep, double zref, QString *error)
{
    if (!frequencySweep || sweep.empty()) {
        if (error)
            *error = "Touchstone needs a sweep over the frequency f";
        return QString();
    }
    // The first point fixes the port count and the length in the comment for the whole file.
    const bool coupled = sweep.front().coupled;
    auto num = [](double x) { return QString::number(x, 'g', 12).toStdString(); };
    TouchstoneData d;
    d.comments.push_back("S-parameters of a " + std::string(coupled ? "coupled" : "single") + " line section, length " +
                         num(sweep.front().length) + " m");
    if (coupled)
        d.comments.push_back("ports: 1 line 1 near end, 2 line 1 far end, 3 line 2 far end, 4 line 2 near end");
    d.ports = coupled ? 4 : 2;
    d.reference.assign(d.ports, zref);
    for (const Point &p : sweep) {
        d.frequency.push_back(p.frequency);
        if (!coupled) {
            const auto s = twoPort(p.z[0], p.alphaC[0] + p.alphaD[0], p.length, p.angle[0], zref);
            // twoPort() returns S11, S21, S12, S22, so the first matrix row takes the elements 0
            // and 2.
            d.matrix.push_back({{s[0], s[2]}, {s[1], s[3]}});
            continue;
        }
        const auto s = fourPort(p, zref);
        std::vector<std::vector<Complex>> m(4);
        for (int i = 0; i < 4; ++i)
            m[i].assign(s[i].begin(), s[i].end());
        d.matrix.push_back(std::move(m));
    }
    TouchstoneFormat format;
    format.number = num;
    format.continuation = "   ";
    std::ostringstream text;
    const std::string err = writeTouchstone1(text, d, format);
    // The writer reports failure through a non-empty message; partial text is then discarded and
    // an empty string returned.
    if (!err.empty()) {
        if (error)
            *error = QString::fromStdString(err);
        return QString();
    }
    return QString::fromStdString(text.str());
}

} // namespace linesweep
