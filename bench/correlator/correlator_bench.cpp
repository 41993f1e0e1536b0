// Speed of the real-time correlator at the lag grid the correlator dialog uses (8 points
// per octave, 25 ns correlator units, lags up to just beyond 0.1 s: 152 lags), on T2
// streams of Poisson photons on two channels (group A: channel 0, group B: channel 1) at
// 100,000, 1,000,000 and 10,000,000 photons per second.
//
// Every rate counts start photons actually counted (photons within the maximum lag of
// the stream's end are never start photons and are not counted).
//  - OneCore: decoding and the counting of both groups on the calling thread, CPU time.
//    "/sse2" forces the SSE2 walks, "/nolist" turns the listing of partners off,
//    "/walks" counts dense tiles by AVX2 walks instead of ranks, "/avx2" counts them by
//    AVX2 ranks where the processor has AVX-512 (what a processor without it gets).
//  - OneCoreVsClassic: the one-core counting (on the best path, and on the AVX2 path
//    without AVX-512; the output names the path each ran) against the classic coarsened
//    merge-per-lag correlator (classic_correlator.h, bins as separate arrays of times and
//    weights) on the same stream, one thread, CPU time, all warm (one untimed run each
//    first) and interleaved round by round (the order turned about every round), so that
//    the machine's load falls on all. The
//    classic runs in both its forms, the branch-free merge and the textbook branchy one
//    (their sums are checked to be identical); the reference of each round is the faster
//    of the two in that round (branch-free on dense streams, branchy on sparse ones, whose
//    branches are predictable). Both are credited with the same unit: the
//    start photons the counting counted on that stream. Printed per round as a ratio,
//    with the median, the spread and the load.
//  - Engine: the engine as the recording uses it, wall-clock time: feeds of 2^20 records
//    back to back, each waiting for the previous compute pass, counting on every core
//    ("/1thread": counting on the pass's own thread only; "/largest_feeds": feeds of
//    2^21 records, which the engine decodes in steps, the next step on a thread of the
//    pool while the pool counts). Also per CPU second of all the process's threads, which
//    shows what the pool costs on a loaded machine.
//  - FeedBlocking: the time one feed of 2^20 records holds its caller when no pass runs
//    (decoding and storing), against the 12.3 ms that the instrument takes to deliver
//    2^20 records at 85,000,000 records per second.
//  - FeedNeverWaits: the engine fed back to back faster than it can count, feeds not
//    waiting: the mean and longest time a feed held its caller (wall clock, and the
//    feeding thread's CPU time, which a loaded machine does not inflate) and the share of
//    blocks correlated.
// The summary after the run gives the ratios and the machine's load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "bench_load.h"
#include "classic_correlator.h"
#include "corr_counter.h"
#include "corr_lag_grid.h"
#include "corr_rank.h"
#include "corr_walk.h"
#include "correlator_engine.h"
#include "event_decoder.h"

