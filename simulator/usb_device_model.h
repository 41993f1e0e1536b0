#pragma once
// What an emulated USB instrument answers on the wire. The instrument model implements
// it; the adapters (the in-process transport-table back-end and the usbfs emulator under
// the real libusb) drive it. Every call may come from any thread: implementations lock.

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

// Endpoints of interface 0, in descriptor order. The library addresses them by index:
// index 1 is the bulk-in endpoint that carries the event records.
constexpr uint8_t kBulkOutEndpoint = 0x01;  // endpoint index 0 (unused by the library)
constexpr uint8_t kBulkInEndpoint = 0x81;   // endpoint index 1

struct UsbIdentity {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t bcdDevice = 0;         // device release: major in the high byte, minor in the low
    uint16_t bulkMaxPacket = 1024;  // 1024 SuperSpeed, 512 High Speed, 64 Full Speed
    std::string manufacturer;
    std::string product;
    std::string serial;
};

class UsbDeviceModel {
  public:
    virtual ~UsbDeviceModel() = default;

    virtual UsbIdentity Identity() const = 0;

    // One vendor control transfer. Returns the bytes transferred, or -1 when the device
    // stalls the request (or the transfer is made to fail).
    virtual int ControlIn(uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                          uint16_t length) = 0;
    virtual int ControlOut(uint8_t request, uint16_t value, uint16_t index, const uint8_t* data,
                           uint16_t length) = 0;

    // Bulk-in on kBulkInEndpoint: copies up to `capacity` bytes of pending event records
    // (always whole 4-byte records) and returns their count; 0 when nothing is ready now,
    // -1 when the transfer fails.
    virtual long BulkIn(uint8_t* data, size_t capacity) = 0;

    // False once the device has been unplugged: every transfer fails from then on.
    virtual bool Connected() const = 0;
};

}  // namespace sim
