/*
 * Routes each transport slot to the back-end last passed to UseUsbBackend, held in one atomic
 * pointer that every slot reads afresh on each call. While that pointer is null, each slot answers
 * as a back-end with no devices would. BackendTransportTable packs the slots into a TransportTable
 * by position, after the table's size and interface version, so their order there must follow the
 * table's fields.
 */
#include "winusb/backend_slots.h"

#include <atomic>

#include "winusb/usb_backend.h"

namespace winbackend {
namespace {

// Null until UseUsbBackend stores one; the slots only borrow it and never delete it.
std::atomic<UsbBackend*> g_backend{nullptr};

// An index outside 0..kMaxDevices-1 is a bad argument whatever the slot; any other index gets the
// slot's own code, e.g. NoBackend(2, kUsbNotOpen) gives kUsbNotOpen and NoBackend(-1, kUsbNotOpen)
// gives kUsbBadArgument.
int NoBackend(int devidx, int code) {
    return devidx < 0 || devidx >= kMaxDevices ? kUsbBadArgument : code;
}

}  // namespace

// Passing null returns every slot to the no-device answers; the caller keeps ownership of the
// back-end.
void UseUsbBackend(UsbBackend* backend) {
    g_backend.store(backend);
}

// Each slot: the current back-end's answer, or that of a back-end without devices.
#define TS770_SLOT_BODY(code, call)   \
    UsbBackend* b = g_backend.load(); \
    return b != nullptr ? b->call : NoBackend(devidx, code)

int UsbOpenDevice(int devidx, int flags, const char* driverName, uint16_t vendorId,
                  uint16_t productId, char* product, char* serial) {
    // Without a back-end, an open at a valid index finds no device.
    TS770_SLOT_BODY(kUsbNoDevice,
                    OpenDevice(devidx, flags, driverName, vendorId, productId, product, serial));
}
int UsbGetDriverVersion(int devidx, int* version) {
    TS770_SLOT_BODY(kUsbNotOpen, GetDriverVersion(devidx, version));
}
int UsbGetFwVersion(int devidx, int16_t* major, int16_t* minor) {
    TS770_SLOT_BODY(kUsbNotOpen, GetFwVersion(devidx, major, minor));
}
int UsbRegisterNotification(int devidx, void* window, void** notification) {
    TS770_SLOT_BODY(kUsbNotOpen, RegisterNotification(devidx, window, notification));
}
int UsbGetMaxPacketSize(int devidx, int endpoint, uint16_t* size) {
    TS770_SLOT_BODY(kUsbNotOpen, GetMaxPacketSize(devidx, endpoint, size));
}
int UsbGetStringDescriptor(int devidx, int selector, char* text) {
    TS770_SLOT_BODY(kUsbNotOpen, GetStringDescriptor(devidx, selector, text));
}
int UsbVendorRequest(int devidx, int directionIn, uint8_t request, uint16_t value, uint16_t index,
                     uint16_t length, void* buffer) {
    TS770_SLOT_BODY(kUsbNotOpen,
                    VendorRequest(devidx, directionIn, request, value, index, length, buffer));
}
int UsbBulkRead(int devidx, int endpoint, int bytes, void* buffer) {
    TS770_SLOT_BODY(kUsbNotOpen, BulkRead(devidx, endpoint, bytes, buffer));
}
int UsbBulkTransfer(int devidx, int endpoint, int bytes, void* buffer) {
    TS770_SLOT_BODY(kUsbNotOpen, BulkTransfer(devidx, endpoint, bytes, buffer));
}
int UsbResetEndpoint(int devidx, int endpoint) {
    TS770_SLOT_BODY(kUsbNotOpen, ResetEndpoint(devidx, endpoint));
}
int UsbCloseDevice(int devidx) {
    // With no back-end, closing a valid index succeeds, as there is nothing to close.
    TS770_SLOT_BODY(0, CloseDevice(devidx));
}
int UsbIsOpen(int devidx) {
    TS770_SLOT_BODY(kUsbNotOpen, IsOpen(devidx));
}
int UsbAbortEndpoint(int devidx, int endpoint) {
    TS770_SLOT_BODY(kUsbNotOpen, AbortEndpoint(devidx, endpoint));
}
int UsbGetProductId(int devidx, int16_t* productId) {
    TS770_SLOT_BODY(kUsbNotOpen, GetProductId(devidx, productId));
}
int UsbStartBulkReads(int devidx, int endpoint, int bytes, int mode) {
    TS770_SLOT_BODY(kUsbNotOpen, StartBulkReads(devidx, endpoint, bytes, mode));
}

#undef TS770_SLOT_BODY

// The driver has nothing for these.
int UsbGetVersionStrings(int, char*, char*, int, int*) {
    // These answer 0 for any index, whether or not a back-end is set.
    return 0;
}
int UsbNoOperation(int) {
    return 0;
}
int UsbSetTimeout(int, int, int) {
    return 0;
}

TransportTable BackendTransportTable() {
    // The two zeros fill the fields between the version and the first slot; a slot placed out of
    // order would be called under another slot's number.
    return TransportTable{
        kTransportTableSize,
        kTransportInterfaceVersion,
        0,
        0,
        UsbOpenDevice,
        UsbGetDriverVersion,
        UsbGetFwVersion,
        UsbRegisterNotification,
        UsbGetMaxPacketSize,
        UsbGetStringDescriptor,
        UsbVendorRequest,
        UsbBulkRead,
        UsbBulkTransfer,
        UsbResetEndpoint,
        UsbCloseDevice,
        UsbIsOpen,
        UsbAbortEndpoint,
        UsbGetProductId,
        UsbGetVersionStrings,
        UsbNoOperation,
        UsbSetTimeout,
        UsbStartBulkReads,
    };
}

}  // namespace winbackend
