/*
 * Keeps a print job cancellable through a modeless box. The constructor disables the owner, opens
 * the box and installs an abort procedure. While printing, that procedure pumps messages so the
 * box's button reaches the dialog procedure, which sets the shared flag, re-enables the owner and
 * destroys the box. The destructor does that cleanup only when the button was never pressed.
 */
#include "print_abort.h"

namespace {

bool g_userAbort = false;
HWND g_abortDialog = nullptr;

INT_PTR CALLBACK PrintDlgProc(HWND dialog, UINT msg, WPARAM, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG:
            ::EnableMenuItem(::GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_GRAYED);
            return TRUE;
        case WM_COMMAND:
            g_userAbort = true;
            ::EnableWindow(::GetParent(dialog), TRUE);
            ::DestroyWindow(dialog);
            g_abortDialog = nullptr;
            return TRUE;
        default:
            return FALSE;
    }
}

BOOL CALLBACK PrintAbortProc(HDC, int) {
    MSG msg;
    // The loop stops pumping as soon as the flag is set, and returning FALSE then tells the
    // spooler to cancel the job.
    while (!g_userAbort && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Messages go to the box first so that its button also works from the keyboard.
        if (g_abortDialog == nullptr || !::IsDialogMessageA(g_abortDialog, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    return g_userAbort ? FALSE : TRUE;
}

}  // namespace

PrintAbortBox::PrintAbortBox(HWND owner, HDC printer) : m_owner(owner) {
    ::EnableWindow(owner, FALSE);
    g_userAbort = false;
    g_abortDialog =
        ::CreateDialogParamA(::GetModuleHandleA(nullptr), "PrintDlgBox", owner, PrintDlgProc, 0);
    ::SetAbortProc(printer, PrintAbortProc);
}

PrintAbortBox::~PrintAbortBox() {
    // After a button press the dialog procedure has already re-enabled the owner and destroyed the
    // box.
    if (!g_userAbort) {
        ::EnableWindow(m_owner, TRUE);
        if (g_abortDialog != nullptr) ::DestroyWindow(g_abortDialog);
        g_abortDialog = nullptr;
    }
}

bool PrintAbortBox::UserAborted() {
    return g_userAbort;
}
