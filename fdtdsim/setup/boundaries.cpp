// Boundary kinds: which face codes become which step hook.
#include "enginesetup.h"

#include "engine.h"
#include "murfaces.h"
#include "pmlsetup.h"

namespace {

// Builds the hook of one boundary kind for all faces with its code; null
// when the memory cannot be had.
using HookBuilder = std::unique_ptr<StepHook> (*)(EngineSetup&, const std::vector<unsigned>& faces);

// Electric and magnetic walls need no hook: they live in the update
// factors (EngineSetup::applyWalls). A new kind adds its line here.
const struct {
    FaceCode code;
    HookBuilder build;
} kHookKinds[] = {
    // The PML corrects E before the Mur faces read their neighbour planes.
    {FaceCode::pml, buildPmlFaces},
    {FaceCode::mur, buildMurFaces},
};

} // namespace

bool EngineSetup::addBoundaries()
{
    for (const auto& kind : kHookKinds) {
        std::vector<unsigned> faces;
        for (unsigned face = 0; face < 6; ++face)
            if (e.boundary[face] == kind.code)
                faces.push_back(face);
        if (faces.empty())
            continue;
        std::unique_ptr<StepHook> hook = kind.build(*this, faces);
        if (!hook)
            return false;
        e.hooks.push_back(std::move(hook));
    }
    return true;
}
