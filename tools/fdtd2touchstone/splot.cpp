/*
 * Draws a dataset's S-parameters by writing text data files, building a gnuplot script that names
 * them and handing that script to a PlotJob. presentEntries turns the dataset into one curve per
 * entry, in a fixed order on which both pictures base their colours. plotSParameters sends each
 * curve through magnitudeData and phaseData, while plotSmith keeps the diagonal entries and lays
 * them over the grid from smithGridData. Both return a message early when there is nothing to
 * draw, or when the job or a data file fails. Blank lines in the data are gaps where gnuplot lifts
 * the pen.
 */
#include "splot.h"

#include "gnuplotjob.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::string number(double v)
{
    // Ten significant digits with a sign, a point and a three-digit exponent take well under 32
    // characters.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// Enhanced-text label: S_{21}, or S_{10,1} once a number has two digits.
std::string label(const SCurve& c)
{
    // Without the comma, row 11 of column 1 and row 1 of column 11 would both read 111.
    const std::string j = std::to_string(c.row), k = std::to_string(c.column);
    return "S_{" + (j.size() > 1 || k.size() > 1 ? j + "," + k : j + k) + "}";
}

// The same colour for an entry in every picture.
const char* colour(std::size_t i)
{
    // Callers pass the entry's position in presentEntries, not a running number of their own.
    // After ten entries the colours repeat: position 10 looks like position 0.
    static const char* palette[] = {"#1f5fbf", "#bf3f1f", "#2f9f3f", "#8f3fbf", "#bf8f1f",
                                    "#1f9fbf", "#bf1f7f", "#5f5f5f", "#7fbf1f", "#3f3fff"};
    return palette[i % (sizeof palette / sizeof *palette)];
}

// Solid for port 1's column, dashed for the next ones: a reciprocal or
// symmetric structure has equal entries, whose curves lie on each other and
// should both stay visible.
std::string dashes(const SCurve& c)
{
    // Columns count from 1, so column 1 takes the empty pattern and column 5 is solid again.
    static const char* patterns[] = {"", " dashtype (8,5)", " dashtype (3,4)", " dashtype (12,4,3,4)"};
    return patterns[(c.column - 1) % 4];
}

// The terminal is chosen by gnuplot itself when the script runs, so one script suits installations
// with and without pngcairo. The encoding is set for the Ω and ° in the titles.
std::string terminal(int width, int height)
{
    const std::string size = std::to_string(width) + "," + std::to_string(height);
    return "set encoding utf8\n"
           "if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {\n"
           "  set terminal pngcairo enhanced size " + size + " font ',11'\n"
           "} else {\n"
           "  set terminal png enhanced size " + size + "\n"
           "}\n";
}

// Closing before the test flushes the buffer, so a write that fails only at that point is reported
// too. A file that could not be opened also gives false.
bool writeData(const std::string& path, const std::string& text)
{
    std::ofstream os(path);
    os << text;
    os.close();
    return bool(os);
}

// What the values are normalised to, for the titles.
std::string referenceText(const SParameters& sp)
{
    if (sp.impedance.empty())
        return sp.s.size() > 1 ? "normalised to each port's resistance" : "normalised to the port's resistance";
    // The comparison is exact: {50, 50} gives "normalised to 50 Ω at every port", while {50, 75}
    // lists both as "(50, 75 Ω)".
    bool same = true;
    for (double z : sp.impedance)
        same = same && z == sp.impedance[0];
    if (same)
        return "normalised to " + number(sp.impedance[0]) + " Ω at every port";
    std::string list;
    for (double z : sp.impedance)
        list += (list.empty() ? "" : ", ") + number(z);
    return "normalised to each port's resistance (" + list + " Ω)";
}

// Returns what quoteForGnuplot puts into its second argument, so that quoting fits inside a stream
// expression.
std::string quoted(const std::string& s)
{
    std::string q;
    quoteForGnuplot(s, q);
    return q;
}

// z is an impedance divided by the reference: z = 0 gives -1 and z = 1 gives 0. Infinite z has the
// limit 1, which smithGridData writes itself because this quotient cannot deliver it.
std::complex<double> reflection(std::complex<double> z)
{
    return (z - 1.0) / (z + 1.0);
}

} // namespace

