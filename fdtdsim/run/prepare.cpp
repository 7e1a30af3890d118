// Preparation: a model turned into what a Simulation runs, in the order the
// input gives it: run control, band and pulse, far-field request, faces,
// grid, materials and elements, outputs; then the checks that need the grid.
#include "prepare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "electric.h"
#include "engine.h"
#include "enginesetup.h"
#include "excitation.h"
#include "extensions.h"
#include "exitcodes.h"
#include "farfield.h"
#include "geometry.h"
#include "lineport.h"
#include "dispersive.h"
#include "surfaceimpedance.h"
#include "materials.h"
#include "parser.h"
#include "ranks.h"
#include "simulation.h"

namespace {

const char kAxisName[3] = {'x', 'y', 'z'};

// First and last node of the mesh the input gives (without PML cells).
std::size_t firstGiven(const FdtdEngine& e, unsigned k)
{
    return e.addedCells(2 * k);
}
std::size_t lastGiven(const FdtdEngine& e, unsigned k)
{
    return e.nodes(k) - 1 - e.addedCells(2 * k + 1);
}

// A box beyond the mesh would be clipped to the outermost nodes without a
// word. Up to half the outermost cell is what snapping to the nearest node
// does anyway.
int checkInsideMesh(const FdtdEngine& e, const ElectricElement& element, std::size_t line)
{
    for (unsigned k = 0; k < 3; ++k) {
        const std::vector<double>& l = e.line(k);
        const std::size_t first = firstGiven(e, k), last = lastGiven(e, k);
        const double low = l[first] - (l[first + 1] - l[first]) / 2;
        const double high = l[last] + (l[last] - l[last - 1]) / 2;
        for (const double v : {element.lo[k], element.hi[k]})
            if (v < low || v > high) {
                std::fprintf(stderr,
                             "ERROR: Line %zu: the Electric box reaches %c = %g m, more than half a cell beyond the "
                             "mesh (%g to %g m).\n",
                             line, kAxisName[k], v, l[first], l[last]);
                return kBadElectricBox;
            }
    }
    return 0;
}

// Where the items of the model stand in the input, for the messages of
// the checks after the set-up of the grid.
struct ItemLines {
    std::vector<std::size_t> materials; // parallel to the geometry's materials
    std::vector<std::size_t> elements;  // parallel to its elements
    std::size_t meshLines[3] = {};      // the x, y and z mesh lines
    double fStop = 0;
};

// Two ports on one edge stamp over each other's termination and measure
// the same voltage.
int checkPortEdges(const FdtdEngine& e, const Geometry& geometry, const ItemLines& items)
{
    struct Edges {
        const ElectricElement* element;
        std::size_t line;
        unsigned from[3], to[3];
    };
    std::vector<Edges> ports;
    for (std::size_t i = 0; i < geometry.elements.size(); ++i) {
        const ElectricElement* element = geometry.elements[i];
        if (element->port < 1)
            continue;
        Edges edges{element, items.elements[i], {}, {}};
        for (unsigned k = 0; k < 3; ++k) {
            edges.from[k] = e.nearestNode(k, element->lo[k]);
            edges.to[k] = e.nearestNode(k, element->hi[k]);
        }
        const unsigned a = (unsigned)element->direction;
        if (edges.from[a] == edges.to[a])
            continue; // no edge at all (port 1 is refused for it later)
        for (const Edges& other : ports) {
            if (other.element->direction != element->direction)
                continue;
            bool shared = true;
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned lo = std::max(edges.from[k], other.from[k]);
                const unsigned hi = std::min(edges.to[k], other.to[k]);
                shared = shared && (k == a ? lo < hi : lo <= hi);
            }
            if (shared) {
                std::fprintf(stderr,
                             "ERROR: Line %zu: port %d lies on a grid edge of port %d (line %zu); each port needs "
                             "edges of its own.\n",
                             edges.line, element->port, other.element->port, other.line);
                return kPortsShareEdge;
            }
        }
        ports.push_back(edges);
    }
    return 0;
}

// Neighbouring cells of very different size: waves reflect at the step,
// and a few huge cells can shrink the time step far below what the small
// cells need.
void warnCellRatio(const FdtdEngine& e, const std::size_t (&meshLines)[3])
{
    for (unsigned k = 0; k < 3; ++k) {
        const std::vector<double>& l = e.line(k);
        double worst = 1, small = 0, large = 0;
        for (std::size_t i = 1; i + 1 < l.size(); ++i) {
            const double a = l[i] - l[i - 1], b = l[i + 1] - l[i];
            const double ratio = a > b ? a / b : b / a;
            if (ratio > worst) {
                worst = ratio;
                small = a < b ? a : b;
                large = a < b ? b : a;
            }
        }
        if (worst > 10)
            std::fprintf(stderr,
                         "WARNING: Line %zu: neighbouring %c cells of %g m and %g m differ by a factor of %.3g "
                         "(more than 10); the time step and the accuracy suffer.\n",
                         meshLines[k], kAxisName[k], small, large, worst);
    }
}

