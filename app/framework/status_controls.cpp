/*
 * Places controls inside status-bar panes. PaneRectangle finds a pane's area.
 * CStatusStatic::Create makes a static there and subclasses the bar, so the static's click
 * commands reach the frame. CStatusControl::Reposition moves a control back onto its pane after
 * the bars are laid out, finding the pane by the control's own id. That is why Create gives the
 * control the pane id.
 */
#include "status_controls.h"

int PaneRectangle(CStatusBar* bar, UINT paneId, RECT* rect) {
    int index = bar->CommandToIndex(paneId);
    bar->GetItemRect(index, rect);
    bar->SetPaneText(index, "", TRUE);
    // A zero-size (hidden) pane still yields a rectangle, set just past the bar's right edge. For
    // a bar whose client right edge is 400, left becomes 401 and right 402, so the control stays
    // out of sight.
    if (::IsRectEmpty(rect)) {
        RECT barRect{};
        bar->GetWindowRect(&barRect);
        ::ScreenToClient(bar->m_hWnd, reinterpret_cast<POINT*>(&barRect.left));
        ::ScreenToClient(bar->m_hWnd, reinterpret_cast<POINT*>(&barRect.right));
        rect->left = barRect.right + 1;
        rect->right = barRect.right + 2;
        rect->top = barRect.top;
        rect->bottom = barRect.bottom;
        return 0;
    }
    return 1;
}

namespace {
// The status bar keeps the commands of its controls to itself; a click on a control in a
// pane (SS_NOTIFY) reaches the bar's parent, the frame, as the command of the control's id.
LRESULT CALLBACK ForwardCommands(HWND bar, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                 DWORD_PTR) {
    if (msg == WM_COMMAND && lParam) {
        if (HWND parent = ::GetParent(bar)) return ::SendMessageA(parent, msg, wParam, lParam);
    }
    return ::DefSubclassProc(bar, msg, wParam, lParam);
}
constexpr UINT_PTR kForwardId = 0x7337;
}  // namespace

BOOL CStatusStatic::Create(CStatusBar* bar, UINT paneId, DWORD style) {
    RECT rect{};
    PaneRectangle(bar, paneId, &rect);
    BOOL created = CStatic::Create(nullptr, style | WS_CHILD, rect, bar, paneId);
    if (created) {
        SetFont(bar->GetFont(), TRUE);
        ::SetWindowSubclass(bar->m_hWnd, ForwardCommands, kForwardId, 0);
    }
    return created;
}

void CStatusControl::Reposition(CWnd* control) {
    if (!control || !control->m_hWnd) return;
    CStatusBar* bar = CStatusBar::FromHandle(::GetParent(control->m_hWnd));
    if (!bar) return;
    RECT rect{};
    bar->GetItemRect(bar->CommandToIndex(static_cast<UINT>(control->GetDlgCtrlID())), &rect);
    control->SetWindowPos(HWND_TOP, rect.left, rect.top, rect.right - rect.left,
                          rect.bottom - rect.top, 0);
}
