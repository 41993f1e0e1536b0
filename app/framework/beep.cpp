/*
 * Sends each beep to the hook tests set atomically, or else to MessageBeep.
 */
#include "beep.h"

#include <atomic>

namespace {
std::atomic<void (*)(UINT)> g_hook{nullptr};
}

void AfxBeep(UINT type) {
    if (void (*hook)(UINT) = g_hook.load()) {
        hook(type);
        return;
    }
    ::MessageBeep(type);
}

void AfxSetBeepHook(void (*hook)(UINT)) {
    g_hook.store(hook);
}
