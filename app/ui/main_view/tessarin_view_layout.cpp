// CTessarinView: the form's layout. The plot frame follows the window; the comment
// line and the read-out strip move, centred under it (view_layout.h). Tool tips name
// the double-click targets.
#include <windows.h>
// (needs windows.h first)
#include <commctrl.h>

#include "readout_texts.h"
#include "resource.h"
#include "tessarin_view.h"

namespace {

RECT ToRect(const ViewRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

const char* const kCommentTip = "Double click to edit title and comment";
const char* const kReadoutTip = "Double click for large view";
const char* const kAxisTip = "Double click to edit axis setings";
constexpr UINT_PTR kCommentTool = 1;
constexpr UINT_PTR kFirstReadoutTool = 10;
constexpr int kReadoutsWithTip = 5;  // the time of the maximum and FWHM have none
constexpr UINT_PTR kTimeAxisTool = 20;
constexpr UINT_PTR kCountAxisTool = 21;

}  // namespace

RECT CTessarinView::ChildRect(int id) {
    RECT r{};
    if (HWND child = ::GetDlgItem(m_hWnd, id)) {
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    }
    return r;
}

void CTessarinView::MoveChild(int id, const ViewRect& rect, bool resize) {
    HWND child = ::GetDlgItem(m_hWnd, id);
    if (!child) return;
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (!resize) flags |= SWP_NOSIZE;
    ::SetWindowPos(child, nullptr, rect.left, rect.top, rect.Width(), rect.Height(), flags);
}

// The template's rectangles, once, before anything has moved.
void CTessarinView::CaptureLayout() {
    auto view = [](const RECT& r) { return ViewRect{r.left, r.top, r.right, r.bottom}; };
    const SIZE form = GetFormSize();
    m_initialLayout.formWidth = form.cx;
    m_initialLayout.formHeight = form.cy;
    m_initialLayout.plotControl = view(ChildRect(IDC_PLOT_FRAME));
    m_initialLayout.comment = view(ChildRect(IDC_COMMENT));
    for (int i = 0; i < kViewReadouts; ++i) {
        m_initialLayout.boxes[i] = view(ChildRect(kReadoutBoxIds[i]));
        m_initialLayout.values[i] = view(ChildRect(kReadoutValueIds[i]));
    }
    m_layout = LayoutForSize(m_initialLayout, form.cx, form.cy);
    m_layoutCaptured = true;
}

void CTessarinView::ApplyLayout(int width, int height) {
    m_layout = LayoutForSize(m_initialLayout, width, height);
    MoveChild(IDC_PLOT_FRAME, m_layout.plotControl, true);
    MoveChild(IDC_COMMENT, m_layout.comment, false);
    for (int i = 0; i < kViewReadouts; ++i) {
        MoveChild(kReadoutBoxIds[i], m_layout.boxes[i], false);
        MoveChild(kReadoutValueIds[i], m_layout.values[i], false);
    }
    OnScrolled();
}

void CTessarinView::OnScrolled() {
    // The tips' rectangles are the layout's, where the scroll position shows them.
    const POINT scroll = GetScrollPosition();
    auto inView = [&](const ViewRect& r) {
        RECT rect = ToRect(r);
        ::OffsetRect(&rect, -scroll.x, -scroll.y);
        return rect;
    };
    m_tooltip.SetToolRect(kCommentTool, inView(m_layout.comment));
    for (int i = 0; i < kViewReadouts; ++i)
        m_tooltip.SetToolRect(kFirstReadoutTool + i, inView(m_layout.boxes[i]));
    m_tooltip.SetToolRect(kTimeAxisTool, inView(m_layout.timeAxisStrip));
    m_tooltip.SetToolRect(kCountAxisTool, inView(m_layout.countAxisStrip));
}

void CTessarinView::CreateToolTips() {
    if (m_tooltip.GetSafeHwnd() || !m_tooltip.Create(m_hWnd)) return;
    m_tooltip.AddTool(kCommentTool, ToRect(m_layout.comment), kCommentTip);
    for (int i = 0; i < kReadoutsWithTip; ++i)
        m_tooltip.AddTool(kFirstReadoutTool + i, ToRect(m_layout.boxes[i]), kReadoutTip);
    m_tooltip.AddTool(kTimeAxisTool, ToRect(m_layout.timeAxisStrip), kAxisTip);
    m_tooltip.AddTool(kCountAxisTool, ToRect(m_layout.countAxisStrip), kAxisTip);
    m_tooltip.SetMaxTipWidth(32767);
    m_tooltip.SetDelayTime(TTDT_AUTOPOP, 1500);
    m_tooltip.SetDelayTime(TTDT_INITIAL, 300);
    m_tooltip.SetDelayTime(TTDT_RESHOW, 300);
}

void CTessarinView::OnSize(UINT type, int cx, int cy) {
    if (m_layoutCaptured && type != SIZE_MINIMIZED) {
        // The layout is laid out from the form's origin; the base then sets the scroll
        // bars for what no longer fits.
        ScrollToPosition(POINT{0, 0});
        ApplyLayout(cx, cy);
        Invalidate(TRUE);
    }
    CFormView::OnSize(type, cx, cy);
}
