// Linux (POSIX) services of the library frame.
#include <time.h>
#include <unistd.h>

#include "os.h"

double GetMonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) * 0.000001;
}

bool IsOutputWritable(const void* ptr, size_t bytes) {
    (void)bytes;  // nothing to probe without the Windows write-probe
    return ptr != nullptr;
}

void OsSleepMs(int milliseconds) {
    usleep(milliseconds > 0 ? static_cast<useconds_t>(milliseconds) * 1000u : 0u);
}

void OsPrepareTransport(TransportTable* /*table*/) {}

bool OsDriverVersionAccepted(int /*version*/, int /*hostFlag*/) {
    return true;
}

bool OsLocalTime(std::time_t t, std::tm* out) {
    return localtime_r(&t, out) != nullptr;
}

bool OsUtcTime(std::time_t t, std::tm* out) {
    return gmtime_r(&t, out) != nullptr;
}