// The position in the result selects the colour, so changing the order recolours both pictures.
// Two fully excited ports give S11, S21, S12, S22 at positions 0 to 3.
std::vector<SCurve> presentEntries(const SParameters& sp)
{
    std::vector<SCurve> out;
    const std::size_t P = sp.s.size();
    // Without matrices only the column of port 1 is known, and sp.s already holds it as one series
    // per row.
    if (sp.matrix.empty()) {
        for (std::size_t i = 0; i < P; ++i)
            out.push_back({i + 1, 1, sp.s[i]});
        return out;
    }
    for (std::size_t col = 0; col < P; ++col)
        for (std::size_t row = 0; row < P; ++row) {
            SCurve c{row + 1, col + 1, {}};
            // The matrices are stored one per frequency; this gathers a single entry across all of
            // them.
            for (const SMatrix& m : sp.matrix)
                c.values.push_back(m[row][col]);
            out.push_back(std::move(c));
        }
    return out;
}

std::vector<SCurve> reflections(const SParameters& sp)
{
    std::vector<SCurve> out;
    // The loop keeps the returned vector alive until it ends, so its curves can be moved out
    // instead of copied.
    for (SCurve& c : presentEntries(sp))
        if (c.row == c.column)
            out.push_back(std::move(c));
    return out;
}

FrequencyUnit frequencyUnit(double highest)
{
    // The limits are inclusive: 1e9 Hz is shown as 1 GHz, 9.99e8 Hz as 999 MHz.
    if (highest >= 1e9)
        return {"GHz", 1e-9};
    if (highest >= 1e6)
        return {"MHz", 1e-6};
    if (highest >= 1e3)
        return {"kHz", 1e-3};
    return {"Hz", 1.0};
}

std::string magnitudeData(const SCurve& c, const std::vector<double>& frequency, double scale)
{
    std::string out;
    for (std::size_t k = 0; k < frequency.size() && k < c.values.size(); ++k) {
        // A value of exactly zero has a logarithm of minus infinity and so becomes a gap, as NaN
        // does. A magnitude of 0.5 at 2.5 GHz gives the line "2.5 -6.020599913".
        const double db = 20.0 * std::log10(std::abs(c.values[k]));
        out += std::isfinite(db) ? number(frequency[k] * scale) + " " + number(db) + "\n" : "\n";
    }
    return out;
}

std::string phaseData(const SCurve& c, const std::vector<double>& frequency, double scale)
{
    std::string out;
    // Comparisons with NaN are false, so the first point, and the first one after a gap, never
    // counts as a wrap.
    double previous = NAN;
    for (std::size_t k = 0; k < frequency.size() && k < c.values.size(); ++k) {
        const std::complex<double> v = c.values[k];
        if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) {
            out += "\n";
            previous = NAN;
            continue;
        }
        const double deg = std::arg(v) * 57.29577951308232;
        // A step of more than half a turn between neighbours is taken as a wrap: from 170 to -175
        // is 345 degrees, so the line is cut there instead of crossing the whole panel. Both
        // points are still written.
        if (std::fabs(deg - previous) > 180.0)
            out += "\n";
        out += number(frequency[k] * scale) + " " + number(deg) + "\n";
        previous = deg;
    }
    return out;
}

std::string smithGridData()
{
    std::ostringstream os;
    auto point = [&](std::complex<double> g) { os << number(g.real()) << ' ' << number(g.imag()) << '\n'; };
    // Constant resistance: circles through Gamma = 1, x running over the
    // whole axis (x = tan(t)).
    for (double r : {0.2, 0.5, 1.0, 2.0, 5.0}) {
        for (int i = 0; i <= 360; ++i) {
            const double t = -M_PI / 2 + M_PI * i / 360.0;
            // At both ends x goes to infinity, so the common point Gamma = 1 is written directly.
            // In between, r = 1 and i = 270 give x = 1 and the point 0.2 + 0.4j.
            point(i == 0 || i == 360 ? std::complex<double>(1.0, 0.0) : reflection({r, std::tan(t)}));
        }
        os << '\n';
    }
    // Constant reactance: arcs from the rim (r = 0) to Gamma = 1, r running
    // over [0, inf) (r = u / (1 - u)).
    for (double x : {0.2, 0.5, 1.0, 2.0, 5.0})
        for (double sign : {1.0, -1.0}) {
            for (int i = 0; i <= 400; ++i) {
                const double u = i / 400.0;
                // At i = 400 the resistance would divide by zero, hence the fixed end point.
                // Halfway, u = 0.5 stands for r = 1.
                point(i == 400 ? std::complex<double>(1.0, 0.0) : reflection({u / (1.0 - u), sign * x}));
            }
            // Without this blank line gnuplot would draw a chord from the arc's end at 1,0 to the
            // next arc's start on the rim.
            os << '\n';
        }
    os << "-1 0\n1 0\n\n"; // x = 0
    return os.str();
}

