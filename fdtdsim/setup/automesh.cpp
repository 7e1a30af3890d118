// The automatic mesh. Per axis: the coordinates that must be lines (the
// features), the thirds lines of free sheet edges, a size field that is at
// most lambda/N of the densest dielectric and grows from every small cell
// by at most the ratio R per cell, and lines placed along that field
// between every two neighbouring fixed lines.
#include "automesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <variant>

#include "dispersive.h"
#include "dumpsetup.h"

namespace {

constexpr double kC0 = 299792458.0;
constexpr double kInf = std::numeric_limits<double>::infinity();
const char kAxisName[3] = {'x', 'y', 'z'};

// Higher wins when two lines merge: the domain faces never move, ports
// and lumped elements before boundaries and dump planes.
enum Priority { kFeature = 1, kPort = 2, kDomain = 3 };

struct HardLine {
    double x;
    int priority;
};

// A free edge of a metal sheet: the metal lies on the `inside` side (+1:
// towards larger coordinates).
struct SheetEdge {
    double x;
    int inside;
    std::size_t sheet;
};

// A dielectric's extent along one axis with its eps_r * mu_r.
struct Interval {
    double lo, hi, density;
};

struct AxisInput {
    std::vector<HardLine> hard;
    std::vector<SheetEdge> edges;
    std::vector<Interval> dielectrics;
    std::vector<std::pair<double, std::size_t>> planes; // sheets normal to this axis
};

struct Bounds {
    Point lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
    void add(unsigned k, double v)
    {
        lo[k] = std::min(lo[k], v);
        hi[k] = std::max(hi[k], v);
    }
    void add(const Point& p)
    {
        for (unsigned k = 0; k < 3; ++k)
            add(k, p[k]);
    }
    bool empty(unsigned k) const { return !(lo[k] <= hi[k]); }
};

// Even-odd test of (u, v) against the polygon's vertex list.
bool insidePolygon(const std::vector<double>& vtx, double u, double v)
{
    const std::size_t n = vtx.size() / 2;
    bool inside = false;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const double ui = vtx[2 * i], vi = vtx[2 * i + 1], uj = vtx[2 * j], vj = vtx[2 * j + 1];
        if ((vi > v) != (vj > v) && u < (uj - ui) * (v - vi) / (vj - vi) + ui)
            inside = !inside;
    }
    return inside;
}

class Collector {
public:
    std::array<AxisInput, 3> axes;
    Bounds bounds;
    std::size_t sheets = 0;

    void hard(unsigned k, double x, int priority) { axes[k].hard.push_back({x, priority}); }

    void dielectricBox(const Point& lo, const Point& hi, double density)
    {
        for (unsigned k = 0; k < 3; ++k)
            if (lo[k] < hi[k])
                axes[k].dielectrics.push_back({lo[k], hi[k], density});
    }

    void shape(const Shape& s, bool metal, double density)
    {
        if (const auto* cube = std::get_if<CubeShape>(&s.form))
            addCube(*cube, metal, density);
        else if (const auto* cylinder = std::get_if<CylinderShape>(&s.form))
            addCylinder(*cylinder, metal, density);
        else
            addPolygon(std::get<PolygonShape>(s.form), metal, density);
    }

private:
    void addCube(const CubeShape& c, bool metal, double density)
    {
        Point lo, hi;
        int flat = 0, flatAxis = 0;
        for (unsigned k = 0; k < 3; ++k) {
            lo[k] = std::min(c.first[k], c.second[k]);
            hi[k] = std::max(c.first[k], c.second[k]);
            if (lo[k] == hi[k])
                ++flat, flatAxis = (int)k;
        }
        bounds.add(lo);
        bounds.add(hi);
        if (!metal)
            dielectricBox(lo, hi, density);
        if (metal && flat == 1) {
            // A sheet: its plane on a line, its edges by the thirds rule.
            const std::size_t id = sheets++;
            axes[flatAxis].planes.push_back({lo[flatAxis], id});
            hard((unsigned)flatAxis, lo[flatAxis], kFeature);
            for (unsigned k = 0; k < 3; ++k)
                if ((int)k != flatAxis) {
                    axes[k].edges.push_back({lo[k], +1, id});
                    axes[k].edges.push_back({hi[k], -1, id});
                }
            return;
        }
        for (unsigned k = 0; k < 3; ++k) {
            hard(k, lo[k], kFeature);
            hard(k, hi[k], kFeature);
        }
    }

