#pragma once
// State of the libusb back-end: one device slot and one stream state per device index,
// and the process-wide libusb context. The library calls the slots of one index only
// under that index's own lock, so per-index fields need no lock of their own; what
// several indices share (the context, the device-to-index assignment) is changed only
// under the open lock.

#include <libusb.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

#include "transport/transport_table.h"

namespace usbbackend {

constexpr int kMaxEndpoints = 8;
constexpr uint32_t kDefaultTimeoutMs = 5000;
constexpr unsigned kControlTimeoutMs = 5000;
constexpr unsigned kStreamTransferTimeoutMs = 500;

struct UsbDeviceSlot {
    libusb_device_handle* handle = nullptr;      // null when not open
    libusb_device* device = nullptr;             // chosen for this index by the last open
    libusb_config_descriptor* config = nullptr;  // active configuration, while open
    int key = -1;                                // bus << 16 | address; -1 when free
    std::array<uint32_t, kMaxEndpoints> timeoutMs{};
};

// One half of the double buffer. Its phase is written by cb_in, which may run on another
// index's reading thread (libusb hands every completion to whichever thread handles
// events), so it is an atomic and cb_in's last touch of the buffer; the rest belongs to
// the index's own thread.
enum StreamPhase : int {
    kIdle = 0,    // no transfer queued
    kQueued = 1,  // submitted, not yet called back
    kDone = 2,    // called back (the "done flag"), not yet taken by a read
};

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};

struct StreamBuffer {
    // kStreamBufferBytes, allocated on the first start. malloc, not new: a failed
    // allocation is a transport code, never an exception through the C interface.
    std::unique_ptr<uint8_t, FreeDeleter> data;
    libusb_transfer* transfer = nullptr;
    std::atomic<int> phase{kIdle};
    std::atomic<int> status{0};  // libusb_transfer_status at the call-back
    bool submitFailed = false;   // the last re-submit failed: it never completes
};

struct UsbStreamState {
    std::array<StreamBuffer, 2> buffers;
    int current = 0;
    int active = 0;       // streaming on
    int devidx = 0;       // the transfers' user data points here
    bool failed = false;  // a transfer failed; reads report it until the next start
};

struct BackendState {
    BackendState() {
        for (int i = 0; i < kTransportDeviceCount; ++i) streams[i].devidx = i;
    }
    libusb_context* context = nullptr;
    int initialised = 0;
    std::mutex openLock;  // slot 0 and the slot bookkeeping of close
    std::array<UsbDeviceSlot, kTransportDeviceCount> slots;
    std::array<UsbStreamState, kTransportDeviceCount> streams;
    // Waits, replaceable by tests.
    std::atomic<int> readWaitUs{300000};  // event handling per stream read
    std::atomic<int> reapWaitMs{5000};    // for cancelled transfers to come back
    // Transfers given up by a close because they did not come back in time, with their
    // buffers: never freed, since libusb or the kernel might still complete into them.
    // Kept in a plain array (no destructor) so that they stay reachable to the end of the
    // process; past its size they are simply let go.
    static constexpr int kAbandonedCapacity = 64;
    std::mutex abandonedLock;
    std::array<std::pair<libusb_transfer*, uint8_t*>, kAbandonedCapacity> abandoned{};
    int abandonedCount = 0;  // under abandonedLock
};

BackendState& State();

inline bool ValidIndex(int devidx) {
    return ValidTransportIndex(devidx);
}

// The endpoint descriptor of interface 0, alternate setting 0, for an endpoint index, or
// null when the index is not valid for the open device of this slot.
const libusb_endpoint_descriptor* Endpoint(const UsbDeviceSlot& slot, int endpoint);

// Ends streaming on an index: cancels both transfers, handles events until both have come
// back (at most reapWaitMs), frees them and clears the stream state. False when a transfer
// did not come back in time: libusb still owns it, so it is kept.
bool StopStreaming(int devidx);
// Close after a failed StopStreaming: every transfer still in flight is let go together
// with its buffer (neither is ever freed nor used again), so that nothing can complete
// into freed memory; the index gets fresh ones at its next start.
void AbandonInFlightTransfers(int devidx);
// Frees whatever transfers an index still holds and clears its stream state. Only for
// close, once no transfer of the index is in flight any more.
void DiscardStreamTransfers(int devidx);

}  // namespace usbbackend
