#pragma once
// The model's instrument control in the program: library failures reported as the
// discovery reports them, message boxes, the main view's running flag, keep-awake.

#include <functional>

#include "control_host.h"

class DiscoveryUi;

class WindowsControlHost : public ControlHost {
  public:
    WindowsControlHost(DiscoveryUi& ui, std::function<int()> viewRunning)
        : m_ui(ui), m_viewRunning(std::move(viewRunning)) {}
    void ReportApiError(int code) override;
    void ShowMessage(const std::string& text) override;
    bool AskOkCancel(const std::string& text) override;
    int ViewRunning() const override { return m_viewRunning ? m_viewRunning() : 0; }
    void SetExecutionState(uint32_t flags) override { PlatformSetExecutionState(flags); }

  private:
    DiscoveryUi& m_ui;
    std::function<int()> m_viewRunning;
};
