// The result writer's part for line ports: their S-parameters, the
// entries of their line, and the checks printed with them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "dataset.h"
#include "probes.h"
#include "resultwriter.h"
#include "verbose.h"

namespace {

bool finiteWave(Complex c) { return std::isfinite(c.real()) && std::isfinite(c.imag()); }

// Names the line port whose waves could not be formed, and why: the S
// entries that need them are NaN, and a bare count of those would not say
// which port or what to change.
std::string unmeasuredWarning(const LinePortProbes& p, const LinePortResult& r, const std::vector<double>& f)
{
    std::size_t noLine = 0, noReference = 0, noWave = 0, first = f.size();
    for (std::size_t k = 0; k < r.waves.size() && k < f.size(); ++k) {
        const LineMeasurement& m = r.line[k];
        // Port 1's incident wave divides every S entry; a passive port's may be 0.
        if (finiteWave(r.waves[k].forward) && finiteWave(r.waves[k].backward) &&
            (p.port != 1 || std::abs(r.waves[k].forward) > 0.0))
            continue;
        first = std::min(first, k);
        if (!finiteWave(m.gamma) || !finiteWave(m.z0))
            ++noLine;
        else if (!p.reference && !(m.z0.real() > 0.0))
            ++noReference;
        else
            ++noWave;
    }
    const std::size_t bad = noLine + noReference + noWave;
    if (!bad)
        return {};
    const char* why = noLine >= noReference && noLine >= noWave
                          ? "its probes measure no wave of the line (the feed drives none, or no field reaches them)"
                      : noReference >= noWave
                          ? "the measured Z0 has no positive real part, so S cannot be normalised to it (the probes "
                            "see no wave of the line: check the kind, the box and the conductors there)"
                          : "no wave enters it at its reference plane";
    char buf[512];
    std::snprintf(buf, sizeof buf, "WARNING: Line port %d: no S at %zu of the %zu frequencies (the first %g Hz): %s.\n",
                  p.port, bad, f.size(), f[first], why);
    return buf;
}

} // namespace

std::vector<std::complex<double>>
ResultWriter::lineResults(const std::vector<double>& z,
                          const std::vector<const std::vector<std::complex<double>>*>& spectra,
                          std::vector<LinePortResult>& lines)
{
    const std::size_t F = frequencies.size();
    std::vector<const LinePortProbes*> order;
    for (const LinePortProbes& p : linePorts)
        order.push_back(&p);
    std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->port < b->port; });
    lines.clear();
    for (const LinePortProbes* p : order)
        lines.push_back(measureLinePort(*p, F));
    std::vector<const LinePortResult*> view;
    for (const LinePortResult& r : lines)
        view.push_back(&r);
    for (const LinePortResult& r : lines) {
        const LineReport report = formatLineChecks(r.port, checkLine(frequencies, r.line));
        if (verbose >= 0)
            std::fputs(report.info.c_str(), stdout);
        std::fputs(report.warning.c_str(), stderr);
    }
    for (std::size_t k = 0; k < order.size(); ++k)
        std::fputs(unmeasuredWarning(*order[k], lines[k], frequencies).c_str(), stderr);
    // With every port excited the waves sent back are part of the solution.
    const double returned = largestReturnedWave(view, F);
    if (returned > kLineResidualLimit && firstColumn.size() != z.size() * F)
        std::fprintf(stderr,
                     "WARNING: A passive line port sends back %.1f %% of the incident wave (its feed does not match "
                     "the line); S leaves that wave out (-a takes it into account).\n",
                     100.0 * returned);
    return lineScattering(z, spectra, excitedCurrent->spectrum, view, F);
}

void ResultWriter::addLineEntries(Dataset& d, const std::vector<LinePortResult>& lines)
{
    for (const LinePortResult& r : lines) {
        DatasetVariable z0, gamma;
        z0.name = "Z0_" + std::to_string(r.port);
        gamma.name = "gamma_" + std::to_string(r.port);
        z0.dependency = gamma.dependency = "frequency";
        z0.real = gamma.real = false;
        for (const LineMeasurement& m : r.line) {
            z0.values.push_back(m.z0);
            gamma.values.push_back(m.gamma);
        }
        d.variables.push_back(std::move(z0));
        d.variables.push_back(std::move(gamma));
    }
}
