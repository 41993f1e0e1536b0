/*
 * Creates the frame from a title and an optional menu, lays out its bars and view, routes commands
 * and accelerators, and updates menu items as a popup opens. RecalcLayout runs on each resize that
 * is not a minimize. It takes the tool bar's and the preview bar's heights off the top and the
 * status bar's height off the bottom, and gives the view what remains. A command goes first to the
 * active view, then to the frame's own handlers, then to the application object; the first that
 * handles it stops the search.
 */
#include "frame_wnd.h"

#include "app_object.h"
#include "document.h"
#include "view.h"

BOOL CFrameWnd::Create(const char* title, DWORD style, const RECT& rect, UINT menuId) {
    // A menu loaded here belongs to the window once creation succeeds; when creation fails it is
    // destroyed here, since no window took it.
    HMENU menu =
        menuId ? ::LoadMenuA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(menuId)) : nullptr;
    const char* cls = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW),
                                          reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    // CW_USEDEFAULT in left lets the system choose position and size, and the other fields are
    // ignored. Otherwise right and bottom become width and height: {10,20,410,320} gives 400 by
    // 300 at (10,20).
    const bool defaultPlace = rect.left == CW_USEDEFAULT;
    if (CreateEx(0, cls, title, style, rect.left, defaultPlace ? CW_USEDEFAULT : rect.top,
                 defaultPlace ? CW_USEDEFAULT : rect.right - rect.left,
                 defaultPlace ? CW_USEDEFAULT : rect.bottom - rect.top, nullptr, menu)) {
        return TRUE;
    }
    if (menu) ::DestroyMenu(menu);
    return FALSE;
}

BOOL CFrameWnd::LoadAccelTable(UINT id) {
    m_hAccelTable = ::LoadAcceleratorsA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
    return m_hAccelTable != nullptr;
}

CDocument* CFrameWnd::GetActiveDocument() const {
    return m_pActiveView ? m_pActiveView->GetDocument() : nullptr;
}

void CFrameWnd::RecalcLayout() {
    if (!m_hWnd) return;
    RECT client{};
    GetClientRect(&client);
    if (m_pToolBar && m_pToolBar->m_hWnd && m_pToolBar->IsWindowVisible()) {
        client.top += m_pToolBar->RecalcLayout();
    }
    // The preview bar's height comes off the top after the tool bar's, so the preview bar sits
    // below the tool bar.
    client.top += PreviewBarHeight(client);
    if (m_pStatusBar && m_pStatusBar->m_hWnd && m_pStatusBar->IsWindowVisible()) {
        m_pStatusBar->RecalcLayout();
        RECT bar{};
        m_pStatusBar->GetWindowRect(&bar);
        client.bottom -= bar.bottom - bar.top;
    }
    // A frame too short for its bars would give the view a negative height; clamping to zero keeps
    // the rectangle passed to MoveWindow valid.
    if (client.bottom < client.top) client.bottom = client.top;
    if (m_pActiveView && m_pActiveView->m_hWnd) m_pActiveView->MoveWindow(client);
}

bool CFrameWnd::OnCmdMsg(UINT id, CmdRequest request, CCmdUI* ui) {
    if (m_pActiveView && m_pActiveView->OnCmdMsg(id, request, ui)) return true;
    if (CWnd::OnCmdMsg(id, request, ui)) return true;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(id, request, ui);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg) {
    // Only keyboard messages can be accelerators; any other message, or a frame without a table,
    // goes on to normal dispatch.
    if (!m_hAccelTable || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
    return ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, msg) != 0;
}

void CFrameWnd::OnIdleUpdateCmdUI() {
    if (m_pToolBar && m_pToolBar->m_hWnd) m_pToolBar->OnUpdateCmdUI(this, true);
    if (m_pStatusBar && m_pStatusBar->m_hWnd) m_pStatusBar->OnUpdateCmdUI(this, true);
    UpdatePreviewBar();
}

void CFrameWnd::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    // A minimized frame has no usable client area, so layout is skipped here and redone on the
    // resize that restores it.
    if (type != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::OnInitMenuPopup(HMENU menu, UINT index, BOOL isSystemMenu) {
    CWnd::OnInitMenuPopup(menu, index, isSystemMenu);
    if (isSystemMenu) return;
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        const UINT id = ::GetMenuItemID(menu, i);
        if (id == 0 || id == static_cast<UINT>(-1)) continue;  // separators and sub-menus
        // Each command item is passed to the update handler that this frame's routing finds, so
        // its state is set before the menu shows.
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_hMenu = menu;
        ui.m_nIndex = static_cast<UINT>(i);
        ui.DoUpdate(this, true);
    }
}

void CFrameWnd::OnDestroy() {
    // The pointer is cleared before the base runs, so no routing or layout during destruction
    // reaches the view.
    m_pActiveView = nullptr;
    CWnd::OnDestroy();
}
