/*
 * Runs whole recordings through the engine for the benchmark programs and turns them into figures.
 * Record is the one path all runs share: it builds a T2 model, opens the data file, writes the
 * header, starts the engine's workers with a PacedTTTRDevice as the source, waits for their end
 * and reads counters back. CompareWithPlainWrite times Record against PlainWrite in alternating
 * order; PacedToFile and NullSinkCeiling change the device's pace and the sink; PacedCorrelating
 * sets up the correlator around Record. The correlator feed switch is process-wide: it is set at
 * each run's start and cleared at its end. Each run's file is deleted after it.
 */
#include "recording_workload.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "atomic_save.h"
#include "bench_model.h"
#include "corr_run_params.h"
#include "correlator_engine.h"
#include "histogram.h"
#include "measurement_files.h"
#include "memory_profile_store.h"
#include "paced_tttr_device.h"
#include "poisson_cycle.h"
#include "recording_file.h"
#include "settings_environment.h"
#include "tttr_recorder.h"

namespace recbench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kBlock = kTTTRBlockRecords;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// An unset or empty variable gives the fallback, so an empty value never leaves a folder name or
// number blank.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? v : fallback;
}

// A T2 stream: photons on channels 0 and 1 with rising times and overflow records.
const std::vector<uint32_t>& Pattern() {
    // Built once, on first use, as a function-local static; every call returns the same block of
    // kBlock records.
    static const std::vector<uint32_t> pattern = [] {
        std::vector<uint32_t> p(kBlock);
        uint32_t time = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            // The step is 2000 plus i*7919 mod 706, so it runs from 2000 to 2705 ticks: i=0 adds
            // 2000, i=1 adds 2000+153=2153.
            time += 2000 + static_cast<uint32_t>(i * 7919 % 706);  // 11.8 ns on average at 5 ps
            // The time wraps at 2^25: the excess is carried over, and this slot holds an overflow
            // record instead of a photon.
            if (time >= (1u << 25)) {
                time -= 1u << 25;
                p[i] = 0xFE000001u;  // overflow
            } else {
                // The index's lowest bit goes into bit 25, above the 25-bit time: even indices
                // land on channel 0, odd ones on channel 1.
                p[i] = (static_cast<uint32_t>(i & 1) << 25) | time;
            }
        }
        return p;
    }();
    return pattern;
}

// The run's own data-file sink, timed: how long the writing thread spent in it.
class TimedSink : public RecordSink {
  public:
    explicit TimedSink(std::FILE* file) : m_sink(file) {}
    // Forwards to FileRecordSink and adds each call's wall time to m_seconds, which Record reads
    // once the threads have ended.
    size_t Write(const uint32_t* records, size_t count) override {
        const auto t0 = Clock::now();
        const size_t n = m_sink.Write(records, count);
        m_seconds += Seconds(t0);
        return n;
    }
    double m_seconds = 0;

  private:
    FileRecordSink m_sink;
};

// What Record reads back after a run. headerBytes is the file offset after the header;
// CompareWithPlainWrite gives the plain write a prefix of that size.
struct RunResult {
    double seconds = 0;
    int engineError = 0;
    uint64_t records = 0;
    int mostWaiting = 0;
    double feedSeconds = 0;
    double writeSeconds = 0;
    long headerBytes = 0;
};

// One whole recording into path (into sink when given, else the run's file through
// the engine's own file sink); the time from START to the threads' end, file in place.
RunResult Record(PacedTTTRDevice& device, const std::string& path, RecordSink* sink,
                 bool correlate = false) {
    auto model = NewT2Model(3600000);
    TTTRRunState& run = model->m_tttr;
    RunResult result;
    // If the open or the header fails, engineError -1 marks the run failed and no workers are
    // started.
    if (!OpenRecordingFile(run, path) || !WriteTTTRHeader(*model)) {
        result.engineError = -1;
        return result;
    }
    result.headerBytes = std::ftell(run.dataFile);
    std::atomic<int64_t> feedNs{0};
    RecorderSetup setup;
    setup.device = &device;
    TimedSink fileSink(run.dataFile);
    // A sink that is passed in, such as NullSink, replaces the timed file sink, and writeSeconds
    // then stays 0.
    setup.sink = sink != nullptr ? sink : &fileSink;
    SetCorrelatorFeed(correlate ? 1 : 0);
    if (correlate) {
        // Adds up the nanoseconds the recorder's callback spends in CorrFeedRecords, using an
        // atomic counter; Record turns the total into feedSeconds.
        setup.correlate = [&feedNs](const uint32_t* records, int count) {
            const auto t0 = Clock::now();
            CorrFeedRecords(records, count);
            feedNs +=
                std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
        };
        CorrSetFeedNeverWaits(1);
    }
    const auto start = Clock::now();
    StartTTTRWorkers(run, setup);
    // Waits up to 24 hours for the workers to end; the elapsed time includes that wait.
    RunRecorder(run)->WaitEnded(std::chrono::hours(24));
    result.seconds = Seconds(start);
    result.engineError = run.engineError.load();
    result.records = run.recordCount.load();
    result.mostWaiting = ProcessTTTRRing().MostWaitingBlocks();
    result.feedSeconds = static_cast<double>(feedNs.load()) * 1e-9;
    result.writeSeconds = fileSink.m_seconds;
    SetCorrelatorFeed(0);
    return result;
}

