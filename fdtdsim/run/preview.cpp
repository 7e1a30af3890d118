// The preview: what the set-up made of the input, as numbers and files.
#include "preview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "electric.h"
#include "enginesetup.h"
#include "exitcodes.h"
#include "h5dump.h"
#include "materials.h"
#include "pmlsetup.h"
#include "previewplot.h"
#include "dispersive.h"
#include "simulation.h"
#include "verbose.h"

namespace {

// Relative permittivity and conductivity at one point, as doubles; the voxel arrays store them as
// float.
struct CellMaterial {
    double epsR, sigma;
};

// The one place that reads material values.
CellMaterial materialValues(const EngineSetup& setup, const Background& background, const double p[3],
                            const std::vector<GeoObject*>& near)
{
    // Metal takes the background's values, just like a point in no material, because metal is
    // shown by the separate edge and node flags.
    const MatMaterial* m = setup.materialAt(p, near);
    if (!m || m->isMetal())
        return {background.epsR, background.sigma};
    return {m->epsR(), m->sigma()};
}

// Expects lo <= hi; a value already in the range comes back unchanged.
double clampTo(double v, double lo, double hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

const char kAxis[3] = {'x', 'y', 'z'};

} // namespace

// Samples the set-up grid into flat arrays with x running fastest, then y, then z. Permittivity
// and conductivity have one value per cell, (nx - 1)(ny - 1)(nz - 1) in all; metal and port
// numbers have one per node, and metal edges three per node. The engine must already have its
// grid, since every size and coordinate comes from it.
ModelVoxels voxelise(Simulation& sim)
{
    FdtdEngine& e = *sim.engine;
    EngineSetup setup(e, sim.geometry, sim.setupState);
    ModelVoxels v;
    const std::size_t n[3] = {e.nodes(0), e.nodes(1), e.nodes(2)};
    for (unsigned k = 0; k < 3; ++k) {
        v.coords[k] = e.line(k);
        // The coordinates include the added PML cells; these two indices mark the part the input
        // gave. With 50 nodes and 8 cells added at each end, they are 8 and 49 - 8 = 41.
        v.meshFirst[k] = e.addedCells(2 * k);
        v.meshLast[k] = e.nodes(k) - 1 - e.addedCells(2 * k + 1);
    }
    // Cells: the dielectric at the cell centre (the engine averages over
    // quarter points; the centre is what a picture can show).
    v.epsR.resize((n[0] - 1) * (n[1] - 1) * (n[2] - 1));
    v.sigma.resize(v.epsR.size());
    // Advances with x in the innermost loop, so it matches the index (z * (ny - 1) + y) * (nx - 1)
    // + x only while the loops keep this nesting.
    std::size_t c = 0;
    for (std::size_t z = 0; z + 1 < n[2]; ++z)
        for (std::size_t y = 0; y + 1 < n[1]; ++y) {
            // Fetched once per row of cells along x and reused for each cell in it, so the
            // material lookup gets a short list of candidates.
            const std::vector<GeoObject*> near = setup.shapesNear(-1, (int)y, (int)z, 1);
            for (std::size_t x = 0; x + 1 < n[0]; ++x, ++c) {
                const double p[3] = {(e.line(0)[x] + e.line(0)[x + 1]) / 2, (e.line(1)[y] + e.line(1)[y + 1]) / 2,
                                     (e.line(2)[z] + e.line(2)[z + 1]) / 2};
                const CellMaterial m = materialValues(setup, sim.setupState.background, p, near);
                v.epsR[c] = (float)m.epsR;
                v.sigma[c] = (float)m.sigma;
            }
        }
    // Metal edges as the set-up finds them: a metal shape holds the middle
    // of the edge (clipped into the input's mesh, like the PML continues
    // it). A node is on metal where such an edge ends.
    std::vector<const GeoObject*> metals;
    // Collected once up front, as the loops below test the list for three edges at every node.
    for (const MatMaterial* m : sim.geometry.materials)
        if (m->isMetal())
            for (const GeoObject* s : m->shapes)
                metals.push_back(s);
    v.metalEdges.assign(3 * n[0] * n[1] * n[2], 0);
    v.metal.assign(n[0] * n[1] * n[2], 0);
    // Node counter, equal to (z * ny + y) * nx + x; the far end of an edge and the port nodes
    // below compute the same index by hand.
    std::size_t q = 0;
    for (std::size_t z = 0; z < n[2]; ++z)
        for (std::size_t y = 0; y < n[1]; ++y)
            for (std::size_t x = 0; x < n[0]; ++x, ++q) {
                const std::size_t i[3] = {x, y, z};
                // Here c is the direction of the edge that starts at this node, not the cell
                // counter from above.
                for (unsigned c = 0; c < 3; ++c) {
                    double p[3];
                    for (unsigned k = 0; k < 3; ++k)
                        p[k] = e.line(k)[i[k]];
                    const std::vector<double>& l = e.line(c);
                    const std::size_t pc = i[c];
                    // The last node has no next line to take a midpoint with, so the previous
                    // cell's width is used to keep the index in range; that edge is dropped
                    // further down.
                    p[c] = pc + 1 < n[c] ? l[pc] + (l[pc + 1] - l[pc]) / 2 : l[pc] + (l[pc] - l[pc - 1]) / 2;
                    // A point in the added cells moves to the outermost line the input gave, so
                    // metal that reaches this line carries on through the PML. Without it, such
                    // metal would end where the PML begins.
                    for (unsigned k = 0; k < 3; ++k)
                        p[k] = clampTo(p[k], e.line(k)[v.meshFirst[k]], e.line(k)[v.meshLast[k]]);
                    bool hit = false;
                    for (const GeoObject* s : metals)
                        if (s->isInside(p)) {
                            hit = true;
                            break;
                        }
                    // This also protects the far node's index: one step beyond the last node would
                    // land in another row or past the end of the array.
                    if (!hit || pc + 1 >= n[c])
                        continue; // the last node's edge leads nowhere
                    v.metalEdges[3 * q + c] = 1;
                    v.metal[q] = 1;
                    std::size_t far[3] = {x, y, z};
                    ++far[c];
                    // Both ends are marked, so a node can be on metal although none of the three
                    // edges starting at it is.
                    v.metal[(far[2] * n[1] + far[1]) * n[0] + far[0]] = 1;
                }
            }
    // Port edges: the nodes the excitation of that port would use.
    v.ports.assign(v.metal.size(), 0);
    // Elements with a port number below 1 leave no mark. Where boxes overlap, the later one
    // overwrites the node's number.
    for (const ElectricElement* el : sim.geometry.elements) {
        if (el->port < 1)
            continue;
        // Every part of a line port's feed, not only the one its voltage uses.
        for (const ElectricElement::Part& box : portBoxes(*el)) {
            // The direction indexes three-element arrays below, so anything but 0, 1 or 2 has to
            // be skipped first.
            if (box.direction < 0 || box.direction > 2)
                continue;
            unsigned lo[3], hi[3];
            for (unsigned k = 0; k < 3; ++k) {
                lo[k] = e.nearestNode(k, box.lo[k]);
                hi[k] = e.nearestNode(k, box.hi[k]);
                // The box corners may be given in falling order, while the loops below count
                // upwards.
                if (lo[k] > hi[k])
                    std::swap(lo[k], hi[k]);
            }
            const unsigned a = (unsigned)box.direction;
            // A box that snaps to a single node along its direction has no edge. Skipping it also
            // keeps the decrement below from wrapping round when that node is 0.
            if (hi[a] == lo[a])
                continue;
            // Along the port's direction, each edge is stored at its lower node: nodes 4 to 7 hold
            // the edges 4, 5 and 6. Across it, both end nodes count.
            --hi[a];
            for (unsigned z = lo[2]; z <= hi[2]; ++z)
                for (unsigned y = lo[1]; y <= hi[1]; ++y)
                    for (unsigned x = lo[0]; x <= hi[0]; ++x)
                        v.ports[(z * n[1] + y) * n[0] + x] = (uint8_t)std::min(el->port, 255);
        }
    }
    return v;
}

// Prints the figures first, then writes the model file, then draws the slices from the same
// voxels. It needs a simulation whose set-up is complete, as the time step, step limit and array
// sizes are read from it. Returns 0, or kDumpNotWritable when the model file can't be written; the
// figures are already printed by then, but no slice is drawn.
int writePreview(const Model& model, Simulation& sim, const std::string& prefix, const std::vector<MovedEdge>& moved,
                 const std::string& gnuplot)
{
    const FdtdEngine& e = *sim.engine;
    if (verbose < 0)
        std::printf("\n"); // after the set-up's progress line
    std::printf("Preview of the set-up (no time steps):\n");
    std::printf("  cells: %u x %u x %u", e.nodes(0), e.nodes(1), e.nodes(2));
    if (e.addedCells(0) + e.addedCells(1) + e.addedCells(2) + e.addedCells(3) + e.addedCells(4) + e.addedCells(5))
        std::printf(" (with %u PML cells on each absorbing PML face)", pmlGradingOf(sim.setupState) ? pmlGradingOf(sim.setupState)->cells : 0u);
    std::printf(", %u cells in all\n", e.cellCount());
    // Zero means that no cell has been seen yet, so the first one sets both extremes.
    double smallest = 0, largest = 0;
    unsigned smallAxis = 0, largeAxis = 0;
    for (unsigned k = 0; k < 3; ++k) {
        // Takes the lines from the model and not from the engine, so the added PML cells don't
        // count here.
        const std::vector<double>& l = model.mesh.nodes[k];
        for (std::size_t i = 0; i + 1 < l.size(); ++i) {
            const double d = l[i + 1] - l[i];
            if (smallest == 0 || d < smallest) {
                smallest = d;
                smallAxis = k;
            }
            if (d > largest) {
                largest = d;
                largeAxis = k;
            }
        }
    }
    std::printf("  smallest cell: %g mm (%c), largest cell: %g mm (%c)\n", smallest * 1e3, kAxis[smallAxis],
                largest * 1e3, kAxis[largeAxis]);
    // The densest dielectric sets the shortest wavelength; the largest mesh
    // cell is the worst case wherever that material lies.
    double densest = sim.setupState.background.epsR;
    // A dielectric without shapes fills no space and must not shorten the wavelength.
    for (const ModelItem& item : model.items)
        if (const auto* s = std::get_if<MaterialSection>(&item))
            if (const auto* d = std::get_if<DielectricValues>(&s->values))
                if (!s->shapes.empty())
                    densest = std::max(densest, d->epsR);
    // Dispersive media count as AutoMesh meshes them.
    for (const ModelItem& item : model.items)
        if (const auto* medium = std::get_if<DispersiveSection>(&item))
            if (!medium->shapes.empty())
                densest = std::max(densest, meshPermittivity(*medium));
    // Speed of light over frequency and refractive index: 10 GHz in eps_r = 4 gives about 15 mm,
    // which is 10 cells when the largest is 1.5 mm.
    const double wavelength = 299792458.0 / (model.freq.fStop * std::sqrt(densest));
    std::printf("  at fStop = %g GHz in eps_r = %g (the densest material): wavelength %g mm, %.1f cells of the "
                "largest cell\n",
                model.freq.fStop * 1e-9, densest, wavelength * 1e3, wavelength / largest);
    std::printf("  time step: %g s\n", e.dt());
    // The all-ones value stands for no excitation, whether the object is absent or its length
    // holds that value.
    const uint32_t length = sim.excitation ? sim.excitation->length : 0xffffffffu;
    if (length == 0xffffffffu)
        std::printf("  planned steps: none (no excitation)\n");
    else if (sim.maxPeriods)
        std::printf("  planned steps: excitation %u, at most %u (%u signal lengths), or fewer once the energy has "
                    "fallen %.0f dB\n",
                    length, sim.maxSteps, sim.maxPeriods, -10 * std::log10(sim.energyLimit));
    else
        std::printf("  planned steps: excitation %u, then until the energy has fallen %.0f dB (no step limit)\n",
                    length, -10 * std::log10(sim.energyLimit));
    const double bytes = double(e.arrayBytes());
    std::printf("  memory: %.1f MBytes for fields, factors and indices\n", bytes / 1048576.0);
    std::printf("  moved edges: %zu (more than 10 %% of a cell off the mesh lines%s)\n", moved.size(),
                moved.empty() ? "" : verbose >= 0 ? ", listed above" : "; -v0 lists them");

    const ModelVoxels voxels = voxelise(sim);
    const std::string h5 = prefix + ".h5";
    // An empty string means success; otherwise it is the text of the error.
    const std::string err = writeModelFile(h5, voxels);
    if (!err.empty()) {
        std::fprintf(stderr, "ERROR: %s.\n", err.c_str());
        return kDumpNotWritable;
    }
    std::printf("  model: %s and %s (eps_r, sigma, metal, metal_edges, ports)\n", h5.c_str(), xdmfPathFor(h5).c_str());
    const std::vector<std::string> pictures = drawSlices(voxels, sim, prefix, gnuplot);
    for (const std::string& png : pictures)
        std::printf("  slice: %s\n", png.c_str());
    std::fflush(stdout);
    return 0;
}
