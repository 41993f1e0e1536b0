#pragma once
// The model's instrument control in the program: library failures reported as the
// discovery reports them, message boxes, the main view's running flag, keep-awake.

#include <functional>

#include "control_host.h"

class DiscoveryUi;

class WindowsControlHost : public ControlHost {
  public:
    // takeFailure sees each library failure first; true when it dealt with it (the loss
    // of the instrument), so that no report of the error follows.
    WindowsControlHost(DiscoveryUi& ui, std::function<int()> viewRunning,
                       std::function<bool(int)> takeFailure = {})
        : m_ui(ui), m_viewRunning(std::move(viewRunning)), m_takeFailure(std::move(takeFailure)) {}
    void ReportApiError(int code) override;
    bool TakeInstrumentLoss(int code) override {
        return code < 0 && m_takeFailure && m_takeFailure(code);
    }
    void ShowMessage(const std::string& text) override;
    bool AskOkCancel(const std::string& text) override;
    int ViewRunning() const override { return m_viewRunning ? m_viewRunning() : 0; }
    void SetExecutionState(uint32_t flags) override { PlatformSetExecutionState(flags); }

  private:
    DiscoveryUi& m_ui;
    std::function<int()> m_viewRunning;
    std::function<bool(int)> m_takeFailure;
};
