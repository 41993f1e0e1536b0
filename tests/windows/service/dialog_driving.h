#pragma once
// Small helpers of the service dialogs' GUI tests, for the thread that drives a dialog
// running modally on the test's main thread.

#include <windows.h>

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

}  // namespace service_gui
