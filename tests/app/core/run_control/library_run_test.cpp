// Runs of the view's run control through the real library calls against the
// simulated instrument (in-process transport): an integration that ends itself with
// the generated decay in its blocks, an unplug in the middle of a run, a block change
// in the middle of an integration, and the counts and rates at the end of a run.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <thread>

#include "fake_instrument.h"
#include "fake_run_ui.h"
#include "headless_model.h"
#include "histogram.h"
#include "library_instrument_api.h"
#include "meas_fixture.h"
#include "memory_profile_store.h"
#include "panel_apply.h"
#include "process_globals.h"
#include "run_control.h"
#include "settings_environment.h"
#include "stop_reason.h"

namespace {

// The program's library calls, with a hook after the read of the histograms and after
// the clearing of the histogram memory (where a test pulls the cable).
class HookedLibraryApi : public LibraryInstrumentApi {
  public:
    std::function<void()> afterHistograms;
    std::function<void()> afterClear;
    std::function<void()> beforeStart;
    int StartMeas(int tacq) override {
        if (beforeStart) beforeStart();
        return LibraryInstrumentApi::StartMeas(tacq);
    }
    int GetAllHistograms(unsigned int* chcount) override {
        const int rc = LibraryInstrumentApi::GetAllHistograms(chcount);
        if (afterHistograms) afterHistograms();
        return rc;
    }
    int ClearHistMem() override {
        const int rc = LibraryInstrumentApi::ClearHistMem();
        if (afterClear) afterClear();
        return rc;
    }
};

class LibraryRun : public MeasFixture {
  protected:
    sim::HistoGeneratorOptions GeneratorOptions() const override {
        sim::HistoGeneratorOptions o;
        o.syncHz = 20e6;
        o.channelHz[0] = 300e3;
        o.channelHz[1] = 150e3;
        o.shape[0] = {2000, 1500, 0, 1.0, 0.02};
        o.shape[1] = {5000, 800, 0, 1.0, 0.05};
        return o;
    }
    void SetUp() override {
        MeasFixture::SetUp();
        CHistogram::SetFirstResetPending(true);  // the reset takes the profile's settings
        CurrentDeviceIndex = kDev;
        DeviceModelText = "Tessarin 770";
        model = NewHeadlessModel(
            WithInstrument(HeadlessServices(profile, environment), &api, &host));
        model->m_instrument.hardwareActive = 1;
        model->m_meas.binning = 2;  // 20 ps
        model->m_meas.offset = 0;
        model->m_profile.dispRate = 100;
        model->ApplySettingsToHardware();
        ASSERT_TRUE(host.reports.empty())
            << host.reports[0] << " " << LastError() << LastFunction();
        run = std::make_unique<RunControl>(*model, ui, seq);
    }
    void TearDown() override {
        // The hooks may hold a finished test's locals.
        api.afterHistograms = api.afterClear = api.beforeStart = nullptr;
        CurrentDeviceIndex = -1;
        CHistogram::SetFirstResetPending(true);
        MeasFixture::TearDown();
    }
    // Ticks the measurement timer as the window system would, until the run ends.
    bool TickUntilEnd() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (run->running) {
            if (std::chrono::steady_clock::now() > end) return false;
            run->OnTimer(kMeasurementTimer);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    HookedLibraryApi api;
    MemoryProfileStore profile;
    HeadlessSettingsEnvironment environment;
    RecordingHost host;
    FakeRunUi ui;
    FakeSequencer seq;
    std::unique_ptr<CHistogram> model;
    std::unique_ptr<RunControl> run;
    // Ticks the measurement timer until the last poll saw at least ms of counting time.
    bool TickUntilElapsed(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (run->running && model->m_live.elapsed < ms) {
            if (std::chrono::steady_clock::now() > end) return false;
            run->OnTimer(kMeasurementTimer);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return run->running != 0;
    }
    // Ends the run by Stop and the tick after it.
    void StopRun() {
        run->OnStopMeasurement();
        ASSERT_TRUE(run->EndStoppedRun());
        EXPECT_FALSE(ui.timers[kMeasurementTimer]);
    }
    // A curve ended by the user: its counts over its stop-after are the input's rate.
    // The simulated instrument here counts 1 ms of time with every FIFO level read.
    void ExpectUserStopAtRate(int block, double inputHz, int notBefore) {
        const CurveRecord& c = model->m_curves[block];
        EXPECT_EQ(1, model->m_blockValid[block]) << block;
        EXPECT_EQ(kStopUser, c.stopReason) << block;
        EXPECT_GE(c.stopAfter, notBefore) << block;
        EXPECT_LT(c.stopAfter, model->m_meas.acqTime) << block;
        ASSERT_GT(c.stopAfter, 0) << block;
        EXPECT_EQ(c.integralCount * 1000 / c.stopAfter, c.histCountRate) << block;
        EXPECT_GE(c.histCountRate, inputHz * 0.95) << block << " after " << c.stopAfter << " ms";
        EXPECT_LE(c.histCountRate, inputHz * 1.05) << block << " after " << c.stopAfter << " ms";
    }
    std::string LastError() { return Record().state.lastErrorName; }
    std::string LastFunction() { return Record().state.lastFunctionName; }
};

TEST_F(LibraryRun, IntegrationEndsItselfWithTheDecayInBothBlocks) {
    EXPECT_EQ(2, model->m_instrument.numInputChannels);
    EXPECT_DOUBLE_EQ(20.0, model->m_meas.resolution);
    model->m_meas.subMode = 1;
    model->m_meas.acqTime = 200;
    run->OnStartMeasurement();
    ASSERT_EQ(1, run->running);
    ASSERT_TRUE(TickUntilEnd());
    EXPECT_TRUE(host.reports.empty());
    for (int b = 0; b < 2; ++b) {
        const CurveRecord& c = model->m_curves[b];
        EXPECT_EQ(1, model->m_blockValid[b]);
        EXPECT_EQ(kStopTimeOver, c.stopReason);
        EXPECT_EQ(200, c.stopAfter);
        EXPECT_EQ(b, c.channelIndex);
        EXPECT_DOUBLE_EQ(20.0, c.resolution);
    }
    EXPECT_NEAR(60000.0, static_cast<double>(model->m_curves[0].integralCount), 60000 * 0.05);
    EXPECT_NEAR(30000.0, static_cast<double>(model->m_curves[1].integralCount), 30000 * 0.05);
    // Peaks at the decays' starts: 2,000 ps and 5,000 ps over 20 ps bins.
    EXPECT_NEAR(100, model->m_live.peakBin[0], 3);
    EXPECT_NEAR(250, model->m_live.peakBin[1], 3);
    EXPECT_NEAR(2.0, model->m_live.peakTime[0], 0.1);
    EXPECT_GT(model->m_live.fwhm[0], 0.5f);  // about 1.04 ns for a 1.5 ns decay
    EXPECT_LT(model->m_live.fwhm[0], 1.6f);
    EXPECT_EQ(0, Record().threadState.load());
    EXPECT_EQ(0x80000000u, host.executionStates.back());
}

TEST_F(LibraryRun, UnplugMidRunEndsItWithOneReportAndNoTimers) {
    model->m_meas.subMode = 1;
    model->m_meas.acqTime = 100000;
    run->OnStartMeasurement();
    ASSERT_EQ(1, run->running);
    for (int i = 0; i < 5; ++i) run->OnTimer(kMeasurementTimer);
    inst.Unplug();
    ASSERT_TRUE(TickUntilEnd());
    EXPECT_EQ(1u, host.reports.size());
    EXPECT_FALSE(ui.timers[kMeasurementTimer]);
    EXPECT_FALSE(ui.timers[kIdleTimer]);
    EXPECT_EQ(0, model->m_instrument.hardwareActive);
    EXPECT_EQ(0x80000000u, host.executionStates.back());
    EXPECT_NE(kStopTimeOver, model->m_curves[0].stopReason);
    // Later ticks and commands do nothing more.
    run->OnTimer(kMeasurementTimer);
    run->OnTimer(kIdleTimer);
    EXPECT_EQ(1u, host.reports.size());
    EXPECT_EQ(0, run->CommandEnabled(kCmdStart, true));
}

// A block change in the middle of an integration, and one right after Stop before the
// tick that ends the run (the control panel ends the stopped run first): either way the
// measured curves end by the user, after the time counted up to the stop, at the
// input's rate; a run that goes on measures its new blocks from empty.
TEST_F(LibraryRun, BlockChangeInAnIntegrationEndsItsCurvesAsAUserStop) {
    const double inputHz[2] = {300e3, 150e3};
    for (bool stoppedFirst : {false, true}) {
        SCOPED_TRACE(stoppedFirst);
        model->m_meas.subMode = 1;
        model->m_meas.acqTime = 100000;
        model->m_meas.curBlock = 0;
        run->OnStartMeasurement();
        ASSERT_TRUE(TickUntilElapsed(300));
        // Well before the counting time's end, however long a tick took on a loaded machine.
        const int measured = model->m_live.elapsed;
        ASSERT_LT(measured, model->m_meas.acqTime / 2);
        if (stoppedFirst) {
            ASSERT_NO_FATAL_FAILURE(StopRun());
        }

        ControlPanelValues values;
        FillPanelFromModel(values, *model);
        values.block = 2;
        ASSERT_EQ(0, ApplyPanel(values, *model, run->running != 0));
        ASSERT_EQ(2, model->m_meas.curBlock);
        for (int b = 0; b < 2; ++b) ExpectUserStopAtRate(b, inputHz[b], measured);
        EXPECT_EQ(stoppedFirst ? 0 : 1, run->running);
        if (!stoppedFirst) {
            // The run goes on in the new blocks and ends there, at the input's rate.
            EXPECT_EQ(0, model->m_blockValid[2]);
            ASSERT_TRUE(TickUntilElapsed(200));
            ASSERT_NO_FATAL_FAILURE(StopRun());
            for (int b = 2; b < 4; ++b) ExpectUserStopAtRate(b, inputHz[b - 2], 200);
        }
        EXPECT_EQ(0x80000000u, host.executionStates.back());
        EXPECT_TRUE(host.reports.empty());
    }
}

// The cable is pulled while the oscillating display completes an acquisition, after
// the histograms were read (before the rates), or when the display starts again:
// the read-outs then describe the curve the run keeps. The second acquisition counts
// at a quarter of the first one's rate, so the read-outs of one cannot pass for the
// other.
TEST_F(LibraryRun, UnplugWhileTheOscilloscopeCompletesLeavesTheReadoutsOnTheKeptCurve) {
    enum Where { kAfterHistograms, kAtTheRestart };
    for (Where where : {kAfterHistograms, kAtTheRestart}) {
        SCOPED_TRACE(where);
        inst.Replug();
        ASSERT_EQ(0, TS770_Initialize(kDev, MODE_HIST, REFSRC_INTERNAL));
        model->m_instrument.hardwareActive = 1;
        ui.log.clear();
        host.reports.clear();
        gen->SetOptions(GeneratorOptions());
        model->m_meas.subMode = 0;
        model->m_meas.acqTime = 100;
        int histogramReads = 0;
        api.afterHistograms = [&] {
            ++histogramReads;
            ui.log.push_back("Histograms read");
            if (histogramReads == 1) {  // the next acquisition at a quarter of the rate
                sim::HistoGeneratorOptions o = GeneratorOptions();
                o.channelHz[0] /= 4;
                o.channelHz[1] /= 4;
                gen->SetOptions(o);
            }
            if (histogramReads == 2 && where == kAfterHistograms) inst.Unplug();
        };
        api.afterClear = [&] {
            if (histogramReads == 2 && where == kAtTheRestart) inst.Unplug();
        };
        run->OnStartMeasurement();
        ASSERT_EQ(1, run->running);
        ASSERT_TRUE(TickUntilEnd());
        EXPECT_EQ(2, histogramReads);
        EXPECT_EQ(1u, host.reports.size());
        for (int i = 0; i < 2; ++i) {
            const uint32_t* counts = model->CountBuffer(i);
            ASSERT_NE(counts, nullptr);
            const uint32_t* last = counts + kHistogramBins;
            const uint64_t sum = std::accumulate(counts, last, uint64_t{0});
            const uint32_t* peak = std::max_element(counts, last);
            EXPECT_EQ(static_cast<int64_t>(sum), model->m_live.totals[i]) << i;
            EXPECT_EQ(*peak, model->m_live.peakCount[i]) << i;
            EXPECT_EQ(peak - counts, model->m_live.peakBin[i]) << i;
        }
        // The read-outs are written when the plot is drawn: a drawing is asked for
        // after the last read of the histograms.
        const auto lastRead = std::find(ui.log.rbegin(), ui.log.rend(), "Histograms read");
        EXPECT_NE(std::find(ui.log.rbegin(), lastRead, "RedrawPlot"), lastRead);
        EXPECT_EQ(0, model->m_instrument.hardwareActive);
    }
}

// The instrument streams photons at the channel rates exactly (a counting time T holds
// floor(rate x T) of each channel) and counts by the wall clock, as the hardware does;
// the histogramming thread's pauses between reads last 5 ms, so the host's histogram
// trails the instrument's clock as it does behind a slow USB link.
class LibraryRunEnd : public LibraryRun {
  protected:
    static void RealSleep(int ms) {
        if (ms == 0) {
            std::this_thread::yield();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max(ms, 5)));
        }
    }
    sim::HistoGeneratorOptions GeneratorOptions() const override {
        sim::HistoGeneratorOptions o = LibraryRun::GeneratorOptions();
        o.channelHz[0] = 40e3;
        o.channelHz[1] = 25e3;
        return o;
    }
    void SetUp() override {
        LibraryRun::SetUp();
        SetSleepFunctionForTests(&RealSleep);
        Engine().SetStreaming(true);
        Engine().SetTimePerLevelRead(0);
        Engine().SetWallClock(true);
    }
};

TEST_F(LibraryRunEnd, AFinishedRunHoldsAllItsCountsAndEndsOnTheirRate) {
    const double inputHz[2] = {40e3, 25e3};
    struct Case {
        int subMode;
        int acqTime;
    } cases[] = {{1, 700}, {3, 1000}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.subMode);
        model->m_meas.subMode = k.subMode;
        model->m_meas.acqTime = k.acqTime;
        seq.steps = 1;
        run->OnStartMeasurement();
        ASSERT_EQ(1, run->running);
        ASSERT_TRUE(TickUntilEnd());
        const int curves = k.subMode == 3 ? 1 : 2;
        for (int i = 0; i < curves; ++i) {
            const CurveRecord& c = model->m_curves[i];
            const int64_t counted = static_cast<int64_t>(inputHz[i] * k.acqTime / 1000);
            EXPECT_EQ(1, model->m_blockValid[i]) << i;
            EXPECT_EQ(k.acqTime, c.stopAfter) << i;
            EXPECT_EQ(counted, c.integralCount) << i;
            EXPECT_EQ(counted * 1000 / k.acqTime, c.histCountRate) << i;
            // The "Histog. /cps" read-out at the end shows the curve's rate.
            EXPECT_EQ(c.histCountRate, model->m_live.histCountRates[i]) << i;
        }
        EXPECT_TRUE(host.reports.empty());
    }
}

