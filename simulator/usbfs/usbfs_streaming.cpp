// The streaming thread of an emulated instrument: fills the claimant's bulk-in URBs, in
// submit order, from the model's event records, paced at the link rate, and watches
// for clients that have gone and for the model unplugging itself.

#include <pthread.h>

#include <algorithm>
#include <cerrno>

#include "client_memory.h"
#include "usbfs_device.h"
#include "usbfs_urb.h"

namespace sim {
namespace {

constexpr size_t kChunkBytes = 1024 * 1024;  // the most asked of the model at once
constexpr size_t kQuantumBytes = 64 * 1024;  // paced delivery goes in chunks of this size
constexpr auto kHousekeeping = std::chrono::milliseconds(10);

}  // namespace

void UsbfsDevice::StreamLoop() {
    pthread_setname_np(pthread_self(), "ts770-usb");  // its processor time is told apart
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const auto now = Clock::now();
        if (now - lastConnectionCheck_ >= kHousekeeping) {
            lastConnectionCheck_ = now;
            DropDisconnectedLocked();
            SettleClaimsLocked(false);
        }
        if (!unplugged_ && !model_->Connected()) {
            UnplugLocked();
            const auto callback = onModelDisconnect_;
            lock.unlock();
            if (callback) callback();
            lock.lock();
            continue;
        }
        if (!StreamStepLocked(lock)) wake_.wait_for(lock, kHousekeeping);
    }
}

std::vector<uint8_t> UsbfsDevice::TakeStagingLocked(size_t bytes) {
    for (auto it = stagingPool_.begin(); it != stagingPool_.end(); ++it) {
        if (it->size() >= bytes) {
            std::vector<uint8_t> buffer = std::move(*it);
            stagingPool_.erase(it);
            return buffer;
        }
    }
    return std::vector<uint8_t>(bytes);
}

// Up to `bytes` of the model's records into the URB (without the lock; the URB is in
// service). A client in another process gets them in its own buffer at once, by the
// kernel from a chunk-sized buffer that stays warm in the cache: no URB-sized staging
// buffer to fill here and read again at the reap, and the reap has nothing to copy.
long UsbfsDevice::FillFromModel(Urb& urb, size_t bytes) {
    if (!urb.direct) return model_->BulkIn(urb.staging.data() + urb.actual, bytes);
    if (bounce_.size() < bytes) bounce_.resize(bytes);
    const long n = model_->BulkIn(bounce_.data(), bytes);
    if (n > 0 && !urb.writeFailed) {
        const size_t whole = std::min(static_cast<size_t>(n), bytes) & ~static_cast<size_t>(3);
        const uint64_t at = urb.bufferAddr + static_cast<uint64_t>(urb.actual);
        urb.writeFailed = !WriteToProcess(urb.peer, at, bounce_.data(), whole);
    }
    return n;
}

// One step for the oldest waiting bulk-in URB. False when there is none.
bool UsbfsDevice::StreamStepLocked(std::unique_lock<std::mutex>& lock) {
    if (unplugged_ || claimant_ == nullptr || claimant_->bulkIn.empty()) {
        pacer_.Idle(Clock::now());  // the host asks for nothing: the link's time is lost
        return false;
    }
    const UrbPtr urb = claimant_->bulkIn.front();
    // only whole 4-byte records go into a transfer
    const size_t room = static_cast<size_t>(urb->length - urb->actual) & ~static_cast<size_t>(3);
    auto now = Clock::now();
    if (room == 0) {
        CompleteLocked(urb, 0);
        return true;
    }
    const size_t want = std::min(room, kChunkBytes);
    const size_t allowed = pacer_.Allowance(now, want);
    if (allowed < std::min(want, kQuantumBytes)) {
        wake_.wait_for(lock, pacer_.WaitFor(now, std::min(want, kQuantumBytes)));
        return true;
    }

    urb->inService = true;
    lock.unlock();
    long n = FillFromModel(*urb, allowed);
    lock.lock();
    urb->inService = false;
    now = Clock::now();
    // The device's FIFO is drained when it gave less than was asked.
    const bool drained = n < static_cast<long>(allowed);
    if (n > 0) {
        n = static_cast<long>(std::min(static_cast<size_t>(n), allowed) & ~static_cast<size_t>(3));
        if (urb->actual == 0) urb->lastData = now;
        urb->actual += static_cast<int>(n);
        pacer_.Consume(static_cast<size_t>(n));
        if (!drained) urb->lastData = now;
    }
    // A drained FIFO leaves the link busy while the host waits: the instrument goes on
    // counting, and the wire carries its records as they come, however late this thread
    // gets the processor to ask for them again.

    if (urb->owner == nullptr) return true;  // its client has gone
    // A model that has nothing because it was unplugged: the loop unplugs next.
    if (n <= 0 && !unplugged_ && !model_->Connected()) return true;
    if (unplugged_) {
        CompleteLocked(urb, -ENODEV);
    } else if (urb->discardAsked) {
        CompleteLocked(urb, -ENOENT);
    } else if (n < 0) {
        CompleteLocked(urb, -EPROTO);  // the transfer failed on the bus
    } else if (urb->actual == urb->length) {
        CompleteLocked(urb, 0);
    } else if (drained) {
        // A partly filled transfer ends with a short packet once the device has kept
        // its FIFO drained for a while (a trickle of records does not hold it back); an
        // empty one keeps waiting.
        if (urb->actual > 0 && now - urb->lastData >= options_.commitDelay) {
            CompleteLocked(urb, 0);
        } else {
            wake_.wait_for(lock, options_.idlePoll);
        }
    }
    return true;
}

}  // namespace sim
