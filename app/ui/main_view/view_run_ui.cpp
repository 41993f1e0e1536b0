#include "view_run_ui.h"

#include "big_meter.h"
#include "data_pointer.h"
#include "main_frame.h"
#include "tessarin_doc.h"
#include "tessarin_view.h"

namespace {
const int kRateFields[] = {1032, 1033, 1034, 1035, 1037};
}

bool ViewRunUi::SetTimer(int id, int periodMs) {
    return m_view.m_hWnd && m_view.SetTimer(static_cast<UINT_PTR>(id), static_cast<UINT>(periodMs));
}

void ViewRunUi::KillTimer(int id) {
    if (m_view.m_hWnd) m_view.KillTimer(static_cast<UINT_PTR>(id));
}

void ViewRunUi::ShowMessage(const std::string& text) {
    AfxMessageBox(text);
}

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

void ViewRunUi::EnableReadout(int controlId, bool enable) {
    if (!m_view.m_hWnd) return;
    if (CWnd* item = m_view.GetDlgItem(controlId)) item->EnableWindow(enable);
    // An open big read-out shows its source grey while that is disabled.
    m_view.RepaintBigMeters();
}

void ViewRunUi::RepaintBigMeter(int index) {
    if (index < 0 || index >= 7) return;
    if (CBigMeter* meter = m_view.BigMeter(index); meter && meter->m_hWnd) meter->FollowReadout();
}

void ViewRunUi::RedrawPlotArea() {
    m_view.InvalidatePlotArea();
}

void ViewRunUi::RedrawView() {
    if (m_view.m_hWnd) m_view.Invalidate();
}

void ViewRunUi::CloseDataCursor() {
    if (CDataPointer* cursor = m_view.DataCursor()) cursor->OnCancel();
}

bool ViewRunUi::DocumentModified() const {
    CTessarinDoc* doc = m_view.GetDocument();
    return doc && doc->IsModified();
}

void ViewRunUi::SetDocumentModified() {
    if (CTessarinDoc* doc = m_view.GetDocument()) doc->SetModifiedFlag(TRUE);
}
