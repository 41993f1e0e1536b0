#include "correlator_pending.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "event_decoder.h"

uint64_t CorrTimeSkip::Add(bool t2, const uint32_t* records, size_t count) {
    const uint32_t overflowMark = kEventSpecialBit | kEventOverflowChannel << kEventChannelShift;
    const uint32_t stampMask = t2 ? kT2TagMask : kT3NsyncMask;
    // One pass without branches (the feed drops blocks of up to a million records): photons
    // and overflow periods; an overflow's count field of 0 stands for 1.
    uint64_t photons = 0, periods = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t r = records[i];
        photons += (r & kEventSpecialBit) == 0;
        const uint32_t n = r & stampMask;
        periods += (r & overflowMark) == overflowMark ? n + (n == 0) : 0;
    }
    overflowPeriods += periods;
    this->photons += photons;
    // The newest photon or overflow, from the end.
    for (size_t i = count; i-- > 0;) {
        const uint32_t r = records[i];
        if ((r & kEventSpecialBit) == 0 || (r & overflowMark) == overflowMark) {
            hasNewest = true;
            newestStamp = (r & kEventSpecialBit) == 0 ? r & stampMask : 0;
            break;
        }
    }
    return photons;
}

bool CorrPendingBatch::Reserve(size_t capacity) {
    if (capacity < size_) return false;
    try {
        records_.resize(capacity);
        records_.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CorrPendingBatch::Append(const uint32_t* records, size_t count, size_t limit) {
    if (gapOpen_ || resetAfterGap_) return false;
    const size_t room = std::min(limit, records_.size());
    if (size_ > room || count > room - size_) return false;
    std::memcpy(records_.data() + size_, records, count * sizeof(uint32_t));
    size_ += count;
    return true;
}

uint64_t CorrPendingBatch::Drop(const uint32_t* records, size_t count, bool decoded, bool t2) {
    gapOpen_ = true;
    return decoded ? gap_.Add(t2, records, count) : 0;
}

void CorrPendingBatch::MarkReset() {
    if (gapOpen_) {
        resetAfterGap_ = true;
        resetAt_ = -1;  // the later reset clears what the earlier one would have kept
    } else {
        resetAt_ = static_cast<int64_t>(size_);
    }
}

void CorrPendingBatch::Clear() {
    size_ = 0;
    resetAt_ = -1;
    gapOpen_ = false;
    gap_ = CorrTimeSkip{};
    resetAfterGap_ = false;
}
