// The host slots every plug-in exports; the host writes them after loading.
#include "plugin.h"

extern "C" {
PLUGIN_EXPORT DllGetNumberFunc dllGetNumber = nullptr;
PLUGIN_EXPORT DllPrintErrorFunc dllPrintError = nullptr;
PLUGIN_EXPORT DllPrintWarningFunc dllPrintWarning = nullptr;
PLUGIN_EXPORT DllFuncWrapperFunc dllFuncWrapper = nullptr;
PLUGIN_EXPORT intptr_t GND = 0;
}
