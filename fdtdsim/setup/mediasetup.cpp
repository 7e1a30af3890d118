// Materials' own extensions: asked for at install time, when the geometry
// holds the materials of the model.
#include "mediasetup.h"

#include "enginesetup.h"
#include "geometry.h"
#include "hookgroup.h"
#include "materials.h"

namespace {

class MediaExtension : public SetupExtension {
public:
    const char* name() const override { return "medium"; }

    int install(EngineSetup& setup, std::unique_ptr<StepHook>& hook) override
    {
        auto group = std::make_unique<HookGroup>();
        // Hooks join the group in the order of the materials.
        for (const MatMaterial* material : setup.geometry.materials) {
            std::unique_ptr<SetupExtension> part = material->createExtension();
            if (!part)
                continue;
            std::unique_ptr<StepHook> partHook;
            // The first failure ends the installation with its status and leaves the caller's hook
            // unset.
            if (const int status = part->install(setup, partHook))
                return status;
            if (partHook)
                group->hooks.push_back(std::move(partHook));
            // Kept even when it gave no hook, so an installed part lives as long as this
            // extension.
            parts.push_back(std::move(part));
        }
        // With no per-step work the caller's hook stays as it was, rather than receiving an empty
        // group.
        if (!group->hooks.empty())
            hook = std::move(group);
        return 0;
    }

private:
    std::vector<std::unique_ptr<SetupExtension>> parts;
};

} // namespace

std::unique_ptr<SetupExtension> createMediaExtension(const Model&, const std::vector<unsigned>&)
{
    return std::make_unique<MediaExtension>();
}
