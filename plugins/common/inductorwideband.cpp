/*
 * Builds a five-element inductor circuit from a table row, or from a blend of two rows, and
 * computes its thermal noise. The model step looks up the values, works out the
 * frequency-dependent loss and leaves both resistances and that loss in the state block. The noise
 * step gets no frequency, so it relies on the state of the latest model step, which must have run
 * for the same analysis point. A failed lookup stores zeros, which the noise step takes as "no
 * model".
 */
#include "inductorwideband.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace plugin {

// The octal escapes are the UTF-8 degree sign. They end after three digits, whereas a hexadecimal
// escape would swallow the C that follows. The precision of 64 bounds how much property text is
// copied.
const char *const kBadTemperature =
    "This temperature value doesn't exist: Temp = \"%.64s\".\n"
    "    The device temperature is a number in \302\260C from -273.15 on.";

namespace {

constexpr double kKeyTolerance = 1e-15; // henries
constexpr double kZeroCelsius = 273.15;

int keyColumn(const InductorWidebandMember &m)
{
    // Five-column rows have no separate key, so the search runs on their L column, index 3.
    return m.columns == 6 ? 0 : 3;
}

KeyColumn keysOf(const InductorWidebandMember &m)
{
    return KeyColumn(m.rows + keyColumn(m), m.columns, m.rowCount);
}

InductorWidebandValues valuesOf(const InductorWidebandMember &m, int row)
{
    // The five values are the last columns of either layout: the offset is 1 with six columns and
    // 0 with five.
    const double *v = m.rows + std::ptrdiff_t(row) * m.columns + (m.columns - 5);
    return {v[0], v[1], v[2], v[3], v[4]};
}

} // namespace

InductorWidebandChoice inductorWidebandChoose(const InductorWidebandMember &m, double l,
                                              const char *mode)
{
    const KeyColumn keys = keysOf(m);
    const int last = m.rowCount - 1;
    const SearchResult s = binarySearch(keys, 0, last, l, 0.0, kKeyTolerance);
    if (s.found)
        return {InductorWidebandOutcome::Found, s.row, valuesOf(m, s.row)};
    // Only the first letter of the mode counts; an empty text or any letter but 'e' and 'i' ends
    // at the nearest row.
    if (mode[0] == 'e')
        return {InductorWidebandOutcome::Missing, s.row, valuesOf(m, s.row)};
    // Outside the table one neighbour is missing: the end row stands for it.
    if (mode[0] == 'i' && s.hi >= 0 && s.lo <= last) {
        const InductorWidebandValues up = valuesOf(m, s.lo);
        const InductorWidebandValues down = valuesOf(m, s.hi);
        // After a miss, lo is the upper neighbour, so t is 0 there and 1 at the lower one. For 12
        // between keys 10 and 20, t = (12 - 20) / (10 - 20) = 0.8, which gives the lower row 80
        // percent of the weight. In ascending keys the lower one is below l and the upper one is
        // not, so the divisor is not zero.
        const double t = (l - keys[s.lo]) / (keys[s.hi] - keys[s.lo]);
        auto mix = [t](double a, double b) { return a + (b - a) * t; };
        return {InductorWidebandOutcome::Interpolated, s.row,
                {mix(up.r2, down.r2), mix(up.r1, down.r1), mix(up.c, down.c), mix(up.l, down.l),
                 mix(up.rs, down.rs)}};
    }
    return {InductorWidebandOutcome::Nearest, s.row, valuesOf(m, s.row)};
}

void inductorWidebandCalcModel(const InductorWidebandMember &m, void *component,
                               const int32_t *nodes, const PropertyValue *properties, void *state,
                               HostNetlist *net, double frequency)
{
    const double l = dllGetNumber(component, &properties[0]);
    const InductorWidebandChoice choice =
        inductorWidebandChoose(m, l, propertyText(properties, kInductorWidebandModeProperty));
    if (choice.outcome == InductorWidebandOutcome::Missing) {
        // Nothing is built, so noise must not refer to an earlier call either.
        const InductorWidebandState none{0.0, 0.0, 0.0};
        std::memcpy(state, &none, sizeof none);
        reportMissingValue(component, m.message, keysOf(m), keysOf(m)[choice.row]);
        return;
    }
    const InductorWidebandValues &v = choice.values;
    const double rf = frequency < 0.0 ? 0.0 : v.rs * std::sqrt(frequency);
    const InductorWidebandState s{v.r2, v.r1, rf};
    std::memcpy(state, &s, sizeof s);

    const HostNetlistOps *ops = net->ops;
    ops->addCapacitor(net, nodes[2], nodes[3], v.c, 0);
    ops->addResistor(net, nodes[3], nodes[1], v.r2, 0.0);
    ops->addResistor(net, nodes[0], nodes[2], v.r1, 0.0);
    ops->addInductor(net, nodes[2], nodes[1], nodes[4], v.l, 0);
    // An entry on the diagonal of the inductor's branch variable puts the loss in series with it
    // and needs no extra node.
    ops->addEntry(net, nodes[4], nodes[4], rf, 0.0);
}

void inductorWidebandCalcNoise(const InductorWidebandMember &, void *component,
                               const int32_t *nodes, const PropertyValue *properties, void *state,
                               HostNetlist *net)
{
    InductorWidebandState s{0.0, 0.0, 0.0};
    std::memcpy(&s, state, sizeof s);
    // Written as negated comparisons so that NaN is rejected along with zero and negative values,
    // before the divisions below.
    if (!(s.r1 > 0.0) || !(s.r2 > 0.0)) {
        dllPrintError(component, kNoiseBeforeModel);
        return;
    }
    const double kelvin = dllGetNumber(component, &properties[kInductorWidebandTempProperty]) + kZeroCelsius;
    // An unreadable text or a temperature below absolute zero would enter
    // NaN or negative noise powers.
    if (!std::isfinite(kelvin) || kelvin < 0.0) {
        char message[PLUGIN_MESSAGE_SIZE];
        std::snprintf(message, sizeof message, kBadTemperature,
                      propertyText(properties, kInductorWidebandTempProperty));
        dllPrintError(component, message);
        return;
    }
    // The host takes noise as 4*T without Boltzmann's constant: 25 degrees give 4 * 298.15 =
    // 1192.6.
    const double v = 4.0 * kelvin;
    const HostNetlistOps *ops = net->ops;
    ops->addNoiseCurrent(net, nodes[0], nodes[2], v / s.r1, 0.0);
    ops->addNoiseCurrent(net, nodes[3], nodes[1], v / s.r2, 0.0);
    // The series loss is a voltage noise on the inductor's branch variable; a
    // current source from node 4 to itself would cancel in the host.
    ops->addNoiseEntry(net, nodes[4], nodes[4], v * s.rf, 0.0);
}

} // namespace plugin
