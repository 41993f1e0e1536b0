// The recording's system hooks on POSIX systems: the ring is an anonymous mapping
// (its pages are only taken as the run fills them), aligned to and advised for huge
// pages where the system has them: the first pass through a gigabyte of small
// pages costs the writing thread several times the disk's time on some machines.
// Thread priorities and the computer's sleep are left to the system.
#include <sys/mman.h>

#include <cstdint>

#include "recorder_platform.h"

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

class PosixRecorderPlatform : public RecorderPlatform {
  public:
    void RaiseThreadPriority(RecorderThread) override {}
    void SetExecutionState(uint32_t) override {}
    void* AllocatePages(size_t bytes) override {
        const size_t mapped = bytes + kHugePage;
        void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (memory == MAP_FAILED) return nullptr;
        // Keep the huge-page-aligned stretch of bytes; give the slack back.
        const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
        const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
        const size_t head = aligned - start;
        if (head > 0) munmap(memory, head);
        if (kHugePage - head > 0) {
            munmap(reinterpret_cast<void*>(aligned + bytes), kHugePage - head);
        }
#ifdef MADV_HUGEPAGE
        madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
        return reinterpret_cast<void*>(aligned);
    }
    void FreePages(void* memory, size_t bytes) override {
        munmap(memory, bytes);
    }
};

}  // namespace

RecorderPlatform& SystemRecorderPlatform() {
    static PosixRecorderPlatform platform;
    return platform;
}
