#pragma once
// The transport table: the only way the library reaches USB. A back-end fills the
// 18 slots; the Wine host module overwrites them (and sets the host flag) when the
// Windows builds run under Wine. The layout is a binary interface shared with that
// module and must not change.

#include <cstddef>
#include <cstdint>

// Calling convention of the slot functions. Windows x64 code uses the Microsoft
// convention anyway; the Wine host module is built by a Linux compiler and marks its
// slot functions with it by defining TS770_SLOT_ABI before including this header.
#ifndef TS770_SLOT_ABI
#define TS770_SLOT_ABI
#endif

extern "C" {

using UsbOpenDeviceFn = int(TS770_SLOT_ABI*)(int devidx, int flags, const char* driverName,
                                             uint16_t vendorId, uint16_t productId,
                                             char* product /* 32 bytes */, char* serial);
using UsbGetDriverVersionFn = int(TS770_SLOT_ABI*)(int devidx, int* version);
using UsbGetFwVersionFn = int(TS770_SLOT_ABI*)(int devidx, int16_t* major, int16_t* minor);
using UsbRegisterNotificationFn = int(TS770_SLOT_ABI*)(int devidx, void* window,
                                                       void** notification);
using UsbGetMaxPacketSizeFn = int(TS770_SLOT_ABI*)(int devidx, int endpoint, uint16_t* size);
using UsbGetStringDescriptorFn = int(TS770_SLOT_ABI*)(int devidx, int selector, char* text);
using UsbVendorRequestFn = int(TS770_SLOT_ABI*)(int devidx, int directionIn, uint8_t request,
                                                uint16_t value, uint16_t index, uint16_t length,
                                                void* buffer);
using UsbBulkReadFn = int(TS770_SLOT_ABI*)(int devidx, int endpoint, int bytes, void* buffer);
using UsbBulkTransferFn = int(TS770_SLOT_ABI*)(int devidx, int endpoint, int bytes, void* buffer);
using UsbResetEndpointFn = int(TS770_SLOT_ABI*)(int devidx, int endpoint);
using UsbCloseDeviceFn = int(TS770_SLOT_ABI*)(int devidx);
using UsbIsOpenFn = int(TS770_SLOT_ABI*)(int devidx);
using UsbAbortEndpointFn = int(TS770_SLOT_ABI*)(int devidx, int endpoint);
using UsbGetProductIdFn = int(TS770_SLOT_ABI*)(int devidx, int16_t* productId);
using UsbGetVersionStringsFn = int(TS770_SLOT_ABI*)(int devidx, char* name /* 256 bytes */,
                                                    char* version /* 24 bytes */, int unused,
                                                    int* count);
using UsbNoOperationFn = int(TS770_SLOT_ABI*)(int devidx);
using UsbSetTimeoutFn = int(TS770_SLOT_ABI*)(int devidx, int endpoint, int milliseconds);
using UsbStartBulkReadsFn = int(TS770_SLOT_ABI*)(int devidx, int endpoint, int bytes, int mode);

struct TransportTable {
    int32_t size;              // 160
    int32_t interfaceVersion;  // kTransportInterfaceVersion
    int32_t hostFlag;          // 1 once the Wine host module took the slots over
    int32_t unused;
    UsbOpenDeviceFn UsbOpenDevice;                      // slot 0
    UsbGetDriverVersionFn UsbGetDriverVersion;          // slot 1
    UsbGetFwVersionFn UsbGetFwVersion;                  // slot 2
    UsbRegisterNotificationFn UsbRegisterNotification;  // slot 3
    UsbGetMaxPacketSizeFn UsbGetMaxPacketSize;          // slot 4
    UsbGetStringDescriptorFn UsbGetStringDescriptor;    // slot 5
    UsbVendorRequestFn UsbVendorRequest;                // slot 6
    UsbBulkReadFn UsbBulkRead;                          // slot 7
    UsbBulkTransferFn UsbBulkTransfer;                  // slot 8
    UsbResetEndpointFn UsbResetEndpoint;                // slot 9
    UsbCloseDeviceFn UsbCloseDevice;                    // slot 10
    UsbIsOpenFn UsbIsOpen;                              // slot 11
    UsbAbortEndpointFn UsbAbortEndpoint;                // slot 12
    UsbGetProductIdFn UsbGetProductId;                  // slot 13
    UsbGetVersionStringsFn UsbGetVersionStrings;        // slot 14
    UsbNoOperationFn UsbNoOperation;                    // slot 15
    UsbSetTimeoutFn UsbSetTimeout;                      // slot 16
    UsbStartBulkReadsFn UsbStartBulkReads;              // slot 17
};

}  // extern "C"

constexpr int32_t kTransportTableSize = 160;
constexpr int32_t kTransportInterfaceVersion = 0x00050000;
constexpr int kTransportSlotCount = 18;

static_assert(sizeof(void*) == 8, "the transport table has 8-byte slots: x64 only");
static_assert(sizeof(TransportTable) == kTransportTableSize, "transport table must be 160 bytes");
static_assert(offsetof(TransportTable, interfaceVersion) == 4, "layout");
static_assert(offsetof(TransportTable, hostFlag) == 8, "layout");
static_assert(offsetof(TransportTable, UsbOpenDevice) == 16, "layout");
static_assert(offsetof(TransportTable, UsbStartBulkReads) == 16 + 17 * 8, "layout");

// Result codes of the slots.
enum TransportCode : int {
    kUsbInitFail = -200,        // USB library initialisation or device list failed
    kUsbBadArgument = -201,     // device index above 7 or a bad argument
    kUsbAlreadyOpen = -202,     // success for the library
    kUsbAllocFail = -203,       // a transfer could not be allocated
    kUsbNoDevice = -204,        // no device for this index, or it could not be opened
    kUsbDescriptorFail = -205,  // a descriptor or string could not be read
    kUsbFilterMismatch = -206,  // product or serial text differs from the filter
    kUsbDeviceBusy = -207,      // in use by another process
    kUsbNotOpen = -208,         // the index is not open
    kUsbTransferFail = -210,    // a transfer failed
    kUsbControlFail = -211,     // a control transfer failed (libusb back-end)
    kUsbBadEndpoint = -212,     // endpoint index out of range
    kUsbNotifyFail = -213,      // device-change notification could not be registered
};

// The vendor requests of the instrument protocol.
constexpr uint8_t kRequestRegister = 0xE3;   // register read (in) or write (out)
constexpr uint8_t kRequestFifoReset = 0xE4;  // reset the event FIFO and transfer path
constexpr uint8_t kRequestTypeVendorIn = 0xC0;
constexpr uint8_t kRequestTypeVendorOut = 0x40;

// Size of the stream buffers of slot 17; callers of slot 7 always pass a buffer this large.
constexpr int kStreamBufferBytes = 4194304;

// The table the library calls through. Each build defines it, filled with its back-end.
extern TransportTable g_transport;
