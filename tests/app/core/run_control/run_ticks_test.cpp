// The measurement and idle ticks: every sub-mode's course, its ends and the
// failures that end a run.
#include <numeric>
#include <string>
#include <vector>

#include "run_fixture.h"
#include "stop_reason.h"

namespace {

// Index of the first line that starts with prefix; -1 when none does.
int FirstIndex(const std::vector<std::string>& lines, const std::string& prefix) {
    // The compare limits itself to the prefix's length, so a line shorter than the prefix, or one
    // that differs in it, never matches.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
    }
    // The result -1 sorts before every real index, so ordering checks on a missing call fail
    // rather than pass silently.
    return -1;
}

// Start leaves the run going with counts in channel 0. ExpectDeadEnd checks every condition the
// single end path must leave behind.
class RunTicks : public RunFixture {
  protected:
    void Start(int subMode) {
        model->m_meas.subMode = subMode;
        SomeCounts();
        run->OnStartMeasurement();
        ASSERT_EQ(1, run->running);
    }
    void Tick() { run->OnTimer(kMeasurementTimer); }
    // Both timers dead, instrument unusable, computer may sleep, run over.
    void ExpectDeadEnd() {
        EXPECT_EQ(0, run->running);
        EXPECT_EQ(0, run->seqStepMeasuring);
        EXPECT_FALSE(ui.timers[kMeasurementTimer]);
        EXPECT_FALSE(ui.timers[kIdleTimer]);
        EXPECT_EQ(0, model->m_instrument.hardwareActive);
        EXPECT_TRUE(KeepAwakeReleased());
    }
};

// In oscilloscope mode, a tick before the counting time completes reads nothing. A completed one
// reads histograms once, stops, and starts again, which makes two StartMeas calls in all.
TEST_F(RunTicks, OscilloscopeRestartsAfterEveryAcquisitionAndPollsOnlyThen) {
    Start(0);
    Tick();
    EXPECT_EQ(0, lib.Count("GetAllHistograms"));  // counting time not complete
    lib.ctc = 1;
    lib.elapsed = 10000;
    Tick();
    EXPECT_EQ(1, lib.Count("GetAllHistograms"));
    EXPECT_EQ(2, lib.Count("StartMeas"));
    EXPECT_EQ(1, lib.Count("StopMeas"));
    EXPECT_EQ(1, ui.Count("RedrawPlot"));
    EXPECT_EQ(1, run->running);
    run->OnStopMeasurement();
    Tick();
    EXPECT_EQ(0, run->running);
    EXPECT_FALSE(ui.timers[kMeasurementTimer]);
    // The run's end kills only the measurement timer, so no KillTimer 1 entry appears in the log.
    EXPECT_EQ(0, ui.Count("KillTimer 1"));  // the idle timer is left as it was
    EXPECT_EQ(1, model->m_blockValid[0]);   // the last complete acquisition
    EXPECT_EQ(kStopTimeOver, model->m_curves[0].stopReason);
    EXPECT_TRUE(KeepAwakeReleased());
}

// With stopOnOverflow, an overflow ends the run only when restart is 0. The run then records
// kStopOverflow and the 700 ms elapsed. With restart 1 it starts a new acquisition and keeps
// running.
TEST_F(RunTicks, OscilloscopeOverflowStopEndsOrRestartsByTheRestartFlag) {
    for (int restart : {0, 1}) {
        lib.calls.clear();
        model->m_meas.stopOnOverflow = 1;
        model->m_meas.restart = restart;
        Start(0);
        lib.ctc = 1;
        lib.elapsed = 700;
        lib.flags = FLAG_OVERFLOW;
        Tick();
        EXPECT_EQ(restart, run->running);
        EXPECT_EQ(restart ? 2 : 1, lib.Count("StartMeas"));
        if (!restart) {
            EXPECT_EQ(kStopOverflow, model->m_curves[0].stopReason);
            EXPECT_EQ(700, model->m_curves[0].stopAfter);
            EXPECT_EQ(1, model->m_blockValid[0]);
        }
        // Stopping and clearing the flags and counting-time state keeps the first pass from
        // affecting the second.
        run->OnStopMeasurement();
        Tick();
        lib.flags = 0;
        lib.ctc = 0;
    }
}

