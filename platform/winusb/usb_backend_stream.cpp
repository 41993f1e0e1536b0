// Double-buffered overlapped bulk reading: slot 17 (UsbStartBulkReads) and slot 7
// (UsbBulkRead).
//
// While streaming, both buffers have a transfer queued on the endpoint, so that the
// device can deliver into one while the reads copy the other. Reads take the buffers in
// turn; a buffer is queued again only once its bytes are all taken.

#include <cstring>

#include "transport/transport_table.h"
#include "winusb/usb_backend.h"

namespace winbackend {
namespace {

bool AnyPending(const StreamState& stream) {
    return stream.buffers[0].transfer || stream.buffers[1].transfer;
}

}  // namespace

// Aborts the pipe, collects both transfers (which releases their events) and forgets
// what the buffers held. Touches nothing when nothing is queued.
void UsbBackend::EndStream(DeviceSlot& slot) {
    StreamState& stream = slot.stream;
    if (AnyPending(stream) && slot.device) slot.device->Abort(stream.endpoint);
    for (StreamBuffer& buffer : stream.buffers) {
        if (buffer.transfer && slot.device) slot.device->Finish(std::move(buffer.transfer));
        buffer.transfer.reset();
        buffer.filled = 0;
        buffer.taken = 0;
    }
    stream.current = 0;
    stream.active = false;
}

bool UsbBackend::Queue(KitDevice& device, StreamState& stream, StreamBuffer& buffer, int bytes) {
    buffer.filled = 0;
    buffer.taken = 0;
    buffer.transfer = device.Begin(stream.endpoint, buffer.data.get(), bytes);
    return buffer.transfer != nullptr;
}

int UsbBackend::StartBulkReads(int devidx, int endpoint, int bytes, int mode) {
    if (!ValidIndex(devidx)) return kUsbBadArgument;
    KitDevice* device = OpenDeviceOf(devidx);
    if (device == nullptr) return kUsbNotOpen;
    const int kitEndpoint = KitEndpoint(*device, endpoint);
    if (kitEndpoint < 0) return kUsbBadEndpoint;
    DeviceSlot& slot = slots_[devidx];
    StreamState& stream = slot.stream;
    EndStream(slot);
    stream.endpoint = kitEndpoint;
    if (mode == kStreamModeEnd) {
        device->SetTimeout(kitEndpoint, kStreamStopTimeoutMs);
        return 0;
    }
    if (bytes <= 0 || bytes > kStreamBufferBytes) return kUsbBadArgument;
    for (StreamBuffer& buffer : stream.buffers) {
        if (!buffer.data) {
            buffer.data.reset(static_cast<uint8_t*>(std::malloc(kStreamBufferBytes)));
        }
        if (!buffer.data) return kUsbAllocFail;
    }
    stream.active = true;
    stream.queuedBytes = bytes;
    for (StreamBuffer& buffer : stream.buffers) {
        if (!Queue(*device, stream, buffer, bytes)) {
            EndStream(slot);
            return kUsbTransferFail;
        }
    }
    return 0;
}

// Copies what the current buffer still holds, at most `bytes`; a buffer taken to its end
// is queued again and the other one becomes current.
int UsbBackend::TakeBytes(KitDevice& device, StreamState& stream, int bytes, void* out) {
    StreamBuffer& buffer = stream.buffers[stream.current];
    const int left = buffer.filled - buffer.taken;
    const int n = left < bytes ? left : bytes;
    if (n > 0) std::memcpy(out, buffer.data.get() + buffer.taken, static_cast<size_t>(n));
    buffer.taken += n;
    if (buffer.taken == buffer.filled) {
        // A failed queue shows when this buffer's turn comes again.
        Queue(device, stream, buffer, bytes);
        stream.current ^= 1;
    }
    return n;
}

int UsbBackend::BulkRead(int devidx, int endpoint, int bytes, void* buffer) {
    if (!ValidIndex(devidx)) return kUsbBadArgument;
    KitDevice* device = OpenDeviceOf(devidx);
    if (device == nullptr) return kUsbNotOpen;
    const int kitEndpoint = KitEndpoint(*device, endpoint);
    if (kitEndpoint < 0) return kUsbBadEndpoint;
    if (bytes < 0 || bytes > kStreamBufferBytes || (bytes > 0 && buffer == nullptr)) {
        return kUsbBadArgument;
    }
    StreamState& stream = slots_[devidx].stream;
    if (!stream.active) {
        const int n = device->Bulk(kitEndpoint, buffer, bytes);
        return n < 0 ? kUsbTransferFail : n;
    }
    // Nothing asked: the queued transfers stay as they are.
    if (bytes == 0) return 0;
    StreamBuffer& current = stream.buffers[stream.current];
    if (current.filled > current.taken) return TakeBytes(*device, stream, bytes, buffer);
    if (!current.transfer) {
        // Its last queue failed: try again, and report the stall once per try.
        Queue(*device, stream, current, bytes);
        return -1;
    }
    if (!device->Wait(*current.transfer, kStreamWaitMs)) return 0;
    int delivered = device->Finish(std::move(current.transfer));
    if (delivered < 0) {
        // Reported once; the buffer goes back into the queue behind the other one.
        Queue(*device, stream, current, bytes);
        stream.current ^= 1;
        return -1;
    }
    if (delivered > kStreamBufferBytes) delivered = kStreamBufferBytes;
    current.filled = delivered;
    current.taken = 0;
    return TakeBytes(*device, stream, bytes, buffer);
}

}  // namespace winbackend
