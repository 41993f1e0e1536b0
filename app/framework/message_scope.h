#pragma once
// Inside the framework only: the message being handled on this thread, so that
// CWnd::Default() can run its default handling (wnd.cpp, dialog.cpp).

#include <windows.h>

class CWnd;

// The property that binds a window to its object (created, subclassed or attached).
constexpr const char* kObjectProperty = "Ts770Wnd";

class MessageScope {
  public:
    MessageScope(CWnd* wnd, UINT msg, WPARAM wParam, LPARAM lParam)
        : wnd(wnd), msg(msg), wParam(wParam), lParam(lParam), m_outer(t_current) {
        t_current = this;
    }
    ~MessageScope() { t_current = m_outer; }
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;
    static MessageScope* Current() { return t_current; }

    CWnd* wnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool defaulted = false;        // Default() ran
    bool toDialogManager = false;  // a dialog's Default(): the dialog manager handles it
    LRESULT defaultResult = 0;

  private:
    MessageScope* m_outer;
    static thread_local MessageScope* t_current;
};
