#include "corr_counter.h"

#include <new>

bool CorrRing::Allocate() {
    if (Allocated()) return true;
    try {
        time_.assign(kCorrRingSize, 0);
        counts_.assign(kCorrRingSize, CorrCounts{});
    } catch (const std::bad_alloc&) {
        time_.clear();
        time_.shrink_to_fit();
        counts_.clear();
        counts_.shrink_to_fit();
        return false;
    }
    return true;
}

void CorrRing::Clear() {
    count_ = 0;
    total_ = CorrCounts{};
    if (Allocated()) counts_[0] = total_;
}

uint64_t CorrRing::Add(uint32_t time, bool inA, bool inB, uint64_t firstNeeded) {
    // Photons firstNeeded .. count_ and the running counts after the new photon must
    // all have slots of their own.
    if (count_ + 2 > firstNeeded + kCorrRingSize) firstNeeded = count_ + 2 - kCorrRingSize;
    const uint32_t slot = static_cast<uint32_t>(count_) & kCorrRingMask;
    time_[slot] = time;
    counts_[slot] = total_;
    total_.n[0] += inA;
    total_.n[1] += inB;
    ++count_;
    // The counts after the newest photon, read by a pointer that reaches the end.
    counts_[static_cast<uint32_t>(count_) & kCorrRingMask] = total_;
    return firstNeeded;
}

namespace {

template <int X>
uint64_t CountGroup(const CorrRing& ring, const CorrGrid& grid, CorrGroupState& state,
                    uint64_t first) {
    constexpr int Y = 1 - X;
    const uint64_t end = ring.Count();
    if (first >= end) return first;
    const uint32_t* times = ring.Times();
    const CorrCounts* counts = ring.Counts();
    const uint32_t newest = times[(end - 1) & kCorrRingMask];
    const uint32_t* lags = grid.lags;
    const int n = grid.count;
    uint64_t* pointer = state.pointer;
    uint64_t* own = state.withinOwn;
    uint64_t* other = state.withinOther;
    uint64_t i = first;
    for (; i < end; ++i) {
        const uint32_t b = times[i & kCorrRingMask];
        // Photons within the maximum lag of the newest one wait for later photons: one
        // at exactly the maximum lag may still be followed by more at the same time.
        if (static_cast<uint32_t>(newest - b) <= grid.maxLag) break;
        const CorrCounts base = counts[i & kCorrRingMask];
        if (counts[(i + 1) & kCorrRingMask].n[X] == base.n[X]) continue;  // not in X
        ++state.starts;
        uint64_t lower = i;  // the first photon beyond the previous lag
        for (int j = 0; j < n; ++j) {
            uint64_t k = pointer[j] < lower ? lower : pointer[j];
            const uint32_t lag = lags[j];
            while (k != end && static_cast<uint32_t>(times[k & kCorrRingMask] - b) <= lag) ++k;
            pointer[j] = k;
            lower = k;
            const CorrCounts c = counts[k & kCorrRingMask];
            own[j] += static_cast<uint32_t>(c.n[X] - base.n[X]);
            other[j] += static_cast<uint32_t>(c.n[Y] - base.n[Y]);
        }
    }
    return i;
}

}  // namespace

uint64_t CorrCountGroup(int group, const CorrRing& ring, const CorrGrid& grid,
                        CorrGroupState& state, uint64_t first) {
    return group == 0 ? CountGroup<0>(ring, grid, state, first)
                      : CountGroup<1>(ring, grid, state, first);
}