    void addCylinder(const CylinderShape& c, bool metal, double density)
    {
        int along = -1, differing = 0;
        for (unsigned k = 0; k < 3; ++k)
            if (c.first[k] != c.second[k])
                ++differing, along = (int)k;
        const double r = std::fabs(c.radius);
        Point lo, hi;
        for (unsigned k = 0; k < 3; ++k) {
            lo[k] = std::min(c.first[k], c.second[k]);
            hi[k] = std::max(c.first[k], c.second[k]);
            if (differing != 1 || (int)k != along)
                lo[k] -= r, hi[k] += r;
        }
        bounds.add(lo);
        bounds.add(hi);
        if (!metal)
            dielectricBox(lo, hi, density);
        // Only an axis-parallel cylinder has faces on planes of the grid.
        if (differing == 1)
            for (unsigned k = 0; k < 3; ++k) {
                hard(k, lo[k], kFeature);
                hard(k, hi[k], kFeature);
            }
    }

    void addPolygon(const PolygonShape& p, bool metal, double density)
    {
        const unsigned a = p.axis % 3, u = (a + 1) % 3, v = (a + 2) % 3;
        const std::size_t n = p.vertices.size() / 2;
        if (n == 0)
            return;
        Point lo{}, hi{};
        lo[a] = hi[a] = p.position;
        lo[u] = hi[u] = p.vertices[0];
        lo[v] = hi[v] = p.vertices[1];
        for (std::size_t i = 0; i < n; ++i) {
            lo[u] = std::min(lo[u], p.vertices[2 * i]);
            hi[u] = std::max(hi[u], p.vertices[2 * i]);
            lo[v] = std::min(lo[v], p.vertices[2 * i + 1]);
            hi[v] = std::max(hi[v], p.vertices[2 * i + 1]);
        }
        bounds.add(lo);
        bounds.add(hi);
        if (!metal)
            dielectricBox(lo, hi, density);
        hard(a, p.position, kFeature);
        const std::size_t id = metal ? sheets++ : 0;
        if (metal)
            axes[a].planes.push_back({p.position, id});
        // Edges parallel to an axis; slanted edges set no line.
        const double eps = 1e-6 * std::max({hi[u] - lo[u], hi[v] - lo[v], 1e-30});
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            const double u1 = p.vertices[2 * i], v1 = p.vertices[2 * i + 1];
            const double u2 = p.vertices[2 * j], v2 = p.vertices[2 * j + 1];
            for (int dir = 0; dir < 2; ++dir) {
                // dir 0: an edge of constant u, dir 1: of constant v.
                const bool parallel = dir == 0 ? (u1 == u2 && v1 != v2) : (v1 == v2 && u1 != u2);
                if (!parallel)
                    continue;
                const unsigned k = dir == 0 ? u : v;
                const double at = dir == 0 ? u1 : v1, mid = dir == 0 ? (v1 + v2) / 2 : (u1 + u2) / 2;
                if (!metal) {
                    hard(k, at, kFeature);
                    continue;
                }
                const bool above = dir == 0 ? insidePolygon(p.vertices, at + eps, mid)
                                            : insidePolygon(p.vertices, mid, at + eps);
                const bool below = dir == 0 ? insidePolygon(p.vertices, at - eps, mid)
                                            : insidePolygon(p.vertices, mid, at - eps);
                if (above != below)
                    axes[k].edges.push_back({at, above ? +1 : -1, id});
                else
                    hard(k, at, kFeature);
            }
        }
    }
};

// One axis on its way to its lines.
struct Axis {
    double lo = 0, hi = 0;
    std::vector<double> hard;             // after merging
    std::vector<Interval> dielectrics;
    std::vector<std::pair<double, double>> soft; // thirds lines with their cell
    // Gaps (from, to) between hard lines that hold a given number of equal
    // cells: the probe planes of line ports.
    struct Locked {
        double from, to;
        std::size_t cells;
    };
    std::vector<Locked> locked;
    std::vector<double> lines;
};

struct Mesher {
    double fStop, cells, ratio;
    double alpha; // growth of the size field per unit length

