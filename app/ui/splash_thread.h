#pragma once
// CSplashThread: the user-interface thread that shows the splash window while the
// main thread starts the program. The main thread creates it suspended, sets the
// picture, resumes it, sets the texts and finally calls Close.

#include <string>

#include "framework.h"
#include "splash_wnd.h"

class CSplashThread : public CWinThread {
  public:
    CSplashThread();

    // Forwarded to the window (see CSplashWnd).
    void SetBitmapId(UINT resourceId) { m_wndSplash.SetBitmapId(resourceId); }
    void SetBitmapFile(const std::string& path) { m_wndSplash.SetBitmapFile(path); }
    int SetVersionText(const std::string& text) { return m_wndSplash.SetVersionText(text); }
    int SetStatusText(const std::string& text) { return m_wndSplash.SetStatusText(text); }
    // Allows closing and sends the close request (returns when the splash thread handled it).
    void Close();

    // Waits up to timeoutMs for the window to exist; true when it does.
    bool WaitForWindow(DWORD timeoutMs) const;
    // Waits up to timeoutMs for the thread to end; true when it has ended.
    bool WaitForEnd(DWORD timeoutMs) const;

    CSplashWnd& Window() { return m_wndSplash; }
    const CSplashWnd& Window() const { return m_wndSplash; }

    BOOL InitInstance() override;

  private:
    CSplashWnd m_wndSplash;
    DWORD m_mainThreadId;
};
