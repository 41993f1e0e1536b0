#pragma once
// The libusb back-end of the transport table: the 18 slot functions and the completion
// callback of the stream transfers.
//
// The same sources build two flavours:
//  - the Linux library (libts770): plain functions, silent, transport codes only;
//  - the Wine host module (TS770_WINE_HOST defined): the slot functions use the Microsoft
//    x64 calling convention because the Windows library calls them through its table;
//    everything else, libusb included, stays SysV. That flavour also prints its
//    diagnostics to standard output and answers -1 where the Linux library answers
//    -203 or -210 from UsbStartBulkReads.

#include <cstdint>

#include "transport/transport_table.h"

struct libusb_transfer;

extern "C" {

TS770_SLOT_ABI int UsbOpenDevice(int devidx, int flags, const char* driverName, uint16_t vendorId,
                                 uint16_t productId, char* product, char* serial);
TS770_SLOT_ABI int UsbGetDriverVersion(int devidx, int* version);
TS770_SLOT_ABI int UsbGetFwVersion(int devidx, int16_t* major, int16_t* minor);
TS770_SLOT_ABI int UsbRegisterNotification(int devidx, void* window, void** notification);
TS770_SLOT_ABI int UsbGetMaxPacketSize(int devidx, int endpoint, uint16_t* size);
TS770_SLOT_ABI int UsbGetStringDescriptor(int devidx, int selector, char* text);
TS770_SLOT_ABI int UsbVendorRequest(int devidx, int directionIn, uint8_t request, uint16_t value,
                                    uint16_t index, uint16_t length, void* buffer);
TS770_SLOT_ABI int UsbBulkRead(int devidx, int endpoint, int bytes, void* buffer);
TS770_SLOT_ABI int UsbBulkTransfer(int devidx, int endpoint, int bytes, void* buffer);
TS770_SLOT_ABI int UsbResetEndpoint(int devidx, int endpoint);
TS770_SLOT_ABI int UsbCloseDevice(int devidx);
TS770_SLOT_ABI int UsbIsOpen(int devidx);
TS770_SLOT_ABI int UsbAbortEndpoint(int devidx, int endpoint);
TS770_SLOT_ABI int UsbGetProductId(int devidx, int16_t* productId);
TS770_SLOT_ABI int UsbGetVersionStrings(int devidx, char* name, char* version, int unused,
                                        int* count);
TS770_SLOT_ABI int UsbNoOperation(int devidx);
TS770_SLOT_ABI int UsbSetTimeout(int devidx, int endpoint, int milliseconds);
TS770_SLOT_ABI int UsbStartBulkReads(int devidx, int endpoint, int bytes, int mode);

// Completion callback of the two stream transfers of a device (a libusb callback, so
// always the platform's own convention). Runs inside libusb event handling, on whichever
// thread handles events at that moment.
void cb_in(struct libusb_transfer* transfer);

}  // extern "C"

// Fills the 18 slots of a table with this back-end, each by name. Header fields are left
// alone. constexpr: the Linux library's own table is constant-initialised with it; the
// Wine host module fills the Windows library's table with it at run time.
constexpr void FillTransportSlots(TransportTable& table) {
    TS770_FILL_SLOTS_BY_NAME(table);
}
