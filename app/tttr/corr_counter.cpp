#include "corr_counter.h"

#include <algorithm>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "corr_fast_count.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The counting reads a stretch of the ring per lag, spread over the whole look-ahead: on
// systems that give large pages on request, the ring asks for them (fewer address
// translations missed), before its memory is first touched.
template <class T>
void ReserveLargePages(std::vector<T>& v, size_t n) {
    v.reserve(n);
#if defined(__linux__)
    constexpr uintptr_t kLarge = 2u << 20;
    const auto begin = (reinterpret_cast<uintptr_t>(v.data()) + kLarge - 1) & ~(kLarge - 1);
    const auto end = (reinterpret_cast<uintptr_t>(v.data() + n)) & ~(kLarge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

}  // namespace

bool CorrRing::Allocate() {
    if (Allocated()) return true;
    try {
        ReserveLargePages(time_, kCorrRingSize + kCorrRingPad);
        ReserveLargePages(groupBits_, kCorrRingSize + kCorrRingPad);
        ReserveLargePages(counts_, kCorrRingSize);
        time_.assign(kCorrRingSize + kCorrRingPad, 0);
        groupBits_.assign(kCorrRingSize + kCorrRingPad, 0);
        counts_.assign(kCorrRingSize, CorrCounts{});
        checkpoint_.assign(kCheckpointMask + 1, 0);
    } catch (const std::bad_alloc&) {
        time_.clear();
        time_.shrink_to_fit();
        groupBits_.clear();
        groupBits_.shrink_to_fit();
        counts_.clear();
        counts_.shrink_to_fit();
        checkpoint_.clear();
        checkpoint_.shrink_to_fit();
        return false;
    }
    return true;
}

void CorrRing::Clear() {
    count_ = 0;
    newest_ = 0;
    lastWideGap_ = 0;
    elapsed_ = 0;
    total_ = CorrCounts{};
    if (Allocated()) counts_[0] = total_;
}

uint64_t CorrRing::AddMany(const uint32_t* times, const uint8_t* bits, size_t n,
                           uint64_t firstNeeded) {
    if (n == 0) return firstNeeded;
    uint32_t* time = time_.data();
    uint8_t* groupBits = groupBits_.data();
    CorrCounts* counts = counts_.data();
    uint64_t count = count_, elapsed = elapsed_, lastWideGap = lastWideGap_;
    uint32_t newest = newest_;
    CorrCounts total = total_;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t t = times[i];
        if (count != 0) {
            const uint32_t gap = t - newest;
            if (gap >= kCorrWideGap) lastWideGap = count;
            elapsed += gap;
        }
        if (count % kCheckpointStride == 0)
            checkpoint_[(count / kCheckpointStride) & kCheckpointMask] = elapsed;
        newest = t;
        const uint32_t slot = static_cast<uint32_t>(count) & kCorrRingMask;
        time[slot] = t;
        groupBits[slot] = bits[i];
        if (slot < kCorrRingPad) {  // the copies past the end
            time[kCorrRingSize + slot] = t;
            groupBits[kCorrRingSize + slot] = bits[i];
        }
        counts[slot] = total;
        total.n[0] += bits[i] & 1u;
        total.n[1] += bits[i] >> 1;
        ++count;
    }
    count_ = count;
    elapsed_ = elapsed;
    lastWideGap_ = lastWideGap;
    newest_ = newest;
    total_ = total;
    // The counts after the newest photon, read by a pointer that reaches the end, and an
    // end marker that lies beyond every lag of every start photon.
    const uint32_t end = static_cast<uint32_t>(count) & kCorrRingMask;
    counts[end] = total;
    time[end] = newest + 0x80000000u;
    if (end < kCorrRingPad) time[kCorrRingSize + end] = time[end];
    // Photons firstNeeded .. count_ - 1, and the pad slots after the newest photon (the end
    // marker and the running counts after it), must all have slots of their own.
    if (count_ + kCorrRingPad > firstNeeded + kCorrRingSize)
        firstNeeded = count_ + kCorrRingPad - kCorrRingSize;
    return firstNeeded;
}

uint64_t CorrRing::ElapsedAt(uint64_t index) const {
    // Back from the next checkpoint, or from the newest photon where none follows.
    const uint64_t next = (index / kCheckpointStride + 1) * kCheckpointStride;
    uint64_t from = count_ - 1;
    uint64_t value = elapsed_;
    if (next < count_) {
        from = next;
        value = checkpoint_[(next / kCheckpointStride) & kCheckpointMask];
    }
    for (uint64_t j = from; j > index; --j) value -= static_cast<uint32_t>(Time(j) - Time(j - 1));
    return value;
}

