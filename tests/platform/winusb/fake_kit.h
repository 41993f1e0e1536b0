#pragma once
// A DriverKit over simulated instruments, with knobs for what a real driver may do: the
// devices and their list order, USB addresses, long strings, transfers that do not
// complete in time, deliver part of their size or fail at the finish, aborts and unplugs.
// FakeSystem stands in for the system's named mutexes and device notifications.
//
// Transfers are counted while they exist, so a test sees a leaked or stale one.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "winusb/backend_system.h"
#include "winusb/driver_kit.h"
#include "usb_device_model.h"

namespace winbackend {
namespace fake {

// One attached device and its knobs. Tests change knobs between slot calls.
struct FakeDevice {
    sim::UsbDeviceModel* model = nullptr;
    std::string key;
    uint8_t address = 1;
    uint32_t driverVersion = 0x01000000;
    bool driverKnown = true;                // the system can tell the installed driver's version
    std::optional<std::u16string> product;  // replaces the model's string when set
    std::optional<std::u16string> serial;
    bool unreadableSerial = false;
    bool heldElsewhere = false;  // open: access denied
    bool openFails = false;
    bool unplugged = false;  // open fails; the open handle turns invalid
    int notDoneWaits = 0;    // the next waits report "not complete"
    int partialBytes = 0;    // a transfer delivers at most this much (0: no limit)
    int failedFinishes = 0;  // the next finishes fail
    int failedBegins = 0;    // the next transfers cannot be queued

    // Observations.
    std::atomic<int> liveTransfers{0};
    std::atomic<int> begins{0};
    std::atomic<int> aborts{0};
    std::atomic<int> opens{0};
    std::vector<int> timeouts;  // SetTimeout values, in order
};

class FakeKit : public DriverKit {
  public:
    // Appends a device to the driver's list.
    FakeDevice& Add(sim::UsbDeviceModel* model, uint8_t address);
    // Removes a device from the list (as unplugging does); an open handle turns invalid.
    void Remove(FakeDevice& device);
    int ListRefreshes() const { return refreshes_; }

    int Refresh() override;
    std::string Key(int n) const override;
    uint8_t Address(int n) const override;
    KitOpen Open(int n, std::unique_ptr<KitDevice>* device) override;

  private:
    std::vector<std::shared_ptr<FakeDevice>> attached_;
    std::vector<std::shared_ptr<FakeDevice>> list_;  // as of the last Refresh
    int refreshes_ = 0;
    int nextKey_ = 0;
};

class FakeSystem : public BackendSystem {
  public:
    // Names another process holds.
    void HoldElsewhere(const std::string& name) { elsewhere_.insert(name); }
    void ReleaseElsewhere(const std::string& name) { elsewhere_.erase(name); }
    bool Held(const std::string& name) const;
    bool LockAskedFor(const std::string& name) const;
    void SetCreateFails(bool fails) { createFails_ = fails; }
    void SetNotificationRefused(bool refused) { refuse_ = refused; }
    void* LastNotifiedHandle() const { return lastHandle_; }

    BusyResult CreateBusyLock(const std::string& name, std::unique_ptr<BusyLock>* lock) override;
    bool RegisterNotification(void* window, void* handle, void** notification) override;

    // A lock of ours ends.
    void Release(const std::string& name);

  private:
    mutable std::mutex mutex_;
    std::set<std::string> elsewhere_;
    std::multiset<std::string> held_;
    std::set<std::string> asked_;  // every name a lock was asked for
    bool createFails_ = false;
    bool refuse_ = false;
    void* lastHandle_ = nullptr;
    int notifications_ = 0;
};

}  // namespace fake
}  // namespace winbackend
