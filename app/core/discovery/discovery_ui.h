#pragma once
// How the instrument discovery reaches the user: the splash screen's status line,
// message boxes and a pause. The program passes its window glue; tests pass a
// recorder. Portable: no window code here.

#include <memory>
#include <string>

// The kinds of message box the discovery shows.
enum class BoxKind {
    Ok,                      // plain text, OK button
    OkExclamation,           // exclamation icon, OK button
    OkCancel,                // OK and Cancel buttons
    RetryCancelExclamation,  // exclamation icon, Retry and Cancel buttons
};

enum class BoxAnswer { Ok, Cancel, Retry };

// The firmware-update dialog as an instrument open sees it: made when the open begins,
// asked whether the instrument's firmware is outdated, shown when it is, gone when the
// open ends.
class FirmwareUpdateOffer {
  public:
    virtual ~FirmwareUpdateOffer() = default;
    // Nonzero: the firmware is outdated and an update is recommended.
    virtual int IsUpdateNeeded() = 0;
    // Runs the dialog modally.
    virtual void ShowDialog() = 0;
};

class DiscoveryUi {
  public:
    virtual ~DiscoveryUi() = default;
    // Status line of the splash screen; dropped when no splash screen exists.
    virtual void SetSplashStatus(const std::string& text) = 0;
    // A modal message box; returns the button the user chose.
    virtual BoxAnswer ShowMessage(const std::string& text, BoxKind kind) = 0;
    // Waits before a failure box (lets the splash screen show its last text).
    virtual void Pause(int milliseconds) = 0;
    // The firmware-update dialog of one open; null where there is none (no update
    // is ever offered then).
    virtual std::unique_ptr<FirmwareUpdateOffer> MakeFirmwareUpdateOffer() { return nullptr; }
};
