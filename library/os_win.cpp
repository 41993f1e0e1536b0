// Windows services of the library frame.
#include <windows.h>

#include <cstdint>
#include <mutex>

#include "os.h"
#include "wine_binding.h"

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

void OsPrepareTransport(TransportTable* table) {
    BindWineTransport(table);
}

bool OsDriverVersionAccepted(int version, int hostFlag) {
    return hostFlag != 0 || (static_cast<uint32_t>(version) & 0xFF000000u) == 0x01000000u;
}

bool OsLocalTime(std::time_t t, std::tm* out) {
    return localtime_s(out, &t) == 0;
}

bool OsUtcTime(std::time_t t, std::tm* out) {
    return gmtime_s(out, &t) == 0;
}