namespace {

constexpr double kTopRate = 85e6;
constexpr double kBaseResolution = 5e-12;  // T2 tag unit
constexpr uint64_t kSubsampling = 5000;    // 25 ns correlator units
constexpr size_t kBlock = 1u << 20;        // records per feed (one 4 MiB read)
constexpr int kPoints = 8;

struct Density {
    const char* name;
    double rate;     // photons per second
    double seconds;  // length of the stream: the tail of 0.1 s is small against it
};
const Density kDensities[] = {{"100k", 1e5, 8}, {"1M", 1e6, 3}, {"10M", 1e7, 2}};
constexpr int kDensityCount = 3;

struct Stream {
    std::vector<uint32_t> records;
    uint64_t photons = 0;
};

// Poisson photons at `rate` per second on channels 0 and 1, with overflow records.
Stream MakeStream(double rate, double seconds) {
    std::mt19937_64 rng(42);
    std::exponential_distribution<double> gap(rate * kBaseResolution);
    constexpr uint64_t period = 1ull << 25;
    Stream s;
    uint64_t raw = 0, periods = 0;
    const uint64_t end = static_cast<uint64_t>(seconds / kBaseResolution);
    for (;;) {
        raw += static_cast<uint64_t>(gap(rng));
        if (raw >= end) break;
        for (; periods < raw / period; ++periods) s.records.push_back(0xFE000001u);
        const uint32_t channel = static_cast<uint32_t>(rng() & 1);
        s.records.push_back(channel << 25 | static_cast<uint32_t>(raw % period));
        ++s.photons;
    }
    return s;
}

const Stream& StreamFor(int d) {
    static Stream streams[kDensityCount];
    if (streams[d].records.empty())
        streams[d] = MakeStream(kDensities[d].rate, kDensities[d].seconds);
    return streams[d];
}

struct Grid {
    uint32_t lags[kCorrMaxLags];
    double tau[kCorrMaxLags];
    CorrWindowTable table;
    CorrGrid grid{lags, 0, 0};
    Grid() {
        grid.count = BuildCorrLagGrid(kPoints, kBaseResolution * kSubsampling, lags, tau);
        grid.maxLag = lags[grid.count - 1];
        BuildCorrWindowTable(lags, grid.count, table);
        grid.windows = &table;
    }
};
const Grid& TheGrid() {
    static const Grid g;
    return g;
}

double ThreadSeconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}
double ProcessSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}
double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Rates measured in this run, for the summary (start photons per second).
struct Figures {
    double oneCore = 0, oneCoreSse2 = 0, oneCoreNoList = 0, oneCoreWalks = 0, oneCoreAvx2 = 0,
           engine = 0, engineOneThread = 0, engineLargestFeeds = 0, enginePerCpuSecond = 0;
    // The interleaved comparison: medians of the rounds' rates and ratios.
    double paired = 0, classic = 0, branchy = 0, ratio = 0, ratioLow = 0, ratioHigh = 0,
           branchyRatio = 0;
    // The same for the counting without AVX-512 (what a processor with AVX2 only runs).
    double pairedAvx2 = 0, ratioAvx2 = 0, ratioAvx2Low = 0, ratioAvx2High = 0;
    int rounds = 0;
    bool identical = false;
    std::string load;
} figures[kDensityCount];
double feedSeconds = 0, feedCpuSeconds = 0, neverWaitLongestFeed = 0, neverWaitLongestCpu = 0,
       neverWaitMeanFeed = 0, neverWaitShare = 0;

void SetRate(benchmark::State& state, double startPhotons, double seconds, double& figure) {
    figure = startPhotons / seconds;
    state.counters["start_photons"] = startPhotons;
    state.counters["start_photons_per_s"] = figure;
    state.counters["x_of_85M"] = figure / kTopRate;
}

struct CountRun {
    double seconds = 0;   // CPU time of the calling thread
    uint64_t starts = 0;  // start photons counted
};

// Decoding and counting of both groups on the calling thread, block by block.
CountRun CountOnce(int d, const CorrCountOptions& options) {
    const Stream& stream = StreamFor(d);
    const Grid& g = TheGrid();
    static CorrRing ring;
    ring.Allocate();
    static CorrGroupState groups[2];
    const double t0 = ThreadSeconds();
    ring.Clear();
    groups[0].Clear();
    groups[1].Clear();
    EventDecoder decoder(EventFormat::kT2);
    uint64_t first = 0;
    for (size_t pos = 0; pos < stream.records.size(); pos += kBlock) {
        const size_t count = std::min(kBlock, stream.records.size() - pos);
        decoder.DecodeBlock(stream.records.data() + pos, count, [&](const DecodedEvent& e) {
            if (e.kind != EventKind::kEvent) return;
            const uint32_t t = static_cast<uint32_t>(e.time / kSubsampling);
            first = ring.Add(t, e.channel == 0, e.channel == 1, first);
        });
        first = CorrCountGroups(ring, g.grid, groups[0], groups[1], first, options);
    }
    CountRun run;
    run.seconds = ThreadSeconds() - t0;
    run.starts = groups[0].starts + groups[1].starts;
    benchmark::DoNotOptimize(groups[0].withinOwn[g.grid.count - 1]);
    return run;
}