// The reference of (a): headerBytes, then the data in 4 MiB fwrites, fflush, flush to
// the disk, close. Seconds, or a negative value when a step failed.
double PlainWrite(const std::string& path, long headerBytes, uint64_t dataBytes) {
    const std::vector<uint32_t>& block = Pattern();
    const std::vector<char> header(static_cast<size_t>(headerBytes), 0);
    const auto start = Clock::now();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return -1;
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    // done advances in whole blocks of kBlock*4 bytes, so the bytes written are dataBytes rounded
    // up to a whole block.
    for (uint64_t done = 0; ok && done < dataBytes; done += kBlock * 4) {
        ok = std::fwrite(block.data(), 4, kBlock, f) == kBlock;
    }
    // ok comes last in each && chain, so fflush, the flush to disk and fclose still run after a
    // failed write.
    ok = std::fflush(f) == 0 && atomic_save_detail::FlushToDisk(f) && ok;
    ok = std::fclose(f) == 0 && ok;
    const double seconds = Seconds(start);
    return ok ? seconds : -1;
}

int FewestFreeBlocks(int mostWaiting) {
    // Free blocks left at the worst moment: one less than the ring size minus the most blocks that
    // ever waited.
    return kTTTRRingBlocks - 1 - mostWaiting;
}

}  // namespace

std::string FastFolder() {
#ifdef _WIN32
    return EnvOr("TS770_BENCH_FAST_DIR", "Z:\\dev\\shm");
#else
    return EnvOr("TS770_BENCH_FAST_DIR", "/dev/shm");
#endif
}

std::string BenchFolder() {
#ifdef _WIN32
    // Without TS770_BENCH_DIR the code tries TEMP, then the current folder.
    return EnvOr("TS770_BENCH_DIR", EnvOr("TEMP", "."));
#else
    return EnvOr("TS770_BENCH_DIR", EnvOr("TMPDIR", "/tmp"));
#endif
}

int64_t WriteMiB() {
    // A non-numeric value gives 0 from atoll.
    return std::atoll(EnvOr("TS770_BENCH_WRITE_MIB", "6144").c_str());
}

int WriteRounds() {
    // At least one round, even for 0, a negative number or non-numeric text.
    return std::max(1, std::atoi(EnvOr("TS770_BENCH_WRITE_ROUNDS", "2").c_str()));
}

WriteComparison CompareWithPlainWrite(const std::string& folder, int64_t mib, int rounds) {
    WriteComparison c;
    // With the default of 6144 MiB, dataBytes is 6442450944, and the device must deliver
    // dataBytes/4 = 1610612736 records.
    const uint64_t dataBytes = static_cast<uint64_t>(mib) << 20;
    const std::string stem = folder + "/ts770_bench_" + std::to_string(std::rand());
    const std::string recordPath = stem + "_rec";
    const std::string plainPath = stem + "_plain";
    long headerBytes = 0;
    auto runRecording = [&] {
        SettleDisk();
        PacedTTTRDevice device(Pattern(), StreamPace::Unpaced(dataBytes / 4, true));
        const double cpu0 = ProcessCpuSeconds();
        const RunResult r = Record(device, recordPath, nullptr);
        c.recordCpu += ProcessCpuSeconds() - cpu0;
        std::remove(recordPath.c_str());
        // A run counts only if there was no engine error and exactly dataBytes/4 records arrived.
        // The file is removed before this check, so it is removed in both cases.
        if (r.engineError != 0 || r.records != dataBytes / 4) {
            c.failed = true;
            c.error = "recording failed, engine error " + std::to_string(r.engineError);
            return;
        }
        headerBytes = r.headerBytes;
        std::fprintf(stderr, "  recording %.2f s\n", r.seconds);
        c.recordSeconds += r.seconds;
        c.writeSeconds += r.writeSeconds;
        // A best time of 0 means none has been recorded yet, so the first run sets it.
        c.bestRecord = c.bestRecord > 0 ? std::min(c.bestRecord, r.seconds) : r.seconds;
    };
    auto runPlain = [&] {
        SettleDisk();
        const double cpu0 = ProcessCpuSeconds();
        // headerBytes comes from the last recording, so the plain file starts with a prefix of the
        // same size.
        const double seconds = PlainWrite(plainPath, headerBytes, dataBytes);
        c.plainCpu += ProcessCpuSeconds() - cpu0;
        std::remove(plainPath.c_str());
        if (seconds < 0) {
            c.failed = true;
            c.error = "plain write failed";
            return;
        }
        std::fprintf(stderr, "  plain     %.2f s\n", seconds);
        c.plainSeconds += seconds;
        c.bestPlain = c.bestPlain > 0 ? std::min(c.bestPlain, seconds) : seconds;
    };
    // With two rounds the order is recording, plain, plain, recording. The loop stops after the
    // first failure, and the failed round is still counted in c.rounds.
    for (int round = 0; round < rounds && !c.failed; ++round) {
        // The recording goes first in round 0: the plain write then knows its header size.
        if (round % 2 == 0) {
            runRecording();
            if (!c.failed) runPlain();
        } else {
            runPlain();
            if (!c.failed) runRecording();
        }
        ++c.rounds;
    }
    SettleDisk();
    return c;
}

