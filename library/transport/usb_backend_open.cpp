// Opening and closing: slot 0 (UsbOpenDevice), slot 10 (UsbCloseDevice), slot 11
// (UsbIsOpen).
//
// An index takes the first device of the driver's list with the asked ids that no other
// index holds, and keeps it while it is open. (Choosing by the USB address byte would
// leave instruments at bus addresses above 8 unreachable.)

#include <string>

#include "product_ids.h"
#include "transport/device_text.h"
#include "transport/transport_table.h"
#include "transport/usb_backend.h"

namespace winbackend {
namespace {

constexpr size_t kProductTextBytes = 32;
constexpr size_t kDriverNameLimit = 200;  // the mutex name stays within the system's limit

bool ValidIndex(int devidx) {
    return devidx >= 0 && devidx < kMaxDevices;
}

// A device string as trimmed single-byte text; false when the driver cannot read it.
bool ReadText(KitDevice& device, KitString which, std::string* text) {
    std::u16string wide;
    if (!device.String(which, &wide)) return false;
    const std::string narrow = NarrowText(wide);
    *text = TrimmedText(narrow.c_str(), narrow.size());
    return true;
}

}  // namespace

struct UsbBackend::Filters {
    std::string product;
    std::string serial;
    size_t serialBytes = 8;
};

UsbBackend::UsbBackend(DriverKit& kit, BackendSystem& system) : kit_(kit), system_(system) {}

UsbBackend::~UsbBackend() {
    for (int devidx = 0; devidx < kMaxDevices; ++devidx) CloseDevice(devidx);
}

std::string UsbBackend::BusyMutexName(const char* driverName, int devidx) {
    std::string driver = driverName != nullptr ? driverName : "";
    if (driver.size() > kDriverNameLimit) driver.resize(kDriverNameLimit);
    return "Global\\" + driver + std::to_string(devidx) + "_busy";
}

bool UsbBackend::HeldByAnIndex(const std::string& key) const {
    for (const DeviceSlot& slot : slots_) {
        if (slot.device && slot.key == key) return true;
    }
    return false;
}

void UsbBackend::Forget(DeviceSlot& slot) {
    slot.device.reset();
    slot.key.clear();
    slot.busy.reset();
}

// Reads both strings, checks them against the filters and copies them out: 0, -205, -206.
int UsbBackend::Identify(KitDevice& device, const Filters& filters, char* product, char* serial) {
    std::string productText, serialText;
    if (!ReadText(device, KitString::Product, &productText)) return kUsbDescriptorFail;
    if (!filters.product.empty() && filters.product != productText) return kUsbFilterMismatch;
    if (!ReadText(device, KitString::Serial, &serialText)) return kUsbDescriptorFail;
    if (!filters.serial.empty() && filters.serial != serialText) return kUsbFilterMismatch;
    CopyText(productText, product, kProductTextBytes);
    CopyText(serialText, serial, filters.serialBytes);
    return 0;
}

// Gives the index the first free device with the ids: 0, -204, or -207 when the only
// candidates are held open by another process.
int UsbBackend::ChooseDevice(DeviceSlot& slot, uint16_t vendorId, uint16_t productId) {
    const int count = kit_.Refresh();
    bool denied = false;
    for (int n = 0; n < count; ++n) {
        const std::string key = kit_.Key(n);
        if (HeldByAnIndex(key)) continue;
        std::unique_ptr<KitDevice> device;
        const KitOpen opened = kit_.Open(n, &device);
        if (opened == KitOpen::AccessDenied) denied = true;
        if (opened != KitOpen::Opened || !device || !device->HandleValid()) continue;
        if (device->VendorId() != vendorId || device->ProductId() != productId) continue;
        slot.device = std::move(device);
        slot.key = key;
        return 0;
    }
    return denied ? kUsbDeviceBusy : kUsbNoDevice;
}

int UsbBackend::OpenDevice(int devidx, int flags, const char* driverName, uint16_t vendorId,
                           uint16_t productId, char* product, char* serial) {
    if (!ValidIndex(devidx)) return kUsbBadArgument;
    std::call_once(firstOpen_, [this] {
        for (DeviceSlot& slot : slots_) EndStream(slot);
    });
    Filters filters;
    filters.serialBytes = productId == product::kProductIdLongSerial ? 12 : 8;
    filters.product = TrimmedText(product, kProductTextBytes);
    filters.serial = TrimmedText(serial, filters.serialBytes);

    std::lock_guard<std::mutex> lock(openLock_);
    DeviceSlot& slot = slots_[devidx];
    if (slot.device) {
        const int rc = Identify(*slot.device, filters, product, serial);
        return rc != 0 ? rc : kUsbAlreadyOpen;
    }
    if (int rc = ChooseDevice(slot, vendorId, productId)) return rc;
    if (flags == 0 && !slot.busy) {
        const BusyResult busy =
            system_.CreateBusyLock(BusyMutexName(driverName, devidx), &slot.busy);
        if (busy != BusyResult::Acquired) {
            Forget(slot);
            return busy == BusyResult::HeldElsewhere ? kUsbDeviceBusy : kUsbNoDevice;
        }
    }
    // A device that is not the one asked for is not kept, nor its index's mutex.
    const int rc = Identify(*slot.device, filters, product, serial);
    if (rc != 0) Forget(slot);
    return rc;
}

int UsbBackend::CloseDevice(int devidx) {
    if (!ValidIndex(devidx)) return kUsbBadArgument;
    DeviceSlot& slot = slots_[devidx];
    // Transfers still queued would complete into buffers a later open reuses.
    EndStream(slot);
    std::lock_guard<std::mutex> lock(openLock_);
    Forget(slot);
    return 0;
}

int UsbBackend::IsOpen(int devidx) {
    if (!ValidIndex(devidx)) return kUsbBadArgument;
    return OpenDeviceOf(devidx) != nullptr ? 0 : kUsbNotOpen;
}

KitDevice* UsbBackend::OpenDeviceOf(int devidx) {
    KitDevice* device = slots_[devidx].device.get();
    return device != nullptr && device->HandleValid() ? device : nullptr;
}

}  // namespace winbackend
