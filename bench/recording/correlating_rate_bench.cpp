// The highest photon rate at which a correlating T2 recording correlates every record
// (nothing dropped), for 2, 8 and 32 points per octave and the routing masks A={1}/B={2}
// and A=B={1,2}, and how long the correlator dialog's copy of the results (between
// CorrSetAbort(1) and (0)) holds a compute pass off.
//
//   Engine/<ppo>/<masks>:    the reference: the correlator alone on the same photons as
//                            the recording at its highest rate (the cost per record
//                            depends on the density), blocks of 2^20 records fed back to
//                            back, each feed waiting for the previous pass, counting on
//                            every core as the recording does (and, second figure, on one
//                            core); records per second, wall clock.
//   Recording/<ppo>/<masks>: whole recordings (device at a paced rate, ring, writing
//                            thread into a sink that keeps nothing, the correlator feed
//                            never waiting) with the correlator counting as the program
//                            runs it (on every core), the rate searched by halving for the
//                            highest one where nothing was dropped: no block left
//                            uncorrelated and no start photon lost in a full photon ring.
//                            Printed as a ratio to 85,000,000 records/s and to the engine's
//                            own figures of the same configuration (goal >= 0.9 of the
//                            figure on every core, the cores the recording's correlator
//                            uses: the recording must not cost the correlator speed); and the feed's longest time in one call over all the
//                            trials, against a block's acquisition time at 85 M records/s
//                            (and its processor time, which leaves out preemption).
//                            A rate counts only when the correlator kept pace (it counts
//                            what still waits at the end within a tenth of the recording's
//                            time), so that the pending batches do not hide a slower one.
//   UpdateHold:              the dialog's copy of 5 x 640 results bracketed by
//                            CorrSetAbort(1)/(0) while a recording correlates at 2 M/s:
//                            mean and longest time from asking to releasing (while it
//                            lasts, passes count but write no result), and the longest
//                            wait inside CorrSetAbort(1) for a pass that was writing.
//   TopRate/<ppo>:           a recording at 85,000,000 records/s, A={1}/B={2}, correlating
//                            on every core, for each points-per-octave choice of the
//                            dialog: start photons counted per second (from the start until
//                            the counting ended), the share of start photons counted,
//                            records lost to the file (delivered but not written); and,
//                            as the load cuts the cores the run gets, the process's
//                            processor time per second of the run (cores) and the start
//                            photons counted per processor second, with the load per P.
// Photons are Poisson on inputs 1 and 2 at 5 ps tags; correlator units of 25 ns.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_load.h"
#include "bench_model.h"
#include "correlator_engine.h"
#include "histogram.h"
#include "measurement_files.h"
#include "memory_profile_store.h"
#include "paced_tttr_device.h"
#include "poisson_cycle.h"
#include "recording_file.h"
#include "settings_environment.h"
#include "tttr_recorder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTopRate = 85e6;  // records per second of the instrument
constexpr double kTagSeconds = 5e-12;
constexpr double kUnit = 25e-9;
constexpr uint64_t kPeriod = 1ull << 25;  // T2 tag wrap
constexpr size_t kFeedBlock = 1u << 20;
constexpr double kTrialSeconds = 3.0;
// A rate counts only when the correlator kept pace: after the recording it takes at most
// this share of the recording's time to count what still waits (so the pending batches
// cannot hide a correlator that is slower than the rate by more than about 10 %).
constexpr double kMostCatchUp = 0.1;
// A block's acquisition time at the instrument's full rate: what a feed may take at most.
constexpr double kBlockSeconds = kTTTRBlockRecords / kTopRate;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

double CpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
double ThreadCpuSeconds() {
    return CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

std::vector<uint32_t> PhotonCycle(double rate) {
    return recbench::PoissonT2Cycle(rate);
}

// The correlator's outputs, as the dialog registers them.
struct Outputs {
    double tau[kCorrOutputLength], g[4][kCorrOutputLength];
    double start = 0, span = 0;
    int nA = 0, nB = 0;
};
Outputs g_out;

struct Config {
    int points;
    int maskA, maskB;
    const char* name;
};
const Config kConfigs[] = {
    {2, 1, 2, "2/A1_B2"}, {8, 1, 2, "8/A1_B2"}, {32, 1, 2, "32/A1_B2"},
    {2, 3, 3, "2/AB12"},  {8, 3, 3, "8/AB12"},  {32, 3, 3, "32/AB12"},
};
constexpr int kConfigCount = 6;
double g_engineRate[kConfigCount] = {};     // one core
double g_engineAllRate[kConfigCount] = {};  // every core
double g_recordingRate[kConfigCount] = {};
double g_longestFeed[kConfigCount] = {};     // seconds, over every trial
double g_longestFeedCpu[kConfigCount] = {};  // the feed thread's processor seconds

bool SetUpCorrelator(const Config& c) {
    const int lags = CorrInit(1, kCorrFormatT2, kUnit / kTagSeconds, kTagSeconds, g_out.tau,
                              g_out.g[0], g_out.g[1], g_out.g[2], g_out.g[3], &g_out.start,
                              &g_out.span, &g_out.nA, &g_out.nB, c.points, c.maskA, c.maskB);
    CorrRequestReset();
    return lags > 0;
}

// Records per second of the correlator alone, counting on `threads` (0: every core).
double EngineRate(const Config& c, const std::vector<uint32_t>& cycle, int threads) {
    std::vector<uint32_t> block(kFeedBlock);
    CorrSetCountingThreads(threads);
    CorrSetFeedNeverWaits(0);
    if (!SetUpCorrelator(c)) return 0;
    // Blocks that continue each other: the cycle is played on from where it stopped.
    const int feeds = 24;
    size_t position = 0;
    const auto start = Clock::now();
    for (int f = 0; f < feeds; ++f) {
        for (auto& r : block) r = cycle[position++ % cycle.size()];
        CorrFeedRecords(block.data(), static_cast<int>(block.size()));
    }
    CorrWaitIdle();
    return feeds * static_cast<double>(kFeedBlock) / Seconds(start);
}

void Engine(benchmark::State& state, int config) {
    const Config& c = kConfigs[config];
    const double density = g_recordingRate[config] > 0 ? g_recordingRate[config] : 20e6;
    const std::vector<uint32_t> cycle = PhotonCycle(density);
    for (auto _ : state) {
        g_engineAllRate[config] = EngineRate(c, cycle, 0);
        state.SetIterationTime(
            g_engineAllRate[config] > 0 ? 24.0 * kFeedBlock / g_engineAllRate[config] : 0);
        g_engineRate[config] = EngineRate(c, cycle, 1);
    }
    CorrSetCountingThreads(0);
    state.counters["records_per_s"] = g_engineAllRate[config];
    state.counters["vs_85M"] = g_engineAllRate[config] / kTopRate;
    state.counters["one_core_records_per_s"] = g_engineRate[config];
    state.counters["photons_at_per_s"] = density;
}

struct Trial {
    bool clean = false;         // every record correlated in pace, no start photon lost
    double longestFeed = 0;     // seconds in one feed call
    double longestFeedCpu = 0;  // the feed thread's processor seconds in one call
};

// One recording at rate.
Trial RecordAt(const Config& c, double rate, const std::vector<uint32_t>& cycle) {
    Trial trial;
    if (!SetUpCorrelator(c)) return trial;
    auto model = recbench::NewT2Model(3600000);
    TTTRRunState& run = model->m_tttr;
    // A real data file for the header, whose records go to a sink that keeps nothing.
    const std::string path = "/dev/shm/ts770_bench_corr_rate_" + std::to_string(getpid());
    if (!OpenRecordingFile(run, path) || !WriteTTTRHeader(*model)) return trial;
    // Whole reads of 64 KiB up to the end: no short last read right behind a full one.
    const double seconds = std::ceil(rate * kTrialSeconds / 16384) * 16384 / rate;
    PacedTTTRDevice device(cycle, StreamPace::Paced(rate, seconds));
    recbench::NullSink sink;
    RecorderSetup setup;
    setup.device = &device;
    setup.sink = &sink;
    // The recorder's own feed, timed by the clock and by the thread's processor time (which
    // leaves out the time that other programs had the processor).
    double longest = 0, longestCpu = 0;
    setup.correlate = [&longest, &longestCpu](const uint32_t* records, int count) {
        const double cpu0 = ThreadCpuSeconds();
        const auto t0 = Clock::now();
        CorrFeedRecords(records, count);
        longest = std::max(longest, Seconds(t0));
        longestCpu = std::max(longestCpu, ThreadCpuSeconds() - cpu0);
    };
    SetCorrelatorFeed(1);
    CorrSetFeedNeverWaits(1);
    StartTTTRWorkers(run, setup);
    RunRecorder(run)->WaitEnded(std::chrono::hours(1));
    const auto ended = Clock::now();
    CorrWaitIdle();
    const double catchUp = Seconds(ended);
    SetCorrelatorFeed(0);
    CorrSetFeedNeverWaits(0);
    std::remove(path.c_str());
    CorrFeedStats stats;
    CorrGetFeedStats(&stats);
    if (std::getenv("TS770_BENCH_VERBOSE") != nullptr) {
        std::fprintf(stderr,
                     "rate %.3g: %llu records, %llu dropped in %llu blocks, %llu start photons "
                     "lost in the ring, most pending %llu, longest feed %.3f ms (cpu %.3f ms), "
                     "catch-up %.3f s, error %d\n",
                     rate, static_cast<unsigned long long>(run.recordCount.load()),
                     static_cast<unsigned long long>(stats.droppedRecords),
                     static_cast<unsigned long long>(stats.droppedBlocks),
                     static_cast<unsigned long long>(stats.ringLostPhotons),
                     static_cast<unsigned long long>(stats.mostPendingRecords), longest * 1e3,
                     longestCpu * 1e3, catchUp, run.engineError.load());
    }
    trial.longestFeed = longest;
    trial.longestFeedCpu = longestCpu;
    trial.clean = run.engineError.load() == 0 && stats.droppedRecords == 0 &&
                  stats.ringLostPhotons == 0 && run.recordCount.load() > 0 &&
                  stats.fedRecords == run.recordCount.load() && catchUp <= kMostCatchUp * seconds;
    return trial;
}

void Recording(benchmark::State& state, int config) {
    const Config& c = kConfigs[config];
    CorrSetCountingThreads(0);  // as the program runs it
    double longestFeed = 0, longestFeedCpu = 0;
    for (auto _ : state) {
        // Halving between a rate that worked and one that did not, to within 5 %.
        double good = 0, bad = 2 * kTopRate;
        double rate = 10e6;
        const auto start = Clock::now();
        while (bad - good > 0.05 * bad) {
            const std::vector<uint32_t> cycle = PhotonCycle(rate);
            const Trial trial = RecordAt(c, rate, cycle);
            longestFeed = std::max(longestFeed, trial.longestFeed);
            longestFeedCpu = std::max(longestFeedCpu, trial.longestFeedCpu);
            (trial.clean ? good : bad) = rate;
            rate = good > 0 ? (good + bad) / 2 : rate / 2;
            if (rate < 1e5) break;
        }
        state.SetIterationTime(Seconds(start));
        g_recordingRate[config] = good;
        g_longestFeed[config] = longestFeed;
        g_longestFeedCpu[config] = longestFeedCpu;
    }
    state.counters["highest_rate"] = g_recordingRate[config];
    state.counters["vs_85M"] = g_recordingRate[config] / kTopRate;
    state.counters["longest_feed_ms"] = longestFeed * 1e3;
    state.counters["longest_feed_cpu_ms"] = longestFeedCpu * 1e3;
}

// The recording at the instrument's top rate, for every points-per-octave choice of the
// dialog: what the correlator counts when it cannot count every start photon.
const int kDialogPoints[] = {2, 4, 8, 16, 32};
constexpr int kDialogPointsCount = 5;
constexpr double kGoalStartPhotons = 30e6;  // counted start photons per second
struct TopRateFigure {
    double countedPerSecond = 0;  // start photons counted per second, until counting ended
    double share = 0;             // of the start photons that could have been counted
    uint64_t recordsLost = 0;     // records delivered but not in the file
    int engineError = 0;
    double catchUp = 0;  // seconds from the recording's end until counting ended
    double dropped = 0;  // share of the records that the correlator dropped (not decoded)
    // Processor time of the whole process (recording, feed, counting) per second of the
    // run: the cores it had, which the machine's load cuts down; and the start photons
    // counted per processor second, which the load does not.
    double cores = 0, countedPerCpuSecond = 0;
    std::string load;
};
TopRateFigure g_topRate[kDialogPointsCount];

void TopRateShare(benchmark::State& state, int index) {
    const Config c{kDialogPoints[index], 1, 2, ""};
    static const std::vector<uint32_t> light = PhotonCycle(kTopRate);
    CorrSetCountingThreads(0);  // as the program runs it
    TopRateFigure& f = g_topRate[index];
    for (auto _ : state) {
        if (!SetUpCorrelator(c)) {
            state.SkipWithError("correlator set-up failed");
            break;
        }
        auto model = recbench::NewT2Model(3600000);
        TTTRRunState& run = model->m_tttr;
        const std::string path = "/dev/shm/ts770_bench_corr_top_" + std::to_string(getpid());
        if (!OpenRecordingFile(run, path) || !WriteTTTRHeader(*model)) {
            state.SkipWithError("no data file");
            break;
        }
        PacedTTTRDevice device(light, StreamPace::Paced(kTopRate, kTrialSeconds));
        recbench::CountingSink sink;  // the file's records, counted
        RecorderSetup setup;
        setup.device = &device;
        setup.sink = &sink;
        SetCorrelatorFeed(1);
        CorrSetFeedNeverWaits(1);
        const auto start = Clock::now();
        const double cpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        StartTTTRWorkers(run, setup);
        RunRecorder(run)->WaitEnded(std::chrono::hours(1));
        const auto ended = Clock::now();
        CorrWaitIdle();
        const double seconds = Seconds(start);
        const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
        f.catchUp = Seconds(ended);
        f.load = LoadAverageLine();
        SetCorrelatorFeed(0);
        CorrSetFeedNeverWaits(0);
        std::remove(path.c_str());
        CorrSetAbort(1);
        f.share = CorrCountedShare();
        const double counted = static_cast<double>(g_out.nA) + g_out.nB;
        CorrSetAbort(0);
        f.countedPerSecond = counted / seconds;
        f.cores = cpu / seconds;
        f.countedPerCpuSecond = cpu > 0 ? counted / cpu : 0;
        f.recordsLost = device.Delivered() - sink.records;
        f.engineError = run.engineError.load();
        state.SetIterationTime(seconds);
        CorrFeedStats stats;
        CorrGetFeedStats(&stats);
        f.dropped = stats.fedRecords > 0 ? static_cast<double>(stats.droppedRecords) /
                                               static_cast<double>(stats.fedRecords)
                                         : 0;
        if (std::getenv("TS770_BENCH_VERBOSE") != nullptr) {
            std::fprintf(stderr,
                         "P %d: %llu records fed, %llu dropped in %llu blocks, %llu photons given "
                         "up with them, %llu start photons skipped in the ring, most pending "
                         "%llu\n",
                         c.points, static_cast<unsigned long long>(stats.fedRecords),
                         static_cast<unsigned long long>(stats.droppedRecords),
                         static_cast<unsigned long long>(stats.droppedBlocks),
                         static_cast<unsigned long long>(stats.givenUpPhotons),
                         static_cast<unsigned long long>(stats.ringLostPhotons),
                         static_cast<unsigned long long>(stats.mostPendingRecords));
        }
    }
    state.counters["start_photons_counted_per_s"] = f.countedPerSecond;
    state.counters["counted_share"] = f.share;
    state.counters["records_lost_to_file"] = static_cast<double>(f.recordsLost);
    state.counters["engine_error"] = f.engineError;
}

double g_holdMean = 0, g_holdLongest = 0, g_abortWait = 0;

void UpdateHold(benchmark::State& state) {
    const Config& c = kConfigs[1];
    const double rate = 2e6;
    const std::vector<uint32_t> cycle = PhotonCycle(rate);
    double copy[4][kCorrOutputLength];
    double mean = 0, longest = 0, longestAsk = 0;
    for (auto _ : state) {
        SetUpCorrelator(c);
        auto model = recbench::NewT2Model(3600000);
        TTTRRunState& run = model->m_tttr;
        const std::string path = "/dev/shm/ts770_bench_corr_hold_" + std::to_string(getpid());
        if (!OpenRecordingFile(run, path) || !WriteTTTRHeader(*model)) {
            state.SkipWithError("no data file");
            break;
        }
        PacedTTTRDevice device(cycle, StreamPace::Paced(rate, 2.0));
        recbench::NullSink sink;
        RecorderSetup setup;
        setup.device = &device;
        setup.sink = &sink;
        SetCorrelatorFeed(1);
        CorrSetFeedNeverWaits(1);
        StartTTTRWorkers(run, setup);
        int n = 0;
        double total = 0;
        longest = 0;
        const auto begin = Clock::now();
        while (Seconds(begin) < 1.8) {
            const auto t0 = Clock::now();
            CorrSetAbort(1);
            longestAsk = std::max(longestAsk, Seconds(t0));
            for (int i = 0; i < kCorrOutputLength; ++i) {
                copy[0][i] = g_out.g[0][i];
                copy[1][i] = g_out.g[2][i];
                copy[2][i] = (g_out.g[1][i] + g_out.g[3][i]) / 2;
                copy[3][i] = g_out.tau[i];
            }
            CorrSetAbort(0);
            const double s = Seconds(t0);
            total += s;
            longest = std::max(longest, s);
            ++n;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        benchmark::DoNotOptimize(copy);
        state.SetIterationTime(total);
        RunRecorder(run)->WaitEnded(std::chrono::hours(1));
        CorrWaitIdle();
        SetCorrelatorFeed(0);
        CorrSetFeedNeverWaits(0);
        std::remove(path.c_str());
        mean = n > 0 ? total / n : 0;
    }
    state.counters["mean_hold_us"] = mean * 1e6;
    state.counters["longest_hold_us"] = longest * 1e6;
    state.counters["longest_abort_wait_us"] = longestAsk * 1e6;
    g_holdMean = mean;
    g_holdLongest = longest;
    g_abortWait = longestAsk;
}

void PrintSummary() {
    std::printf(
        "\nthe highest rate with nothing dropped, against 85,000,000 records/s and the "
        "engine alone on the same photons and the same cores (every core; one core shown "
        "beside it)\n");
    std::printf("%-10s %12s %12s %12s %8s %10s %10s %12s\n", "config", "engine all",
                "engine 1core", "recording", "vs 85M", "vs all", "vs 1core", "longest feed");
    for (int i = 0; i < kConfigCount; ++i) {
        std::printf("%-10s %12.0f %12.0f %12.0f %8.3f %10.3f %10.3f %9.3f ms\n", kConfigs[i].name,
                    g_engineAllRate[i], g_engineRate[i], g_recordingRate[i],
                    g_recordingRate[i] / kTopRate,
                    g_engineAllRate[i] > 0 ? g_recordingRate[i] / g_engineAllRate[i] : 0.0,
                    g_engineRate[i] > 0 ? g_recordingRate[i] / g_engineRate[i] : 0.0,
                    g_longestFeed[i] * 1e3);
    }
    double longestFeed = 0, longestFeedCpu = 0;
    for (double f : g_longestFeed) longestFeed = std::max(longestFeed, f);
    for (double f : g_longestFeedCpu) longestFeedCpu = std::max(longestFeedCpu, f);
    std::printf(
        "feed: longest call %.3f ms, %.3f of a block's acquisition time at 85 M/s "
        "(%.3f ms); longest processor time in one call %.3f ms\n",
        longestFeed * 1e3, longestFeed / kBlockSeconds, kBlockSeconds * 1e3, longestFeedCpu * 1e3);
    std::printf(
        "UpdateResults (CorrSetAbort(1)..(0)) at 2 M/s: mean %.1f us, longest %.1f us; "
        "longest wait in CorrSetAbort(1) %.1f us\n",
        g_holdMean * 1e6, g_holdLongest * 1e6, g_abortWait * 1e6);
    std::printf(
        "\nrecording at 85,000,000 records/s of Poisson light for %.0f s, correlating on every "
        "core (goal: at least %.0f M start photons counted per second, no record lost to the "
        "file)\n",
        kTrialSeconds, kGoalStartPhotons / 1e6);
    std::printf(
        "(dropped: records the correlator could not even decode in time, which cost the photons "
        "waiting in its ring too; a sign that the machine's load starved its pass thread)\n");
    std::printf("(cores: processor time of the process per second of the run; per CPU s: start "
                "photons counted per second of that processor time, which the load does not cut)\n");
    std::printf("%-4s %14s %10s %8s %9s %14s %12s %10s %6s %11s  %s\n", "P", "counted/s",
                "vs goal", "share", "dropped", "records lost", "engine error", "catch-up",
                "cores", "per CPU s", "load");
    for (int i = 0; i < kDialogPointsCount; ++i) {
        const TopRateFigure& f = g_topRate[i];
        std::printf("%-4d %13.2fM %10.3f %7.1f%% %8.1f%% %14llu %12d %8.2f s %6.2f %10.2fM  %s\n",
                    kDialogPoints[i], f.countedPerSecond / 1e6,
                    f.countedPerSecond / kGoalStartPhotons, f.share * 100, f.dropped * 100,
                    static_cast<unsigned long long>(f.recordsLost), f.engineError, f.catchUp,
                    f.cores, f.countedPerCpuSecond / 1e6, f.load.c_str());
    }
    std::printf("machine load (/proc/loadavg): %s\n", LoadAverageLine().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 0; i < kConfigCount; ++i) {
        benchmark::RegisterBenchmark((std::string("Recording/") + kConfigs[i].name).c_str(),
                                     Recording, i)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark((std::string("Engine/") + kConfigs[i].name).c_str(), Engine, i)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    for (int i = 0; i < kDialogPointsCount; ++i)
        benchmark::RegisterBenchmark(("TopRate/" + std::to_string(kDialogPoints[i])).c_str(),
                                     TopRateShare, i)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    benchmark::RegisterBenchmark("UpdateHold", UpdateHold)->Iterations(1)->UseManualTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
