// One tick of the measurement timer while integrating, as a fraction of the display
// period (100 ms): the poll of 2 x 65,536 counts (copy, totals, rates, peak and
// width) and the plot of both curves, every bin inside the time axis.
//
//   BM_DisplayTick:   poll + DrawPlot on a canvas that rasterises into a memory bitmap
//                     of the window's size (raster_canvas.h: lines, rectangles, text
//                     cells, all clipped), erased first as a full repaint does, with a
//                     linear (0) and a logarithmic (1) count axis; counter
//                     "of_display_period" = wall time per tick / 100 ms, with the
//                     machine's load.
//   BM_PollOnly:      the poll alone.
//   BM_CopyReference: a plain copy of the same 512 KiB, measured in the same run (the
//                     least any poll must do).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_load.h"
#include "fake_instrument.h"
#include "headless_model.h"
#include "histogram.h"
#include "memory_profile_store.h"
#include "plot_canvas.h"
#include "raster_canvas.h"
#include "settings_environment.h"

namespace {

constexpr double kDisplayPeriodSeconds = 0.100;

// A model with two channels integrating, the instrument answering decay curves.
struct Setup {
    MemoryProfileStore profile;
    HeadlessSettingsEnvironment environment;
    FakeInstrument lib;
    RecordingHost host;
    std::unique_ptr<CHistogram> model;

    Setup() {
        model = NewActiveModel(WithInstrument(HeadlessServices(profile, environment), &lib, &host), 2);
        model->m_meas.subMode = 1;
        model->m_meas.acqTime = 100000;
        lib.resolution = 20.0;  // ps per bin: 65,536 bins span 1.31 µs
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < 65536; ++i) {
                const double t = i - 3000.0 - 500.0 * c;
                const double decay = t < 0 ? std::exp(-t * t / 2e4) : std::exp(-t / 2500.0);
                lib.histograms[c * 65536 + i] = static_cast<unsigned>(5 + 40000 * decay);
            }
        }
        model->m_display.timeAxisFrom = 0;
        model->m_display.timeAxisTo = 1311;
        model->m_display.countAxisFrom = 0;
        model->m_display.countAxisTo = 50000;
        model->m_display.countAxisLog = 1;
        model->m_display.drawMode = 1;
        for (int k = 0; k < kDisplayTraces; ++k)
            model->m_display.traceMap[k] = TraceMapEntry{k, k < 2};
        model->StartMeasurement();
        model->m_blockValid[0] = model->m_blockValid[1] = 1;
    }
    void Poll() {
        lib.elapsed += 100;
        lib.calls.clear();
        if (model->PollHistograms() != 0) std::abort();
    }
};

using Clock = std::chrono::steady_clock;

// Wall time per iteration as a fraction of the display period (the reference).
void ReportPeriodShare(benchmark::State& state, Clock::time_point start) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double perTick = seconds / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["of_display_period"] = perTick / kDisplayPeriodSeconds;
    state.counters["display_period_ms"] = kDisplayPeriodSeconds * 1000;
    state.counters["load_1min"] = LoadAverage1();
}

void BM_DisplayTick(benchmark::State& state) {
    Setup setup;
    const CanvasRect outer{0, 0, 900, 520};
    const CanvasRect plot{50, 30, 870, 470};  // 819 x 439 pixels of curves
    RasterCanvas canvas(outer.right, outer.bottom);
    setup.model->m_display.countAxisLog = static_cast<int>(state.range(0));
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        setup.Poll();
        canvas.Erase(0x00FFFFFFu);
        setup.model->DrawPlot(canvas, outer, plot, 1, 0, 0);
    }
    benchmark::DoNotOptimize(canvas.Pixels().data());
    // Pixels the plot set (lines, rectangles, text), and those that show its colours.
    state.counters["pixels_drawn_per_tick"] =
        static_cast<double>(canvas.Drawn()) / static_cast<double>(state.iterations());
    long long curvePixels = 0;
    for (uint32_t p : canvas.Pixels()) curvePixels += p != 0x00FFFFFFu;
    state.counters["pixels_not_white"] = static_cast<double>(curvePixels);
    state.counters["bins_per_tick"] =
        setup.model->DisplayBuffer(0).count + setup.model->DisplayBuffer(1).count;
    ReportPeriodShare(state, start);
}
// Arg: 0 linear, 1 logarithmic count axis.
BENCHMARK(BM_DisplayTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_PollOnly(benchmark::State& state) {
    Setup setup;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) setup.Poll();
    ReportPeriodShare(state, start);
}
BENCHMARK(BM_PollOnly)->Unit(benchmark::kMicrosecond);

void BM_CopyReference(benchmark::State& state) {
    std::vector<unsigned> from(2 * 65536, 7);
    std::vector<unsigned> to(2 * 65536);
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(unsigned));
        benchmark::ClobberMemory();
    }
    ReportPeriodShare(state, start);
}
BENCHMARK(BM_CopyReference)->Unit(benchmark::kMicrosecond);

}  // namespace
