#include "usbfs_device.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "client_memory.h"
#include "control_requests.h"
#include "usbfs_urb.h"

namespace sim {
namespace {

// What a current kernel offers; scatter-gather lets libusb submit a 4 MiB bulk transfer
// as one URB instead of 16 KiB chunks.
constexpr uint32_t kCapabilities =
    USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
    USBDEVFS_CAP_BULK_SCATTER_GATHER | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
constexpr size_t kBurstBytes = 256 * 1024;
// The link's work while the emulator's threads wait for the processor (a busy host):
// the instrument goes on counting and the wire goes on carrying, so what the link would
// have carried meanwhile is caught up once they run again, as far as the instrument's
// FIFO (256 MiB) holds records. A smaller bound turned every longer stall of the record
// maker into link time lost for good, and a stream near the link rate into an overflow.
constexpr size_t kBacklogBytes = 256 * 1024 * 1024;
constexpr int kMaxBulkBytes = 64 * 1024 * 1024;
constexpr size_t kUrbBufferOffset = offsetof(usbdevfs_urb, buffer);
constexpr size_t kCtrlDataOffset = offsetof(usbdevfs_ctrltransfer, data);

// The usbfs speed code of USBDEVFS_GET_SPEED (enum usb_device_speed).
long SpeedCode(UsbSpeed speed) {
    switch (speed) {
        case UsbSpeed::kSuper:
            return 5;
        case UsbSpeed::kHigh:
            return 3;
        case UsbSpeed::kFull:
            break;
    }
    return 2;
}

UMockdevIoctlData* Resolve(UMockdevIoctlData* data, size_t offset, size_t size) {
    GError* error = nullptr;
    UMockdevIoctlData* child = umockdev_ioctl_data_resolve(data, offset, size, &error);
    if (error != nullptr) g_error_free(error);
    return child;
}

uint64_t PointerValue(const UMockdevIoctlData* data) {
    uint64_t value = 0;
    if (data != nullptr && data->data_len >= 8) std::memcpy(&value, data->data, sizeof value);
    return value;
}

}  // namespace

UsbfsDevice::UsbfsDevice(std::shared_ptr<UsbDeviceModel> model, const UsbLinkOptions& options,
                         const std::string& node)
    : model_(std::move(model)),
      options_(options),
      identity_(model_->Identity()),
      readiness_(node),
      pacer_(options.bytesPerSecond, kBurstBytes, kBacklogBytes) {
    if (options_.bulkMaxPacket != 0) identity_.bulkMaxPacket = options_.bulkMaxPacket;
    descriptors_ = BuildDescriptors(identity_);
    handler_ = umockdev_ioctl_base_new();
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(OnIoctl), this);
    g_signal_connect(handler_, "client-vanished", G_CALLBACK(OnVanished), this);
    streamer_ = std::thread([this] { StreamLoop(); });
}

UsbfsDevice::~UsbfsDevice() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    streamer_.join();
    g_signal_handlers_disconnect_by_data(handler_, this);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const PendingClaim& p : pendingClaims_) g_object_unref(p.client);
        pendingClaims_.clear();
        claimant_ = nullptr;
        clients_.clear();
    }
    g_object_unref(handler_);
}

int UsbfsDevice::OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    const Reply reply = static_cast<UsbfsDevice*>(self)->Dispatch(client);
    if (!reply.deferred) umockdev_ioctl_client_complete(client, reply.result, reply.error);
    return TRUE;
}

void UsbfsDevice::OnVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, void* self) {
    auto* device = static_cast<UsbfsDevice*>(self);
    std::lock_guard<std::mutex> lock(device->mutex_);
    device->DropClientLocked(client);
}

