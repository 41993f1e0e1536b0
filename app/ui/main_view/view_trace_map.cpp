// The main view's trace map: opening it, the statistics texts it shows, its mapping
// taken into the model, and closing it at exit.
#include <windows.h>

#include <cstring>

#include "curve_detail_dlg.h"
#include "histogram.h"
#include "resource.h"
#include "trace_map_dlg.h"
#include "view_control_panel.h"
#include "view_parts.h"
#include "view_readouts.h"
#include "view_trace_map.h"

CHistogram& ViewTraceMap::TraceMapModel() {
    return *m_view.Model();
}

bool ViewTraceMap::IsMeasuring() const {
    return m_view.IsRunning() != 0;
}

// A second call brings the open dialog forward. Opening needs both a model and the view's window.
// If Create fails, only the pointer is cleared.
void ViewTraceMap::Open() {
    if (m_dialog) {
        ::SetActiveWindow(m_dialog->m_hWnd);
        return;
    }
    if (!m_view.Model() || !m_view.Window().m_hWnd) return;
    // Owned by the main window; the dialog deletes itself when its window is gone.
    m_dialog = new CTraceMap(this);
    // Filled before Create, so the dialog's first display already has the colours, mapping and
    // statistics.
    RefreshTraceMap();
    if (!m_dialog->Create()) m_dialog = nullptr;
}

void ViewTraceMap::RefreshTraceMap() {
    CHistogram* model = m_view.Model();
    if (!m_dialog || !model) return;
    m_dialog->SetTraceColors(model->m_display.traceColors);
    TraceMapState state;
    ReadTraceMap(*model, &state);
    m_dialog->SetMapping(state);
    // Kept in a member because the dialog is handed a pointer to it, which must stay valid after
    // this call.
    m_stats = ComputeTraceMapReadouts(*model);
    m_dialog->SetReadouts(&m_stats);
}

// curveShow is cleared even when no dialog is open. After the mapping is applied, the cursor's
// swatch is updated, since the applied trace may have been shown or hidden.
void ViewTraceMap::TakeTraceMapFromDialog() {
    CHistogram* model = m_view.Model();
    if (!model) return;
    model->m_profile.curveShow = 0;
    if (!m_dialog) return;
    ApplyTraceMap(m_dialog->GetMapping(), *model);
    m_dialog->UpdateBlockList(true);
    m_view.Readouts().UpdateCursorColor();
}

void ViewTraceMap::Close() {
    if (m_dialog) m_dialog->Close();
}

void ViewTraceMap::UpdateControlPanelTraceStatus() {
    m_view.ControlPanel().UpdateTraceStatus();
}

void ViewTraceMap::RedrawAllViews() {
    m_view.RedrawAllViews();
}

void ViewTraceMap::RepaintPlotArea() {
    m_view.InvalidatePlotArea();
}

void ViewTraceMap::OpenCurveDetails(int trace, int block) {
    CHistogram* model = m_view.Model();
    // Only the block is range-checked; the trace goes to the dialog as given.
    if (!model || block < 0 || block >= kCurveBlocks) return;
    CCurveDetailDlg details(nullptr);
    details.m_record = model->m_curves[block];
    details.m_trace = trace;
    details.m_block = block;
    const char* created = model->m_header.creationTime;
    // strnlen keeps the copy inside the field, even when creationTime has no terminating zero.
    details.m_creationTime.assign(created, strnlen(created, sizeof model->m_header.creationTime));
    details.m_warningsMask = model->m_profile.warningsMask;
    details.m_api = model->Services().instrument;
    details.DoModal();
}
