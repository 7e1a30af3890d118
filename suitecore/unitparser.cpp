/*
 * Reads SI prefixes in front of units and brings the spellings of micro to one form.
 * microPrefixLength alone decides what counts as micro; prefixAt and canonicalUnit both ask it, so
 * they accept the same spellings, and parsePrefixed scales its number by what prefixAt finds.
 */
#include "unitparser.h"

#include <cmath>
#include <cstdlib>

namespace suitecore::units {

namespace {
constexpr std::string_view microSign = "\xc2\xb5"; // U+00B5
constexpr std::string_view greekMu = "\xce\xbc";   // U+03BC
} // namespace

size_t microPrefixLength(std::string_view t)
{
    if (t.starts_with(microSign) || t.starts_with(greekMu))
        return 2;
    // Where char is signed, byte B5 reads as -75 and would never equal 0xB5 without the cast.
    if (!t.empty() && (t[0] == 'u' || static_cast<unsigned char>(t[0]) == 0xB5)) // Latin-1 micro sign
        return 1;
    return 0;
}

Prefix prefixAt(std::string_view t)
{
    if (const size_t n = microPrefixLength(t))
        return {1e-6, n};
    if (t.empty())
        return {};
    switch (t[0]) {
    case 'a': return {1e-18, 1};
    case 'f': return {1e-15, 1};
    case 'p': return {1e-12, 1};
    case 'n': return {1e-9, 1};
    case 'm': return {1e-3, 1};
    case 'k': return {1e3, 1};
    case 'M': return {1e6, 1};
    case 'G': return {1e9, 1};
    case 'T': return {1e12, 1};
    default: return {};
    }
}

double parsePrefixed(const char *text)
{
    if (!text)
        return NAN;
    char *end = nullptr;
    const double v = std::strtod(text, &end);
    // strtod leaves end at the start when it finds no number, as in "nF".
    if (end == text)
        return NAN;
    const char *p = end;
    while (*p == ' ' || *p == '\t')
        ++p;
    // An unknown letter or the end of the text gives factor 1, so "16V" stays 16.
    return v * prefixAt(p).factor;
}

std::string canonicalUnit(std::string_view unit)
{
    const size_t n = microPrefixLength(unit);
    if (n == 0 || unit.size() == n) // a lone "u" or "µ" is no unit with a prefix
        return std::string(unit);
    return std::string(microSign) + std::string(unit.substr(n));
}

std::vector<std::string> unitSpellings(std::string_view unit)
{
    std::vector<std::string> s{std::string(unit)};
    if (unit.starts_with(microSign) && unit.size() > microSign.size()) {
        const std::string_view rest = unit.substr(microSign.size());
        s.push_back("u" + std::string(rest));
        s.push_back(std::string(greekMu) + std::string(rest));
    }
    return s;
}

} // namespace suitecore::units
