#pragma once
// CWnd: a C++ object bound to one Win32 window.
//
// How a window gets its messages: every window created through CWnd::CreateEx uses
// the framework's window procedure (wnd.cpp), which finds the CWnd bound to the
// window and calls its virtual OnMessage. A class handles a message by overriding
// OnMessage with a switch and passes everything else to its base class; what no
// class handles goes to the default handling (DefWindowProc). Dialogs use the same
// OnMessage through their own procedure (dialog.cpp).

#include <windows.h>

#include <map>
#include <memory>
#include <string>

class CWnd {
  public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    // Destroys a window this object still owns, so that no message reaches a dead object.
    virtual ~CWnd();

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }

    // Creates a window of a registered class; the window is bound to this object.
    BOOL CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                  int y, int width, int height, HWND parent, HMENU menuOrId);
    BOOL DestroyWindow();

    // Binds an existing window (for example a dialog control) without taking over its
    // messages; the object does not destroy it.
    void Attach(HWND hwnd) { m_hWnd = hwnd; }
    HWND Detach();

    // The bound CWnd of a window created by this framework, or null.
    static CWnd* FromHandlePermanent(HWND hwnd);

    // Message entry. Returns true with *result set when handled; false lets the
    // default handling run.
    virtual bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Called after the window's last message (WM_NCDESTROY); self-deleting windows delete here.
    virtual void PostNcDestroy() {}

    // Thin wrappers of the Win32 calls on this window.
    void SetWindowText(const std::string& text) { ::SetWindowTextA(m_hWnd, text.c_str()); }
    std::string GetWindowText() const;
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    void MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE) {
        ::MoveWindow(m_hWnd, x, y, w, h, repaint);
    }
    void MoveWindow(const RECT& r, BOOL repaint = TRUE) {
        MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, repaint);
    }
    BOOL SetWindowPos(HWND after, int x, int y, int cx, int cy, UINT flags) {
        return ::SetWindowPos(m_hWnd, after, x, y, cx, cy, flags);
    }
    void GetWindowRect(RECT* r) const { ::GetWindowRect(m_hWnd, r); }
    void GetClientRect(RECT* r) const { ::GetClientRect(m_hWnd, r); }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    void CenterWindow(HWND alternateOwner = nullptr);
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::SendMessageA(m_hWnd, msg, wParam, lParam);
    }
    BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return ::PostMessageA(m_hWnd, msg, wParam, lParam);
    }
    void SetFont(HFONT font, BOOL redraw = TRUE) {
        SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
    }
    HFONT GetFont() const {
        return reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    }
    UINT_PTR SetTimer(UINT_PTR id, UINT ms) { return ::SetTimer(m_hWnd, id, ms, nullptr); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

    // Child controls by id: a non-owning wrapper kept by this window, or null when the
    // control does not exist.
    CWnd* GetDlgItem(int id);
    void SetDlgItemText(int id, const std::string& text) {
        ::SetDlgItemTextA(m_hWnd, id, text.c_str());
    }
    std::string GetDlgItemText(int id) const;

  protected:
    friend LRESULT CALLBACK FrameworkWindowProc(HWND, UINT, WPARAM, LPARAM);
    friend INT_PTR CALLBACK FrameworkDialogProc(HWND, UINT, WPARAM, LPARAM);
    // Binds hwnd to this object so that its messages reach OnMessage.
    void Bind(HWND hwnd);
    // Runs on WM_NCDESTROY: unbinds, ends the thread's loop when this was its main window.
    void OnFinalMessage();

  private:
    bool m_bound = false;
    std::map<int, std::unique_ptr<CWnd>> m_items;
};

// Window property that binds a dialog to its CDialog (dialog.cpp).
constexpr const char* kDialogProperty = "Ts770Dialog";

// Registers (once) and returns a plain window class using the framework's procedure.
const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr,
                                HBRUSH background = nullptr, HICON icon = nullptr);
