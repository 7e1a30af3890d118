/*
 * Draws up to three cuts through a voxelised model: for a cut it writes plain data files and a
 * gnuplot script, then lets a PlotJob run gnuplot on them. drawSlices turns the elements that
 * carry a port number into node ranges, takes the cut planes from the first of them after sorting,
 * and asks one SliceWriter for the scripts. The data files lie in the job's scratch folder and the
 * script refers to them there, so they must be complete before the job runs. Positions stay node
 * indices until they are written, when they become millimetres.
 */
#include "previewplot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "electric.h"
#include "gnuplotjob.h"
#include "simulation.h"

namespace {

const char kAxis[3] = {'x', 'y', 'z'};

// One box of a port, snapped to grid nodes. drawSlices swaps the ends where needed, so lo <= hi
// holds on each axis.
struct Port {
    int number;
    unsigned axis;
    unsigned lo[3], hi[3]; // node range of its box
    const char* sign;      // "" for a port of one box, else "+" or "-"
};

// a is the horizontal axis of the picture and b the vertical one; with normal they are a
// permutation of 0, 1, 2, which the index arrays in SliceWriter::script rely on to be filled
// completely.
struct Slice {
    const char* name; // "xy"
    unsigned a, b, normal;
    unsigned node;    // along the normal
};

// Six significant digits, so 0.0015 gives "1.5". The longest result, with sign and exponent, stays
// well below the 32 bytes.
std::string mm(double metres)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.6g", metres * 1e3);
    return b;
}

// Keeps references to the voxels and the simulation, so both must outlive the writer; the port
// list is its own copy.
class SliceWriter {
public:
    SliceWriter(const ModelVoxels& v, const Simulation& sim, std::vector<Port> ports)
        : v(v), sim(sim), ports(std::move(ports))
    {
        // These are node counts. There is one cell fewer per axis, which is why the cell index in
        // epsR uses n - 1 and the edge index in script uses n.
        for (unsigned k = 0; k < 3; ++k)
            n[k] = v.coords[k].size();
    }

    // Cells are stored with x running fastest, then y, then z. With n = {5, 4, 3}, cell (1, 2, 1)
    // is at (1 * 3 + 2) * 4 + 1 = 21.
    float epsR(const unsigned c[3]) const { return v.epsR[(c[2] * (n[1] - 1) + c[1]) * (n[0] - 1) + c[0]]; }
    double at(unsigned k, unsigned i) const { return v.coords[k][i]; }

