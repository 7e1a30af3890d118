/*
 * Takes radiation patterns out of a dataset and presents them as CSV text and as gnuplot pictures.
 * extractPatterns() checks the array sizes once, and the writers and cut functions then index the
 * grid without further tests. The plot functions share one course: create a PlotJob, write data
 * files at the paths it gives, build a script that names those files, and let the job run it. The
 * script builders only return text, so they need neither gnuplot nor a file. Errors come back as
 * text, empty on success.
 */
#include "pattern.h"

#include "gnuplotjob.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

// Up to ten significant digits without trailing zeros: 0.5 stays "0.5" and 2450000128 keeps all
// its digits. The longest result, with sign, point and exponent, fits well within the 32 bytes.
std::string number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// A radiation frequency in MHz for names and legends; it was kept in single
// precision, whose rounding (2450000128 Hz for 2.45e9) would only distract.
std::string megahertz(double hz)
{
    char buf[32];
    // Six significant digits absorb the rounding: 2450000128 Hz is 2450.000128 MHz and prints as
    // "2450".
    std::snprintf(buf, sizeof buf, "%.6g", hz * 1e-6);
    return buf;
}

double dbi(double linear, double floorDbi)
{
    // The negated test sends zero, negative values and NaN to the floor, so the logarithm gets
    // positive input only. With a floor of -30, a directivity of 2 gives 3.01 dBi, while 0.0001
    // would be -40 and is raised to -30.
    if (!(linear > 0.0))
        return floorDbi;
    return std::fmax(10.0 * std::log10(linear), floorDbi);
}

// Index of the list value nearest to v.
std::size_t nearest(const std::vector<double>& list, double v)
{
    // Starts at entry 0, so the list must not be empty if the result is used as an index. The
    // strict comparison keeps the earlier entry on a tie: for {-5, 5} and v = 0 the result is 0.
    std::size_t best = 0;
    for (std::size_t i = 1; i < list.size(); ++i)
        if (std::fabs(list[i] - v) < std::fabs(list[best] - v))
            best = i;
    return best;
}

bool writeCut(const std::string& path, const PatternCut& cut)
{
    std::ofstream os(path);
    for (std::size_t i = 0; i < cut.angle.size(); ++i)
        os << number(cut.angle[i]) << ' ' << number(cut.dbi[i]) << '\n';
    // Closing first flushes the buffer, so the state returned below covers write errors that show
    // up only then.
    os.close();
    return bool(os);
}

// Scale of the polar plots: whole 10 dB rings above the maximum.
double scaleTop(double maxDbi)
{
    // 7.2 dBi gives 10 and -3 gives 0. The tiny addition pushes an exact multiple to the next
    // ring: 10 dBi gives 20, so the peak does not lie on the outer edge of the plot.
    return std::ceil(maxDbi / 10.0 + 1e-9) * 10.0;
}

} // namespace

bool RadiationPattern::available() const
{
    // Both conditions are needed: the scale is computed from the maximum, which must be finite,
    // and at least one direction must have a positive value to draw.
    if (!std::isfinite(maxDirectivityDbi))
        return false;
    for (double d : directivity)
        if (d > 0.0)
            return true;
    return false;
}

// Splits the dataset's flat arrays into one pattern per frequency. On an error out keeps its old
// content; on success it holds at least one pattern, which callers that use front() depend on.
std::string extractPatterns(const Dataset& d, std::vector<RadiationPattern>& out)
{
    const DatasetVariable* rad = d.find("radiation");
    const DatasetVariable* az = d.find("azimuth");
    const DatasetVariable* el = d.find("elevation");
    const DatasetVariable* dir = d.find("directivity_dBi");
    const DatasetVariable* eff = d.find("efficiency");
    const DatasetVariable* freq = d.find("radiation_frequency");
    if (!rad || !az || !el || !dir || !eff)
        return "dataset has no radiation pattern (no Radiation line in the input)";
    // Without the frequency list there is exactly one pattern.
    const std::size_t count = freq ? freq->values.size() : 1;
    // The sizes must agree exactly: 3 azimuths, 2 elevations and 2 frequencies need 12 radiation
    // values, 2 directivities and 2 efficiencies. The loops below and the later index e * A + a
    // rely on this and do not check bounds.
    if (!rad->real || !az->real || !el->real || az->values.empty() || el->values.empty() || count == 0 ||
        (freq && !freq->real) || rad->values.size() != az->values.size() * el->values.size() * count ||
        dir->values.size() != count || eff->values.size() != count)
        return "radiation pattern does not match its azimuth and elevation lists";
    const std::size_t pairs = az->values.size() * el->values.size();
    std::vector<RadiationPattern> all;
    for (std::size_t k = 0; k < count; ++k) {
        RadiationPattern p;
        for (const auto& v : az->values)
            p.azimuth.push_back(v.real());
        for (const auto& v : el->values)
            p.elevation.push_back(v.real());
        // Frequency is the slowest index, so pattern k is one contiguous block. With 6 directions,
        // entry 4 of the second pattern (k = 1) is value 1 * 6 + 4 = 10. Within the block the
        // order is kept, azimuth fastest.
        for (std::size_t i = 0; i < pairs; ++i)
            p.directivity.push_back(rad->values[k * pairs + i].real());
        p.maxDirectivityDbi = dir->values[k].real();
        p.efficiency = eff->values[k].real();
        // Without the list the frequency keeps its NaN default.
        if (freq)
            p.frequency = freq->values[k].real();
        all.push_back(std::move(p));
    }
    out = std::move(all);
    return {};
}

