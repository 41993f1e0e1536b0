// The small slots of the libusb back-end: identity, descriptors, control transfers,
// synchronous bulk transfers, endpoint checks and timeouts.

#include <cstdio>
#include <cstring>

#include "backend_state.h"
#include "libusb_backend.h"

namespace usbbackend {
namespace {

// Highest string descriptor index that UsbGetStringDescriptor accepts; selectors 0 to 16 inclusive
// pass.
constexpr int kMaxStringSelector = 16;
// Bytes libusb may write into the caller's text buffer for one string descriptor, terminator
// included.
constexpr int kStringDescriptorBytes = 40;
// Bytes of the caller's name buffer that UsbGetVersionStrings zeroes before writing into it.
constexpr int kVersionNameBytes = 256;

// The open slot of an index, or null with the transport code in `rc`.
UsbDeviceSlot* OpenSlot(int devidx, int& rc) {
    if (!ValidIndex(devidx)) {
        rc = kUsbBadArgument;
        return nullptr;
    }
    // An index counts as open exactly when its slot holds a handle; UsbCloseDevice clears the
    // handle again.
    UsbDeviceSlot& slot = State().slots[devidx];
    if (slot.handle == nullptr) {
        rc = kUsbNotOpen;
        return nullptr;
    }
    rc = 0;
    return &slot;
}

// Shared by the slots that only validate: 0 when the index is open and Endpoint finds the endpoint
// in the slot, otherwise the open-slot code or kUsbBadEndpoint.
int CheckEndpoint(int devidx, int endpoint) {
    int rc = 0;
    const UsbDeviceSlot* slot = OpenSlot(devidx, rc);
    if (slot == nullptr) return rc;
    return Endpoint(*slot, endpoint) != nullptr ? 0 : kUsbBadEndpoint;
}

}  // namespace
}  // namespace usbbackend

using namespace usbbackend;

// Reports a fixed version of 1 for any index, open or not; a null pointer is skipped and the
// result is still 0.
extern "C" TS770_SLOT_ABI int UsbGetDriverVersion(int /*devidx*/, int* version) {
    // No driver to ask: libusb talks to the kernel's usbfs.
    if (version != nullptr) *version = 1;
    return 0;
}

extern "C" TS770_SLOT_ABI int UsbGetFwVersion(int devidx, int16_t* major, int16_t* minor) {
    int rc = 0;
    UsbDeviceSlot* slot = OpenSlot(devidx, rc);
    if (slot == nullptr) return rc;
    // The index is checked before the pointers, so a closed index reports kUsbNotOpen even when
    // the outputs are null.
    if (major == nullptr || minor == nullptr) return kUsbBadArgument;
    libusb_device_descriptor desc{};
    // Each byte of bcdDevice is returned as its plain integer value: 0x0210 gives major 2 and
    // minor 16.
    if (libusb_get_device_descriptor(slot->device, &desc) != 0) return kUsbDescriptorFail;
    *major = static_cast<int16_t>(desc.bcdDevice >> 8);
    *minor = static_cast<int16_t>(desc.bcdDevice & 0xFF);
    return 0;
}

extern "C" TS770_SLOT_ABI int UsbRegisterNotification(int /*devidx*/, void* /*window*/,
                                                      void** /*notification*/) {
    return 0;  // libusb offers no window notifications; nothing is registered
}

extern "C" TS770_SLOT_ABI int UsbGetMaxPacketSize(int devidx, int endpoint, uint16_t* size) {
    int rc = 0;
    UsbDeviceSlot* slot = OpenSlot(devidx, rc);
    if (slot == nullptr) return rc;
    const libusb_endpoint_descriptor* ep = Endpoint(*slot, endpoint);
    if (ep == nullptr) return kUsbBadEndpoint;
    if (size == nullptr) return kUsbBadArgument;
    *size = ep->wMaxPacketSize;
    return 0;
}

extern "C" TS770_SLOT_ABI int UsbGetStringDescriptor(int devidx, int selector, char* text) {
    int rc = 0;
    UsbDeviceSlot* slot = OpenSlot(devidx, rc);
    if (slot == nullptr) return rc;
    // Selectors below 0 or above 16 are refused before libusb is asked; the ASCII text goes
    // straight into the caller's buffer, which must hold 40 bytes.
    if (selector < 0 || selector > kMaxStringSelector || text == nullptr) return kUsbBadArgument;
    int n = libusb_get_string_descriptor_ascii(slot->handle, static_cast<uint8_t>(selector),
                                               reinterpret_cast<unsigned char*>(text),
                                               kStringDescriptorBytes);
    // The byte count from libusb is dropped: success is 0, and any negative libusb code becomes
    // kUsbDescriptorFail.
    return n < 0 ? kUsbDescriptorFail : 0;
}

