// Windows services of the library frame.
#include <windows.h>

#include <mutex>

#include "os.h"

namespace {

std::once_flag g_frequencyOnce;
LONGLONG g_frequency = 0;  // written once under g_frequencyOnce, read-only afterwards

LONGLONG CounterFrequency() {
    // std::call_once: the first two callers may come from two threads at once.
    std::call_once(g_frequencyOnce, [] {
        LARGE_INTEGER f;
        if (QueryPerformanceFrequency(&f) && f.QuadPart > 0) g_frequency = f.QuadPart;
    });
    return g_frequency;
}

}  // namespace

double GetMonotonicMs() {
    LONGLONG freq = CounterFrequency();
    LARGE_INTEGER count;
    if (freq <= 0 || !QueryPerformanceCounter(&count)) return 0.0;
    LONGLONG seconds = count.QuadPart / freq;
    LONGLONG rest = count.QuadPart % freq;
    // rest < freq, so rest * 1e9 stays within 64 bits for any real counter frequency.
    LONGLONG nanos = rest * 1000000000LL / freq;
    return static_cast<double>(seconds) * 1000.0 + static_cast<double>(nanos) * 0.000001;
}

bool IsOutputWritable(const void* ptr, size_t bytes) {
    if (ptr == nullptr) return false;
    if (bytes == 0) return true;
    return !IsBadWritePtr(const_cast<void*>(ptr), bytes);
}

void OsSleepMs(int milliseconds) {
    Sleep(milliseconds > 0 ? static_cast<DWORD>(milliseconds) : 0);
}
