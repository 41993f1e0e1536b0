// The Linux library's transport table: filled with the libusb back-end at load time
// (constant initialisation, so it is valid before any constructor runs).

#include "libusb_backend.h"

TransportTable g_transport = {
    kTransportTableSize,
    kTransportInterfaceVersion,
    0,  // host flag: only the Wine host module sets it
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
