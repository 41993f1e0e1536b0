/*
 * Implements the fake driver kit and system. FakeKit keeps the attached devices and a snapshot of
 * them taken at Refresh, which Key, Address and Open index. Open hands out a FakeKitDevice that
 * shares the FakeDevice record, so knobs a test sets later still act on it. Plain bulk reads and
 * queued transfers both go through FakeTransfer, which takes data from the model only when it
 * completes and counts itself in liveTransfers while it exists. FakeSystem keeps busy-lock names
 * under a mutex, and each FakeBusyLock gives its name back when destroyed.
 */
#include "fake_kit.h"

#include <algorithm>

namespace winbackend {
namespace fake {
namespace {

// Endpoint 0 reports kControlPacket as its packet size; the other two report the model's bulk
// packet size.
constexpr int kEndpointCount = 3;  // control, bulk out, bulk in
constexpr uint16_t kControlPacket = 64;

// Each byte becomes one 16-bit unit with no UTF-8 decoding.
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

class FakeTransfer : public KitTransfer {
  public:
    // Also built on the stack by Bulk, so plain reads count in begins too; the destructor lowers
    // liveTransfers, so a transfer never destroyed stays visible to tests.
    FakeTransfer(std::shared_ptr<FakeDevice> device, void* data, int bytes)
        : device_(std::move(device)), data_(static_cast<uint8_t*>(data)), bytes_(bytes) {
        ++device_->liveTransfers;
        ++device_->begins;
    }
    ~FakeTransfer() override { --device_->liveTransfers; }

    // Completes the transfer from the model when it has data: the only place that writes
    // into the buffer, as the hardware does while the transfer is queued.
    bool TryComplete() {
        // Once done or aborted it reports complete without asking the model again, so a second
        // Wait never pulls more data into the buffer.
        if (done_ || aborted_) return true;
        FakeDevice& d = *device_;
        // Each call uses up one knob count, e.g. notDoneWaits = 2 makes the first two waits report
        // not complete and the third read the model.
        if (d.notDoneWaits > 0) {
            --d.notDoneWaits;
            return false;
        }
        // Unplug is checked before the model is read: the transfer completes as failed and Collect
        // gives -1.
        if (d.unplugged || !d.model->Connected()) {
            done_ = failed_ = true;
            return true;
        }
        size_t capacity = static_cast<size_t>(bytes_);
        // partialBytes caps what the model may deliver, e.g. a 4096-byte transfer with
        // partialBytes 100 asks the model for at most 100 bytes.
        if (d.partialBytes > 0) capacity = std::min(capacity, static_cast<size_t>(d.partialBytes));
        const long n = d.model->BulkIn(data_, capacity);
        // Nothing ready: the transfer stays pending and the next Wait asks the model again.
        if (n == 0) return false;
        done_ = true;
        failed_ = n < 0;
        delivered_ = n < 0 ? 0 : static_cast<int>(n);
        return true;
    }
    int Collect() {
        FakeDevice& d = *device_;
        // A forced failure wins over everything, including data already taken from the model,
        // which is then dropped.
        if (d.failedFinishes > 0) {
            --d.failedFinishes;
            return -1;
        }
        // An abort matters only before completion; a transfer that completed and was then aborted
        // still hands over its data.
        if (aborted_ && !done_) return -1;  // cancelled
        return failed_ ? -1 : delivered_;
    }
    void Abort() { aborted_ = true; }

  private:
    std::shared_ptr<FakeDevice> device_;
    uint8_t* data_;
    int bytes_;
    bool done_ = false;
    bool failed_ = false;
    bool aborted_ = false;
    int delivered_ = 0;
};

class FakeKitDevice : public KitDevice {
  public:
    // The identity is copied once here, so later changes to the model's identity are not seen.
    explicit FakeKitDevice(std::shared_ptr<FakeDevice> device)
        : device_(std::move(device)), identity_(device_->model->Identity()) {}

