// The main view's axis panel and big read-outs: the double clicks on the plot's axis
// strips, the read-out group boxes and the comment line, the axis panel's reopening
// after start-up and its record at exit.
#include "axis_pan.h"
#include "big_meter.h"
#include "data_exchange.h"
#include "data_pointer.h"
#include "frame_wnd.h"
#include "histogram.h"
#include "readout_texts.h"
#include "resource.h"
#include "view_parts.h"
#include "view_readouts.h"

namespace {

constexpr int kAxisStrip = 50;  // pixels of the plot frame's left and bottom edge

// The control's screen rectangle mapped into the view's client coordinates; a missing control
// gives an empty rectangle, which no click can fall inside.
RECT ControlRect(HWND view, int id) {
    RECT r{};
    HWND control = ::GetDlgItem(view, id);
    if (control == nullptr) return r;
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, view, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

ViewReadouts::ViewReadouts(MainViewParts& view) : m_view(view) {}

ViewReadouts::~ViewReadouts() = default;

CHistogram& ViewReadouts::ReadoutModel() {
    return *m_view.Model();
}

HWND ViewReadouts::ReadoutWindow() {
    return m_view.Window().m_hWnd;
}

void ViewReadouts::RedrawAllViews() {
    m_view.RedrawAllViews();
}

RECT ViewReadouts::PlotFrameNow() const {
    // Two pixels inside the frame control on each side.
    RECT r = ControlRect(m_view.Window().m_hWnd, IDC_PLOT_FRAME);
    ::InflateRect(&r, -2, -2);
    return r;
}

RECT ViewReadouts::PlotAreaNow() const {
    const RECT f = PlotFrameNow();
    // Margins inside the frame: 50 left and bottom for the axis labels, 30 top and right. A frame
    // of 0, 0, 600, 400 gives an area of 50, 30, 570, 350.
    return RECT{f.left + 50, f.top + 30, f.right - 30, f.bottom - 50};
}

void ViewReadouts::OnAxisPanel() {
    if (m_axisPan) {
        ::SetActiveWindow(m_axisPan->m_hWnd);
        return;
    }
    if (!m_view.Model()) return;
    m_axisPan = new CAxisPan(*this, m_view.FrameWindow());
    SyncAxisPanel();
    // A panel whose window could not be created is freed here, so the next double click tries
    // afresh.
    if (!m_axisPan->Create()) {
        delete m_axisPan;
        m_axisPan = nullptr;
    }
}

void ViewReadouts::SyncAxisPanel() {
    CHistogram* model = m_view.Model();
    if (!m_axisPan || !model) return;
    m_axisPan->m_values = AxisValuesOf(*model);
    // Values reach the controls only once the window exists; before that they wait in m_values for
    // Create.
    if (m_axisPan->m_hWnd) m_axisPan->UpdateData(FALSE);
}

void ViewReadouts::RedrawPlot() {
    const RECT frame = PlotFrameNow();
    ::InvalidateRect(m_view.Window().m_hWnd, &frame, TRUE);
}

void ViewReadouts::ReopenAxisPanel() {
    CHistogram* model = m_view.Model();
    if (!model || !model->m_profile.axisPanOpen) return;
    // Reopening at start-up must not take the focus: the window active before gets it back.
    HWND previous = ::GetActiveWindow();
    OnAxisPanel();
    if (previous) ::SetActiveWindow(previous);
}

int ViewReadouts::CloseAxisPanelForExit() {
    if (!m_axisPan) return 0;
    m_axisPan->OnCancel();  // keeps its position; clears m_axisPan
    return 1;
}

void ViewReadouts::OpenBigMeter(int index) {
    // Out-of-range indices are ignored; a meter is stored in its slot only after its window was
    // created.
    if (index < 0 || index >= kBigMeters) return;
    if (m_bigMeters[index]) {
        ::SetActiveWindow(m_bigMeters[index]->m_hWnd);
        return;
    }
    auto* meter = new CBigMeter(*this, index);
    if (!meter->Create()) {
        delete meter;
        return;
    }
    m_bigMeters[index] = meter;
}

void ViewReadouts::BigMeterClosed(int index) {
    // Clears the slot so the next double click on that box creates a new meter.
    if (index >= 0 && index < kBigMeters) m_bigMeters[index] = nullptr;
}

void ViewReadouts::RepaintBigMeters() {
    // Every display tick comes here: only a read-out that changed repaints its window.
    for (CBigMeter* meter : m_bigMeters) {
        if (meter && meter->m_hWnd) meter->FollowReadout();
    }
}

void ViewReadouts::OnMouse(UINT msg, LPARAM lParam) {
    // Through short, coordinates left of or above the client area stay negative instead of
    // becoming large positive values.
    const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    if (msg == WM_LBUTTONDOWN) {
        OnCursorClick(at);
        return;
    }
    if (msg != WM_LBUTTONDBLCLK) return;
    // Double clicks are tested in order: comment line, read-out boxes, axis strips, and only then
    // picked as a plot click.
    const RECT comment = ControlRect(m_view.Window().m_hWnd, IDC_COMMENT);
    if (::PtInRect(&comment, at)) {
        m_view.EditComment();
        return;
    }
    for (int i = 0; i < kBigMeters; ++i) {
        const RECT box = ControlRect(m_view.Window().m_hWnd, kReadoutBoxIds[i]);
        if (::PtInRect(&box, at)) {
            OpenBigMeter(i);
            return;
        }
    }
    const RECT f = PlotFrameNow();
    // The count strip is the frame's left 50 pixels, the time strip its bottom 50; a click in the
    // lower-left corner lies in both and opens the axis panel once.
    const RECT countStrip{f.left, f.top, f.left + kAxisStrip, f.bottom};
    const RECT timeStrip{f.left, f.bottom - kAxisStrip, f.right, f.bottom};
    if (::PtInRect(&countStrip, at) || ::PtInRect(&timeStrip, at)) {
        OnAxisPanel();
        return;
    }
    // A quick second click on the plot arrives as a double click: it picks too.
    OnCursorClick(at);
}

void ViewReadouts::CloseWindows() {
    if (m_axisPan) m_axisPan->OnCancel();
    for (CBigMeter*& meter : m_bigMeters) {
        if (meter) ::DestroyWindow(meter->m_hWnd);
        meter = nullptr;
    }
    if (m_dataCursor) {
        // The cursor's pointer is cleared before its window is destroyed; the axis panel's
        // OnCancel clears m_axisPan itself.
        CDataPointer* cursor = m_dataCursor;
        m_dataCursor = nullptr;
        ::DestroyWindow(cursor->m_hWnd);
    }
}
