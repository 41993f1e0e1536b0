#pragma once
// The driver-access layer below the Windows USB back-end: the few operations the
// back-end needs of the instrument's USB driver, and nothing else. The back-end's logic
// (usb_backend.h) is written once over it; WinUsbKit reaches real devices through
// SetupAPI and WinUSB, and the tests put a kit over the simulated instrument in its place.
//
// Endpoint numbers here are the kit's: 0 is the control endpoint, 1.. the interface's
// endpoints in descriptor order.

#include <cstdint>
#include <memory>
#include <string>

namespace winbackend {

enum class KitString { Manufacturer = 0, Product = 1, Serial = 2 };

// One overlapped bulk-in transfer begun on a device. Destroying one that is still in
// flight cancels it and waits for it, so a buffer is never written after its transfer
// is gone.
class KitTransfer {
  public:
    virtual ~KitTransfer() = default;
};

enum class KitOpen { Opened, Failed, AccessDenied };

class KitDevice {
  public:
    virtual ~KitDevice() = default;

    virtual uint16_t VendorId() const = 0;
    virtual uint16_t ProductId() const = 0;
    virtual uint8_t Address() const = 0;   // the USB address byte the driver reports
    virtual uint16_t Release() const = 0;  // bcdDevice
    // The installed driver's version, one byte per part, major version in the top byte;
    // false when the system cannot tell it.
    virtual bool DriverVersion(uint32_t* version) const = 0;
    virtual bool HandleValid() const = 0;
    virtual void* Handle() const = 0;  // for device-change notifications
    // A string descriptor as the wide text the driver gives; false when unreadable.
    virtual bool String(KitString which, std::u16string* text) = 0;

    virtual int EndpointCount() const = 0;  // the control endpoint included
    virtual uint16_t MaxPacketSize(int endpoint) const = 0;

    // A vendor request to the device: bytes transferred, or -1.
    virtual int Control(bool in, uint8_t request, uint16_t value, uint16_t index, void* data,
                        uint16_t length, int timeoutMs) = 0;
    // A synchronous bulk transfer: bytes transferred, or -1.
    virtual int Bulk(int endpoint, void* data, int bytes) = 0;

    // Overlapped bulk-in: Begin queues a read into `data` (null on failure); Wait waits up
    // to `timeoutMs` for it to complete; Finish collects it (bytes delivered, or -1) and
    // consumes the transfer.
    virtual std::unique_ptr<KitTransfer> Begin(int endpoint, void* data, int bytes) = 0;
    virtual bool Wait(KitTransfer& transfer, int timeoutMs) = 0;
    virtual int Finish(std::unique_ptr<KitTransfer> transfer) = 0;

    virtual bool SetTimeout(int endpoint, int timeoutMs) = 0;
    virtual bool Reset(int endpoint) = 0;
    virtual bool Abort(int endpoint) = 0;
};

class DriverKit {
  public:
    virtual ~DriverKit() = default;
    // Takes a fresh list of the devices of the instrument driver's interface; returns
    // their number.
    virtual int Refresh() = 0;
    // A name of list entry n that stays the same for as long as the device is attached.
    virtual std::string Key(int n) const = 0;
    // The address byte the driver reports for list entry n, known without opening it
    // (0 when unknown).
    virtual uint8_t Address(int n) const = 0;
    // Opens list entry n. AccessDenied: another process has it open.
    virtual KitOpen Open(int n, std::unique_ptr<KitDevice>* device) = 0;
};

}  // namespace winbackend
