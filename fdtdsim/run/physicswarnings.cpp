/*
 * Looks for physically doubtful set-ups and results and reports them on standard error, changing
 * neither the model nor the simulation. One check needs just the model: it snaps elements to mesh
 * lines and counts the cells left to each absorbing face. The other two read a simulation after
 * its time steps: one forms the reflection from the port's spectra, the other sets the reached
 * energy decay against the requested one. They share no state, so none depends on another having
 * run.
 */
#include "physicswarnings.h"

#include <cmath>
#include <complex>
#include <cstdio>

#include "probes.h"
#include "simulation.h"
#include "sparameters.h"

namespace {

const char kAxis[3] = {'x', 'y', 'z'};

// Index of the nearest line (the lower one at a midpoint).
std::size_t nearestIndex(const std::vector<double>& l, double v)
{
    std::size_t i = 0;
    while (i + 1 < l.size() && (l[i] + l[i + 1]) / 2 < v)
        ++i;
    return i;
}

} // namespace

int warnNearAbsorbingFaces(const Model& model)
{
    int count = 0;
    for (const ModelItem& item : model.items) {
        const auto* el = std::get_if<ElectricLine>(&item);
        if (!el)
            continue;
        for (unsigned k = 0; k < 3; ++k) {
            const std::vector<double>& l = model.mesh.nodes[k];
            if (l.size() < 2)
                continue;
            const std::size_t a = nearestIndex(l, el->first[k]), b = nearestIndex(l, el->second[k]);
            // The two corners may come in either order; the distances below need the lower and the
            // upper index.
            const std::size_t lo = a < b ? a : b, hi = a < b ? b : a;
            for (unsigned side = 0; side < 2; ++side) {
                const int code = model.boundary.faces[2 * k + side];
                if (code != 2 && code != 3)
                    continue;
                // With 11 lines and an element on indices 3 to 8, the lower face is 3 cells away
                // (no warning) and the upper one 10 - 8 = 2 (warning).
                const std::size_t cells = side ? l.size() - 1 - hi : lo;
                if (cells > 2)
                    continue;
                char who[32];
                if (el->port >= 1)
                    std::snprintf(who, sizeof who, "port %d", el->port);
                else
                    std::snprintf(who, sizeof who, "the Electric element");
                std::fprintf(stderr,
                             "WARNING: Line %zu: %s lies %zu cell%s from the %s face %c%s (within two cells): the "
                             "absorbing face reflects there and the result can be non-passive; move the face "
                             "further out.\n",
                             el->line.number, who, cells, cells == 1 ? "" : "s", code == 2 ? "Mur" : "PML", kAxis[k],
                             side ? "+" : "-");
                // Counts faces, not elements: one element in a corner adds one for each absorbing
                // face it is close to.
                ++count;
            }
        }
    }
    return count;
}

bool warnNonPassive(const Simulation& sim)
{
    const ResultWriter& r = sim.results;
    if (r.ports.size() != 1 || !r.excitedCurrent)
        return false;
    const VoltageProbe* port = r.ports[0];
    const std::size_t F = r.frequencies.size();
    // Spectra shorter than the frequency list would be read past their end below.
    if (port->spectrum.size() < F || r.excitedCurrent->spectrum.size() < F)
        return false;
    const double z = std::fabs(port->impedance);
    double worst = 0;
    std::size_t at = 0;
    for (std::size_t k = 0; k < F; ++k) {
        const std::complex<double> v = port->spectrum[k], i = r.excitedCurrent->spectrum[k];
        // The signs fix the current's direction: the ratio is 0 when v = -z * i, and its magnitude
        // is 1 when no current flows.
        const double m = std::abs(datasetDivide(v + z * i, v - z * i));
        if (m > worst) {
            worst = m;
            at = k;
        }
    }
    // Also leaves when every ratio was NaN, since such values never pass the comparison above and
    // worst stays 0.
    if (!(worst > 1.0))
        return false;
    // Pushes out buffered normal output first, so the warning lands after it when both streams
    // share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr,
                 "WARNING: |S11| reaches %+.1f dB at %g GHz, above 0 dB: the result is non-passive: check the "
                 "port's distance to absorbing faces (and the mesh around the port).\n",
                 20 * std::log10(worst), r.frequencies[at] * 1e-9);
    std::fflush(stderr);
    return true;
}

void warnNotConverged(const Simulation& sim)
{
    if (!sim.maxTimeReached)
        return;
    std::fflush(stdout);
    // The limit is an energy ratio, hence 10 and not 20 times the logarithm: 1e-5 prints as 50 dB.
    std::fprintf(stderr,
                 "WARNING: Maximum time reached after %u steps: the energy fell by %.1f dB of the %.1f dB the Sim "
                 "line asks for; the results may not be converged.\n",
                 sim.engine->step(), sim.decayAtLimitDb, -10 * std::log10(sim.energyLimit));
    std::fflush(stderr);
}
