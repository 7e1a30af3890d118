#pragma once
// The node lines the grid of a model will have: its mesh lines with the
// PML cells added outside every face of code 3.
#include <array>
#include <vector>

#include "model.h"

std::array<std::vector<double>, 3> gridLines(const Model& model);
