// Double-buffered asynchronous bulk-in streaming: slot 17 (UsbStartBulkReads), slot 7
// (UsbBulkRead) and the completion callback cb_in.
//
// While streaming, two transfers are always queued on the endpoint so that the device can
// keep sending while the caller copies the previous buffer. Reads take the buffers in
// turn. No event thread exists: libusb events are handled inside the reads (and while a
// stop waits for cancelled transfers), so cb_in runs on a reading thread; with several
// devices it may be another device's reader, hence the atomics in the stream state.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend_diag.h"
#include "backend_state.h"
#include "libusb_backend.h"

namespace usbbackend {
namespace {

using Clock = std::chrono::steady_clock;

bool TransferFailed(int status) {
    return status != LIBUSB_TRANSFER_COMPLETED && status != LIBUSB_TRANSFER_TIMED_OUT;
}

// Handles libusb events once, for at most `us` microseconds. A signal is not an error.
int HandleEventsFor(libusb_context* context, long us) {
    timeval tv{};
    tv.tv_sec = us / 1000000;
    tv.tv_usec = us % 1000000;
    int rc = libusb_handle_events_timeout_completed(context, &tv, nullptr);
    return rc == LIBUSB_ERROR_INTERRUPTED ? 0 : rc;
}

long MicrosecondsLeft(Clock::time_point deadline) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count());
}

bool AnyInFlight(const UsbStreamState& st) {
    return st.buffers[0].phase.load(std::memory_order_acquire) == kQueued ||
           st.buffers[1].phase.load(std::memory_order_acquire) == kQueued;
}

void ClearStreamState(UsbStreamState& st) {
    for (StreamBuffer& b : st.buffers) {
        if (b.transfer != nullptr) libusb_free_transfer(b.transfer);
        b.transfer = nullptr;
        b.phase.store(kIdle);
        b.status.store(0);
        b.submitFailed = false;
    }
    st.current = 0;
    st.active = 0;
    st.failed = false;
}

int Submit(StreamBuffer& b) {
    b.phase.store(kQueued, std::memory_order_release);
    int rc = libusb_submit_transfer(b.transfer);
    if (rc != 0) b.phase.store(kIdle, std::memory_order_release);
    return rc;
}

// Allocates and submits fresh transfers of `bytes` on both buffers. 0 or a Linux code.
int QueueBoth(UsbDeviceSlot& slot, UsbStreamState& st, uint8_t endpointAddress, int bytes) {
    for (int i = 0; i < 2; ++i) {
        StreamBuffer& b = st.buffers[i];
        if (!b.data) b.data.reset(static_cast<uint8_t*>(std::malloc(kStreamBufferBytes)));
        if (b.data) b.transfer = libusb_alloc_transfer(0);
        if (b.transfer == nullptr) {
            TS770_USB_DIAG("libusb_alloc_transfer[%1d] failed\n", i);
            return kUsbAllocFail;
        }
        libusb_fill_bulk_transfer(b.transfer, slot.handle, endpointAddress, b.data.get(), bytes,
                                  cb_in, &st.devidx, kStreamTransferTimeoutMs);
        if (Submit(b) != 0) {
            TS770_USB_DIAG("libusb_submit_transfer[%1d] failed\n", i);
            return kUsbTransferFail;
        }
    }
    return 0;
}

// Waits up to the read wait for the current buffer's transfer. 0, or -1 when event
// handling fails.
int WaitForCurrent(libusb_context* context, StreamBuffer& b) {
    const Clock::time_point deadline =
        Clock::now() + std::chrono::microseconds(State().readWaitUs.load());
    while (b.phase.load(std::memory_order_acquire) != kDone) {
        long left = MicrosecondsLeft(deadline);
        if (left <= 0) break;
        int rc = HandleEventsFor(context, left);
        if (rc < 0) {
            TS770_USB_DIAG("\nlibusb_handle_events_timeout_completed error %d\n", rc);
            std::fflush(stdout);
            return -1;
        }
    }
    return 0;
}

// Takes a completed buffer: copies its bytes out, queues it again for `bytes` and moves on
// to the other buffer. Returns the bytes copied or -210.
int TakeCurrent(UsbStreamState& st, int bytes, void* buffer) {
    StreamBuffer& b = st.buffers[st.current];
    b.phase.store(kIdle, std::memory_order_relaxed);
    if (TransferFailed(b.status.load(std::memory_order_relaxed))) {
        // Error, stall, overflow, no device (or cancelled by someone else): the stream is
        // broken; nothing of it is data.
        st.failed = true;
        return kUsbTransferFail;
    }
    // Completed, or timed out with whatever part had arrived.
    int length = b.transfer->actual_length;
    if (length > 0) std::memcpy(buffer, b.data.get(), static_cast<size_t>(length));
    b.transfer->length = bytes;
    if (Submit(b) != 0) b.submitFailed = true;  // reported when the turn comes back here
    st.current ^= 1;
    return length;
}

}  // namespace

