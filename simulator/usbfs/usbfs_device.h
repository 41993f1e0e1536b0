#pragma once
// One emulated instrument as libusb sees it through usbfs: the umockdev ioctl handler
// of its device node. It keeps state per open file descriptor (umockdev client): the
// claim of interface 0, the bulk-in URBs waiting for data and the URBs waiting to be
// reaped. Control URBs are answered at once (standard requests from the descriptors,
// vendor requests by the model); bulk-in URBs are filled by a streaming thread from
// UsbDeviceModel::BulkIn, paced at the link rate, and handed over when reaped.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link_pacer.h"
#include "readiness_pipe.h"
#include "usb_descriptors.h"
#include "usb_device_model.h"

typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;

namespace sim {

// How the emulated link behaves.
struct UsbLinkOptions {
    // Bulk delivery rate in bytes per second; 0 is unlimited. About 400e6 matches a
    // USB 3 link, 40e6 a USB 2 one.
    double bytesPerSecond = 0;
    // Maximum packet size of the bulk endpoints (1024, 512 or 64); 0 takes the model's.
    uint16_t bulkMaxPacket = 0;
    // A partly filled bulk-in transfer completes once no new data came for this long
    // (the device commits a short packet).
    std::chrono::microseconds commitDelay{1000};
    // How often the streaming thread asks the model again while it has nothing.
    std::chrono::microseconds idlePoll{100};
    // Bulk data goes straight into the client's buffer: by a plain copy in this process,
    // by the kernel into another process where the system allows it (else, and with
    // false, through umockdev's socket protocol).
    bool directMemory = true;
};

class UsbfsDevice {
  public:
    // `node` is the device node's real path inside the testbed (it becomes a named
    // pipe). The model must outlive the device.
    UsbfsDevice(std::shared_ptr<UsbDeviceModel> model, const UsbLinkOptions& options,
                const std::string& node);
    ~UsbfsDevice();
    UsbfsDevice(const UsbfsDevice&) = delete;
    UsbfsDevice& operator=(const UsbfsDevice&) = delete;

    UMockdevIoctlBase* Handler() const { return handler_; }
    const UsbIdentity& Identity() const { return identity_; }
    const UsbDescriptors& Descriptors() const { return descriptors_; }

    // Pulls the plug: pending URBs complete with "no device" and every later request
    // fails with ENODEV. Returns false when it was already unplugged.
    bool Unplug();
    bool Unplugged() const;
    // Called once (from the streaming thread) when the model reports itself
    // disconnected, after the device has unplugged itself.
    void OnModelDisconnect(std::function<void()> callback);

    // How long a claim waits for a holder that does not let go before it fails with
    // EBUSY (for tests that expect "busy" often).
    void SetClaimGrace(std::chrono::milliseconds grace);

    // Open file descriptors known to be connected (for tests).
    int ClientCount();

  private:
    struct Urb;
    struct Client;
    struct Reply {
        long result = 0;
        int error = 0;
        bool deferred = false;  // completed later, by the streaming thread
    };
    // A claim of an interface whose holder may just have closed its file: usbfs frees
    // a claim when the file closes, but umockdev tells of the close only later.
    struct PendingClaim {
        UMockdevIoctlClient* client;  // a reference is held
        std::chrono::steady_clock::time_point since;
    };
    using UrbPtr = std::shared_ptr<Urb>;
    using Clock = std::chrono::steady_clock;

    static int OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    static void OnVanished(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);

    Reply Dispatch(UMockdevIoctlClient* client);
    Reply SubmitUrb(UMockdevIoctlClient* client);
    Reply SubmitControl(Client& c, const UrbPtr& urb);
    Reply SubmitBulk(Client& c, const UrbPtr& urb);
    Reply DiscardUrb(UMockdevIoctlClient* client);
    Reply ReapUrb(UMockdevIoctlClient* client);
    Reply SyncControl(UMockdevIoctlClient* client);
    Reply ClaimInterface(UMockdevIoctlClient* client, bool release);
    Reply WriteU32(UMockdevIoctlClient* client, uint32_t value);

    Client& ClientLocked(UMockdevIoctlClient* client);
    void DropDisconnectedLocked();
    void DropClientLocked(UMockdevIoctlClient* client);
    void CompleteLocked(const UrbPtr& urb, int status);
    void UpdateReadinessLocked();
    void SettleClaimsLocked(bool all);
    bool UnplugLocked();
    void FindClientMemoryLocked(Client& c, Urb& urb);
    bool HandOver(Urb& urb);

    void StreamLoop();
    bool StreamStepLocked(std::unique_lock<std::mutex>& lock);
    long FillFromModel(Urb& urb, size_t bytes);
    std::vector<uint8_t> TakeStagingLocked(size_t bytes);

    std::shared_ptr<UsbDeviceModel> model_;
    UsbLinkOptions options_;
    UsbIdentity identity_;
    UsbDescriptors descriptors_;
    UMockdevIoctlBase* handler_ = nullptr;
    ReadinessPipe readiness_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<UMockdevIoctlClient*, std::unique_ptr<Client>> clients_;
    Client* claimant_ = nullptr;  // holder of interface 0
    std::vector<PendingClaim> pendingClaims_;
    bool unplugged_ = false;
    bool stopping_ = false;
    std::function<void()> onModelDisconnect_;
    std::vector<std::vector<uint8_t>> stagingPool_;
    std::vector<uint8_t> bounce_;  // the streaming thread's: a chunk on its way to a peer
    LinkPacer pacer_;
    Clock::time_point lastConnectionCheck_{};
    std::chrono::milliseconds claimGrace_{250};
    std::thread streamer_;
};

}  // namespace sim
