#pragma once
// A test host for the panels: a data model over a scripted instrument, the owner a
// control panel needs, and a message pump that runs posted messages through the
// dialogs' keyboard handling (as the program's loop does).

#include <windows.h>
// The profile store's members share names with macros of windows.h.
#undef GetProfileInt
#undef GetProfileString
#undef WriteProfileString

#include <memory>

#include "app_object.h"
#include "control_panel_owner.h"
#include "fake_environment.h"
#include "fake_instrument.h"
#include "histogram.h"
#include "pers_pos_dialog.h"
#include "wnd.h"

class PanelHost : public ControlPanelOwner {
  public:
    explicit PanelHost(int channels) {
        CHistogram::SetFirstResetPending(false);
        model =
            NewActiveModel(WithInstrument(TestServices(profile, environment), &lib, &host), channels);
        model->m_instrument.features = FEATURE_PROG_TD | FEATURE_PROG_HYST;
        model->m_instrument.histLen = 65536;
        model->m_meas.acqTime = 1000;
        model->m_meas.subMode = 1;
        model->m_meas.stopCount = 100;
        model->m_hw.sync.divider = 1;
        model->m_hw.triggerOutputPeriod = 700;
        model->m_instrument.numBinningSteps = 20;
        for (int k = 0; k < kResolutionSteps; ++k)
            model->m_instrument.resolutionTable[k] = 5.0 * (1 << k);
        model->m_hw.sync.input = InputChannelSettings{TRGMODE_ETR, -50, -10, -100, 0, 0, 0};
        for (InputChannelSettings& in : model->m_inputs)
            in = InputChannelSettings{TRGMODE_ETR, -60, -12, -80, 0, 0, 0};
        // Window positions go to this host's profile, not the registry.
        CPersPosDialog::SetProfileStore(&profile);
    }
    ~PanelHost() override { CPersPosDialog::SetProfileStore(nullptr); }

    CHistogram& PanelModel() override { return *model; }
    bool MeasurementRunning() const override { return running; }
    void ControlPanelClosed() override { closed = true; }
    void OnTraceMap() override { ++traceMapOpened; }
    void OnStatusWindow() override {}

    MemoryProfileStore profile;
    FakeEnvironment environment;
    FakeInstrument lib;
    RecordingHost host;
    std::unique_ptr<CHistogram> model;
    bool running = false;
    bool closed = false;
    int traceMapOpened = 0;
};

// Runs every message waiting for this thread, keys through the dialogs first.
inline void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (AfxPreTranslateWindows(&msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}