void OneCore(benchmark::State& state, int d, CorrKernel kernel, bool list, bool rank, bool wide) {
    const CorrCountOptions options{nullptr, kernel, list, rank, wide};
    double starts = 0, seconds = 0;
    for (auto _ : state) {
        const CountRun run = CountOnce(d, options);
        seconds += run.seconds;
        starts += static_cast<double>(run.starts);
    }
    Figures& f = figures[d];
    SetRate(state, starts / state.iterations(), seconds / state.iterations(),
            kernel == CorrKernel::kSse2 ? f.oneCoreSse2
            : !list                     ? f.oneCoreNoList
            : !rank                     ? f.oneCoreWalks
            : !wide                     ? f.oneCoreAvx2
                                        : f.oneCore);
}

// One run of the classic correlator over the whole stream (decoding included), CPU time
// of the calling thread.
double ClassicOnce(int d, ClassicCorrelator& classic, ClassicCorrelator::Bins& bins) {
    const Stream& stream = StreamFor(d);
    const double t0 = ThreadSeconds();
    bins.clear();
    EventDecoder decoder(EventFormat::kT2);
    decoder.DecodeBlock(stream.records.data(), stream.records.size(), [&](const DecodedEvent& e) {
        if (e.kind != EventKind::kEvent) return;
        const uint32_t t = static_cast<uint32_t>(e.time / kSubsampling);
        bins.push_back(t, e.channel == 0 ? 1u : 0u, e.channel);
    });
    benchmark::DoNotOptimize(classic.Correlate(bins));
    return ThreadSeconds() - t0;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

constexpr int kPairedRounds = 5;

// The counting's path on this processor with the given options, for the output.
std::string CountingPath(const CorrCountOptions& o) {
    if (o.kernel == CorrKernel::kPortable || !CorrKernelAvailable(CorrKernel::kSse2))
        return "portable walks";
    if (o.kernel == CorrKernel::kSse2 || !CorrKernelAvailable(CorrKernel::kAvx2))
        return "SSE2 walks";
    if (!o.rankTiles) return "AVX2 walks";
#if defined(TS770_CORR_X86)
    if (o.wideRanks && CorrRankAvx512Available()) return "AVX-512 ranks, AVX2 walks";
#endif
    return "AVX2 ranks and walks";
}

// The one-core counting against both classic forms, warm and interleaved.
void OneCoreVsClassic(benchmark::State& state, int d) {
    const Grid& g = TheGrid();
    const CorrCountOptions options{};
    const CorrCountOptions avx2Only{nullptr, CorrKernel::kBest, true, true, false};
    using Form = ClassicCorrelator::Form;
    ClassicCorrelator branchFree(g.lags, g.grid.count, kPoints, Form::kBranchFree);
    ClassicCorrelator branchy(g.lags, g.grid.count, kPoints, Form::kBranchy);
    ClassicCorrelator::Bins bins;
    bins.reserve(StreamFor(d).photons);
    Figures& f = figures[d];
    const uint64_t starts = CountOnce(d, options).starts;  // warm: ring, pages, caches
    ClassicOnce(d, branchFree, bins);
    ClassicOnce(d, branchy, bins);
    f.identical = branchFree.Sums() == branchy.Sums();
    std::vector<double> counting, classic, textbook, ratio, textbookRatio, countingAvx2,
        ratioAvx2;
    for (auto _ : state) {
        for (int round = 0; round < kPairedRounds; ++round) {
            std::array<double, 4> t{};
            for (int k = 0; k < 4; ++k) {
                const int which = round % 2 ? 3 - k : k;  // ABCD, then DCBA
                if (which == 0 || which == 3) {
                    const CountRun run = CountOnce(d, which == 0 ? options : avx2Only);
                    t[which] = run.seconds;
                    if (run.starts != starts) state.SkipWithError("start photons differ");
                } else {
                    t[which] = ClassicOnce(d, which == 1 ? branchFree : branchy, bins);
                }
            }
            const double n = static_cast<double>(starts);
            counting.push_back(n / t[0]);
            classic.push_back(n / t[1]);
            textbook.push_back(n / t[2]);
            ratio.push_back(std::min(t[1], t[2]) / t[0]);
            textbookRatio.push_back(t[2] / t[0]);
            countingAvx2.push_back(n / t[3]);
            ratioAvx2.push_back(std::min(t[1], t[2]) / t[3]);
            std::printf("  %s round %d: one core %.2fM (%s) %.2fx the faster classic, %.2fM "
                        "(%s) %.2fx; classic branch-free %.2fM, branchy %.2fM; load %s\n",
                        kDensities[d].name, round, counting.back() / 1e6,
                        CountingPath(options).c_str(), ratio.back(), countingAvx2.back() / 1e6,
                        CountingPath(avx2Only).c_str(), ratioAvx2.back(), classic.back() / 1e6,
                        textbook.back() / 1e6, LoadAverageLine().c_str());
        }
    }
    f.rounds = static_cast<int>(ratio.size());
    f.paired = Median(counting);
    f.classic = Median(classic);
    f.branchy = Median(textbook);
    f.ratio = Median(ratio);
    f.branchyRatio = Median(textbookRatio);
    f.ratioLow = *std::min_element(ratio.begin(), ratio.end());
    f.ratioHigh = *std::max_element(ratio.begin(), ratio.end());
    f.pairedAvx2 = Median(countingAvx2);
    f.ratioAvx2 = Median(ratioAvx2);
    f.ratioAvx2Low = *std::min_element(ratioAvx2.begin(), ratioAvx2.end());
    f.ratioAvx2High = *std::max_element(ratioAvx2.begin(), ratioAvx2.end());
    f.load = LoadAverageLine();
    if (!f.identical) state.SkipWithError("the two classic forms disagree");
    state.counters["ratio_median"] = f.ratio;
    state.counters["ratio_min"] = f.ratioLow;
    state.counters["ratio_max"] = f.ratioHigh;
    state.counters["avx2_only_ratio_median"] = f.ratioAvx2;
    state.SetLabel(CountingPath(options));
    state.counters["start_photons"] = static_cast<double>(starts);
}

struct EngineOutputs {
    double tau[640], gAA[640], gAB[640], gBB[640], gBA[640], start, span;
    int nA, nB;
};

int InitEngine(int compute, EngineOutputs& o) {
    return CorrInit(compute, kCorrFormatT2, static_cast<double>(kSubsampling), kBaseResolution,
                    o.tau, o.gAA, o.gAB, o.gBB, o.gBA, &o.start, &o.span, &o.nA, &o.nB, kPoints, 1,
                    2);
}

void Engine(benchmark::State& state, int d, int threads, size_t block) {
    const Stream& stream = StreamFor(d);
    static EngineOutputs out;
    state.counters["threads"] = CorrSetCountingThreads(threads);
    InitEngine(1, out);  // the first set-up allocates the photon ring: not part of a run
    double starts = 0, seconds = 0, cpu = 0;
    for (auto _ : state) {
        const double t0 = WallSeconds(), c0 = ProcessSeconds();
        InitEngine(1, out);
        CorrRequestReset();
        for (size_t pos = 0; pos < stream.records.size(); pos += block) {
            const size_t count = std::min(block, stream.records.size() - pos);
            CorrFeedRecords(stream.records.data() + pos, static_cast<int>(count));
        }
        CorrWaitIdle();
        seconds += WallSeconds() - t0;
        cpu += ProcessSeconds() - c0;
        starts += static_cast<double>(out.nA) + out.nB;
    }
    const bool largest = block != kBlock;
    SetRate(state, starts / state.iterations(), seconds / state.iterations(),
            largest ? figures[d].engineLargestFeeds
            : threads == 0 ? figures[d].engine
                           : figures[d].engineOneThread);
    // The CPU time of all the engine's threads: what the counting costs in all, which a
    // loaded machine does not inflate as it does the wall clock.
    state.counters["start_photons_per_cpu_s"] = starts / cpu;
    if (threads == 0 && !largest) figures[d].enginePerCpuSecond = starts / cpu;
    CorrSetCountingThreads(0);
}

// One feed of 2^20 records after the previous pass has ended: the time the recording's
// measuring thread is held by decoding and storing.
void FeedBlocking(benchmark::State& state) {
    const Stream& stream = StreamFor(kDensityCount - 1);
    static EngineOutputs out;
    InitEngine(0, out);
    CorrRequestReset();
    size_t pos = 0;
    double seconds = 0, cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (pos + kBlock > stream.records.size()) {
            InitEngine(0, out);
            CorrRequestReset();
            pos = 0;
        }
        state.ResumeTiming();
        const double t0 = WallSeconds(), c0 = ThreadSeconds();
        CorrFeedRecords(stream.records.data() + pos, static_cast<int>(kBlock));
        seconds += WallSeconds() - t0;
        cpu += ThreadSeconds() - c0;
        pos += kBlock;
    }
    feedSeconds = seconds / state.iterations();
    feedCpuSeconds = cpu / state.iterations();
    state.counters["share_of_block_time"] = feedSeconds / (kBlock / kTopRate);
}

