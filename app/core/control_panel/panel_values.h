#pragma once
// The values the acquisition control panel shows and edits, apart from its window:
// the trigger output, the sync input and two input channels, and the acquisition
// settings. The view fills them from the model; applying writes the changed groups
// back to the model and the instrument (panel_apply.h).

#include <cstdint>
#include <string>

#include "channel_settings.h"

class CHistogram;

// Rows of the panel: 0 the sync input, 1 and 2 the input channels.
constexpr int kPanelRows = 3;

struct ControlPanelValues {
    int subMode = -1;         // 0 oscilloscope, 1 integration, 3 SEQ (2 TRES only from old files)
    float trigOutPeriod = 0;  // µs
    int trigOutAlways = 0;    // "Force On"
    int trigOutWhileMeasuring = 0;               // "Auto On"
    InputChannelSettings rows[kPanelRows] = {};  // slots as the settings table counts them
    double resolution = 0;                       // ns, as shown
    int binning = 0;                             // binning code
    int offset = 0;                              // ns
    uint32_t stopCount = 1;
    float acqTime = 1;  // s
    int block = 0;
    int syncDivider = 1;  // 1, 2, 4 or 8
    int restart = 0;
    int stopAt = 0;
};

// The view's filling of the panel from the model (every value above).
void FillPanelFromModel(ControlPanelValues& values, const CHistogram& model);

// The mode combo box: index 0 "OSC", 1 "INT", 2 "SEQ"; sub-mode 2 (TRES) shows as SEQ.
int ModeIndexForSubMode(int subMode);
int SubModeForModeIndex(int index);
// The divider combo box: "None", "2", "4", "8".
int DividerIndex(int divider);
int DividerForIndex(int index);

// The panel's caption: "Tessarin 770 Control Panel  (Device S/N <serial>)", or
// "(hardware not active)" in place of the device.
std::string ControlPanelCaption(bool hardwareActive, const std::string& serial);
// Whether the view enables the panel's setting controls: not during a SEQ run (also
// between its steps, so no setting change restarts a finished step's block).
bool ControlPanelSettingsEnabled(int running, int subMode);
