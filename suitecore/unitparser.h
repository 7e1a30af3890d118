// The suite's one reading of unit prefixes, so that every program accepts the micro
// prefix in the same spellings: "u", the micro sign "µ" (U+00B5, in UTF-8 or as the
// Latin-1 byte B5) and the Greek letter "μ" (U+03BC). Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace suitecore::units {

// Bytes of a micro prefix at the start of text (0 when there is none).
size_t microPrefixLength(std::string_view text);

// The SI prefix at the start of text ("a" … "T", micro in every spelling): its factor and
// the bytes it takes; no prefix gives {1, 0}.
struct Prefix {
    double factor = 1;
    size_t length = 0;
};
Prefix prefixAt(std::string_view text);

// A number, optional blanks, an optional SI prefix and any unit letters: "100 nF" -> 1e-7,
// "1 µF" -> 1e-6, "16V" -> 16, "16.85" -> 16.85 (the letters after the prefix are not
// checked). Text without a leading number gives NaN.
double parsePrefixed(const char *text);

// The unit with a micro prefix written as the micro sign U+00B5 ("um", "μm" -> "µm");
// any other text is returned as it is.
std::string canonicalUnit(std::string_view unit);

// Every spelling of a unit that canonicalUnit maps to it: the unit itself first, then,
// for a unit with the micro sign, the same with "u" and with "μ".
std::vector<std::string> unitSpellings(std::string_view unit);

} // namespace suitecore::units
