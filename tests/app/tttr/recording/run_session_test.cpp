// The time-tagged mode dialog's logic against a recording window stand-in: START's
// checks and refusals, a whole run to its report, errors told once after the
// threads ended, the idle ticks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fake_instrument.h"
#include "fake_run_ui.h"
#include "headless_model.h"
#include "incomplete_recording.h"
#include "recorder_fixture.h"
#include "recording_file.h"
#include "stop_reason.h"
#include "tttr_engine_error.h"
#include "tttr_run_session.h"

namespace {

// Counts the trigger-output calls made while a run's threads still lived (they use
// the instrument then: such a call would find it locked).
class TriggerWatchingInstrument : public FakeInstrument {
  public:
    int SetTriggerOutput(int period) override {
        TTTRRecorder* recorder = run != nullptr ? RunRecorder(*run) : nullptr;
        if (recorder != nullptr && recorder->Running()) ++callsWhileThreadsLive;
        return FakeInstrument::SetTriggerOutput(period);
    }
    TTTRRunState* run = nullptr;
    int callsWhileThreadsLive = 0;
};

class RunSessionTest : public RecorderTest {
  protected:
    void SetUp() override {
        RecorderTest::SetUp();
        session_model =
            NewActiveModel(WithInstrument(model->Services(), &instrument, &host, &device), 2);
        session_model->m_instrument.trigOutWhileMeasuring = 1;
        session_model->m_hw.triggerOutputPeriod = 1000;
        session_model->m_profile.warningsMask = 0xFFFF;
        session = std::make_unique<TTTRRunSession>(*session_model, ui);
        session->folder = folder;
        session->MakeDefaultFileName(true);
    }
    void TearDown() override {
        if (session_model) {
            if (TTTRRecorder* r = RunRecorder(session_model->m_tttr))
                r->WaitEnded(std::chrono::hours(1));
        }
        session.reset();
        session_model.reset();
        RecorderTest::TearDown();
    }
    // Ticks until the run is over (the tick that waits for the threads).
    void TickToTheEnd() {
        for (int i = 0; i < 100000 && session_model->m_tttr.running.load(); ++i) {
            session->OnTimer();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ASSERT_EQ(session_model->m_tttr.running.load(), 0);
    }
    std::string Target(const std::string& title) const {
        return RecordingPath(folder, title, "btu");
    }

    TriggerWatchingInstrument instrument;
    RecordingHost host;
    FakeRunUi ui;
    std::unique_ptr<CHistogram> session_model;
    std::unique_ptr<TTTRRunSession> session;
};

TEST_F(RunSessionTest, NumberedRunRecordsAndTellsTheEnd) {
    device.reads = {100, 200};
    session->title = "run";
    session->appendNumbers = 1;
    session->acquisitionTime = 2.5f;
    session_model->m_tttr.meanSyncRate = 777;  // a previous run's
    session->OnStart();
    EXPECT_FALSE(ui.settingsEnabled);
    EXPECT_TRUE(ui.stopEnabled);
    EXPECT_EQ(session->title, "run_000");
    EXPECT_EQ(session_model->m_tttr.acquisitionTime, 2500);
    EXPECT_EQ(session_model->m_profile.lastPathTTTRMode, folder);
    EXPECT_EQ(instrument.Matching("SetTriggerOutput").front(), "SetTriggerOutput 10");
    TickToTheEnd();
    EXPECT_TRUE(ui.exitDefault);
    EXPECT_TRUE(ui.settingsEnabled);
    EXPECT_TRUE(ui.startEnabled);
    EXPECT_FALSE(ui.stopEnabled);
    EXPECT_TRUE(ui.labelRed);  // the file exists now
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(instrument.Matching("SetTriggerOutput").back(), "SetTriggerOutput 0");
    EXPECT_TRUE(FileExists(Target("run_000")));
    // The mean rates are this run's: the device's rate when a tick saw records, else
    // 0; never the previous run's.
    const double mean = session_model->m_tttr.meanSyncRate.load();
    EXPECT_TRUE(mean == 0.0 || mean == 80000000.0) << mean;

    device.~FakeTTTRDevice();
    new (&device) FakeTTTRDevice();
    device.reads = {5};
    session->OnStart();
    TickToTheEnd();
    EXPECT_EQ(session->title, "run_001");
    EXPECT_TRUE(FileExists(Target("run_001")));
}

TEST_F(RunSessionTest, RefusedStartsLeaveNoFileAndTheSettingsFree) {
    session->title = "run_999";
    session->appendNumbers = 1;
    session->OnStart();
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Max. number appendix _999 exceeded."});

    // An existing file that the user keeps.
    session->appendNumbers = 0;
    session->title = "keep";
    { std::ofstream(Target("keep")) << "old"; }
    ui.answer = false;
    session->OnStart();
    ASSERT_EQ(ui.asked.size(), 1u);
    EXPECT_EQ(ui.asked[0], "The file " + Target("keep") + " already exists.\nOverwrite?");

    // A folder that cannot take the file.
    session->folder = folder + "/missing";
    session->title = "x";
    session->OnStart();
    EXPECT_EQ(
        ui.messages.back(),
        "Could not open '" + RecordingPath(folder + "/missing", "x", "btu") + "' for writing.");
    EXPECT_TRUE(ui.settingsEnabled);
    EXPECT_TRUE(ui.startEnabled);
    EXPECT_EQ(session_model->m_tttr.running.load(), 0);
    // Only the kept file: no temporary or truncated file of the refused starts.
    EXPECT_EQ(FolderEntries().size(), 1u);
    std::ifstream old(Target("keep"));
    std::string text;
    old >> text;
    EXPECT_EQ(text, "old");
}

TEST_F(RunSessionTest, EngineErrorIsToldOnceAfterTheThreadsEnded) {
    device.reads = {10, 10, 10};
    device.readFailAt = 1;
    session->OnStart();
    TickToTheEnd();
    EXPECT_EQ(ui.messages, std::vector<std::string>{"USB data transfer error. Stopped."});
    EXPECT_EQ(ui.statuses.back(), "ready to start");
    EXPECT_EQ(session_model->m_tttr.stopReason.load(), kStopXferFail);
    EXPECT_FALSE(RunRecorder(session_model->m_tttr)->Running());
}

// A transfer error from an instrument that is gone: the program tells the loss (one
// box of its own), the dialog shows the error in its status and leaves through the
// cancel path; no second box names the transfer error.
TEST_F(RunSessionTest, AnEngineErrorFromALostInstrumentIsToldOnceAsTheLoss) {
    host.instrumentGone = true;
    device.reads = {10, 10, 10};
    device.readFailAt = 1;
    session->OnStart();
    TickToTheEnd();
    EXPECT_EQ(host.lossChecks, std::vector<int>{TS770_ERROR_USB_BULKRD_FAIL});
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
    EXPECT_TRUE(host.reports.empty());
    EXPECT_EQ(ui.statuses.back(), "USB data transfer error. Stopped.");
    EXPECT_TRUE(ui.cancelled);
    EXPECT_FALSE(ui.closed);
    EXPECT_EQ(session_model->m_tttr.stopReason.load(), kStopXferFail);
}

// An instrument that streams 50 records a read and, after 100 reads, has no more until
// the stop is requested (at most 10 s): the ring of 256 blocks cannot fill before the
// stop, however slowly the writing thread runs.
void StreamUntilTheStop(FakeTTTRDevice& device, const TTTRRunState& run) {
    device.endlessRead = 50;
    device.onRead = [&run](int read) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (read >= 100 && run.runState.load() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    };
}

TEST_F(RunSessionTest, StopAndExitEndTheRunAsUserStop) {
    instrument.run = &session_model->m_tttr;
    StreamUntilTheStop(device, session_model->m_tttr);
    session->OnStart();
    session->OnStop();
    EXPECT_FALSE(RunRecorder(session_model->m_tttr)->Running());
    EXPECT_EQ(session_model->m_tttr.stopReason.load(), kStopUser);
    TickToTheEnd();
    EXPECT_TRUE(ui.messages.empty());

    device.~FakeTTTRDevice();
    new (&device) FakeTTTRDevice();
    StreamUntilTheStop(device, session_model->m_tttr);
    session->OnStart();
    session->OnCancel();
    EXPECT_TRUE(ui.closed);
    EXPECT_FALSE(RunRecorder(session_model->m_tttr)->Running());
    EXPECT_EQ(session_model->m_tttr.stopReason.load(), kStopUser);
    // The trigger output goes off once the threads are done with the instrument.
    EXPECT_EQ(instrument.callsWhileThreadsLive, 0);
    EXPECT_EQ(instrument.Matching("SetTriggerOutput").back(), "SetTriggerOutput 0");
}

TEST_F(RunSessionTest, IdleTicksWatchFlagsRatesAndWarnings) {
    session->OnTimer();
    EXPECT_EQ(ui.statuses.back(), "ready to start");
    instrument.flags = FLAG_SYNC_LOST;
    instrument.warnings = 0x10;
    instrument.warningsText = "sync rate too low";
    session->OnTimer();
    EXPECT_EQ(ui.statuses.back(), "     CHECK WARNINGS    -->");
    EXPECT_TRUE(ui.icon);
    EXPECT_EQ(session->warningsText(), "sync rate too low");
    instrument.flags = FLAG_REF_LOST;
    session->OnTimer();
    EXPECT_TRUE(ui.timerStopped);
    EXPECT_TRUE(ui.cancelled);
    EXPECT_FALSE(ui.closed);  // only through the cancel path
    EXPECT_EQ(session_model->m_instrument.hardwareActive, 0);
    EXPECT_EQ(ui.messages.back(), kRefClockLostIdleText);
}

// A lost instrument ends the dialog through its cancel path, where the variants ask
// their questions (the correlator about unsaved results), never by closing it at once.
TEST_F(RunSessionTest, ALostInstrumentLeavesThroughTheCancelPath) {
    device.reads = {10, 10, 10};
    device.flagsWord = FLAG_SYSERROR;
    device.flagsAfterReads = 1;
    session->OnStart();
    TickToTheEnd();
    EXPECT_TRUE(ui.cancelled);
    EXPECT_FALSE(ui.closed);
    EXPECT_EQ(host.reports, std::vector<int>{TS770_ERROR_STATUS_FAIL});

    ui.cancelled = false;
    instrument.results["GetFlags"] = TS770_ERROR_DEVICE_NOT_OPEN;  // unplugged while idle
    session->OnTimer();
    EXPECT_TRUE(ui.timerStopped);
    EXPECT_TRUE(ui.cancelled);
    EXPECT_FALSE(ui.closed);
    EXPECT_EQ(host.reports.back(), TS770_ERROR_DEVICE_NOT_OPEN);
}

// A recording left under its incomplete name by a killed program is named to the user
// at the dialog's first idle tick, once a program run.
// A recording that never ends keeps the header of its start: the rates there are the
// ones measured before the start (not the last run's means, nor 0 before the first
// run), so that its length can be told from its records.
TEST_F(RunSessionTest, TheStartsHeaderCarriesTheSyncRateMeasuredBeforeIt) {
    instrument.syncRate = 5000000;
    instrument.rates[0] = 3000;
    instrument.rates[1] = 4000;
    session_model->m_tttr.syncRate = 777;  // a previous run's
    session_model->m_tttr.channelRates[0] = 77;
    for (int tick = 0; tick < 3; ++tick) session->OnTimer();
    std::atomic<bool> release{false};
    device.endlessRead = 16;
    device.onRead = [&release](int) {  // the run holds at its first read
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    session->title = "held";
    session->mode = 3;
    session->OnStart();
    const std::vector<std::string> underWay = FindIncompleteRecordings(folder);
    ASSERT_EQ(underWay.size(), 1u);
    const RecordedFile started = ReadRecordedFile(underWay[0]);
    release = true;
    session->OnStop();
    TickToTheEnd();
    EXPECT_EQ(started.syncRate, 5000000);
    EXPECT_EQ(started.inputRate[0], 3000);
    EXPECT_EQ(started.inputRate[1], 4000);
    EXPECT_DOUBLE_EQ(started.globalResolution, 1.0 / 5000000);
}

// A finished recording whose target name cannot be taken (here a folder holds it): the
// error is told, then where the records are. They stay whole under the temporary name,
// which the first idle tick does not tell again as a killed program's.
TEST_F(RunSessionTest, ARecordingThatCannotTakeItsNameIsKeptAndToldWhereItIs) {
    device.reads = {100, 200};
    session->title = "taken";
    session->warnOverwrite = 0;
    const std::string target = Target("taken");
    ASSERT_TRUE(std::filesystem::create_directory(target));
    session->OnStart();
    TickToTheEnd();
    const std::vector<std::string> left = FindIncompleteRecordings(folder);
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0], "File write error. Stopped.\nThe TTTR file may be corrupt.");
    EXPECT_EQ(ui.messages[1], "The recording could not be saved as " + target +
                                  ".\nIts records are kept in:\n" + left[0] +
                                  "\n\nThey can be loaded with File Open.");
    const RecordedFile recorded = ReadRecordedFile(left[0]);
    EXPECT_EQ(recorded.records.size(), 300u);
    EXPECT_EQ(recorded.numberOfRecords, 300);
    EXPECT_TRUE(recorded.checksumValid);
    session->OnTimer();  // the first idle tick
    EXPECT_EQ(ui.messages.size(), 2u);
}

TEST_F(RunSessionTest, LeftoverRecordingsAreToldOnceAtTheFirstIdleTick) {
    const std::string left = IncompleteRecordingName(Target("run_004"), "5a");
    std::ofstream(left, std::ios::binary) << "header and records";
    std::ofstream(Target("kept")) << "a finished file";
    session->OnTimer();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0],
              "A recording that did not end normally was found:\n" + left +
                  "\n\nThe program may have been ended during the measurement.\nIts records "
                  "can be loaded with File Open.");
    session->OnTimer();
    TTTRRunSession again(*session_model, ui);
    again.folder = folder;
    again.OnTimer();
    EXPECT_EQ(ui.messages.size(), 1u);  // told once
    std::remove(left.c_str());
    std::remove(Target("kept").c_str());
}

}  // namespace
