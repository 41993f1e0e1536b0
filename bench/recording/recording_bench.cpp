// The time-tagged recording engine, each figure a ratio to a reference measured in
// the same run.
//
//   BM_PlainWrite/<MiB>:     the reference of (a): one fwrite per 4 MiB of the same
//                            bytes to a file in the same folder, fflush and fsync
//                            included. The size lies beyond the dirty-page limit
//                            (TS770_BENCH_WRITE_MIB, default 6144).
//   BM_RecordToFile/<MiB>:   (a) a whole recording of the same bytes: device reads into
//                            the ring, writing thread, header patch, checksum, fsync
//                            and rename. Prints overhead = time / reference - 1
//                            (goal <= 10 %).
//                            The device holds back while 64 blocks wait, so that the
//                            disk, not the ring, sets the pace.
//   BM_PacedToFile:          (b) a device that delivers 85 M records/s for 5 s to a
//                            file: no queue overrun, the fewest free blocks. The file
//                            goes to TS770_BENCH_FAST_DIR (default /dev/shm), because
//                            340 MB/s are beyond many disks (BM_PlainWrite shows this
//                            disk's rate as disk_vs_85M).
//   BM_NullSinkCeiling:      (b) the unpaced device into a sink that keeps nothing: the
//                            engine's own ceiling as a ratio to 85 M records/s.
//   BM_PacedCorrelating:     (c) (b) with the correlator feed on (T2, 8 points per
//                            octave): no overrun, the feed's time as a share of the
//                            acquisition time, the share of records correlated.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "atomic_save.h"
#include "correlator_engine.h"
#include "histogram.h"
#include "memory_profile_store.h"
#include "recording_file.h"
#include "settings_environment.h"
#include "tttr_recorder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTopRate = 85e6;  // records per second of the instrument
constexpr size_t kBlock = kTTTRBlockRecords;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string BenchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr ? tmp : "/tmp";
}

std::string FastFolder() {
    const char* dir = std::getenv("TS770_BENCH_FAST_DIR");
    return dir != nullptr ? dir : "/dev/shm";
}

int64_t WriteMiB() {
    const char* v = std::getenv("TS770_BENCH_WRITE_MIB");
    return v != nullptr ? std::atoll(v) : 6144;
}

// A T2 stream: photons on channels 0 and 1 with rising times and overflow records.
const std::vector<uint32_t>& Pattern() {
    static const std::vector<uint32_t> pattern = [] {
        std::vector<uint32_t> p(kBlock);
        uint32_t time = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            time += 2000 + static_cast<uint32_t>(i * 7919 % 706);  // 11.8 ns on average at 5 ps
            if (time >= (1u << 25)) {
                time -= 1u << 25;
                p[i] = 0xFE000001u;  // overflow
            } else {
                p[i] = (static_cast<uint32_t>(i & 1) << 25) | time;
            }
        }
        return p;
    }();
    return pattern;
}