UsbfsDevice::Reply UsbfsDevice::Dispatch(UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    switch (request) {
        case USBDEVFS_SUBMITURB:
            return SubmitUrb(client);
        case USBDEVFS_REAPURBNDELAY:
            return ReapUrb(client);
        case USBDEVFS_DISCARDURB:
            return DiscardUrb(client);
        case USBDEVFS_GET_CAPABILITIES:
            return WriteU32(client, kCapabilities);
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_DISCONNECT_CLAIM:
            return ClaimInterface(client, false);
        case USBDEVFS_RELEASEINTERFACE:
            return ClaimInterface(client, true);
        case USBDEVFS_CONTROL:
            return SyncControl(client);
        case USBDEVFS_GETDRIVER:
            return {-1, ENODATA};  // no kernel driver is bound
        default:
            break;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (unplugged_) return {-1, ENODEV};
    switch (request) {
        case USBDEVFS_SETINTERFACE:
        case USBDEVFS_SETCONFIGURATION:
        case USBDEVFS_CLEAR_HALT:
        case USBDEVFS_RESETEP:
        case USBDEVFS_RESET:
            return {0, 0};
        case USBDEVFS_GET_SPEED:
            return {SpeedCode(descriptors_.speed), 0};
        default:
            return {-1, ENOTTY};
    }
}

UsbfsDevice::Reply UsbfsDevice::WriteU32(UMockdevIoctlClient* client, uint32_t value) {
    UMockdevIoctlData* out = Resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof value);
    if (out == nullptr) return {-1, EFAULT};
    std::memcpy(out->data, &value, sizeof value);
    g_object_unref(out);
    return {0, 0};
}

UsbfsDevice::Reply UsbfsDevice::ClaimInterface(UMockdevIoctlClient* client, bool release) {
    UMockdevIoctlData* arg = Resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(uint32_t));
    if (arg == nullptr) return {-1, EFAULT};
    uint32_t interface = 0;
    std::memcpy(&interface, arg->data, sizeof interface);
    g_object_unref(arg);

    std::lock_guard<std::mutex> lock(mutex_);
    if (unplugged_) return {-1, ENODEV};
    if (interface != 0) return {-1, release ? EINVAL : ENOENT};
    DropDisconnectedLocked();  // a claim of a client that has gone is free again
    Client& c = ClientLocked(client);
    if (release) {
        if (claimant_ != &c) return {-1, EINVAL};
        claimant_ = nullptr;
        // Transfers still queued on the interface are given back as cancelled.
        const auto pending = c.bulkIn;
        for (const auto& urb : pending) {
            if (urb->inService) {
                urb->discardAsked = true;
            } else {
                CompleteLocked(urb, -ENOENT);
            }
        }
        return {0, 0};
    }
    if (claimant_ != nullptr && claimant_ != &c) {
        // Decided by the streaming thread: the interface once the holder has gone, else
        // EBUSY after the grace time.
        pendingClaims_.push_back({client, Clock::now()});
        g_object_ref(client);
        wake_.notify_all();
        return {0, 0, true};
    }
    claimant_ = &c;
    return {0, 0};
}

void UsbfsDevice::SettleClaimsLocked(bool all) {
    if (pendingClaims_.empty()) return;
    DropDisconnectedLocked();
    const auto now = Clock::now();
    std::vector<PendingClaim> waiting;
    for (const PendingClaim& p : pendingClaims_) {
        long result = -1;
        int error = 0;
        if (!umockdev_ioctl_client_get_connected(p.client)) {
            g_object_unref(p.client);  // the claimer has gone itself
            continue;
        }
        if (unplugged_) {
            error = ENODEV;
        } else if (claimant_ == nullptr) {
            claimant_ = &ClientLocked(p.client);
            result = 0;
        } else if (all || now - p.since >= claimGrace_) {
            error = EBUSY;
        } else {
            waiting.push_back(p);
            continue;
        }
        umockdev_ioctl_client_complete(p.client, result, error);
        g_object_unref(p.client);
    }
    pendingClaims_.swap(waiting);
}

void UsbfsDevice::SetClaimGrace(std::chrono::milliseconds grace) {
    std::lock_guard<std::mutex> lock(mutex_);
    claimGrace_ = grace;
}

