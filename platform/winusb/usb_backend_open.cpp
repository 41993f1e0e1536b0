// Opening and closing: slot 0 (UsbOpenDevice), slot 10 (UsbCloseDevice), slot 11
// (UsbIsOpen).
//
// Index d takes the device with the asked ids whose address byte, as the driver reports
// it, is d + 1, so that an instrument keeps its index in every process and across
// restarts. The busy mutex is named after the instrument itself (its serial number), so
// that it keeps a second process off that instrument whatever index it is asked under.

#include <cctype>
#include <string>

#include "product_ids.h"
#include "winusb/device_text.h"
#include "transport/transport_table.h"
#include "winusb/usb_backend.h"

namespace winbackend {
namespace {

constexpr size_t kProductTextBytes = 32;
// The mutex name stays within the system's limit of MAX_PATH characters.
constexpr size_t kDriverNameLimit = 100;
constexpr size_t kInstrumentNameLimit = 120;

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

std::string UsbBackend::BusyMutexName(const char* driverName, const std::string& instrument) {
    std::string driver = driverName != nullptr ? driverName : "";
    if (driver.size() > kDriverNameLimit) driver.resize(kDriverNameLimit);
    // A backslash would make the rest a namespace path; other characters stay readable.
    std::string name = instrument.substr(0, kInstrumentNameLimit);
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '-' && c != '.') c = '_';
    }
    return "Global\\" + driver + "_" + name + "_busy";
}

// The instrument's own name for its busy mutex: its serial number, or (unreadable) the
// driver's name of the attached device.
std::string UsbBackend::InstrumentName(const DeviceSlot& slot) {
    std::string serial;
    if (ReadText(*slot.device, KitString::Serial, &serial) && !serial.empty()) return serial;
    return slot.key;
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

// Gives index d the device with the ids at address byte d + 1: 0, -204, or -207 when
// that device is held open by another process. The driver allows one open of a device
// at a time, so devices at other addresses are not even opened for a look: another
// program opening one of them at that moment would be refused.
int UsbBackend::ChooseDevice(int devidx, DeviceSlot& slot, uint16_t vendorId, uint16_t productId) {
    const int count = kit_.Refresh();
    bool denied = false;
    for (int n = 0; n < count && !slot.device; ++n) {
        if (kit_.Address(n) != devidx + 1) continue;
        const std::string key = kit_.Key(n);
        if (HeldByAnIndex(key)) continue;
        std::unique_ptr<KitDevice> device;
        const KitOpen opened = kit_.Open(n, &device);
        if (opened == KitOpen::AccessDenied) denied = true;
        if (opened != KitOpen::Opened || !device || !device->HandleValid()) continue;
        if (device->VendorId() != vendorId || device->ProductId() != productId) continue;
        if (device->Address() != devidx + 1) continue;
        slot.device = std::move(device);
        slot.key = key;
    }
    if (slot.device) return 0;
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
    if (int rc = ChooseDevice(devidx, slot, vendorId, productId)) return rc;
    if (flags == 0 && !slot.busy) {
        const BusyResult busy =
            system_.CreateBusyLock(BusyMutexName(driverName, InstrumentName(slot)), &slot.busy);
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
