#pragma once
// The few operating-system services of the library frame. Implemented once per
// platform (os_posix.cpp, os_win.cpp); everything else in the library is portable.

#include <cstddef>
#include <ctime>

struct TransportTable;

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

// Called by every open before the transport is used: the platform's chance to take the
// table over. The Windows builds bind the Wine host module here when they run under
// Wine (once per process); the Linux build has nothing to do.
void OsPrepareTransport(TransportTable* table);

// Whether the driver version reported by the transport is one the library works with.
// The Windows builds insist on driver major 1 unless the Wine host module serves the
// table (`hostFlag`); libusb has no driver, so the Linux build accepts any.
bool OsDriverVersionAccepted(int version, int hostFlag);

// Calendar time of `t` in the local time zone / in UTC (the thread-safe forms of each
// system). False when the system cannot convert it; `out` is then undefined.
bool OsLocalTime(std::time_t t, std::tm* out);
bool OsUtcTime(std::time_t t, std::tm* out);