std::string plotSParameters(const SParameters& sp, const std::string& title, const std::string& pngPath,
                            const std::string& program)
{
    if (sp.frequency.empty())
        return "the dataset has no frequencies; no plot written";
    PlotJob job(pngPath);
    if (!job.error().empty())
        return job.error();
    // The larger end of the list decides the unit, so frequencies may run upwards or downwards.
    const FrequencyUnit unit = frequencyUnit(sp.frequency.back() > sp.frequency.front() ? sp.frequency.back()
                                                                                        : sp.frequency.front());
    const std::vector<SCurve> curves = presentEntries(sp);
    // Few frequencies are points rather than a curve.
    const std::string style = sp.frequency.size() < 20 ? "linespoints pointtype 7 pointsize 0.8" : "lines";
    // Each panel needs a single plot command naming all its curves, so the two are collected side
    // by side and placed in the script afterwards.
    std::ostringstream mag, phase;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const std::string m = job.dataPath("mag" + std::to_string(i) + ".dat");
        const std::string p = job.dataPath("phase" + std::to_string(i) + ".dat");
        if (!writeData(m, magnitudeData(curves[i], sp.frequency, unit.scale)) ||
            !writeData(p, phaseData(curves[i], sp.frequency, unit.scale)))
            return "cannot write the plot data";
        const std::string common = " using 1:2 with " + style + " linewidth 2 linecolor rgb '" + colour(i) + "'" +
                                   dashes(curves[i]);
        // The first curve opens the command; later ones continue it after a comma and an escaped
        // line end.
        mag << (i ? ", \\\n     " : "plot ") << quoted(m) << common << " title '" << label(curves[i]) << "'";
        phase << (i ? ", \\\n     " : "plot ") << quoted(p) << common << " title '" << label(curves[i]) << "'";
    }
    // Settings carry over from the first panel to the second, so the phase panel clears the
    // offsets that gave the magnitude headroom and fixes its own range. The title is noenhanced so
    // that an underscore in it does not start a subscript. The picture goes to the job's
    // renderPath, and the last "set output" closes it.
    std::ostringstream s;
    s << terminal(1000, 820) << "set output " << quoted(job.renderPath()) << "\n"
      << "set multiplot layout 2,1 title " << quoted(title + ", " + referenceText(sp)) << " noenhanced\n"
      << "set grid\nset key outside right top\nset xlabel 'Frequency (" << unit.name << ")'\n"
      << "set autoscale xfix\nset offsets 0,0,graph 0.04,graph 0.04\n"
      << "set lmargin 10\nset rmargin 14\n"
      << "set title 'Magnitude'\nset ylabel '|S_{jk}| (dB)'\n"
      << mag.str() << "\n"
      << "set title 'Phase'\nset ylabel 'Phase (°)'\nset offsets 0,0,0,0\nset yrange [-180:180]\nset ytics 90\n"
      << phase.str() << "\n"
      << "unset multiplot\nset output\n";
    // The last argument is how the job's messages name this picture.
    return job.run(s.str(), program, "S-parameter plot");
}

