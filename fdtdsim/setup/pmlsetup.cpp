// PML faces from their face codes. The layer is added outside the mesh of
// the input: the geometry, the ports and the Huygens box stay where the
// user put them, and switching a face between Mur and PML needs no new mesh.
#include "pmlsetup.h"

#include <cstdio>

#include "engine.h"
#include "exitcodes.h"
#include "gridlines.h"
#include "enginesetup.h"
#include "pml.h"
#include "setupstate.h"

void addPmlCells(const FaceCode boundary[6], const PmlGrading& grading, std::vector<double> lines[3],
                 uint32_t layerCells[6])
{
    for (unsigned k = 0; k < 3; ++k) {
        std::vector<double>& l = lines[k];
        if (boundary[2 * k] == FaceCode::pml) {
            const double d = l[1] - l[0];
            std::vector<double> added(grading.cells);
            for (unsigned i = 0; i < grading.cells; ++i)
                added[i] = l[0] - d * (grading.cells - i);
            l.insert(l.begin(), added.begin(), added.end());
            layerCells[2 * k] = grading.cells;
        }
        if (boundary[2 * k + 1] == FaceCode::pml) {
            const double d = l[l.size() - 1] - l[l.size() - 2];
            const double last = l.back();
            for (unsigned i = 1; i <= grading.cells; ++i)
                l.push_back(last + d * i);
            layerCells[2 * k + 1] = grading.cells;
        }
    }
}

std::array<std::vector<double>, 3> gridLines(const Model& m)
{
    std::array<std::vector<double>, 3> lines = m.mesh.nodes;
    FaceCode faces[6];
    for (int face = 0; face < 6; ++face)
        faces[face] = FaceCode(m.boundary.faces[face]);
    PmlGrading grading;
    if (m.pml) {
        grading.cells = m.pml->cells;
        grading.order = m.pml->order;
    }
    uint32_t layerCells[6] = {};
    addPmlCells(faces, grading, lines.data(), layerCells);
    return lines;
}

std::size_t pmlStateBytes(const FdtdEngine& e)
{
    std::size_t bytes = 0;
    for (unsigned face = 0; face < 6; ++face) {
        // Only PML faces add cells outside the mesh.
        const uint32_t cells = e.addedCells(face);
        if (cells == 0)
            continue;
        const unsigned axis = face / 2;
        // As PmlFace keeps them: E on the inner nodes, H on the cells, two
        // components each; rows of faces normal to y or z padded to groups.
        const std::size_t row = axis == 0 ? e.nodes(1) : std::size_t(e.groups()) * 4;
        const std::size_t faceNodes = row * (axis == 2 ? e.nodes(1) : e.nodes(2));
        bytes += (std::size_t(cells - 1) + cells) * 2 * faceNodes * sizeof(float);
    }
    return bytes;
}

namespace {

// The coordinate range of the given mesh on axis k, and the middles of its
// outermost cells.
struct GivenAxis {
    bool low = false, high = false;
    double first = 0, last = 0, firstMiddle = 0, lastMiddle = 0;
};

GivenAxis givenAxis(const FdtdEngine& e, unsigned k)
{
    GivenAxis a;
    const std::vector<double>& l = e.line(k);
    const uint32_t lo = e.addedCells(2 * k), hi = e.nodes(k) - 1 - e.addedCells(2 * k + 1);
    a.low = lo > 0;
    a.high = e.addedCells(2 * k + 1) > 0;
    a.first = l[lo];
    a.last = l[hi];
    a.firstMiddle = 0.5 * (l[lo] + l[lo + 1]);
    a.lastMiddle = 0.5 * (l[hi - 1] + l[hi]);
    return a;
}

double clampInto(const GivenAxis& a, double v)
{
    if (a.low && v < a.first)
        return a.firstMiddle;
    if (a.high && v > a.last)
        return a.lastMiddle;
    return v;
}

} // namespace

void intoGivenMesh(const FdtdEngine& e, double p[3])
{
    for (unsigned k = 0; k < 3; ++k)
        if (e.addedCells(2 * k) || e.addedCells(2 * k + 1))
            p[k] = clampInto(givenAxis(e, k), p[k]);
}

void intoGivenMeshBox(const FdtdEngine& e, double box[6])
{
    // The box must still hold every point that intoGivenMesh moves out of
    // it: the whole given range, or the middle of the outermost cell.
    for (unsigned k = 0; k < 3; ++k)
        if (e.addedCells(2 * k) || e.addedCells(2 * k + 1)) {
            const GivenAxis a = givenAxis(e, k);
            double& lo = box[2 * k];
            double& hi = box[2 * k + 1];
            lo = a.low && lo < a.first ? a.first : a.high && lo > a.last ? a.lastMiddle : lo;
            hi = a.low && hi < a.first ? a.firstMiddle : a.high && hi > a.last ? a.last : hi;
        }
}

namespace {

class PmlExtension : public SetupExtension {
public:
    PmlExtension(std::vector<unsigned> faces, PmlGrading grading) : faces(std::move(faces)), grading(grading) {}
    const char* name() const override { return "PML"; }

    void addCells(std::array<std::vector<double>, 3>& lines, uint32_t added[6]) const override
    {
        FaceCode codes[6] = {};
        for (unsigned face : faces)
            codes[face] = FaceCode::pml;
        addPmlCells(codes, grading, lines.data(), added);
    }

    void describeGrid(const FdtdEngine& e) const override
    {
        int count = 0;
        for (unsigned face = 0; face < 6; ++face)
            count += e.addedCells(face) > 0;
        if (count)
            std::printf("PML: %u cells outside the mesh on %d faces, %d MBytes for its fields\n", grading.cells, count,
                        (int)(pmlStateBytes(e) >> 20));
    }

    // One PmlFaces hook for all faces with their profiles.
    int install(EngineSetup& setup, std::unique_ptr<StepHook>& hook) override
    {
        const FdtdEngine& e = setup.e;
        auto pml = std::make_unique<PmlFaces>();
        for (unsigned face : faces) {
            const unsigned axis = face / 2;
            PmlGrading g = grading;
            g.cells = e.addedCells(face);
            PmlProfile profile;
            const std::string bad = buildPmlProfile(e.line(axis).data(), e.nodes(axis), face & 1, g, e.dt(), profile);
            if (!bad.empty()) {
                std::fprintf(stderr, "ERROR: PML face %u: %s.\n", face, bad.c_str());
                return outOfMemory();
            }
            pml->faces.push_back(std::make_unique<PmlFace>(face, std::move(profile), e.nodeCounts()));
        }
        hook = std::move(pml);
        return 0;
    }

    const PmlGrading& gradingUsed() const { return grading; }

private:
    std::vector<unsigned> faces;
    PmlGrading grading;
};

} // namespace

std::unique_ptr<SetupExtension> createPmlExtension(const Model& m, const std::vector<unsigned>& faces)
{
    PmlGrading grading;
    if (m.pml) {
        grading.cells = m.pml->cells;
        grading.order = m.pml->order;
    }
    return std::make_unique<PmlExtension>(faces, grading);
}

const PmlGrading* pmlGradingOf(const SetupState& state)
{
    for (const auto& extension : state.extensions)
        if (const auto* pml = dynamic_cast<const PmlExtension*>(extension.get()))
            return &pml->gradingUsed();
    return nullptr;
}
