/*
 * Converts between the General Settings dialog's values and the model, which holds most settings
 * both as live values and as a profile copy. GeneralSettingsFromModel fills the dialog,
 * ApplyGeneralSettings writes the dialog's values on OK and saves the profile, and
 * RunGeneralSettings drives the command: it stops a running measurement, kills both timers, runs
 * the dialog, restarts the idle timer at the display rate and, when the clock source changed or
 * the instrument was lost, reconfigures the hardware with the control panel closed around it.
 */
#include "general_settings.h"

#include <cmath>

#include "histogram.h"

// Each entry ties a check box's control id to its label and to the bit it sets or clears in
// warningsMask.
const WarningBox kWarningBoxTable[kWarningBoxes] = {
    {1342, "SYNC_RATE_ZERO", WARNING_SYNC_RATE_ZERO},
    {1343, "SYNC_RATE_VERY_LOW", WARNING_SYNC_RATE_VERY_LOW},
    {1344, "SYNC_RATE_TOO_HIGH", WARNING_SYNC_RATE_TOO_HIGH},
    {1345, "INPT_RATE_ZERO", WARNING_INPT_RATE_ZERO},
    {1346, "INPT_RATE_TOO_HIGH", WARNING_INPT_RATE_TOO_HIGH},
    {1347, "INPT_RATE_RATIO", WARNING_INPT_RATE_RATIO},
    {1348, "DIVIDER_GREATER_ONE", WARNING_DIVIDER_GREATER_ONE},
    {1349, "TIME_SPAN_TOO_SMALL", WARNING_TIME_SPAN_TOO_SMALL},
    {1350, "OFFSET_UNNECESSARY", WARNING_OFFSET_UNNECESSARY},
    {1352, "DIVIDER_TOO_SMALL", WARNING_DIVIDER_TOO_SMALL},
    {1351, "COUNTS_DROPPED", WARNING_COUNTS_DROPPED},
    {1353, "USB20_SPEED_ONLY", WARNING_USB20_SPEED_ONLY},
};

GeneralSettingsValues GeneralSettingsFromModel(const CHistogram& model) {
    const ProfileSettings& p = model.m_profile;
    GeneralSettingsValues v;
    v.promptOverwrite = p.promptOverwrite;
    v.grid = p.grid;
    v.drawMode = p.drawMode;
    for (int i = 0; i < kMarkers; ++i) {
        v.markerEdge[i] = p.tttrMarkerEdge[i];
        v.markerEnable[i] = p.tttrMarkerEnable[i];
    }
    v.holdoff = p.tttrMarkerHoldoff;
    v.refSource = p.refClockSource;
    v.warningsMask = p.warningsMask;
    // The profile keeps whole milliseconds; 700 becomes 0.7 s for the spin.
    v.displayPeriod = static_cast<float>(p.dispRate / 1000.0);
    const bool programmable = (model.m_instrument.features & FEATURE_PROG_HYST) != 0;
    // Without programmable hysteresis the dialog shows 0 and the control is marked unavailable.
    v.hysteresis = programmable ? p.inputHysteresis : 0;
    v.hysteresisAvailable = programmable ? 1 : 0;
    return v;
}

int DispRateFromPeriod(float seconds) {
    // Rounds half up rather than truncating: 0.7f is slightly below 0.7, times 1000 gives
    // 699.99998, plus 0.5 floors to 700 where a plain cast would give 699.
    return static_cast<int>(std::floor(static_cast<double>(seconds) * 1000.0 + 0.5));
}

float StepDisplayPeriod(float seconds, int delta, bool* beep) {
    // One click moves the period by a tenth of a second from where it is (0.25 goes to
    // 0.35). The sum is taken in double precision and a result within a hair of a limit
    // counts as on it, so that ten clicks up from 0.1 end at 1.0 without a beep.
    constexpr double kMin = 0.1, kMax = 1.0, kTolerance = 1e-6;
    // From 0.95 one click up gives 1.05, above 1.0 + 1e-6, so beep is set and 1.0 returned.
    const double period = static_cast<double>(seconds) + 0.1 * delta;
    *beep = period > kMax + kTolerance || period < kMin - kTolerance;
    if (period >= kMax - kTolerance) return static_cast<float>(kMax);
    if (period <= kMin + kTolerance) return static_cast<float>(kMin);
    return static_cast<float>(period);
}

int MarkerSettingsWord(const int (&edges)[kMarkers], const int (&enables)[kMarkers]) {
    int word = 0;
    for (int i = 0; i < kMarkers; ++i) {
        // Edges {1,0,1,0} with all enables 1 give 0x0F05; only the low bit of each value is used.
        word |= (edges[i] & 1) << i;
        word |= (enables[i] & 1) << (8 + i);
    }
    return word;
}

bool ApplyGeneralSettings(const GeneralSettingsValues& v, CHistogram& model) {
    ProfileSettings& p = model.m_profile;
    p.dispRate = DispRateFromPeriod(v.displayPeriod);
    // The draw mode is written to the live display and to the profile copy.
    model.m_display.drawMode = v.drawMode;
    p.drawMode = v.drawMode;
    p.promptOverwrite = v.promptOverwrite;
    p.grid = v.grid;
    for (int i = 0; i < kMarkers; ++i) {
        p.tttrMarkerEdge[i] = v.markerEdge[i];
        p.tttrMarkerEnable[i] = v.markerEnable[i];
    }
    p.tttrMarkerHoldoff = v.holdoff;
    model.m_hw.markerSettings = MarkerSettingsWord(v.markerEdge, v.markerEnable);
    p.warningsMask = v.warningsMask;
    // Compared with the live instrument value before it is overwritten on the next line.
    const bool clockChanged = v.refSource != model.m_instrument.refClockSource;
    model.m_instrument.refClockSource = v.refSource;
    p.refClockSource = v.refSource;
    if (v.hysteresis != p.inputHysteresis) {
        p.inputHysteresis = v.hysteresis;
        model.m_hw.inputHysteresis = v.hysteresis;
        // With a changed clock the new hysteresis is left in m_hw for the reconfiguration that
        // RunGeneralSettings then starts.
        if (!clockChanged) model.ApplyInputHysteresis();
    }
    model.SaveSettings();  // a failed write is not reported
    return clockChanged;
}

void RunGeneralSettings(CHistogram& model, GeneralSettingsHost& host) {
    constexpr int kMeasurementTimer = 0;
    constexpr int kIdleTimer = 1;
    if (host.Running()) {
        host.StopMeasurement();
        // The measurement is stopped and given 100 ms before its timer is killed.
        host.WaitMs(100);
    }
    host.KillTimer(kMeasurementTimer);
    host.KillTimer(kIdleTimer);
    GeneralSettingsValues values = GeneralSettingsFromModel(model);
    if (!host.RunDialog(values)) {
        // Cancel restarts only the idle timer; the measurement timer stays off either way.
        host.StartTimer(kIdleTimer, model.m_profile.dispRate);
        return;
    }
    const bool clockChanged = ApplyGeneralSettings(values, model);
    host.StartTimer(kIdleTimer, model.m_profile.dispRate);
    host.InvalidatePlot();
    // After the loss of the instrument OK also searches for it again: that is how the
    // user brings back an instrument that was reconnected.
    if (!clockChanged && !model.m_instrument.instrumentLost) return;
    if (host.ControlPanelOpen()) host.CloseControlPanel();
    host.ReconfigureHardware();
    model.ApplySettingsToHardware();
    // The panel is reopened only when the profile records it as open.
    if (model.m_profile.cPanOpen) host.OpenControlPanel();
}
