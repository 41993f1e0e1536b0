#pragma once
// CToolTipCtrl: tips over rectangles of one window. The tips watch that window's
// mouse moves themselves (subclassing), so its owner need not relay them.

#include <windows.h>

#include <string>

class CToolTipCtrl {
  public:
    CToolTipCtrl() = default;
    CToolTipCtrl(const CToolTipCtrl&) = delete;
    CToolTipCtrl& operator=(const CToolTipCtrl&) = delete;
    ~CToolTipCtrl();

    // A tip window that shows also while the owner's window is inactive.
    BOOL Create(HWND owner);
    HWND GetSafeHwnd() const { return m_hWnd; }

    // Tool `id` over `rect` (the owner's client coordinates).
    BOOL AddTool(UINT_PTR id, const RECT& rect, const std::string& text);
    void SetToolRect(UINT_PTR id, const RECT& rect);
    void SetMaxTipWidth(int width);
    // TTDT_AUTOPOP, TTDT_INITIAL or TTDT_RESHOW, in milliseconds.
    void SetDelayTime(DWORD which, int ms);

  private:
    HWND m_hWnd = nullptr;
    HWND m_owner = nullptr;
};
