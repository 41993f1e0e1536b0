// The model's instrument settings: the library calls each setter makes, in order,
// with its failure handling.
#include <string>
#include <vector>

#include "model_fixture.h"

namespace {

using Calls = std::vector<std::string>;

// Uses ModelFixture's `model`, the fake library `lib` and the recording `host`.
class InstrumentSetters : public ModelFixture {};

// The model's nanoseconds go out as picoseconds after a leading 1; 0 sends the off form with 800;
// 3000000 ns is 3e9 ps, above INT_MAX, so 2147483647 is sent while the model keeps its value;
// without FEATURE_PROG_TD nothing is sent and the model's value becomes 0.
TEST_F(InstrumentSetters, DeadTimeIsSentAsOnAndPicosecondsOrOffWith800) {
    struct Case {
        int features;
        int deadTimeNs;
        const char* expectedCall;  // "" = nothing sent
        int modelAfter;
    } cases[] = {
        {FEATURE_PROG_TD, 0, "SetSyncDeadTime 0 800", 0},
        {FEATURE_PROG_TD, 5, "SetSyncDeadTime 1 5000", 5},
        {FEATURE_PROG_TD, 3000000, "SetSyncDeadTime 1 2147483647",
         3000000},  // clamped, no overflow
        {0, 5, "", 0},
    };
    for (const Case& c : cases) {
        lib.calls.clear();
        model->m_instrument.features = c.features;
        model->m_hw.sync.input.deadTime = c.deadTimeNs;
        // Argument 0 addresses the sync input, and the call returns 0 in every case, the one that
        // sends nothing included.
        EXPECT_EQ(0, model->ApplyDeadTime(0));
        EXPECT_EQ(c.expectedCall[0] ? Calls{c.expectedCall} : Calls{}, lib.calls) << c.deadTimeNs;
        EXPECT_EQ(c.modelAfter, model->m_hw.sync.input.deadTime);
    }
    model->m_instrument.features = FEATURE_PROG_TD;
    model->m_inputs[1].deadTime = 7;
    lib.calls.clear();
    // Argument 2 reads m_inputs[1] and sends input 1, so inputs are offset by one behind sync: 7
    // ns gives "1 1 7000".
    model->ApplyDeadTime(2);
    EXPECT_EQ(Calls{"SetInputDeadTime 1 1 7000"}, lib.calls);
}

TEST_F(InstrumentSetters, TriggerSettingsFollowTheModeAndStopAtTheFirstFailure) {
    // The calls below show the field order: mode, CFD level, CFD zero cross, edge level, edge.
    model->m_hw.sync.input = InputChannelSettings{TRGMODE_CFD, -50, 10, -100, 1, 0, 0};
    model->m_inputs[0] = InputChannelSettings{TRGMODE_ETR, -60, 11, -200, 0, 0, 0};
    model->m_inputs[1] = InputChannelSettings{7, -60, 11, -200, 0, 0, 0};
    // Sync in CFD mode sends its mode, then its CFD values; input 0 in edge mode sends its mode,
    // then its edge level and edge; mode 7 on input 1 matches neither, so only the mode goes out.
    EXPECT_EQ(0, model->ApplyTriggerSettings(0));
    EXPECT_EQ(0, model->ApplyTriggerSettings(1));
    EXPECT_EQ(0, model->ApplyTriggerSettings(2));
    EXPECT_EQ((Calls{"SetSyncTrgMode 1", "SetSyncCFD -50 10", "SetInputTrgMode 0 0",
                     "SetInputEdgeTrg 0 -200 0", "SetInputTrgMode 1 7"}),
              lib.calls);
    lib.calls.clear();
    lib.results["SetSyncTrgMode"] = -1;
    // The first failing call ends the sequence, and its code is returned unchanged.
    EXPECT_EQ(-1, model->ApplyTriggerSettings(0));
    EXPECT_EQ(Calls{"SetSyncTrgMode 1"}, lib.calls);
    EXPECT_TRUE(host.reports.empty());  // the caller reports
}

TEST_F(InstrumentSetters, InputSettingsRunChannelsThenBinningAndReportTheFirstFailure) {
    model->m_instrument.features = 0;
    model->m_meas.binning = 3;
    model->m_meas.offset = 20;
    model->m_instrument.numInputChannels = 1;
    // With no features and one channel: sync mode, trigger and offset, then the same for each
    // input, then binning and offset, and last the resolution read back into m_meas.resolution.
    model->ApplyInputSettings(MODE_HIST);
    EXPECT_EQ((Calls{"SetSyncTrgMode 0", "SetSyncEdgeTrg 0 0", "SetSyncChannelOffset 0",
                     "SetInputTrgMode 0 0", "SetInputEdgeTrg 0 0 0", "SetInputChannelOffset 0 0",
                     "SetBinning 3", "SetOffset 20", "GetResolution"}),
              lib.calls);
    EXPECT_DOUBLE_EQ(5.0, model->m_meas.resolution);

    lib.calls.clear();
    model->ApplyInputSettings(MODE_T2);
    // In T2 the binning is not sent.
    EXPECT_EQ(0, lib.Count("SetBinning"));

    lib.calls.clear();
    lib.results["SetInputChannelOffset"] = -17;
    model->ApplyInputSettings(MODE_HIST);
    // The sequence stops at the failing call, and ApplyInputSettings reports it once itself,
    // unlike ApplyTriggerSettings.
    EXPECT_EQ("SetInputChannelOffset 0 0", lib.calls.back());
    EXPECT_EQ(std::vector<int>{-17}, host.reports);
}

TEST_F(InstrumentSetters, TriggerOutputIsOnOnlyWhenRequestedAndAccepted) {
    // The output is on when trigOutAlways is set, or when trigOutWhileMeasuring is set and the
    // view is running; otherwise 0 is still sent, and a failing SetTriggerOutput leaves it off
    // without a report.
    struct Case {
        int always, whileMeasuring, running, result;
        const char* call;
        int on;
    } cases[] = {
        {1, 0, 0, 0, "SetTriggerOutput 50", 1},  {0, 1, 1, 0, "SetTriggerOutput 50", 1},
        {0, 1, 0, 0, "SetTriggerOutput 0", 0},   {0, 0, 1, 0, "SetTriggerOutput 0", 0},
        {1, 0, 0, -5, "SetTriggerOutput 50", 0},
    };
    // 5099 ns goes out as 50: only the whole hundreds are kept.
    model->m_hw.triggerOutputPeriod = 5099;  // ns, sent in whole 100 ns
    for (const Case& c : cases) {
        lib.calls.clear();
        lib.results["SetTriggerOutput"] = c.result;
        // Starts from the opposite state so that each case has to change it.
        model->m_hw.triggerOutputOn = 1 - c.on;
        model->m_instrument.trigOutAlways = c.always;
        model->m_instrument.trigOutWhileMeasuring = c.whileMeasuring;
        host.running = c.running;
        model->UpdateTriggerOutput();
        EXPECT_EQ(Calls{c.call}, lib.calls);
        EXPECT_EQ(c.on, model->m_hw.triggerOutputOn);
    }
    EXPECT_TRUE(host.reports.empty());
}

// With hardwareActive 0 each of these returns without touching the library or the host and gives a
// neutral result: the no-instrument start code, CTC done, flags left as they were, zero rates and
// empty warnings.
TEST_F(InstrumentSetters, WithoutInstrumentNothingReachesTheLibrary) {
    model->m_instrument.hardwareActive = 0;
    model->ApplyInputSettings(MODE_HIST);
    model->ApplySyncDivider();
    model->ApplyInputHysteresis();
    model->ApplyBinningAndOffset();
    model->ClearBeforeStart();
    model->ApplyStopOverflow();
    model->UpdateTriggerOutputFor(1);
    model->ApplySettingsToHardware();
    EXPECT_EQ(0, model->SetupTTTRMode(MODE_T3));
    EXPECT_EQ(CHistogram::kStartNoInstrument, model->StartMeasurement());
    EXPECT_EQ(0, model->StopMeasurement());
    EXPECT_EQ(0, model->PollHistograms());
    int flags = 77;
    EXPECT_EQ(0, model->GetFlags(&flags));
    EXPECT_EQ(77, flags);
    EXPECT_EQ(1, model->IsCtcDone());
    int s = 1, c1 = 1, c2 = 1;
    model->GetRates(&s, &c1, &c2);
    EXPECT_EQ(0, s + c1 + c2);
    EXPECT_EQ("", model->GetWarningsText());
    EXPECT_TRUE(lib.calls.empty());
    EXPECT_TRUE(host.executionStates.empty());
    EXPECT_EQ(MODE_T3, model->m_profile.tttrMeasMode);  // the mode is kept even so
}

TEST_F(InstrumentSetters, TimeTaggedSetUpInitialisesAndReturnsOnlyTheInitialisationFailure) {
    // SetupTTTRMode first initialises with the mode and refClockSource; the binning is sent for T3
    // only, and the sync divider once.
    model->m_instrument.refClockSource = 1;
    model->m_instrument.numInputChannels = 0;
    EXPECT_EQ(0, model->SetupTTTRMode(MODE_T2));
    EXPECT_EQ("Initialize 2 1", lib.calls.front());
    EXPECT_EQ(0, lib.Count("SetBinning"));
    EXPECT_EQ(1, lib.Count("SetSyncDiv"));

    lib.calls.clear();
    EXPECT_EQ(0, model->SetupTTTRMode(MODE_T3));
    EXPECT_EQ(1, lib.Count("SetBinning"));

    lib.calls.clear();
    lib.results["Initialize"] = -9;
    // An initialisation failure stops before any other call, is reported once and is returned.
    EXPECT_EQ(-9, model->SetupTTTRMode(MODE_T3));
    EXPECT_EQ(Calls{"Initialize 3 1"}, lib.calls);
    EXPECT_EQ(std::vector<int>{-9}, host.reports);
}

TEST_F(InstrumentSetters, ApplyingAllSettingsReadsIdentityAndLowersTheBinning) {
    DeviceModelText = "Tessarin 770";
    lib.channels = 5;  // cut to 2
    lib.binSteps = 20;
    lib.baseResolution = 5.0;
    model->m_meas.binning = 23;
    for (int i = 0; i < kMarkers; ++i) {
        model->m_profile.tttrMarkerEdge[i] = i == 1 ? 1 : 0;
        model->m_profile.tttrMarkerEnable[i] = i == 3 ? 3 : 2;  // bit 0 counts
    }
    // Identity and limits come from the library: 5 channels are cut to 2 with enable mask 3, the
    // serial text becomes 1234567, binning 23 is lowered to 19 with 20 bin steps, and
    // resolutionTable[10] is 5.0 * 2^10.
    model->ApplySettingsToHardware();
    EXPECT_EQ(2, model->m_instrument.numInputChannels);
    EXPECT_EQ(2, model->m_hw.numInputChannels);
    EXPECT_EQ(3u, model->m_hw.inputEnableMask);
    EXPECT_EQ(1234567, model->m_hw.serialNumber);
    EXPECT_STREQ("Tessarin 770", model->m_hw.model);
    EXPECT_EQ(19, model->m_meas.binning);
    EXPECT_EQ("SetBinning 19", lib.Matching("SetBinning").at(0));
    EXPECT_DOUBLE_EQ(5.0 * 1024, model->m_instrument.resolutionTable[10]);
    // Edge bits sit in the low byte (marker 1 gives 0x02) and bit 0 of each enable in the next
    // byte (only marker 3 has it, giving 0x08 << 8).
    EXPECT_EQ(0x0802, model->m_hw.markerSettings);
    EXPECT_EQ("SetInputHysteresis 0", lib.Matching("SetInputHysteresis").at(0));
    EXPECT_TRUE(host.messages.empty());  // first reset: nothing kept to compare
    EXPECT_TRUE(host.reports.empty());
}

// A kept model that differs, or fewer kept channels than the instrument's 2, shows one message box
// and the settings still go out; a matching model, 0 kept channels or an empty kept model shows
// none.
TEST_F(InstrumentSetters, SettingsFromAnotherInstrumentWarnOnceAndGoOn) {
    DeviceModelText = "Tessarin 770";
    struct Case {
        const char* keptModel;
        int keptChannels;
        const char* startOfBox;  // "" = no box
    } cases[] = {
        {"Tessarin 770 2P", 2, "The settings in this file are from a different hardware model"},
        {"Tessarin 770", 1, "The settings in this file are from hardware with fewer channels"},
        {"Tessarin 770", 2, ""},
        {"Tessarin 770", 0, ""},
        {"", 1, ""},
    };
    for (const Case& c : cases) {
        host.messages.clear();
        lib.calls.clear();
        CopyFixedText(model->m_hw.model, c.keptModel);
        model->m_hw.numInputChannels = c.keptChannels;
        model->ApplySettingsToHardware();
        if (c.startOfBox[0] == '\0') {
            EXPECT_TRUE(host.messages.empty()) << c.keptModel << c.keptChannels;
        } else {
            ASSERT_EQ(1u, host.messages.size());
            EXPECT_EQ(0u, host.messages[0].find(c.startOfBox));
        }
        EXPECT_EQ(1, lib.Count("SetOffset"));  // the operation went on
    }
}

// The failing step ends the whole operation with exactly one report: a serial failure stops before
// the channel count is read, and a base-resolution failure stops before the binning is sent.
TEST_F(InstrumentSetters, ApplyingAllSettingsEndsAtTheFirstFailureWithOneReport) {
    lib.results["GetSerialNumber"] = -3;
    model->ApplySettingsToHardware();
    EXPECT_EQ(std::vector<int>{-3}, host.reports);
    EXPECT_EQ(0, lib.Count("GetNumOfInputChannels"));

    // Scripted results persist across calls, so they are cleared along with the logs between the
    // phases.
    lib.results.clear();
    host.reports.clear();
    lib.calls.clear();
    lib.results["GetBaseResolution"] = -6;
    model->ApplySettingsToHardware();
    EXPECT_EQ(std::vector<int>{-6}, host.reports);
    EXPECT_EQ(0, lib.Count("SetBinning"));
}

}  // namespace
