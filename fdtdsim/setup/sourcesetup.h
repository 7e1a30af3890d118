#pragma once
// The set-up side of the soft source: the excitation's pulse and edges
// become a SoftSource hook.
#include <memory>
#include <vector>

#include "extension.h"
#include "model.h"

std::unique_ptr<SetupExtension> createSourceExtension(const Model& model, const std::vector<unsigned>& faces);
