#pragma once
// The discovery's way to the user in the program: splash status through a function
// the application gives (dropped when none), message boxes, Sleep, and the firmware
// update dialog of each open.

#include <functional>
#include <string>

#include "discovery_ui.h"

class WindowsDiscoveryUi : public DiscoveryUi {
  public:
    explicit WindowsDiscoveryUi(std::function<void(const std::string&)> splashStatus)
        : m_splashStatus(std::move(splashStatus)) {}
    void SetSplashStatus(const std::string& text) override;
    BoxAnswer ShowMessage(const std::string& text, BoxKind kind) override;
    void Pause(int milliseconds) override;
    std::unique_ptr<FirmwareUpdateOffer> MakeFirmwareUpdateOffer() override;

  private:
    std::function<void(const std::string&)> m_splashStatus;
};
