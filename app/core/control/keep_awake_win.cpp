// Keep-awake request of the Windows build.
#include <windows.h>

#include "control_host.h"

void PlatformSetExecutionState(uint32_t flags) {
    SetThreadExecutionState(static_cast<EXECUTION_STATE>(flags));
}
