#include "pattern.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string number(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

double dbi(double linear, double floorDbi)
{
    if (!(linear > 0.0))
        return floorDbi;
    return std::fmax(10.0 * std::log10(linear), floorDbi);
}

// Index of the list value nearest to v.
std::size_t nearest(const std::vector<double>& list, double v)
{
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
    os.close();
    return bool(os);
}

// gnuplot single-quoted string: a quote is written twice, nothing else is
// special; control characters cannot be passed at all.
bool quoteForGnuplot(const std::string& s, std::string& out)
{
    out.assign(1, '\'');
    for (unsigned char c : s) {
        if (c < 32 || c == 127)
            return false;
        out += char(c);
        if (c == '\'')
            out += '\'';
    }
    out.push_back('\'');
    return true;
}

} // namespace

bool RadiationPattern::available() const
{
    if (!std::isfinite(maxDirectivityDbi))
        return false;
    for (double d : directivity)
        if (d > 0.0)
            return true;
    return false;
}

std::string extractPattern(const Dataset& d, RadiationPattern& out)
{
    const DatasetVariable* rad = d.find("radiation");
    const DatasetVariable* az = d.find("azimuth");
    const DatasetVariable* el = d.find("elevation");
    const DatasetVariable* dir = d.find("directivity_dBi");
    const DatasetVariable* eff = d.find("efficiency");
    if (!rad || !az || !el || !dir || !eff)
        return "dataset has no radiation pattern (no Radiation line in the input)";
    if (!rad->real || !az->real || !el->real || az->values.empty() || el->values.empty() ||
        rad->values.size() != az->values.size() * el->values.size() || dir->values.size() != 1 ||
        eff->values.size() != 1)
        return "radiation pattern does not match its azimuth and elevation lists";
    RadiationPattern p;
    for (const auto& v : az->values)
        p.azimuth.push_back(v.real());
    for (const auto& v : el->values)
        p.elevation.push_back(v.real());
    for (const auto& v : rad->values)
        p.directivity.push_back(v.real());
    p.maxDirectivityDbi = dir->values[0].real();
    p.efficiency = eff->values[0].real();
    out = std::move(p);
    return {};
}

void writePatternCsv(std::ostream& os, const RadiationPattern& p)
{
    os << "azimuth_deg,elevation_deg,directivity,directivity_dBi\n";
    const std::size_t A = p.azimuth.size();
    for (std::size_t e = 0; e < p.elevation.size(); ++e)
        for (std::size_t a = 0; a < A; ++a) {
            const double d = p.directivity[e * A + a];
            os << number(p.azimuth[a]) << ',' << number(p.elevation[e]) << ',' << number(d) << ',';
            // 0 (a null, or no pattern at all) has no value in dB.
            if (d > 0.0)
                os << number(10.0 * std::log10(d));
            os << '\n';
        }
}

PatternCut azimuthCut(const RadiationPattern& p, double floorDbi)
{
    PatternCut cut;
    const std::size_t A = p.azimuth.size();
    const std::size_t e = nearest(p.elevation, 0.0);
    for (std::size_t a = 0; a < A; ++a) {
        cut.angle.push_back(p.azimuth[a]);
        cut.dbi.push_back(dbi(p.directivity[e * A + a], floorDbi));
    }
    return cut;
}

PatternCut elevationCut(const RadiationPattern& p, double floorDbi)
{
    PatternCut cut;
    const std::size_t A = p.azimuth.size(), B = p.elevation.size();
    const std::size_t front = nearest(p.azimuth, 0.0), back = nearest(p.azimuth, 180.0);
    for (std::size_t e = 0; e < B; ++e) {
        cut.angle.push_back(p.elevation[e]);
        cut.dbi.push_back(dbi(p.directivity[e * A + front], floorDbi));
    }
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
    if (std::isfinite(p.efficiency))
        std::snprintf(title, sizeof title, "Directivity %.2f dBi, efficiency %.1f %%", p.maxDirectivityDbi,
                      p.efficiency);
    else
        std::snprintf(title, sizeof title, "Directivity %.2f dBi", p.maxDirectivityDbi);
    std::ostringstream s;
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
    if (!p.available())
        return "the dataset has no directivity (no power reached the Huygens box); no plot written";
    std::string quoted;
    if (!quoteForGnuplot(pngPath, quoted))
        return "the plot file name contains control characters";

    // Scale: whole 10 dB rings, 40 dB below the maximum.
    const double top = std::ceil(p.maxDirectivityDbi / 10.0 + 1e-9) * 10.0;
    const double floorDbi = top - 40.0;

    char folder[] = "/tmp/fdtdpattern_XXXXXX";
    if (!mkdtemp(folder))
        return std::string("cannot create a scratch folder: ") + std::strerror(errno);
    const std::string dir = folder;
    const std::string azimuthData = dir + "/azimuth.dat", elevationData = dir + "/elevation.dat";
    const std::string script = dir + "/pattern.gp";
    std::string err;
    // The PNG path is taken relative to the caller's folder.
    const std::string png = std::filesystem::absolute(pngPath).string();
    if (!writeCut(azimuthData, azimuthCut(p, floorDbi)) || !writeCut(elevationData, elevationCut(p, floorDbi)))
        err = "cannot write the plot data in " + dir;
    if (err.empty()) {
        std::ofstream os(script);
        os << gnuplotScript(p, azimuthData, elevationData, png, floorDbi, top);
        os.close();
        if (!os)
            err = "cannot write the plot script in " + dir;
    }
    if (err.empty()) {
        // No shell: the program gets the script path as its only argument.
        std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(script.c_str()), nullptr};
        pid_t pid;
        const int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
        if (rc == ENOENT) {
            err = "'" + program + "' not found; the pattern plot needs gnuplot (Debian package gnuplot-nox)";
        } else if (rc != 0) {
            err = "cannot start '" + program + "': " + std::strerror(rc);
        } else {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                err = "'" + program + "' failed to draw '" + pngPath + "'";
            else if (!std::filesystem::exists(png))
                err = "'" + program + "' did not write '" + pngPath + "'";
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return err;
}
