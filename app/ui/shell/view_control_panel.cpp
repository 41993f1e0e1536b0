// The main view's acquisition control panel, General Settings and SEQ configuration:
// keeping the open panel in step with the model, reopening it at the first idle moment
// and closing it at exit, and the run control's calls into it.
#include <windows.h>

#include "ctrl_pan.h"
#include "histogram.h"
#include "main_frame.h"
#include "panel_values.h"
#include "process_globals.h"
#include "resource.h"
#include "seq_mode.h"
#include "soft_set.h"
#include "tessarin_view.h"
#include "view_control_panel.h"
#include "view_trace_map.h"
#include "view_run_ui.h"

namespace {

// What the General Settings command needs of the view around it.
class ViewSettingsHost : public CSoftSetHost {
  public:
    // The host exists only for the length of one RunGeneralSettings call in OnGeneralSettings, so
    // holding the view by reference is enough.
    explicit ViewSettingsHost(CTessarinView& view) : CSoftSetHost(&view), m_view(view) {}

    // Any nonzero IsRunning value counts as running.
    bool Running() const override { return m_view.IsRunning() != 0; }
    void StopMeasurement() override { m_view.Run().OnStopMeasurement(); }
    // Sleep blocks the user-interface thread for the whole wait, and no messages are handled
    // meanwhile.
    void WaitMs(int ms) override { ::Sleep(static_cast<DWORD>(ms)); }
    // Timers are stopped directly on the view's window, but they are started through the run
    // control.
    void KillTimer(int id) override { m_view.KillTimer(static_cast<UINT_PTR>(id)); }
    void StartTimer(int id, int periodMs) override { m_view.Run().StartTimer(id, periodMs); }
    void InvalidatePlot() override { m_view.InvalidatePlotArea(); }
    // The panel counts as open while the view's ControlPanel holds a panel pointer; closing goes
    // through the panel's Cancel path.
    bool ControlPanelOpen() const override { return m_view.ControlPanel().Panel() != nullptr; }
    void CloseControlPanel() override {
        if (CCtrlPan* panel = m_view.ControlPanel().Panel()) panel->OnCancel();
    }
    void OpenControlPanel() override { m_view.ControlPanel().Open(); }
    void ReconfigureHardware() override { m_view.Run().ReconfigureHardware(); }

  private:
    CTessarinView& m_view;
};

}  // namespace

ViewControlPanel::ViewControlPanel(CTessarinView& view)
    : m_view(view), m_seqMode(std::make_unique<CSeqMode>(&view)) {}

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

// Nothing opens without a model or before the view has a window. An existing panel is only
// activated. A new one is filled from the model by Sync before Create, so its controls start with
// the model's values.
void ViewControlPanel::Open() {
    CHistogram* model = m_view.Model();
    if (!model || !m_view.m_hWnd) return;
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
    // This runs for a reused panel and a new one alike: the controls follow the run state and the
    // model's sub-mode, and the caption is refreshed.
    m_panel->EnableControls(ControlPanelSettingsEnabled(m_view.IsRunning(), model->m_subMode));
    UpdateCaption();
}

// Copies the model into the panel's values and refreshes its trace status without redisplaying
// them; SyncAndShow adds ShowValues. Either pointer missing makes this a no-op.
void ViewControlPanel::Sync() {
    CHistogram* model = m_view.Model();
    if (!m_panel || !model) return;
    FillPanelFromModel(m_panel->m_values, *model);
    m_panel->UpdateTraceStatus();
}

void ViewControlPanel::UpdateCaption() {
    CHistogram* model = m_view.Model();
    // SetWindowText needs the panel's window, not only the object; the caption depends on whether
    // the hardware is active.
    if (!m_panel || !m_panel->m_hWnd || !model) return;
    m_panel->SetWindowText(ControlPanelCaption(model->m_hardwareActive != 0, DeviceSerialText));
}

void ViewControlPanel::SyncAndShow() {
    if (!m_panel) return;
    Sync();
    m_panel->ShowValues();
}

// Reopens only when the profile records the panel as open. Opening activates the panel, so the
// window that was active before is activated again afterwards and keeps the focus.
void ViewControlPanel::Reopen() {
    CHistogram* model = m_view.Model();
    if (!model || !model->m_profile.cPanOpen) return;
    HWND active = ::GetActiveWindow();
    Open();
    if (active) ::SetActiveWindow(active);
}

// Returns 1 when a panel was open and has been closed through its Cancel path, otherwise 0.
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

// General Settings need both a model and a run control; otherwise the command does nothing.
void ViewControlPanel::OnGeneralSettings() {
    CHistogram* model = m_view.Model();
    if (!model || !m_view.HasRunControl()) return;
    ViewSettingsHost host(m_view);
    RunGeneralSettings(*model, host);
}

void ViewControlPanel::OnSeqConfig() {
    if (CHistogram* model = m_view.Model()) RunSeqConfig(*m_seqMode, *model);
}

// The run control's calls into the control panel.

bool ViewRunUi::ControlPanelTakeValues() {
    // With no panel or no window there is nothing to take, so the answer is true; otherwise the
    // panel's UpdateData validation decides.
    CCtrlPan* panel = m_view.ControlPanel().Panel();
    return !panel || !panel->m_hWnd || panel->UpdateData(TRUE);
}

void ViewRunUi::ControlPanelOk() {
    // Each of these forwards only when a panel exists; without one the call is treated as it would
    // be for a closed panel.
    if (CCtrlPan* panel = m_view.ControlPanel().Panel()) panel->OnOK();
}

void ViewRunUi::ControlPanelEnableControls(bool enable) {
    if (CCtrlPan* panel = m_view.ControlPanel().Panel()) panel->EnableControls(enable);
}

void ViewRunUi::ControlPanelUpdateTraceStatus() {
    m_view.ControlPanel().UpdateTraceStatus();
}

void ViewRunUi::ControlPanelShowBlock(int block) {
    if (CCtrlPan* panel = m_view.ControlPanel().Panel()) panel->ShowBlock(block);
}

void ViewRunUi::ControlPanelEnableModeCombo(bool enable) {
    if (CCtrlPan* panel = m_view.ControlPanel().Panel()) panel->EnableModeCombo(enable);
}
