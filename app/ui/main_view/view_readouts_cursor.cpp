// The main view's data cursor: opening it, the crosses over the plot, the hold of the
// reference point by Shift and Caps Lock, and the picks by click and arrow key.
#include "app_object.h"
#include "data_pointer.h"
#include "gdi.h"
#include "histogram.h"
#include "view_parts.h"
#include "view_readouts.h"

namespace {

constexpr const char* kCurveNotShownMessage =
    "The Curve you selected is not enabled!\nUse the Trace Map Dialog \"Show\".";

// Hands every change of the view's hold to the cursor dialog.
class DialogHoldSink : public HoldSink {
  public:
    // The sink looks up the dialog on every change. A hold change while no cursor dialog is open
    // is dropped.
    explicit DialogHoldSink(ViewReadouts& readouts) : m_readouts(readouts) {}
    void SetDialogHold(bool hold) override {
        if (CDataPointer* dialog = m_readouts.DataCursor()) {
            if (hold) {
                dialog->SetHold();
            } else {
                dialog->ClearHold();
            }
        }
    }

  private:
    ViewReadouts& m_readouts;
};

// False for a negative or too large index. Callers such as UpdateCursorColor can then index
// traceMap and traceColors with a trace that passed this test.
bool TraceShown(const CHistogram& model, int trace) {
    return trace >= 0 && trace < kDisplayTraces && model.m_display.traceMap[trace].shown != 0;
}

}  // namespace

// A second call only brings the open dialog forward. Nothing opens without a model. The hold sink
// is made and registered once, then reused by every later opening. If Create fails, the new dialog
// object is deleted and the pointer cleared, so no later call sees a dialog without a window.
void ViewReadouts::OnDataCursor() {
    if (m_dataCursor) {
        ::SetActiveWindow(m_dataCursor->m_hWnd);
        return;
    }
    if (!m_view.Model()) return;
    if (!m_holdSink) {
        m_holdSink = std::make_unique<DialogHoldSink>(*this);
        m_cursor.SetSink(m_holdSink.get());
    }
    m_dataCursor = new CDataPointer(*this);
    m_cursor.Open();  // centre once, nothing placed, no hold (the dialog's flag too)
    if (!m_dataCursor->Create()) {
        delete m_dataCursor;
        m_dataCursor = nullptr;
        return;
    }
    // The hold is cleared once more now that the dialog's window exists. The repaint then lets
    // DrawCursorCross draw the centred cross.
    m_dataCursor->ClearHold();
    m_view.Window().Invalidate();
}

void ViewReadouts::UpdateCursorColor() {
    CHistogram* model = m_view.Model();
    if (!m_dataCursor || !model) return;
    const int trace = m_dataCursor->AppliedTrace();
    // Only the low 24 bits of the stored colour are kept, so 0x01FF0000 gives 0xFF0000. A trace
    // that is not shown gets the button-face colour.
    m_dataCursor->SetSwatchColour(
        TraceShown(*model, trace)
            ? static_cast<COLORREF>(model->m_display.traceColors[trace] & 0xFFFFFF)
            : ::GetSysColor(COLOR_BTNFACE));
}

// Caps Lock counts only when pressed, while Shift reports both press and release. Nothing happens
// while the cursor dialog is closed.
void ViewReadouts::CursorKey(WPARAM virtualKey, bool down) {
    if (!m_dataCursor) return;
    if (virtualKey == VK_CAPITAL && down) m_cursor.CapsLockDown();
    if (virtualKey == VK_SHIFT) {
        if (down) {
            m_cursor.ShiftDown();
        } else {
            m_cursor.ShiftUp();
        }
    }
}

// Shift and Caps Lock return false, so the message still gets its normal handling after the cursor
// has seen it. Arrows are used up only on key down; their key up passes on.
bool ViewReadouts::TranslateCursorKey(const MSG& msg) {
    if (!m_dataCursor || (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP)) return false;
    const bool down = msg.message == WM_KEYDOWN;
    if (msg.wParam == VK_SHIFT || msg.wParam == VK_CAPITAL) {
        // Auto-repeat of a held key is no new press.
        if (!(down && (msg.lParam & (1L << 30)) != 0)) CursorKey(msg.wParam, down);
        return false;
    }
    if (down && (msg.wParam == VK_LEFT || msg.wParam == VK_RIGHT)) {
        StepCursor(msg.wParam == VK_RIGHT ? +1 : -1);
        return true;
    }
    return false;
}