std::string plotSmith(const SParameters& sp, const std::string& title, const std::string& pngPath,
                      const std::string& program)
{
    const std::vector<SCurve> curves = reflections(sp);
    if (sp.frequency.empty() || curves.empty())
        return "the dataset has no reflections; no Smith chart written";
    PlotJob job(pngPath);
    if (!job.error().empty())
        return job.error();
    const std::string grid = job.dataPath("grid.dat");
    if (!writeData(grid, smithGridData()))
        return "cannot write the plot data";
    // An active or badly absorbed port reflects more than it receives: show
    // all of it, outside the unit circle too.
    double largest = 1.0;
    for (const SCurve& c : curves)
        for (const auto& v : c.values)
            if (std::isfinite(std::abs(v)))
                largest = std::fmax(largest, std::abs(v));
    // The margin leaves room for the reactance labels at radius 1.06. With nothing above 1 the
    // axes span ±1.12; a peak of 1.5 widens them to ±1.68.
    const double range = 1.12 * largest;
    const FrequencyUnit unit = frequencyUnit(sp.frequency.back());

    std::ostringstream s;
    s << terminal(860, 760) << "set output " << quoted(job.renderPath()) << "\n"
      << "set title " << quoted(title + ", " + referenceText(sp)) << " noenhanced\n"
      << "set size ratio -1\nunset border\nunset xtics\nunset ytics\nset key outside right top\n"
      << "set xrange [" << number(-range) << ":" << number(range) << "]\n"
      << "set yrange [" << number(-range) << ":" << number(range) << "]\n";
    // Resistance values on the real axis, reactance values around the rim.
    for (double r : {0.0, 0.2, 0.5, 1.0, 2.0, 5.0})
        s << "set label '" << number(r) << "' at " << number((r - 1.0) / (r + 1.0) + 0.01)
          << ",-0.035 left font ',9' textcolor rgb '#606060'\n";
    for (double x : {0.2, 0.5, 1.0, 2.0, 5.0})
        for (double sign : {1.0, -1.0}) {
            // x = 1 has its reflection at j, so the label "j1" lands at 0,1.06, just outside the
            // rim.
            const std::complex<double> g = reflection({0.0, sign * x}) * 1.06;
            s << "set label '" << (sign < 0 ? "-j" : "j") << number(x) << "' at " << number(g.real()) << ","
              << number(g.imag()) << " center font ',9' textcolor rgb '#606060'\n";
        }
    // The grid is the first item of the plot command, so the traces added below are drawn over it.
    s << "set object 1 circle at 0,0 size 1 front fillstyle empty border linecolor rgb '#404040' linewidth 1.5\n"
      << "plot " << quoted(grid) << " using 1:2 with lines linecolor rgb '#b0b0b0' linewidth 1 notitle";
    const std::vector<SCurve> entries = presentEntries(sp);
    // Carried on from curve to curve, which works because the reflections keep the order of the
    // entries. With two excited ports S11 stops at 0 and S22 at 3.
    std::size_t index = 0;
    for (std::size_t i = 0; i < curves.size(); ++i) {
        const SCurve& c = curves[i];
        std::string trace, first, last;
        for (std::size_t k = 0; k < c.values.size(); ++k) {
            const auto v = c.values[k];
            if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) {
                trace += "\n";
                continue;
            }
            const std::string line = number(v.real()) + " " + number(v.imag()) + "\n";
            trace += line;
            // The end markers sit on the first and last finite values, so leading or trailing NaNs
            // do not move them off the trace.
            if (first.empty())
                first = line;
            last = line;
        }
        const std::string data = job.dataPath("trace" + std::to_string(i) + ".dat");
        const std::string ends = job.dataPath("ends" + std::to_string(i) + ".dat");
        // Two blank lines start a new data set in gnuplot, so "index 0" below picks the start
        // point and "index 1" the end point.
        if (!writeData(data, trace) || !writeData(ends, first + "\n\n" + last))
            return "cannot write the plot data";
        // The colour of the entry in the S-parameter plot.
        while (index < entries.size() && !(entries[index].row == c.row && entries[index].column == c.column))
            ++index;
        const std::string rgb = colour(index);
        s << ", \\\n     " << quoted(data) << " using 1:2 with lines linewidth 2 linecolor rgb '" << rgb << "'"
          << dashes(c) << " title '" << label(c) << "'";
        // A curve without a finite value has no end points to mark.
        if (!first.empty())
            s << ", \\\n     " << quoted(ends)
              << " index 0 using 1:2 with points pointtype 7 pointsize 1.6 linecolor rgb '" << rgb << "' notitle"
              << ", \\\n     " << quoted(ends)
              << " index 1 using 1:2 with points pointtype 5 pointsize 1.6 linecolor rgb '" << rgb << "' notitle";
    }
    char start[64], stop[64];
    std::snprintf(start, sizeof start, "start %.6g %s", sp.frequency.front() * unit.scale, unit.name);
    std::snprintf(stop, sizeof stop, "stop %.6g %s", sp.frequency.back() * unit.scale, unit.name);
    // keyentry adds a line to the key without drawing data. The two marker shapes are explained
    // once, in black, since every trace shares them.
    s << ", \\\n     keyentry with points pointtype 7 pointsize 1.6 linecolor rgb 'black' title '" << start << "'"
      << ", \\\n     keyentry with points pointtype 5 pointsize 1.6 linecolor rgb 'black' title '" << stop << "'\n"
      << "set output\n";
    return job.run(s.str(), program, "Smith chart");
}
