// The measurement engine's streamed FIFO (SetStreaming): the FIFO is the span of
// counting time between what the host has read and the present; its records are made
// when the host reads them, in the reading thread, while the engine's lock is free.

#include <algorithm>
#include <cstring>

#include "measurement_engine.h"

namespace sim {

double MeasurementEngine::BacklogLocked() const {
    const double until = gapFromNs_ >= 0 ? gapFromNs_ : countedNs_;
    const double span = std::max(0.0, until - streamedNs_);
    return span * recordsPerNs_ + static_cast<double>(fifo_.size());
}

// More records than the FIFO holds: those past its capacity are lost, and stay lost
// for as long as the FIFO stays full (no read since).
void MeasurementEngine::CheckOverflowLocked() {
    if (recordsPerNs_ <= 0) return;
    if (gapFromNs_ >= 0) {
        if (countedNs_ > gapToNs_) {
            lost_ += static_cast<uint64_t>((countedNs_ - gapToNs_) * recordsPerNs_);
            gapToNs_ = countedNs_;
            latchedErrors_ |= kErrorFifoFull;
        }
        return;
    }
    const double capacity = static_cast<double>(fifoCapacity_);
    const double backlog = BacklogLocked();
    if (backlog <= capacity) return;
    lost_ += static_cast<uint64_t>(backlog - capacity);
    gapFromNs_ = streamedNs_ + (capacity - static_cast<double>(fifo_.size())) / recordsPerNs_;
    gapToNs_ = countedNs_;
    latchedErrors_ |= kErrorFifoFull;
}

void MeasurementEngine::ForgetStreamLocked(double nowNs) {
    ++runSerial_;  // a read under way belongs to what is forgotten
    if (nowNs <= 0) {
        streamedNs_ = 0;
        gapFromNs_ = gapToNs_ = -1;
        return;
    }
    if (gapFromNs_ < 0) gapFromNs_ = streamedNs_;
    gapToNs_ = std::max(gapToNs_, nowNs);
}

double MeasurementEngine::StreamLimitNs() {
    std::lock_guard<std::mutex> lock(mutex_);
    TickLocked();
    return gapFromNs_ >= 0 ? gapFromNs_ : countedNs_;
}

long MeasurementEngine::DrainInjected(uint8_t* data, size_t maxRecords) {
    const size_t n = std::min(maxRecords, fifo_.size());
    for (size_t i = 0; i < n; ++i) {
        const uint32_t r = fifo_[i];
        std::memcpy(data + 4 * i, &r, 4);
    }
    fifo_.erase(fifo_.begin(), fifo_.begin() + static_cast<long>(n));
    return static_cast<long>(n);
}

long MeasurementEngine::StreamRead(std::unique_lock<std::mutex>& lock, uint8_t* data,
                                   size_t capacity) {
    const size_t maxRecords = capacity / 4;
    const size_t injected = static_cast<size_t>(DrainInjected(data, maxRecords));
    if (injected == maxRecords || !source_ || reading_) return static_cast<long>(injected * 4);
    const std::shared_ptr<EventSource> source = source_;
    const uint64_t serial = runSerial_;
    double skipTo = -1;
    if (gapFromNs_ >= 0 && streamedNs_ >= gapFromNs_) {  // the records before the gap are read
        skipTo = gapToNs_;
        streamedNs_ = gapToNs_;
        gapFromNs_ = gapToNs_ = -1;
    }
    const double until = gapFromNs_ >= 0 ? gapFromNs_ : countedNs_;
    reading_ = true;
    lock.unlock();

    if (skipTo >= 0) source->SkipTo(skipTo);
    const size_t room = maxRecords - injected;
    uint8_t* const at = data + injected * 4;
    size_t n = 0;
    if (reinterpret_cast<uintptr_t>(at) % alignof(uint32_t) == 0) {
        n = source->Stream(until, reinterpret_cast<uint32_t*>(at), room);
    } else {
        std::vector<uint32_t> aligned(room);
        n = source->Stream(until, aligned.data(), room);
        std::memcpy(at, aligned.data(), n * 4);
    }
    const double rate = source->RecordsPerNs();
    const double reached = n < room ? until : std::min(until, source->StreamedNs());

    lock.lock();
    reading_ = false;
    if (serial != runSerial_) return static_cast<long>(injected * 4);  // reset meanwhile
    streamedNs_ = std::max(streamedNs_, reached);
    if (rate > 0) recordsPerNs_ = rate;
    return static_cast<long>((injected + n) * 4);
}

}  // namespace sim