// A device that delivers the pattern: a fixed number of records as fast as asked, or
// at a paced rate for a duration.
class StreamDevice : public TTTRDevice {
  public:
    StreamDevice(uint64_t total, double rate, double seconds, bool holdBack = false)
        : m_total(total), m_rate(rate), m_seconds(seconds), m_holdBack(holdBack) {}
    int GetNumOfInputChannels(int* n) override {
        *n = 2;
        return 0;
    }
    int SetMarkerEdges(int, int, int, int) override { return 0; }
    int SetMarkerEnable(int, int, int, int) override { return 0; }
    int SetMarkerHoldoffTime(int) override { return 0; }
    int StartMeas(int) override {
        m_start = Clock::now();
        return 0;
    }
    int GetFlags(int* flags) override {
        *flags = 0;
        return 0;
    }
    // Like the instrument's read-out: a read waits until at least 64 KiB are due (or the
    // time is over) and takes at most one block; it never returns tiny pieces at speed.
    int ReadFiFo(unsigned int* buffer, int* nactual) override {
        uint64_t n = 0;
        for (;;) {
            const uint64_t due = Due();
            n = due > m_delivered ? due - m_delivered : 0;
            const bool last = m_rate <= 0 || Seconds(m_start) >= m_seconds;
            // While the disk is behind the transfer waits, as a filling FIFO would.
            const bool held = m_holdBack && ProcessTTTRRing().WaitingBlocks() >= 64;
            if (!held && (n >= kMinRead || last)) break;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        if (n > kBlock) n = kBlock;
        if (n > 0) std::memcpy(buffer, Pattern().data(), n * 4);
        m_delivered += n;
        *nactual = static_cast<int>(n);
        return 0;
    }
    int CTCStatus(int* over) override {
        *over = m_rate > 0 ? Seconds(m_start) >= m_seconds : m_delivered >= m_total;
        return 0;
    }
    int GetAllCountRates(int* sync, int* rates) override {
        *sync = 0;
        rates[0] = rates[1] = 42500000;
        return 0;
    }
    int GetElapsedMeasTime(double* elapsed) override {
        *elapsed = Seconds(m_start) * 1000;
        return 0;
    }
    int StopMeas() override { return 0; }

  private:
    static constexpr uint64_t kMinRead = 16384;  // 64 KiB

    uint64_t Due() const {
        if (m_rate <= 0) return m_total;
        const double t = Seconds(m_start);
        return static_cast<uint64_t>(m_rate * (t < m_seconds ? t : m_seconds));
    }

    uint64_t m_total;
    double m_rate;
    double m_seconds;
    bool m_holdBack;
    uint64_t m_delivered = 0;
    Clock::time_point m_start;
};

// The data file's sink, timed: how much of the run the writing thread spent writing.
class TimedFileSink : public RecordSink {
  public:
    explicit TimedFileSink(std::FILE** file) : m_file(file) {}
    size_t Write(const uint32_t* records, size_t count) override {
        const auto t0 = Clock::now();
        if (m_blocks > 0) {
            const double gap = std::chrono::duration<double>(t0 - m_last).count();
            if (gap > m_maxGap) m_maxGap = gap;
        }
        const size_t n = std::fwrite(records, 4, count, *m_file);
        m_last = Clock::now();
        m_seconds += Seconds(t0);
        ++m_blocks;
        return n;
    }
    double m_seconds = 0;
    double m_maxGap = 0;
    uint64_t m_blocks = 0;
    Clock::time_point m_last;

