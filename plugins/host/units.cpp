/*
 * Forwards number parsing to the suite's parser, whose header stays out of units.h.
 */
#include "units.h"

#include "unitparser.h"

namespace comphost {

double parseNumber(const char *text) { return suitecore::units::parsePrefixed(text); }

} // namespace comphost
