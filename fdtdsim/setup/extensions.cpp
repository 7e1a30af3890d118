// The registry: each kind that acts per step, the input keyword or the
// Boundary face code that asks for it, and its set-up part.
#include "extensions.h"

#include "engine.h"
#include "lumped.h"
#include "mediasetup.h"
#include "murfaces.h"
#include "pmlsetup.h"
#include "sourcesetup.h"

namespace {

// Creates the extension for the faces with its code (empty for a kind that
// no face code asks for); null when the model does not ask for the kind.
using Create = std::unique_ptr<SetupExtension> (*)(const Model&, const std::vector<unsigned>& faces);

// Electric and magnetic walls (codes 0 and 1) need no extension: they live
// in the update factors (EngineSetup::applyWalls). A new kind adds its line
// here; the hooks run in this order within every step.
const struct {
    const char* keyword; // the input line that configures the kind, or null
    int faceCode;        // the Boundary code that asks for it, or -1
    Create create;
} kExtensions[] = {
    // The PML corrects E before the Mur faces read their neighbour planes.
    {"PML", 3, createPmlExtension},
    {nullptr, 2, createMurExtension},
    // Materials that bring their own per-step work (MatMaterial::createExtension).
    {"Dielectric", -1, createMediaExtension},
    // Lumped circuits and SPICE subcircuits, stepped once all E is new.
    {"Lumped", -1, createLumpedExtension},
    // The pulse is added to the finished E, after the boundaries.
    {"Electric", -1, createSourceExtension},
};

} // namespace

std::vector<std::unique_ptr<SetupExtension>> createExtensions(const Model& m)
{
    std::vector<std::unique_ptr<SetupExtension>> out;
    for (const auto& kind : kExtensions) {
        std::vector<unsigned> faces;
        for (unsigned face = 0; face < 6; ++face)
            if (kind.faceCode >= 0 && m.boundary.faces[face] == kind.faceCode)
                faces.push_back(face);
        if (kind.faceCode >= 0 && faces.empty())
            continue;
        if (auto extension = kind.create(m, faces))
            out.push_back(std::move(extension));
    }
    return out;
}

bool reexcite(FdtdEngine& engine, std::vector<std::unique_ptr<SetupExtension>>& extensions,
              const Excitation& excitation)
{
    for (auto& extension : extensions) {
        // Nothing to follow where the first excitation installed no hook.
        if (!extension->hook)
            continue;
        std::unique_ptr<StepHook> hook = extension->reexcite(engine, excitation);
        if (!hook)
            continue;
        StepHook* replacement = hook.get();
        if (!engine.replaceHook(extension->hook, std::move(hook)))
            return false;
        extension->hook = replacement;
    }
    return true;
}