    // Data files and the script of one slice in `folder`.
    std::string script(const Slice& s, const std::string& folder, const std::string& png, double epsMax) const
    {
        const std::string base = folder + "/" + s.name;
        // The streams are local, so they are closed when script returns and gnuplot later reads
        // finished files.
        std::ofstream cells(base + "_cells.dat"), metalCells(base + "_metal.dat"), metalEdges(base + "_edges.dat"),
            portData(base + "_ports.dat"), faces(base + "_faces.dat"), walls(base + "_walls.dat"),
            magnetic(base + "_magnetic.dat");
        // Inclusive node limits of the picture. Cells therefore run up to a1 - 1 and b1 - 1, while
        // the edge loops below also visit the last node.
        const unsigned a0 = v.meshFirst[s.a], a1 = v.meshLast[s.a], b0 = v.meshFirst[s.b], b1 = v.meshLast[s.b];
        // The cell layer on the lower side of the plane (at the first node
        // the upper one): at the top face of a substrate that is the
        // substrate under the strip.
        const unsigned layer = s.node > v.meshFirst[s.normal] ? s.node - 1 : s.node;
        // In-plane edge from node (i, j) along the plane's axis `along`.
        auto edge = [&](unsigned i, unsigned j, unsigned along) {
            unsigned p[3];
            p[s.normal] = s.node, p[s.a] = i, p[s.b] = j;
            // Three flags per node, one for the edge leaving it along each axis. With n = {5, 4,
            // 3}, node (1, 2, 1) has index (1 * 4 + 2) * 5 + 1 = 31, and its y edge has flag 3 *
            // 31 + 1 = 94.
            return v.metalEdges[3 * ((std::size_t(p[2]) * n[1] + p[1]) * n[0] + p[0]) + along] != 0;
        };
        // A metal cell of the plane: all four of its edges are metal.
        auto metalCell = [&](long i, long j) {
            // The arguments are signed because the edge loops ask for the neighbour before the
            // first cell, which is -1 when the mesh starts at node 0. Cells outside the picture
            // count as not metal, so an edge on the border is judged by its inner neighbour alone.
            if (i < (long)a0 || j < (long)b0 || i >= (long)a1 || j >= (long)b1)
                return false;
            const unsigned u = unsigned(i), w = unsigned(j);
            return edge(u, w, s.a) && edge(u, w + 1, s.a) && edge(u, w, s.b) && edge(u + 1, w, s.b);
        };
        for (unsigned j = b0; j < b1; ++j)
            for (unsigned i = a0; i < a1; ++i) {
                unsigned c[3];
                c[s.a] = i, c[s.b] = j, c[s.normal] = layer;
                const double u0 = at(s.a, i), u1 = at(s.a, i + 1), w0 = at(s.b, j), w1 = at(s.b, j + 1);
                // Centre, then the limits in both directions, as boxxyerror expects them. The mesh
                // may be graded, so the limits come from the node coordinates and not from a fixed
                // cell size. The seventh column feeds the palette.
                cells << mm((u0 + u1) / 2) << ' ' << mm((w0 + w1) / 2) << ' ' << mm(u0) << ' ' << mm(u1) << ' '
                      << mm(w0) << ' ' << mm(w1) << ' ' << epsR(c) << '\n';
                if (metalCell(i, j))
                    metalCells << mm((u0 + u1) / 2) << ' ' << mm((w0 + w1) / 2) << ' ' << mm(u0) << ' ' << mm(u1)
                               << ' ' << mm(w0) << ' ' << mm(w1) << '\n';
            }
        // Metal edges that border no metal cell of the plane: a sheet seen
        // edge-on, a wire. (Edges of metal cells would hatch the fill.)
        for (unsigned j = b0; j <= b1; ++j)
            for (unsigned i = a0; i <= a1; ++i) {
                // An edge along a in row j lies between the cells j - 1 and j, so it is drawn here
                // only if neither of them is filled. Start point and length go out as a vector for
                // gnuplot.
                if (i < a1 && edge(i, j, s.a) && !metalCell(i, (long)j - 1) && !metalCell(i, j))
                    metalEdges << mm(at(s.a, i)) << ' ' << mm(at(s.b, j)) << ' ' << mm(at(s.a, i + 1) - at(s.a, i))
                               << " 0\n";
                // The same test with the axes exchanged: the neighbours are now the cells i - 1
                // and i.
                if (j < b1 && edge(i, j, s.b) && !metalCell((long)i - 1, j) && !metalCell(i, j))
                    metalEdges << mm(at(s.a, i)) << ' ' << mm(at(s.b, j)) << " 0 " << mm(at(s.b, j + 1) - at(s.b, j))
                               << '\n';
            }
        // Ports, projected onto the plane: a segment where they run in it,
        // a point where they stand on it.
        std::ostringstream labels;
        for (const Port& port : ports) {
            // All ports appear in each slice, also those the plane does not cut. A port along z
            // has equal ends in the xy picture, so its vector has length 0 and only the point from
            // columns 5 and 6 marks it.
            const double u0 = at(s.a, port.lo[s.a]), u1 = at(s.a, port.hi[s.a]);
            const double w0 = at(s.b, port.lo[s.b]), w1 = at(s.b, port.hi[s.b]);
            portData << mm(u0) << ' ' << mm(w0) << ' ' << mm(u1 - u0) << ' ' << mm(w1 - w0) << ' '
                     << mm((u0 + u1) / 2) << ' ' << mm((w0 + w1) / 2) << '\n';
            labels << "set label 'P" << port.number << port.sign << "' at " << mm((u0 + u1) / 2) << ',' << mm((w0 + w1) / 2)
                   << " offset 0.8,0.8 front textcolor rgb '#d00000' font ',12'\n";
        }
        // The faces of the input's mesh as frame lines: absorbing ones blue,
        // electric walls (a ground plane) black, magnetic walls grey.
        std::string faceNames;
        // Indexed by the same face code as the names below; the two lists must keep the same
        // order.
        std::ofstream* faceFile[4] = {&walls, &magnetic, &faces, &faces};
        for (unsigned axis : {s.a, s.b})
            for (unsigned side = 0; side < 2; ++side) {
                // Two faces are stored per axis, the lower one first, so y+ is entry 2 * 1 + 1 =
                // 3.
                const int code = (int)sim.setupState.faces[2 * axis + side];
                static const char* const names[4] = {"electric wall", "magnetic wall", "Mur", "PML"};
                faceNames += std::string(faceNames.empty() ? "" : ", ") + kAxis[axis] + (side ? "+" : "-") + " " +
                             names[code & 3];
                const unsigned at0 = side ? v.meshLast[axis] : v.meshFirst[axis];
                const double c = at(axis, at0);
                std::ofstream& f = *faceFile[code & 3];
                // A face normal to the horizontal axis shows as a vertical line over the full
                // height, the other kind as a horizontal line over the full width.
                if (axis == s.a)
                    f << mm(c) << ' ' << mm(at(s.b, b0)) << " 0 " << mm(at(s.b, b1) - at(s.b, b0)) << '\n';
                else
                    f << mm(at(s.a, a0)) << ' ' << mm(c) << ' ' << mm(at(s.a, a1) - at(s.a, a0)) << " 0\n";
            }
        // Seven columns match the widest file, the cells; the plots of the other files read at
        // most six.
        for (std::ofstream* f : {&cells, &metalCells, &metalEdges, &portData, &faces, &walls, &magnetic})
            *f << "NaN NaN NaN NaN NaN NaN NaN\n" << std::flush; // never empty: gnuplot refuses empty files
        std::string out;
        quoteForGnuplot(png, out);
        const double uSpan = at(s.a, a1) - at(s.a, a0), wSpan = at(s.b, b1) - at(s.b, b0);
        // Width from the aspect ratio, so that millimetres are square.
        int width = 1000, height = (int)(1000 * wSpan / (uSpan > 0 ? uSpan : 1));
        // The height follows the fixed width: 60 mm by 30 mm gives 500, plus 120 for title and
        // axes, thus 620. A flat 40 mm by 10 mm cut would give 250 and is raised to 260 first.
        // Where the limits apply, "set size ratio -1" still keeps both axes at one scale.
        height = std::clamp(height, 260, 1000) + 120;
        std::ostringstream g;
        // The plots are painted in the order listed, so ports end up on top of metal and metal on
        // top of the permittivity. The upper end of the colour range is at least 1.5, because a
        // model with permittivity 1 throughout would otherwise give the empty range [1:1].
        g << "if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {\n"
          << "  set terminal pngcairo size " << width << "," << height << " font ',11'\n} else {\n"
          << "  set terminal png size " << width << "," << height << "\n}\n"
          << "set output " << out << "\n"
          << "set title \"" << s.name << " slice at " << kAxis[s.normal] << " = " << mm(at(s.normal, s.node))
          << " mm\\n{/*0.8 faces: " << faceNames
          << "   -   copper: metal, red: ports, blue: absorbing, black: electric wall}\" enhanced\n"
          << "set xlabel '" << kAxis[s.a] << " (mm)'\nset ylabel '" << kAxis[s.b] << " (mm)'\n"
          << "set xrange [" << mm(at(s.a, a0)) << ":" << mm(at(s.a, a1)) << "]\n"
          << "set yrange [" << mm(at(s.b, b0)) << ":" << mm(at(s.b, b1)) << "]\n"
          << "set size ratio -1\nset key off\n"
          << "set cblabel 'relative permittivity'\nset cbrange [1:" << std::max(epsMax, 1.5) << "]\n"
          << "set palette defined (0 '#ffffff', 1 '#a8d08d', 2 '#2e7d32')\n"
          << "set style fill solid 1.0 noborder\n" << labels.str()
          << "plot '" << base << "_cells.dat' using 1:2:3:4:5:6:7 with boxxyerror fillcolor palette, \\\n"
          << "     '" << base << "_metal.dat' using 1:2:3:4:5:6 with boxxyerror fillcolor rgb '#c87533' fs solid 1.0 border lc rgb '#c87533', \\\n"
          << "     '" << base << "_edges.dat' using 1:2:3:4 with vectors nohead lw 4 lc rgb '#c87533', \\\n"
          << "     '" << base << "_walls.dat' using 1:2:3:4 with vectors nohead lw 5 lc rgb '#000000', \\\n"
          << "     '" << base << "_magnetic.dat' using 1:2:3:4 with vectors nohead lw 5 dt 2 lc rgb '#808080', \\\n"
          << "     '" << base << "_faces.dat' using 1:2:3:4 with vectors nohead lw 5 lc rgb '#1f5fbf', \\\n"
          << "     '" << base << "_ports.dat' using 1:2:3:4 with vectors nohead lw 4 lc rgb '#d00000', \\\n"
          << "     '" << base << "_ports.dat' using 5:6 with points pt 7 ps 1.5 lc rgb '#d00000'\n";
        return g.str();
    }

private:
    const ModelVoxels& v;
    const Simulation& sim;
    std::vector<Port> ports;
    std::size_t n[3];
};

} // namespace

