#pragma once
// The registry of paired extensions: which input keyword or face code asks
// for which extension.
#include <memory>
#include <vector>

#include "extension.h"
#include "model.h"

// The extensions the model asks for, in registry order (the order of their
// hooks in every step).
std::vector<std::unique_ptr<SetupExtension>> createExtensions(const Model& model);

// What a new excitation on the same set-up changes: each extension whose
// hook follows the excitation gets a new one. False when the engine does
// not hold a hook an extension created.
bool reexcite(FdtdEngine& engine, std::vector<std::unique_ptr<SetupExtension>>& extensions,
              const Excitation& excitation);
