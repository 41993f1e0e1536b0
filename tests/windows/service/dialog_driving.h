#pragma once
// Small helpers of the service dialogs' GUI tests, for the thread that drives a dialog
// running modally on the test's main thread.

#include <windows.h>

#include <string>

#include "gui_harness.h"

namespace service_gui {

// Paints the dialog and its controls now (its thread does the painting), so that a
// screenshot shows what the user sees.
inline void Settle(HWND dialog) {
    ::RedrawWindow(dialog, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

inline void Screenshot(HWND dialog, const char* fileName) {
    Settle(dialog);
    gui::SaveScreenshot(dialog, gui::ArtifactPath(fileName));
}

// Closes the dialog as the Esc key does (the service dialogs have no Cancel button).
inline void Close(HWND dialog) {
    ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

// Waits until the control shows a text; "" when it stays empty for timeoutMs.
inline std::string WaitForText(HWND dialog, int id, DWORD timeoutMs) {
    const DWORD start = ::GetTickCount();
    for (;;) {
        std::string text = gui::ControlText(dialog, id);
        if (!text.empty() || ::GetTickCount() - start >= timeoutMs) return text;
        ::Sleep(20);  // polling interval, not a wait for a result
    }
}

}  // namespace service_gui
