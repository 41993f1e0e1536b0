#pragma once
// The transport table: the only way the library reaches USB. A back-end fills the
// 18 slots; the Wine host module overwrites them (and sets the host flag) when the
// Windows builds run under Wine. The layout is a binary interface shared with that
// module and must not change.

#include <cstddef>
#include <cstdint>
#include <cstring>

// Calling convention of the slot functions. Windows x64 code uses the Microsoft
// convention anyway; the Wine host module's flavour of the libusb back-end
// (TS770_WINE_HOST) is built by a Linux compiler and marks its slot functions, and the
// table's pointer types, with it. Decided here, so that no order of includes can give
// one file the plain convention and another the Microsoft one.
#ifndef TS770_SLOT_ABI
#ifdef TS770_WINE_HOST
#define TS770_SLOT_ABI __attribute__((ms_abi))
#else
#define TS770_SLOT_ABI
#endif
#endif

extern "C" {

// The slots' contracts. Every slot takes the device index (0 .. kTransportDeviceCount - 1)
// first, may be called from any thread of the library at any time after load (an index
// outside the bound answers kUsbBadArgument), and returns an int: 0 or a byte count on
// success, a negative TransportCode on failure. Buffers belong to the caller and are only
// used during the call; the stream buffers of UsbStartBulkReads belong to the back-end.
// Slots that the library never calls are kept for the binary interface.

// Opens and claims the device of the index, filtered by product and serial text (empty:
// any; compared without white space at either end). Callable on a closed or open index.
// 0; kUsbAlreadyOpen (success: product and serial still reported), kUsbNoDevice,
// kUsbDescriptorFail, kUsbFilterMismatch, kUsbDeviceBusy (held by another process),
// kUsbInitFail (libusb). Writes the device's product text and its serial (12 characters
// for one product id, 8 for the others).
using UsbOpenDeviceFn = int(TS770_SLOT_ABI*)(int devidx, int flags, const char* driverName,
                                             uint16_t vendorId, uint16_t productId,
                                             char* product /* 32 bytes */, char* serial);
// The USB driver's version word, major version in the top byte: 0. Open index only.
using UsbGetDriverVersionFn = int(TS770_SLOT_ABI*)(int devidx, int* version);
// The device release number (bcdDevice): high byte as major, low byte as minor: 0.
// Open index only.
using UsbGetFwVersionFn = int(TS770_SLOT_ABI*)(int devidx, int16_t* major, int16_t* minor);
// Registers a window for device-change notifications of the open device and hands back
// the notification handle: 0; kUsbNotifyFail when the system refuses, kUsbBadArgument for
// a null window or an index outside the bound (the main frame passes -1 without a device).
using UsbRegisterNotificationFn = int(TS770_SLOT_ABI*)(int devidx, void* window,
                                                       void** notification);
// Maximum packet size of the interface's endpoint with that index (counted from 0, the
// control endpoint not counted): 0; kUsbBadEndpoint past the last one. Open index only.
// The library reads endpoint 1 to tell USB 2 (512) from SuperSpeed (above 512).
using UsbGetMaxPacketSizeFn = int(TS770_SLOT_ABI*)(int devidx, int endpoint, uint16_t* size);
// A USB string of the open device as single-byte text: 0; kUsbDescriptorFail. Windows:
// selector 0 manufacturer, 1 product, 2 serial number; libusb: the string descriptor
// index 0 .. 16, at most 40 bytes.
using UsbGetStringDescriptorFn = int(TS770_SLOT_ABI*)(int devidx, int selector, char* text);
// One vendor control transfer (directionIn 1 in, 0 out) of `length` bytes from or into
// buffer. Non-negative on success (Windows: the bytes transferred; libusb: 0), negative
// on failure. Open index only; every register access and the FIFO reset go through it.
using UsbVendorRequestFn = int(TS770_SLOT_ABI*)(int devidx, int directionIn, uint8_t request,
                                                uint16_t value, uint16_t index, uint16_t length,
                                                void* buffer);
// Reads from a bulk-in endpoint of the open device. While streaming runs
// (UsbStartBulkReads) it copies out the current stream buffer once its transfer is done
// and queues it again: the bytes delivered, 0 when it is not done yet (it stays queued).
// Without streaming, one synchronous transfer: the bytes transferred. Negative on failure
// (kUsbTransferFail; -1 from some back-ends). The library passes endpoint 1, 65,536 to
// kStreamBufferBytes bytes and a buffer of kStreamBufferBytes.
using UsbBulkReadFn = int(TS770_SLOT_ABI*)(int devidx, int endpoint, int bytes, void* buffer);
// One synchronous bulk transfer with the endpoint's timeout: the bytes transferred;
// kUsbTransferFail. Not called by the library.
using UsbBulkTransferFn = int(TS770_SLOT_ABI*)(int devidx, int endpoint, int bytes, void* buffer);
// Resets the endpoint (Windows) or only checks its index (libusb): 0; kUsbBadEndpoint,
// kUsbTransferFail. Not called by the library.
using UsbResetEndpointFn = int(TS770_SLOT_ABI*)(int devidx, int endpoint);
// Releases and closes the device of the index: 0, also when it was not open. The library
// ignores the result.
using UsbCloseDeviceFn = int(TS770_SLOT_ABI*)(int devidx);
// 0 when the index holds an open device, else kUsbNotOpen. Called by nearly every
// library call before it touches the device.
using UsbIsOpenFn = int(TS770_SLOT_ABI*)(int devidx);
// Aborts the endpoint's pending transfers (Windows) or only checks its index (libusb):
// 0; kUsbBadEndpoint, kUsbTransferFail. Not called by the library.
using UsbAbortEndpointFn = int(TS770_SLOT_ABI*)(int devidx, int endpoint);
// Windows: the device's USB product id; libusb: byte 15 of the device descriptor. 0.
// Not called by the library.
using UsbGetProductIdFn = int(TS770_SLOT_ABI*)(int devidx, int16_t* productId);
// The back-end's name and version texts (Windows: 0, nothing written). Not called by the
// library.
using UsbGetVersionStringsFn = int(TS770_SLOT_ABI*)(int devidx, char* name /* 256 bytes */,
                                                    char* version /* 24 bytes */, int unused,
                                                    int* count);
// 0, nothing else. Not called by the library.
using UsbNoOperationFn = int(TS770_SLOT_ABI*)(int devidx);
// libusb: sets the endpoint's timeout for synchronous transfers; Windows: 0, nothing.
// Not called by the library.
using UsbSetTimeoutFn = int(TS770_SLOT_ABI*)(int devidx, int endpoint, int milliseconds);
// Mode 0 ends streaming; any other mode (re)starts it: two transfers of `bytes` each are
// queued on the endpoint into the back-end's two stream buffers (libusb: mode -1 first
// cancels the queued ones). 0 when streaming runs; negative on failure (kUsbAllocFail,
// kUsbTransferFail, or -1 from some back-ends). Open index only; the library starts it at
// each measurement start with endpoint 1 and kStreamBufferBytes and never ends it.
using UsbStartBulkReadsFn = int(TS770_SLOT_ABI*)(int devidx, int endpoint, int bytes, int mode);

struct TransportTable {
    int32_t size;              // 160
    int32_t interfaceVersion;  // kTransportInterfaceVersion
    int32_t hostFlag;          // 1 once the Wine host module took the slots over
    int32_t unused;
    UsbOpenDeviceFn UsbOpenDevice;
    UsbGetDriverVersionFn UsbGetDriverVersion;
    UsbGetFwVersionFn UsbGetFwVersion;
    UsbRegisterNotificationFn UsbRegisterNotification;
    UsbGetMaxPacketSizeFn UsbGetMaxPacketSize;
    UsbGetStringDescriptorFn UsbGetStringDescriptor;
    UsbVendorRequestFn UsbVendorRequest;
    UsbBulkReadFn UsbBulkRead;
    UsbBulkTransferFn UsbBulkTransfer;
    UsbResetEndpointFn UsbResetEndpoint;
    UsbCloseDeviceFn UsbCloseDevice;
    UsbIsOpenFn UsbIsOpen;
    UsbAbortEndpointFn UsbAbortEndpoint;
    UsbGetProductIdFn UsbGetProductId;
    UsbGetVersionStringsFn UsbGetVersionStrings;
    UsbNoOperationFn UsbNoOperation;
    UsbSetTimeoutFn UsbSetTimeout;
    UsbStartBulkReadsFn UsbStartBulkReads;
};

}  // extern "C"

