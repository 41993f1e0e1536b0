// The main view's trace map: its command, the statistics texts it shows, its mapping
// taken into the model, closing it at exit, and the run control's calls into it.
#include <windows.h>

#include <cstring>

#include "curve_detail_dlg.h"
#include "histogram.h"
#include "resource.h"
#include "tessarin_doc.h"
#include "tessarin_view.h"
#include "trace_map_dlg.h"
#include "view_run_ui.h"

void CTessarinView::OnTraceMap() {
    if (m_traceMap) {
        ::SetActiveWindow(m_traceMap->m_hWnd);
        return;
    }
    if (!Model() || !m_hWnd) return;
    // Owned by the main window; the dialog deletes itself when its window is gone.
    m_traceMap = new CTraceMap(this);
    RefreshTraceMap();
    if (!m_traceMap->Create()) m_traceMap = nullptr;
}

void CTessarinView::RefreshTraceMap() {
    CHistogram* model = Model();
    if (!m_traceMap || !model) return;
    m_traceMap->SetTraceColors(model->m_traceColors);
    TraceMapState state;
    ReadTraceMap(*model, &state);
    m_traceMap->SetMapping(state);
    m_traceStats = ComputeTraceMapReadouts(*model);
    m_traceMap->SetReadouts(&m_traceStats);
}

void CTessarinView::TakeTraceMapFromDialog() {
    CHistogram* model = Model();
    if (!model) return;
    model->m_profile.curveShow = 0;
    if (!m_traceMap) return;
    ApplyTraceMap(m_traceMap->GetMapping(), *model);
    m_traceMap->UpdateBlockList(true);
    UpdateCursorColor();
}

void CTessarinView::CloseTraceMap() {
    if (m_traceMap) m_traceMap->Close();
}

void CTessarinView::RedrawAllViews() {
    if (CTessarinDoc* doc = GetDocument()) doc->UpdateAllViews(nullptr);
}

void CTessarinView::RepaintPlotArea() {
    if (m_runUi) m_runUi->RedrawPlotArea();
}

void CTessarinView::OpenCurveDetails(int trace, int block) {
    CHistogram* model = Model();
    if (!model || block < 0 || block >= kCurveBlocks) return;
    CCurveDetailDlg details(nullptr);
    details.m_record = model->m_curves[block];
    details.m_trace = trace;
    details.m_block = block;
    const char* created = model->m_header.creationTime;
    details.m_creationTime.assign(created, strnlen(created, sizeof model->m_header.creationTime));
    details.m_warningsMask = model->m_profile.warningsMask;
    details.m_api = model->Services().instrument;
    details.DoModal();
}

// The run control's calls into the trace map.

void ViewRunUi::TraceMapReset(int showMask) {
    if (CTraceMap* map = m_view.TraceMap()) map->ResetMapping(static_cast<unsigned>(showMask));
}

void ViewRunUi::TraceMapTickRefresh() {
    if (!m_view.TraceMap()) return;
    m_view.RefreshTraceMap();
    m_view.TakeTraceMapFromDialog();
}