// The step uses the dialog's applied trace as it is. Unlike a click, it does not check first
// whether that trace is shown.
void ViewReadouts::StepCursor(int direction) {
    CHistogram* model = m_view.Model();
    if (!m_dataCursor || !model) return;
    const int trace = m_dataCursor->AppliedTrace();
    // An empty trace (nothing drawn) has no point to step to: nothing changes.
    if (!m_cursor.Step(model->DisplayBuffer(trace), direction)) return;
    m_dataCursor->UpdateReadouts(m_cursor.currentIndex);
    RedrawCursorArea(PlotAreaNow());
}

// Takes keyboard focus for the view before anything else. A click on a trace that is not shown
// greys the swatch, warns and picks nothing.
void ViewReadouts::OnCursorClick(POINT at) {
    CHistogram* model = m_view.Model();
    if (!m_dataCursor || !model) return;
    ::SetFocus(m_view.Window().m_hWnd);  // the arrow keys and Shift reach the view from now on
    const int trace = m_dataCursor->AppliedTrace();
    if (!TraceShown(*model, trace)) {
        m_dataCursor->SetSwatchColour(::GetSysColor(COLOR_BTNFACE));
        AfxMessageBox(kCurveNotShownMessage, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const RECT area = PlotAreaNow();
    // The click is made relative to the plot area. With area left 40 and top 20, a click at (140,
    // 70) goes to Click as (100, 50).
    if (!m_cursor.Click(model->DisplayBuffer(trace), at.x - area.left, at.y - area.top)) return;
    m_dataCursor->UpdateReadouts(m_cursor.currentIndex);
    RedrawCursorArea(area);
}

// A cross's arms reach 10 pixels from its centre. Widening the rectangle by 10 erases a cross
// drawn at the right edge; TRUE erases the background too.
void ViewReadouts::RedrawCursorArea(RECT plotArea) {
    // The cross reaches past the plot's right edge.
    plotArea.right += 10;
    ::InvalidateRect(m_view.Window().m_hWnd, &plotArea, TRUE);
}

namespace {

// The viewport origin moves to the plot area's corner plus one, so `at` is in plot coordinates.
// The old pen is selected back before the new one is deleted. The origin is reset to 0,0, not to
// the saved one.
void DrawCrossAt(CDC& dc, const RECT& plotArea, DisplayPoint at, COLORREF colour) {
    HPEN pen = ::CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = ::SelectObject(dc.m_hDC, pen);
    POINT oldOrigin{};
    ::SetViewportOrgEx(dc.m_hDC, plotArea.left + 1, plotArea.top + 1, &oldOrigin);
    ::MoveToEx(dc.m_hDC, at.x - 10, at.y, nullptr);
    ::LineTo(dc.m_hDC, at.x + 10, at.y);
    ::MoveToEx(dc.m_hDC, at.x, at.y - 10, nullptr);
    ::LineTo(dc.m_hDC, at.x, at.y + 10);
    ::SelectObject(dc.m_hDC, old);
    ::DeleteObject(pen);
    ::SetViewportOrgEx(dc.m_hDC, 0, 0, nullptr);
}

}  // namespace

// The grey reference cross is drawn first, and only once a point is placed, so the current cross
// lies on top. Right after opening, the current cross sits at the plot's centre once: a 400×300
// area gives (200, 150). It turns dark red when it covers the reference point.
void ViewReadouts::DrawCursorCross(CDC& dc) {
    CHistogram* model = m_view.Model();
    if (!m_dataCursor || !model) return;
    const RECT area = PlotAreaNow();
    const int trace = m_dataCursor->AppliedTrace();
    DisplayPoint current = model->GetDisplayPoint(trace, m_cursor.currentIndex);
    const DisplayPoint reference = model->GetDisplayPoint(trace, m_cursor.referenceIndex);
    if (m_cursor.cursorPlaced) DrawCrossAt(dc, area, reference, RGB(0x78, 0x78, 0x78));
    if (m_cursor.TakeCentreOnOpen()) {
        current = DisplayPoint{(area.right - area.left) / 2, (area.bottom - area.top) / 2};
    }
    const bool onReference = current.x == reference.x && current.y == reference.y;
    DrawCrossAt(dc, area, current, onReference ? RGB(150, 0, 0) : RGB(0, 0, 0));
}
