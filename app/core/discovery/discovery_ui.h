#pragma once
// How the instrument discovery reaches the user: the splash screen's status line,
// message boxes and a pause. The program passes its window glue; tests pass a
// recorder. Portable: no window code here.

#include <string>

// The kinds of message box the discovery shows.
enum class BoxKind {
    Ok,                      // plain text, OK button
    OkExclamation,           // exclamation icon, OK button
    OkCancel,                // OK and Cancel buttons
    RetryCancelExclamation,  // exclamation icon, Retry and Cancel buttons
};

enum class BoxAnswer { Ok, Cancel, Retry };

class DiscoveryUi {
  public:
    virtual ~DiscoveryUi() = default;
    // Status line of the splash screen; dropped when no splash screen exists.
    virtual void SetSplashStatus(const std::string& text) = 0;
    // A modal message box; returns the button the user chose.
    virtual BoxAnswer ShowMessage(const std::string& text, BoxKind kind) = 0;
    // Waits before a failure box (lets the splash screen show its last text).
    virtual void Pause(int milliseconds) = 0;
};
