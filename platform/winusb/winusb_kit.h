#pragma once
// The driver-access layer over WinUSB: the instrument's devices are found through
// SetupAPI by the driver's device-interface GUID, opened with an overlapped CreateFile
// and driven through WinUsb_* calls. Windows builds only.

#include <string>
#include <vector>

#include "winusb/driver_kit.h"

namespace winbackend {

class WinUsbKit : public DriverKit {
  public:
    struct Entry {
        std::string path;     // device interface path, for CreateFile
        uint8_t address = 0;  // SPDRP_ADDRESS: for a USB device, its port on the hub
        uint32_t driverVersion = 0;
        bool driverKnown = false;
    };

    int Refresh() override;
    std::string Key(int n) const override;
    uint8_t Address(int n) const override;
    KitOpen Open(int n, std::unique_ptr<KitDevice>* device) override;

  private:
    std::vector<Entry> list_;
};

}  // namespace winbackend