    // The cell lambda/N at x in the densest dielectric there (a point on a
    // boundary belongs to both sides).
    double wavelengthCell(const Axis& ax, double x) const
    {
        double density = 1;
        for (const Interval& d : ax.dielectrics)
            if (d.lo <= x && x <= d.hi)
                density = std::max(density, d.density);
        return kC0 / (fStop * std::sqrt(density) * cells);
    }
    // Cells across a dielectric layer: the field under a strip or patch
    // varies across the substrate on the scale of its thickness, not of
    // the wavelength; growing with N keeps a refinement refining there.
    double layerCells() const { return std::ceil(cells / kAutoMeshCellsPerLayerDivisor - 1e-9); }
    // The largest cell at x: lambda/N, and a layer thickness over
    // layerCells() in every dielectric there.
    double cellAt(const Axis& ax, double x) const
    {
        double cell = wavelengthCell(ax, x);
        for (const Interval& d : ax.dielectrics)
            if (d.lo <= x && x <= d.hi)
                cell = std::min(cell, (d.hi - d.lo) / layerCells());
        return cell;
    }
    // The same inside the open gap (a, b), which no boundary crosses.
    double cellIn(const Axis& ax, double a, double b) const { return cellAt(ax, (a + b) / 2); }

    double mergeDistance(const Axis& ax, double a, double b) const
    {
        return kAutoMeshMergeFraction * std::min(wavelengthCell(ax, a), wavelengthCell(ax, b));
    }
};

// The hard lines of one axis inside [lo, hi], merged where closer than
// the merge distance; moved edges into `moved`.
void mergeHard(const Mesher& m, Axis& ax, std::vector<HardLine> hard, unsigned k, std::vector<MergedLine>& moved)
{
    const double eps = 1e-12 * (ax.hi - ax.lo);
    std::vector<HardLine> in;
    for (const HardLine& h : hard)
        if (h.x > ax.lo + eps && h.x < ax.hi - eps)
            in.push_back(h);
        else if (std::fabs(h.x - ax.lo) <= eps || std::fabs(h.x - ax.hi) <= eps)
            in.push_back({std::fabs(h.x - ax.lo) <= eps ? ax.lo : ax.hi, h.priority});
    in.push_back({ax.lo, kDomain});
    in.push_back({ax.hi, kDomain});
    std::sort(in.begin(), in.end(), [](const HardLine& a, const HardLine& b) { return a.x < b.x; });
    for (std::size_t i = 0; i < in.size();) {
        std::size_t j = i + 1;
        while (j < in.size() && (in[j].x == in[j - 1].x ||
                                 in[j].x - in[j - 1].x < m.mergeDistance(ax, in[j - 1].x, in[j].x)))
            ++j;
        std::size_t keep = i;
        for (std::size_t q = i; q < j; ++q)
            if (in[q].priority > in[keep].priority)
                keep = q;
        for (std::size_t q = i; q < j; ++q)
            if (std::fabs(in[q].x - in[keep].x) > eps)
                moved.push_back({k, in[q].x, in[keep].x});
        ax.hard.push_back(in[keep].x);
        i = j;
    }
}

double nearestDistance(const std::vector<double>& sorted, double x, int side)
{
    double best = kInf;
    for (const double v : sorted)
        if ((side > 0 && v > x) || (side < 0 && v < x))
            best = std::min(best, std::fabs(v - x));
    return best;
}

// The nearest feature on one side of x: its distance, and the inside
// direction of the sheet edge there (0 for a hard line, none: infinity).
struct Neighbour {
    double distance = kInf;
    int inside = 0;
};

Neighbour nearestFeature(const std::vector<double>& hard, const std::vector<SheetEdge>& edges, double x, int side)
{
    Neighbour n;
    n.distance = nearestDistance(hard, x, side);
    for (const SheetEdge& e : edges)
        if ((side > 0 ? e.x > x : e.x < x) && std::fabs(e.x - x) < n.distance)
            n = {std::fabs(e.x - x), e.inside};
    return n;
}

// The cell h at a sheet edge, at most h0, such that the metal side up to
// the next feature holds a whole number of cells of h: the inner third,
// m cells, and the inner third of the sheet's other edge where that is
// the next feature.
double edgeCell(double h0, Neighbour in, int inside)
{
    if (!std::isfinite(in.distance))
        return h0;
    const double thirds = in.inside == -inside ? 2.0 / 3 : 1.0 / 3;
    const double m = std::max(1.0, std::ceil(in.distance / h0 - thirds - 1e-9));
    return std::min(h0, in.distance / (m + thirds));
}

