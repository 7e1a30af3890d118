/*
 * Draws the magnitude of a field plane as a PNG with gnuplot, the metal edges on top. plotField
 * writes the decibel map from relativeDb and the segments from metalOutline into two data files of
 * a PlotJob, then runs the script that fieldScript builds around them. Plane values are indexed j
 * * nu + i, u running fastest, and all loops here depend on that. Coordinates are scaled by 1e3 to
 * millimetres only as they are written.
 */
#include "fieldplot.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "gnuplotjob.h"

namespace {

std::string number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// Edges of the cell around node i of a coordinate list: half-way to the
// neighbours, the list ends at the ends.
double cellLow(const std::vector<double>& c, std::size_t i)
{
    // For the coordinates 0, 1, 3 the cell of node 1 runs from 0.5 to 2, and that of node 0 starts
    // at 0 itself.
    return i == 0 ? c[0] : 0.5 * (c[i - 1] + c[i]);
}

double cellHigh(const std::vector<double>& c, std::size_t i)
{
    return i + 1 == c.size() ? c[i] : 0.5 * (c[i] + c[i + 1]);
}

const char* axisName(int axis)
{
    return axis == 0 ? "x" : axis == 1 ? "y" : "z";
}

} // namespace

std::vector<std::array<double, 4>> metalOutline(const DumpPlane& p)
{
    std::vector<std::array<double, 4>> segments;
    const std::size_t nu = p.u.size(), nv = p.v.size();
    auto metal = [&](std::size_t i, std::size_t j) { return p.metal[j * nu + i] != 0; };
    // Two neighbours along u of which just one is metal have an edge half-way between them, as
    // long as the cell of row j. Writing i + 1 < nu keeps an empty axis from wrapping round, as nu
    // - 1 would.
    for (std::size_t j = 0; j < nv; ++j)
        for (std::size_t i = 0; i + 1 < nu; ++i)
            if (metal(i, j) != metal(i + 1, j)) {
                const double u = 0.5 * (p.u[i] + p.u[i + 1]);
                segments.push_back({u, cellLow(p.v, j), u, cellHigh(p.v, j)});
            }
    // The same along v. Metal that reaches the rim of the plane gets no line there, having no
    // neighbour to differ from.
    for (std::size_t j = 0; j + 1 < nv; ++j)
        for (std::size_t i = 0; i < nu; ++i)
            if (metal(i, j) != metal(i, j + 1)) {
                const double v = 0.5 * (p.v[j] + p.v[j + 1]);
                segments.push_back({cellLow(p.u, i), v, cellHigh(p.u, i), v});
            }
    return segments;
}

std::vector<double> relativeDb(const DumpPlane& p, double rangeDb)
{
    double peak = 0.0;
    // A single infinite value taken as the peak would push every finite node down to the floor.
    for (float m : p.magnitude)
        if (std::isfinite(m))
            peak = std::fmax(peak, m);
    // Starting from the floor covers the nodes skipped below: zeros, values that are not finite,
    // and a whole plane without field, whose logarithm would not be finite.
    std::vector<double> db(p.magnitude.size(), -rangeDb);
    // With a peak of 2 and a range of 40, a node of 0.2 gives -20 dB, and one of 0.002 gives -60,
    // raised to -40.
    if (peak > 0.0)
        for (std::size_t i = 0; i < db.size(); ++i)
            if (p.magnitude[i] > 0.0f && std::isfinite(p.magnitude[i]))
                db[i] = std::fmax(20.0 * std::log10(p.magnitude[i] / peak), -rangeDb);
    return db;
}

