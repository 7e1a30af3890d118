/* plugin.h must stay usable from plain C hosts: this unit only has to compile. */
#include "plugin.h"

static void addEntry(HostNetlist *self, int32_t row, int32_t column, double re, double im)
{
    (void)self; (void)row; (void)column; (void)re; (void)im;
}

static double getNumber(void *component, const PropertyValue *property)
{
    (void)component; (void)property;
    return 0.0;
}

intptr_t plugin_header_check(const CompInfo *info, DllGetNumberFunc *slot)
{
    HostNetlistOps ops = {0};
    ops.addEntry = addEntry;
    *slot = getNumber;
    return info->version + info->numPorts + (intptr_t)sizeof ops;
}
