// The main view's acquisition control panel, General Settings and SEQ configuration:
// keeping the open panel in step with the model, reopening it at the first idle moment
// and closing it at exit.
#include <windows.h>

#include "ctrl_pan.h"
#include "histogram.h"
#include "main_frame.h"
#include "panel_values.h"
#include "process_globals.h"
#include "resource.h"
#include "seq_mode.h"
#include "soft_set.h"
#include "run_control.h"
#include "view_control_panel.h"
#include "view_parts.h"
#include "view_trace_map.h"

namespace {

// What the General Settings command needs of the view around it.
class ViewSettingsHost : public CSoftSetHost {
  public:
    // The run control exists: the command runs only then.
    ViewSettingsHost(MainViewParts& view, RunControl& run)
        : CSoftSetHost(&view.Window()), m_view(view), m_run(run) {}

    bool Running() const override { return m_view.IsRunning() != 0; }
    void StopMeasurement() override { m_run.OnStopMeasurement(); }
    void WaitMs(int ms) override { ::Sleep(static_cast<DWORD>(ms)); }
    void KillTimer(int id) override { m_view.Window().KillTimer(static_cast<UINT_PTR>(id)); }
    void StartTimer(int id, int periodMs) override { m_run.StartTimer(id, periodMs); }
    void InvalidatePlot() override { m_view.InvalidatePlotArea(); }
    bool ControlPanelOpen() const override { return m_view.ControlPanel().Panel() != nullptr; }
    void CloseControlPanel() override {
        if (CCtrlPan* panel = m_view.ControlPanel().Panel()) panel->OnCancel();
    }
    void OpenControlPanel() override { m_view.ControlPanel().Open(); }
    void ReconfigureHardware() override { m_run.ReconfigureHardware(); }

  private:
    MainViewParts& m_view;
    RunControl& m_run;
};

}  // namespace

ViewControlPanel::ViewControlPanel(MainViewParts& view)
    : m_view(view), m_seqMode(std::make_unique<CSeqMode>(&view.Window())) {}

ViewControlPanel::~ViewControlPanel() = default;

CHistogram& ViewControlPanel::PanelModel() {
    return *m_view.Model();
}

bool ViewControlPanel::MeasurementRunning() const {
    return m_view.IsRunning() != 0;
}

bool ViewControlPanel::EndStoppedRun() {
    return m_view.EndStoppedRun();
}

void ViewControlPanel::OnTraceMap() {
    m_view.TraceMap().Open();
}

void ViewControlPanel::Open() {
    CHistogram* model = m_view.Model();
    if (!model || !m_view.Window().m_hWnd) return;
    if (m_panel) {
        ::SetActiveWindow(m_panel->m_hWnd);
    } else {
        // Owned by the main window; the panel deletes itself when its window is gone.
        m_panel = new CCtrlPan(*this);
        Sync();
        if (!m_panel->Create()) {
            m_panel = nullptr;
            return;
        }
    }
    m_panel->EnableControls(ControlPanelSettingsEnabled(m_view.IsRunning(), model->m_meas.subMode));
    UpdateCaption();
}

void ViewControlPanel::Sync() {
    CHistogram* model = m_view.Model();
    if (!m_panel || !model) return;
    FillPanelFromModel(m_panel->m_values, *model);
    m_panel->UpdateTraceStatus();
}

void ViewControlPanel::UpdateCaption() {
    CHistogram* model = m_view.Model();
    if (!m_panel || !m_panel->m_hWnd || !model) return;
    m_panel->SetWindowText(
        ControlPanelCaption(model->m_instrument.hardwareActive != 0, DeviceSerialText));
}

void ViewControlPanel::SyncAndShow() {
    if (!m_panel) return;
    Sync();
    m_panel->ShowValues();
}

void ViewControlPanel::Reopen() {
    CHistogram* model = m_view.Model();
    if (!model || !model->m_profile.cPanOpen) return;
    HWND active = ::GetActiveWindow();
    Open();
    if (active) ::SetActiveWindow(active);
}

int ViewControlPanel::CloseForExit() {
    if (!m_panel) return 0;
    m_panel->OnCancel();
    return 1;
}

void ViewControlPanel::UpdateTraceStatus() {
    if (m_panel) m_panel->UpdateTraceStatus();
}

void ViewControlPanel::OnStatusWindow() {
    // The panel's "Status" button stays hidden and disabled, so nothing reaches here.
}

void ViewControlPanel::OnGeneralSettings() {
    CHistogram* model = m_view.Model();
    RunControl* run = m_view.Run();
    if (!model || !run) return;
    ViewSettingsHost host(m_view, *run);
    RunGeneralSettings(*model, host);
}

void ViewControlPanel::OnSeqConfig() {
    if (CHistogram* model = m_view.Model()) RunSeqConfig(*m_seqMode, *model);
}