UsbfsDevice::Reply UsbfsDevice::SubmitUrb(UMockdevIoctlClient* client) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const uint64_t address = PointerValue(arg);
    auto urb = std::make_shared<Urb>();
    urb->data = Resolve(arg, 0, sizeof(usbdevfs_urb));
    if (urb->data == nullptr) return {-1, EFAULT};
    usbdevfs_urb fields;
    std::memcpy(&fields, urb->data->data, sizeof fields);
    urb->clientAddr = address;
    urb->bufferAddr = reinterpret_cast<uint64_t>(fields.buffer);
    urb->type = fields.type;
    urb->endpoint = fields.endpoint;
    urb->length = fields.buffer_length;
    if (urb->length < 0) return {-1, EINVAL};

    std::lock_guard<std::mutex> lock(mutex_);
    if (unplugged_) return {-1, ENODEV};
    if (!model_->Connected()) {
        wake_.notify_all();  // the streaming thread unplugs the device
        return {-1, ENODEV};
    }
    Client& c = ClientLocked(client);
    urb->owner = &c;
    switch (urb->type) {
        case USBDEVFS_URB_TYPE_CONTROL:
            return SubmitControl(c, urb);
        case USBDEVFS_URB_TYPE_BULK:
            if (options_.directMemory) FindClientMemoryLocked(c, *urb);
            return SubmitBulk(c, urb);
        default:
            return {-1, EINVAL};  // no interrupt or isochronous endpoints
    }
}

UsbfsDevice::Reply UsbfsDevice::SubmitControl(Client& c, const UrbPtr& urb) {
    if ((urb->endpoint & 0x7F) != 0 || urb->length < 8) return {-1, EINVAL};
    UMockdevIoctlData* buffer = Resolve(urb->data, kUrbBufferOffset, urb->length);
    if (buffer == nullptr) return {-1, EFAULT};
    SetupPacket setup = SetupPacket::FromBytes(buffer->data);
    setup.length = static_cast<uint16_t>(std::min<int>(setup.length, urb->length - 8));
    const ControlResult result =
        RunControlTransfer(*model_, identity_, descriptors_, setup, buffer->data + 8);
    g_object_unref(buffer);  // the URB keeps it; it goes back to the client at the reap
    urb->actual = result.actual;
    c.reapable.push_back(urb);
    urb->status = result.status;
    UpdateReadinessLocked();
    return {0, 0};
}

UsbfsDevice::Reply UsbfsDevice::SubmitBulk(Client& c, const UrbPtr& urb) {
    if (urb->endpoint != kBulkInEndpoint && urb->endpoint != kBulkOutEndpoint) {
        return {-1, ENOENT};
    }
    // usbfs claims the interface of an endpoint implicitly, unless another file has it
    if (claimant_ != nullptr && claimant_ != &c) return {-1, EBUSY};
    claimant_ = &c;
    if (urb->endpoint == kBulkOutEndpoint || urb->length == 0) {
        urb->actual = urb->endpoint == kBulkOutEndpoint ? urb->length : 0;  // accepted, unused
        c.reapable.push_back(urb);
        UpdateReadinessLocked();
        return {0, 0};
    }
    // usbfs limits the memory of a file's URBs as well (usbfs_memory_mb)
    if (urb->length > kMaxBulkBytes) return {-1, ENOMEM};
    if (!urb->direct) urb->staging = TakeStagingLocked(static_cast<size_t>(urb->length));
    c.bulkIn.push_back(urb);
    // The wire is busy from the submission on, not from when the streaming thread gets
    // the processor to notice it.
    pacer_.Busy(Clock::now());
    wake_.notify_all();
    return {0, 0};
}

UsbfsDevice::Reply UsbfsDevice::DiscardUrb(UMockdevIoctlClient* client) {
    // The argument is the URB's address itself.
    const uint64_t address = PointerValue(umockdev_ioctl_client_get_arg(client));
    std::lock_guard<std::mutex> lock(mutex_);
    Client& c = ClientLocked(client);
    for (const auto& urb : c.bulkIn) {
        if (urb->clientAddr != address) continue;
        if (urb->inService) {
            urb->discardAsked = true;  // the streaming thread gives it back on return
        } else {
            CompleteLocked(UrbPtr(urb), -ENOENT);
        }
        return {0, 0};
    }
    return {-1, EINVAL};  // not pending (already completed, or unknown)
}

