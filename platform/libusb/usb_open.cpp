// Opening and closing devices: slot 0 (UsbOpenDevice), slot 10 (UsbCloseDevice) and
// slot 11 (UsbIsOpen), with the assignment of devices to indices.
//
// A device is given to an index when the index is opened: every device with the asked
// vendor and product id that no index holds yet goes to the lowest free index, in the
// order of libusb's device list. An index keeps its device while it is open.

#include <cctype>
#include <cstring>
#include <string>

#include "backend_diag.h"
#include "backend_state.h"
#include "libusb_backend.h"
#include "product_ids.h"

namespace usbbackend {
namespace {

constexpr int kProductTextBytes = 32;
constexpr int kStringBytes = 41;  // string descriptors as ASCII, terminator included

std::string Trimmed(const char* text, size_t maxBytes) {
    size_t length = strnlen(text, maxBytes);
    size_t begin = 0;
    while (begin < length && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (length > begin && std::isspace(static_cast<unsigned char>(text[length - 1]))) --length;
    return std::string(text + begin, length - begin);
}

// Reads one string descriptor as trimmed ASCII; false when it cannot be read.
bool ReadString(libusb_device_handle* handle, uint8_t index, std::string& out) {
    unsigned char text[kStringBytes] = {};
    int n = libusb_get_string_descriptor_ascii(handle, index, text, kStringBytes);
    if (n < 0) return false;
    out = Trimmed(reinterpret_cast<const char*>(text), static_cast<size_t>(n));
    return true;
}

// Copies a text into a caller's buffer of `capacity` bytes: cut to fit, always terminated,
// the rest of the buffer zeroed.
void CopyOut(const std::string& text, char* buffer, size_t capacity) {
    if (buffer == nullptr || capacity == 0) return;
    size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    std::memcpy(buffer, text.data(), n);
    std::memset(buffer + n, 0, capacity - n);
}

struct Filters {
    std::string product;
    std::string serial;
    size_t serialBytes;
};

// Reads the product and serial strings of an open handle, checks them against the
// filters and copies them out. 0, -205 or -206.
int IdentifyAndReport(libusb_device_handle* handle, const libusb_device_descriptor& desc,
                      const Filters& filters, char* product, char* serial) {
    std::string productText, serialText;
    if (!ReadString(handle, desc.iProduct, productText)) return kUsbDescriptorFail;
    if (!filters.product.empty() && filters.product != productText) return kUsbFilterMismatch;
    if (!ReadString(handle, desc.iSerialNumber, serialText)) return kUsbDescriptorFail;
    if (!filters.serial.empty() && filters.serial != serialText) return kUsbFilterMismatch;
    CopyOut(productText, product, kProductTextBytes);
    CopyOut(serialText, serial, filters.serialBytes);
    return 0;
}

int Key(libusb_device* device) {
    return static_cast<int>((libusb_get_bus_number(device) & 0xFFu) << 16) |
           libusb_get_device_address(device);
}

// Gives every matching device that no index holds to the lowest free index.
void AssignDevices(BackendState& s, libusb_device** list, ssize_t count, uint16_t vendorId,
                   uint16_t productId) {
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(list[i], &desc) != 0) continue;
        if (desc.idVendor != vendorId || desc.idProduct != productId) continue;
        int key = Key(list[i]);
        bool held = false;
        for (const UsbDeviceSlot& slot : s.slots) held = held || slot.key == key;
        if (held) continue;
        for (UsbDeviceSlot& slot : s.slots) {
            if (slot.key == -1) {
                slot.key = key;
                slot.device = list[i];
                break;
            }
        }
    }
}

// Step 3 of the open: the index is open already. Reports its strings, leaves it as it is.
int ReportOpenDevice(int devidx, UsbDeviceSlot& slot, const Filters& filters, char* product,
                     char* serial) {
    TS770_USB_DIAG(" Device idx %d was already open\n", devidx);
    libusb_device_descriptor desc{};
    if (libusb_get_device_descriptor(slot.device, &desc) != 0) {
        TS770_USB_DIAG("devs[%d] failed to get descriptor\n", devidx);
        return kUsbDescriptorFail;
    }
    int rc = IdentifyAndReport(slot.handle, desc, filters, product, serial);
    return rc != 0 ? rc : kUsbAlreadyOpen;
}

bool InitialiseOnce(BackendState& s) {
    if (s.initialised) return true;
    if (libusb_init(&s.context) != 0) {
        s.context = nullptr;
        return false;
    }
    for (UsbDeviceSlot& slot : s.slots) slot.timeoutMs.fill(kDefaultTimeoutMs);
    for (int i = 0; i < kTransportDeviceCount; ++i) DiscardStreamTransfers(i);
    s.initialised = 1;
    return true;
}

// Steps 7 to 10: opens and claims the device chosen for the index.
int OpenAssigned(UsbDeviceSlot& slot, uint16_t productId, const Filters& filters, char* product,
                 char* serial) {
    if (slot.device == nullptr) return kUsbNoDevice;
    libusb_device_descriptor desc{};
    if (libusb_get_device_descriptor(slot.device, &desc) != 0) return kUsbDescriptorFail;
    if (desc.idProduct != productId) return kUsbNoDevice;
    libusb_device_handle* handle = nullptr;
    if (libusb_open(slot.device, &handle) != 0) return kUsbNoDevice;
    int rc = IdentifyAndReport(handle, desc, filters, product, serial);
    if (rc == 0 && libusb_claim_interface(handle, 0) != 0) rc = kUsbDeviceBusy;
    libusb_config_descriptor* config = nullptr;
    if (rc == 0 && libusb_get_active_config_descriptor(slot.device, &config) != 0) {
        libusb_release_interface(handle, 0);
        rc = kUsbDescriptorFail;
    }
    if (rc != 0) {
        libusb_close(handle);
        return rc;
    }
    slot.config = config;
    slot.handle = handle;
    return 0;
}

int OpenLocked(BackendState& s, int devidx, uint16_t vendorId, uint16_t productId,
               const Filters& filters, char* product, char* serial) {
    UsbDeviceSlot& slot = s.slots[devidx];
    if (slot.handle != nullptr) return ReportOpenDevice(devidx, slot, filters, product, serial);

    // Devices chosen by earlier opens of indices that are not open are forgotten: the
    // list they came from is gone.
    for (UsbDeviceSlot& other : s.slots) {
        if (other.handle == nullptr) {
            other.key = -1;
            other.device = nullptr;
        }
    }
    if (!InitialiseOnce(s)) return kUsbInitFail;

    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(s.context, &list);
    if (count < 0) return kUsbInitFail;
    AssignDevices(s, list, count, vendorId, productId);
    int rc = OpenAssigned(slot, productId, filters, product, serial);
    if (rc == 0) {
        TS770_USB_DIAG(" Device idx %d OPENED OK, serial=%s\n", devidx,
                       serial != nullptr ? serial : "");
    }
    // The open handle holds its own reference to its device; the others are dropped with
    // the list, so the indices that did not open forget theirs.
    libusb_free_device_list(list, 1);
    for (UsbDeviceSlot& other : s.slots) {
        if (other.handle == nullptr) other.device = nullptr;
    }
    return rc;
}

}  // namespace
}  // namespace usbbackend

