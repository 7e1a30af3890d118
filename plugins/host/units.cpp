/*
 * Turns a property text into a plain number: strtod reads the leading figure, and the first
 * character after any blanks picks the factor it is scaled by.
 */
#include "units.h"

#include <cmath>
#include <cstdlib>

namespace comphost {

double parseNumber(const char *text)
{
    if (!text)
        return NAN;
    char *end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text)
        return NAN;
    const char *p = end;
    while (*p == ' ' || *p == '\t')
        ++p;
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    if (u[0] == 0xB5)                                                     // Latin-1 micro sign
        return v * 1e-6;
    if ((u[0] == 0xC2 && u[1] == 0xB5) || (u[0] == 0xCE && u[1] == 0xBC)) // UTF-8 micro, mu
        return v * 1e-6;
    // Case matters, and the rest of the unit is not looked at: "2 mH" gives 2e-3, while "2 MH"
    // gives 2e6.
    switch (*p) {
    case 'a': return v * 1e-18;
    case 'f': return v * 1e-15;
    case 'p': return v * 1e-12;
    case 'n': return v * 1e-9;
    case 'u': return v * 1e-6;
    case 'm': return v * 1e-3;
    case 'k': return v * 1e3;
    case 'M': return v * 1e6;
    case 'G': return v * 1e9;
    case 'T': return v * 1e12;
    default: return v; // no prefix: "16V", "16.85", "1 F"
    }
}

} // namespace comphost