// With the 10000 ms acquisition time, 2500 ms elapsed leaves 7500 ms, which is shown as 7 seconds.
// A completed counting time then ends the run with 10000 recorded, not the 9990 read.
TEST_F(RunTicks, IntegrationCountsDownThenEndsWithTwoStops) {
    Start(1);
    lib.elapsed = 2500;
    Tick();
    EXPECT_EQ(" INTEGRATION - Seconds to go:    7", ui.LastStatus());
    lib.ctc = 1;
    lib.elapsed = 9990;
    Tick();
    EXPECT_EQ(0, run->running);
    EXPECT_EQ(2, lib.Count("StopMeas"));
    EXPECT_EQ(kStopTimeOver, model->m_curves[0].stopReason);
    EXPECT_EQ(10000, model->m_curves[0].stopAfter);  // the acquisition time
    EXPECT_EQ(1, model->m_blockValid[0]);
    EXPECT_FALSE(ui.timers[kMeasurementTimer]);
    EXPECT_EQ(1, ui.Count("RateFields 0"));
    EXPECT_TRUE(KeepAwakeReleased());
}

// Each of the three completed counting times restarts the integration, so StartMeas counts 1 + 3 =
// 4 and the block stays invalid. Only the user stop finishes it, with kStopUser and 3200 ms.
TEST_F(RunTicks, IntegrationWithRestartNeverEndsUntilStop) {
    model->m_meas.restart = 1;
    Start(1);
    lib.ctc = 1;
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(1, run->running);
    EXPECT_EQ(4, lib.Count("StartMeas"));
    EXPECT_EQ(0, model->m_blockValid[0]);
    lib.ctc = 0;
    lib.elapsed = 3200;
    Tick();
    run->OnStopMeasurement();
    Tick();
    EXPECT_EQ(kStopUser, model->m_curves[0].stopReason);
    EXPECT_EQ(3200, model->m_curves[0].stopAfter);
    EXPECT_EQ(1, model->m_blockValid[0]);
}

// The stopped run's end must come first, before any step of the new start, in both modes.
TEST_F(RunTicks, StartRightAfterStopEndsTheStoppedRunFirst) {
    for (int subMode : {0, 1}) {
        SCOPED_TRACE(subMode);
        Start(subMode);
        lib.elapsed = 3200;
        Tick();
        run->OnStopMeasurement();
        lib.calls.clear();
        ui.log.clear();
        const size_t states = host.executionStates.size();
        run->OnStartMeasurement();  // before the tick that would end the stopped run
        ASSERT_EQ(1, run->running);
        // The end of the stopped run comes first: the instrument stops, the computer may
        // sleep, the read-outs go off; then the new run clears and starts.
        const auto at = [this](const std::string& call) { return FirstIndex(lib.calls, call); };
        ASSERT_GE(at("StopMeas"), 0);
        EXPECT_LT(at("StopMeas"), at("ClearHistMem"));
        EXPECT_LT(at("ClearHistMem"), at("StartMeas"));
        // At least two states must follow the stop: the one KeepAwakeReleased looks for first, and
        // the new run's state last.
        ASSERT_GT(host.executionStates.size(), states + 1);
        EXPECT_EQ(0x80000000u, host.executionStates[states]);
        EXPECT_EQ(0x80000041u, host.executionStates.back());
        const int rateFields = FirstIndex(ui.log, "RateFields");
        ASSERT_GE(rateFields, 0);
        EXPECT_EQ("RateFields 0", ui.log[rateFields]);
        EXPECT_TRUE(ui.timers[kMeasurementTimer]);
        run->OnStopMeasurement();
        Tick();
        EXPECT_FALSE(ui.timers[kMeasurementTimer]);
    }
}