// Fewer than 10 cells per wavelength at the top of the band, in the
// background or in a dielectric: the numerical dispersion spoils the result.
void warnCoarseCells(const Simulation& sim, const ItemLines& items)
{
    const double fStop = items.fStop;
    const FdtdEngine& e = *sim.engine;
    // The largest cell of axis k that the range [lo, hi] reaches.
    auto largest = [&e](unsigned k, double lo, double hi) {
        const std::vector<double>& l = e.line(k);
        double cell = 0;
        for (std::size_t i = 0; i + 1 < l.size(); ++i) {
            const double from = std::max(l[i], lo), to = std::min(l[i + 1], hi);
            if ((from < to || (lo == hi && from <= to)) && l[i + 1] - l[i] > cell)
                cell = l[i + 1] - l[i];
        }
        return cell;
    };
    auto check = [&](double epsR, const std::vector<const double*>& boxes, std::size_t line) {
        double cell = 0;
        unsigned axis = 0;
        for (const double* box : boxes)
            for (unsigned k = 0; k < 3; ++k) {
                const double c = largest(k, box[2 * k], box[2 * k + 1]);
                if (c > cell) {
                    cell = c;
                    axis = k;
                }
            }
        const double wavelength = 299792458.0 / (fStop * std::sqrt(epsR));
        if (!(cell > 0) || !(wavelength < 10 * cell))
            return;
        if (line)
            std::fprintf(stderr, "WARNING: Line %zu: the Dielectric of relative permittivity %g", line, epsR);
        else
            std::fprintf(stderr, "WARNING: The background (relative permittivity %g)", epsR);
        std::fprintf(stderr,
                     " has %.3g cells per wavelength at %g Hz (%c cells up to %g m, wavelength %g m); fewer than "
                     "10 make the results inaccurate.\n",
                     wavelength / cell, fStop, kAxisName[axis], cell, wavelength);
    };
    const double whole[6] = {e.line(0).front(), e.line(0).back(), e.line(1).front(),
                             e.line(1).back(),  e.line(2).front(), e.line(2).back()};
    check(sim.setupState.background.epsR, {whole}, 0);
    for (std::size_t m = 0; m < sim.geometry.materials.size(); ++m) {
        const MatMaterial* material = sim.geometry.materials[m];
        if (material->isMetal() || material->shapes.empty())
            continue;
        std::vector<const double*> boxes;
        for (const GeoObject* shape : material->shapes)
            boxes.push_back(shape->box);
        check(material->epsR(), boxes, items.materials[m]);
    }
}

// Where the elements stand in the grid; then what deserves a warning.
int checkPlaces(Simulation& sim, const ItemLines& items)
{
    for (std::size_t i = 0; i < sim.geometry.elements.size(); ++i)
        if (const int refusal = checkInsideMesh(*sim.engine, *sim.geometry.elements[i], items.elements[i]))
            return refusal;
    if (const int shared = checkPortEdges(*sim.engine, sim.geometry, items))
        return shared;
    // Every rank parses the same text; one says it.
    if (Ranks::root()) {
        warnCellRatio(*sim.engine, items.meshLines);
        warnCoarseCells(sim, items);
    }
    return 0;
}


DumpRequest dumpRequest(const DumpLine& d)
{
    DumpRequest r;
    r.quantity = d.quantity == 'E'   ? DumpQuantity::Electric
                 : d.quantity == 'H' ? DumpQuantity::Magnetic
                                     : DumpQuantity::SurfaceCurrent;
    r.every = d.every;
    r.frequencies = d.frequencies;
    for (int k = 0; k < 3; ++k) {
        r.first[k] = d.first[k];
        r.second[k] = d.second[k];
    }
    r.path = d.path;
    r.line = d.line.number;
    return r;
}