    uint16_t VendorId() const override { return identity_.vendorId; }
    uint16_t ProductId() const override { return identity_.productId; }
    uint8_t Address() const override { return device_->address; }
    uint16_t Release() const override { return identity_.bcdDevice; }
    // The version is written in every case; the return value only tells whether it is known.
    bool DriverVersion(uint32_t* version) const override {
        *version = device_->driverVersion;
        return device_->driverKnown;
    }
    bool HandleValid() const override { return !device_->unplugged; }
    // The handle is the shared FakeDevice's address, the same for every FakeKitDevice over that
    // record.
    void* Handle() const override { return device_.get(); }

    bool String(KitString which, std::u16string* text) override {
        if (device_->unplugged) return false;
        switch (which) {
            case KitString::Manufacturer:
                *text = Wide(identity_.manufacturer);
                return true;
            case KitString::Product:
                *text = device_->product ? *device_->product : Wide(identity_.product);
                return true;
            case KitString::Serial:
                // Only the serial fails here; manufacturer and product still read.
                if (device_->unreadableSerial) return false;
                *text = device_->serial ? *device_->serial : Wide(identity_.serial);
                return true;
        }
        return false;
    }

    int EndpointCount() const override { return kEndpointCount; }
    uint16_t MaxPacketSize(int endpoint) const override {
        return endpoint == 0 ? kControlPacket : identity_.bulkMaxPacket;
    }

    // The timeout is ignored; the model's result is returned as it is.
    int Control(bool in, uint8_t request, uint16_t value, uint16_t index, void* data,
                uint16_t length, int) override {
        if (device_->unplugged) return -1;
        auto* bytes = static_cast<uint8_t*>(data);
        return in ? device_->model->ControlIn(request, value, index, bytes, length)
                  : device_->model->ControlOut(request, value, index, bytes, length);
    }
    // One completion attempt and no retry, so notDoneWaits makes a plain read time out with 0; the
    // transfer is destroyed on return, so liveTransfers comes back down.
    int Bulk(int, void* data, int bytes) override {
        FakeTransfer transfer(device_, data, bytes);
        if (!transfer.TryComplete()) return 0;  // timed out with nothing
        return transfer.Collect();
    }

    // Refused begins create no transfer and count no begin; failedBegins drops by one for each
    // refusal.
    std::unique_ptr<KitTransfer> Begin(int, void* data, int bytes) override {
        if (device_->unplugged) return nullptr;
        if (device_->failedBegins > 0) {
            --device_->failedBegins;
            return nullptr;
        }
        auto transfer = std::make_unique<FakeTransfer>(device_, data, bytes);
        // The raw pointer lets Abort reach every queued transfer; Finish takes it out again.
        pending_.push_back(transfer.get());
        return transfer;
    }
    bool Wait(KitTransfer& transfer, int) override {
        return static_cast<FakeTransfer&>(transfer).TryComplete();
    }
    // The pointer leaves pending_ before the result is collected; the transfer is destroyed when
    // Finish returns, lowering liveTransfers.
    int Finish(std::unique_ptr<KitTransfer> transfer) override {
        auto* t = static_cast<FakeTransfer*>(transfer.get());
        pending_.erase(std::remove(pending_.begin(), pending_.end(), t), pending_.end());
        return t->Collect();
    }

    // Every timeout is recorded in call order and the call always succeeds.
    bool SetTimeout(int, int timeoutMs) override {
        device_->timeouts.push_back(timeoutMs);
        return true;
    }
    bool Reset(int) override { return !device_->unplugged; }
    // Every pending transfer is marked, whatever endpoint is named; the abort is counted even when
    // the device is unplugged.
    bool Abort(int) override {
        ++device_->aborts;
        for (FakeTransfer* t : pending_) t->Abort();
        return !device_->unplugged;
    }

