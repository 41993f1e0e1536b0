// The back-end's slot functions in table order, for whoever installs them into a table
// at run time (the Wine host module).

#include "libusb_backend.h"

void FillTransportSlots(TransportTable& table) {
    table.UsbOpenDevice = UsbOpenDevice;
    table.UsbGetDriverVersion = UsbGetDriverVersion;
    table.UsbGetFwVersion = UsbGetFwVersion;
    table.UsbRegisterNotification = UsbRegisterNotification;
    table.UsbGetMaxPacketSize = UsbGetMaxPacketSize;
    table.UsbGetStringDescriptor = UsbGetStringDescriptor;
    table.UsbVendorRequest = UsbVendorRequest;
    table.UsbBulkRead = UsbBulkRead;
    table.UsbBulkTransfer = UsbBulkTransfer;
    table.UsbResetEndpoint = UsbResetEndpoint;
    table.UsbCloseDevice = UsbCloseDevice;
    table.UsbIsOpen = UsbIsOpen;
    table.UsbAbortEndpoint = UsbAbortEndpoint;
    table.UsbGetProductId = UsbGetProductId;
    table.UsbGetVersionStrings = UsbGetVersionStrings;
    table.UsbNoOperation = UsbNoOperation;
    table.UsbSetTimeout = UsbSetTimeout;
    table.UsbStartBulkReads = UsbStartBulkReads;
}
