// Applying the control panel to the model and the instrument: which library calls
// each change makes, in which order, and that an unchanged panel makes none.
#include "panel_apply.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "model_fixture.h"
#include "panel_values.h"
#include "spin_steps.h"
#include "trace_status.h"

namespace {

using Calls = std::vector<std::string>;

// The values as the panel's edit fields show them and read them back.
double ThroughText(double v) {
    // Formats with 15 significant digits and parses back, giving exactly what the edit field would
    // return.
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", v);
    return std::strtod(text, nullptr);
}
float ThroughText(float v) {
    char text[64];
    // Floats go through 6 significant digits, as their fields show them.
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(v));
    return std::strtof(text, nullptr);
}
// Also maps sub-mode and divider through their index tables, so the panel holds only values it can
// show.
void RoundTrip(ControlPanelValues& v) {
    v.resolution = ThroughText(v.resolution);
    v.trigOutPeriod = ThroughText(v.trigOutPeriod);
    v.acqTime = ThroughText(v.acqTime);
    v.subMode = SubModeForModeIndex(ModeIndexForSubMode(v.subMode));
    v.syncDivider = DividerForIndex(DividerIndex(v.syncDivider));
}

class PanelApply : public ModelFixture {
  protected:
    void SetUp() override {
        ModelFixture::SetUp();
        // Table of 5, 10, 20, 40 … ps, one entry per binning code.
        SetBase(5.0);
        model->m_hw.sync.divider = 1;
        model->m_hw.triggerOutputPeriod = 700;
        model->m_instrument.trigOutAlways = 1;
        model->m_meas.acqTime = 700;
        model->m_meas.stopCount = 4294967295u;
        model->m_meas.subMode = 1;
        // Fields in the order noted in AChannelTheInstrumentLacksIsNeverSet: mode, CFD level, zero
        // cross, edge level, edge, offset, dead time.
        model->m_hw.sync.input = InputChannelSettings{TRGMODE_CFD, -50, -10, 100, 1, 20, 3};
        model->m_inputs[0] = InputChannelSettings{TRGMODE_ETR, -60, -11, -200, 0, -35, 0};
        model->m_inputs[1] = InputChannelSettings{TRGMODE_ETR, -70, -12, 300, 1, 40, 5};
        // Calls are cleared after filling, so only those of ApplyPanel are compared.
        FillPanelFromModel(values, *model);
        lib.calls.clear();
    }
    void SetBase(double ps) {
        model->m_instrument.numBinningSteps = kResolutionSteps;
        for (int k = 0; k < kResolutionSteps; ++k)
            model->m_instrument.resolutionTable[k] = ps * (1 << k);
    }
    ControlPanelValues values;
};

TEST_F(PanelApply, ResolutionOfABinningCode) {
    SetBase(1.0);
    // Values are in ns: with a 1 ps base, code 0 is 0.001 and code 2 is 0.004.
    EXPECT_NEAR(1048.6, ResolutionForBinning(*model, 20), 1e-9);
    EXPECT_NEAR(0.001, ResolutionForBinning(*model, 0), 1e-15);
    // 0.003 lies between code 1 (0.002) and code 2 (0.004) and takes code 2.
    EXPECT_EQ(2, BinningForResolution(*model, 0.003));
    EXPECT_NEAR(0.004, ResolutionForBinning(*model, 2), 1e-15);
    // A resolution beyond the table gives -1.
    EXPECT_EQ(-1, BinningForResolution(*model, 1e9));
    SetBase(0.0);  // no base resolution: nothing to divide by, no endless search
    EXPECT_EQ(0.0, ResolutionForBinning(*model, 5));
    EXPECT_EQ(0, BinningForResolution(*model, 0.0));
}

TEST_F(PanelApply, AnUnchangedPanelMakesNoCallAfterItsTextRoundTrip) {
    for (double base : {1.0, 2.5, 5.0, 4.0}) {
        SetBase(base);
        for (int code = 0; code < kResolutionSteps; ++code) {
            model->m_meas.binning = code;
            FillPanelFromModel(values, *model);
            RoundTrip(values);
            lib.calls.clear();
            EXPECT_EQ(0, ApplyPanel(values, *model, true));
            // For every base and code, rounding the panel values through their text triggers no
            // call and leaves the binning unchanged.
            EXPECT_EQ(Calls{}, lib.calls) << base << " ps, code " << code;
            EXPECT_EQ(code, model->m_meas.binning);
        }
    }
}

