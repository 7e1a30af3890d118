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
// The other kinds read the box by their cross section: a stripline's
// spans from one ground to the other with the strip half-way; a coplanar
// waveguide's (cpw, cpwg with backside metal) spans in the voltage
// direction from one side ground's edge to the other's, with the slot
// width `gap` on either side of the centre strip; a coaxial line's is the
// inner conductor, `gap` from the outer conductor's inner faces.
// Included by model.h, whose Point and SourceLine it uses.
#include <cstdint>
#include <optional>
#include <string>

struct LinePortLine {
    int32_t port = 0;
    std::string kind = "microstrip"; // microstrip, stripline, cpw, cpwg or coax
    int lineAxis = 0, lineSign = 1;
    int voltageAxis = 2, voltageSign = 1;
    std::optional<double> reference; // ohms; none: the measured Z0
    Point first{}, second{};
    double probe = 0;
    std::optional<double> spacing;
    double shift = 0;
    std::optional<double> gap; // cpw, cpwg and coax only
    SourceLine line;
    bool operator==(const LinePortLine&) const = default;
};

// The feed's resistance: R, or 50 ohm when S is normalised to Z0.
inline double feedResistance(const LinePortLine& l) { return l.reference ? *l.reference : 50.0; }
