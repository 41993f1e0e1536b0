/*
 * Converts the model's stored units back into panel units: ms to s, ns to µs, and the binning code
 * to its bin width. FillPanelFromModel is thus the inverse of the rounding done when the panel is
 * applied. The remaining functions map the sub-mode and the sync divider to and from combo-box
 * indices, build the caption, and decide whether the setting controls are enabled.
 */
#include "panel_values.h"

#include "histogram.h"
#include "panel_apply.h"
#include "settings_table.h"

void FillPanelFromModel(ControlPanelValues& values, const CHistogram& model) {
    values.subMode = model.m_meas.subMode;
    for (int r = 0; r < kPanelRows; ++r) values.rows[r] = *ModelChannel(model, r);
    // For example, 1500 ms shows as 1.5 s; likewise 100 ns of trigger period shows as 0.1 µs.
    values.acqTime = static_cast<float>(model.m_meas.acqTime / 1000.0);
    values.binning = model.m_meas.binning;
    values.resolution = ResolutionForBinning(model, model.m_meas.binning);
    values.offset = model.m_meas.offset;
    values.stopCount = model.m_meas.stopCount;
    values.stopAt = model.m_meas.stopOnOverflow;
    values.restart = model.m_meas.restart;
    values.block = model.m_meas.curBlock;
    values.syncDivider = model.m_hw.sync.divider;
    values.trigOutPeriod = static_cast<float>(model.m_hw.triggerOutputPeriod / 1000.0);
    values.trigOutAlways = model.m_instrument.trigOutAlways;
    values.trigOutWhileMeasuring = model.m_instrument.trigOutWhileMeasuring;
}

// TRES and SEQ both map to index 2, and index 2 maps back to SEQ only, so TRES does not survive a
// round trip.
int ModeIndexForSubMode(int subMode) {
    if (subMode == kSubModeTres || subMode == kSubModeSeq) return 2;
    return subMode;
}

int SubModeForModeIndex(int index) {
    return index == 2 ? kSubModeSeq : index;
}

// Any divider other than 2, 4 or 8 (1 included) shows as index 0, "None".
int DividerIndex(int divider) {
    switch (divider) {
        case 2:
            return 1;
        case 4:
            return 2;
        case 8:
            return 3;
        default:
            return 0;
    }
}

// Indices 1..3 give 2, 4 and 8; any other index gives 1.
int DividerForIndex(int index) {
    return index >= 1 && index <= 3 ? 1 << index : 1;
}

std::string ControlPanelCaption(bool hardwareActive, const std::string& serial) {
    const std::string title = "Tessarin 770 Control Panel  (";
    if (!hardwareActive) return title + "hardware not active)";
    return title + "Device S/N " + serial + ")";
}

// A nonzero running value disables the controls only in SEQ mode.
bool ControlPanelSettingsEnabled(int running, int subMode) {
    return !(running && subMode == kSubModeSeq);
}
