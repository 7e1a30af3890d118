#pragma once
// The head line of a dispersive medium (Debye, Lorentz, Drude,
// DjordjevicSarkar); its shapes and "/" follow as for a Dielectric.
#include <cstddef>

#include "model.h"

bool isDispersiveKeyword(const char* word);
// The values after the keyword up to the line feed into section (kind,
// values, poles); the position after the line feed, or null with the
// status after an "ERROR: Line N:" message.
char* parseDispersiveLine(const char* keyword, char* rest, std::size_t line, DispersiveSection& section,
                          int& status);
