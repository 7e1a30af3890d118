// The line section of a sweep point or of a model's last calculation.
#pragma once

#include <vector>

#include "linesection.h"
#include "linesweep.h"

class TransmissionLine;

namespace lineexport {

Section sectionOf(const linesweep::Point &p);
std::vector<Section> sectionsOf(const std::vector<linesweep::Point> &sweep);
// The results of the model's last calculation pass (losses with the roughness factor).
Section sectionOf(const TransmissionLine &model);

} // namespace lineexport
