// Runs of the view's run control through the real library calls against the
// simulated instrument (in-process transport): an integration that ends itself with
// the generated decay in its blocks, an unplug in the middle of a run, a block change
// in the middle of an integration, and the counts and rates at the end of a run.
#include <algorithm>
#include <chrono>
#include <memory>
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
            WithInstrument(HeadlessServices(profile, environment), &ProgramInstrumentApi(), &host));
        model->m_hardwareActive = 1;
        model->m_binning = 2;  // 20 ps
        model->m_offset = 0;
        model->m_profile.dispRate = 100;
        model->ApplySettingsToHardware();
        ASSERT_TRUE(host.reports.empty())
            << host.reports[0] << " " << LastError() << LastFunction();
        run = std::make_unique<RunControl>(*model, ui, seq);
    }
    void TearDown() override {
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

    MemoryProfileStore profile;
    HeadlessSettingsEnvironment environment;
    RecordingHost host;
    FakeRunUi ui;
    FakeSequencer seq;
    std::unique_ptr<CHistogram> model;
    std::unique_ptr<RunControl> run;
    // Ticks the measurement timer until the last poll saw at least ms of counting time.
    // lastTickMs is how long that last tick took: a poll reads the counting time first
    // and the histograms after it, so the histograms can hold that much more counting
    // than the time says; on a loaded machine the simulated instrument's histogram has
    // also been seen up to ~95 ms of counting ahead of its polled time.
    bool TickUntilElapsed(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (run->running && model->m_live.elapsed < ms) {
            if (std::chrono::steady_clock::now() > end) return false;
            const auto tickStart = std::chrono::steady_clock::now();
            run->OnTimer(kMeasurementTimer);
            lastTickMs = std::chrono::duration<double, std::milli>(
                             std::chrono::steady_clock::now() - tickStart)
                             .count();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return run->running != 0;
    }
    double lastTickMs = 0;
    std::string LastError() { return Record().state.lastErrorName; }
    std::string LastFunction() { return Record().state.lastFunctionName; }
};

TEST_F(LibraryRun, IntegrationEndsItselfWithTheDecayInBothBlocks) {
    EXPECT_EQ(2, model->m_numInputChannels);
    EXPECT_DOUBLE_EQ(20.0, model->m_resolution);
    model->m_subMode = 1;
    model->m_acqTime = 200;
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
    model->m_subMode = 1;
    model->m_acqTime = 100000;
    run->OnStartMeasurement();
    ASSERT_EQ(1, run->running);
    for (int i = 0; i < 5; ++i) run->OnTimer(kMeasurementTimer);
    inst.Unplug();
    ASSERT_TRUE(TickUntilEnd());
    EXPECT_EQ(1u, host.reports.size());
    EXPECT_FALSE(ui.timers[kMeasurementTimer]);
    EXPECT_FALSE(ui.timers[kIdleTimer]);
    EXPECT_EQ(0, model->m_hardwareActive);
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
// measured curves end by the user, after the measured time, at its rate.
TEST_F(LibraryRun, BlockChangeInAnIntegrationEndsItsCurvesAsAUserStop) {
    for (bool stoppedFirst : {false, true}) {
        SCOPED_TRACE(stoppedFirst);
        model->m_subMode = 1;
        model->m_acqTime = 100000;
        model->m_curBlock = 0;
        run->OnStartMeasurement();
        ASSERT_TRUE(TickUntilElapsed(300));
        // Well before the counting time's end, however long a tick took on a loaded machine.
        const int measured = model->m_live.elapsed;
        ASSERT_LT(measured, model->m_acqTime / 2);
        if (stoppedFirst) {
            run->OnStopMeasurement();
            ASSERT_TRUE(run->EndStoppedRun());
            EXPECT_FALSE(ui.timers[kMeasurementTimer]);
        }

        ControlPanelValues values;
        FillPanelFromModel(values, *model);
        values.block = 2;
        ASSERT_EQ(0, ApplyPanel(values, *model, run->running != 0));
        ASSERT_EQ(2, model->m_curBlock);
        const double inputHz[2] = {300e3, 150e3};
        for (int b = 0; b < 2; ++b) {
            const CurveRecord& c = model->m_curves[b];
            EXPECT_EQ(1, model->m_blockValid[b]) << b;
            EXPECT_EQ(kStopUser, c.stopReason) << b;
            EXPECT_EQ(measured, c.stopAfter) << b;
            EXPECT_GT(c.integralCount, 0) << b;
            EXPECT_EQ(c.integralCount * 1000 / c.stopAfter, c.histCountRate) << b;
            // The rate over the measured time is the input's, give or take the counts
            // that arrived between the poll's read of the time and of the histograms.
            constexpr double kFifoAheadMs = 150;
            const double upper = inputHz[b] * (measured + lastTickMs + kFifoAheadMs) / measured;
            EXPECT_GE(c.histCountRate, inputHz[b] * 0.95) << b;
            EXPECT_LE(c.histCountRate, upper * 1.05) << b << " last tick " << lastTickMs << " ms";
        }
        EXPECT_EQ(stoppedFirst ? 0 : 1, run->running);
        if (!stoppedFirst) {
            // The run goes on in the new blocks and ends there.
            ASSERT_TRUE(TickUntilElapsed(100));
            run->OnStopMeasurement();
            run->OnTimer(kMeasurementTimer);
            EXPECT_EQ(1, model->m_blockValid[2]);
            EXPECT_EQ(kStopUser, model->m_curves[2].stopReason);
        }
        EXPECT_EQ(0x80000000u, host.executionStates.back());
        EXPECT_TRUE(host.reports.empty());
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
        model->m_subMode = k.subMode;
        model->m_acqTime = k.acqTime;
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

}  // namespace
