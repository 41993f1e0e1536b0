#pragma once
// The Windows back-end's 18 slot functions. They run the back-end made current with
// UseUsbBackend; with none, every index is without a device. The Windows builds define
// g_transport with them (windows_transport.cpp); tests copy BackendTransportTable()
// into g_transport with a back-end over their own kit.

#include "transport/transport_table.h"

namespace winbackend {

class UsbBackend;

void UseUsbBackend(UsbBackend* backend);
TransportTable BackendTransportTable();

int UsbOpenDevice(int devidx, int flags, const char* driverName, uint16_t vendorId,
                  uint16_t productId, char* product, char* serial);
int UsbGetDriverVersion(int devidx, int* version);
int UsbGetFwVersion(int devidx, int16_t* major, int16_t* minor);
int UsbRegisterNotification(int devidx, void* window, void** notification);
int UsbGetMaxPacketSize(int devidx, int endpoint, uint16_t* size);
int UsbGetStringDescriptor(int devidx, int selector, char* text);
int UsbVendorRequest(int devidx, int directionIn, uint8_t request, uint16_t value, uint16_t index,
                     uint16_t length, void* buffer);
int UsbBulkRead(int devidx, int endpoint, int bytes, void* buffer);
int UsbBulkTransfer(int devidx, int endpoint, int bytes, void* buffer);
int UsbResetEndpoint(int devidx, int endpoint);
int UsbCloseDevice(int devidx);
int UsbIsOpen(int devidx);
int UsbAbortEndpoint(int devidx, int endpoint);
int UsbGetProductId(int devidx, int16_t* productId);
int UsbGetVersionStrings(int devidx, char* name, char* version, int unused, int* count);
int UsbNoOperation(int devidx);
int UsbSetTimeout(int devidx, int endpoint, int milliseconds);
int UsbStartBulkReads(int devidx, int endpoint, int bytes, int mode);

}  // namespace winbackend