int prepareModel(const Model& m, Simulation& sim, ItemLines& items)
{
    sim.maxPeriods = m.run.maxPeriods;
    sim.energyLimit = m.run.energyLimit;
    sim.samplesPerNyquist = m.run.samplesPerNyquist;
    sim.results.fileName = m.run.resultFile;

    const FreqLine& freq = m.freq;
    const uint32_t count = freq.count;
    const double step = count > 1 ? (freq.fStop - freq.fStart) / (count - 1) : 0.0;
    sim.results.frequencies.resize(count);
    for (uint32_t k = 0; k < count; ++k)
        sim.results.frequencies[k] = freq.fStart + k * step;
    sim.excitation = std::make_unique<Excitation>(sim.engine.get());
    if (!sim.excitation->setKind(freq.kind, freq.fStart, freq.fStop))
        return -12;
    // Materials read the band centre.
    if (count == 0) {
        std::fprintf(stderr, "ERROR: The Freq line asks for no output frequencies.\n");
        return kNoFrequencies;
    }

    if (m.radiation) {
        const RadiationLine& r = *m.radiation;
        if (r.frequencies.empty())
            return -16;
        sim.radiation = std::make_unique<RadiationSetup>((float)r.frequencies[0], r.azimuths, r.elevations, r.margin);
        for (std::size_t k = 1; k < r.frequencies.size(); ++k)
            sim.furtherRadiation.push_back(
                std::make_unique<RadiationSetup>((float)r.frequencies[k], r.azimuths, r.elevations, r.margin));
    }

    FdtdEngine& e = *sim.engine;
    SetupState& state = sim.setupState;
    for (int face = 0; face < 6; ++face)
        state.faces[face] = FaceCode(m.boundary.faces[face]);
    state.extensions = createExtensions(m);

    // A model built in code may give only the x line; y and z follow it.
    for (unsigned k = 0; k < 3; ++k)
        items.meshLines[k] = m.mesh.axisLine[k].number ? m.mesh.axisLine[k].number
                             : m.mesh.line.number     ? m.mesh.line.number + k
                                                      : 0;
    items.fStop = freq.fStop;
    if (const int status = buildMesh(e, state, m.mesh.nodes))
        return status;

    for (const ModelItem& item : m.items) {
        if (const auto* section = std::get_if<MaterialSection>(&item)) {
            const auto* metal = std::get_if<MetalValues>(&section->values);
            MatMaterial* material = nullptr;
            if (metal && metal->surfaceImpedance) {
                std::unique_ptr<MatSurfaceImpedance> made =
                    makeSurfaceImpedance(*metal, section->line.number, sim.results.frequencies);
                if (!made)
                    return kBadSurfaceImpedance;
                material = made.release();
            } else {
                material = makeMaterial(*section, sim.results.frequencies, state.sheetResistance).release();
            }
            sim.geometry.materials.push_back(material);
            items.materials.push_back(section->line.number);
            for (const Shape& shape : section->shapes)
                addShape(material, shape);
        } else if (const auto* line = std::get_if<ElectricLine>(&item)) {
            auto* element = new ElectricElement;
            if (!element->place(*line, sim.engine.get(), &sim.results, sim.excitation.get())) {
                delete element;
                return -105;
            }
            sim.geometry.elements.push_back(element);
            items.elements.push_back(line->line.number);
        } else if (const auto* port = std::get_if<LinePortLine>(&item)) {
            int status = 0;
            ElectricElement* feed = placeLinePort(*port, sim.engine.get(), &sim.results, sim.excitation.get(), status);
            if (!feed)
                return status;
            sim.geometry.elements.push_back(feed);
            items.elements.push_back(port->line.number);
        } else if (const auto* medium = std::get_if<DispersiveSection>(&item)) {
            std::unique_ptr<MatDispersive> made = makeDispersive(*medium, sim.results.frequencies);
            if (!made)
                return kBadWidebandFit;
            MatMaterial* material = made.release();
            sim.geometry.materials.push_back(material);
            items.materials.push_back(medium->line.number);
            for (const Shape& shape : medium->shapes)
                addShape(material, shape);
        } else if (const auto* dump = std::get_if<DumpLine>(&item)) {
            sim.dumpRequests.push_back(dumpRequest(*dump));
        } else if (const auto* signals = std::get_if<SignalsLine>(&item)) {
            sim.signalsPath = signals->path;
        }
    }
    return checkPlaces(sim, items);
}

} // namespace

int prepare(const Model& model, Simulation& simulation)
{
    // Counts of the model (frequencies, angles) size the tables; a count
    // beyond the memory is refused like any other allocation failure.
    try {
        ItemLines items;
        return prepareModel(model, simulation, items);
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    } catch (const std::length_error&) {
        return outOfMemory();
    }
}

int parse(Simulation& simulation, char* text)
{
    Model model;
    const int code = parse(model, text);
    return code != 0 ? code : prepare(model, simulation);
}
