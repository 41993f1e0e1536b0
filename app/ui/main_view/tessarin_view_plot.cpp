// CTessarinView: the plot and the read-outs under it, and the document's hints. The
// plot is drawn off screen and copied in one step, so the measurement ticks repaint it
// without flicker.
#include <array>

#include "gdi.h"
#include "gdi_canvas_win.h"
#include "histogram.h"
#include "memory_dc.h"
#include "readout_texts.h"
#include "tessarin_view.h"
#include "view_hints.h"
#include "view_readouts.h"

namespace {
CanvasRect ToCanvas(const ViewRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}
}  // namespace

void CTessarinView::OnDraw(CDC& dc) {
    // The printed page and the preview are drawn by OnPrint.
    if (dc.IsPrinting()) return;
    CHistogram* model = Model();
    // The screen's context has its origin at the scroll position: the part of the form
    // in view is the client area moved by it.
    RECT client{};
    GetClientRect(&client);
    const POINT scroll = GetScrollPosition();
    ::OffsetRect(&client, scroll.x, scroll.y);
    {
        CMemoryDC memory(dc, client);
        memory.FillSolidRect(client, ::GetSysColor(COLOR_BTNFACE));
        if (m_layoutCaptured && model) {
            const ViewRect& frame = m_layout.plotFrame;
            memory.FillSolidRect(RECT{frame.left, frame.top, frame.right, frame.bottom},
                                 RGB(255, 255, 255));
            HGDIOBJ oldFont = memory.SelectObject(::GetStockObject(ANSI_VAR_FONT));
            {
                GdiCanvas canvas(memory);
                model->DrawPlot(canvas, ToCanvas(frame), ToCanvas(m_layout.plotArea), 1, 0, 0);
            }
            memory.SelectObject(oldFont);
        }
    }  // copied to the screen here
    UpdateStatistics();
    // The data cursor's crosses go on top of the copied plot.
    m_readouts->DrawCursorCross(dc);
}

void CTessarinView::OnUpdate(CView* /*sender*/, LPARAM hint, void* hintObject) {
    switch (hint) {
        case kHintDataChanged:
            SyncPanels();
            return;
        case kHintComment:
            ShowComment();
            return;
        case kHintRect:
            if (m_hWnd && hintObject) {
                // A rectangle of the form, where it is in the client area now.
                RECT r = *static_cast<const RECT*>(hintObject);
                const POINT scroll = GetScrollPosition();
                ::OffsetRect(&r, -scroll.x, -scroll.y);
                ::InvalidateRect(m_hWnd, &r, TRUE);
                return;
            }
            break;
        default:
            break;
    }
    if (m_hWnd) Invalidate();
}

void CTessarinView::InvalidatePlotArea() {
    if (!m_layoutCaptured) {
        OnUpdate(nullptr, kHintRedraw, nullptr);
        return;
    }
    const ViewRect& a = m_layout.plotArea;
    RECT r{a.left, a.top, a.right, a.bottom};
    OnUpdate(nullptr, kHintRect, &r);
}

void CTessarinView::UpdateStatistics() {
    CHistogram* model = Model();
    if (!m_hWnd || !model) return;
    const auto texts = ReadoutTexts(model->m_live, model->m_meas.resolution);
    for (int i = 0; i < kViewReadouts; ++i) {
        // Only a changed text is set: setting one repaints the control.
        if (GetDlgItemText(kReadoutValueIds[i]) != texts[i])
            SetDlgItemText(kReadoutValueIds[i], texts[i]);
    }
    m_readouts->RepaintBigMeters();
}

bool CTessarinView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    m_readouts->OnMouse(msg, lParam);
    if (msg == WM_ERASEBKGND) {
        // OnDraw covers every pixel; erasing first would only flicker.
        *result = 1;
        return true;
    }
    return CFormView::OnMessage(msg, wParam, lParam, result);
}
