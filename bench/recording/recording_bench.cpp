// The time-tagged recording engine, each figure a ratio to a reference measured in
// the same run (the runs themselves are in recording_workload.cpp; the Windows tree
// prints the same figures with recording_bench_wine.cpp):
//
//   BM_WriteVsPlain/<MiB>:   (a) a whole recording (device reads into the ring, writing
//                            thread, header patch, checksum, flush to the disk, rename)
//                            against a plain sequential fwrite of as many bytes to the
//                            same folder, flush to the disk included. The size lies
//                            beyond the dirty-page limit (TS770_BENCH_WRITE_MIB,
//                            default 6144; folder TS770_BENCH_DIR or TMPDIR). The two
//                            alternate ABBA over TS770_BENCH_WRITE_ROUNDS rounds
//                            (default 2), the disk synced before each. Prints
//                            overhead = recording / plain - 1 over all rounds and of
//                            the best of each (goal <= 10 %), and both CPU times.
//                            The device holds back while 64 blocks wait, so that the
//                            disk, not the ring, sets the pace. Each run's lines on
//                            stderr show the spread: where fresh memory is dear (virtual
//                            machines), a write that follows the removal of a large
//                            file reuses its pages and runs several times faster, so
//                            only the alternation makes the two comparable.
//   BM_PacedToFile:          (b) a device that delivers 85 M records/s for 5 s to a
//                            file: no queue overrun, the fewest free blocks. The file
//                            goes to TS770_BENCH_FAST_DIR (default /dev/shm), because
//                            340 MB/s are beyond many disks (disk_vs_85M of (a) shows
//                            this disk's rate).
//   BM_NullSinkCeiling:      (b) the unpaced device into a sink that keeps nothing: the
//                            engine's own ceiling as a ratio to 85 M records/s.
//   BM_PacedCorrelating:     (c) (b) with the correlator feed on (T2, 8 points per
//                            octave, steps of about 25 ns as the program's): no
//                            overrun, the feed's time as a share of the acquisition
//                            time, the share of records correlated, and of the start
//                            photons the share counted and their rate. The device plays
//                            Poisson light on both inputs.
//
//   build/native/bench/recording/bench_recording

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include "bench_load.h"
#include "recording_workload.h"

namespace recbench {

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void SettleDisk() {
    sync();
}

}  // namespace recbench

namespace {

using namespace recbench;

constexpr double kPacedSeconds = 5.0;

void BM_WriteVsPlain(benchmark::State& state) {
    for (auto _ : state) {
        const WriteComparison c =
            CompareWithPlainWrite(BenchFolder(), state.range(0), WriteRounds());
        if (c.failed) {
            state.SkipWithError(c.error.c_str());
            return;
        }
        state.SetIterationTime(c.recordSeconds / c.rounds);
        const double bytes = static_cast<double>(state.range(0)) * 1048576.0;
        state.counters["overhead_vs_plain"] = c.Overhead();
        state.counters["overhead_best_vs_best"] = c.BestOverhead();
        state.counters["plain_s"] = c.plainSeconds / c.rounds;
        state.counters["record_s"] = c.recordSeconds / c.rounds;
        state.counters["write_s"] = c.writeSeconds / c.rounds;
        state.counters["plain_cpu_s"] = c.plainCpu / c.rounds;
        state.counters["record_cpu_s"] = c.recordCpu / c.rounds;
        state.counters["disk_vs_85M"] = bytes * c.rounds / c.plainSeconds / (kTopRate * 4);
        state.counters["rounds"] = c.rounds;
    }
}

void BM_PacedToFile(benchmark::State& state) {
    for (auto _ : state) {
        const PacedResult r = PacedToFile(FastFolder(), kPacedSeconds);
        state.SetIterationTime(r.seconds);
        state.counters["engine_error"] = r.engineError;
        state.counters["records_per_s_vs_85M"] =
            static_cast<double>(r.records) / kPacedSeconds / kTopRate;
        state.counters["fewest_free_blocks"] = r.fewestFreeBlocks;
        state.counters["load_1min"] = LoadAverage1();
    }
}

void BM_NullSinkCeiling(benchmark::State& state) {
    const uint64_t records = uint64_t{4} << 30 >> 2;  // 4 GiB of records
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double rate = NullSinkCeiling(BenchFolder(), records);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (rate <= 0) state.SkipWithError("run failed");
        state.counters["ceiling_vs_85M"] = rate / kTopRate;
    }
}

void BM_PacedCorrelating(benchmark::State& state) {
    for (auto _ : state) {
        const PacedResult r = PacedCorrelating(FastFolder(), kPacedSeconds);
        state.SetIterationTime(r.seconds);
        state.counters["engine_error"] = r.engineError;
        state.counters["fewest_free_blocks"] = r.fewestFreeBlocks;
        state.counters["feed_share_of_acq_time"] = r.feedShare;
        state.counters["share_correlated"] = r.shareCorrelated;
        state.counters["start_photons_counted_share"] = r.countedShare;
        state.counters["start_photons_counted_per_s"] = r.startPhotonsPerSecond;
        state.counters["load_1min"] = LoadAverage1();
    }
}

}  // namespace

BENCHMARK(BM_WriteVsPlain)
    ->Arg(WriteMiB())
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_PacedToFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_NullSinkCeiling)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PacedCorrelating)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