PacedResult PacedToFile(const std::string& folder, double seconds) {
    const std::string path = folder + "/ts770_bench_paced_" + std::to_string(std::rand());
    PacedTTTRDevice device(Pattern(), StreamPace::Paced(kTopRate, seconds));
    const RunResult r = Record(device, path, nullptr);
    std::remove(path.c_str());
    PacedResult p;
    p.engineError = r.engineError;
    p.records = r.records;
    p.seconds = r.seconds;
    p.fewestFreeBlocks = FewestFreeBlocks(r.mostWaiting);
    return p;
}

double NullSinkCeiling(const std::string& folder, uint64_t records) {
    const std::string path = folder + "/ts770_bench_null_" + std::to_string(std::rand());
    PacedTTTRDevice device(Pattern(), StreamPace::Unpaced(records));
    NullSink sink;
    const RunResult r = Record(device, path, &sink);
    std::remove(path.c_str());
    // The ceiling is 0 after an error or a zero time. For example, 2^30 records in 4 s gives about
    // 268 M records/s, which is 3.16 times 85 M.
    return r.engineError == 0 && r.seconds > 0 ? static_cast<double>(r.records) / r.seconds : 0;
}

PacedResult PacedCorrelating(const std::string& folder, double seconds) {
    const std::string path = folder + "/ts770_bench_corr_" + std::to_string(std::rand());
    // tau and the four g vectors, each kCorrOutputLength long, are handed to CorrInit as output
    // buffers and live until the function returns.
    std::vector<double> tau(kCorrOutputLength), g[4];
    for (auto& v : g) v.assign(kCorrOutputLength, 0);
    double startTime = 0, span = 0;
    int nA = 0, nB = 0;
    // The correlator as the program runs it on this instrument: steps of about 25 ns.
    constexpr double kTagSeconds = 5e-12;
    CorrInit(1, kCorrFormatT2, ts770::CorrT2Subsampling(kTagSeconds), kTagSeconds, tau.data(),
             g[0].data(), g[1].data(), g[2].data(), g[3].data(), &startTime, &span, &nA, &nB, 8, 1,
             2);
    CorrRequestReset();
    // Light, not a looped block of evenly spaced photons: the correlator's work depends on
    // how the photons fall.
    static const std::vector<uint32_t> light = PoissonT2Cycle(kTopRate);
    PacedTTTRDevice device(light, StreamPace::Paced(kTopRate, seconds));
    const RunResult r = Record(device, path, nullptr, true);
    // The correlator is waited idle and held aborted while its counted share and nA, nB are read
    // (nA and nB are filled through the pointers given to CorrInit). Then the abort and the
    // never-wait setting from Record are cleared.
    CorrWaitIdle();
    CorrSetAbort(1);
    const double countedShare = CorrCountedShare();
    const double counted = static_cast<double>(nA) + static_cast<double>(nB);
    CorrSetAbort(0);
    CorrSetFeedNeverWaits(0);
    std::remove(path.c_str());
    uint64_t droppedRecords = 0;
    CorrGetDropped(nullptr, &droppedRecords, nullptr);
    PacedResult p;
    p.engineError = r.engineError;
    p.records = r.records;
    p.seconds = r.seconds;
    p.fewestFreeBlocks = FewestFreeBlocks(r.mostWaiting);
    // Divides by the requested seconds, not the measured ones: 0.5 s of feed time in a 5 s run
    // gives 0.1.
    p.feedShare = r.feedSeconds / seconds;
    p.shareCorrelated =
        r.records > 0 ? 1.0 - static_cast<double>(droppedRecords) / static_cast<double>(r.records)
                      : 0;
    p.countedShare = countedShare;
    p.startPhotonsPerSecond = r.seconds > 0 ? counted / r.seconds : 0;
    return p;
}

}  // namespace recbench