bool StopStreaming(int devidx) {
    BackendState& s = State();
    UsbStreamState& st = s.streams[devidx];
    for (StreamBuffer& b : st.buffers) {
        if (b.phase.load(std::memory_order_acquire) == kQueued) libusb_cancel_transfer(b.transfer);
    }
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(s.reapWaitMs.load());
    while (AnyInFlight(st)) {
        long left = MicrosecondsLeft(deadline);
        if (left <= 0) break;
        if (HandleEventsFor(s.context, left < 100000 ? left : 100000) < 0) break;
    }
    st.active = 0;
    if (AnyInFlight(st)) return false;
    ClearStreamState(st);
    return true;
}

void AbandonInFlightTransfers(int devidx) {
    for (StreamBuffer& b : State().streams[devidx].buffers) {
        if (b.phase.load(std::memory_order_acquire) != kQueued) continue;
        TS770_USB_DIAG("transfer still in flight at close: left alone\n");
        {
            BackendState& s = State();
            std::lock_guard<std::mutex> lock(s.abandonedLock);
            uint8_t* data = b.data.release();
            if (s.abandonedCount < BackendState::kAbandonedCapacity) {
                s.abandoned[static_cast<size_t>(s.abandonedCount++)] = {b.transfer, data};
            }
        }
        b.transfer = nullptr;
        b.phase.store(kIdle, std::memory_order_release);
    }
}

void DiscardStreamTransfers(int devidx) {
    ClearStreamState(State().streams[devidx]);
}

}  // namespace usbbackend

using namespace usbbackend;

extern "C" void cb_in(libusb_transfer* transfer) {
    const int* devidx = static_cast<const int*>(transfer->user_data);
    if (devidx == nullptr || !ValidIndex(*devidx)) return;
    UsbStreamState& st = State().streams[*devidx];
    StreamBuffer* b = st.buffers[0].transfer == transfer   ? &st.buffers[0]
                      : st.buffers[1].transfer == transfer ? &st.buffers[1]
                                                           : nullptr;
    if (b == nullptr) return;
    b->status.store(transfer->status, std::memory_order_relaxed);
    // The last touch: once the phase leaves kQueued the owner may submit or free.
    b->phase.store(kDone, std::memory_order_release);
}

extern "C" TS770_SLOT_ABI int UsbStartBulkReads(int devidx, int endpoint, int bytes, int mode) {
    if (!ValidIndex(devidx)) return kUsbBadArgument;
    BackendState& s = State();
    UsbDeviceSlot& slot = s.slots[devidx];
    UsbStreamState& st = s.streams[devidx];
    if (slot.handle == nullptr) return kUsbNotOpen;
    const libusb_endpoint_descriptor* ep = Endpoint(slot, endpoint);
    if (ep == nullptr) return kUsbBadEndpoint;
    if (mode != kStreamModeEnd && (bytes <= 0 || bytes > kStreamBufferBytes)) return kUsbBadArgument;

    // Any start first ends what runs: queued transfers are cancelled and collected, so
    // that a new start always queues fresh transfers of the asked size.
    if (!StopStreaming(devidx)) return StreamStartCode(kUsbTransferFail);
    if (mode == kStreamModeEnd) return 0;

    int rc = QueueBoth(slot, st, ep->bEndpointAddress, bytes);
    if (rc != 0) {
        StopStreaming(devidx);
        return StreamStartCode(rc);
    }
    st.current = 0;
    st.active = 1;
    return 0;
}

extern "C" TS770_SLOT_ABI int UsbBulkRead(int devidx, int endpoint, int bytes, void* buffer) {
    if (!ValidIndex(devidx)) return kUsbBadArgument;
    BackendState& s = State();
    UsbDeviceSlot& slot = s.slots[devidx];
    UsbStreamState& st = s.streams[devidx];
    if (slot.handle == nullptr) return kUsbNotOpen;
    const libusb_endpoint_descriptor* ep = Endpoint(slot, endpoint);
    if (ep == nullptr) return kUsbBadEndpoint;
    if (buffer == nullptr || bytes < 0) return kUsbBadArgument;

    if (st.active == 0) {
        int transferred = 0;
        int rc = libusb_bulk_transfer(slot.handle, ep->bEndpointAddress,
                                      static_cast<unsigned char*>(buffer), bytes, &transferred,
                                      slot.timeoutMs[endpoint]);
        if (rc == 0 || (rc == LIBUSB_ERROR_TIMEOUT && transferred > 0)) return transferred;
        return kUsbTransferFail;
    }

    if (bytes == 0 || bytes > kStreamBufferBytes) return kUsbBadArgument;
    if (st.failed) return kUsbTransferFail;
    StreamBuffer& b = st.buffers[st.current];
    if (b.submitFailed) {
        st.failed = true;
        return kUsbTransferFail;
    }
    if (WaitForCurrent(s.context, b) != 0) return -1;
    if (b.phase.load(std::memory_order_acquire) != kDone) return 0;
    return TakeCurrent(st, bytes, buffer);
}