std::string extractPattern(const Dataset& d, RadiationPattern& out)
{
    std::vector<RadiationPattern> all;
    std::string err = extractPatterns(d, all);
    // A success leaves at least one entry in all, so front() is valid here.
    if (err.empty())
        out = std::move(all.front());
    return err;
}

void writePatternCsv(std::ostream& os, const RadiationPattern& p)
{
    os << "azimuth_deg,elevation_deg,directivity,directivity_dBi\n";
    const std::size_t A = p.azimuth.size();
    for (std::size_t e = 0; e < p.elevation.size(); ++e)
        for (std::size_t a = 0; a < A; ++a) {
            // One row of A azimuths per elevation: with A = 4, elevation 1 and azimuth 2 are at
            // index 6.
            const double d = p.directivity[e * A + a];
            os << number(p.azimuth[a]) << ',' << number(p.elevation[e]) << ',' << number(d) << ',';
            // 0 (a null, or no pattern at all) has no value in dB.
            if (d > 0.0)
                os << number(10.0 * std::log10(d));
            // The comma before the dBi column is already out, so a skipped value leaves an empty
            // cell and the row still has four columns.
            os << '\n';
        }
}

PatternCut azimuthCut(const RadiationPattern& p, double floorDbi)
{
    PatternCut cut;
    const std::size_t A = p.azimuth.size();
    // If the grid has no elevation of exactly 0, the nearest row stands in for it.
    const std::size_t e = nearest(p.elevation, 0.0);
    for (std::size_t a = 0; a < A; ++a) {
        cut.angle.push_back(p.azimuth[a]);
        cut.dbi.push_back(dbi(p.directivity[e * A + a], floorDbi));
    }
    return cut;
}

// Joins two half planes into one curve: up the azimuth 0 side, then back down the azimuth 180
// side. For elevations 0, 45 and 90 the angles are 0, 45, 90, 90, 135, 180.
PatternCut elevationCut(const RadiationPattern& p, double floorDbi)
{
    PatternCut cut;
    const std::size_t A = p.azimuth.size(), B = p.elevation.size();
    const std::size_t front = nearest(p.azimuth, 0.0), back = nearest(p.azimuth, 180.0);
    for (std::size_t e = 0; e < B; ++e) {
        cut.angle.push_back(p.elevation[e]);
        cut.dbi.push_back(dbi(p.directivity[e * A + front], floorDbi));
    }
    // Running backwards keeps the angle rising past the zenith, so the line does not jump across
    // the plot. The test e-- > 0 decrements before the body, which lets the unsigned index reach 0
    // and stop without wrapping.
    for (std::size_t e = B; e-- > 0;) {
        cut.angle.push_back(180.0 - p.elevation[e]);
        cut.dbi.push_back(dbi(p.directivity[e * A + back], floorDbi));
    }
    return cut;
}

std::string gnuplotScript(const RadiationPattern& p, const std::string& azimuthData,
                          const std::string& elevationData, const std::string& pngPath, double floorDbi,
                          double topDbi)
{
    std::string png, azi, ele;
    quoteForGnuplot(pngPath, png);
    quoteForGnuplot(azimuthData, azi);
    quoteForGnuplot(elevationData, ele);
    char title[160];
    // Efficiency may be NaN and is then left out of the title. "%%" prints a single percent sign.
    if (std::isfinite(p.efficiency))
        std::snprintf(title, sizeof title, "Directivity %.2f dBi, efficiency %.1f %%", p.maxDirectivityDbi,
                      p.efficiency);
    else
        std::snprintf(title, sizeof title, "Directivity %.2f dBi", p.maxDirectivityDbi);
    std::ostringstream s;
    // The terminal is chosen inside the script, because gnuplot itself knows which ones it was
    // built with; plain png is the fallback. The lower end of rrange lies at the centre of the
    // polar plot, so values raised to the floor fall on the centre. The closing "set output" makes
    // gnuplot finish the file.
    s << "set encoding utf8\n"
         "if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {\n"
         "  set terminal pngcairo size 1200,640 font ',11'\n"
         "} else {\n"
         "  set terminal png size 1200,640\n"
         "}\n"
      << "set output " << png << "\n"
      << "set multiplot layout 1,2 title \"" << title << "\"\n"
      << "set polar\nset angles degrees\nset size square\nunset border\nunset xtics\nunset ytics\n"
         "set key off\nset grid polar 30\nset ttics 0,30 format '%g°'\n"
      << "set rrange [" << number(floorDbi) << ":" << number(topDbi) << "]\n"
      << "set rtics 10 format '%g dBi'\n"
      << "set title 'Azimuth cut (elevation 0°, seen from +z)'\n"
      << "plot " << azi << " using 1:2 with lines linewidth 2 linecolor rgb '#1f5fbf'\n"
      << "set title 'Elevation cut (azimuth 0° right, 180° left)'\n"
      << "plot " << ele << " using 1:2 with lines linewidth 2 linecolor rgb '#bf3f1f'\n"
      << "unset multiplot\nset output\n";
    return s.str();
}