constexpr int32_t kTransportTableSize = 160;
constexpr int32_t kTransportInterfaceVersion = 0x00050000;

// A table with its header fields set (host flag 0) and no slot filled. Back-ends start
// from it and fill every slot by name; constexpr, so that a library's own table can be
// constant-initialised and is valid before any constructor runs.
constexpr TransportTable EmptyTransportTable() {
    TransportTable table{};
    table.size = kTransportTableSize;
    table.interfaceVersion = kTransportInterfaceVersion;
    return table;
}

// Fills the 18 slots of `table`, each by name, with the functions that carry the slots'
// names where it is used (a back-end's own namespace). Usable in a constexpr function.
#define TS770_FILL_SLOTS_BY_NAME(table)                        \
    (table).UsbOpenDevice = UsbOpenDevice;                     \
    (table).UsbGetDriverVersion = UsbGetDriverVersion;         \
    (table).UsbGetFwVersion = UsbGetFwVersion;                 \
    (table).UsbRegisterNotification = UsbRegisterNotification; \
    (table).UsbGetMaxPacketSize = UsbGetMaxPacketSize;         \
    (table).UsbGetStringDescriptor = UsbGetStringDescriptor;   \
    (table).UsbVendorRequest = UsbVendorRequest;               \
    (table).UsbBulkRead = UsbBulkRead;                         \
    (table).UsbBulkTransfer = UsbBulkTransfer;                 \
    (table).UsbResetEndpoint = UsbResetEndpoint;               \
    (table).UsbCloseDevice = UsbCloseDevice;                   \
    (table).UsbIsOpen = UsbIsOpen;                             \
    (table).UsbAbortEndpoint = UsbAbortEndpoint;               \
    (table).UsbGetProductId = UsbGetProductId;                 \
    (table).UsbGetVersionStrings = UsbGetVersionStrings;       \
    (table).UsbNoOperation = UsbNoOperation;                   \
    (table).UsbSetTimeout = UsbSetTimeout;                     \
    (table).UsbStartBulkReads = UsbStartBulkReads

