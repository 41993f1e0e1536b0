/*
 * Hosts a dialog template as a child-window view and scrolls it when the client area is smaller
 * than the template. CreateViewWindow records the template's size. UpdateScrollBars, run on each
 * resize that is not a minimise, turns that size into a page size and a scroll limit for each
 * direction. OnScroll and OnMouseWheel compute a target point. ScrollToPosition then clamps the
 * point to the limits, moves the controls and the drawing together, and sets the bar positions.
 * Painting shifts the viewport origin by the scroll position, so OnDraw works in template
 * coordinates.
 */
#include "form_view.h"

#include <algorithm>

#include "gdi.h"

// This is the procedure CDialog uses; it binds the view when WM_INITDIALOG arrives during
// CreateDialogParamA.
INT_PTR CALLBACK FrameworkDialogProc(HWND, UINT, WPARAM, LPARAM);

BOOL CFormView::CreateViewWindow(HWND parent, UINT id) {
    HWND hwnd = ::CreateDialogParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m_templateId),
                                     parent, FrameworkDialogProc,
                                     reinterpret_cast<LPARAM>(static_cast<CWnd*>(this)));
    if (!hwnd) return FALSE;
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    // Measured right after creation, this size is the scroll range from here on.
    m_formSize = SIZE{r.right - r.left, r.bottom - r.top};
    ::SetWindowLongPtrA(hwnd, GWLP_ID, static_cast<LONG_PTR>(id));
    ::SetWindowLongA(hwnd, GWL_STYLE,
                     ::GetWindowLongA(hwnd, GWL_STYLE) | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    ::ShowWindow(hwnd, SW_SHOW);
    return TRUE;
}

void CFormView::OnPaint() {
    CPaintDC dc(this);
    ::SetViewportOrgEx(dc.m_hDC, -m_scroll.x, -m_scroll.y, nullptr);
    OnPrepareDC(dc, nullptr);
    OnDraw(dc);
}

void CFormView::OnSize(UINT type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    if (type != SIZE_MINIMIZED) UpdateScrollBars();
}

void CFormView::UpdateScrollBars() {
    // Showing or hiding a bar resizes the client area and comes back here.
    if (m_updatingBars || !m_hWnd || m_formSize.cx <= 0) return;
    m_updatingBars = true;
    // The room there is without any bar, then which bars the template needs in it; a
    // bar in one direction takes room from the other.
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const LONG style = ::GetWindowLongA(m_hWnd, GWL_STYLE);
    const int barWidth = ::GetSystemMetrics(SM_CXVSCROLL);
    const int barHeight = ::GetSystemMetrics(SM_CYHSCROLL);
    // Bars shown now are added back. A 400x300 client with a 17-pixel vertical bar gives roomX
    // 417.
    const int roomX = client.right + ((style & WS_VSCROLL) ? barWidth : 0);
    const int roomY = client.bottom + ((style & WS_HSCROLL) ? barHeight : 0);
    bool needX = roomX < m_formSize.cx;
    bool needY = roomY < m_formSize.cy;
    // Example with 17-pixel bars, a template of 500x310 and room of 417x320. needX is true (417 <
    // 500). needY starts false (320 >= 310), but the horizontal bar leaves 303 < 310, so needY
    // becomes true as well.
    if (needX && !needY) needY = roomY - barHeight < m_formSize.cy;
    if (needY && !needX) needX = roomX - barWidth < m_formSize.cx;
    // Continuing the example, page.cx = 417 - 17 = 400, so limit.cx = 500 - 400 = 100. A direction
    // without a bar has limit 0.
    m_page = SIZE{std::max(0, roomX - (needY ? barWidth : 0)),
                  std::max(0, roomY - (needX ? barHeight : 0))};
    m_scrollLimit = SIZE{needX ? m_formSize.cx - m_page.cx : 0,
                         needY ? m_formSize.cy - m_page.cy : 0};
    for (int bar : {SB_HORZ, SB_VERT}) {
        const bool need = bar == SB_HORZ ? needX : needY;
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE;
        // The range 0..size-1 with a page of page.cx lets the thumb go as far as size - page,
        // which is the limit computed above.
        si.nMax = need ? (bar == SB_HORZ ? m_formSize.cx : m_formSize.cy) - 1 : 0;
        si.nPage = need ? static_cast<UINT>(bar == SB_HORZ ? m_page.cx : m_page.cy) : 0;
        ::SetScrollInfo(m_hWnd, bar, &si, TRUE);
        ::ShowScrollBar(m_hWnd, bar, need ? TRUE : FALSE);
    }
    // The guard is released first. The position is clamped again to the new limits, because a
    // larger window can lower them.
    m_updatingBars = false;
    ScrollToPosition(m_scroll);  // within the new limits
}

