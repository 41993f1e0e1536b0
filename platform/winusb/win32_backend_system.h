#pragma once
// Named mutexes and device notifications of Windows for the USB back-end.

#include "winusb/backend_system.h"

namespace winbackend {

class Win32BackendSystem : public BackendSystem {
  public:
    BusyResult CreateBusyLock(const std::string& name, std::unique_ptr<BusyLock>* lock) override;
    bool RegisterNotification(void* window, void* handle, void** notification) override;
};

}  // namespace winbackend
