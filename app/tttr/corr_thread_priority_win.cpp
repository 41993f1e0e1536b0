/*
 * Puts the calling thread at THREAD_PRIORITY_HIGHEST through the Windows API.
 */
#include <windows.h>

#include "corr_thread_priority.h"

void RaiseCurrentThreadPriority() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
}
