#pragma once
// CWinThread: a thread with its own message loop (a user-interface thread).
//
// Create the object, then CreateThread (optionally suspended), ResumeThread. On the
// new thread InitInstance runs; when it returns TRUE the message loop runs until the
// thread's main window is destroyed (or WM_QUIT arrives), then ExitInstance. With
// m_bAutoDelete set the object deletes itself when the thread ends.

#include <windows.h>

#include "cmd_target.h"

class CWnd;

class CWinThread : public CCmdTarget {
  public:
    CWinThread() = default;
    ~CWinThread() override;

    // flags: 0 or CREATE_SUSPENDED.
    BOOL CreateThread(DWORD flags = 0, int priority = THREAD_PRIORITY_NORMAL);
    DWORD ResumeThread() { return ::ResumeThread(m_hThread); }

    virtual BOOL InitInstance() { return FALSE; }
    // The message loop; returns the exit code of WM_QUIT.
    virtual int Run();
    virtual int ExitInstance() { return m_exitCode; }
    // Offers a queued message to its windows first (accelerators, dialog keys; see
    // wnd.h); TRUE when it was used up.
    virtual BOOL PreTranslateMessage(MSG* msg);

    CWnd* m_pMainWnd = nullptr;
    BOOL m_bAutoDelete = TRUE;
    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;

  protected:
    // Lets the application object become the current thread object of the main thread.
    void MakeCurrent();
    int m_exitCode = 0;

  private:
    static unsigned __stdcall ThreadMain(void* self);
};

// The thread's main window: when it is destroyed, the thread's message loop ends.
// The CWinThread running on the calling thread (the application object on the main
// thread), or null.
CWinThread* AfxGetThread();

// Creates a user-interface thread of class T (T derives from CWinThread).
template <class T>
T* AfxBeginThread(int priority = THREAD_PRIORITY_NORMAL, DWORD flags = 0) {
    T* thread = new T;
    if (!thread->CreateThread(flags, priority)) {
        delete thread;
        return nullptr;
    }
    return thread;
}
