#pragma once
// The few operating-system services of the library frame. Implemented once per
// platform (os_posix.cpp, os_win.cpp); everything else in the library is portable.

#include <cstddef>

// Monotonic time in milliseconds. Linux: CLOCK_MONOTONIC. Windows: the high-resolution
// counter, whose frequency is read once per process; 0 when it cannot be read.
double GetMonotonicMs();

// True when `bytes` bytes at `ptr` may be written. Windows builds probe the memory
// (IsBadWritePtr); the Linux build refuses only null.
bool IsOutputWritable(const void* ptr, size_t bytes);

// The operating system's sleep: milliseconds, 0 = give up the rest of the time slice
// (Windows Sleep(0), Linux usleep(0)). The library sleeps through LibrarySleepMs
// (library_hooks.h), which tests can replace; only that default calls this.
void OsSleepMs(int milliseconds);
