// The recording engine's figures for the Windows tree, where Google Benchmark is not
// built: the same runs as bench_recording (recording_workload.h), printed with the
// references they are ratios of. Run it under Wine by hand:
//   scripts/wine-run.sh build/mingw/bench/recording/recording_bench_wine.exe
// (a) writes to TS770_BENCH_DIR (default %TEMP%), (b) and (c) to TS770_BENCH_FAST_DIR
// (default Z:\dev\shm, a memory file system under Wine).

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "recording_workload.h"

namespace recbench {

double ProcessCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime) *
               1e-7;
    };
    return seconds(kernel) + seconds(user);
}

// Windows offers no unprivileged flush of a whole volume; each run flushes its own file.
void SettleDisk() {}

}  // namespace recbench

namespace {

using namespace recbench;

constexpr double kPacedSeconds = 5.0;

int PrintWriteComparison() {
    const int64_t mib = WriteMiB();
    const WriteComparison c = CompareWithPlainWrite(BenchFolder(), mib, WriteRounds());
    if (c.failed) {
        std::printf("(a) %s\n", c.error.c_str());
        return 1;
    }
    const double bytes = static_cast<double>(mib) * 1048576.0 * c.rounds;
    std::printf("(a) %lld MiB to %s, %d rounds ABBA\n", static_cast<long long>(mib),
                BenchFolder().c_str(), c.rounds);
    std::printf("    plain fwrite (reference): %.2f s per run, %.0f MB/s, disk_vs_85M %.3f\n",
                c.plainSeconds / c.rounds, bytes / c.plainSeconds / 1e6,
                bytes / c.plainSeconds / (kTopRate * 4));
    std::printf(
        "    recording:                %.2f s per run (writing thread in the sink %.2f s)\n",
        c.recordSeconds / c.rounds, c.writeSeconds / c.rounds);
    std::printf("    overhead_vs_plain %+.1f %%, best vs best %+.1f %% (goal <= 10 %%)\n",
                c.Overhead() * 100, c.BestOverhead() * 100);
    std::printf("    CPU: plain %.2f s, recording %.2f s per run\n", c.plainCpu / c.rounds,
                c.recordCpu / c.rounds);
    return 0;
}

int PrintPaced(const char* label, const PacedResult& r, bool correlating) {
    std::printf(
        "%s engine_error %d (0: no overrun), records/s vs 85M %.3f, "
        "fewest_free_blocks %d\n",
        label, r.engineError, static_cast<double>(r.records) / kPacedSeconds / kTopRate,
        r.fewestFreeBlocks);
    if (correlating) {
        std::printf("    feed_share_of_acq_time %.3f, share_correlated %.3f (Poisson light), "
                    "start photons counted: share %.3f, %.1f M/s\n",
                    r.feedShare, r.shareCorrelated, r.countedShare,
                    r.startPhotonsPerSecond / 1e6);
    }
    return r.engineError == 0 ? 0 : 1;
}

}  // namespace

// Arguments: the parts to run, "a", "b" and/or "c"; none: all three.
int main(int argc, char** argv) {
    auto wanted = [argc, argv](const char* part) {
        if (argc < 2) return true;
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], part) == 0) return true;
        }
        return false;
    };
    int failures = 0;
    if (wanted("a")) failures += PrintWriteComparison();
    if (wanted("b")) {
        std::printf("(b) paced 85 M records/s for %.0f s to %s\n", kPacedSeconds,
                    FastFolder().c_str());
        failures += PrintPaced("   ", PacedToFile(FastFolder(), kPacedSeconds), false);
        const double ceiling = NullSinkCeiling(BenchFolder(), uint64_t{1} << 30);
        std::printf("(b) null-sink ceiling %.0f M records/s, ceiling_vs_85M %.2f\n", ceiling / 1e6,
                    ceiling / kTopRate);
    }
    if (wanted("c")) {
        std::printf("(c) paced 85 M records/s, correlator feed on (8 points/octave)\n");
        failures += PrintPaced("   ", PacedCorrelating(FastFolder(), kPacedSeconds), true);
    }
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
