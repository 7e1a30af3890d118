#pragma once
// The set-up half of a paired extension (the other half is its StepHook,
// engine/stephook.h). The registry (extensions.h) creates one for every
// kind the model asks for; the set-up then calls it at three points.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "stephook.h"

class EngineSetup;
class Excitation;
class FdtdEngine;

class SetupExtension {
public:
    virtual ~SetupExtension() = default;
    // For messages: "Mur", "PML", "soft source".
    virtual const char* name() const = 0;
    // Before the grid exists: cells added outside the mesh of the input,
    // noted per face in added (a PML). Most kinds add none.
    virtual void addCells(std::array<std::vector<double>, 3>&, uint32_t[6]) const {}
    // Once the grid exists, at verbose level 0 and above: a line on what
    // the kind adds to the grid.
    virtual void describeGrid(const FdtdEngine&) const {}
    // After the update factors, before their compression: corrections of
    // the uncompressed factors (setup.state.factors) and the hook (null:
    // none). 0 or a negative exit status after an "ERROR:" line.
    virtual int install(EngineSetup& setup, std::unique_ptr<StepHook>& hook) = 0;
    // A new excitation on the same set-up (every-port run): the hook that
    // replaces this one's, or null where the hook does not follow the
    // excitation.
    virtual std::unique_ptr<StepHook> reexcite(const FdtdEngine&, const Excitation&) { return nullptr; }

    // What install created; owned by the engine.
    StepHook* hook = nullptr;
};
