// The recording's system hooks on Windows.
#include <windows.h>

#include "recorder_platform.h"

namespace {

class WindowsRecorderPlatform : public RecorderPlatform {
  public:
    void RaiseThreadPriority(RecorderThread thread) override {
        // Only the measuring thread gets TIME_CRITICAL; every other value gets HIGHEST. The call's
        // result is not checked.
        SetThreadPriority(GetCurrentThread(), thread == RecorderThread::kMeasuring
                                                  ? THREAD_PRIORITY_TIME_CRITICAL
                                                  : THREAD_PRIORITY_HIGHEST);
    }
    void SetExecutionState(uint32_t flags) override {
        SetThreadExecutionState(static_cast<EXECUTION_STATE>(flags));
    }
    void* AllocatePages(size_t bytes) override {
        // Reserves and commits in one call; VirtualAlloc's null on failure is the null the
        // interface promises.
        return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    // MEM_RELEASE requires a size of 0, so the byte count goes unused.
    void FreePages(void* memory, size_t) override { VirtualFree(memory, 0, MEM_RELEASE); }
};

}  // namespace

RecorderPlatform& SystemRecorderPlatform() {
    static WindowsRecorderPlatform platform;
    return platform;
}