// The free sheet edges of one axis become thirds lines; edges on a hard
// line stay there. The cell of every sheet goes into sheetCell; planeGap
// holds the distance from each sheet to the nearest line parallel to it.
void thirdsLines(const Mesher& m, Axis& ax, std::vector<SheetEdge> edges, unsigned k, std::vector<MergedLine>& moved,
                 std::vector<double>& sheetCell, const std::vector<double>& planeGap)
{
    const double eps = 1e-12 * (ax.hi - ax.lo);
    std::sort(edges.begin(), edges.end(), [](const SheetEdge& a, const SheetEdge& b) { return a.x < b.x; });
    // Edges at one coordinate: one edge, or a line where metal lies on both
    // sides (two sheets that meet).
    std::vector<SheetEdge> free;
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t j = i + 1;
        bool conflict = false;
        while (j < edges.size() && edges[j].x - edges[j - 1].x < m.mergeDistance(ax, edges[j - 1].x, edges[j].x)) {
            conflict = conflict || edges[j].inside != edges[i].inside;
            ++j;
        }
        for (std::size_t q = i + 1; q < j; ++q)
            if (std::fabs(edges[q].x - edges[i].x) > eps)
                moved.push_back({k, edges[q].x, edges[i].x});
        if (conflict)
            ax.hard.insert(std::upper_bound(ax.hard.begin(), ax.hard.end(), edges[i].x), edges[i].x);
        else
            free.push_back(edges[i]);
        i = j;
    }
    std::vector<SheetEdge> kept;
    for (const SheetEdge& e : free) {
        if (!(e.x > ax.lo && e.x < ax.hi))
            continue;
        double to = e.x, near = kInf;
        for (const double x : ax.hard)
            if (std::fabs(x - e.x) < near)
                near = std::fabs(x - e.x), to = x;
        if (near < m.mergeDistance(ax, e.x, e.x)) {
            if (near > eps)
                moved.push_back({k, e.x, to});
            continue;
        }
        kept.push_back(e);
    }
    for (const SheetEdge& e : kept) {
        const Neighbour in = nearestFeature(ax.hard, kept, e.x, e.inside);
        const Neighbour out = nearestFeature(ax.hard, kept, e.x, -e.inside);
        // lambda/N; the field under a sheet edge varies on the scale of
        // the spacing to the next parallel plane (the substrate), so a
        // tenth of it per 1/N; the outer two thirds end at most half way
        // to the next feature, where its own lines may stand.
        const double h0 = std::min({m.cellAt(ax, e.x), 10 * planeGap[e.sheet] / m.cells, 0.75 * out.distance});
        const double h = edgeCell(h0, in, e.inside);
        ax.soft.push_back({e.x + e.inside * h / 3, h});
        ax.soft.push_back({e.x - e.inside * 2 * h / 3, h});
        sheetCell[e.sheet] = std::min(sheetCell[e.sheet], h);
    }
}

// A fixed line with the largest cell it allows beside it.
struct Fixed {
    double x, cell;
};

// Hard and thirds lines together: thirds lines near a hard line give way
// to it, two close thirds lines become their mean.
std::vector<Fixed> fixedLines(const Axis& ax, const std::vector<double>& planeCells)
{
    std::vector<Fixed> all;
    for (std::size_t i = 0; i < ax.hard.size(); ++i)
        all.push_back({ax.hard[i], planeCells[i]});
    std::vector<std::pair<double, double>> soft = ax.soft;
    std::sort(soft.begin(), soft.end());
    std::vector<Fixed> merged;
    for (const auto& [x, h] : soft) {
        if (!merged.empty() && x - merged.back().x < kAutoMeshMergeFraction * std::min(h, merged.back().cell)) {
            merged.back().x = (merged.back().x + x) / 2;
            merged.back().cell = std::min(merged.back().cell, h);
        } else {
            merged.push_back({x, h});
        }
    }
    for (const Fixed& s : merged) {
        auto at = std::lower_bound(all.begin(), all.end(), s.x, [](const Fixed& f, double x) { return f.x < x; });
        bool near = false;
        for (auto it : {at, at == all.begin() ? at : at - 1})
            if (it != all.end() && std::fabs(it->x - s.x) < kAutoMeshMergeFraction * s.cell) {
                it->cell = std::min(it->cell, s.cell);
                near = true;
            }
        if (!near && s.x > ax.lo && s.x < ax.hi)
            all.insert(at, s);
    }
    return all;
}

