// The system side of the Windows back-end: the named busy mutex and device-change
// notifications, over Win32.

#include <windows.h>
// clang-format off
#include <dbt.h>
// clang-format on

#include "winusb/win32_backend_system.h"

namespace winbackend {
namespace {

static_assert(sizeof(DEV_BROADCAST_HANDLE) == 56, "the notification filter is 56 bytes");

class Win32BusyLock : public BusyLock {
  public:
    explicit Win32BusyLock(HANDLE mutex) : mutex_(mutex) {}
    ~Win32BusyLock() override {
        ReleaseMutex(mutex_);  // never owned; harmless, as the release at close always was
        CloseHandle(mutex_);
    }

  private:
    HANDLE mutex_;
};

}  // namespace

BusyResult Win32BackendSystem::CreateBusyLock(const std::string& name,
                                              std::unique_ptr<BusyLock>* lock) {
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    const DWORD error = GetLastError();
    if (mutex == nullptr) {
        return error == ERROR_ACCESS_DENIED ? BusyResult::HeldElsewhere : BusyResult::Failed;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return BusyResult::HeldElsewhere;
    }
    *lock = std::make_unique<Win32BusyLock>(mutex);
    return BusyResult::Acquired;
}

bool Win32BackendSystem::RegisterNotification(void* window, void* handle, void** notification) {
    DEV_BROADCAST_HANDLE filter = {};
    filter.dbch_size = sizeof filter;
    filter.dbch_devicetype = DBT_DEVTYP_HANDLE;
    filter.dbch_handle = static_cast<HANDLE>(handle);
    HDEVNOTIFY registered = RegisterDeviceNotificationA(static_cast<HWND>(window), &filter,
                                                        DEVICE_NOTIFY_WINDOW_HANDLE);
    *notification = registered;
    return registered != nullptr;
}

}  // namespace winbackend
