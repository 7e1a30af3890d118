// libFuzzer target: any definition text must parse, mesh and (when small) solve
// without a crash, a hang or an out-of-range access.
#include <cstddef>
#include <cstdint>

#include "arbitraryline.h"
#include "headlessrowview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static HeadlessRowView view;
    static ArbitraryLine line(&view);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    line.parseDefinition(text, true);
    if (!line.parseDefinition(text, false).isEmpty())
        return 0;
    line.buildMesh();
    if (line.calculationError.isEmpty() && line.solver.unknownCount <= 200)
        line.solve();
    return 0;
}