// A run ended before its counting time by Stop (integrating, or a SEQ step) or by a
// block change: each curve holds exactly the photons of the time the instrument
// counted up to its stop, and that time is its stop-after. After the block change the
// run goes on in the new blocks, which hold the photons of their own counting time.
TEST_F(LibraryRunEnd, AStoppedRunHoldsTheCountsOfTheTimeUpToItsStop) {
    const double inputHz[2] = {40e3, 25e3};
    enum How { kStop, kBlockChange };
    struct Case {
        int subMode;
        How how;
    } cases[] = {{1, kStop}, {1, kBlockChange}, {3, kStop}};  // SEQ last: its data set stays
    // The instrument's counting time of a run, read before the next one starts.
    double countedMs = 0;
    api.beforeStart = [&] { countedMs = Engine().CountedNs() / 1e6; };
    // The curves from `block` on against a run's counting time.
    auto expectCountedUpToStop = [&](int block, int curves, double countedMs) {
        for (int i = 0; i < curves; ++i) {
            const CurveRecord& c = model->m_curves[block + i];
            EXPECT_EQ(1, model->m_blockValid[block + i]) << i;
            EXPECT_EQ(kStopUser, c.stopReason) << i;
            // The elapsed time comes in 0.1 ms and is kept in whole ms.
            EXPECT_NEAR(countedMs, c.stopAfter, 1.0) << i;
            const double counted = std::floor(inputHz[i] * countedMs / 1000);
            EXPECT_NEAR(counted, static_cast<double>(c.integralCount), 1.0)
                << i << " after " << countedMs << " ms";
        }
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.subMode * 10 + k.how);
        model->m_meas.subMode = k.subMode;
        model->m_meas.acqTime = 100000;
        model->m_meas.curBlock = 0;
        seq.steps = 1;
        run->OnStartMeasurement();
        ASSERT_EQ(1, run->running);
        for (int i = 0; i < 1000 && k.subMode == 3 && !run->seqStepMeasuring; ++i) {
            run->OnTimer(kMeasurementTimer);  // the sequencer's step starts measuring
        }
        ASSERT_TRUE(TickUntilElapsed(200));
        const int curves = k.subMode == 3 ? 1 : 2;
        if (k.how == kBlockChange) {
            ControlPanelValues values;
            FillPanelFromModel(values, *model);
            values.block = 2;
            ASSERT_EQ(0, ApplyPanel(values, *model, true));
            expectCountedUpToStop(0, curves, countedMs);  // the old blocks' run
            ASSERT_TRUE(TickUntilElapsed(200));
            ASSERT_NO_FATAL_FAILURE(StopRun());
            expectCountedUpToStop(2, curves, Engine().CountedNs() / 1e6);
        } else {
            ASSERT_NO_FATAL_FAILURE(StopRun());
            expectCountedUpToStop(0, curves, Engine().CountedNs() / 1e6);
        }
        EXPECT_TRUE(host.reports.empty());
    }
}

}  // namespace