// The size field on sample points of every gap and the lines it gives.
class Filler {
public:
    Filler(const Mesher& m, const Axis& ax, std::vector<Fixed> fixed) : m(m), fixed(std::move(fixed))
    {
        double smallest = kInf;
        for (std::size_t i = 0; i + 1 < this->fixed.size(); ++i) {
            const double a = this->fixed[i].x, b = this->fixed[i + 1].x;
            gapCell.push_back(m.cellIn(ax, a, b));
            std::size_t n = 0;
            for (const Axis::Locked& l : ax.locked)
                if (l.from == a && l.to == b)
                    n = l.cells;
            forced.push_back(n);
            smallest = std::min({smallest, gapCell.back(), b - a, this->fixed[i].cell});
        }
        for (std::size_t i = 0; i + 1 < this->fixed.size(); ++i) {
            const double a = this->fixed[i].x, b = this->fixed[i + 1].x;
            const double pieces = std::ceil(16 * (b - a) / smallest);
            const std::size_t count = (std::size_t)std::clamp(pieces, 16.0, 20000.0);
            gapStart.push_back(x.size());
            for (std::size_t j = 0; j < count; ++j)
                x.push_back(a + (b - a) * (double)j / (double)count);
        }
        gapStart.push_back(x.size());
        x.push_back(this->fixed.back().x);
        limit.assign(x.size(), kInf);
        for (std::size_t i = 0; i < this->fixed.size(); ++i) {
            double c = this->fixed[i].cell;
            if (i > 0)
                c = std::min({c, gapCell[i - 1], this->fixed[i].x - this->fixed[i - 1].x});
            if (i + 1 < this->fixed.size())
                c = std::min({c, gapCell[i], this->fixed[i + 1].x - this->fixed[i].x});
            limit[gapStart[i]] = c;
        }
    }

    // A further limit of the cell at the sample nearest to xAt.
    void tighten(double xAt, double cell)
    {
        const std::size_t j = (std::size_t)(std::lower_bound(x.begin(), x.end(), xAt) - x.begin());
        std::size_t best = std::min(j, x.size() - 1);
        if (j > 0 && std::fabs(x[j - 1] - xAt) < std::fabs(x[best] - xAt))
            best = j - 1;
        limit[best] = std::min(limit[best], cell);
    }

    void field()
    {
        s.assign(x.size(), kInf);
        for (std::size_t g = 0; g + 1 < gapStart.size(); ++g)
            for (std::size_t j = gapStart[g]; j <= gapStart[g + 1]; ++j)
                s[j] = std::min(s[j], gapCell[g]);
        for (std::size_t j = 0; j < x.size(); ++j)
            s[j] = std::min(s[j], limit[j]);
        for (std::size_t j = 1; j < x.size(); ++j)
            s[j] = std::min(s[j], s[j - 1] + m.alpha * (x[j] - x[j - 1]));
        for (std::size_t j = x.size() - 1; j-- > 0;)
            s[j] = std::min(s[j], s[j + 1] + m.alpha * (x[j + 1] - x[j]));
    }

    // Cells per gap (at least one), from the integral of 1/s.
    std::vector<std::size_t> counts(std::vector<double>* integrals = nullptr) const
    {
        std::vector<std::size_t> n;
        for (std::size_t g = 0; g + 1 < gapStart.size(); ++g) {
            double sum = 0;
            for (std::size_t j = gapStart[g]; j < gapStart[g + 1]; ++j)
                sum += (x[j + 1] - x[j]) * (1 / s[j] + 1 / s[j + 1]) / 2;
            if (integrals)
                integrals->push_back(sum);
            // Capped: an absurd N must reach the memory refusal, not overflow.
            n.push_back(forced[g] ? forced[g] : (std::size_t)std::clamp(std::ceil(sum - 1e-6), 1.0, 1e15));
        }
        return n;
    }

    std::vector<double> lines(std::vector<std::size_t> n) const
    {
        std::vector<double> integrals;
        counts(&integrals);
        std::vector<double> out;
        for (std::size_t g = 0; g + 1 < gapStart.size(); ++g) {
            out.push_back(x[gapStart[g]]);
            if (forced[g]) {
                const double a = x[gapStart[g]], b = x[gapStart[g + 1]];
                for (std::size_t k = 1; k < n[g]; ++k)
                    out.push_back(a + (b - a) * (double)k / (double)n[g]);
                continue;
            }
            const double step = integrals[g] / (double)n[g];
            double sum = 0;
            std::size_t k = 1;
            for (std::size_t j = gapStart[g]; j < gapStart[g + 1] && k < n[g]; ++j) {
                const double piece = (x[j + 1] - x[j]) * (1 / s[j] + 1 / s[j + 1]) / 2;
                while (k < n[g] && sum + piece >= step * (double)k) {
                    out.push_back(x[j] + (x[j + 1] - x[j]) * (step * (double)k - sum) / piece);
                    ++k;
                }
                sum += piece;
            }
        }
        out.push_back(x.back());
        return out;
    }

private:
    const Mesher& m;
    std::vector<Fixed> fixed;
    std::vector<double> gapCell;       // lambda/N per gap
    std::vector<std::size_t> gapStart; // first sample of each gap (and the end)
    std::vector<std::size_t> forced;   // cells of a locked gap, 0 for a free one
    std::vector<double> x, limit, s;
};

} // namespace

