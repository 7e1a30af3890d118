// Soft source from the excitation (the Freq line's pulse at the port-1
// Electric box): generated at the time step, then added every step.
#include "sourcesetup.h"

#include <cstdio>

#include "engine.h"
#include "enginesetup.h"
#include "excitation.h"
#include "softsource.h"

namespace {

class SourceExtension : public SetupExtension {
public:
    const char* name() const override { return "soft source"; }

    int install(EngineSetup& setup, std::unique_ptr<StepHook>& hook) override
    {
        Excitation* excitation = setup.excitation;
        if (!excitation)
            return 0;
        FdtdEngine& e = setup.e;
        if (const int status = excitation->generate(e.dt()); status < 0)
            return status;
        hook = sourceHook(e, *excitation);
        if (verbose >= 0) {
            std::printf("Timestep: %g sec (Nyquist = %d timesteps)\n", e.dt(), (int)excitation->nyquistSteps);
            std::printf("Excitation signal: %d timesteps\n", (int)excitation->length);
        }
        return 0;
    }

    std::unique_ptr<StepHook> reexcite(const FdtdEngine& e, const Excitation& excitation) override
    {
        return sourceHook(e, excitation);
    }

private:
    // Null without a pulse (no port 1).
    static std::unique_ptr<StepHook> sourceHook(const FdtdEngine& e, const Excitation& x)
    {
        if (x.length == 0xffffffffu)
            return nullptr;
        return std::make_unique<SoftSource>(x.signal, x.indices, x.weights, e.planeFloats(), e.zBase());
    }
};

} // namespace

std::unique_ptr<SetupExtension> createSourceExtension(const Model&, const std::vector<unsigned>&)
{
    return std::make_unique<SourceExtension>();
}
