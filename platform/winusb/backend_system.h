#pragma once
// What the Windows USB back-end needs of the system besides the driver: the named busy
// mutex that keeps a second process off an instrument index, and device-change
// notifications. Win32 in the Windows builds (win32_backend_system.cpp); tests give
// their own.

#include <memory>
#include <string>

namespace winbackend {

class BusyLock {
  public:
    virtual ~BusyLock() = default;  // releases and closes the mutex
};

enum class BusyResult { Acquired, HeldElsewhere, Failed };

class BackendSystem {
  public:
    virtual ~BackendSystem() = default;
    // Creates the named mutex (not owned). HeldElsewhere when it existed already or
    // access to it was refused: another process has the index.
    virtual BusyResult CreateBusyLock(const std::string& name, std::unique_ptr<BusyLock>* lock) = 0;
    // Registers `window` for notifications about the device `handle`; false on refusal.
    virtual bool RegisterNotification(void* window, void* handle, void** notification) = 0;
};

}  // namespace winbackend
