#pragma once
// LinePort n kind line voltage R x1,y1,z1 x2,y2,z2 probe spacing shift:
// a port that measures its line. The feed box spans the strip's width from
// the reference conductor to the strip; `line` is the direction from the
// feed into the structure and `voltage` the one from the reference
// conductor to the strip ("+x" ... "-z"). The probes' centre plane lies
// `probe` metres from the feed, the voltage planes `spacing` apart (one
// cell when not given), and the reference plane `shift` metres from the
// feed. S is normalised to R, or to the measured Z0 when R is "Z0" (the
// feed then terminates in 50 ohm).
// Included by model.h, whose Point and SourceLine it uses.
#include <cstdint>
#include <optional>
#include <string>

struct LinePortLine {
    int32_t port = 0;
    std::string kind = "microstrip"; // the only kind so far
    int lineAxis = 0, lineSign = 1;
    int voltageAxis = 2, voltageSign = 1;
    std::optional<double> reference; // ohms; none: the measured Z0
    Point first{}, second{};
    double probe = 0;
    std::optional<double> spacing;
    double shift = 0;
    SourceLine line;
    bool operator==(const LinePortLine&) const = default;
};

// The feed's resistance: R, or 50 ohm when S is normalised to Z0.
inline double feedResistance(const LinePortLine& l) { return l.reference ? *l.reference : 50.0; }
