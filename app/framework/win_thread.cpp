/*
 * Runs a CWinThread's life on its own thread. ThreadMain records the object as the thread's
 * current one, runs InitInstance and then the message loop or ExitInstance, and deletes the object
 * when m_bAutoDelete is set. AfxWindowEnded ends the loop when the thread's main window goes.
 */
#include "win_thread.h"

#include <process.h>

#include "wnd.h"

namespace {
thread_local CWinThread* t_current = nullptr;
}

CWinThread* AfxGetThread() {
    return t_current;
}

void CWinThread::MakeCurrent() {
    t_current = this;
}

CWinThread::~CWinThread() {
    if (m_hThread) ::CloseHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD flags, int priority) {
    unsigned id = 0;
    // The thread always starts suspended, so the handle, id and priority are set before ThreadMain
    // runs. It is resumed below unless the caller asked for CREATE_SUSPENDED.
    uintptr_t h = _beginthreadex(nullptr, 0, &CWinThread::ThreadMain, this, CREATE_SUSPENDED, &id);
    if (!h) return FALSE;
    m_hThread = reinterpret_cast<HANDLE>(h);
    m_nThreadID = id;
    ::SetThreadPriority(m_hThread, priority);
    if (!(flags & CREATE_SUSPENDED)) ::ResumeThread(m_hThread);
    return TRUE;
}

unsigned __stdcall CWinThread::ThreadMain(void* self) {
    auto* thread = static_cast<CWinThread*>(self);
    t_current = thread;
    int code = thread->InitInstance() ? thread->Run() : thread->ExitInstance();
    t_current = nullptr;
    if (thread->m_bAutoDelete) delete thread;
    return static_cast<unsigned>(code);
}

BOOL CWinThread::PreTranslateMessage(MSG* msg) {
    return AfxPreTranslateWindows(msg);
}

void AfxWindowEnded(CWnd* wnd) {
    CWinThread* thread = AfxGetThread();
    if (thread && thread->m_pMainWnd == wnd) {
        thread->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
}

int CWinThread::Run() {
    MSG msg{};
    BOOL got;
    while ((got = ::GetMessageA(&msg, nullptr, 0, 0)) > 0) {
        if (PreTranslateMessage(&msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    // GetMessage returns -1 on error, and the exit code is then -1 instead of WM_QUIT's wParam.
    m_exitCode = got == 0 ? static_cast<int>(msg.wParam) : -1;
    return ExitInstance();
}