// Panel row 0 is the sync; row r is input channel r − 1, so row 2's offset goes to channel 1. With
// the 5 ps base, 0.012 ns lies between 0.010 (code 1) and 0.020 (code 2) and takes code 2. The
// stop count 4294967295 from SetUp is passed as -1.
TEST_F(PanelApply, EachChangeMakesItsOwnCalls) {
    struct Case {
        const char* name;
        void (*change)(ControlPanelValues&);
        Calls expected;
    } cases[] = {
        {"divider", [](ControlPanelValues& v) { v.syncDivider = 2; }, {"SetSyncDiv 2"}},
        {"period 0.15 us",
         [](ControlPanelValues& v) { v.trigOutPeriod = 0.15f; },
         {"SetTriggerOutput 1"}},
        {"time", [](ControlPanelValues& v) { v.acqTime = 1.2345f; }, {}},
        {"resolution 0.012 ns",
         [](ControlPanelValues& v) { v.resolution = 0.012; },
         {"SetBinning 2", "SetOffset 0", "GetResolution", "ClearHistMem"}},
        {"sync to edge",
         [](ControlPanelValues& v) { v.rows[0].trigMode = TRGMODE_ETR; },
         {"SetSyncTrgMode 0", "SetSyncEdgeTrg 100 1"}},
        {"input 2 offset",
         [](ControlPanelValues& v) { v.rows[2].offset = 45; },
         {"SetInputChannelOffset 1 45"}},
        {"sync dead time",
         [](ControlPanelValues& v) { v.rows[0].deadTime = 0; },
         {"SetSyncDeadTime 0 800"}},
        {"stop count", [](ControlPanelValues& v) { v.stopAt = 1; }, {"SetStopOverflow 1 -1"}},
        {"mode", [](ControlPanelValues& v) { v.subMode = 0; }, {"ClearHistMem"}},
    };
    for (const Case& c : cases) {
        // SetUp per case, so each change is measured against the same baseline.
        SetUp();
        c.change(values);
        EXPECT_EQ(0, ApplyPanel(values, *model, false));
        EXPECT_EQ(c.expected, lib.calls) << c.name;
    }
    SetUp();
    values.trigOutPeriod = 0.15f;
    values.acqTime = 1.2345f;
    ApplyPanel(values, *model, false);
    // 0.15 µs becomes 150, and 1.2345 s is rounded to 1235 ms.
    EXPECT_EQ(150, model->m_hw.triggerOutputPeriod);
    EXPECT_EQ(1235, model->m_meas.acqTime);
}

TEST_F(PanelApply, ASyncTriggerFailureEndsThePass) {
    lib.results["SetSyncTrgMode"] = -5;
    values.rows[0].trigMode = TRGMODE_ETR;
    values.rows[1].offset = 10;
    values.rows[0].deadTime = 7;
    values.acqTime = 2;
    values.stopAt = 1;
    EXPECT_EQ(-5, ApplyPanel(values, *model, false));
    // The first failed call stops the pass: offset, acquisition time and stop flag keep their old
    // values.
    EXPECT_EQ(Calls{"SetSyncTrgMode 0"}, lib.calls);
    EXPECT_EQ(std::vector<int>{-5}, host.reports);
    EXPECT_EQ(-35, model->m_inputs[0].offset);
    EXPECT_EQ(700, model->m_meas.acqTime);
    EXPECT_EQ(0, model->m_meas.stopOnOverflow);

    lib.results.clear();  // the next apply takes the rest
    lib.calls.clear();
    EXPECT_EQ(0, ApplyPanel(values, *model, false));
    // Calls follow this order: sync trigger, input offset, sync dead time, stop; an acquisition
    // time change makes no call.
    EXPECT_EQ((Calls{"SetSyncTrgMode 0", "SetSyncEdgeTrg 100 1", "SetInputChannelOffset 0 10",
                     "SetSyncDeadTime 1 7000", "SetStopOverflow 1 -1"}),
              lib.calls);
}

TEST_F(PanelApply, AChannelTheInstrumentLacksIsNeverSet) {
    model->m_instrument.numInputChannels = 1;
    // mode, CFD level, zero cross, edge level, edge, offset, dead time
    values.rows[2] = InputChannelSettings{TRGMODE_CFD, -300, -5, 20, 1, 99, 9};
    EXPECT_EQ(0, ApplyPanel(values, *model, false));
    // Row 2 (channel 1) is skipped when the instrument has one input, both in the whole apply and
    // row by row.
    EXPECT_EQ(0, ApplyTriggerRow(values, *model, 2));
    EXPECT_EQ(Calls{}, lib.calls);
    EXPECT_FALSE(RowPresent(*model, 2));
    EXPECT_TRUE(RowPresent(*model, 1));
}

