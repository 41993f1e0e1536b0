#pragma once
// CWnd: a C++ object bound to one Win32 window.
//
// HOW A WINDOW GETS ITS MESSAGES (the one place that tells it)
//
// 1. Binding. A window made by CreateEx with a class of AfxRegisterWndClass, a dialog
//    (dialog.cpp) and a control taken over by SubclassWindow/SubclassDlgItem are bound:
//    all their messages reach the object. Attach (and DDX_Control) only wraps a window:
//    the object can call it and receives the notifications reflected to it (4), but
//    not its messages.
// 2. Entry. Every message of a bound window calls the virtual OnMessage. Override it
//    only for a message that has no typed handler below; call the base for the rest.
// 3. Cracking. CWnd::OnMessage turns the common messages into typed virtuals:
//       WM_CREATE       OnCreate(cs)            -1 refuses the creation
//       WM_SIZE         OnSize(type, cx, cy)
//       WM_PAINT        OnPaint()               base: a CPaintDC given to OnDraw(dc)
//       WM_TIMER        OnTimer(id)
//       WM_COMMAND      OnCommand(id, code, control)  base: command routing (cmd_target.h)
//       WM_NOTIFY       OnNotify(header, result)
//       WM_CTLCOLOR*    OnCtlColor(dc, control, type)
//       WM_CONTEXTMENU  OnContextMenu(window, point)
//       WM_INITMENUPOPUP OnInitMenuPopup(menu, index, isSystemMenu)
//       WM_CLOSE        OnClose()               base: the default (destroys the window)
//       WM_DESTROY      OnDestroy()
//       kPayloadMessage OnPayload(id, payload)  private messages, see 5
//    The base of each handler does the default handling (Default()), so an override
//    that calls its base keeps the system's behaviour. After WM_NCDESTROY, the last
//    message, PostNcDestroy runs: self-deleting windows delete themselves there.
// 4. Reflection. A notification of a child control (WM_COMMAND from a control,
//    WM_NOTIFY, WM_CTLCOLOR*) is first offered to the control's own object when the
//    control has one (created by this framework, subclassed or attached): its
//    OnReflectCommand / OnReflectNotify / OnReflectCtlColor. When that handles it, the
//    parent never sees it; so a custom control carries its own behaviour.
// 5. Private messages between threads carry a CPayload (payload.h): SendPayload for a
//    synchronous call (the sender owns the payload), PostPayload to queue one (the
//    framework owns it from then on and frees it after the handler, or when the
//    window is gone). A handler only reads or fills the payload during the call.
// 6. Keys. Before a queued message is dispatched, the thread's loop offers it to
//    PreTranslateMessage of the window and of each of its parents up to the top-level
//    window: frames translate their accelerators there, dialogs their Tab/Enter/Escape.

#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "cmd_target.h"

class CDC;
struct CPayload;