  private:
    std::FILE** m_file;
};

class NullSink : public RecordSink {
  public:
    size_t Write(const uint32_t*, size_t count) override { return count; }
};

std::unique_ptr<CHistogram> NewModel() {
    static MemoryProfileStore profile;
    static HeadlessSettingsEnvironment environment;
    ModelServices s;
    s.profile = &profile;
    s.environment = &environment;
    s.setUserLocale = false;
    auto m = std::make_unique<CHistogram>(s);
    m->ResetForNewDocument();
    CopyFixedText(m->m_hw.model, "Tessarin 770");
    m->m_hw.baseResolution = 5;
    m->m_numInputChannels = 2;
    m->m_hw.numInputChannels = 2;
    m->m_tttr.mode = 2;
    m->m_tttr.acquisitionTime = 3600000;
    return m;
}

struct RunResult {
    double seconds = 0;
    int engineError = 0;
    uint64_t records = 0;
    int mostWaiting = 0;
    double feedSeconds = 0;
    double writeSeconds = 0;
    double maxGap = 0;
    uint64_t blocks = 0;
};

// One whole recording into path (or into sink when given); the time from START to
// the threads' end.
RunResult Record(StreamDevice& device, const std::string& path, RecordSink* sink,
                 bool correlate = false) {
    auto model = NewModel();
    TTTRRunState& run = model->m_tttr;
    RunResult result;
    if (!OpenRecordingFile(run, path) || !model->WriteTTTRHeader()) {
        result.engineError = -1;
        return result;
    }
    std::atomic<int64_t> feedNs{0};
    RecorderSetup setup;
    setup.device = &device;
    TimedFileSink fileSink(&run.dataFile);
    setup.sink = sink != nullptr ? sink : &fileSink;
    SetCorrelatorFeed(correlate ? 1 : 0);
    if (correlate) {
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
    RunRecorder(run)->WaitEnded(std::chrono::hours(24));
    result.seconds = Seconds(start);
    result.engineError = run.engineError.load();
    result.records = run.recordCount.load();
    result.mostWaiting = ProcessTTTRRing().MostWaitingBlocks();
    result.feedSeconds = static_cast<double>(feedNs.load()) * 1e-9;
    result.writeSeconds = fileSink.m_seconds;
    result.blocks = fileSink.m_blocks;
    result.maxGap = fileSink.m_maxGap;
    SetCorrelatorFeed(0);
    return result;
}

double g_plainSeconds = 0;
double g_plainBytes = 0;

void BM_PlainWrite(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    const std::string path = BenchFolder() + "/ts770_bench_plain_" + std::to_string(getpid());
    const std::vector<uint32_t>& block = Pattern();
    for (auto _ : state) {
        const auto start = Clock::now();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        for (size_t done = 0; done < bytes; done += kBlock * 4) {
            std::fwrite(block.data(), 4, kBlock, f);
        }
        std::fflush(f);
        atomic_save_detail::FlushToDisk(f);
        std::fclose(f);
        g_plainSeconds = Seconds(start);
        state.SetIterationTime(g_plainSeconds);
        std::remove(path.c_str());
    }
    g_plainBytes = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["disk_vs_85M"] = g_plainBytes / g_plainSeconds / (kTopRate * 4);
}

void BM_RecordToFile(benchmark::State& state) {
    const uint64_t records = (static_cast<uint64_t>(state.range(0)) << 20) / 4;
    const std::string path = BenchFolder() + "/ts770_bench_rec_" + std::to_string(getpid());
    for (auto _ : state) {
        StreamDevice device(records, 0, 0, true);
        RunResult r = Record(device, path, nullptr);
        state.SetIterationTime(r.seconds);
        if (r.engineError != 0 || r.records != records) {
            state.SkipWithError(
                ("run failed, engine error " + std::to_string(r.engineError)).c_str());
        }
        std::remove(path.c_str());
        state.counters["overhead_vs_plain"] =
            g_plainSeconds > 0 ? r.seconds / g_plainSeconds - 1 : 0;
        state.counters["plain_s"] = g_plainSeconds;
        state.counters["record_s"] = r.seconds;
        state.counters["write_s"] = r.writeSeconds;
    }
    state.SetBytesProcessed(static_cast<int64_t>(records * 4) * state.iterations());
}

void BM_PacedToFile(benchmark::State& state) {
    const std::string path = FastFolder() + "/ts770_bench_paced_" + std::to_string(getpid());
    for (auto _ : state) {
        StreamDevice device(0, kTopRate, 5.0);
        RunResult r = Record(device, path, nullptr);
        state.SetIterationTime(r.seconds);
        std::remove(path.c_str());
        state.counters["engine_error"] = r.engineError;
        state.counters["records_per_s_vs_85M"] = static_cast<double>(r.records) / 5.0 / kTopRate;
        state.counters["most_waiting_blocks"] = r.mostWaiting;
        state.counters["write_s"] = r.writeSeconds;
        state.counters["blocks"] = static_cast<double>(r.blocks);
        state.counters["longest_write_gap_s"] = r.maxGap;
        state.counters["fewest_free_blocks"] = kTTTRRingBlocks - 1 - r.mostWaiting;
    }
}

void BM_NullSinkCeiling(benchmark::State& state) {
    const uint64_t records = uint64_t{4} << 30 >> 2;  // 4 GiB of records
    const std::string path = BenchFolder() + "/ts770_bench_null_" + std::to_string(getpid());
    for (auto _ : state) {
        StreamDevice device(records, 0, 0);
        NullSink sink;
        RunResult r = Record(device, path, &sink);
        state.SetIterationTime(r.seconds);
        std::remove(path.c_str());
        state.counters["ceiling_vs_85M"] = static_cast<double>(r.records) / r.seconds / kTopRate;
    }
}

void BM_PacedCorrelating(benchmark::State& state) {
    const std::string path = FastFolder() + "/ts770_bench_corr_" + std::to_string(getpid());
    std::vector<double> tau(kCorrOutputLength), g[4];
    for (auto& v : g) v.assign(kCorrOutputLength, 0);
    double startTime = 0, span = 0;
    int nA = 0, nB = 0;
    for (auto _ : state) {
        CorrInit(1, kCorrFormatT2, 1, 5e-12, tau.data(), g[0].data(), g[1].data(), g[2].data(),
                 g[3].data(), &startTime, &span, &nA, &nB, 8, 1, 2);
        CorrRequestReset();
        StreamDevice device(0, kTopRate, 5.0);
        RunResult r = Record(device, path, nullptr, true);
        state.SetIterationTime(r.seconds);
        CorrWaitIdle();
        CorrSetFeedNeverWaits(0);
        std::remove(path.c_str());
        uint64_t droppedRecords = 0;
        CorrGetDropped(nullptr, &droppedRecords, nullptr);
        state.counters["engine_error"] = r.engineError;
        state.counters["fewest_free_blocks"] = kTTTRRingBlocks - 1 - r.mostWaiting;
        state.counters["feed_share_of_acq_time"] = r.feedSeconds / 5.0;
        state.counters["share_correlated"] =
            r.records > 0 ? 1.0 - static_cast<double>(droppedRecords) / r.records : 0;
    }
}

}  // namespace

BENCHMARK(BM_PlainWrite)->Arg(WriteMiB())->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_RecordToFile)
    ->Arg(WriteMiB())
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_PacedToFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_NullSinkCeiling)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PacedCorrelating)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
