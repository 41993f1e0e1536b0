#pragma once
// The Windows USB back-end: the 18 transport slots over a DriverKit. It adds what the
// driver does not give: the choice of a device per index (by its address byte), a named
// busy mutex per instrument that keeps a second process off an instrument in use, and
// double-buffered overlapped bulk reading into two 4 MiB buffers per index. README.md
// beside it says how it behaves where a plain reading of the driver calls would differ.
//
// The library calls the slots of one index only under that index's own lock, so the
// per-index state has no lock of its own; opens and closes, which choose devices across
// indices, hold the open lock.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "winusb/backend_system.h"
#include "winusb/driver_kit.h"
#include "transport/transport_table.h"

namespace winbackend {

constexpr int kMaxDevices = kTransportDeviceCount;  // the table's device count

inline bool ValidIndex(int devidx) {
    return devidx >= 0 && devidx < kMaxDevices;
}

constexpr int kControlTimeoutMs = 1000;
constexpr int kStreamWaitMs = 50;
constexpr int kStreamStopTimeoutMs = 1000;  // the endpoint's time-out after streaming ends
constexpr int kStringTextBytes = 41;        // slot 5: at most 40 characters and the zero
// What slot 1 reports for every open device: WinUSB's interface, version 1 in the
// transport's form (one byte per part, major on top), the version the library accepts.
constexpr uint32_t kWinUsbInterfaceVersion = 0x01000000u;

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};

// One half of the double buffer. A completed transfer's bytes stay here until the reads
// have taken all of them; only then is the buffer queued again.
struct StreamBuffer {
    std::unique_ptr<uint8_t, FreeDeleter> data;  // 4 MiB, allocated at the first start
    std::unique_ptr<KitTransfer> transfer;       // pending transfer, null when none
    int filled = 0;                              // bytes delivered and not yet all taken
    int taken = 0;
};

struct StreamState {
    std::array<StreamBuffer, 2> buffers;
    int current = 0;
    int queuedBytes = 0;
    int endpoint = 0;  // the kit's endpoint the stream reads from
    bool active = false;
};

struct DeviceSlot {
    std::unique_ptr<KitDevice> device;  // null when the index is not open
    std::string key;                    // the kit's name of the device held
    std::unique_ptr<BusyLock> busy;
    StreamState stream;
};

class UsbBackend {
  public:
    UsbBackend(DriverKit& kit, BackendSystem& system);
    ~UsbBackend();
    UsbBackend(const UsbBackend&) = delete;
    UsbBackend& operator=(const UsbBackend&) = delete;

    int OpenDevice(int devidx, int flags, const char* driverName, uint16_t vendorId,
                   uint16_t productId, char* product, char* serial);
    int GetDriverVersion(int devidx, int* version);
    int GetFwVersion(int devidx, int16_t* major, int16_t* minor);
    int RegisterNotification(int devidx, void* window, void** notification);
    int GetMaxPacketSize(int devidx, int endpoint, uint16_t* size);
    int GetStringDescriptor(int devidx, int selector, char* text);
    int VendorRequest(int devidx, int directionIn, uint8_t request, uint16_t value, uint16_t index,
                      uint16_t length, void* buffer);
    int BulkRead(int devidx, int endpoint, int bytes, void* buffer);
    int BulkTransfer(int devidx, int endpoint, int bytes, void* buffer);
    int ResetEndpoint(int devidx, int endpoint);
    int CloseDevice(int devidx);
    int IsOpen(int devidx);
    int AbortEndpoint(int devidx, int endpoint);
    int GetProductId(int devidx, int16_t* productId);
    int StartBulkReads(int devidx, int endpoint, int bytes, int mode);

    // The busy mutex name of an instrument: "Global\<driver name>_<instrument>_busy",
    // the instrument named by its serial number.
    static std::string BusyMutexName(const char* driverName, const std::string& instrument);

  private:
    struct Filters;
    KitDevice* OpenDeviceOf(int devidx);
    int OpenDeviceFor(int devidx, KitDevice** device);
    int KitEndpoint(KitDevice& device, int endpoint) const;
    int ChooseDevice(int devidx, DeviceSlot& slot, uint16_t vendorId, uint16_t productId);
    static std::string InstrumentName(const DeviceSlot& slot);
    bool HeldByAnIndex(const std::string& key) const;
    void Forget(DeviceSlot& slot);
    static int Identify(KitDevice& device, const Filters& filters, char* product, char* serial);
    void EndStream(DeviceSlot& slot);
    bool Queue(KitDevice& device, StreamState& stream, StreamBuffer& buffer, int bytes);
    int TakeBytes(KitDevice& device, StreamState& stream, int bytes, void* out);

    DriverKit& kit_;
    BackendSystem& system_;
    std::once_flag firstOpen_;
    std::mutex openLock_;
    std::array<DeviceSlot, kMaxDevices> slots_;
};

}  // namespace winbackend
