#pragma once
// What the model's instrument control needs from the program around it: the error
// report, plain message boxes, the main view's running flag and the platform's
// keep-awake request. The program passes its window glue; tests pass a recorder.

#include <cstdint>
#include <string>

// Keep-awake requests (the values of the system's execution-state flags).
constexpr uint32_t kExecutionContinuous = 0x80000000u;
constexpr uint32_t kKeepAwakeWhileMeasuring = 0x80000041u;  // continuous, system, away mode

class ControlHost {
  public:
    virtual ~ControlHost() = default;
    // CHistogram::ReportApiError: the library error's name with the offer of details.
    virtual void ReportApiError(int code) = 0;
    // A library failure that may mean the instrument is gone: true when it was and the
    // loss has been told; false (the default) when the failure is still to be reported.
    virtual bool TakeInstrumentLoss(int /*code*/) { return false; }
    // A plain box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // A box with OK and Cancel; true for OK.
    virtual bool AskOkCancel(const std::string& text) = 0;
    // The main view's running flag (decides the trigger output while measuring).
    virtual int ViewRunning() const = 0;
    // Keeps the computer awake (kKeepAwakeWhileMeasuring) or lets it sleep again
    // (kExecutionContinuous).
    virtual void SetExecutionState(uint32_t flags) = 0;
};

// Keep-awake request of the Windows build (SetThreadExecutionState); elsewhere it
// does nothing.
void PlatformSetExecutionState(uint32_t flags);
