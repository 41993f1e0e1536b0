// Host histogramming speed, as records per second and as a ratio to the instrument's
// top rate of 85 million records per second (goal: at least 6 on one core).
//
//   BM_BinBlock:           the thread's binning loop over a realistic 4 MiB block
//                          (decays of two channels at 5 ps, a few records to skip);
//                          arg 1 with stop-on-overflow on (a stop count never reached).
//   BM_WholeMeasurement:   a histogram measurement through the library, the transport
//                          adapter and the simulated instrument delivering at full
//                          speed: status read, FIFO level, 4 MiB bulk read and binning
//                          per round, the instrument's copy of each block included. The
//                          instrument serves one block made once for the whole program
//                          (the generator would make it afresh at every start, under the
//                          lock every read waits on), so that the figure is the library's
//                          work. Timed from the start call to the return of the stop
//                          call (which drains what is in flight); the stop call's own
//                          time is shown apart. Also as a ratio to BM_BinBlock's loop
//                          in the same run, and with the machine's load.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <thread>
#include <vector>

#include "bench_load.h"
#include "device_record.h"
#include "histo_binning.h"
#include "histo_generator.h"
#include "measurement_engine.h"
#include "tessarin770.h"
#include "transport_adapter.h"
#include "ts770lib.h"

namespace {

constexpr double kTopRecordsPerSecond = 85e6;
constexpr size_t kBlockRecords = 1u << 20;  // 4 MiB

sim::HistoGeneratorOptions RealisticOptions() {
    sim::HistoGeneratorOptions o;
    o.syncHz = 40e6;  // 25 ns: 5,000 bins of 5 ps
    o.channelHz[0] = 2e6;
    o.channelHz[1] = 1e6;
    o.shape[0] = {3000, 2500, 0, 1.0, 0.03};
    o.shape[1] = {4000, 900, 4000, 0.7, 0.05};
    o.skipFraction = 0.001;
    o.blockRecords = kBlockRecords;
    return o;
}

std::vector<uint32_t> RealisticBlock() {
    sim::HistoGenerator gen(RealisticOptions());
    sim::RunContext run;
    gen.BeginRun(run);
    std::vector<uint32_t> block(kBlockRecords);
    gen.Fill(block.data(), block.size());
    return block;
}

// The instrument's records at full speed from a block made once (the same records as
// the generator's), the rest of the source's work left to the generator.
class KeptBlockSource : public sim::EventSource {
  public:
    explicit KeptBlockSource(const std::vector<uint32_t>& block)
        : generator_(RealisticOptions()), block_(block) {}
    void BeginRun(const sim::RunContext& run) override {
        generator_.BeginRun(run);
        position_ = 0;
    }
    void Generate(double durationNs, std::vector<uint32_t>& out) override {
        generator_.Generate(durationNs, out);
    }
    size_t Fill(uint32_t* out, size_t maxRecords) override {
        for (size_t done = 0; done < maxRecords;) {
            const size_t n = std::min(maxRecords - done, block_.size() - position_);
            std::memcpy(out + done, block_.data() + position_, n * sizeof(uint32_t));
            done += n;
            position_ = (position_ + n) % block_.size();
        }
        return maxRecords;
    }
    sim::SignalRates Rates() const override { return generator_.Rates(); }

  private:
    sim::HistoGenerator generator_;
    const std::vector<uint32_t>& block_;
    size_t position_ = 0;  // only the instrument's reading thread moves it
};

double g_binBlockRate = 0;  // records per second of BM_BinBlock(0), this run

void SetRateCounters(benchmark::State& state, double records) {
    state.counters["records_per_s"] = benchmark::Counter(records, benchmark::Counter::kIsRate);
    state.counters["x_85M"] =
        benchmark::Counter(records / kTopRecordsPerSecond, benchmark::Counter::kIsRate);
}

void BM_BinBlock(benchmark::State& state) {
    const std::vector<uint32_t> block = RealisticBlock();
    std::vector<uint32_t> histogram(static_cast<size_t>(MAXINPCHAN) * MAXHISTLEN);
    const bool stop = state.range(0) != 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        BinResult r = BinRecords(histogram.data(), bytes, block.size(), stop, 0xFFFFFFFFu);
        benchmark::DoNotOptimize(r);
        benchmark::ClobberMemory();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double records = static_cast<double>(state.iterations()) * kBlockRecords;
    if (!stop && seconds > 0) g_binBlockRate = records / seconds;
    SetRateCounters(state, records);
    state.counters["load_1min"] = LoadAverage1();
}
BENCHMARK(BM_BinBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WholeMeasurement(benchmark::State& state) {
    sim::Instrument inst;
    sim::Tessarin770 device(inst);
    sim::TransportAdapter adapter;
    adapter.SetRecording(false);
    adapter.Attach(0, &inst);
    sim::MeasurementParts parts = sim::InstallMeasurement(inst, device.Module());
    static const std::vector<uint32_t> block = RealisticBlock();
    parts.engine->SetSource(std::make_shared<KeptBlockSource>(block));
    parts.engine->SetFreeRunning(true);
    char serial[8];
    if (TS770_OpenDevice(0, serial) != 0 || TS770_Initialize(0, MODE_HIST, REFSRC_INTERNAL) != 0 ||
        TS770_SetMeasControl(0, MEASCTRL_SW_START_SW_STOP, 1, 1) != 0) {
        state.SkipWithError("the simulated instrument did not open");
        return;
    }
    double records = 0, seconds = 0, stopSeconds = 0;
    for (auto _ : state) {
        TS770_ClearHistMem(0);
        const auto t0 = std::chrono::steady_clock::now();
        TS770_StartMeas(0, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto stopping = std::chrono::steady_clock::now();
        TS770_StopMeas(0);
        const auto t1 = std::chrono::steady_clock::now();
        const auto& h = g_devices[0].histogram;
        double binned = 0;
        for (int c = 0; c < MAXINPCHAN; ++c) {
            binned += static_cast<double>(std::accumulate(h[c], h[c] + MAXHISTLEN, uint64_t{0}));
        }
        records += binned;
        seconds += std::chrono::duration<double>(t1 - t0).count();
        stopSeconds += std::chrono::duration<double>(t1 - stopping).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    TS770_CloseDevice(0);
    SetRateCounters(state, records);
    const double rate = seconds > 0 ? records / seconds : 0;
    state.counters["stop_call_ms"] = stopSeconds / static_cast<double>(state.iterations()) * 1e3;
    state.counters["x_bin_loop"] = g_binBlockRate > 0 ? rate / g_binBlockRate : 0;
    state.counters["load_1min"] = LoadAverage1();
    std::printf("whole measurement: %.1f M records/s binned = %.2f x 85 M/s", rate / 1e6,
                rate / kTopRecordsPerSecond);
    if (g_binBlockRate > 0)
        std::printf(" = %.2f of the binning loop alone (%.1f M/s, this run)",
                    rate / g_binBlockRate, g_binBlockRate / 1e6);
    std::printf("; stop call %.1f ms; load %.2f\n",
                stopSeconds / static_cast<double>(state.iterations()) * 1e3, LoadAverage1());
}
BENCHMARK(BM_WholeMeasurement)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