  private:
    std::shared_ptr<FakeDevice> device_;
    sim::UsbIdentity identity_;
    std::vector<FakeTransfer*> pending_;
};

// Holds a reference to the FakeSystem, so it must not outlive it; its destructor removes the name
// from the held names.
class FakeBusyLock : public BusyLock {
  public:
    FakeBusyLock(FakeSystem& system, std::string name) : system_(system), name_(std::move(name)) {}
    ~FakeBusyLock() override { system_.Release(name_); }

  private:
    FakeSystem& system_;
    std::string name_;
};

}  // namespace

// Keys run "fake#0", "fake#1" and so on and are not reused after Remove; the new device is seen by
// index only after the next Refresh.
FakeDevice& FakeKit::Add(sim::UsbDeviceModel* model, uint8_t address) {
    auto device = std::make_shared<FakeDevice>();
    device->model = model;
    device->address = address;
    device->key = "fake#" + std::to_string(nextKey_++);
    attached_.push_back(device);
    return *device;
}

// The record is marked unplugged first, so every FakeKitDevice sharing it fails; until the next
// Refresh, list_ still holds it at its old index, where Open now fails.
void FakeKit::Remove(FakeDevice& device) {
    device.unplugged = true;
    attached_.erase(std::remove_if(attached_.begin(), attached_.end(),
                                   [&](const auto& d) { return d.get() == &device; }),
                    attached_.end());
}

// Copies the attached devices, so Add and Remove change what Key, Address and Open see only from
// the next Refresh on.
int FakeKit::Refresh() {
    ++refreshes_;
    list_ = attached_;
    return static_cast<int>(list_.size());
}

// An index outside the snapshot gives an empty key, and Address gives 0.
std::string FakeKit::Key(int n) const {
    return n >= 0 && n < static_cast<int>(list_.size()) ? list_[n]->key : std::string();
}

uint8_t FakeKit::Address(int n) const {
    return n >= 0 && n < static_cast<int>(list_.size()) ? list_[n]->address : 0;
}

// Checked in this order: an index out of range fails, heldElsewhere gives AccessDenied before
// openFails or unplug are looked at, and opens counts only successful opens.
KitOpen FakeKit::Open(int n, std::unique_ptr<KitDevice>* device) {
    if (n < 0 || n >= static_cast<int>(list_.size())) return KitOpen::Failed;
    const std::shared_ptr<FakeDevice>& d = list_[n];
    if (d->heldElsewhere) return KitOpen::AccessDenied;
    if (d->openFails || d->unplugged) return KitOpen::Failed;
    ++d->opens;
    *device = std::make_unique<FakeKitDevice>(d);
    return KitOpen::Opened;
}

// held_ is a multiset; erasing through the iterator removes one entry, not every entry with the
// name.
void FakeSystem::Release(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = held_.find(name);
    if (it != held_.end()) held_.erase(it);
}

bool FakeSystem::Held(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_.count(name) > 0;
}

bool FakeSystem::LockAskedFor(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_.count(name) > 0;
}

// Every name is recorded in asked_, even when creation fails or is refused. createFails is checked
// first. A name held in this process is refused exactly like one held elsewhere, so a second lock
// on the same name gives HeldElsewhere and leaves *lock untouched.
BusyResult FakeSystem::CreateBusyLock(const std::string& name, std::unique_ptr<BusyLock>* lock) {
    std::lock_guard<std::mutex> guard(mutex_);
    asked_.insert(name);
    if (createFails_) return BusyResult::Failed;
    if (elsewhere_.count(name) > 0 || held_.count(name) > 0) return BusyResult::HeldElsewhere;
    held_.insert(name);
    *lock = std::make_unique<FakeBusyLock>(*this, name);
    return BusyResult::Acquired;
}

// Gives out notification handles 1, 2, 3 and so on; when refused it returns false and changes
// neither lastHandle_ nor the counter.
bool FakeSystem::RegisterNotification(void*, void* handle, void** notification) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (refuse_) return false;
    lastHandle_ = handle;
    *notification = reinterpret_cast<void*>(static_cast<intptr_t>(++notifications_));
    return true;
}

}  // namespace fake
}  // namespace winbackend
