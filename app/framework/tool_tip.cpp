/*
 * Wraps a tooltip window for rectangles of one owner window. Create must run first: AddTool
 * returns FALSE, and the other calls do nothing, while no tip window exists. Tools are keyed by
 * the owner and an id, so SetToolRect moves the rectangle that AddTool registered under the same
 * id.
 */
#include "tool_tip.h"

#include <commctrl.h>

CToolTipCtrl::~CToolTipCtrl() {
    // The tip window is destroyed with the object. The IsWindow check skips a window that is
    // already gone.
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

BOOL CToolTipCtrl::Create(HWND owner) {
    m_owner = owner;
    m_hWnd = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                               ::GetModuleHandleA(nullptr), nullptr);
    return m_hWnd != nullptr;
}

BOOL CToolTipCtrl::AddTool(UINT_PTR id, const RECT& rect, const std::string& text) {
    if (!m_hWnd) return FALSE;
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = m_owner;
    tool.uId = id;
    tool.rect = rect;
    tool.lpszText = const_cast<char*>(text.c_str());
    return ::SendMessageA(m_hWnd, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
}

void CToolTipCtrl::SetToolRect(UINT_PTR id, const RECT& rect) {
    if (!m_hWnd) return;
    TTTOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = m_owner;
    tool.uId = id;
    tool.rect = rect;
    ::SendMessageA(m_hWnd, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&tool));
}

void CToolTipCtrl::SetMaxTipWidth(int width) {
    if (m_hWnd) ::SendMessageA(m_hWnd, TTM_SETMAXTIPWIDTH, 0, width);
}

void CToolTipCtrl::SetDelayTime(DWORD which, int ms) {
    if (m_hWnd) ::SendMessageA(m_hWnd, TTM_SETDELAYTIME, which, MAKELPARAM(ms, 0));
}
