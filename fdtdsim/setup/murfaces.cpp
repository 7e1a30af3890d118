// Mur absorbing faces (code 2): geometry, factors, and the
// boundary-plane update factors that leave -k * E0(old) for the correction.
#include "murfaces.h"

#include <cmath>

#include "engine.h"
#include "enginesetup.h"
#include "exitcodes.h"
#include "materials.h"
#include "mur.h"
#include "setupstate.h"

namespace {

constexpr double kC0 = 299792458.0;

// Mur factors of the face nodes; sets Ca = -k, Cb = 0 for the tangential
// components of the boundary plane.
void fillMurFactors(EngineSetup& setup, MurBoundary& m)
{
    const FdtdEngine& e = setup.e;
    SetupState& state = setup.state;
    const double d = e.primaryLength(m.axis, (int)m.plane);
    const double along = m.plane == 0 ? e.line(m.axis)[m.plane] + d / 2 : e.line(m.axis)[m.plane] - d / 2;
    const Background& bg = state.background;
    const double w0 = kC0 * e.dt() / std::sqrt(bg.muR * bg.epsR);
    const double k0 = (w0 - d) / (w0 + d);
    for (unsigned j = 0; j < m.outerCount; ++j) {
        int near[3];
        near[m.axis] = (int)m.plane;
        near[m.outerAxis] = (int)j;
        near[m.innerAxis] = -1;
        const std::vector<GeoObject*> candidates = setup.shapesNear(near[0], near[1], near[2], 1);
        for (unsigned i = 0; i < m.innerCount; ++i) {
            double pt[3];
            pt[m.axis] = along;
            pt[m.outerAxis] = e.line(m.outerAxis)[j];
            pt[m.innerAxis] = e.line(m.innerAxis)[i];
            double k = k0;
            if (const MatMaterial* mat = setup.materialAt(pt, candidates)) {
                const double w = kC0 * e.dt() / std::sqrt(mat->muR() * mat->epsR());
                k = (w - d) / (w + d);
            }
            m.factor[m.nodeIndex(j, i)] = (float)k;
            unsigned node[3];
            node[m.axis] = m.plane;
            node[m.outerAxis] = j;
            node[m.innerAxis] = i;
            for (unsigned comp : {m.outerAxis, m.innerAxis}) {
                if (!e.stores(node[2]))
                    continue;
                const std::size_t at = e.index(node[0], node[1], node[2], comp);
                state.factors.Ca()[at] = (float)-k;
                state.factors.Cb()[at] = 0.0f;
            }
        }
        // Lanes past the last node repeat the value before them, so vector
        // code over whole rows sees sensible factors.
        if (m.innerAxis == 0)
            for (unsigned i = m.innerCount; i < m.rowLength; ++i) {
                const std::size_t at = m.nodeIndex(j, i);
                m.factor[at] = m.factor[at - 1];
            }
    }
}

class MurExtension : public SetupExtension {
public:
    explicit MurExtension(std::vector<unsigned> faces) : faces(std::move(faces)) {}
    const char* name() const override { return "Mur"; }

    // One MurFaces hook for all faces, with their factors filled.
    int install(EngineSetup& setup, std::unique_ptr<StepHook>& hook) override
    {
        auto mur = std::make_unique<MurFaces>();
        for (unsigned face : faces) {
            mur->face[face] = std::make_unique<MurBoundary>(setup.e, face);
            if (!mur->face[face]->ok())
                return outOfMemory();
            fillMurFactors(setup, *mur->face[face]);
        }
        hook = std::move(mur);
        return 0;
    }

private:
    std::vector<unsigned> faces;
};

} // namespace

std::unique_ptr<SetupExtension> createMurExtension(const Model&, const std::vector<unsigned>& faces)
{
    return std::make_unique<MurExtension>(faces);
}

