// Builds without Win32 have no system sleep to hold off.
#include "control_host.h"

void PlatformSetExecutionState(uint32_t) {}
