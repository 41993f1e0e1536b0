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

int OpenDevice(int devidx, int, const char*, uint16_t, uint16_t, char*, char*) {
    return BadIndex(devidx) ? kUsbBadArgument : kUsbNoDevice;
}
int GetDriverVersion(int devidx, int*) {
    return NotOpen(devidx);
}
int GetFwVersion(int devidx, int16_t*, int16_t*) {
    return NotOpen(devidx);
}
int RegisterNotification(int devidx, void*, void**) {
    return NotOpen(devidx);
}
int GetMaxPacketSize(int devidx, int, uint16_t*) {
    return NotOpen(devidx);
}
int GetStringDescriptor(int devidx, int, char*) {
    return NotOpen(devidx);
}
int VendorRequest(int devidx, int, uint8_t, uint16_t, uint16_t, uint16_t, void*) {
    return NotOpen(devidx);
}
int BulkRead(int devidx, int, int, void*) {
    return NotOpen(devidx);
}
int BulkTransfer(int devidx, int, int, void*) {
    return NotOpen(devidx);
}
int ResetEndpoint(int devidx, int) {
    return NotOpen(devidx);
}
int CloseDevice(int devidx) {
    return BadIndex(devidx) ? kUsbBadArgument : 0;
}
int IsOpen(int devidx) {
    return NotOpen(devidx);
}
int AbortEndpoint(int devidx, int) {
    return NotOpen(devidx);
}
int GetProductId(int devidx, int16_t*) {
    return NotOpen(devidx);
}
int GetVersionStrings(int, char*, char*, int, int*) {
    return 0;
}
int NoOperation(int) {
    return 0;
}
int SetTimeout(int devidx, int, int) {
    return NotOpen(devidx);
}
int StartBulkReads(int devidx, int, int, int) {
    return NotOpen(devidx);
}

// Each slot by name; constant-initialised (see EmptyTransportTable).
constexpr TransportTable NoDeviceTransportTable() {
    TransportTable table = EmptyTransportTable();
    table.UsbOpenDevice = OpenDevice;
    table.UsbGetDriverVersion = GetDriverVersion;
    table.UsbGetFwVersion = GetFwVersion;
    table.UsbRegisterNotification = RegisterNotification;
    table.UsbGetMaxPacketSize = GetMaxPacketSize;
    table.UsbGetStringDescriptor = GetStringDescriptor;
    table.UsbVendorRequest = VendorRequest;
    table.UsbBulkRead = BulkRead;
    table.UsbBulkTransfer = BulkTransfer;
    table.UsbResetEndpoint = ResetEndpoint;
    table.UsbCloseDevice = CloseDevice;
    table.UsbIsOpen = IsOpen;
    table.UsbAbortEndpoint = AbortEndpoint;
    table.UsbGetProductId = GetProductId;
    table.UsbGetVersionStrings = GetVersionStrings;
    table.UsbNoOperation = NoOperation;
    table.UsbSetTimeout = SetTimeout;
    table.UsbStartBulkReads = StartBulkReads;
    return table;
}

constexpr TransportTable kNoDeviceTransportTable = NoDeviceTransportTable();

}  // namespace

TransportTable g_transport = kNoDeviceTransportTable;
