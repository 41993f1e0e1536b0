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

namespace {
// Waits for the thread to end or for done() while handling this thread's messages:
// the two threads share one input state, so the splash thread may need an answer
// from this one while its window is created or destroyed.
template <class Done>
bool WaitPumping(HANDLE thread, DWORD timeoutMs, Done done) {
    DWORD start = ::GetTickCount();
    for (;;) {
        if (done()) return true;
        DWORD waited = ::GetTickCount() - start;
        if (waited >= timeoutMs) return false;
        DWORD rc = ::MsgWaitForMultipleObjects(thread ? 1 : 0, thread ? &thread : nullptr, FALSE,
                                               timeoutMs - waited < 10 ? timeoutMs - waited : 10,
                                               QS_ALLINPUT);
        if (rc == WAIT_OBJECT_0 && thread) return done();
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
}
}  // namespace

bool CSplashThread::WaitForWindow(DWORD timeoutMs) const {
    return WaitPumping(m_hThread, timeoutMs, [this] { return m_wndSplash.Window() != nullptr; });
}

bool CSplashThread::WaitForEnd(DWORD timeoutMs) const {
    if (!m_hThread) return true;
    return WaitPumping(m_hThread, timeoutMs,
                       [this] { return ::WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0; });
}
