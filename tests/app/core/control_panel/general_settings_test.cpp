// The General Settings command and the comment: what OK changes, which library
// calls it makes, and how the view's timers and panel follow.
#include "general_settings.h"

#include <string>
#include <vector>

#include "comment_text.h"
#include "model_fixture.h"

namespace {

using Calls = std::vector<std::string>;

// Logs each UI action as text; RunDialog copies the values it is given into seen, applies edit to
// them and answers with ok.
class RecordingSettingsHost : public GeneralSettingsHost {
  public:
    std::vector<std::string> log;
    bool ok = true;
    bool panelOpen = false;
    GeneralSettingsValues seen;
    // Optional hook that plays the user's edits on the dialog values before OK or Cancel.
    void (*edit)(GeneralSettingsValues&) = nullptr;

    // Always idle; none of the expected logs below hold Stop or Wait.
    bool Running() const override { return false; }
    void StopMeasurement() override { log.push_back("Stop"); }
    void WaitMs(int ms) override { log.push_back("Wait " + std::to_string(ms)); }
    void KillTimer(int id) override { log.push_back("KillTimer " + std::to_string(id)); }
    void StartTimer(int id, int ms) override {
        log.push_back("StartTimer " + std::to_string(id) + " " + std::to_string(ms));
    }
    bool RunDialog(GeneralSettingsValues& v) override {
        seen = v;
        if (edit) edit(v);
        return ok;
    }
    void InvalidatePlot() override { log.push_back("Invalidate"); }
    bool ControlPanelOpen() const override { return panelOpen; }
    void CloseControlPanel() override { log.push_back("ClosePanel"); }
    void OpenControlPanel() override { log.push_back("OpenPanel"); }
    void ReconfigureHardware() override { log.push_back("Reconfigure"); }
};

class GeneralSettings : public ModelFixture {
  protected:
    // dispRate 100 means a 0.1 s display period, so timer 1 restarts at 100 unless OK changes it;
    // calls are cleared so only those of the settings show.
    void SetUp() override {
        ModelFixture::SetUp();
        model->m_profile.dispRate = 100;
        model->m_profile.inputHysteresis = 0;
        model->m_hw.inputHysteresis = 0;
        lib.calls.clear();
    }
    RecordingSettingsHost ui;
};

// Periods become whole milliseconds: 0.25 gives 250. Nine steps up from 0.1 reach 1.0 silently; a
// tenth stays at 1.0 and beeps, as does a step down from 0.1.
TEST_F(GeneralSettings, PeriodIsStoredRoundedAndItsSpinCountsTenths) {
    EXPECT_EQ(250, DispRateFromPeriod(0.25f));
    EXPECT_EQ(700, DispRateFromPeriod(0.7f));
    EXPECT_EQ(100, DispRateFromPeriod(0.1f));
    bool beep = false;
    float period = 0.1f;
    for (int i = 0; i < 9; ++i) {
        period = StepDisplayPeriod(period, 1, &beep);
        EXPECT_FALSE(beep) << i;
    }
    EXPECT_EQ(1.0f, period);
    EXPECT_EQ(1.0f, StepDisplayPeriod(period, 1, &beep));
    EXPECT_TRUE(beep);
    EXPECT_EQ(0.1f, StepDisplayPeriod(0.1f, -1, &beep));
    EXPECT_TRUE(beep);
}

// Steps go from the current value, not a tenths grid: 0.25 + 1 is 0.35. A step past a limit lands
// on it and beeps (0.15 − 1 gives 0.1); landing exactly on it (0.9 + 1, 0.2 − 1) does not beep.
TEST_F(GeneralSettings, PeriodSpinStepsATenthFromWhereThePeriodIsAndBeepsBeyondALimit) {
    struct Case {
        float from;
        int delta;
        float to;
        bool beep;
    } cases[] = {
        {0.25f, 1, 0.35f, false}, {0.25f, -1, 0.15f, false}, {0.35f, 3, 0.65f, false},
        {0.15f, -1, 0.1f, true},  {0.95f, 1, 1.0f, true},    {0.9f, 1, 1.0f, false},
        {0.2f, -1, 0.1f, false},  {1.0f, 1, 1.0f, true},     {0.1f, -1, 0.1f, true},
        {0.7f, -1, 0.6f, false},
    };
    for (const Case& c : cases) {
        // Starts opposite to the expected value, so the check proves the call wrote it.
        bool beep = !c.beep;
        const float to = StepDisplayPeriod(c.from, c.delta, &beep);
        EXPECT_NEAR(c.to, to, 1e-6f) << c.from << " " << c.delta;
        EXPECT_EQ(c.beep, beep) << c.from << " " << c.delta;
    }
}

TEST_F(GeneralSettings, MarkerWordAndWarningBoxes) {
    const int edges[kMarkers] = {1, 0, 1, 0};
    const int enables[kMarkers] = {1, 0, 1, 0};
    // Markers 0 and 2 set in both arrays give bits 0 and 2 in each byte: 0x05 and 0x05.
    EXPECT_EQ(0x0505, MarkerSettingsWord(edges, enables));
    int checked = 0;
    for (const WarningBox& box : kWarningBoxTable) {
        if (box.bit & 0x4000u) {
            ++checked;
            EXPECT_EQ(1353, box.id);
            EXPECT_STREQ("USB20_SPEED_ONLY", box.text);
        }
    }
    // Exactly one warning box carries bit 0x4000.
    EXPECT_EQ(1, checked);
}

TEST_F(GeneralSettings, HysteresisAloneIsOneCallWithTheClockNone) {
    GeneralSettingsValues v = GeneralSettingsFromModel(*model);
    EXPECT_EQ(1, v.hysteresisAvailable);
    v.hysteresis = 1;
    // A hysteresis change alone makes one library call and returns false.
    EXPECT_FALSE(ApplyGeneralSettings(v, *model));
    EXPECT_EQ(Calls{"SetInputHysteresis 1"}, lib.calls);

    lib.calls.clear();
    v = GeneralSettingsFromModel(*model);
    v.hysteresis = 0;
    v.refSource = REFSRC_EXTERNAL_10MHZ;
    // A clock change alone returns true, calls nothing and stores the source in both instrument
    // and profile.
    EXPECT_TRUE(ApplyGeneralSettings(v, *model));
    EXPECT_EQ(Calls{}, lib.calls);
    EXPECT_EQ(REFSRC_EXTERNAL_10MHZ, model->m_instrument.refClockSource);
    EXPECT_EQ(REFSRC_EXTERNAL_10MHZ, model->m_profile.refClockSource);
    EXPECT_EQ(0, model->m_hw.inputHysteresis);
}

TEST_F(GeneralSettings, OkStoresTheValuesInTheProfile) {
    ui.edit = [](GeneralSettingsValues& v) {
        v.displayPeriod = 0.7f;
        v.markerEdge[0] = v.markerEdge[2] = 1;
        v.markerEnable[0] = v.markerEnable[2] = 1;
        v.markerEdge[1] = v.markerEdge[3] = 0;
        v.markerEnable[1] = v.markerEnable[3] = 0;
        v.warningsMask = 0x4000;
        v.drawMode = 0;
    };
    RunGeneralSettings(*model, ui);
    EXPECT_EQ(700, model->m_profile.dispRate);
    EXPECT_EQ(0x0505, model->m_hw.markerSettings);
    EXPECT_EQ(0x4000u, model->m_profile.warningsMask);
    EXPECT_EQ(0, model->m_display.drawMode);
    // Both timers are stopped first; timer 1 restarts with the new 700 ms period and the plot is
    // redrawn.
    EXPECT_EQ((Calls{"KillTimer 0", "KillTimer 1", "StartTimer 1 700", "Invalidate"}), ui.log);
    EXPECT_EQ(700, profile.GetProfileInt("Display", "DispRate", 0));  // saved
}

TEST_F(GeneralSettings, CancelRestartsTheIdleTimerAndChangesNothing) {
    ui.ok = false;
    ui.edit = [](GeneralSettingsValues& v) { v.displayPeriod = 0.9f; };
    RunGeneralSettings(*model, ui);
    EXPECT_EQ((Calls{"KillTimer 0", "KillTimer 1", "StartTimer 1 100"}), ui.log);
    EXPECT_EQ(100, model->m_profile.dispRate);
    // The dialog was shown 0.1, the period derived from dispRate 100; the edit to 0.9 is dropped.
    EXPECT_FLOAT_EQ(0.1f, ui.seen.displayPeriod);
}

TEST_F(GeneralSettings, AClockChangeSetsTheInstrumentUpAgainAndReopensThePanelWhenAsked) {
    for (int cPanOpen : {0, 1}) {
        // Profile cleared and SetUp run again, so each pass starts from a fresh model.
        profile.Clear();
        SetUp();
        model->m_profile.cPanOpen = cPanOpen;
        ui.panelOpen = true;
        ui.edit = [](GeneralSettingsValues& v) { v.refSource = REFSRC_EXTERNAL_10MHZ; };
        RunGeneralSettings(*model, ui);
        Calls expected{"KillTimer 0", "KillTimer 1", "StartTimer 1 100",
                       "Invalidate",  "ClosePanel",  "Reconfigure"};
        if (cPanOpen) expected.push_back("OpenPanel");
        EXPECT_EQ(expected, ui.log);
        // One SetSyncDiv shows the setup sent the settings to the instrument again.
        EXPECT_EQ(1, lib.Count("SetSyncDiv"));  // the settings went to the instrument again
        ui.log.clear();
    }
}

// After the loss of the instrument, OK searches for it again even with the clock
// unchanged; Cancel does not.
TEST_F(GeneralSettings, OkAfterTheInstrumentWasLostSetsItUpAgain) {
    // Cancel below leaves the lost instrument alone; OK reconfigures without ClosePanel, since
    // panelOpen is false.
    model->m_instrument.instrumentLost = 1;
    ui.ok = false;
    RunGeneralSettings(*model, ui);
    EXPECT_EQ((Calls{"KillTimer 0", "KillTimer 1", "StartTimer 1 100"}), ui.log);
    ui.log.clear();
    ui.ok = true;
    RunGeneralSettings(*model, ui);
    EXPECT_EQ((Calls{"KillTimer 0", "KillTimer 1", "StartTimer 1 100", "Invalidate", "Reconfigure"}),
              ui.log);
}

TEST_F(GeneralSettings, ACommentKeeps255CharactersAndMarksTheDocument) {
    // Text over 255 characters keeps its first 255; a later store replaces it entirely.
    EXPECT_TRUE(StoreComment(*model, std::string(300, 'x'), 1));
    EXPECT_EQ(std::string(255, 'x'), CommentOfModel(*model));
    EXPECT_FALSE(StoreComment(*model, "short", 0));
    EXPECT_EQ("short", CommentOfModel(*model));
}

}  // namespace
