#pragma once
// The General Settings dialog apart from its window: the values it edits, how they
// come from the model and the profile, and what OK does with them. The command
// itself (timers, the dialog run, re-initialisation after a clock change) is
// RunGeneralSettings, over the host interface the view implements.

#include <cstdint>

#include "model_records.h"

class CHistogram;

struct GeneralSettingsValues {
    int promptOverwrite = 0;
    int grid = 0;
    float displayPeriod = 0;  // s
    int hysteresis = -1;      // 0 about 3 mV, 1 about 35 mV
    int markerEdge[kMarkers] = {-1, -1, -1, -1};
    int markerEnable[kMarkers] = {-1, -1, -1, -1};
    int holdoff = 0;     // ns
    int drawMode = 0;    // 1 lines, 0 stairs
    int refSource = -1;  // REFSRC_ value
    uint32_t warningsMask = 0;
    int hysteresisAvailable = 0;
};

// The warning check boxes of the dialog: control id, text, WARNING_ bit.
struct WarningBox {
    int id;
    const char* text;
    uint32_t bit;
};
constexpr int kWarningBoxes = 12;
extern const WarningBox kWarningBoxTable[kWarningBoxes];

// The dialog's values from the model's live values and its profile copy.
GeneralSettingsValues GeneralSettingsFromModel(const CHistogram& model);
// Display period in whole ms (rounded: 0.7 s is 700 ms).
int DispRateFromPeriod(float seconds);
// The period spin: period + 0.1 s x delta, kept within 0.1..1.0; true in beep when the
// step went beyond a limit.
float StepDisplayPeriod(float seconds, int delta, bool* beep);
// Marker edges in bits 0-3, enables in bits 8-11.
int MarkerSettingsWord(const int (&edges)[kMarkers], const int (&enables)[kMarkers]);

// What OK changes in the model and the profile copy (the profile is then saved);
// true when the reference clock source changed (the instrument must be set up again).
bool ApplyGeneralSettings(const GeneralSettingsValues& values, CHistogram& model);

// What the command needs of the view around it.
class GeneralSettingsHost {
  public:
    virtual ~GeneralSettingsHost() = default;
    virtual bool Running() const = 0;
    virtual void StopMeasurement() = 0;  // the view's Stop command
    virtual void WaitMs(int ms) = 0;
    virtual void KillTimer(int id) = 0;
    virtual void StartTimer(int id, int periodMs) = 0;
    // Runs the dialog on values; true for OK (values then hold the dialog's).
    virtual bool RunDialog(GeneralSettingsValues& values) = 0;
    virtual void InvalidatePlot() = 0;
    virtual bool ControlPanelOpen() const = 0;
    virtual void CloseControlPanel() = 0;
    virtual void OpenControlPanel() = 0;
    virtual void ReconfigureHardware() = 0;
};

// The General Settings command of the view.
void RunGeneralSettings(CHistogram& model, GeneralSettingsHost& host);
