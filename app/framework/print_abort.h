#pragma once
// The box shown while a job prints: its button stops the job. While it is up the owner
// is disabled, and the printer's abort procedure lets messages through so that the
// box (and the rest of the program) stays alive.
//
// The box comes from the dialog template named "PrintDlgBox" of the program's
// resources. Its state is process-wide (the abort procedure gets only the printer
// context), so one job prints at a time; GUI thread only.

#include <windows.h>

class PrintAbortBox {
  public:
    // Disables owner, shows the box and installs the abort procedure on printer.
    PrintAbortBox(HWND owner, HDC printer);
    // Enables the owner again and closes the box (when the user has not already).
    ~PrintAbortBox();
    PrintAbortBox(const PrintAbortBox&) = delete;
    PrintAbortBox& operator=(const PrintAbortBox&) = delete;

    // True once the user pressed the box's button.
    static bool UserAborted();

  private:
    HWND m_owner;
};