// Stop before the first poll: the oscilloscope has no complete acquisition and keeps
// its block invalid; an integration reads, after the instrument's stop, what it counted.
TEST_F(RunTicks, StopBeforeTheFirstPoll) {
    // After 40 ms, the oscilloscope has no complete acquisition and keeps block 0 invalid. The
    // integration reads its histograms after the instrument's stop.
    lib.elapsed = 40;
    for (int subMode : {0, 1}) {
        Start(subMode);
        lib.calls.clear();
        run->OnStopMeasurement();
        Tick();
        EXPECT_EQ(subMode, model->m_blockValid[0]) << subMode;
        EXPECT_EQ(subMode, lib.Count("GetAllHistograms")) << subMode;
        if (subMode == 1) {
            EXPECT_LT(FirstIndex(lib.calls, "StopMeas"), FirstIndex(lib.calls, "GetElapsedMeasTime"));
            EXPECT_EQ(kStopUser, model->m_curves[0].stopReason);
            EXPECT_EQ(40, model->m_curves[0].stopAfter);
            const auto first = lib.histograms.begin();
            // The integral equals the sum over the first 65536 bins, here the 1000 counts that
            // SomeCounts put in bin 100.
            EXPECT_EQ(std::accumulate(first, first + 65536, int64_t{0}),
                      model->m_curves[0].integralCount);
        }
        EXPECT_TRUE(KeepAwakeReleased());
    }
}

// Each case breaks the second tick in one way. Flags set both the system error and overflow, and
// the system error decides the stop reason. A lost reference clock shows a box instead of a
// report.
TEST_F(RunTicks, FlagAndCountingTimeFailuresEndTheRunWithOneReport) {
    struct Case {
        const char* failing;  // call that fails, or "" for flags
        int flags;
        int reported;  // code reported, 0 = the reference-clock box
        int stopReason;
    } cases[] = {
        {"GetFlags", 0, -23, kStopApiError},
        {"", FLAG_SYSERROR | FLAG_OVERFLOW, TS770_ERROR_STATUS_FAIL, kStopSysError},
        {"", FLAG_REF_LOST, 0, kStopRefClockLost},
        {"CTCStatus", 0, -23, kStopApiError},
    };
    for (const Case& c : cases) {
        model->m_instrument.hardwareActive = 1;
        lib.results.clear();
        lib.flags = 0;
        host.reports.clear();
        ui.log.clear();
        // The idle timer is started so that ExpectDeadEnd can show the end kills it as well.
        ASSERT_TRUE(run->StartTimer(kIdleTimer, 100));
        Start(1);
        lib.elapsed = 1500;
        // The first tick polls once, so the block becomes valid and the end keeps what was read.
        Tick();  // one poll: this run has data
        lib.flags = c.flags;
        if (c.failing[0]) lib.results[c.failing] = -23;
        Tick();
        ExpectDeadEnd();
        if (c.reported) {
            EXPECT_EQ(std::vector<int>{c.reported}, host.reports) << c.failing << c.flags;
            EXPECT_TRUE(ui.Messages().empty());
        } else {
            EXPECT_TRUE(host.reports.empty());
            ASSERT_EQ(1u, ui.Messages().size());
            EXPECT_EQ(0u, ui.Messages()[0].find("The external reference clock was lost."));
        }
        EXPECT_EQ(c.stopReason, model->m_curves[0].stopReason);  // never "Time over"
        EXPECT_EQ(1, model->m_blockValid[0]);
        lib.results.clear();
        // After the end, a stray tick must not start the instrument again.
        Tick();  // no timer is left: a late tick changes nothing
        EXPECT_EQ(0, lib.Count("StartMeas 0"));
    }
}

