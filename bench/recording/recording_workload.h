#pragma once
// The recording engine's benchmark runs, shared by the Google Benchmark program (Linux)
// and the plain timing program of the Windows tree (run under Wine). Each run is a
// whole recording through the engine's threads and ring from a device that delivers a
// synthetic T2 stream; every figure counts records actually delivered and written.

#include <cstdint>
#include <string>

namespace recbench {

constexpr double kTopRate = 85e6;  // records per second of the instrument

// Folders: TMPDIR or the platform's temporary folder for (a); TS770_BENCH_FAST_DIR
// (default: a memory file system) for the paced runs, whose 340 MB/s many disks lack.
std::string BenchFolder();
std::string FastFolder();
// The size of (a) in MiB: TS770_BENCH_WRITE_MIB, default 6144 (past the dirty-page
// limit of most machines); the rounds: TS770_BENCH_WRITE_ROUNDS, default 2.
int64_t WriteMiB();
int WriteRounds();

// Platform parts, defined by each program.
double ProcessCpuSeconds();
// Puts what earlier runs left in the file system's caches on the disk, so that a run
// does not pay for its predecessor.
void SettleDisk();

// (a) The recorder's writing path against a plain sequential fwrite of the same
// number of bytes (header-sized prefix and the same 4 MiB blocks) to the same folder,
// fflush and the flush to the disk included. The two alternate as ABBA (recording
// first in even rounds, plain first in odd ones), the disk settled before each, so
// neither gets the better page-cache state or run order.
struct WriteComparison {
    int rounds = 0;
    double plainSeconds = 0;   // summed over rounds
    double recordSeconds = 0;  // summed over rounds
    double bestPlain = 0;
    double bestRecord = 0;
    double plainCpu = 0;  // process CPU seconds, summed
    double recordCpu = 0;
    double writeSeconds = 0;  // the writing thread's time inside the sink, summed
    bool failed = false;
    std::string error;
    double Overhead() const { return plainSeconds > 0 ? recordSeconds / plainSeconds - 1 : 0; }
    double BestOverhead() const { return bestPlain > 0 ? bestRecord / bestPlain - 1 : 0; }
};
WriteComparison CompareWithPlainWrite(const std::string& folder, int64_t mib, int rounds);

// (b) A device that delivers 85 M records/s for seconds into a file in folder.
struct PacedResult {
    int engineError = 0;
    uint64_t records = 0;
    double seconds = 0;
    int fewestFreeBlocks = 0;
    double feedShare = 0;        // (c): the feed's time / the acquisition time
    double shareCorrelated = 0;  // (c): records correlated / records recorded
    double countedShare = 0;     // (c): start photons counted / those that could have been
    double startPhotonsPerSecond = 0;  // (c): start photons counted per second recorded
};
PacedResult PacedToFile(const std::string& folder, double seconds);
// (b) The unpaced device into a sink that keeps nothing: the engine's own ceiling in
// records per second (as a ratio to 85 M).
double NullSinkCeiling(const std::string& folder, uint64_t records);
// (c) (b) with the correlator feed on (T2, 8 points per octave, the program's steps of
// about 25 ns), the device playing Poisson light at 85 M records/s (poisson_cycle.h).
PacedResult PacedCorrelating(const std::string& folder, double seconds);

}  // namespace recbench
