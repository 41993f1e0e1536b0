// A transport back-end that finds no instrument. Test programs link it as their one
// definition of g_transport and let the simulator's adapter take the slots over at
// run time; a build without USB support would behave the same way.
#include "transport/transport_table.h"

namespace {

bool BadIndex(int devidx) {
    return !ValidTransportIndex(devidx);
}

int NotOpen(int devidx) {
    return BadIndex(devidx) ? kUsbBadArgument : kUsbNotOpen;
}

int UsbOpenDevice(int devidx, int, const char*, uint16_t, uint16_t, char*, char*) {
    return BadIndex(devidx) ? kUsbBadArgument : kUsbNoDevice;
}
int UsbGetDriverVersion(int devidx, int*) {
    return NotOpen(devidx);
}
int UsbGetFwVersion(int devidx, int16_t*, int16_t*) {
    return NotOpen(devidx);
}
int UsbRegisterNotification(int devidx, void*, void**) {
    return NotOpen(devidx);
}
int UsbGetMaxPacketSize(int devidx, int, uint16_t*) {
    return NotOpen(devidx);
}
int UsbGetStringDescriptor(int devidx, int, char*) {
    return NotOpen(devidx);
}
int UsbVendorRequest(int devidx, int, uint8_t, uint16_t, uint16_t, uint16_t, void*) {
    return NotOpen(devidx);
}
int UsbBulkRead(int devidx, int, int, void*) {
    return NotOpen(devidx);
}
int UsbBulkTransfer(int devidx, int, int, void*) {
    return NotOpen(devidx);
}
int UsbResetEndpoint(int devidx, int) {
    return NotOpen(devidx);
}
int UsbCloseDevice(int devidx) {
    return BadIndex(devidx) ? kUsbBadArgument : 0;
}
int UsbIsOpen(int devidx) {
    return NotOpen(devidx);
}
int UsbAbortEndpoint(int devidx, int) {
    return NotOpen(devidx);
}
int UsbGetProductId(int devidx, int16_t*) {
    return NotOpen(devidx);
}
int UsbGetVersionStrings(int, char*, char*, int, int*) {
    return 0;
}
int UsbNoOperation(int) {
    return 0;
}
int UsbSetTimeout(int devidx, int, int) {
    return NotOpen(devidx);
}
int UsbStartBulkReads(int devidx, int, int, int) {
    return NotOpen(devidx);
}

// Each slot by name; constant-initialised (see EmptyTransportTable).
constexpr TransportTable NoDeviceTransportTable() {
    TransportTable table = EmptyTransportTable();
    TS770_FILL_SLOTS_BY_NAME(table);
    return table;
}

constexpr TransportTable kNoDeviceTransportTable = NoDeviceTransportTable();

}  // namespace

TransportTable g_transport = kNoDeviceTransportTable;
