// Tables of float cells shared by the capacitor ladder and the Murata
// inductor branch model: cell access, the key column, the row reference kept
// in the instance state block, the noise constant of both families and the
// unit entries on unused nodes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lookup.h"
#include "plugin.h"

namespace plugin {

// 4 * T with T = 300 K: the noise constant of the Murata models.
constexpr double kFourT300K = 1200.0;

// A row reference in the state block is table * kRowsPerTable + row + 1;
// 0 means "no model built". No member table has this many rows.
constexpr intptr_t kRowsPerTable = 4096;

// Cells are three floats (a, b, c); a row of table T holds T.width cells.
template <typename Table>
const float *cellOf(const Table &t, int row, int cell)
{
    return t.cells + (std::ptrdiff_t(row) * t.width + cell) * 3;
}

// The search key is the a value of cell 0.
template <typename Table>
KeyColumn keysOf(const Table &t)
{
    return KeyColumn(t.cells, std::ptrdiff_t(t.width) * 3, t.rows);
}

inline intptr_t encodeRow(int table, int row)
{
    return intptr_t(table) * kRowsPerTable + row + 1;
}

// Table and row of a reference; false when it names no row of the tables.
// `width` is checked against the table's when `checkWidth` is set (the
// variant members store it beside the reference).
template <typename Table>
bool decodeRow(intptr_t ref, intptr_t width, bool checkWidth, const Table *tables, int tableCount,
               int &table, int &row)
{
    if (ref <= 0)
        return false;
    const intptr_t t = (ref - 1) / kRowsPerTable;
    const intptr_t r = (ref - 1) % kRowsPerTable;
    if (t >= tableCount || r >= tables[t].rows)
        return false;
    if (checkWidth && width != tables[t].width)
        return false;
    table = int(t);
    row = int(r);
    return true;
}

// Unit entries on nodes[first] .. nodes[last]: nodes that the selected row
// leaves unused still belong to the instance and keep the host's system
// regular.
inline void enterUnitEntries(HostNetlist *net, const int32_t *nodes, int first, int last)
{
    for (int k = first; k <= last; ++k)
        net->ops->addEntry(net, nodes[k], nodes[k], 1.0, 0.0);
}

} // namespace plugin