UsbfsDevice::Reply UsbfsDevice::ReapUrb(UMockdevIoctlClient* client) {
    UrbPtr urb;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Client& c = ClientLocked(client);
        if (c.reapable.empty()) return {-1, unplugged_ ? ENODEV : EAGAIN};
        urb = c.reapable.front();
        c.reapable.pop_front();
        UpdateReadinessLocked();
    }
    const bool handed = HandOver(*urb);
    UMockdevIoctlData* slot = Resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(void*));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stagingPool_.size() < 4 && !urb->staging.empty()) {
            stagingPool_.push_back(std::move(urb->staging));
        }
    }
    if (!handed || slot == nullptr) {
        if (slot != nullptr) g_object_unref(slot);
        return {-1, EFAULT};
    }
    umockdev_ioctl_data_set_ptr(slot, 0, urb->data);
    g_object_unref(slot);
    return {0, 0};
}

// Where a bulk URB's buffer can be written directly: in this process, or in the
// client's own (the URB as it was resolved is what the process holds at its address).
// Where that names no single process, umockdev's socket protocol carries the data.
void UsbfsDevice::FindClientMemoryLocked(Client& c, Urb& urb) {
    const uint8_t* fields = urb.data->data;
    constexpr size_t kSize = sizeof(usbdevfs_urb);
    // The resolved copy itself may sit at the client's address (processes whose
    // allocators place blocks at the same addresses): it holds the URB's bytes, but no
    // client's buffer is behind it.
    const uint64_t copy = reinterpret_cast<uint64_t>(fields);
    const bool ownCopy = urb.clientAddr < copy + kSize && copy < urb.clientAddr + kSize;
    if (!ownCopy && ProcessHolds(getpid(), urb.clientAddr, fields, kSize)) {
        // Here, unless another process holds the same (a fork, fixed allocator addresses)
        urb.inProcess = !PeerMayHold(urb.clientAddr, fields, kSize);
        return;
    }
    // The client's process: looked for once per client, checked on every URB.
    if (c.peer > 0 && !ProcessHolds(c.peer, urb.clientAddr, fields, kSize)) c.peer = 0;
    if (c.peer == 0 && !c.peerLooked) {
        c.peer = FindPeerHolding(urb.clientAddr, fields, kSize);
        c.peerLooked = true;
    }
    urb.peer = c.peer;
    urb.direct = urb.peer > 0 && (urb.endpoint & 0x80) != 0;
}

bool UsbfsDevice::HandOver(Urb& urb) {
    const bool bulkIn = urb.type == USBDEVFS_URB_TYPE_BULK && (urb.endpoint & 0x80) != 0;
    if (bulkIn && urb.actual > 0) {
        const size_t n = static_cast<size_t>(urb.actual);
        if (urb.direct) {
            // in the client's buffer already; where it could not be written, the reap
            // fails as usbfs's does when it cannot copy to the caller
            if (urb.writeFailed) return false;
        } else if (urb.inProcess) {
            std::memcpy(reinterpret_cast<void*>(urb.bufferAddr), urb.staging.data(), n);
        } else {
            UMockdevIoctlData* buffer = Resolve(urb.data, kUrbBufferOffset, n);
            if (buffer == nullptr) return false;
            std::memcpy(buffer->data, urb.staging.data(), n);
            g_object_unref(buffer);
        }
    }
    usbdevfs_urb fields;
    std::memcpy(&fields, urb.data->data, sizeof fields);
    fields.status = urb.status;
    fields.actual_length = urb.actual;
    std::memcpy(urb.data->data, &fields, sizeof fields);
    return true;
}