extern "C" TS770_SLOT_ABI int UsbVendorRequest(int devidx, int directionIn, uint8_t request,
                                               uint16_t value, uint16_t index, uint16_t length,
                                               void* buffer) {
    int rc = 0;
    UsbDeviceSlot* slot = OpenSlot(devidx, rc);
    if (slot == nullptr) return rc;
    // A zero-length request may pass a null buffer.
    if (buffer == nullptr && length != 0) return kUsbBadArgument;
    // Only directionIn equal to 1 reads from the device; 0, 2 or any other value sends.
    const uint8_t type = directionIn == 1 ? kRequestTypeVendorIn : kRequestTypeVendorOut;
    int n = libusb_control_transfer(slot->handle, type, request, value, index,
                                    static_cast<unsigned char*>(buffer), length, kControlTimeoutMs);
    // A short transfer left the rest of the caller's word as it was: stale bytes must
    // never pass for fresh data, so anything but the full length is a failure.
    return n == static_cast<int>(length) ? 0 : kUsbControlFail;
}

extern "C" TS770_SLOT_ABI int UsbBulkTransfer(int devidx, int endpoint, int bytes, void* buffer) {
    int rc = 0;
    UsbDeviceSlot* slot = OpenSlot(devidx, rc);
    if (slot == nullptr) return rc;
    const libusb_endpoint_descriptor* ep = Endpoint(*slot, endpoint);
    if (ep == nullptr) return kUsbBadEndpoint;
    // Negative lengths are refused; a length of zero is passed on to libusb.
    if (buffer == nullptr || bytes < 0) return kUsbBadArgument;
    int transferred = 0;
    // Each endpoint has its own timeout, set by UsbSetTimeout and filled with kDefaultTimeoutMs at
    // first initialisation.
    int r = libusb_bulk_transfer(slot->handle, ep->bEndpointAddress,
                                 static_cast<unsigned char*>(buffer), bytes, &transferred,
                                 slot->timeoutMs[endpoint]);
    // A timeout still delivers what arrived before it.
    if (r == 0 || (r == LIBUSB_ERROR_TIMEOUT && transferred > 0)) return transferred;
    // A timeout with nothing received, and every other libusb error, fails: asking for 512 bytes
    // and getting none in time gives kUsbTransferFail.
    return kUsbTransferFail;
}

// No endpoint operation is performed: 0 only when the index is open and the endpoint is known.
extern "C" TS770_SLOT_ABI int UsbResetEndpoint(int devidx, int endpoint) {
    return CheckEndpoint(devidx, endpoint);
}

// Same check as UsbResetEndpoint; no transfer is cancelled here.
extern "C" TS770_SLOT_ABI int UsbAbortEndpoint(int devidx, int endpoint) {
    return CheckEndpoint(devidx, endpoint);
}

extern "C" TS770_SLOT_ABI int UsbGetProductId(int devidx, int16_t* productId) {
    int rc = 0;
    UsbDeviceSlot* slot = OpenSlot(devidx, rc);
    if (slot == nullptr) return rc;
    if (productId == nullptr) return kUsbBadArgument;
    libusb_device_descriptor desc{};
    if (libusb_get_device_descriptor(slot->device, &desc) != 0) return kUsbDescriptorFail;
    *productId = desc.iProduct;  // byte 15 of the descriptor
    return 0;
}

extern "C" TS770_SLOT_ABI int UsbGetVersionStrings(int /*devidx*/, char* name, char* version,
                                                   int /*unused*/, int* count) {
    // The index is ignored and no entries are reported through count.
    if (count != nullptr) *count = 0;
    if (name != nullptr && version != nullptr) {
        // name must hold 256 bytes; the zeroing supplies the terminator after the six copied
        // letters.
        std::memset(name, 0, kVersionNameBytes);
        std::memcpy(name, "libusb", 6);
        // Each version text is 10 characters plus a terminator: "00.00.0000" fills the 11 bytes at
        // version, and "01.00.0263" goes at offset 11 within 13 bytes, so the caller's buffer
        // needs at least 24 bytes.
        std::snprintf(version, 11, "%02d.%02d.%04d", 0, 0, 0);
        std::snprintf(version + 11, 13, "%02d.%02d.%04d", 1, 0, 263);
    }
    return 0;
}

extern "C" TS770_SLOT_ABI int UsbNoOperation(int /*devidx*/) {
    return 0;
}

extern "C" TS770_SLOT_ABI int UsbSetTimeout(int devidx, int endpoint, int milliseconds) {
    int rc = CheckEndpoint(devidx, endpoint);
    if (rc != 0) return rc;
    // Zero is accepted; libusb takes a zero timeout as waiting without limit.
    if (milliseconds < 0) return kUsbBadArgument;
    // Applies to later synchronous transfers on this endpoint, in UsbBulkTransfer and in
    // UsbBulkRead while not streaming.
    State().slots[devidx].timeoutMs[endpoint] = static_cast<uint32_t>(milliseconds);
    return 0;
}
