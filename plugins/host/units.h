// Numbers with unit prefixes as the host hands them to the plug-ins.
#pragma once

#include <string>

namespace comphost {

// The suite's unit parser: "100 nF" -> 1e-7, "1 µF" (Latin-1 B5, UTF-8 micro sign or μ) -> 1e-6,
// "16V" -> 16, "16.85" -> 16.85. The letters after the prefix are ignored.
// Text without a leading number gives NaN.
double parseNumber(const char *text);

} // namespace comphost
