// Every port excited in turn (option -a): one run per port on the same
// set-up, each driving one port while the others stay terminated in their
// resistances, giving one column of the S-matrix each.
#include <algorithm>
#include <cstdio>
#include <map>

#include "electric.h"
#include "exitcodes.h"
#include "extensions.h"
#include "lineports.h"
#include "probes.h"
#include "simulation.h"
#include "smatrix.h"

namespace {

const ElectricElement* portElement(const Geometry& geometry, int number)
{
    for (const ElectricElement* e : geometry.elements)
        if (e->port == number)
            return e;
    return nullptr;
}

} // namespace

int Simulation::prepareEveryPort()
{
    const std::size_t P = results.ports.size();
    portCurrents.assign(P, nullptr);
    portCurrents[0] = results.excitedCurrent;
    for (std::size_t k = 1; k < P; ++k) {
        const int number = int(k + 1);
        const ElectricElement* port = portElement(geometry, number);
        const unsigned axis = unsigned(port->direction);
        // As for port 1: without an edge along its axis nothing is driven.
        if (engine->nearestNode(axis, port->lo[axis]) == engine->nearestNode(axis, port->hi[axis])) {
            std::fprintf(stderr, "ERROR: Port %d is shorter than one cell along its axis; it cannot be excited.\n",
                         number);
            return kPortNotExcitable;
        }
        portCurrents[k] = port->addCurrentProbe(engine.get(), results);
        if (!portCurrents[k]) {
            std::fprintf(stderr,
                         "ERROR: The current loop of port %d would leave the grid; keep the port at least half a "
                         "cell inside the outermost mesh lines to excite it.\n",
                         number);
            return kPortNotExcitable;
        }
    }
    return 0;
}

bool Simulation::runEveryPort()
{
    FdtdEngine& e = *engine;
    const std::size_t P = results.ports.size(), F = results.frequencies.size();
    std::vector<VoltageProbe*> voltage(P, nullptr);
    std::vector<double> z(P, 50.0);
    for (VoltageProbe* v : results.ports) {
        voltage[v->number - 1] = v;
        z[v->number - 1] = v->impedance;
    }
    std::vector<const Spectrum*> spectra;
    for (const VoltageProbe* v : voltage)
        spectra.push_back(&v->spectrum);

    // The far field, dumps and signals observe the first excitation only;
    // they wait outside the probe list while the other ports are driven.
    std::vector<Probe*> order;
    for (const auto& p : e.probes)
        order.push_back(p.get());
    std::vector<std::unique_ptr<Probe>> waiting;

    std::vector<Spectrum> firstVoltages;
    Spectrum firstCurrent;
    // With line ports S comes from the incident and outgoing waves of every
    // excitation, since a line port's feed need not match its line.
    const bool lines = !results.linePorts.empty();
    std::vector<PortWaves> runs;
    std::vector<Spectrum> firstLineSpectra;
    std::vector<std::complex<double>> matrix; // columns one after another
    for (std::size_t k = 0; k < P; ++k) {
        if (k > 0) {
            // Same factors and hooks, the soft source on port k's edges;
            // then fresh fields, hook states and port spectra.
            const ElectricElement* port = portElement(geometry, int(k + 1));
            port->drive(*excitation);
            if (excitation->generate(e.dt()) < 0)
                return false;
            // The hooks that follow the excitation are made anew; then
            // every hook and probe forgets the run before.
            if (!reexcite(e, setupState.extensions, *excitation))
                return false;
            e.restart();
        }
        if (verbose >= 0)
            std::printf("Excitation %zu of %zu: port %zu driven, the other ports terminated\n", k + 1, P, k + 1);
        stepUntilDecayed();
        const std::vector<std::complex<double>> column = scatteringColumn(k, z, spectra, portCurrents[k]->spectrum, F);
        matrix.insert(matrix.end(), column.begin(), column.end());
        if (lines) {
            std::vector<LinePortResult> measured;
            for (const LinePortProbes& p : results.linePorts)
                measured.push_back(measureLinePort(p, F));
            std::vector<const LinePortResult*> view;
            for (const LinePortResult& m : measured)
                view.push_back(&m);
            runs.push_back(portWaves(k, z, spectra, portCurrents[k]->spectrum, view, F));
        }
        if (k == 0 && lines)
            for (const LinePortProbes& p : results.linePorts) {
                for (const VoltageProbe* v : p.v)
                    firstLineSpectra.push_back(v->spectrum);
                for (const CurrentProbe* i : p.i)
                    firstLineSpectra.push_back(i->spectrum);
            }
        if (k == 0) {
            finishRadiation();
            for (const Spectrum* s : spectra)
                firstVoltages.push_back(*s);
            firstCurrent = results.excitedCurrent->spectrum;
            for (auto& p : e.probes)
                if (!dynamic_cast<VoltageProbe*>(p.get()))
                    waiting.push_back(std::move(p));
            e.probes.erase(std::remove(e.probes.begin(), e.probes.end(), nullptr), e.probes.end());
        } else {
            results.otherColumns.push_back(column);
        }
        if (stopStatus) {
            // A stopped excitation leaves its column unfinished, and the
            // dataset holds all columns or none: port 1's results so far.
            if (Ranks::root())
                std::fprintf(stderr, "WARNING: Stopped during excitation %zu of %zu: the dataset holds the results "
                                     "of port 1's excitation only, without the other columns of the S-matrix.\n",
                             k + 1, P);
            results.otherColumns.clear();
            break;
        }
    }

    // Back in their first order, with the spectra of port 1's excitation
    // for the port-1 entries and the far field's input power.
    std::map<Probe*, std::unique_ptr<Probe>> owners;
    for (auto& p : e.probes)
        owners[p.get()] = std::move(p);
    for (auto& p : waiting)
        owners[p.get()] = std::move(p);
    e.probes.clear();
    for (Probe* p : order)
        e.probes.push_back(std::move(owners[p]));
    for (std::size_t j = 0; j < P; ++j)
        voltage[j]->spectrum = firstVoltages[j];
    results.excitedCurrent->spectrum = firstCurrent;
    if (lines) {
        // Z0 and gamma as port 1's excitation measured them.
        std::size_t n = 0;
        for (LinePortProbes& p : results.linePorts) {
            for (VoltageProbe* v : p.v)
                v->spectrum = firstLineSpectra[n++];
            for (CurrentProbe* i : p.i)
                i->spectrum = firstLineSpectra[n++];
        }
        if (!stopStatus && runs.size() == P) {
            matrix = scatteringFromWaves(runs, P, F);
            results.firstColumn.assign(matrix.begin(), matrix.begin() + P * F);
            results.otherColumns.clear();
            for (std::size_t k = 1; k < P; ++k)
                results.otherColumns.emplace_back(matrix.begin() + k * P * F, matrix.begin() + (k + 1) * P * F);
        }
    }

    const bool written = writeOutputs();
    // Rank 0 alone holds the spectra. The option is new, so no front end
    // that reads the quiet progress tokens meets this line.
    if (Ranks::root() && !stopStatus && verbose >= -1) {
        std::printf("%s%s\n", verbose < 0 ? "\n" : "",
                    formatSummary(summariseSMatrix(results.frequencies, P, matrix), F).c_str());
        std::fflush(stdout);
    }
    return written;
}
