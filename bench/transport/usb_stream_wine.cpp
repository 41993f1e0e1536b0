// The stream-read benchmark for the Windows tree, where Google Benchmark is not built:
// reads for about two seconds and prints the rate and its ratio to the reference.
// Run it under Wine by hand: scripts/wine-run.sh
// <build>/bench/windows_backend_stream_bench_wine.exe

#include <chrono>
#include <cstdio>

#include "stream_workload.h"

int main() {
    streambench::StreamWorkload workload;
    if (!workload.Ok()) {
        std::fprintf(stderr, "the stream did not start\n");
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    double records = 0;
    double seconds = 0;
    while (seconds < 2.0) {
        const long n = workload.ReadOnce();
        if (n < 0) {
            std::fprintf(stderr, "a stream read failed\n");
            return 1;
        }
        records += static_cast<double>(n);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double rate = records / seconds;
    std::printf("UsbBulkRead streaming: %.0f records/s, %.2f x the reference of %.0f records/s\n",
                rate, rate / streambench::kInstrumentTopRate, streambench::kInstrumentTopRate);
    return 0;
}
