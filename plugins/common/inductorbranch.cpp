/*
 * Turns a requested inductance into a table row and enters that row's elements, and later their
 * noise, into the host's netlist. The model step picks table and row, stores a reference to them
 * in the host-owned state block and then adds the elements. The noise step does no lookup of its
 * own but decodes that reference, so it has to follow a model step on the same state, and both
 * must map cells to node indices in the same way.
 */
#include "inductorbranch.h"

#include <cstring>

namespace plugin {

namespace {

void writeState(const InductorBranchMember &m, void *state, intptr_t rowRef, int width)
{
    // A single-table member has a state block of one word, so copying the whole struct there would
    // write past its end.
    if (m.variantProperty >= 0) {
        const InductorBranchState s{width, rowRef};
        std::memcpy(state, &s, sizeof s);
    } else {
        std::memcpy(state, &rowRef, sizeof rowRef);
    }
}

// Decodes the state block; false when it names no row of this member.
bool decodeState(const InductorBranchMember &m, const void *state, int &table, int &row)
{
    InductorBranchState s{0, 0};
    if (m.variantProperty >= 0)
        std::memcpy(&s, state, sizeof s);
    else
        std::memcpy(&s.rowRef, state, sizeof s.rowRef);
    return decodeRow(s.rowRef, s.width, m.variantProperty >= 0, m.tables, m.tableCount, table, row);
}

} // namespace

char typeChar(const char *type, int index)
{
    if (!type)
        return '\0';
    // Stepping from the start keeps the read inside the text: for "AB" and index 5 the walk stops
    // at the NUL in position 2. The index must not be negative.
    for (int i = 0; i < index; ++i)
        if (type[i] == '\0')
            return '\0';
    return type[index];
}

InductorBranchChoice inductorBranchChoose(const InductorBranchMember &m, double l,
                                          const PropertyValue *properties)
{
    int table = 0;
    if (m.chooseTable) {
        table = m.chooseTable(propertyText(properties, m.variantProperty));
        // A chooser result outside the table list, negative or too large, selects the last table.
        if (table < 0 || table >= m.tableCount)
            table = m.tableCount - 1;
    }
    const InductorBranchTable &t = m.tables[table];
    const SearchResult s = binarySearch(keysOf(t), 0, t.rows - 1, l, 0.0, m.tolerance);
    return {table, s.row, s.found};
}

void inductorBranchCalcModel(const InductorBranchMember &m, void *component, const int32_t *nodes,
                             const PropertyValue *properties, void *state, HostNetlist *net)
{
    // Property 0 is in henries and the keys are in nanohenries, so 4.7e-9 becomes 4.7.
    const double l = dllGetNumber(component, &properties[0]) * 1e9f;
    const InductorBranchChoice choice = inductorBranchChoose(m, l, properties);
    const InductorBranchTable &t = m.tables[choice.table];

    if (!choice.found && modeIsError(properties, m.modeProperty)) {
        // Nothing is built, so noise must not refer to an earlier row either.
        writeState(m, state, 0, 0);
        reportMissingValue(component, m.message, keysOf(t), keysOf(t)[choice.row]);
        return;
    }
    writeState(m, state, encodeRow(choice.table, choice.row), t.width);

    const HostNetlistOps *ops = net->ops;
    const float *c0 = cellOf(t, choice.row, 0);
    ops->addResistor(net, nodes[0], nodes[1], c0[1], 0.0);
    ops->addCapacitor(net, nodes[0], nodes[1], c0[2], 0);

    // Capacitor nodes start behind the branch variables of the widest table, whichever table is in
    // use. With wmax = 5 the first is node 6, and a row that ends at i = 3 leaves branch nodes 4
    // and 5 unused.
    int nextCap = m.wmax + 1;
    int i = 1;
    for (; i < t.width; ++i) {
        const float *cell = cellOf(t, choice.row, i);
        if (cell[0] < 0.0f)
            break;
        // Without a series capacitance the inductor runs straight to the second port and takes no
        // internal node.
        const int mid = cell[2] > 0.0f ? nextCap++ : 1;
        ops->addInductor(net, nodes[0], nodes[mid], nodes[i + 1], cell[0], 0);
        ops->addEntry(net, nodes[i + 1], nodes[i + 1], cell[1], 0.0);
        if (cell[2] > 0.0f)
            ops->addCapacitor(net, nodes[mid], nodes[1], cell[2], 0);
    }
    // Unused branch variables, then unused capacitor nodes.
    enterUnitEntries(net, nodes, i + 1, m.wmax);
    enterUnitEntries(net, nodes, nextCap, m.nodeCount - 1);
}

void inductorBranchCalcNoise(const InductorBranchMember &m, void *component, const int32_t *nodes,
                             const PropertyValue *, void *state, HostNetlist *net)
{
    int table, row;
    if (!decodeState(m, state, table, row)) {
        dllPrintError(component, kNoiseBeforeModel);
        return;
    }
    const InductorBranchTable &t = m.tables[table];
    const HostNetlistOps *ops = net->ops;
    ops->addNoiseCurrent(net, nodes[0], nodes[1], kFourT300K / cellOf(t, row, 0)[1], 0.0);
    for (int i = 1; i < t.width; ++i) {
        const float *cell = cellOf(t, row, i);
        if (cell[0] < 0.0f)
            break;
        ops->addNoiseEntry(net, nodes[i + 1], nodes[i + 1], kFourT300K * cell[1], 0.0);
    }
}

} // namespace plugin
