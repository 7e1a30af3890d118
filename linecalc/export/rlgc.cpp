/*
 * Derives the per-metre R', L', G' and C' of each mode and formats them as text, JSON or CSV. All
 * outputs take their numbers from rlgc(), which marks an invalid mode with NaN; the text then says
 * "no line" and the JSON null.
 */
#include "rlgc.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace lineexport {

// Z0 = 50, epsEff = 4, alphaC = 1 and alphaD = 0.05 give R' = 100, L' = 3.34e-7, G' = 0.002 and C'
// = 1.33e-10.
Rlgc rlgc(const Mode &m)
{
    if (!m.valid()) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan, nan, nan};
    }
    // beta / omega, so that L' and C' stay defined at f = 0.
    const double k = std::sqrt(m.epsEff) / c0;
    return {2.0 * m.alphaC * m.z0, m.z0 * k, 2.0 * m.alphaD / m.z0, k / m.z0};
}

namespace {

// units, names and component() share the index order R, L, G, C; change them together.
const char *const units[] = {"Ohm/m", "H/m", "S/m", "F/m"};
const char *const names[] = {"R", "L", "G", "C"};

double component(const Rlgc &x, int i)
{
    const double v[] = {x.r, x.l, x.g, x.c};
    return v[i];
}

QString json(double x)
{
    if (!std::isfinite(x))
        return "null";
    char buf[40];
    // Without a precision, to_chars writes the shortest digits that read back as the same double.
    // It adds no terminating zero, so the length comes from the end pointer.
    const auto end = std::to_chars(buf, buf + sizeof buf, x).ptr;
    return QString::fromLatin1(buf, int(end - buf));
}

const char *modeName(const Section &s, int mode)
{
    return !s.coupled ? "" : mode == 0 ? "even" : "odd";
}

} // namespace

QString rlgcText(const Section &s)
{
    QString out;
    for (int m = 0; m < s.modeCount(); ++m) {
        const Rlgc x = rlgc(s.mode[m]);
        const QString mode = s.coupled ? QString(" ") + modeName(s, m) : QString();
        for (int i = 0; i < 4; ++i) {
            const double v = component(x, i);
            out += QString("%1'%2: %3\n")
                       .arg(names[i], mode,
                            std::isfinite(v) ? QString::number(v, 'g', 6) + " " + units[i] : QString("no line"));
        }
    }
    return out;
}

QString rlgcJson(const Section &s, const QString &indent)
{
    auto object = [](const Rlgc &x, const QString &in) {
        QStringList items;
        for (int i = 0; i < 4; ++i)
            items << in + "  \"" + names[i] + "\": " + json(component(x, i));
        return "{\n" + items.join(",\n") + "\n" + in + "}";
    };
    if (!s.coupled)
        return object(rlgc(s.mode[0]), indent);
    return "{\n" + indent + "  \"even\": " + object(rlgc(s.mode[0]), indent + "  ") + ",\n" + indent +
           "  \"odd\": " + object(rlgc(s.mode[1]), indent + "  ") + "\n" + indent + "}";
}

QStringList rlgcColumns(bool coupled)
{
    // Even before odd, R to C within each: the same order as rlgcValues(), or the headings would
    // label the wrong numbers.
    QStringList c;
    for (const char *mode : coupled ? std::vector<const char *>{"Even", "Odd"} : std::vector<const char *>{""})
        for (int i = 0; i < 4; ++i)
            c << QString("%1%2 [%3]").arg(names[i], mode, units[i]);
    return c;
}

std::vector<double> rlgcValues(const Section &s)
{
    std::vector<double> v;
    for (int m = 0; m < s.modeCount(); ++m) {
        const Rlgc x = rlgc(s.mode[m]);
        v.insert(v.end(), {x.r, x.l, x.g, x.c});
    }
    return v;
}

} // namespace lineexport