std::string fieldScript(const DumpPlane& p, const std::string& mapData, const std::string& outlineData,
                        bool haveOutline, const std::string& pngPath, double rangeDb)
{
    std::string png, map, outline;
    quoteForGnuplot(pngPath, png);
    quoteForGnuplot(mapData, map);
    quoteForGnuplot(outlineData, outline);
    // The same peak as in relativeDb, so that the title names the level that 0 dB stands for.
    double peak = 0.0;
    for (float m : p.magnitude)
        if (std::isfinite(m))
            peak = std::fmax(peak, m);
    char title[200];
    // snprintf cuts a title that is too long for the buffer instead of running past it.
    std::snprintf(title, sizeof title, "|%s| at %s MHz, dB relative to %.4g %s", p.quantity.c_str(),
                  number(p.frequency * 1e-6).c_str(), peak, p.units.c_str());
    std::ostringstream s;
    // pngcairo is not built into every gnuplot, so the script asks for it and falls back to the
    // plain png terminal.
    s << "set encoding utf8\n"
         "if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {\n"
         "  set terminal pngcairo size 1000,860 font ',11'\n"
         "} else {\n"
         "  set terminal png size 1000,860\n"
         "}\n"
      << "set output " << png << "\n"
      << "set title \"" << title << "\"\n"
      << "set view map\nset size ratio -1\nunset key\nset pm3d map corners2color mean\n"
         "set palette defined (0 '#000004', 1 '#3b0f70', 2 '#8c2981', 3 '#de4968', 4 '#fe9f6d', 5 '#fcfdbf')\n"
      << "set cbrange [" << number(-rangeDb) << ":0]\nset cblabel 'dB'\n"
      << "set xlabel '" << axisName(p.axisU) << " (mm)'\nset ylabel '" << axisName(p.axisV) << " (mm)'\n"
      << "set xrange [" << number(p.u.front() * 1e3) << ":" << number(p.u.back() * 1e3) << "]\n"
      << "set yrange [" << number(p.v.front() * 1e3) << ":" << number(p.v.back() * 1e3) << "]\n"
      << "splot " << map << " using 1:2:3 with pm3d";
    // The outline joins the same splot command, at height 0, because a second splot would start a
    // new plot.
    if (haveOutline)
        s << ", \\\n      " << outline << " using 1:2:(0) with lines linewidth 2 linecolor rgb '#40c0ff'";
    s << "\nset output\n";
    return s.str();
}

std::string plotField(const DumpPlane& p, const std::string& pngPath, double rangeDb, const std::string& program)
{
    // A single node along an axis leaves no cell to colour and a range of zero width.
    if (p.u.size() < 2 || p.v.size() < 2)
        return "the plane needs at least two nodes along each of its axes to be drawn";
    PlotJob job(pngPath);
    if (!job.error().empty())
        return job.error();
    const std::string mapData = job.dataPath("map.dat"), outlineData = job.dataPath("outline.dat");
    const std::vector<double> db = relativeDb(p, rangeDb);
    {
        std::ofstream os(mapData);
        for (std::size_t j = 0; j < p.v.size(); ++j) {
            for (std::size_t i = 0; i < p.u.size(); ++i)
                os << number(p.u[i] * 1e3) << ' ' << number(p.v[j] * 1e3) << ' ' << number(db[j * p.u.size() + i])
                   << '\n';
            // The blank line ends one row of the grid; pm3d needs it to know which points are
            // neighbours along v.
            os << '\n';
        }
        // Closing flushes the rest, so the test below also sees an error from the last write, and
        // the data is out before gnuplot reads it.
        os.close();
        if (!os)
            return "cannot write the plot data";
    }
    const auto segments = metalOutline(p);
    {
        // Without segments this file is left empty, and the script is told not to plot it.
        std::ofstream os(outlineData);
        for (const auto& s : segments)
            os << number(s[0] * 1e3) << ' ' << number(s[1] * 1e3) << '\n'
               << number(s[2] * 1e3) << ' ' << number(s[3] * 1e3) << "\n\n\n"; // no joins between segments
        os.close();
        if (!os)
            return "cannot write the plot data";
    }
    // The script draws to the job's renderPath(), not to pngPath, which only the job was given.
    return job.run(fieldScript(p, mapData, outlineData, !segments.empty(), job.renderPath(), rangeDb), program,
                   "field plot");
}
