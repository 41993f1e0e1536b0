// The main view's acquisition control panel, General Settings and SEQ configuration:
// their commands, keeping the open panel in step with the model, reopening it at the
// first idle moment and closing it at exit, and the run control's calls into it.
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
#include "view_run_ui.h"

namespace {

// What the General Settings command needs of the view around it.
class ViewSettingsHost : public CSoftSetHost {
  public:
    explicit ViewSettingsHost(CTessarinView& view) : CSoftSetHost(&view), m_view(view) {}

    bool Running() const override { return m_view.IsRunning() != 0; }
    void StopMeasurement() override { m_view.Run().OnStopMeasurement(); }
    void WaitMs(int ms) override { ::Sleep(static_cast<DWORD>(ms)); }
    void KillTimer(int id) override { m_view.KillTimer(static_cast<UINT_PTR>(id)); }
    void StartTimer(int id, int periodMs) override { m_view.Run().StartTimer(id, periodMs); }
    void InvalidatePlot() override { m_view.RepaintPlotArea(); }
    bool ControlPanelOpen() const override { return m_view.ControlPanel() != nullptr; }
    void CloseControlPanel() override {
        if (CCtrlPan* panel = m_view.ControlPanel()) panel->OnCancel();
    }
    void OpenControlPanel() override { m_view.OnControlPanel(); }
    void ReconfigureHardware() override { m_view.Run().ReconfigureHardware(); }

  private:
    CTessarinView& m_view;
};

}  // namespace

// The panels' commands (the trace map's too); the run control enables them by run state.
void CTessarinView::AddPanelCommands() {
    AddCommand(ID_CONTROL_PANEL, [this] { OnControlPanel(); });
    AddCommand(ID_CONTROL_PANEL_MENU, [this] { OnControlPanel(); });
    AddCommand(ID_GENERAL_SETTINGS, [this] { OnGeneralSettings(); });
    AddCommand(ID_SEQ_CONFIG, [this] { OnSeqConfig(); });
    AddCommand(ID_TRACE_MAP, [this] { OnTraceMap(); });
    AddCommand(ID_TRACE_MAP_MENU, [this] { OnTraceMap(); });
    for (UINT id : {ID_CONTROL_PANEL, ID_CONTROL_PANEL_MENU, ID_GENERAL_SETTINGS, ID_SEQ_CONFIG}) {
        AddUpdate(id, [this, id](CCmdUI& ui) {
            ui.Enable(m_run && m_run->CommandEnabled(static_cast<int>(id), false) == 1);
        });
    }
}

void CTessarinView::OnControlPanel() {
    CHistogram* model = Model();
    if (!model || !m_hWnd) return;
    if (m_controlPanel) {
        ::SetActiveWindow(m_controlPanel->m_hWnd);
    } else {
        // Owned by the main window; the panel deletes itself when its window is gone.
        m_controlPanel = new CCtrlPan(*this);
        SyncControlPanel();
        if (!m_controlPanel->Create()) {
            m_controlPanel = nullptr;
            return;
        }
    }
    m_controlPanel->EnableControls(ControlPanelSettingsEnabled(IsRunning(), model->m_subMode));
    UpdateControlPanelCaption();
}

void CTessarinView::SyncControlPanel() {
    CHistogram* model = Model();
    if (!m_controlPanel || !model) return;
    FillPanelFromModel(m_controlPanel->m_values, *model);
    m_controlPanel->UpdateTraceStatus();
}

void CTessarinView::UpdateControlPanelCaption() {
    CHistogram* model = Model();
    if (!m_controlPanel || !m_controlPanel->m_hWnd || !model) return;
    m_controlPanel->SetWindowText(
        ControlPanelCaption(model->m_hardwareActive != 0, DeviceSerialText));
}

void CTessarinView::SyncOpenControlPanel() {
    if (!m_controlPanel) return;
    SyncControlPanel();
    m_controlPanel->ShowValues();
}

void CTessarinView::ReopenControlPanel() {
    CHistogram* model = Model();
    if (!model || !model->m_profile.cPanOpen) return;
    HWND active = ::GetActiveWindow();
    OnControlPanel();
    if (active) ::SetActiveWindow(active);
}

int CTessarinView::CloseControlPanelForExit() {
    if (!m_controlPanel) return 0;
    m_controlPanel->OnCancel();
    return 1;
}

void CTessarinView::UpdateControlPanelTraceStatus() {
    if (m_controlPanel) m_controlPanel->UpdateTraceStatus();
}

void CTessarinView::OnStatusWindow() {
    // The panel's "Status" button stays hidden and disabled, so nothing reaches here.
}

void CTessarinView::OnGeneralSettings() {
    CHistogram* model = Model();
    if (!model || !m_run) return;
    ViewSettingsHost host(*this);
    RunGeneralSettings(*model, host);
}

void CTessarinView::OnSeqConfig() {
    if (CHistogram* model = Model()) RunSeqConfig(*m_seqMode, *model);
}

// The run control's calls into the control panel.

bool ViewRunUi::ControlPanelTakeValues() {
    CCtrlPan* panel = m_view.ControlPanel();
    return !panel || !panel->m_hWnd || panel->UpdateData(TRUE);
}

void ViewRunUi::ControlPanelOk() {
    if (CCtrlPan* panel = m_view.ControlPanel()) panel->OnOK();
}

void ViewRunUi::ControlPanelEnableControls(bool enable) {
    if (CCtrlPan* panel = m_view.ControlPanel()) panel->EnableControls(enable);
}

void ViewRunUi::ControlPanelUpdateTraceStatus() {
    m_view.UpdateControlPanelTraceStatus();
}

void ViewRunUi::ControlPanelShowBlock(int block) {
    if (CCtrlPan* panel = m_view.ControlPanel()) panel->ShowBlock(block);
}

void ViewRunUi::ControlPanelEnableModeCombo(bool enable) {
    if (CCtrlPan* panel = m_view.ControlPanel()) panel->EnableModeCombo(enable);
}
