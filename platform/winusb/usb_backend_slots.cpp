// The device slots of the Windows back-end that are single driver calls: versions, ids,
// strings, packet sizes, vendor requests, plain bulk transfers, endpoint reset and abort,
// and the device-change notification.

#include "winusb/device_text.h"
#include "transport/transport_table.h"
#include "winusb/usb_backend.h"

namespace winbackend {

// Transport endpoint i is the kit's endpoint i + 1 (the kit counts the control endpoint
// first); -1 when there is no such endpoint.
int UsbBackend::KitEndpoint(KitDevice& device, int endpoint) const {
    if (endpoint < 0 || endpoint + 1 >= device.EndpointCount()) return -1;
    return endpoint + 1;
}

// 0 with the index's open device, -201 for a bad index, -208 when it is not open.
int UsbBackend::OpenDeviceFor(int devidx, KitDevice** device) {
    if (!ValidIndex(devidx)) return kUsbBadArgument;
    *device = OpenDeviceOf(devidx);
    return *device != nullptr ? 0 : kUsbNotOpen;
}

int UsbBackend::GetDriverVersion(int devidx, int* version) {
    KitDevice* device = nullptr;
    if (int rc = OpenDeviceFor(devidx, &device)) return rc;
    if (version == nullptr) return kUsbBadArgument;
    // The package only tells which WinUSB installation serves the device (an INF of
    // ours, Windows' own winusb.inf through the OS descriptors, a later package): each
    // installs the same WinUSB, whose interface is what the library's check is about.
    // The package's own version shows in the information texts.
    uint32_t package = 0;
    if (!device->DriverVersion(&package)) return kUsbDescriptorFail;
    *version = static_cast<int>(kWinUsbInterfaceVersion);
    return 0;
}

int UsbBackend::GetFwVersion(int devidx, int16_t* major, int16_t* minor) {
    KitDevice* device = nullptr;
    if (int rc = OpenDeviceFor(devidx, &device)) return rc;
    if (major == nullptr || minor == nullptr) return kUsbBadArgument;
    const uint16_t release = device->Release();
    *major = static_cast<int16_t>(release >> 8);
    *minor = static_cast<int16_t>(release & 0xFF);
    return 0;
}

int UsbBackend::RegisterNotification(int devidx, void* window, void** notification) {
    if (!ValidIndex(devidx) || window == nullptr || notification == nullptr) {
        return kUsbBadArgument;
    }
    KitDevice* device = OpenDeviceOf(devidx);
    if (device == nullptr) return kUsbNotOpen;
    void* handle = nullptr;
    const bool registered = system_.RegisterNotification(window, device->Handle(), &handle);
    *notification = registered ? handle : nullptr;
    return registered ? 0 : kUsbNotifyFail;
}

int UsbBackend::GetMaxPacketSize(int devidx, int endpoint, uint16_t* size) {
    KitDevice* device = nullptr;
    if (int rc = OpenDeviceFor(devidx, &device)) return rc;
    const int kitEndpoint = KitEndpoint(*device, endpoint);
    if (kitEndpoint < 0) return kUsbBadEndpoint;
    if (size == nullptr) return kUsbBadArgument;
    *size = device->MaxPacketSize(kitEndpoint);
    return 0;
}

int UsbBackend::GetStringDescriptor(int devidx, int selector, char* text) {
    KitDevice* device = nullptr;
    if (int rc = OpenDeviceFor(devidx, &device)) return rc;
    if (text == nullptr) return kUsbBadArgument;
    if (selector < 0 || selector > 2) {
        CopyText("n.a.", text, kStringTextBytes);
        return kUsbBadArgument;
    }
    std::u16string wide;
    if (!device->String(static_cast<KitString>(selector), &wide)) {
        CopyText("", text, kStringTextBytes);
        return kUsbDescriptorFail;
    }
    CopyText(NarrowText(wide), text, kStringTextBytes);
    return 0;
}

int UsbBackend::VendorRequest(int devidx, int directionIn, uint8_t request, uint16_t value,
                              uint16_t index, uint16_t length, void* buffer) {
    KitDevice* device = nullptr;
    if (int rc = OpenDeviceFor(devidx, &device)) return rc;
    if (length > 0 && buffer == nullptr) return kUsbBadArgument;
    const int n =
        device->Control(directionIn != 0, request, value, index, buffer, length, kControlTimeoutMs);
    return n < 0 ? kUsbTransferFail : n;
}

int UsbBackend::BulkTransfer(int devidx, int endpoint, int bytes, void* buffer) {
    KitDevice* device = nullptr;
    if (int rc = OpenDeviceFor(devidx, &device)) return rc;
    const int kitEndpoint = KitEndpoint(*device, endpoint);
    if (kitEndpoint < 0) return kUsbBadEndpoint;
    if (bytes < 0 || (bytes > 0 && buffer == nullptr)) return kUsbBadArgument;
    const int n = device->Bulk(kitEndpoint, buffer, bytes);
    return n < 0 ? kUsbTransferFail : n;
}

int UsbBackend::ResetEndpoint(int devidx, int endpoint) {
    KitDevice* device = nullptr;
    if (int rc = OpenDeviceFor(devidx, &device)) return rc;
    const int kitEndpoint = KitEndpoint(*device, endpoint);
    if (kitEndpoint < 0) return kUsbBadEndpoint;
    return device->Reset(kitEndpoint) ? 0 : kUsbTransferFail;
}

int UsbBackend::AbortEndpoint(int devidx, int endpoint) {
    KitDevice* device = nullptr;
    if (int rc = OpenDeviceFor(devidx, &device)) return rc;
    const int kitEndpoint = KitEndpoint(*device, endpoint);
    if (kitEndpoint < 0) return kUsbBadEndpoint;
    return device->Abort(kitEndpoint) ? 0 : kUsbTransferFail;
}

int UsbBackend::GetProductId(int devidx, int16_t* productId) {
    KitDevice* device = nullptr;
    if (int rc = OpenDeviceFor(devidx, &device)) return rc;
    if (productId == nullptr) return kUsbBadArgument;
    *productId = static_cast<int16_t>(device->ProductId());
    return 0;
}

}  // namespace winbackend
