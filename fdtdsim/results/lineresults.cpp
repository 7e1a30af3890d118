// The result writer's part for line ports: their S-parameters, the
// entries of their line, and the checks printed with them.
#include <algorithm>
#include <cstdio>

#include "dataset.h"
#include "probes.h"
#include "resultwriter.h"
#include "verbose.h"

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
