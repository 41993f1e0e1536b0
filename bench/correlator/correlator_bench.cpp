// Speed of the real-time correlator at the lag grid the correlator dialog uses (8 points
// per octave, 25 ns correlator units, lags up to just beyond 0.1 s: 152 lags).
//
// Counters: photons_per_s is the photons correlated per second; x_of_85M is that figure
// as a ratio to the instrument's top rate of 85,000,000 records per second.
//  - BM_CountOneCore: decoding plus the counting of both groups on one thread.
//  - BM_Engine: the engine as the recording uses it (feeds of 2^20 records back to back,
//    each followed by its compute pass on two threads), wall-clock time.
//  - BM_FeedBlocking: the time one feed of 2^20 records blocks its caller when the
//    previous compute pass has ended: decoding and storing the block (the engine set up
//    without compute passes, so that no pass competes for the core; starting the pass
//    adds one thread start).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "corr_counter.h"
#include "corr_lag_grid.h"
#include "correlator_engine.h"
#include "event_decoder.h"

namespace {

constexpr double kTopRate = 85e6;
constexpr double kUnitT3 = 25e-9;          // 40 MHz sync: one sync period is the unit
constexpr double kBaseResolution = 5e-12;  // T2 tag unit
constexpr uint64_t kSubsamplingT2 = 5000;  // 25 ns correlator units
constexpr size_t kBlock = 1u << 20;        // records per feed (one 4 MiB read)

struct Stream {
    std::vector<uint32_t> records;
    uint64_t photons = 0;
};

// Poisson photons at `rate` per second on channels 0 and 1, with overflow records.
Stream MakeStream(bool t2, double rate, double seconds) {
    std::mt19937_64 rng(42);
    const double unit = t2 ? kBaseResolution : kUnitT3;
    std::exponential_distribution<double> gap(rate * unit);
    const uint64_t period = t2 ? (1ull << 25) : 1024;
    Stream s;
    uint64_t raw = 0, periods = 0;
    const uint64_t end = static_cast<uint64_t>(seconds / unit);
    while (true) {
        raw += static_cast<uint64_t>(gap(rng));
        if (raw >= end) break;
        for (; periods < raw / period; ++periods) s.records.push_back(0xFE000001u);
        const uint32_t channel = static_cast<uint32_t>(rng() & 1);
        const uint32_t stamp = static_cast<uint32_t>(raw % period);
        s.records.push_back(channel << 25 | (t2 ? stamp : (123u << 10 | stamp)));
        ++s.photons;
    }
    return s;
}

const Stream& StreamT2() {
    static const Stream s = MakeStream(true, 10e6, 0.4);
    return s;
}
const Stream& StreamT3() {
    static const Stream s = MakeStream(false, 10e6, 0.4);
    return s;
}

void Report(benchmark::State& state, uint64_t photons) {
    const double n = static_cast<double>(photons) * static_cast<double>(state.iterations());
    state.counters["photons_per_s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["x_of_85M"] = benchmark::Counter(n / kTopRate, benchmark::Counter::kIsRate);
}

// Decoding and counting of both groups on the calling thread, block by block.
void CountOneCore(benchmark::State& state, bool t2) {
    const Stream& stream = t2 ? StreamT2() : StreamT3();
    static CorrRing ring;
    ring.Allocate();
    uint32_t lags[kCorrMaxLags];
    double tau[kCorrMaxLags];
    const uint64_t sub = t2 ? kSubsamplingT2 : 1;
    const int n = BuildCorrLagGrid(8, (t2 ? kBaseResolution : kUnitT3) * sub, lags, tau);
    const CorrGrid grid{lags, n, lags[n - 1]};
    static CorrGroupState groups[2];
    for (auto _ : state) {
        ring.Clear();
        groups[0].Clear();
        groups[1].Clear();
        EventDecoder decoder(t2 ? EventFormat::kT2 : EventFormat::kT3);
        uint64_t first = 0;
        for (size_t pos = 0; pos < stream.records.size(); pos += kBlock) {
            const size_t count = std::min(kBlock, stream.records.size() - pos);
            decoder.DecodeBlock(stream.records.data() + pos, count, [&](const DecodedEvent& e) {
                if (e.kind != EventKind::kEvent) return;
                const uint32_t t = static_cast<uint32_t>(sub == 1 ? e.time : e.time / sub);
                first = ring.Add(t, e.channel == 0, e.channel == 1, first);
            });
            CorrCountGroup(0, ring, grid, groups[0], first);
            first = CorrCountGroup(1, ring, grid, groups[1], first);
        }
        benchmark::DoNotOptimize(groups[0].withinOwn[n - 1]);
    }
    state.counters["lags"] = n;
    Report(state, stream.photons);
}

struct EngineOutputs {
    double tau[640], gAA[640], gAB[640], gBB[640], gBA[640], start, span;
    int nA, nB;
};

int InitEngine(bool t2, int compute, EngineOutputs& o) {
    return CorrInit(compute, t2 ? kCorrFormatT2 : kCorrFormatT3,
                    t2 ? static_cast<double>(kSubsamplingT2) : 1.0, t2 ? kBaseResolution : kUnitT3,
                    o.tau, o.gAA, o.gAB, o.gBB, o.gBA, &o.start, &o.span, &o.nA, &o.nB, 8, 1, 2);
}

void Engine(benchmark::State& state, bool t2) {
    const Stream& stream = t2 ? StreamT2() : StreamT3();
    static EngineOutputs out;
    for (auto _ : state) {
        InitEngine(t2, 1, out);
        CorrRequestReset();
        for (size_t pos = 0; pos < stream.records.size(); pos += kBlock) {
            const size_t count = std::min(kBlock, stream.records.size() - pos);
            CorrFeedRecords(stream.records.data() + pos, static_cast<int>(count));
        }
        CorrWaitIdle();
    }
    state.counters["nA"] = out.nA;
    Report(state, stream.photons);
}

// One feed of 2^20 records after the previous pass has ended: the time the recording's
// measuring thread is held.
void FeedBlocking(benchmark::State& state, bool t2) {
    const Stream& stream = t2 ? StreamT2() : StreamT3();
    static EngineOutputs out;
    InitEngine(t2, 0, out);
    CorrRequestReset();
    size_t pos = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CorrWaitIdle();
        if (pos + kBlock > stream.records.size()) {
            InitEngine(t2, 0, out);
            CorrRequestReset();
            pos = 0;
        }
        state.ResumeTiming();
        CorrFeedRecords(stream.records.data() + pos, static_cast<int>(kBlock));
        pos += kBlock;
    }
    CorrWaitIdle();
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(kBlock) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK_CAPTURE(CountOneCore, T2, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CountOneCore, T3, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Engine, T2, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Engine, T3, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(FeedBlocking, T2, true)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(FeedBlocking, T3, false)->Unit(benchmark::kMicrosecond)->UseRealTime();
