/*
 * Carries the run control's calls to the main view's window, main frame, document, control panel
 * and trace map. Most calls first check that the view's window, the frame or the panel exists, and
 * do nothing otherwise. Read-out changes also repaint the open big meters, so those follow a
 * field's enabled state.
 */
#include "view_run_ui.h"

#include "big_meter.h"
#include "ctrl_pan.h"
#include "data_pointer.h"
#include "main_frame.h"
#include "tessarin_doc.h"
#include "tessarin_view.h"
#include "trace_map_dlg.h"
#include "view_control_panel.h"
#include "view_readouts.h"
#include "view_trace_map.h"

namespace {
// The five control ids that EnableRateFields switches together. Each one also repaints the big
// meters through EnableReadout.
const int kRateFields[] = {1032, 1033, 1034, 1035, 1037};
}

// Returns false while the view has no window, or when the window's SetTimer returns zero.
bool ViewRunUi::SetTimer(int id, int periodMs) {
    return m_view.m_hWnd && m_view.SetTimer(static_cast<UINT_PTR>(id), static_cast<UINT>(periodMs));
}

void ViewRunUi::KillTimer(int id) {
    if (m_view.m_hWnd) m_view.KillTimer(static_cast<UINT_PTR>(id));
}

void ViewRunUi::ShowMessage(const std::string& text) {
    AfxMessageBox(text);
}

// True only for OK. Escape or closing the box counts as cancel.
bool ViewRunUi::AskOkCancel(const std::string& text) {
    return AfxMessageBox(text, MB_OKCANCEL) == IDOK;
}

void ViewRunUi::SetStatusText(const std::string& text) {
    SetStatusPaneText(text);
}

void ViewRunUi::SetWarningIcon(const std::string& text) {
    if (CMainFrame* frame = m_view.MainFrame()) frame->SetWarningIcon(text);
}

void ViewRunUi::UpdateCommandStates() {
    if (CMainFrame* frame = m_view.MainFrame()) frame->OnIdleUpdateCmdUI();
}

void ViewRunUi::RepaintFrame() {
    if (CMainFrame* frame = m_view.MainFrame()) frame->UpdateWindow();
}

void ViewRunUi::SetWaitCursor(bool wait) {
    ::SetCursor(::LoadCursor(nullptr, wait ? IDC_WAIT : IDC_ARROW));
}

void ViewRunUi::EnableRateFields(bool enable) {
    for (int id : kRateFields) EnableReadout(id, enable);
}

void ViewRunUi::SetReadoutText(int controlId, const std::string& text) {
    if (m_view.m_hWnd) m_view.SetDlgItemText(controlId, text);
}

// The big meters are repainted even when the control id is not found in the view.
void ViewRunUi::EnableReadout(int controlId, bool enable) {
    if (!m_view.m_hWnd) return;
    if (CWnd* item = m_view.GetDlgItem(controlId)) item->EnableWindow(enable);
    // An open big read-out shows its source grey while that is disabled.
    m_view.Readouts().RepaintBigMeters();
}

// Indexes outside 0 to 6 are ignored, as are closed meters and meters without a window.
void ViewRunUi::RepaintBigMeter(int index) {
    if (index < 0 || index >= ViewReadouts::kBigMeters) return;
    CBigMeter* meter = m_view.Readouts().BigMeter(index);
    if (meter && meter->m_hWnd) meter->FollowReadout();
}

void ViewRunUi::RedrawPlotArea() {
    m_view.InvalidatePlotArea();
}

void ViewRunUi::RedrawView() {
    if (m_view.m_hWnd) m_view.Invalidate();
}

// Closing goes through the dialog's own Cancel path, not a direct destroy.
void ViewRunUi::CloseDataCursor() {
    if (CDataPointer* cursor = m_view.Readouts().DataCursor()) cursor->OnCancel();
}

bool ViewRunUi::DocumentModified() const {
    CTessarinDoc* doc = m_view.GetDocument();
    return doc && doc->IsModified();
}

void ViewRunUi::SetDocumentModified() {
    if (CTessarinDoc* doc = m_view.GetDocument()) doc->SetModifiedFlag(TRUE);
}

// The run control's calls into the control panel.

bool ViewRunUi::ControlPanelTakeValues() {
    // True when there is no panel or no panel window, since there is nothing to check. Otherwise
    // it is UpdateData's result, which is false when a field fails its check.
    CCtrlPan* panel = m_view.ControlPanel().Panel();
    return !panel || !panel->m_hWnd || panel->UpdateData(TRUE);
}

void ViewRunUi::ControlPanelOk() {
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

// The run control's calls into the trace map.

void ViewRunUi::TraceMapReset(int showMask) {
    if (CTraceMap* map = m_view.TraceMap().Dialog())
        map->ResetMapping(static_cast<unsigned>(showMask));
}

// The dialog is first refreshed from the model, and its mapping is then taken back into the model.
void ViewRunUi::TraceMapTickRefresh() {
    ViewTraceMap& traceMap = m_view.TraceMap();
    if (!traceMap.Dialog()) return;
    traceMap.RefreshTraceMap();
    traceMap.TakeTraceMapFromDialog();
}
