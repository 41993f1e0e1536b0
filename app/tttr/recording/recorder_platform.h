#pragma once
// What the recording needs from the operating system: thread priorities, the
// keep-awake request and page memory for the ring, made present. The program uses the system's
// (recorder_platform_win.cpp / _posix.cpp); tests pass their own.

#include <cstddef>
#include <cstdint>

enum class RecorderThread { kMeasuring, kWriting };

class RecorderPlatform {
  public:
    virtual ~RecorderPlatform() = default;
    // Raises the calling thread: time-critical for the measuring thread, highest for
    // the writing thread, where the system allows it.
    virtual void RaiseThreadPriority(RecorderThread thread) = 0;
    // The keep-awake request of the calling thread (kKeepAwakeWhileMeasuring or
    // kExecutionContinuous of control_host.h).
    virtual void SetExecutionState(uint32_t flags) = 0;
    // Committed read-write page memory, or null; freed with FreePages.
    virtual void* AllocatePages(size_t bytes) = 0;
    virtual void FreePages(void* memory, size_t bytes) = 0;
    // Heap memory, tried when no pages can be had; null when none.
    virtual void* AllocateHeap(size_t bytes);
    virtual void FreeHeap(void* memory);
    // Makes every page of the memory present by a first write to each (the system
    // finds and clears a page at its first write, under Wine as well), so that the
    // measuring thread never pays for it while the instrument's FIFO fills. The memory
    // must hold nothing yet.
    virtual void MakePresent(void* memory, size_t bytes);
};

// The system's: priorities, keep-awake and page memory of Windows; elsewhere
// anonymous mappings and the priorities and sleep left alone.
RecorderPlatform& SystemRecorderPlatform();