std::string plotPattern(const RadiationPattern& p, const std::string& pngPath, const std::string& program)
{
    // Must come before the scale is computed, as a NaN maximum would give a NaN range.
    if (!p.available())
        return "the dataset has no directivity (no power reached the Huygens box); no plot written";
    const double top = scaleTop(p.maxDirectivityDbi);
    // The plot spans 40 dB below its top: a maximum of 7.2 dBi is drawn from -30 to 10. The cuts
    // are clipped to the same floor that the script uses as the lower end of its range.
    const double floorDbi = top - 40.0;
    PlotJob job(pngPath);
    if (!job.error().empty())
        return job.error();
    const std::string azimuthData = job.dataPath("azimuth.dat"), elevationData = job.dataPath("elevation.dat");
    if (!writeCut(azimuthData, azimuthCut(p, floorDbi)) || !writeCut(elevationData, elevationCut(p, floorDbi)))
        return "cannot write the plot data";
    return job.run(gnuplotScript(p, azimuthData, elevationData, job.renderPath(), floorDbi, top), program,
                   "pattern plot");
}

std::string patternFileName(const std::string& csvPath, double frequency)
{
    // exportPatterns() calls this once to check a name and again to write it, so equal arguments
    // must give equal names.
    return withSuffix(csvPath, "_" + megahertz(frequency) + "MHz", ".csv");
}

std::string withSuffix(const std::string& path, const std::string& suffix, const std::string& extension)
{
    std::string stem = path;
    const std::size_t dot = stem.find_last_of('.');
    const std::size_t slash = stem.find_last_of('/');
    // A dot in a folder name is not an extension: "run.1/cut" with "_vs_frequency" and ".csv"
    // becomes "run.1/cut_vs_frequency.csv".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        stem.erase(dot);
    return stem + suffix + extension;
}

// The three lists run in parallel: entry i of both data lists is the file for patterns[i], so
// neither may be shorter than patterns.
std::string cutsScript(const std::vector<RadiationPattern>& patterns, const std::vector<std::string>& azimuthData,
                       const std::vector<std::string>& elevationData, const std::string& pngPath, double floorDbi,
                       double topDbi)
{
    std::string png;
    quoteForGnuplot(pngPath, png);
    std::ostringstream s;
    s << "set encoding utf8\n"
         "if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {\n"
         "  set terminal pngcairo size 1200,680 font ',11'\n"
         "} else {\n"
         "  set terminal png size 1200,680\n"
         "}\n"
      << "set output " << png << "\n"
      << "set multiplot layout 1,2 title \"Directivity at " << patterns.size() << " frequencies\"\n"
      << "set polar\nset angles degrees\nset size square\nunset border\nunset xtics\nunset ytics\n"
         "set key outside bottom center horizontal\nset grid polar 30\nset ttics 0,30 format '%g°'\n"
      << "set rrange [" << number(floorDbi) << ":" << number(topDbi) << "]\n"
      << "set rtics 10 format '%g dBi'\n";
    const char* titles[2] = {"Azimuth cut (elevation 0°, seen from +z)", "Elevation cut (azimuth 0° right, 180° left)"};
    const std::vector<std::string>* data[2] = {&azimuthData, &elevationData};
    for (int cut = 0; cut < 2; ++cut) {
        s << "set title '" << titles[cut] << "'\nplot ";
        for (std::size_t i = 0; i < patterns.size(); ++i) {
            std::string file;
            quoteForGnuplot((*data[cut])[i], file);
            char label[96];
            std::snprintf(label, sizeof label, "%s MHz, %.2f dBi", megahertz(patterns[i].frequency).c_str(),
                          patterns[i].maxDirectivityDbi);
            // All curves of one cut belong to a single plot command, joined by a comma and a
            // continued line; a separate plot command would move on to the next panel of the
            // multiplot.
            s << (i ? ", \\\n     " : "") << file << " using 1:2 with lines linewidth 2 title '" << label << "'";
        }
        s << "\n";
    }
    s << "unset multiplot\nset output\n";
    return s.str();
}