// The slots by number, in table order. Every table is filled completely by its back-end
// (or by the Wine host module, which overwrites all of them), so callers call a slot
// without testing it for null. Tests and tracing back-ends name slots with these.
enum TransportSlot : int {
    kSlotOpenDevice = 0,
    kSlotGetDriverVersion = 1,
    kSlotGetFwVersion = 2,
    kSlotRegisterNotification = 3,
    kSlotGetMaxPacketSize = 4,
    kSlotGetStringDescriptor = 5,
    kSlotVendorRequest = 6,
    kSlotBulkRead = 7,
    kSlotBulkTransfer = 8,
    kSlotResetEndpoint = 9,
    kSlotCloseDevice = 10,
    kSlotIsOpen = 11,
    kSlotAbortEndpoint = 12,
    kSlotGetProductId = 13,
    kSlotGetVersionStrings = 14,
    kSlotNoOperation = 15,
    kSlotSetTimeout = 16,
    kSlotStartBulkReads = 17,
};
constexpr int kTransportSlotCount = 18;

// Device indices 0 .. kTransportDeviceCount - 1: the library's records, the back-ends'
// per-device state and the slots' index check all use this bound (the public header's
// MAXDEVNUM is the same number).
constexpr int kTransportDeviceCount = 8;
inline bool ValidTransportIndex(int devidx) {
    return static_cast<unsigned>(devidx) < static_cast<unsigned>(kTransportDeviceCount);
}

// Byte offset of a slot in the table.
constexpr size_t TransportSlotOffset(TransportSlot slot) {
    return 16 + 8 * static_cast<size_t>(slot);
}

static_assert(sizeof(void*) == 8, "the transport table has 8-byte slots: x64 only");
static_assert(sizeof(TransportTable) == kTransportTableSize, "transport table must be 160 bytes");
static_assert(offsetof(TransportTable, interfaceVersion) == 4, "layout");
static_assert(offsetof(TransportTable, hostFlag) == 8, "layout");
#define TS770_CHECK_SLOT(member, slot) \
    static_assert(offsetof(TransportTable, member) == TransportSlotOffset(slot), "slot order")
TS770_CHECK_SLOT(UsbOpenDevice, kSlotOpenDevice);
TS770_CHECK_SLOT(UsbGetDriverVersion, kSlotGetDriverVersion);
TS770_CHECK_SLOT(UsbGetFwVersion, kSlotGetFwVersion);
TS770_CHECK_SLOT(UsbRegisterNotification, kSlotRegisterNotification);
TS770_CHECK_SLOT(UsbGetMaxPacketSize, kSlotGetMaxPacketSize);
TS770_CHECK_SLOT(UsbGetStringDescriptor, kSlotGetStringDescriptor);
TS770_CHECK_SLOT(UsbVendorRequest, kSlotVendorRequest);
TS770_CHECK_SLOT(UsbBulkRead, kSlotBulkRead);
TS770_CHECK_SLOT(UsbBulkTransfer, kSlotBulkTransfer);
TS770_CHECK_SLOT(UsbResetEndpoint, kSlotResetEndpoint);
TS770_CHECK_SLOT(UsbCloseDevice, kSlotCloseDevice);
TS770_CHECK_SLOT(UsbIsOpen, kSlotIsOpen);
TS770_CHECK_SLOT(UsbAbortEndpoint, kSlotAbortEndpoint);
TS770_CHECK_SLOT(UsbGetProductId, kSlotGetProductId);
TS770_CHECK_SLOT(UsbGetVersionStrings, kSlotGetVersionStrings);
TS770_CHECK_SLOT(UsbNoOperation, kSlotNoOperation);
TS770_CHECK_SLOT(UsbSetTimeout, kSlotSetTimeout);
TS770_CHECK_SLOT(UsbStartBulkReads, kSlotStartBulkReads);
#undef TS770_CHECK_SLOT
static_assert(TransportSlotOffset(kSlotStartBulkReads) + 8 == kTransportTableSize,
              "the last slot ends the table");

// The slot at `slot` of a table, as an untyped pointer (for checks that every slot of a
// table is filled).
inline const void* TransportSlotPointer(const TransportTable& table, TransportSlot slot) {
    const void* p = nullptr;
    std::memcpy(&p, reinterpret_cast<const unsigned char*>(&table) + TransportSlotOffset(slot),
                sizeof p);
    return p;
}

// Result codes of the slots.
enum TransportCode : int {
    kUsbInitFail = -200,        // USB library initialisation or device list failed
    kUsbBadArgument = -201,     // device index outside the device count, or a bad argument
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
// The mode of slot 17 that ends streaming (any other mode starts or restarts it).
constexpr int kStreamModeEnd = 0;

// The table the library calls through. Each build defines it, filled with its back-end.
extern TransportTable g_transport;