class CWnd : public CCmdTarget {
  public:
    CWnd() = default;
    // Destroys a window this object still owns, so that no message reaches a dead object.
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // Creates a window of a registered class; a framework class binds it to this object.
    BOOL CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                  int y, int width, int height, HWND parent, HMENU menuOrId);
    BOOL DestroyWindow();

    // Wraps an existing window without taking over its messages; the object does not
    // destroy it. Notifications of the window are reflected to the object.
    void Attach(HWND hwnd);
    HWND Detach();
    // Takes over the messages of an existing window (a control of a dialog, for
    // example); what the object does not handle goes to the window's own procedure.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    // The object of a window created, subclassed or attached by this framework, or null.
    static CWnd* FromHandlePermanent(HWND hwnd);

    // Message entry (see above). Returns true with *result set when handled; false
    // lets the default handling run.
    virtual bool OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The default handling of the message being handled; its result.
    LRESULT Default();
    // Called after the window's last message (WM_NCDESTROY); self-deleting windows delete here.
    virtual void PostNcDestroy() {}
    // A queued message before dispatch (see above); TRUE when it was used up.
    virtual BOOL PreTranslateMessage(MSG* msg);

    // Runs when the thread becomes idle (the application calls it for its main
    // window): frames run the update handlers of tool-bar buttons and status panes.
    virtual void OnIdleUpdateCmdUI() {}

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
    CWnd* GetParent() const { return FromHandlePermanent(::GetParent(m_hWnd)); }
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

    // Child controls by id: the control's own object when it has one, else a
    // non-owning wrapper kept by this window; null when the control does not exist.
    CWnd* GetDlgItem(int id);
    void SetDlgItemText(int id, const std::string& text) {
        ::SetDlgItemTextA(m_hWnd, id, text.c_str());
    }
    std::string GetDlgItemText(int id) const;

  protected:
    // Typed handlers (see above). Each base does the default handling.
    virtual int OnCreate(CREATESTRUCTA& cs);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnPaint();
    // Drawing onto any device context: the screen's (OnPaint), a printer's, a preview's.
    virtual void OnDraw(CDC& /*dc*/) {}
    virtual void OnTimer(UINT_PTR id);
    // Any WM_COMMAND that no control handled itself; the base routes menu, accelerator
    // and button-click commands through OnCmdMsg. True when handled.
    virtual bool OnCommand(int id, int code, HWND control);
    virtual bool OnNotify(const NMHDR& header, LRESULT* result);
    virtual HBRUSH OnCtlColor(HDC dc, HWND control, UINT ctlType);
    virtual void OnContextMenu(HWND window, POINT point);
    virtual void OnInitMenuPopup(HMENU menu, UINT index, BOOL isSystemMenu);
    virtual void OnClose();
    virtual void OnDestroy();
    // A private message (payload.h): read or fill the payload during the call only.
    virtual void OnPayload(UINT /*id*/, CPayload& /*payload*/) {}

    // Reflected notifications (see above), offered to the control first. True (or a
    // brush) when handled; then the parent never sees it.
    virtual bool OnReflectCommand(int /*code*/) { return false; }
    virtual bool OnReflectNotify(const NMHDR& /*header*/, LRESULT* /*result*/) { return false; }
    virtual HBRUSH OnReflectCtlColor(HDC /*dc*/, UINT /*ctlType*/) { return nullptr; }

    // Routes a command of a menu, an accelerator or a button through OnCmdMsg when it
    // is enabled; true when some target handled it.
    bool RouteCommand(UINT id);

    friend LRESULT CALLBACK FrameworkWindowProc(HWND, UINT, WPARAM, LPARAM);
    friend INT_PTR CALLBACK FrameworkDialogProc(HWND, UINT, WPARAM, LPARAM);
    friend class MessageScope;
    // Binds hwnd to this object so that its messages reach OnMessage.
    void Bind(HWND hwnd);
    // Runs on WM_NCDESTROY: unbinds, ends the thread's loop when this was its main window.
    void OnFinalMessage();
    // A dialog's default handling is the dialog manager's (it runs after the dialog
    // procedure returns FALSE).
    bool m_isDialog = false;

  private:
    bool ReflectToChild(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    bool Crack(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
    void Unregister();
    bool m_bound = false;
    WNDPROC m_superProc = nullptr;  // the original procedure of a subclassed window
    std::map<int, std::unique_ptr<CWnd>> m_items;
};

// Registers (once) and returns a plain window class using the framework's procedure.
const char* AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr,
                                HBRUSH background = nullptr, HICON icon = nullptr);

// Implemented by the thread layer (win_thread.cpp): a bound window has ended; the
// loop of the thread whose main window it was ends too.
void AfxWindowEnded(CWnd* wnd);

// Offers a queued message to PreTranslateMessage of its window and that window's parents
// (see above); TRUE when one of them used it up.
BOOL AfxPreTranslateWindows(MSG* msg);