// Feeds back to back with passes running: a feed never waits for a pass.
void FeedNeverWaits(benchmark::State& state) {
    const Stream& stream = StreamFor(kDensityCount - 1);
    static EngineOutputs out;
    CorrSetCountingThreads(0);
    double longest = 0, longestCpu = 0, total = 0, blocks = 0, dropped = 0;
    for (auto _ : state) {
        InitEngine(1, out);
        CorrSetFeedNeverWaits(1);
        CorrRequestReset();
        for (int round = 0; round < 4; ++round) {
            for (size_t pos = 0; pos + kBlock <= stream.records.size(); pos += kBlock) {
                const double t0 = WallSeconds(), c0 = ThreadSeconds();
                CorrFeedRecords(stream.records.data() + pos, static_cast<int>(kBlock));
                const double wall = WallSeconds() - t0;
                longest = std::max(longest, wall);
                longestCpu = std::max(longestCpu, ThreadSeconds() - c0);
                total += wall;
                blocks += 1;
            }
            // The next round goes on in time: stream restarts are far beyond the lags.
            CorrRequestReset();
        }
        CorrWaitIdle();
        CorrSetFeedNeverWaits(0);
        uint64_t droppedBlocks = 0;
        CorrGetDropped(&droppedBlocks, nullptr, nullptr);
        dropped += static_cast<double>(droppedBlocks);
    }
    neverWaitLongestFeed = longest;
    neverWaitLongestCpu = longestCpu;
    neverWaitMeanFeed = total / blocks;
    neverWaitShare = 1 - dropped / blocks;
    state.counters["longest_feed_s"] = longest;
    state.counters["share_of_block_time"] = longest / (kBlock / kTopRate);
    state.counters["blocks_correlated"] = neverWaitShare;
}