UsbfsDevice::Reply UsbfsDevice::SyncControl(UMockdevIoctlClient* client) {
    UMockdevIoctlData* ctrl =
        Resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(usbdevfs_ctrltransfer));
    if (ctrl == nullptr) return {-1, EFAULT};
    usbdevfs_ctrltransfer fields;
    std::memcpy(&fields, ctrl->data, sizeof fields);
    UMockdevIoctlData* buffer =
        fields.wLength > 0 ? Resolve(ctrl, kCtrlDataOffset, fields.wLength) : nullptr;
    Reply reply{-1, EFAULT};
    if (fields.wLength == 0 || buffer != nullptr) {
        SetupPacket setup;
        setup.requestType = fields.bRequestType;
        setup.request = fields.bRequest;
        setup.value = fields.wValue;
        setup.index = fields.wIndex;
        setup.length = fields.wLength;
        uint8_t none = 0;
        std::lock_guard<std::mutex> lock(mutex_);
        if (unplugged_ || !model_->Connected()) {
            reply = {-1, ENODEV};
        } else {
            const ControlResult r = RunControlTransfer(*model_, identity_, descriptors_, setup,
                                                       buffer != nullptr ? buffer->data : &none);
            reply = r.status == 0 ? Reply{r.actual, 0} : Reply{-1, -r.status};
        }
    }
    if (buffer != nullptr) g_object_unref(buffer);
    g_object_unref(ctrl);
    return reply;
}

UsbfsDevice::Client& UsbfsDevice::ClientLocked(UMockdevIoctlClient* client) {
    auto it = clients_.find(client);
    if (it == clients_.end()) {
        it = clients_.emplace(client, std::make_unique<Client>(client)).first;
    }
    return *it->second;
}

void UsbfsDevice::DropDisconnectedLocked() {
    std::vector<UMockdevIoctlClient*> gone;
    for (const auto& entry : clients_) {
        if (!umockdev_ioctl_client_get_connected(entry.first)) gone.push_back(entry.first);
    }
    for (auto* client : gone) DropClientLocked(client);
}

void UsbfsDevice::DropClientLocked(UMockdevIoctlClient* client) {
    auto it = clients_.find(client);
    if (it == clients_.end()) return;
    Client* c = it->second.get();
    for (const auto& urb : c->bulkIn) urb->owner = nullptr;
    for (const auto& urb : c->reapable) urb->owner = nullptr;
    if (claimant_ == c) claimant_ = nullptr;
    clients_.erase(it);
    UpdateReadinessLocked();
}

void UsbfsDevice::CompleteLocked(const UrbPtr& urb, int status) {
    urb->status = status;
    Client* c = urb->owner;
    if (c == nullptr) return;
    auto it = std::find(c->bulkIn.begin(), c->bulkIn.end(), urb);
    if (it != c->bulkIn.end()) c->bulkIn.erase(it);
    c->reapable.push_back(urb);
    UpdateReadinessLocked();
}

void UsbfsDevice::UpdateReadinessLocked() {
    bool ready = false;
    for (const auto& entry : clients_) ready = ready || !entry.second->reapable.empty();
    readiness_.SetReady(ready);
}

bool UsbfsDevice::Unplug() {
    std::lock_guard<std::mutex> lock(mutex_);
    return UnplugLocked();
}

bool UsbfsDevice::UnplugLocked() {
    if (unplugged_) return false;
    unplugged_ = true;
    for (const auto& entry : clients_) {
        const auto pending = entry.second->bulkIn;
        for (const auto& urb : pending) {
            if (!urb->inService) CompleteLocked(urb, -ENODEV);
        }
    }
    SettleClaimsLocked(true);
    wake_.notify_all();
    return true;
}

bool UsbfsDevice::Unplugged() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unplugged_;
}

void UsbfsDevice::OnModelDisconnect(std::function<void()> callback) {
    std::lock_guard<std::mutex> lock(mutex_);
    onModelDisconnect_ = std::move(callback);
}

int UsbfsDevice::ClientCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    DropDisconnectedLocked();
    return static_cast<int>(clients_.size());
}

}  // namespace sim
