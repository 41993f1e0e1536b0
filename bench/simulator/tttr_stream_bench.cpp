// The simulated instrument's time-tagged stream at full speed: records copied from the
// precomputed block, alone and through TS770_ReadFiFo with the in-process transport.
// The counter "x85M" is the rate of records written as a multiple of the instrument's top
// rate of 85 million records per second (at least 1 is needed); items are records
// written. The streamed cases also count the events that entered the record path
// ("events_in", "in_x85M"): with the event filter on, fewer records come out than events
// go in, and the filter's work is per event in.

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench_load.h"
#include "complete_instrument.h"
#include "device_record.h"
#include "measurement_engine.h"
#include "transport/transport_table.h"
#include "transport_adapter.h"
#include "ts770lib.h"
#include "tttr_control.h"
#include "tttr_generator.h"

namespace {

constexpr double kTopRate = 85e6;

sim::RunContext Context(int modeCode) {
    sim::RunContext run;
    run.modeCode = modeCode;
    run.baseResolutionPs = 5;
    run.channels = 2;
    return run;
}

void BM_GeneratorFill(benchmark::State& state) {
    sim::Instrument inst;
    auto control = sim::InstallTttr(inst);
    sim::TttrGenerator gen(control);
    gen.BeginRun(Context(static_cast<int>(state.range(0))));
    std::vector<uint32_t> buffer(TTREADMAX);
    gen.Fill(buffer.data(), buffer.size());  // builds the block
    for (auto _ : state) {
        benchmark::DoNotOptimize(gen.Fill(buffer.data(), buffer.size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * TTREADMAX);
    state.counters["x85M"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * TTREADMAX / kTopRate,
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GeneratorFill)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// Streamed generation (what the emulated instrument on the host's clock does): every
// record made anew from the seeded sources, a slice of counting time at a time, on one
// core. Cases: T2 with the 80 MHz sync recorded (divider 1) and two inputs at 4 MHz;
// T3 at 80 MHz with both inputs at 45 MHz (a decay after each sync); T2 without sync
// with both inputs at 40 MHz (Poisson) and markers; T3 with the event filter on; and the
// instrument's top rate with the program's default filter (both inputs used, none passed,
// 1000 ps, more than one). Timed by the wall clock: with the filter on, the sources make
// their events ahead on a thread of their own.
struct StreamCase {
    int mode;
    bool syncRecorded;
    double channelHz;
    uint32_t filterRange;  // base units; 0: no filter
};
constexpr StreamCase kStreamCases[] = {{2, true, 4e6, 0},
                                       {3, false, 45e6, 0},
                                       {2, false, 40e6, 0},
                                       {3, false, 45e6, 400},
                                       {3, false, 42.5e6, 200}};

void BM_GeneratorStream(benchmark::State& state) {
    const StreamCase& c = kStreamCases[state.range(0)];
    sim::Instrument inst;
    auto control = sim::InstallTttr(inst);
    if (c.syncRecorded) {
        const uint8_t word[4] = {0, 1, 0, 0};  // channel enable, selector 0 (sync), on
        inst.ControlOut(0xE3, 0x25C, 0, word, 4);
    }
    if (c.filterRange > 0) {  // both inputs, a coincidence within the range passes
        for (uint32_t word : {0x10000001u, 0x20000000u | c.filterRange, 0x30000001u,
                              0x40000000u, 0x50000003u, 0xF0000000u})
            control->FilterCommand(word);
    }
    control->MarkerCommand(0xF00 | 0xF000);  // every marker, rising edges
    sim::TttrGeneratorOptions o;
    o.syncHz = 80e6;
    o.channelHz[0] = o.channelHz[1] = c.channelHz;
    o.markerHz[0] = o.markerHz[1] = 10e3;
    if (c.mode == 2 && !c.syncRecorded) o.syncHz = 0;  // no sync: Poisson photons
    sim::TttrGenerator gen(control, o);
    gen.BeginRun(Context(c.mode));
    const double loadBefore = LoadAverage1();
    std::vector<uint32_t> buffer(TTREADMAX);
    int64_t records = 0;
    double untilNs = 0;
    for (auto _ : state) {
        untilNs += 1e6;  // asks for 1 ms at a time, takes at most a buffer
        const size_t n = gen.Stream(untilNs, buffer.data(), buffer.size());
        if (n == buffer.size()) untilNs = gen.StreamedNs();
        benchmark::DoNotOptimize(buffer.data());
        records += static_cast<int64_t>(n);
    }
    state.SetItemsProcessed(records);
    state.counters["x85M"] =
        benchmark::Counter(static_cast<double>(records) / kTopRate, benchmark::Counter::kIsRate);
    state.counters["records_out"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    // Events that reached the record path (the filter's input), whether or not they
    // became records; "in_x85M" is their rate as a multiple of the top rate.
    const sim::FilterCounts counts = gen.Counts();
    const double in =
        static_cast<double>(counts.in[0] * (c.mode == 2) + counts.in[1] + counts.in[2]);
    state.counters["events_in"] = benchmark::Counter(in, benchmark::Counter::kIsRate);
    state.counters["in_x85M"] = benchmark::Counter(in / kTopRate, benchmark::Counter::kIsRate);
    state.counters["reference_85M"] = kTopRate;
    state.counters["load_before"] = loadBefore;
    state.counters["load_after"] = LoadAverage1();
}
BENCHMARK(BM_GeneratorStream)->DenseRange(0, 4)->UseRealTime()->Unit(benchmark::kMillisecond);

// The emulated instrument's record-making thread as ts770-emulate runs it, with its
// default delay, decays and markers, a block of 64 Ki records at a time as its maker
// thread (stream_ahead.h) asks for them. The figure is CPU time of this thread per
// record: "x85M_per_cpu_s" is records per CPU-second as a multiple of the instrument's
// top rate (reference_85M); at 2 or more the generator leaves half a core for handing
// the records over. "offered_x85M" is the records per second of counting time made.
// load_before/load_after: the machine's one-minute load average: CPU time per record
// grows on a busy machine too (shared caches), so "best_block_x85M" gives the same ratio
// for the block that took the least CPU time per record, the closest to a quiet machine.
void GeneratorOnItsThread(benchmark::State& state, int mode, const sim::SignalOptions& signals) {
    auto cpuNow = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
    };
    const double loadBefore = LoadAverage1();
    sim::Instrument inst;
    auto control = sim::InstallTttr(inst);
    sim::TttrGenerator gen(control, sim::TttrOptionsFor(signals));
    gen.BeginRun(Context(mode));
    std::vector<uint32_t> block(64 * 1024);
    int64_t records = 0;
    double cpu = 0;
    double best = 1;  // CPU seconds per record of the fastest block
    for (auto _ : state) {
        const double start = cpuNow();
        const size_t n = gen.Stream(gen.StreamedNs() + 1e6, block.data(), block.size());
        const double spent = cpuNow() - start;
        cpu += spent;
        if (n > 0) best = std::min(best, spent / static_cast<double>(n));
        benchmark::DoNotOptimize(block.data());
        records += static_cast<int64_t>(n);
    }
    state.SetItemsProcessed(records);
    const double perRecord = cpu / static_cast<double>(std::max<int64_t>(records, 1));
    state.counters["cpu_ns_per_record"] = perRecord * 1e9;
    state.counters["x85M_per_cpu_s"] = 1.0 / perRecord / kTopRate;
    state.counters["best_block_x85M"] = 1.0 / best / kTopRate;
    state.counters["offered_x85M"] =
        static_cast<double>(records) / (gen.StreamedNs() * 1e-9) / kTopRate;
    state.counters["reference_85M"] = kTopRate;
    state.counters["load_before"] = loadBefore;
    state.counters["load_after"] = LoadAverage1();
}

// T3 at the top rate (--sync-rate 80M --input-rate 42.5M): about 1 x 85 M offered.
void BM_GeneratorT3TopRate(benchmark::State& state) {
    sim::SignalOptions signals;
    signals.syncHz = 80e6;
    signals.channelHz[0] = signals.channelHz[1] = 42.5e6;
    GeneratorOnItsThread(state, 3, signals);
}
BENCHMARK(BM_GeneratorT3TopRate)->Unit(benchmark::kMillisecond);

// T2 at the emulator's headroom settings (--sync-rate 0 --input-rate 53.125M --seed 1):
// Poisson photons on both inputs, 1.25 x 85 M offered.
void BM_GeneratorT2Headroom(benchmark::State& state) {
    sim::SignalOptions signals;
    signals.syncHz = 0;
    signals.channelHz[0] = signals.channelHz[1] = 53.125e6;
    signals.seed = 1;
    GeneratorOnItsThread(state, 2, signals);
}
BENCHMARK(BM_GeneratorT2Headroom)->Unit(benchmark::kMillisecond);

void BM_ReadFifoFullSpeed(benchmark::State& state) {
    sim::Instrument inst;
    sim::TransportAdapter adapter;
    adapter.SetRecording(false);
    adapter.Attach(0, &inst);
    adapter.Open(0);
    EnsureRecordsValid();
    ResetRecordForTests(0);
    MakeRecordValidForTests(0);
    DeviceRecord& rec = g_devices[0];
    rec.initialised = 1;
    rec.state.mode = MODE_T2;
    auto control = sim::InstallTttr(inst);
    auto parts = sim::InstallMeasurement(inst);
    parts.engine->SetInitState(2, 5, 2);
    parts.engine->SetFreeRunning(true);
    auto gen = std::make_shared<sim::TttrGenerator>(control);
    parts.engine->SetSource(gen);
    const uint8_t start[8] = {0, 0, 0, 0, 1, 1, 0, 0};
    parts.engine->Command(inst, start, 8);
    g_transport.UsbStartBulkReads(0, 1, TTREADMAX * 4, 2);
    std::vector<unsigned> buffer(TTREADMAX);
    int n = 0;
    TS770_ReadFiFo(0, buffer.data(), &n);  // builds the block
    int64_t records = 0;
    for (auto _ : state) {
        if (TS770_ReadFiFo(0, buffer.data(), &n) != 0) state.SkipWithError("read failed");
        records += n;
    }
    state.SetItemsProcessed(records);
    state.counters["x85M"] =
        benchmark::Counter(static_cast<double>(records) / kTopRate, benchmark::Counter::kIsRate);
    ResetRecordForTests(0);
    MakeRecordValidForTests(0);
}
BENCHMARK(BM_ReadFifoFullSpeed)->Unit(benchmark::kMillisecond);

}  // namespace