std::vector<ElectricElement::Part> portBoxes(const ElectricElement& el)
{
    if (!el.parts.empty())
        return el.parts;
    // A single box is wrapped as one part with a positive sign, so callers can loop over parts in
    // both cases. The braces zero whatever is not assigned below.
    ElectricElement::Part one{};
    for (unsigned k = 0; k < 3; ++k) {
        one.lo[k] = el.lo[k];
        one.hi[k] = el.hi[k];
    }
    one.direction = el.direction;
    one.sign = 1.0f;
    one.resistance = el.value1;
    return {one};
}

std::vector<std::string> drawSlices(const ModelVoxels& voxels, const Simulation& sim, const std::string& prefix,
                                    const std::string& gnuplot)
{
    const FdtdEngine& e = *sim.engine;
    std::vector<Port> ports;
    for (const ElectricElement* el : sim.geometry.elements) {
        if (el->port < 1)
            continue;
        for (const ElectricElement::Part& box : portBoxes(*el)) {
            // A direction outside 0 to 2 names no axis, and the choice of the planes below
            // compares against one.
            if (box.direction < 0 || box.direction > 2)
                continue;
            // The sign stays empty for an element without parts; otherwise it tells the parts of
            // one port apart in the labels.
            Port p{el->port, (unsigned)box.direction, {}, {}, el->parts.empty() ? "" : box.sign < 0 ? "-" : "+"};
            for (unsigned k = 0; k < 3; ++k) {
                p.lo[k] = e.nearestNode(k, box.lo[k]);
                p.hi[k] = e.nearestNode(k, box.hi[k]);
                if (p.lo[k] > p.hi[k])
                    std::swap(p.lo[k], p.hi[k]);
            }
            ports.push_back(p);
        }
    }
    // Stable: a port's first part, where its voltage is read, stays first.
    std::stable_sort(ports.begin(), ports.end(), [](const Port& a, const Port& b) { return a.number < b.number; });
    // Through port 1; a plane that port 1 crosses sits at its upper end.
    unsigned at[3];
    // Starts from the middle of the mesh, which remains if there are no ports. With the first port
    // along z from node 8 to 12, the xy plane sits at node 12, and script then colours it by cell
    // layer 11, just below. The clamp keeps the plane inside the drawn mesh.
    for (unsigned k = 0; k < 3; ++k) {
        at[k] = (voxels.meshFirst[k] + voxels.meshLast[k]) / 2;
        if (!ports.empty())
            at[k] = ports[0].axis == k ? ports[0].hi[k] : ports[0].lo[k];
        at[k] = std::clamp(at[k], voxels.meshFirst[k], voxels.meshLast[k]);
    }
    const Slice slices[3] = {{"xy", 0, 1, 2, at[2]}, {"xz", 0, 2, 1, at[1]}, {"yz", 1, 2, 0, at[0]}};
    // Taken over the whole model, so one colour means the same permittivity in all three pictures.
    double epsMax = 1;
    for (float x : voxels.epsR)
        epsMax = std::max(epsMax, double(x));

    std::vector<std::string> written;
    SliceWriter writer(voxels, sim, ports);
    for (const Slice& s : slices) {
        const std::string png = prefix + "_" + s.name + ".png";
        PlotJob job(png);
        // A job that cannot be prepared, or a missing gnuplot below, ends the loop after one
        // warning; a drawing that fails costs only its own picture.
        if (!job.error().empty()) {
            std::fprintf(stderr, "WARNING: No slice pictures: %s.\n", job.error().c_str());
            break;
        }
        // The script argument is evaluated before run is entered, so the data files exist by the
        // time gnuplot starts.
        const std::string err =
            job.run(writer.script(s, job.scratchFolder(), job.renderPath(), epsMax), gnuplot, "slice pictures");
        if (job.programMissing()) {
            std::fprintf(stderr,
                         "WARNING: The slice pictures need gnuplot ('%s' not found; Debian package gnuplot-nox); the "
                         "model file is written.\n",
                         gnuplot.c_str());
            break;
        }
        if (!err.empty()) {
            std::fprintf(stderr, "WARNING: gnuplot did not draw '%s': %s.\n", png.c_str(), err.c_str());
            continue;
        }
        written.push_back(png);
    }
    return written;
}
