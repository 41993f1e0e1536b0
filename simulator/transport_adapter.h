#pragma once
// In-process back-end over the simulated instrument: fills the library's g_transport
// slots so that device index d talks to the sim::Instrument attached to d. Every slot
// call is recorded for tests to inspect.
//
//   sim::Instrument inst;
//   sim::TransportAdapter adapter;      // takes over g_transport; restores it when destroyed
//   adapter.Attach(0, &inst);           // device index 0 is this instrument
//   adapter.Open(0);                    // optional: open it without TS770_OpenDevice
//   ... call the library ...
//   adapter.Calls() / adapter.CountCalls(kSlotVendorRequest, 0) / inst.Writes(0x214)
//
// One adapter may be active at a time (the slots are plain C functions). Indices
// without an instrument behave as "no device" (-204 on open).

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "instrument.h"
#include "transport/transport_table.h"

namespace sim {

// Slots are named by the transport table's own numbers (TransportSlot).
using Slot = ::TransportSlot;
using ::kSlotAbortEndpoint;
using ::kSlotBulkRead;
using ::kSlotBulkTransfer;
using ::kSlotCloseDevice;
using ::kSlotGetDriverVersion;
using ::kSlotGetFwVersion;
using ::kSlotGetMaxPacketSize;
using ::kSlotGetProductId;
using ::kSlotGetStringDescriptor;
using ::kSlotGetVersionStrings;
using ::kSlotIsOpen;
using ::kSlotNoOperation;
using ::kSlotOpenDevice;
using ::kSlotRegisterNotification;
using ::kSlotResetEndpoint;
using ::kSlotSetTimeout;
using ::kSlotStartBulkReads;
using ::kSlotVendorRequest;

// One recorded slot call.
struct SlotCall {
    int slot = 0;
    int devidx = 0;
    std::vector<int64_t> args;  // the integer arguments after the device index, in order
    // Vendor requests: direction, request, value (the register address) and the data
    // (after the transfer for reads, as sent for writes). Bulk data is not kept.
    bool in = false;
    uint8_t request = 0;
    uint16_t address = 0;
    std::vector<uint8_t> bytes;
    int result = 0;
    std::thread::id thread;  // the thread that made the call
};

class TransportAdapter {
  public:
    TransportAdapter();   // installs itself into g_transport
    ~TransportAdapter();  // puts the previous table back
    TransportAdapter(const TransportAdapter&) = delete;
    TransportAdapter& operator=(const TransportAdapter&) = delete;

    void Attach(int devidx, Instrument* instrument);
    void Detach(int devidx);

    // Opens / closes the index directly, as a successful slot 0 / slot 10 would.
    void Open(int devidx);
    void Close(int devidx);
    bool IsOpen(int devidx) const;

    // Slot 1's answer (default 0x01000000: driver major version 1).
    void SetDriverVersion(int devidx, int version);
    // The nth next call of `slot` for `devidx` (1 = the very next) returns `result`
    // without doing anything, `count` times.
    void FailSlot(int slot, int devidx, int result, int nth = 1, int count = 1);
    // Sets the table's host flag (as the Wine host module does).
    void SetHostFlag(bool set);

    std::vector<SlotCall> Calls() const;
    int CountCalls(int slot, int devidx = -1) const;
    // Register accesses only: vendor requests 0xE3 to `address` in the given direction.
    std::vector<SlotCall> RegisterCalls(uint16_t address, bool in) const;
    void ClearCalls();
    void SetRecording(bool on);

    // Back-end state of a device, for the streaming tests.
    bool Streaming(int devidx) const;

    // The slot implementations (called through g_transport).
    static TransportAdapter* Active();
    int DoOpen(int d, int flags, const char* driver, uint16_t vid, uint16_t pid, char* product,
               char* serial);
    int DoDriverVersion(int d, int* version);
    int DoFwVersion(int d, int16_t* major, int16_t* minor);
    int DoRegisterNotification(int d, void* window, void** notification);
    int DoMaxPacketSize(int d, int endpoint, uint16_t* size);
    int DoStringDescriptor(int d, int selector, char* text);
    int DoVendorRequest(int d, int in, uint8_t request, uint16_t value, uint16_t index,
                        uint16_t length, void* buffer);
    int DoBulkRead(int d, int endpoint, int bytes, void* buffer);
    int DoBulkTransfer(int d, int endpoint, int bytes, void* buffer);
    int DoCheckEndpoint(int slot, int d, int endpoint);
    int DoClose(int d);
    int DoIsOpen(int d);
    int DoProductId(int d, int16_t* pid);
    int DoSetTimeout(int d, int endpoint, int ms);
    int DoStartBulkReads(int d, int endpoint, int bytes, int mode);
    int DoTrivial(int slot, int d);

  private:
    struct Device {
        Instrument* instrument = nullptr;
        bool open = false;
        int driverVersion = 0x01000000;
        bool streaming = false;
        int queued[2] = {0, 0};
        int current = 0;
    };
    struct SlotFault {
        int slot, devidx, result, skip, count;
    };

    static bool BadIndex(int d) { return !ValidTransportIndex(d); }
    bool TakeSlotFault(int slot, int d, int* result);
    int Record(SlotCall call);
    Instrument* OpenInstrument(int d);

    mutable std::mutex mutex_;
    TransportTable saved_;
    Device devices_[kTransportDeviceCount];
    std::vector<SlotFault> faults_;
    std::vector<SlotCall> calls_;
    bool recording_ = true;
};

}  // namespace sim