void PrintSummary(const std::string& loadBefore) {
    std::printf("\nCorrelator summary (P = %d, %d lags, 25 ns units), start photons per second\n",
                kPoints, TheGrid().grid.count);
    std::printf("machine load before: %s\nmachine load after:  %s\n", loadBefore.c_str(),
                LoadAverageLine().c_str());
    std::printf(
        "one core: CPU time of the counting thread; whole engine: wall clock, %d counting "
        "threads\n",
        CorrSetCountingThreads(0));
    std::printf("%-6s %10s %10s %10s %10s %10s %10s %10s %11s\n", "rate", "one core",
                "one/SSE2", "one/nolist", "one/walks", "one/AVX2", "engine", "engine/1th",
                "engine/2^21");
    for (int d = 0; d < kDensityCount; ++d) {
        const Figures& f = figures[d];
        std::printf("%-6s %9.2fM %9.2fM %9.2fM %9.2fM %9.2fM %9.2fM %9.2fM %10.2fM\n",
                    kDensities[d].name, f.oneCore / 1e6, f.oneCoreSse2 / 1e6,
                    f.oneCoreNoList / 1e6, f.oneCoreWalks / 1e6, f.oneCoreAvx2 / 1e6,
                    f.engine / 1e6, f.engineOneThread / 1e6, f.engineLargestFeeds / 1e6);
    }
    std::printf(
        "one core against the classic correlator, warm, interleaved, CPU time, both in start "
        "photons counted (medians over the rounds; the reference of a round is the faster "
        "classic form in it, both forms over separate arrays of times and weights)\n");
    std::printf("one core ran: %s; one/AVX2: %s\n", CountingPath(CorrCountOptions{}).c_str(),
                CountingPath({nullptr, CorrKernel::kBest, true, true, false}).c_str());
    std::printf("%-6s %7s %10s %10s %10s %26s %10s %10s %26s %s\n", "rate", "rounds", "one core",
                "branchfree", "branchy", "one/classic [min, max]", "one/branchy", "one/AVX2",
                "AVX2/classic [min, max]", "load after");
    for (int d = 0; d < kDensityCount; ++d) {
        const Figures& f = figures[d];
        if (f.rounds == 0) continue;
        std::printf(
            "%-6s %7d %9.2fM %9.2fM %9.2fM %9.2fx [%5.2f, %5.2f]   %9.2fx %9.2fM %9.2fx [%5.2f, "
            "%5.2f]   %s%s\n",
            kDensities[d].name, f.rounds, f.paired / 1e6, f.classic / 1e6, f.branchy / 1e6,
            f.ratio, f.ratioLow, f.ratioHigh, f.branchyRatio, f.pairedAvx2 / 1e6, f.ratioAvx2,
            f.ratioAvx2Low, f.ratioAvx2High, f.load.c_str(),
            f.identical ? "" : "  (classic forms DISAGREE)");
    }
    std::printf("whole engine per CPU second of all its threads (feeding, passes, pool):");
    for (int d = 0; d < kDensityCount; ++d)
        std::printf(" %s %.2fM", kDensities[d].name, figures[d].enginePerCpuSecond / 1e6);
    std::printf("\n");
    const double blockTime = kBlock / kTopRate;
    std::printf(
        "feed of 2^20 records, no pass running: %.2f ms = %.3f (wall clock), %.2f ms = %.3f "
        "(CPU time) of the %.2f ms the instrument takes at 85 M records/s\n",
        feedSeconds * 1e3, feedSeconds / blockTime, feedCpuSeconds * 1e3,
        feedCpuSeconds / blockTime, blockTime * 1e3);
    std::printf(
        "feeds that never wait, fed faster than counted: mean feed %.2f ms = %.3f of the "
        "block time; longest %.2f ms = %.3f (wall clock), %.2f ms = %.3f (CPU time of the "
        "feeding thread); %.1f %% of blocks correlated\n",
        neverWaitMeanFeed * 1e3, neverWaitMeanFeed / blockTime, neverWaitLongestFeed * 1e3,
        neverWaitLongestFeed / blockTime, neverWaitLongestCpu * 1e3,
        neverWaitLongestCpu / blockTime, neverWaitShare * 100);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string loadBefore = LoadAverageLine();
    for (int d = 0; d < kDensityCount; ++d) {
        const std::string n = kDensities[d].name;
        struct Variant {
            const char* suffix;
            CorrKernel kernel;
            bool list, rank, wide;
        };
        for (const Variant& v : {Variant{"", CorrKernel::kBest, true, true, true},
                                 Variant{"/sse2", CorrKernel::kSse2, true, true, true},
                                 Variant{"/nolist", CorrKernel::kBest, false, true, true},
                                 Variant{"/walks", CorrKernel::kBest, true, false, true},
                                 Variant{"/avx2", CorrKernel::kBest, true, true, false}})
            benchmark::RegisterBenchmark(("OneCore/" + n + v.suffix).c_str(), OneCore, d, v.kernel,
                                         v.list, v.rank, v.wide)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("OneCoreVsClassic/" + n).c_str(), OneCoreVsClassic, d)
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(("Engine/" + n).c_str(), Engine, d, 0, kBlock)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Engine/" + n + "/1thread").c_str(), Engine, d, 1, kBlock)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Engine/" + n + "/largest_feeds").c_str(), Engine, d, 0,
                                     static_cast<size_t>(kCorrMaxFeedRecords))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("FeedBlocking/10M", FeedBlocking)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("FeedNeverWaits/10M", FeedNeverWaits)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary(loadBefore);
    return 0;
}
