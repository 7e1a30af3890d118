#pragma once
// The set-up side of media with per-step work (dispersive materials): every
// material that creates an extension gets it installed, and their hooks run
// as one group.
#include <memory>
#include <vector>

#include "extension.h"
#include "model.h"

std::unique_ptr<SetupExtension> createMediaExtension(const Model& model, const std::vector<unsigned>& faces);