TEST_F(PanelApply, TresDataShowAsSeqAndBecomeSeqWhenApplied) {
    model->m_meas.subMode = 2;
    FillPanelFromModel(values, *model);
    EXPECT_EQ(2, ModeIndexForSubMode(values.subMode));
    RoundTrip(values);
    ApplyPanel(values, *model, false);
    // Sub-mode 2 shows as mode index 2 and becomes sub-mode 3 once applied, clearing the histogram
    // memory.
    EXPECT_EQ(3, model->m_meas.subMode);
    EXPECT_EQ(Calls{"ClearHistMem"}, lib.calls);
}

TEST_F(PanelApply, BlocksFollowTheChannelCountAndARunningCurveIsFinishedFirst) {
    values.block = 7;
    ApplyPanel(values, *model, false);
    // Block 7 is brought back to 6 in both model and panel.
    EXPECT_EQ(6, model->m_meas.curBlock);
    EXPECT_EQ(6, values.block);
    values.block = StepBlock(510, 1, 2).value;
    ApplyPanel(values, *model, false);
    EXPECT_EQ(510, model->m_meas.curBlock);

    model->m_meas.curBlock = 0;
    FillPanelFromModel(values, *model);
    model->StartMeasurement();
    // Marked as holding counts of this run, so finishing them on the block change makes them
    // valid.
    model->m_blockHasRunData[0] = model->m_blockHasRunData[1] = 1;
    lib.calls.clear();
    values.block = 2;
    ApplyPanel(values, *model, true);
    EXPECT_EQ(1, model->m_blockValid[0]);  // what was measured is kept
    EXPECT_EQ(1, model->m_blockValid[1]);
    // The old curves take what the instrument counted up to its stop; the new blocks
    // start from an empty histogram memory.
    EXPECT_EQ((Calls{"StopMeas", "SetTriggerOutput 7", "GetElapsedMeasTime", "GetAllHistograms",
                     "GetAllCountRates", "ClearHistMem", "GetResolution", "SetTriggerOutput 7",
                     "StartMeas 700"}),
              lib.calls);
    // Ends the run started above.
    model->StopMeasurement();
}

TEST_F(PanelApply, TraceStatusColoursTheBlockLabels) {
    for (int t = 0; t < kDisplayTraces; ++t)
        model->m_display.traceMap[t] = TraceMapEntry{100 + t, 1};
    model->m_meas.curBlock = 4;
    model->m_display.traceMap[2] = TraceMapEntry{4, 1};
    model->m_display.traceColors[2] = 0x00FF00;
    // Block 4 shows in trace 2: a blank label on that trace's colour, with the title in the
    // default colour passed in.
    TraceStatus s = ComputeTraceStatus(*model, 4, 0x123456);
    EXPECT_EQ("    ", s.blockText);
    EXPECT_EQ(0x00FF00u, s.blockBackground);
    EXPECT_EQ(0x123456u, s.titleTextColour);
    model->m_display.traceMap[2].shown = 0;
    model->m_blockValid[4] = 1;
    s = ComputeTraceStatus(*model, 4, 0x123456);
    // Hidden but valid: three '\x82' characters in the trace's colour on white, and the title
    // takes kBlockTakenColour.
    EXPECT_EQ(std::string(3, '\x82'), s.blockText);
    EXPECT_EQ(kWhite, s.blockBackground);
    EXPECT_EQ(0x00FF00u, s.blockTextColour);
    EXPECT_EQ(kBlockTakenColour, s.titleTextColour);
}

}  // namespace

namespace {
TEST(PanelCaption, NamesTheDeviceOrItsAbsence) {
    // With hardware the caption carries the serial; without, the serial given is ignored.
    EXPECT_EQ("Tessarin 770 Control Panel  (Device S/N 1000001)",
              ControlPanelCaption(true, "1000001"));
    EXPECT_EQ("Tessarin 770 Control Panel  (hardware not active)",
              ControlPanelCaption(false, "nodev"));
    EXPECT_TRUE(ControlPanelSettingsEnabled(1, 1));
    EXPECT_FALSE(ControlPanelSettingsEnabled(1, 3));
    EXPECT_TRUE(ControlPanelSettingsEnabled(0, 3));
}
}  // namespace
