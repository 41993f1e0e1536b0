// (d) under Wine: a whole time-tagged recording as the program makes it (the recording
// engine with the library built in, which binds the Wine host module bvusbhost at the
// first open) from an emulated instrument. Run it inside the launcher by hand, at the
// instrument's top rate over the USB 3 link rate (T3, both inputs at 42.5 MHz):
//
//   build/native/simulator/usbfs/ts770-emulate --rate usb3 --sync-rate 80M
//       --input-rate 42.5M -- scripts/wine-run.sh
//       build/mingw/bench/recording/emulated/recording_emulated_wine.exe   (one line)
//
// With TS770_BENCH_MODE=t2 it records T2 instead (run the launcher with --sync-rate 0:
// Poisson photons, which the emulator makes in a fraction of the T3 stream's time, so
// that the chain from the emulator through Wine is measured apart from the making).
//
// It reads for 3 s with a bare TS770_ReadFiFo loop first (the reference), then records
// for TS770_BENCH_SECONDS (default 10; the goal's run is 60) into a sink that counts the
// records, and prints both rates, their ratios to 85 million records per second and to
// each other, the engine error (6: the instrument's FIFO overflowed) and the machine's
// one-minute load average before and after. The host module must lie beside the program
// (the build copies it there).

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_load.h"
#include "bench_model.h"
#include "library_tttr_device.h"
#include "measurement_files.h"
#include "process_globals.h"
#include "recording_file.h"
#include "ts770lib.h"
#include "tttr_recorder.h"

namespace {

using recbench::Clock;
using recbench::Seconds;
constexpr double kTopRate = recbench::kInstrumentTopRate;
constexpr int kDev = 0;

int Mode() {
    const char* v = std::getenv("TS770_BENCH_MODE");
    return v != nullptr && std::strcmp(v, "t2") == 0 ? MODE_T2 : MODE_T3;
}

bool OpenInstrument() {
    char serial[8] = {};
    CurrentDeviceIndex = kDev;
    return TS770_OpenDevice(kDev, serial) == TS770_ERROR_NONE &&
           TS770_Initialize(kDev, Mode(), REFSRC_INTERNAL) == TS770_ERROR_NONE &&
           TS770_SetSyncDiv(kDev, 1) == TS770_ERROR_NONE &&
           TS770_SetOflCompression(kDev, 2) == TS770_ERROR_NONE;
}

double PlainReadRate(double seconds, bool* fifoFull) {
    std::vector<unsigned> buffer(TTREADMAX);
    if (TS770_StartMeas(kDev, 360000) != TS770_ERROR_NONE) return 0;
    uint64_t records = 0;
    const auto start = Clock::now();
    while (Seconds(start) < seconds) {
        int n = 0;
        if (TS770_ReadFiFo(kDev, buffer.data(), &n) != TS770_ERROR_NONE) break;
        records += static_cast<uint64_t>(n);
    }
    const double rate = static_cast<double>(records) / Seconds(start);
    int flags = 0;
    TS770_GetFlags(kDev, &flags);
    *fifoFull = (flags & FLAG_FIFOFULL) != 0;
    TS770_StopMeas(kDev);
    return rate;
}

}  // namespace

int main() {
    const char* v = std::getenv("TS770_BENCH_SECONDS");
    const int seconds = v != nullptr && std::atoi(v) > 0 ? std::atoi(v) : 10;
    if (!OpenInstrument()) {
        std::printf("the emulated instrument did not open (run inside ts770-emulate)\n");
        return 1;
    }
    bool plainFull = false;
    double load = LoadAverage1();
    const double plain = PlainReadRate(3, &plainFull);
    std::printf("plain ReadFiFo (reference): %.0f records/s, x85M %.3f, fifo_full %d, load %.2f\n",
                plain, plain / kTopRate, plainFull ? 1 : 0, load);

    auto model = recbench::NewT2Model(seconds * 1000);
    TTTRRunState& run = model->m_tttr;
    run.mode = Mode();
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "ts770_emulated_wine.btu";
    if (!OpenRecordingFile(run, path) || !WriteTTTRHeader(*model)) {
        std::printf("no header at %s\n", path.c_str());
        return 1;
    }
    LibraryTTTRDevice device;
    recbench::CountingSink sink;
    RecorderSetup setup;
    setup.device = &device;
    setup.sink = &sink;
    load = LoadAverage1();
    const auto start = Clock::now();
    if (!StartTTTRWorkers(run, setup)) return 1;
    RunRecorder(run)->WaitEnded(std::chrono::hours(1));
    const double elapsed = Seconds(start);
    const double counted = run.elapsedTime.load() > 0 ? run.elapsedTime.load() / 1000.0 : elapsed;
    const double rate = static_cast<double>(run.recordCount.load()) / counted;
    std::printf(
        "recording: %.0f records/s over %.1f s counted (%.1f s in all), x85M %.3f, "
        "vs_plain_read %.3f, engine_error %d, written_equals_read %d, load %.2f -> %.2f\n",
        rate, counted, elapsed, rate / kTopRate, plain > 0 ? rate / plain : 0,
        run.engineError.load(), sink.records == run.recordCount.load() ? 1 : 0, load,
        LoadAverage1());
    DeleteFileA(path.c_str());
    TS770_CloseDevice(kDev);
    return run.engineError.load() == 0 ? 0 : 1;
}
