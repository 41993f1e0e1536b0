// Start and Stop, their refusals, the enabling table and the status texts.
#include <string>
#include <vector>

#include "run_fixture.h"
#include "stop_reason.h"

namespace {

class RunCommands : public RunFixture {};

TEST_F(RunCommands, RefusedStartsStartNothing) {
    // check and reset are the sequencer's CheckSettings and Reset results. modified and answer
    // drive the overwrite question, and panelOk is whether the control panel takes its values.
    struct Case {
        int subMode, tresData, seqData, block, check, reset;
        bool modified, answer, panelOk;
        const char* message;  // start of the box, "" = none
    } cases[] = {
        {2, 0, 0, 0, 1, 0, false, true, true, "Measurement mode TRES is no longer supported."},
        {3, 0, 0, 0, 0, 0, false, true, true, "Measurement mode SEQ:\nSEQ mode is not yet"},
        {3, 0, 0, 0, 1, -3, false, true, true, "Measurement mode SEQ:\nSEQ user exe is still"},
        {3, 0, 0, 0, 1, 0, true, false, true, ""},  // Cancel on the overwrite question
        {1, 1, 0, 0, 1, 0, false, true, true, "The current file is a TRES file"},
        {0, 0, 1, 3, 1, 0, false, true, true, "The current file is a SEQ file."},
        {1, 0, 0, 0, 1, 0, false, true, false, ""},  // the panel refused a value
    };
    for (const Case& c : cases) {
        // Each case clears the logs first, so the checks below see only this start attempt.
        ui.log.clear();
        lib.calls.clear();
        model->m_meas.subMode = c.subMode;
        model->m_dataSet.tresData = c.tresData;
        model->m_dataSet.seqData = c.seqData;
        model->m_meas.curBlock = c.block;
        seq.checkResult = c.check;
        seq.resetResult = c.reset;
        ui.modified = c.modified;
        ui.askAnswer = c.answer;
        ui.panelTakesValues = c.panelOk;
        run->OnStartMeasurement();
        // A refused start leaves running at 0, sets no timer and makes no library call.
        EXPECT_EQ(0, run->running) << c.message;
        EXPECT_EQ(0, ui.Count("SetTimer"));
        EXPECT_TRUE(lib.calls.empty());
        const std::vector<std::string> boxes = ui.Messages();
        // An empty message means no box is expected. Otherwise there must be exactly one box, and
        // it must begin with the expected text (find returns 0).
        if (c.message[0] == '\0') {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(1u, boxes.size());
            EXPECT_EQ(0u, boxes[0].find(c.message)) << boxes[0];
        }
    }
}

// Even with a SEQ file loaded, block 0 is not refused: the run starts and its timer is set.
TEST_F(RunCommands, SeqFileWithBlockZeroStartsAnIrfMeasurement) {
    model->m_dataSet.seqData = 1;
    model->m_meas.curBlock = 0;
    model->m_meas.subMode = 1;
    run->OnStartMeasurement();
    EXPECT_EQ(1, run->running);
    EXPECT_EQ(1, lib.Count("StartMeas"));
    EXPECT_TRUE(ui.timers[kMeasurementTimer]);
}

TEST_F(RunCommands, OscilloscopeStartClearsSetsStopAndRunsTheTimer) {
    model->m_meas.subMode = 0;
    // These two fields reach the library as "SetStopOverflow 1 4000".
    model->m_meas.stopOnOverflow = 1;
    model->m_meas.stopCount = 4000;
    model->m_live.flags = FLAG_OVERFLOW;
    run->OnStartMeasurement();
    EXPECT_EQ(1, run->running);
    EXPECT_TRUE(ui.modified);
    // The histogram memory is cleared before the stop condition is set, and StartMeas is the last
    // library call.
    EXPECT_EQ((std::vector<std::string>{"ClearHistMem", "SetStopOverflow 1 4000"}),
              std::vector<std::string>(lib.calls.begin(), lib.calls.begin() + 2));
    // The old overflow flag is cleared by the start.
    EXPECT_EQ(0, model->m_live.flags);
    EXPECT_EQ("StartMeas 10000", lib.calls.back());
    EXPECT_EQ("                 OSCILLOSCOPE - RUNNING   ", ui.LastStatus());
    // The timer is set as the last UI step of the start.
    EXPECT_EQ("SetTimer 0 100", ui.log.back());
    EXPECT_EQ(1, ui.Count("RateFields 1"));
    EXPECT_EQ(1, ui.Count("UpdateCommands"));
}

TEST_F(RunCommands, StartThatCannotRunEndsWithoutTraces) {
    struct Case {
        bool refuseTimer, noMemory;
        int startResult;
        int hardwareAfter;
        int stops;  // library stops
    } cases[] = {
        {false, true, 0, 1, 0},     // "Not enough memory.": nothing started
        {true, false, 0, 0, 1},     // timer refused: the instrument is stopped first
        {false, false, -12, 0, 0},  // the library refused the start
    };
    for (const Case& c : cases) {
        lib.calls.clear();
        lib.results.clear();
        host.executionStates.clear();
        ui.log.clear();
        ui.timers.clear();
        model->m_instrument.hardwareActive = 1;
        ui.refuseTimers = c.refuseTimer;
        // Makes the count buffer allocation fail, which is the no-memory case.
        control::SetCountBufferRefusalForTests(c.noMemory);
        if (c.startResult) lib.results["StartMeas"] = c.startResult;
        model->m_meas.subMode = 1;
        run->OnStartMeasurement();
        EXPECT_EQ(0, run->running);
        EXPECT_FALSE(ui.timers[kMeasurementTimer]);
        EXPECT_EQ(c.hardwareAfter, model->m_instrument.hardwareActive);
        EXPECT_EQ(c.stops, lib.Count("StopMeas"));
        // The keep-awake state is released exactly when some execution state was set.
        EXPECT_EQ(host.executionStates.empty() ? 0 : 1, KeepAwakeReleased() ? 1 : 0);
        // Each failed start disables the rate fields once, and no block is marked valid.
        EXPECT_EQ(1, ui.Count("RateFields 0"));
        EXPECT_EQ(0, model->m_blockValid[0]);
    }
}

TEST_F(RunCommands, StopMarksUserStopOnlyInTheBlocksBeingMeasured) {
    struct Case {
        int subMode, block, channels;
        std::vector<int> marked;
    } cases[] = {
        {1, 510, 2, {510, 511}},
        {1, 511, 2, {511}},
        {0, 5, 2, {}},  // the oscilloscope sets no stop reason
    };
    for (const Case& c : cases) {
        // Stop reasons are cleared per case so only this Stop's marks are counted.
        for (CurveRecord& r : model->m_curves) r.stopReason = 0;
        model->m_meas.subMode = c.subMode;
        model->m_meas.curBlock = c.block;
        model->m_instrument.numInputChannels = c.channels;
        // running is set directly with no start, so no library state exists; Stop is checked to
        // make no library call.
        run->running = 1;
        run->OnStopMeasurement();
        EXPECT_EQ(0, run->running);
        std::vector<int> marked;
        for (int b = 0; b < kCurveBlocks; ++b) {
            if (model->m_curves[b].stopReason == kStopUser) marked.push_back(b);
        }
        // At block 510, two channels mark 510 and 511. At 511, only 511 is marked.
        EXPECT_EQ(c.marked, marked);
        EXPECT_TRUE(lib.calls.empty());  // Stop does not touch the instrument
    }
}

TEST_F(RunCommands, CommandsFollowTheEnablingTable) {
    struct Case {
        int id;
        // idleHw is idle with hardware, idleNoHw is idle without hardware, and running is during a
        // run. An id outside the table gives -1 in every state.
        int idleHw, idleNoHw, running;
    } cases[] = {
        {kCmdStart, 1, 0, 0},           {kCmdControlPanel, 1, 0, 0},
        {kCmdControlPanelBar, 1, 0, 0}, {kCmdTTTRMode, 1, 0, 0},
        {kCmdSeqConfig, 1, 0, 0},       {kCmdTTTRCorrelation, 1, 0, 0},
        {kCmdFilteredTTTR, 1, 0, 0},    {kCmdStop, 0, 0, 1},
        {kCmdFileNew, 1, 1, 0},         {kCmdFileOpen, 1, 1, 0},
        {kCmdFileSave, 1, 1, 0},        {kCmdFileSaveAs, 1, 1, 0},
        {kCmdFilePrint, 1, 1, 0},       {kCmdFilePrintPreview, 1, 1, 0},
        {kCmdEditCopy, 1, 1, 0},        {kCmdGeneralSettings, 1, 1, 0},
        {kCmdRequestSupport, 1, 1, 0},  {kCmdCheckUpdates, 1, 1, 0},
        {kCmdFileMruFirst, 1, 1, 0},    {kCmdFileMruLast, 1, 1, 0},
        {kCmdDataCursor, 1, 1, 0},      {32781, -1, -1, -1},
    };
    for (const Case& c : cases) {
        model->m_instrument.hardwareActive = 1;
        run->running = 0;
        EXPECT_EQ(c.idleHw, run->CommandEnabled(c.id, true)) << c.id;
        model->m_instrument.hardwareActive = 0;
        EXPECT_EQ(c.idleNoHw, run->CommandEnabled(c.id, true)) << c.id;
        model->m_instrument.hardwareActive = 1;
        run->running = 1;
        EXPECT_EQ(c.running, run->CommandEnabled(c.id, true)) << c.id;
    }
    run->running = 0;
    // The same command gives 0 when the second argument is false.
    EXPECT_EQ(0, run->CommandEnabled(kCmdDataCursor, false));
}

TEST_F(RunCommands, StatusTextAndDroppedFilesFollowTheRunState) {
    model->m_instrument.hardwareActive = 0;
    EXPECT_STREQ("      No hardware access, file viewing only.  ", run->OnUpdateStatusReady());
    model->m_instrument.hardwareActive = 1;
    EXPECT_STREQ("                                   READY", run->OnUpdateStatusReady());
    run->warningsPresent = 1;
    EXPECT_STREQ("                           CHECK WARNINGS      --->", run->OnUpdateStatusReady());
    EXPECT_TRUE(run->AcceptDroppedFile());
    run->running = 1;
    // While running, the status text is null, the mode combo is disabled as the last UI call, and
    // a dropped file is refused with one box.
    EXPECT_EQ(nullptr, run->OnUpdateStatusReady());
    EXPECT_EQ("ModeCombo 0", ui.log.back());
    EXPECT_FALSE(run->AcceptDroppedFile());
    EXPECT_EQ(1u, ui.Messages().size());
}

TEST_F(RunCommands, ReconfigurationOpensAgainAndRestartsTheIdleTimer) {
    // A captureless lambda can't capture a local, so the open counter is a static reset per test.
    static int opens = 0;
    opens = 0;
    ModelServices services = model->Services();
    services.openHardware = [](CHistogram& m) {
        ++opens;
        m.m_instrument.hardwareActive = 1;
    };
    CHistogram::SetFirstResetPending(false);
    auto other = std::make_unique<CHistogram>(services);
    other->m_instrument.numInputChannels = 1;
    other->m_hw.sync.divider = 2;
    other->m_tttr.dataFile = std::tmpfile();
    RunControl reconfigure(*other, ui, seq);
    // Reset after construction, so only the reconfiguration's open is counted.
    opens = 0;
    reconfigure.ReconfigureHardware();
    EXPECT_EQ(1, opens);
    // Reconfiguration closes the open TTTR data file and nulls the pointer.
    EXPECT_EQ(nullptr, other->m_tttr.dataFile);
    EXPECT_EQ("                         RECONFIGURING   ", ui.LastStatus());
    EXPECT_EQ(1, lib.Count("SetBinning"));
    // The sync divider set on the model reaches the library as "SetSyncDiv 2".
    EXPECT_EQ(1, lib.Count("SetSyncDiv 2"));
    EXPECT_TRUE(ui.timers[kIdleTimer]);
    // A successful open restarts the idle timer and enables both of these read-outs.
    EXPECT_EQ(1, ui.Count("EnableReadout 1038 1"));
    EXPECT_EQ(1, ui.Count("EnableReadout 1036 1"));
}

// A reconfiguration that finds no instrument (still unplugged) leaves the rates grey.
TEST_F(RunCommands, ReconfigurationWithoutAnInstrumentLeavesTheRatesOff) {
    ModelServices services = model->Services();
    // The open reports no hardware, so neither the idle timer nor those read-outs are turned on.
    services.openHardware = [](CHistogram& m) { m.m_instrument.hardwareActive = 0; };
    CHistogram::SetFirstResetPending(false);
    auto other = std::make_unique<CHistogram>(services);
    RunControl reconfigure(*other, ui, seq);
    reconfigure.ReconfigureHardware();
    EXPECT_FALSE(ui.timers[kIdleTimer]);
    EXPECT_EQ(0, ui.Count("EnableReadout 1038 1"));
    EXPECT_EQ(0, ui.Count("EnableReadout 1036 1"));
}

}  // namespace

#include "shorten_exponent.h"

namespace {

// ShortenExponent drops the plus sign and the leading zeros of the exponent but keeps at least one
// digit, so "0.00e+00" becomes "0.00e0". Text without an exponent, including an empty string, is
// left unchanged.
TEST(NumberText, ExponentsAreShortened) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"1.5e+003", "1.5e3"},  {"2.0e-005", "2.0e-5"}, {"1.23e+05", "1.23e5"},
        {"0.00e+00", "0.00e0"}, {"12.5", "12.5"},       {"", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        ShortenExponent(text);
        EXPECT_EQ(c.out, text);
    }
    // 250000 is formatted with two decimals and then shortened to "2.50e5".
    EXPECT_EQ("2.50e5", FormatShortExponent(250000));
}

}  // namespace
