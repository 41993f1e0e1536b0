#include "splash_thread.h"

CSplashThread::CSplashThread() : m_mainThreadId(::GetCurrentThreadId()) {
    // The creator owns the object and deletes it once the thread has ended, so the
    // main thread never calls into an object that the splash thread has freed.
    m_bAutoDelete = FALSE;
}

BOOL CSplashThread::InitInstance() {
    // One input state for both threads: the splash shows the main thread's wait cursor
    // and boxes of the main thread come to the front over it.
    ::AttachThreadInput(::GetCurrentThreadId(), m_mainThreadId, TRUE);
    if (!m_wndSplash.Create()) return FALSE;
    m_pMainWnd = &m_wndSplash;
    return TRUE;
}

void CSplashThread::Close() {
    m_wndSplash.AllowClose();
    HWND window = m_wndSplash.Window();
    if (window) ::SendMessageA(window, WM_CLOSE, 0, 0);
}

bool CSplashThread::WaitForWindow(DWORD timeoutMs) const {
    // Polled: the window appears on another thread, and the thread may fail instead.
    const DWORD step = 10;
    for (DWORD waited = 0;; waited += step) {
        if (m_wndSplash.Window()) return true;
        if (m_hThread && ::WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0) return false;
        if (waited >= timeoutMs) return false;
        ::Sleep(step);
    }
}

bool CSplashThread::WaitForEnd(DWORD timeoutMs) const {
    return !m_hThread || ::WaitForSingleObject(m_hThread, timeoutMs) == WAIT_OBJECT_0;
}
