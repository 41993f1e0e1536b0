// (d) A whole time-tagged recording on libts770 through the real libusb from an
// emulated instrument whose counting time follows the host's clock, offering the
// instrument's top rate of 85 million records per second. TS770_BENCH_CASE picks it:
//   t3-usb3 (default): T3 with the 80 MHz sync and both inputs at 42.5 MHz, over the
//                      USB 3 link rate (400 MB/s), as the program records it;
//   t2-unlimited:      T2 without a sync, both inputs at 42.5 MHz (Poisson photons),
//                      over an unlimited link.
// The run lasts TS770_BENCH_SECONDS (default 30; the goal's run is 60) and its records
// go to a sink that counts them (a disk of 340 MB/s is not what is measured here).
//
//   BM_PlainReadFiFo:      the reference, measured first in the same run: a bare
//                          TS770_ReadFiFo loop on the same instrument for 5 s.
//   BM_RecordingOnLibts770: the recorder's two threads, ring and header patch on
//                          the same instrument. Prints records_per_s, x85M (and the
//                          85 M reference), vs_plain_read (ratio to the reference),
//                          engine_error (6: the instrument's FIFO overflowed, 7: the
//                          ring did), fewest_free_blocks, and the machine's load
//                          average over one minute before and after (load_before,
//                          load_after). The goal is x85M near 1 with no overrun.
//
// Runs in-process with umockdev's preload library; started without it, the program
// starts itself again with it.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_load.h"
#include "bench_model.h"
#include "complete_instrument.h"
#include "emulated_usb_bus.h"
#include "histogram.h"
#include "library_tttr_device.h"
#include "measurement_files.h"
#include "memory_profile_store.h"
#include "process_globals.h"
#include "recording_file.h"
#include "settings_environment.h"
#include "ts770lib.h"
#include "tttr_recorder.h"

namespace {

using recbench::Clock;
using recbench::Seconds;
constexpr double kTopRate = recbench::kInstrumentTopRate;
constexpr int kDev = 0;

int RunSeconds() {
    const char* v = std::getenv("TS770_BENCH_SECONDS");
    const int s = v != nullptr ? std::atoi(v) : 30;
    return s > 0 ? s : 30;
}

bool T3OverUsb3() {
    const char* v = std::getenv("TS770_BENCH_CASE");
    return v == nullptr || std::strcmp(v, "t2-unlimited") != 0;
}

// The instrument on the bus, opened in the case's mode (once per process).
bool InstrumentReady() {
    static const bool ready = [] {
        static sim::CompleteInstrumentOptions options = [] {
            sim::CompleteInstrumentOptions o;
            o.signals.channelHz[0] = o.signals.channelHz[1] = kTopRate / 2;
            // T3: one photon per input at most per sync pulse; T2 without a sync: Poisson
            // photons (with a sync of 20 MHz, T2 offers at most 40 M records/s).
            o.signals.syncHz = T3OverUsb3() ? 80e6 : 0;
            o.signals.seed = 85;
            o.hostClock = true;
            return o;
        }();
        static sim::CompleteInstrument unit(options);
        static sim::EmulatedUsbBus bus;
        sim::UsbLinkOptions link;  // unlimited, in-process copies
        if (T3OverUsb3()) link.bytesPerSecond = 400e6;
        bus.AddInstrument(unit.Shared(), link);
        char serial[8] = {};
        CurrentDeviceIndex = kDev;
        return TS770_OpenDevice(kDev, serial) == TS770_ERROR_NONE &&
               TS770_Initialize(kDev, T3OverUsb3() ? MODE_T3 : MODE_T2, REFSRC_INTERNAL) ==
                   TS770_ERROR_NONE &&
               TS770_SetSyncDiv(kDev, 1) == TS770_ERROR_NONE &&
               TS770_SetOflCompression(kDev, 2) == TS770_ERROR_NONE;
    }();
    return ready;
}

double g_plainRate = 0;

void BM_PlainReadFiFo(benchmark::State& state) {
    if (!InstrumentReady()) {
        state.SkipWithError("the emulated instrument did not open");
        return;
    }
    std::vector<unsigned> buffer(TTREADMAX);
    for (auto _ : state) {
        state.counters["load_before"] = LoadAverage1();
        if (TS770_StartMeas(kDev, 360000) != TS770_ERROR_NONE) {
            state.SkipWithError("StartMeas failed");
            return;
        }
        uint64_t records = 0;
        int flags = 0;
        const auto start = Clock::now();
        while (Seconds(start) < 5) {
            int n = 0;
            if (TS770_ReadFiFo(kDev, buffer.data(), &n) != TS770_ERROR_NONE) break;
            records += static_cast<uint64_t>(n);
        }
        const double seconds = Seconds(start);
        TS770_GetFlags(kDev, &flags);
        TS770_StopMeas(kDev);
        g_plainRate = static_cast<double>(records) / seconds;
        state.counters["records_per_s"] = g_plainRate;
        state.counters["x85M"] = g_plainRate / kTopRate;
        state.counters["fifo_full"] = (flags & FLAG_FIFOFULL) != 0;
        state.counters["load_after"] = LoadAverage1();
    }
}
BENCHMARK(BM_PlainReadFiFo)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_RecordingOnLibts770(benchmark::State& state) {
    if (!InstrumentReady()) {
        state.SkipWithError("the emulated instrument did not open");
        return;
    }
    const int seconds = RunSeconds();
    const std::string path = "/tmp/ts770_bench_emulated_" + std::to_string(getpid()) + ".btu";
    for (auto _ : state) {
        auto model = recbench::NewT2Model(seconds * 1000);
        TTTRRunState& run = model->m_tttr;
        if (T3OverUsb3()) run.mode = MODE_T3;
        if (!OpenRecordingFile(run, path) || !WriteTTTRHeader(*model)) {
            state.SkipWithError("no header");
            return;
        }
        LibraryTTTRDevice device;
        recbench::CountingSink sink;
        RecorderSetup setup;
        setup.device = &device;
        setup.sink = &sink;
        const double loadBefore = LoadAverage1();
        const auto start = Clock::now();
        if (!StartTTTRWorkers(run, setup)) {
            state.SkipWithError("the run did not start");
            return;
        }
        RunRecorder(run)->WaitEnded(std::chrono::hours(1));
        const double elapsed = Seconds(start);
        // Records over the counting time they were made in (the instrument's elapsed
        // time; the drain after it brings no new ones).
        const double counted =
            run.elapsedTime.load() > 0 ? run.elapsedTime.load() / 1000.0 : elapsed;
        const double rate = static_cast<double>(run.recordCount.load()) / counted;
        state.counters["records_per_s"] = rate;
        state.counters["x85M"] = rate / kTopRate;
        state.counters["reference_85M"] = kTopRate;
        state.counters["vs_plain_read"] = g_plainRate > 0 ? rate / g_plainRate : 0;
        state.counters["plain_read_per_s"] = g_plainRate;
        state.counters["written_equals_read"] = sink.records == run.recordCount.load();
        state.counters["engine_error"] = run.engineError.load();
        state.counters["fewest_free_blocks"] =
            kTTTRRingBlocks - 1 - ProcessTTTRRing().MostWaitingBlocks();
        state.counters["seconds"] = elapsed;
        state.counters["load_before"] = loadBefore;
        state.counters["load_after"] = LoadAverage1();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_RecordingOnLibts770)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    sim::EmulatedUsbBus::EnsurePreload(argv);  // starts again under the preload library
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TS770_CloseDevice(kDev);
    return 0;
}