using namespace usbbackend;

extern "C" TS770_SLOT_ABI int UsbOpenDevice(int devidx, int /*flags*/, const char* /*driverName*/,
                                            uint16_t vendorId, uint16_t productId, char* product,
                                            char* serial) {
    if (!ValidIndex(devidx)) return kUsbBadArgument;
    TS770_USB_DIAG(" UsbOpenDevice: devidx=%d\n", devidx);
    Filters filters;
    filters.serialBytes = productId == product::kProductIdLongSerial ? 12 : 8;
    if (product != nullptr) filters.product = Trimmed(product, kProductTextBytes);
    if (serial != nullptr) filters.serial = Trimmed(serial, filters.serialBytes);

    BackendState& s = State();
    std::lock_guard<std::mutex> lock(s.openLock);
    return OpenLocked(s, devidx, vendorId, productId, filters, product, serial);
}

extern "C" TS770_SLOT_ABI int UsbCloseDevice(int devidx) {
    if (!ValidIndex(devidx)) return kUsbBadArgument;
    BackendState& s = State();
    UsbDeviceSlot& slot = s.slots[devidx];
    if (slot.handle != nullptr) {
        // Transfers still queued would complete into a handle and buffers that are gone:
        // they are cancelled and reaped (bounded); any that does not come back is never
        // freed.
        if (!StopStreaming(devidx)) AbandonInFlightTransfers(devidx);
        std::lock_guard<std::mutex> lock(s.openLock);
        if (slot.config != nullptr) libusb_free_config_descriptor(slot.config);
        slot.config = nullptr;
        libusb_release_interface(slot.handle, 0);
        libusb_close(slot.handle);
        slot.handle = nullptr;
        slot.device = nullptr;
        slot.key = -1;
    }
    DiscardStreamTransfers(devidx);
    return 0;
}

extern "C" TS770_SLOT_ABI int UsbIsOpen(int devidx) {
    if (!ValidIndex(devidx)) return kUsbBadArgument;
    return State().slots[devidx].handle != nullptr ? 0 : kUsbNotOpen;
}
