// The recording's system hooks on POSIX systems: the ring is an anonymous mapping
// (its pages are only taken as the run fills them); thread priorities and the
// computer's sleep are left to the system.
#include <sys/mman.h>

#include "recorder_platform.h"

namespace {

class PosixRecorderPlatform : public RecorderPlatform {
  public:
    void RaiseThreadPriority(RecorderThread) override {}
    void SetExecutionState(uint32_t) override {}
    void* AllocatePages(size_t bytes) override {
        void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        return memory == MAP_FAILED ? nullptr : memory;
    }
    void FreePages(void* memory, size_t bytes) override { munmap(memory, bytes); }
};

}  // namespace

RecorderPlatform& SystemRecorderPlatform() {
    static PosixRecorderPlatform platform;
    return platform;
}