void CFormView::ScrollToPosition(POINT pos) {
    if (!m_hWnd) return;
    pos.x = std::max<LONG>(0, std::min<LONG>(pos.x, m_scrollLimit.cx));
    pos.y = std::max<LONG>(0, std::min<LONG>(pos.y, m_scrollLimit.cy));
    // ScrollWindowEx takes how far the content moves. Going from 0 to 40 gives -40, which shifts
    // the content and the controls left or up.
    const int dx = m_scroll.x - pos.x;
    const int dy = m_scroll.y - pos.y;
    m_scroll = pos;
    if (dx || dy) {
        ::ScrollWindowEx(m_hWnd, dx, dy, nullptr, nullptr, nullptr, nullptr,
                         SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    }
    ::SetScrollPos(m_hWnd, SB_HORZ, pos.x, TRUE);
    ::SetScrollPos(m_hWnd, SB_VERT, pos.y, TRUE);
    // OnScrolled is called only when the position really changed.
    if (dx || dy) OnScrolled();
}

void CFormView::OnScroll(int bar, UINT code) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ::GetScrollInfo(m_hWnd, bar, &si);
    const bool horizontal = bar == SB_HORZ;
    const int page = horizontal ? m_page.cx : m_page.cy;
    // A line is a tenth of a page and at least 1 pixel.
    const int line = std::max(1, page / 10);
    int pos = horizontal ? m_scroll.x : m_scroll.y;
    switch (code) {
        case SB_LINEUP: pos -= line; break;
        case SB_LINEDOWN: pos += line; break;
        case SB_PAGEUP: pos -= page; break;
        case SB_PAGEDOWN: pos += page; break;
        case SB_TOP: pos = 0; break;
        // SB_BOTTOM asks for nMax, and ScrollToPosition lowers it to the limit.
        case SB_BOTTOM: pos = si.nMax; break;
        case SB_THUMBTRACK:
        // nTrackPos is the thumb position that GetScrollInfo read above, while the thumb is
        // dragged as well.
        case SB_THUMBPOSITION: pos = si.nTrackPos; break;
        default: return;
    }
    POINT to = m_scroll;
    (horizontal ? to.x : to.y) = pos;
    ScrollToPosition(to);
}

void CFormView::OnMouseWheel(int delta) {
    // The wheel does nothing when the form cannot scroll vertically.
    if (m_scrollLimit.cy <= 0) return;
    // Each notch of WHEEL_DELTA moves 3 lines, and a positive delta scrolls up: 120 gives -3 and
    // -240 gives 6. Because of integer division, a delta smaller than one notch gives 0.
    const int lines = -delta / WHEEL_DELTA * 3;
    ScrollToPosition(POINT{m_scroll.x, m_scroll.y + lines * std::max<LONG>(1, m_page.cy / 10)});
}

bool CFormView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // The bars' own messages only; a control that scrolls (a spin) names itself in lParam.
    if ((msg == WM_HSCROLL || msg == WM_VSCROLL) && lParam == 0) {
        OnScroll(msg == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam));
        *result = 0;
        return true;
    }
    if (msg == WM_MOUSEWHEEL) {
        OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        *result = 0;
        return true;
    }
    return CView::OnMessage(msg, wParam, lParam, result);
}
