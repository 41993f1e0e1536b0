// Records per second that TS770_ReadFiFo of libts770.so delivers through the real libusb
// from an emulated instrument in T2 mode at an unlimited link rate, as a ratio to the
// instrument's top rate of 85 million records per second.
//
// Runs in-process with umockdev's preload library; started without it, the program
// starts itself again with it.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_load.h"
#include "emulated_usb_bus.h"
#include "instrument.h"
#include "measurement_engine.h"
#include "scripted_stream.h"
#include "tessarin770.h"
#include "ts770lib.h"

namespace {

constexpr double kTopRecordsPerSecond = 85e6;

void BM_ReadFiFoThroughLibusb(benchmark::State& state) {
    auto inst = std::make_shared<sim::Instrument>();
    sim::Tessarin770 device(*inst);
    sim::MeasurementParts parts = sim::InstallMeasurement(*inst, device.Module());
    std::vector<uint32_t> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint32_t>(i & 0x1FFFFFF);
    auto stream = std::make_shared<sim::ScriptedStream>(block);
    stream->SetLoop(true);
    parts.engine->SetSource(stream);
    parts.engine->SetFreeRunning(true);  // every bulk read is filled while counting
    sim::EmulatedUsbBus bus;
    bus.AddInstrument(inst);  // unlimited link rate, in-process copies

    char serial[8] = {};
    if (TS770_OpenDevice(0, serial) != TS770_ERROR_NONE ||
        TS770_Initialize(0, MODE_T2, REFSRC_INTERNAL) != TS770_ERROR_NONE ||
        TS770_StartMeas(0, 360000) != TS770_ERROR_NONE) {
        state.SkipWithError("the emulated instrument did not start");
        return;
    }
    std::vector<unsigned> buffer(TTREADMAX);
    int64_t records = 0;
    for (auto _ : state) {
        int n = 0;
        if (TS770_ReadFiFo(0, buffer.data(), &n) != TS770_ERROR_NONE) {
            state.SkipWithError("TS770_ReadFiFo failed");
            break;
        }
        records += n;
    }
    TS770_StopMeas(0);
    TS770_CloseDevice(0);
    state.SetItemsProcessed(records);
    state.counters["records_per_s"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    state.counters["ratio_to_85M"] = benchmark::Counter(
        static_cast<double>(records) / kTopRecordsPerSecond, benchmark::Counter::kIsRate);
    state.SetLabel("reference: 85,000,000 records/s; load " + LoadAverageLine());
}
BENCHMARK(BM_ReadFiFoThroughLibusb)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    sim::EmulatedUsbBus::EnsurePreload(argv);  // starts again under the preload library
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