std::string plotPatterns(const std::vector<RadiationPattern>& patterns, const std::string& pngPath,
                         const std::string& program)
{
    std::vector<RadiationPattern> shown;
    // Starting from minus infinity lets the first usable pattern set the maximum, even a negative
    // one. Patterns without directivity are skipped, so best is finite as soon as shown has an
    // entry.
    double best = -std::numeric_limits<double>::infinity();
    for (const auto& p : patterns)
        if (p.available()) {
            shown.push_back(p);
            best = std::fmax(best, p.maxDirectivityDbi);
        }
    if (shown.empty())
        return "the dataset has no directivity at any frequency (no power reached the Huygens box); no plot written";
    // The strongest pattern sets one scale for all curves, so that they can be compared: maxima of
    // 4.1 and 12.3 dBi are both drawn from -20 to 20.
    const double top = scaleTop(best);
    const double floorDbi = top - 40.0;
    PlotJob job(pngPath);
    if (!job.error().empty())
        return job.error();
    std::vector<std::string> az, el;
    // Files are numbered by position in shown, not in patterns, which keeps them in step with the
    // lists passed to cutsScript().
    for (std::size_t i = 0; i < shown.size(); ++i) {
        az.push_back(job.dataPath("azimuth" + std::to_string(i) + ".dat"));
        el.push_back(job.dataPath("elevation" + std::to_string(i) + ".dat"));
        if (!writeCut(az.back(), azimuthCut(shown[i], floorDbi)) ||
            !writeCut(el.back(), elevationCut(shown[i], floorDbi)))
            return "cannot write the plot data";
    }
    return job.run(cutsScript(shown, az, el, job.renderPath(), floorDbi, top), program, "pattern plot");
}

void writeSweepCsv(std::ostream& os, const std::vector<RadiationPattern>& patterns)
{
    os << "frequency_Hz,directivity_dBi,efficiency_percent\n";
    for (const auto& p : patterns) {
        os << number(p.frequency) << ',';
        // A missing value leaves its cell empty but keeps the commas, so a frequency without
        // results still has its row, such as "2400000000,,".
        if (std::isfinite(p.maxDirectivityDbi))
            os << number(p.maxDirectivityDbi);
        os << ',';
        if (std::isfinite(p.efficiency))
            os << number(p.efficiency);
        os << '\n';
    }
}

std::string sweepScript(const std::string& data, const std::string& pngPath)
{
    std::string png, file;
    quoteForGnuplot(pngPath, png);
    quoteForGnuplot(data, file);
    std::ostringstream s;
    // Depends on the layout of writeSweepCsv(): "skip 1" passes over its header line, column 1 is
    // scaled from Hz to MHz, and columns 2 and 3 go to the left and right axes. The empty string
    // is declared as the missing value to match the blank cells.
    s << "set encoding utf8\n"
         "if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {\n"
         "  set terminal pngcairo size 900,560 font ',11'\n"
         "} else {\n"
         "  set terminal png size 900,560\n"
         "}\n"
      << "set output " << png << "\n"
      << "set datafile separator ','\nset datafile missing ''\n"
         "set title 'Directivity and radiation efficiency'\nset xlabel 'Frequency (MHz)'\n"
         "set ylabel 'Directivity (dBi)'\nset y2label 'Efficiency (%)'\nset ytics nomirror\nset y2tics\n"
         "set grid\nset key bottom right\n"
      << "plot " << file
      << " skip 1 using ($1*1e-6):2 axes x1y1 with linespoints linewidth 2 title 'directivity', \\\n     " << file
      << " skip 1 using ($1*1e-6):3 axes x1y2 with linespoints linewidth 2 title 'efficiency'\n"
      << "set output\n";
    return s.str();
}

std::string plotSweep(const std::vector<RadiationPattern>& patterns, const std::string& pngPath,
                      const std::string& program)
{
    PlotJob job(pngPath);
    if (!job.error().empty())
        return job.error();
    const std::string data = job.dataPath("sweep.csv");
    std::ofstream os(data);
    // The plot reads the same format as the exported CSV, so a change of columns there has to be
    // carried into sweepScript().
    writeSweepCsv(os, patterns);
    // The file has to be closed before gnuplot reads it, and the test below then also sees a
    // failed flush.
    os.close();
    if (!os)
        return "cannot write the plot data";
    return job.run(sweepScript(data, job.renderPath()), program, "frequency plot");
}
