#pragma once
// The driver-access layer over WinUSB: the instrument's devices are found through
// SetupAPI by the driver's device-interface GUID, opened with an overlapped CreateFile
// and driven through WinUsb_* calls. Windows builds only.

#include <string>
#include <vector>

#include "transport/driver_kit.h"

namespace winbackend {

class WinUsbKit : public DriverKit {
  public:
    int Refresh() override;
    std::string Key(int n) const override;
    KitOpen Open(int n, std::unique_ptr<KitDevice>* device) override;

  private:
    struct Entry {
        std::string path;  // device interface path, for CreateFile
        uint8_t address = 0;
    };
    std::vector<Entry> list_;
};

}  // namespace winbackend