namespace {

// The first photon from `k` on whose time lies more than `lag` after `b` (32-bit
// unsigned differences), at most `end`. Times ascend, so the photons within the lag
// come first; they are counted eight at a time.
inline uint64_t PassWithin(const uint32_t* times, uint64_t k, uint64_t end, uint32_t b,
                           uint32_t lag) {
#if defined(__SSE2__)
    const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i base = _mm_set1_epi32(static_cast<int>(b));
    const __m128i limit = _mm_set1_epi32(static_cast<int>(lag ^ 0x80000000u));
    for (;;) {
        // The ring has a copy of its first slots past its end, so eight in a row fit.
        const uint32_t* p = times + (k & kCorrRingMask);
        const __m128i d0 = _mm_xor_si128(
            _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), base), bias);
        const __m128i d1 = _mm_xor_si128(
            _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)), base), bias);
        const unsigned beyond =
            static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(d0, limit)))) |
            static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(d1, limit))))
                << 4;
        const unsigned passed = static_cast<unsigned>(__builtin_ctz(beyond | 0x100u));
        k += passed;
        if (passed < 8 || k >= end) break;
    }
    return k < end ? k : end;
#else
    while (k != end && static_cast<uint32_t>(times[k & kCorrRingMask] - b) <= lag) ++k;
    return k;
#endif
}

constexpr uint64_t kAhead = 24;  // photons

template <int X>
uint64_t CountGroupPlain(const CorrRing& ring, const CorrGrid& grid, CorrGroupState& state,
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
        // The lags are independent of each other, so their walks overlap in the CPU.
        for (int j = 0; j < n; ++j) {
            const uint64_t k = PassWithin(times, pointer[j] < i ? i : pointer[j], end, b, lags[j]);
            pointer[j] = k;
            // Each lag walks a stretch of the ring of its own: fetch what it will need a
            // few start photons from now.
            __builtin_prefetch(times + ((k + kAhead) & kCorrRingMask));
            __builtin_prefetch(counts + ((k + kAhead) & kCorrRingMask));
            const CorrCounts c = counts[k & kCorrRingMask];
            own[j] += static_cast<uint32_t>(c.n[X] - base.n[X]);
            other[j] += static_cast<uint32_t>(c.n[Y] - base.n[Y]);
        }
    }
    return i;
}

}  // namespace

uint64_t CorrCountGroup(int group, const CorrRing& ring, const CorrGrid& grid,
                        CorrGroupState& state, uint64_t first, const CorrCountOptions& options) {
    if (first >= ring.Count()) return first;
    if (CorrFastPathApplies(ring, grid, &state, nullptr, first)) {
        const uint64_t stop = CorrFirstWaiting(ring, grid.maxLag, first);
        CorrCountFast(group == 0 ? &state : nullptr, group == 0 ? nullptr : &state, ring, grid,
                      first, stop, ring.Count() - 1, options);
        return stop;
    }
    return CorrCountGroupPlain(group, ring, grid, state, first);
}

// The first photon that waits for later photons: the first whose newest photon is not
// beyond the maximum lag. Photons within the maximum lag of the newest one wait, since
// one at exactly the maximum lag may still be followed by more at the same time. Where
// the fast counting applies the times ascend, so that is a bisection.
uint64_t CorrFirstWaiting(const CorrRing& ring, uint32_t maxLag, uint64_t first,
                          uint64_t newest) {
    const uint64_t last = std::min(newest, ring.Count() - 1);
    const uint32_t* times = ring.Times();
    const uint32_t newestTime = times[last & kCorrRingMask];
    auto waits = [&](uint64_t i) { return newestTime - times[i & kCorrRingMask] <= maxLag; };
    uint64_t low = first, high = last;  // the newest photon waits
    while (low < high) {
        const uint64_t mid = low + (high - low) / 2;
        if (waits(mid))
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}

bool CorrCountsTogether(const CorrRing& ring, const CorrGrid& grid, const CorrGroupState& a,
                        const CorrGroupState& b, uint64_t first) {
    return CorrFastPathApplies(ring, grid, &a, &b, first);
}

uint64_t CorrCountGroups(const CorrRing& ring, const CorrGrid& grid, CorrGroupState& a,
                         CorrGroupState& b, uint64_t first, const CorrCountOptions& options) {
    if (first >= ring.Count()) return first;
    if (CorrCountsTogether(ring, grid, a, b, first)) {
        const uint64_t stop = CorrFirstWaiting(ring, grid.maxLag, first);
        CorrCountFast(&a, &b, ring, grid, first, stop, ring.Count() - 1, options);
        return stop;
    }
    CorrCountGroupPlain(0, ring, grid, a, first);
    return CorrCountGroupPlain(1, ring, grid, b, first);
}

void BuildCorrWindowTable(const uint32_t* lags, int count, CorrWindowTable& table) {
    // The table ends at the last lag that it holds completely.
    int last = 0;
    while (last + 1 < count && lags[last + 1] < kCorrWindowTableSize) ++last;
    table.limit = lags[last];
    int j = 0;
    for (uint32_t d = 0; d <= table.limit; ++d) {
        while (lags[j] < d) ++j;
        table.lagIndex[d] = static_cast<uint16_t>(j);
    }
}

uint64_t CorrCountGroupPlain(int group, const CorrRing& ring, const CorrGrid& grid,
                             CorrGroupState& state, uint64_t first) {
    return group == 0 ? CountGroupPlain<0>(ring, grid, state, first)
                      : CountGroupPlain<1>(ring, grid, state, first);
}
