// UsbBulkRead streaming on the Windows back-end, as a ratio to the instrument's top rate.

#include <benchmark/benchmark.h>

#include "bench_load.h"
#include "stream_workload.h"

namespace {

// The workload is built before the timed loop, so opening the device and starting the bulk reads
// stay out of the figure.
void BM_WindowsBackendStreamRead(benchmark::State& state) {
    streambench::StreamWorkload workload;
    if (!workload.Ok()) {
        state.SkipWithError("the stream did not start");
        return;
    }
    double records = 0;
    for (auto _ : state) {
        const long n = workload.ReadOnce();
        // ReadOnce gives -1 when BulkRead returns a negative count; the run then ends with an
        // error instead of a rate.
        if (n < 0) {
            state.SkipWithError("a stream read failed");
            return;
        }
        records += static_cast<double>(n);
    }
    state.counters["records_per_s"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
    // kIsRate divides by elapsed time, so this reads 1 when reads keep pace with 85 million
    // records per second.
    state.counters["ratio_to_85M_records_per_s"] =
        benchmark::Counter(records / streambench::kInstrumentTopRate, benchmark::Counter::kIsRate);
    state.SetLabel("reference: 85,000,000 records/s; load " + LoadAverageLine());
}
BENCHMARK(BM_WindowsBackendStreamRead)->Unit(benchmark::kMillisecond);

}  // namespace
