/*
 * Turns a capacitance and an optional rated-voltage text into an equivalent circuit stamped into
 * the host's netlist, and later adds the thermal noise of that circuit's resistors. The model pass
 * chooses a table row, records it in the instance state and stamps the elements. The noise pass
 * does no lookup of its own: it decodes the recorded row, so it has to run after a model pass that
 * built something. Both passes must number nodes identically, which is why they share the section
 * node helper.
 */
#include "capacitorladder.h"

#include <cmath>
#include <cstring>

namespace plugin {

namespace {

// Node pair of section cell i: a = i + 1, b = the next chain node, or port 2
// for the last section.
void sectionNodes(const CapacitorLadderTable &t, int row, int i, int &a, int &b)
{
    a = i + 1;
    // The width test must come first: for the last cell, i + 1 would already address the next row.
    b = (i == t.width - 1 || cellOf(t, row, i + 1)[0] < 0.0f) ? 1 : i + 2;
}

// Decodes the state block; false when it names no row of this member.
bool decodeState(const CapacitorLadderMember &m, const void *state, int &table, int &row)
{
    // Zeroed first because members without a variant copy only the row reference; their width
    // stays 0 and goes unchecked.
    CapacitorLadderState s{};
    std::memcpy(&s, state, std::size_t(capacitorLadderStateSize(m)));
    return decodeRow(s.rowRef, s.width, m.variantProperty >= 0, m.tables, m.tableCount, table, row);
}

void writeState(const CapacitorLadderMember &m, void *state, intptr_t rowRef, int width)
{
    CapacitorLadderState s{rowRef, width};
    // Copies one word for members without a variant, so the row reference has to remain the first
    // field.
    std::memcpy(state, &s, std::size_t(capacitorLadderStateSize(m)));
}

} // namespace

CapacitorLadderChoice capacitorLadderChoose(const CapacitorLadderMember &m, double c,
                                            const PropertyValue *properties)
{
    int table = 0;
    if (m.variantProperty >= 0) {
        const char *options[8];
        const int n = m.tableCount < 8 ? m.tableCount : 8;
        for (int i = 0; i < n; ++i)
            options[i] = m.tables[i].voltage ? m.tables[i].voltage : "";
        table = chooseVariant(properties[m.variantProperty].value, options, n);
        if (table < 0)
            return {-1, 0, false};
    }
    const CapacitorLadderTable &t = m.tables[table];
    const KeyColumn keys = keysOf(t);
    const int last = t.rows - 1;

    if (m.lookup == CapacitorLadderLookup::Binary) {
        const SearchResult s = binarySearch(keys, 0, last, c, 1e-5, 0.0);
        return {table, s.row, s.found};
    }

    // Only a candidate: the relative check below decides whether it matches. At 10 pF the margin
    // is 4e-17 F, so 10.02 pF is reported as missing.
    int row;
    // The limit is 10.05 pF, so 10 pF still uses the 0.1 pF steps despite rounding.
    if (c < kDirectLimit) {
        row = directIndex(c, 1e13, m.firstStep, last);
    } else if (m.lookup == CapacitorLadderLookup::DirectBoth) {
        row = directIndex(c, 1e12, -88.5, last);
    } else {
        // NaN lands here too: the search then ends on the last row, not found.
        row = binarySearch(keys, m.binaryFirst, last, c, 1e-5, 0.0).row;
    }
    // An infinite value would pass the relative test; it is never a catalogue value.
    const bool exists = std::isfinite(c) && std::fabs(c - keys[row]) <= std::fabs(c) * 4e-6;
    return {table, row, exists};
}

void capacitorLadderCalcModel(const CapacitorLadderMember &m, void *component, const int32_t *nodes,
                              const PropertyValue *properties, void *state, HostNetlist *net)
{
    const double c = dllGetNumber(component, &properties[0]);
    const CapacitorLadderChoice choice = capacitorLadderChoose(m, c, properties);
    if (choice.table < 0) {
        writeState(m, state, 0, 0);
        // Lowest voltage first, as the property's description lists them.
        const char *options[8];
        const int n = m.tableCount < 8 ? m.tableCount : 8;
        for (int i = 0; i < n; ++i)
            options[n - 1 - i] = m.tables[i].voltage ? m.tables[i].voltage : "";
        reportUnknownOption(component, "max", properties[m.variantProperty].value, options, n);
        return;
    }
    const CapacitorLadderTable &t = m.tables[choice.table];

    // In the other modes a missing value falls through, and the candidate row is built in its
    // place.
    if (!choice.exists && modeIsError(properties, m.modeProperty)) {
        // Nothing is built, so noise must not refer to an earlier row either.
        writeState(m, state, 0, 0);
        reportMissingValue(component, m.message, keysOf(t), keysOf(t)[choice.row]);
        return;
    }
    // Table 1, row 5 is stored as 4096 + 5 + 1 = 4102.
    writeState(m, state, encodeRow(choice.table, choice.row), t.width);

    const HostNetlistOps *ops = net->ops;
    const int wmax = m.wmax;
    const float *c0 = cellOf(t, choice.row, 0);
    const float *c1 = cellOf(t, choice.row, 1);

    ops->addCapacitor(net, nodes[0], nodes[2], c0[1], 0);
    ops->addResistor(net, nodes[0], nodes[2], c0[2], 0.0);
    ops->addInductor(net, nodes[2], nodes[3], nodes[wmax + 1], c1[2], 0);
    // Rs sits on the diagonal of the Ls branch variable, which puts it in series without an extra
    // node.
    ops->addEntry(net, nodes[wmax + 1], nodes[wmax + 1], c1[1], 0.0);

    // With wmax = 5, chain nodes are 2 to 5, Ls uses 6 and section inductors start at 7.
    int nextBranch = wmax + 2;
    int nextChain = 4; // nodes 2 and 3 always carry Ls
    for (int i = 2; i < t.width; ++i) {
        const float *cell = cellOf(t, choice.row, i);
        if (cell[0] < 0.0f)
            break;
        int a, b;
        sectionNodes(t, choice.row, i, a, b);
        if (cell[0] > 0.0f)
            ops->addCapacitor(net, nodes[a], nodes[b], cell[0], 0);
        if (cell[1] > 0.0f)
            ops->addResistor(net, nodes[a], nodes[b], cell[1], 0.0);
        // Only sections with an inductor consume a branch variable, so the leftover ones are
        // contiguous at the end.
        if (cell[2] > 0.0f)
            ops->addInductor(net, nodes[a], nodes[b], nodes[nextBranch++], cell[2], 0);
        // If the row ends after section 2, a is 3 and chain nodes from 4 on count as unused.
        nextChain = a + 1;
    }
    // Unused chain nodes, then unused branch variables.
    enterUnitEntries(net, nodes, nextChain, wmax);
    enterUnitEntries(net, nodes, nextBranch, m.nodeCount - 1);
}

void capacitorLadderCalcNoise(const CapacitorLadderMember &m, void *component, const int32_t *nodes,
                              const PropertyValue *, void *state, HostNetlist *net)
{
    int table, row;
    // Fails when the last model pass stored 0, for an unknown voltage or a rejected value.
    if (!decodeState(m, state, table, row)) {
        dllPrintError(component, kNoiseBeforeModel);
        return;
    }
    const CapacitorLadderTable &t = m.tables[table];
    const HostNetlistOps *ops = net->ops;
    const float *c0 = cellOf(t, row, 0);
    const float *c1 = cellOf(t, row, 1);
    const int ls = m.wmax + 1;

    ops->addNoiseCurrent(net, nodes[0], nodes[2], kFourT300K / c0[2], 0.0);
    // Rs belongs to a branch equation, so its noise scales with R, not 1/R: 0.5 ohm gives 600.
    ops->addNoiseEntry(net, nodes[ls], nodes[ls], kFourT300K * c1[1], 0.0);
    for (int i = 2; i < t.width; ++i) {
        const float *cell = cellOf(t, row, i);
        if (cell[0] < 0.0f)
            break;
        // Zero means the section has no resistor; the test also keeps the division below defined.
        if (cell[1] > 0.0f) {
            int a, b;
            sectionNodes(t, row, i, a, b);
            ops->addNoiseCurrent(net, nodes[a], nodes[b], kFourT300K / cell[1], 0.0);
        }
    }
}

} // namespace plugin
