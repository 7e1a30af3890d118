#pragma once
// The set-up side of the Mur absorbing faces (code 2).
#include <memory>
#include <vector>

#include "extension.h"
#include "model.h"

std::unique_ptr<SetupExtension> createMurExtension(const Model& model, const std::vector<unsigned>& faces);