// In each of modes 0, 1 and 3, a failing poll call must end the run with exactly one report of its
// code -31 and leave block 0 invalid.
TEST_F(RunTicks, PollFailuresEndTheRunWithAMessageAndFinishNothing) {
    struct Case {
        const char* failing;
        size_t reports;
    } cases[] = {{"GetElapsedMeasTime", 1}, {"GetAllHistograms", 1}, {"GetAllCountRates", 1}};
    for (int subMode : {0, 1, 3}) {
        for (const Case& c : cases) {
            model->m_instrument.hardwareActive = 1;
            lib.results.clear();
            host.reports.clear();
            model->m_blockValid[0] = 0;
            // Counting time is complete only for the oscilloscope, which reads only then;
            // integration and SEQ poll regardless.
            lib.ctc = subMode == 0 ? 1 : 0;
            Start(subMode);
            if (subMode == 3) {  // the sequencer's first step starts, then is measured
                Tick();
                Tick();
            }
            lib.results[c.failing] = -31;
            Tick();
            ExpectDeadEnd();
            EXPECT_EQ(c.reports, host.reports.size()) << c.failing << subMode;
            EXPECT_EQ(-31, host.reports.at(0));
            EXPECT_EQ(0, model->m_blockValid[0]);
        }
    }
}

// A tick or idle tick that arrives while the lost-clock box is open must not read flags again, so
// the box cannot stack up.
TEST_F(RunTicks, NoTickRunsWhileABoxOfAnEarlierTickIsOpen) {
    Start(1);
    lib.flags = FLAG_REF_LOST;
    int flagReadsDuringBox = -1;
    ui.onMessage = [&] {
        const int before = lib.Count("GetFlags");
        Tick();
        run->OnTimer(kIdleTimer);
        flagReadsDuringBox = lib.Count("GetFlags") - before;
    };
    Tick();
    EXPECT_EQ(0, flagReadsDuringBox);
}

// Device removal ends the run without calling StopMeas and records kStopApiError. Closing the view
// calls StopMeas once and kills both timers.
TEST_F(RunTicks, RemovalAndViewCloseEndTheRunThroughTheOneEndPath) {
    Start(1);
    lib.elapsed = 1000;
    Tick();
    run->OnDeviceRemoved();
    ExpectDeadEnd();
    EXPECT_EQ(0, lib.Count("StopMeas"));  // the instrument is gone
    EXPECT_EQ(kStopApiError, model->m_curves[0].stopReason);

    // The instrument is marked active again because the removal cleared it, and Start needs a
    // usable instrument.
    model->m_instrument.hardwareActive = 1;
    lib.calls.clear();
    Start(1);
    run->OnClose();
    EXPECT_EQ(0, run->running);
    EXPECT_EQ(1, lib.Count("StopMeas"));
    EXPECT_TRUE(KeepAwakeReleased());
    EXPECT_FALSE(ui.timers[kMeasurementTimer]);
    EXPECT_FALSE(ui.timers[kIdleTimer]);
}

// When no run is going, the idle tick writes the sync rate 1e7 and the rates 1500 and 0 in
// exponent form. Once running, it leaves the read-outs empty.
TEST_F(RunTicks, IdleTickShowsLiveRatesOnlyWhileNotRunning) {
    lib.syncRate = 10000000;
    lib.rates[0] = 1500;
    lib.rates[1] = 0;
    run->OnTimer(kIdleTimer);
    EXPECT_EQ("1.00e7\n ", ui.readouts[kSyncReadout]);
    EXPECT_EQ("1.50e3\n0.00e0", ui.readouts[kInputReadout]);
    EXPECT_EQ(1, ui.Count("BigMeter 0"));
    ui.readouts.clear();
    Start(1);
    run->OnTimer(kIdleTimer);
    EXPECT_TRUE(ui.readouts.empty());
}

// Any warning in the mask puts its text in the icon, sets warningsPresent and changes the ready
// status text. When warnings return to 0, both clear.
TEST_F(RunTicks, WarningIconFollowsTheModelsWarnings) {
    model->m_profile.warningsMask = 0xFFFF;
    lib.warnings = WARNING_SYNC_RATE_ZERO;
    lib.warningsText = "Sync input rate is zero";
    run->OnTimer(kIdleTimer);
    EXPECT_EQ("Sync input rate is zero", ui.warningIcon);
    EXPECT_EQ(1, run->warningsPresent);
    EXPECT_STREQ("                           CHECK WARNINGS      --->", run->OnUpdateStatusReady());
    lib.warnings = 0;
    run->OnTimer(kIdleTimer);
    EXPECT_EQ("", ui.warningIcon);
    EXPECT_EQ(0, run->warningsPresent);
}

}  // namespace