std::string checkAutoMeshValues(double cellsPerWavelength, double maxRatio)
{
    char text[160];
    // Beyond a million the cell sizes leave the range of doubles.
    if (cellsPerWavelength != 0 && !(cellsPerWavelength >= 1 && cellsPerWavelength <= 1e6)) {
        std::snprintf(text, sizeof text, "the AutoMesh cells per wavelength %g is not a number from 1 to 1e6 (0 "
                                         "for the default 20)", cellsPerWavelength);
        return text;
    }
    if (maxRatio != 0 && (!(maxRatio > 1) || !std::isfinite(maxRatio))) {
        std::snprintf(text, sizeof text, "the AutoMesh max ratio %g is not above 1 (0 for the default 1.3)",
                      maxRatio);
        return text;
    }
    return "";
}

AutoMeshSettings autoMeshSettings(const AutoMeshLine& line)
{
    AutoMeshSettings s;
    s.cellsPerWavelength = line.cellsPerWavelength;
    s.maxRatio = line.maxRatio;
    s.box = line.box;
    return s;
}

std::string autoMesh(Model& model, const AutoMeshSettings& settings, AutoMeshReport* report)
{
    AutoMeshReport local;
    AutoMeshReport& r = report ? *report : local;
    r = AutoMeshReport{};
    const std::string bad = checkAutoMeshValues(settings.cellsPerWavelength, settings.maxRatio);
    if (!bad.empty())
        return bad;
    const double cells = settings.cellsPerWavelength == 0 ? 20 : settings.cellsPerWavelength;
    const double ratio = settings.maxRatio == 0 ? 1.3 : settings.maxRatio;
    const double fStart = model.freq.fStart, fStop = model.freq.fStop;
    if (!(fStart > 0) || !(fStop >= fStart) || !std::isfinite(fStop))
        return "the band of the Freq line gives no wavelength";

    Collector c;
    std::vector<const LinePortLine*> linePorts;
    // Per axis: where an Electric line crosses it, and the line's length.
    std::array<std::vector<std::pair<double, double>>, 3> portCells;
    // Ports, lumped elements and circuits: their box on lines, and the cells
    // beside an edge-long one sized from its length.
    const auto element = [&](const Point& first, const Point& second) {
        c.bounds.add(first);
        c.bounds.add(second);
        int along = -1, differing = 0;
        for (unsigned k = 0; k < 3; ++k)
            if (first[k] != second[k])
                ++differing, along = (int)k;
        if (differing == 1)
            for (unsigned k = 0; k < 3; ++k)
                if ((int)k != along)
                    portCells[k].push_back({first[k], std::fabs(second[along] - first[along])});
        for (unsigned k = 0; k < 3; ++k) {
            c.hard(k, first[k], kPort);
            c.hard(k, second[k], kPort);
        }
    };
    for (const ModelItem& item : model.items) {
        if (const auto* material = std::get_if<MaterialSection>(&item)) {
            const bool metal = std::holds_alternative<MetalValues>(material->values);
            const double density = metal ? 1 : std::get<DielectricValues>(material->values).epsR;
            for (const Shape& s : material->shapes)
                c.shape(s, metal, density);
        } else if (const auto* medium = std::get_if<DispersiveSection>(&item)) {
            const double density = meshPermittivity(*medium);
            for (const Shape& s : medium->shapes)
                c.shape(s, false, density);
        } else if (const auto* e = std::get_if<ElectricLine>(&item)) {
            element(e->first, e->second);
        } else if (const auto* l = std::get_if<LumpedLine>(&item)) {
            element(l->first, l->second);
        } else if (const auto* lp = std::get_if<LinePortLine>(&item)) {
            // The feed's ends along the line and across the substrate on
            // lines; across the strip its edges set the lines (a third of a
            // cell inside), and the feed takes the nodes within them.
            c.bounds.add(lp->first);
            c.bounds.add(lp->second);
            const unsigned u = (unsigned)lp->lineAxis, va = (unsigned)lp->voltageAxis;
            // The probe planes must lie inside the domain too.
            const double centre = (lp->first[u] + lp->second[u]) / 2 + lp->lineSign * lp->probe;
            c.bounds.add(u, centre - lp->spacing.value_or(0));
            c.bounds.add(u, centre + lp->spacing.value_or(0));
            // A coplanar feed spans the slots across VOLTAGE: its ends there
            // are the grounds' sheet edges, which the thirds rule places.
            const bool coplanar = lp->kind == "cpw" || lp->kind == "cpwg";
            for (const unsigned k : {u, va}) {
                if (k == va && coplanar)
                    continue;
                c.hard(k, lp->first[k], kPort);
                c.hard(k, lp->second[k], kPort);
            }
            linePorts.push_back(lp);
        } else if (const auto* sub = std::get_if<SubcircuitLine>(&item)) {
            element(sub->first, sub->second);
        } else if (const auto* d = std::get_if<DumpLine>(&item)) {
            c.bounds.add(d->first);
            c.bounds.add(d->second);
            for (unsigned k = 0; k < 3; ++k) {
                c.hard(k, d->first[k], kFeature);
                c.hard(k, d->second[k], kFeature);
            }
        }
    }

    Mesher m{fStop, cells, ratio, std::log(ratio) * 0.97};
    std::array<Axis, 3> axes;
    const double backgroundCell = kC0 / (fStop * cells);
    for (unsigned k = 0; k < 3; ++k) {
        Axis& ax = axes[k];
        ax.dielectrics = c.axes[k].dielectrics;
        if (settings.box) {
            ax.lo = std::min((*settings.box)[0][k], (*settings.box)[1][k]);
            ax.hi = std::max((*settings.box)[0][k], (*settings.box)[1][k]);
            if (!std::isfinite(ax.lo) || !std::isfinite(ax.hi))
                return "the AutoMesh box is not finite";
            if (!(ax.lo < ax.hi))
                return std::string("the AutoMesh box has no extent along ") + kAxisName[k];
            continue;
        }
        if (c.bounds.empty(k))
            return "there is no object, port or dump to mesh around; give the domain box";
        ax.lo = c.bounds.lo[k];
        ax.hi = c.bounds.hi[k];
        // Absorbing faces (Mur, PML) stand off the structure; a wall face
        // may be part of it (a ground plane).
        double margin = std::max(kC0 / fStart / 4, 8 * backgroundCell);
        if (model.radiation)
            margin = std::max(margin, (model.radiation->margin + 3.0) * backgroundCell);
        for (int side = 0; side < 2; ++side)
            if (model.boundary.faces[2 * k + side] >= 2)
                (side ? ax.hi : ax.lo) += side ? margin : -margin;
        if (!(ax.lo < ax.hi))
            return std::string("the structure has no extent along ") + kAxisName[k] +
                   " and both faces there are walls; give the domain box";
    }

    // A line port's three voltage planes on lines with equal cells between
    // them (the extraction assumes one spacing d; the current planes are
    // the cells' centres): d is the given spacing, or the largest cell
    // there; a spacing above that cell is split into an odd number of
    // cells, so that the middle of it stays an H plane.
    for (const LinePortLine* lp : linePorts) {
        const unsigned u = (unsigned)lp->lineAxis;
        Axis& ax = axes[u];
        const double feed = (lp->first[u] + lp->second[u]) / 2, centre = feed + lp->lineSign * lp->probe;
        const double cell = m.cellAt(ax, centre);
        const double d = lp->spacing ? *lp->spacing : cell;
        if (!(d > 0) || !std::isfinite(centre))
            continue;
        // Capped as the other counts: a huge spacing must reach the memory refusal.
        std::size_t n = (std::size_t)std::clamp(std::ceil(d / cell - 1e-9), 1.0, 1e15);
        if (n % 2 == 0)
            ++n;
        for (const double x : {centre - d, centre, centre + d})
            c.hard(u, x, kPort);
        ax.locked.push_back({centre - d, centre, n});
        ax.locked.push_back({centre, centre + d, n});
    }
    for (unsigned k = 0; k < 3; ++k)
        mergeHard(m, axes[k], c.axes[k].hard, k, r.moved);
    std::vector<double> sheetCell(c.sheets, kInf), planeGap(c.sheets, kInf);
    for (unsigned k = 0; k < 3; ++k)
        for (const auto& [at, sheet] : c.axes[k].planes)
            for (const double x : axes[k].hard)
                if (std::fabs(x - at) >= m.mergeDistance(axes[k], x, at))
                    planeGap[sheet] = std::min(planeGap[sheet], std::fabs(x - at));
    for (unsigned k = 0; k < 3; ++k)
        thirdsLines(m, axes[k], c.axes[k].edges, k, r.moved, sheetCell, planeGap);

    std::vector<Filler> fillers;
    uint64_t nodes = 1;
    std::array<std::vector<std::size_t>, 3> counts;
    for (unsigned k = 0; k < 3; ++k) {
        Axis& ax = axes[k];
        // The plane of a sheet gets the cell of its edges on both sides.
        std::vector<double> planeCells(ax.hard.size(), kInf);
        for (const auto& [at, sheet] : c.axes[k].planes)
            for (std::size_t i = 0; i < ax.hard.size(); ++i)
                if (std::fabs(ax.hard[i] - at) < m.mergeDistance(ax, at, at))
                    planeCells[i] = std::min(planeCells[i], sheetCell[sheet]);
        // A port or lumped element is one edge wide: the cells beside it set
        // its feed, so they are those of a layer it spans (the line's length
        // over the layer count), not lambda/N.
        for (const auto& [at, length] : portCells[k])
            for (std::size_t i = 0; i < ax.hard.size(); ++i)
                if (std::fabs(ax.hard[i] - at) < m.mergeDistance(ax, at, at))
                    planeCells[i] = std::min(planeCells[i], length / m.layerCells());
        std::vector<Fixed> fixed = fixedLines(ax, planeCells);
        // Its faces merged into one line: there is no cell to fill.
        if (fixed.size() < 2)
            return std::string("the AutoMesh domain along ") + kAxisName[k] +
                   " is too narrow to hold one cell (its faces lie closer than the merge distance); give a wider box";
        fillers.emplace_back(m, ax, std::move(fixed));
        fillers[k].field();
        counts[k] = fillers[k].counts();
        double total = 1;
        for (const std::size_t n : counts[k])
            total += (double)n;
        nodes = (uint64_t)std::min((double)nodes * std::max(total, 3.0), 1e18);
    }
    // Refused before a single line list is made.
    const uint64_t memory = settings.memoryBytes ? settings.memoryBytes : freeMemoryBytes();
    auto tooLarge = [&](uint64_t n) {
        r.nodes = n;
        r.tooLarge = true;
        char text[200];
        std::snprintf(text, sizeof text,
                      "the AutoMesh grid would need %llu cells (%llu MBytes), more than the %llu MBytes of free "
                      "memory",
                      (unsigned long long)n, (unsigned long long)(n * kAutoMeshBytesPerNode >> 20),
                      (unsigned long long)(memory >> 20));
        return std::string(text);
    };
    if (memory && nodes > memory / kAutoMeshBytesPerNode)
        return tooLarge(nodes);

    std::array<std::vector<double>, 3> lines;
    for (unsigned k = 0; k < 3; ++k) {
        Filler& f = fillers[k];
        for (int round = 0; round < 100; ++round) {
            std::vector<std::size_t> n = f.counts();
            // The time step needs an interior node.
            std::size_t total = 0;
            for (const std::size_t v : n)
                total += v;
            if (total < 2)
                n[0] = 2;
            lines[k] = f.lines(n);
            bool violated = false;
            const std::vector<double>& l = lines[k];
            for (std::size_t i = 1; i + 1 < l.size(); ++i) {
                const double a = l[i] - l[i - 1], b = l[i + 1] - l[i];
                if (std::max(a, b) > ratio * std::min(a, b)) {
                    f.tighten(l[i], std::min(a, b));
                    violated = true;
                }
            }
            if (!violated)
                break;
            f.field();
        }
    }
    uint64_t finalNodes = 1;
    for (unsigned k = 0; k < 3; ++k)
        finalNodes *= lines[k].size();
    if (memory && finalNodes > memory / kAutoMeshBytesPerNode)
        return tooLarge(finalNodes);

    double inverse = 0;
    for (unsigned k = 0; k < 3; ++k) {
        const std::vector<double>& l = lines[k];
        AutoMeshReport::Axis& a = r.axes[k];
        a.lines = l.size();
        a.smallest = kInf;
        for (std::size_t i = 1; i < l.size(); ++i) {
            a.smallest = std::min(a.smallest, l[i] - l[i - 1]);
            a.largest = std::max(a.largest, l[i] - l[i - 1]);
        }
        inverse += 1 / (a.smallest * a.smallest);
    }
    r.nodes = finalNodes;
    r.timeStep = 1 / (kC0 * std::sqrt(inverse));
    for (unsigned k = 0; k < 3; ++k)
        model.mesh.nodes[k] = std::move(lines[k]);
    return "";
}
