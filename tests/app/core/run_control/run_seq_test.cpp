// SEQ runs driven through the sequencer interface.
#include <string>
#include <vector>

#include "run_fixture.h"
#include "stop_reason.h"

namespace {

// Each test runs in SEQ mode with 1000 ms steps, a second sequencer parameter of 42 and counts in
// channel 0. So every finished step has data, and 42 shows up as its second parameter value.
class RunSeq : public RunFixture {
  protected:
    void SetUp() override {
        RunFixture::SetUp();
        model->m_meas.subMode = 3;
        model->m_meas.acqTime = 1000;
        model->m_seq.p2Value = 42;
        SomeCounts();
    }
    void Tick() { run->OnTimer(kMeasurementTimer); }
    // Ticks until the run ends (bounded); each step's counting time ends at its
    // first measuring tick.
    void TickToEnd() {
        lib.ctc = 1;
        // The 100-tick bound makes a run that never ends fail the later checks instead of looping
        // forever.
        for (int ticks = 0; run->running && ticks < 100; ++ticks) Tick();
    }
};

TEST_F(RunSeq, ARunMeasuresEveryStepAndEndsSilentlyAtTheStopIndex) {
    seq.steps = 3;
    seq.exitCode = 7;
    // All blocks are marked valid first, so the check on block 3 shows that the start clears
    // blocks the three-step run never fills.
    for (int b = 0; b < kCurveBlocks; ++b) model->m_blockValid[b] = 1;
    run->OnStartMeasurement();
    EXPECT_EQ(1, model->m_dataSet.seqData);
    EXPECT_EQ(0, lib.Count("StartMeas"));  // no measurement before the first step
    EXPECT_EQ(1, ui.Count("PanelControls 0"));
    EXPECT_EQ(1, ui.Count("TraceMapReset 1"));
    EXPECT_EQ(0, model->m_display.traceMap[5].shown);
    TickToEnd();
    EXPECT_EQ(0, run->running);
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(3, lib.Count("StartMeas"));
    EXPECT_EQ(3, seq.acknowledged);
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(1, model->m_blockValid[b]) << b;
        const double* p = model->m_curves[b].parameterValues;
        // Each step's parameters are its index, the sequencer's second value and the fake's exit
        // code, so step 2 records {2, 42, 7}.
        EXPECT_EQ((std::vector<double>{double(b), 42.0, 7.0}), std::vector<double>(p, p + 3));
    }
    EXPECT_EQ(0, model->m_blockValid[3]);  // cleared by the start
    // The first parameter's range ends at the last step index, which is 2 for three steps, and the
    // second parameter's range starts at 42.
    EXPECT_DOUBLE_EQ(2.0, model->m_dataSet.params[0].stop);
    EXPECT_DOUBLE_EQ(42.0, model->m_dataSet.params[1].start);
    EXPECT_EQ(1, ui.Count("PanelBlock 2"));
    EXPECT_EQ(1, ui.Count("PanelControls 1"));
    EXPECT_EQ(1, ui.Count("TraceMapReset 255"));
    for (int i = 0; i < kDisplayTraces; ++i) {
        EXPECT_EQ(i, model->m_display.traceMap[i].block);
        EXPECT_EQ(1, model->m_display.traceMap[i].shown);
    }
    EXPECT_TRUE(KeepAwakeReleased());
    EXPECT_FALSE(ui.timers[kMeasurementTimer]);
}

// Three sequencer failures are tested: an index past the curve range (start 511 with 600 steps), a
// start call that returns -2, and a step that ends in state -1. Each must end the run with exactly
// one message and leave no measurement timer running.
TEST_F(RunSeq, SequencerFailuresEndTheRunWithTheirTexts) {
    struct Case {
        int startIndex, steps, startResult, failState;
        const char* status;  // "" = unchanged
        const char* message;
    } cases[] = {
        {511, 600, 0, 0, "", "SEQ curve index exceeded, stopped."},
        {-1, 3, -2, 0, " Calling SEQ exe failed at index -1",
         " Calling SEQ exe failed at index -1 with: CreateThread failed with error 8: no memory\n"},
        {-1, 3, 0, -1, " SEQ call failed at index -1",
         " SEQ exe failed at index  0 with retcode -1"},
    };
    for (const Case& c : cases) {
        ui.log.clear();
        run->OnStartMeasurement();
        seq.index = c.startIndex;
        seq.steps = c.steps;
        seq.startResult = c.startResult;
        seq.failState = c.failState;
        Tick();
        // Some failures only reach the run on a later tick, while the fake sequencer is in state
        // 3, so one more tick is given in that case.
        if (seq.state == 3) Tick();
        EXPECT_EQ(0, run->running) << c.message;
        EXPECT_EQ(std::vector<std::string>{c.message}, ui.Messages());
        if (c.status[0]) {
            EXPECT_EQ(c.status, ui.LastStatus());
        }
        EXPECT_FALSE(ui.timers[kMeasurementTimer]);
        // A fresh fake keeps one case's index, results and state from leaking into the next case.
        seq = FakeSequencer{};
    }
}

// For the 5000 ms step, 1000 ms elapsed leaves 4 seconds to go, and the status shows them. For the
// 1000 ms step no count appears. A user stop then records kStopUser with the 1000 ms elapsed.
TEST_F(RunSeq, MeasuringStatusShowsSecondsToGoForLongSteps) {
    for (int acq : {1000, 5000}) {
        model->m_meas.acqTime = acq;
        run->OnStartMeasurement();
        Tick();  // step 0 starts
        Tick();  // step 0 starts measuring
        lib.elapsed = 1000;
        Tick();
        EXPECT_EQ(acq < 2000 ? " SEQ measuring at index 0"
                             : " SEQ measuring at index 0,  Sec to go:    4",
                  ui.LastStatus());
        run->OnStopMeasurement();
        Tick();
        EXPECT_EQ(kStopUser, model->m_curves[0].stopReason);
        EXPECT_EQ(1000, model->m_curves[0].stopAfter);
    }
}

// Step 0 ends by its counting time and the run waits for the next step. A stop at that point must
// leave the finished curve's kStopTimeOver and stop time untouched, even though elapsed now reads
// 50.
TEST_F(RunSeq, StopWhileWaitingChangesNoFinishedStep) {
    seq.steps = 5;
    run->OnStartMeasurement();
    Tick();
    Tick();
    lib.ctc = 1;
    lib.elapsed = 1000;
    Tick();  // step 0 measured and finished
    ASSERT_EQ(0, run->seqStepMeasuring);
    ASSERT_EQ(1, model->m_blockValid[0]);
    const CurveRecord before = model->m_curves[0];
    lib.elapsed = 50;
    run->OnStopMeasurement();
    Tick();
    EXPECT_EQ(0, run->running);
    EXPECT_EQ(before.stopReason, model->m_curves[0].stopReason);
    EXPECT_EQ(before.stopAfter, model->m_curves[0].stopAfter);
    EXPECT_EQ(kStopTimeOver, model->m_curves[0].stopReason);
}

}  // namespace
