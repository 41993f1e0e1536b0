#include "corr_counter.h"

#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

bool CorrRing::Allocate() {
    if (Allocated()) return true;
    try {
        time_.assign(kCorrRingSize + kCorrRingPad, 0);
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
    newest_ = 0;
    lastWideGap_ = 0;
    total_ = CorrCounts{};
    if (Allocated()) counts_[0] = total_;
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

// The first photon that waits for later photons: the first whose newest photon is not
// beyond the maximum lag. Photons within the maximum lag of the newest one wait, since
// one at exactly the maximum lag may still be followed by more at the same time.
uint64_t FirstWaiting(const CorrRing& ring, uint32_t maxLag, uint64_t first) {
    const uint64_t end = ring.Count();
    const uint32_t* times = ring.Times();
    const uint32_t newest = times[(end - 1) & kCorrRingMask];
    uint64_t i = first;
    for (; i < end; ++i) {
        const uint32_t ahead = newest - times[i & kCorrRingMask];
        if (ahead <= maxLag) break;
    }
    return i;
}

#if defined(__SSE2__)

// Start photons per tile: the 32-bit lane sums of the running counts at the pointers stay
// below 2^31 (each count lies less than the ring size above the tile's first one).
constexpr int kTile = 1024;
constexpr int kLagGroup = 8;  // walks that overlap in the CPU; their state fits the registers

// Whether the signed walks count this pass exactly as the unsigned ones: no wide gap
// between any two photons from `first` on, and every pointer already ahead of `first`
// (left there by an earlier pass) less than 2^30 units after it.
bool NarrowGaps(const CorrRing& ring, const CorrGrid& grid, const CorrGroupState& state,
                uint64_t first) {
    if (ring.LastWideGap() > first || grid.maxLag >= kCorrWideGap / 2) return false;
    const uint64_t end = ring.Count();
    const uint32_t b = ring.Time(first);
    for (int j = 0; j < grid.count; ++j) {
        const uint64_t k = state.pointer[j];
        if (k <= first) continue;
        if (k >= end || static_cast<uint32_t>(ring.Time(k) - b) >= kCorrWideGap) return false;
    }
    return true;
}

// Walks the pointers of lags lags[0 .. G-1] over the start photons starts[0 .. m-1] and
// adds, per lag, the running counts at its pointer into sums[] (32-bit lanes: group A,
// group B). Each start photon is beyond the maximum lag of the newest photon, so every
// walk ends on a stored photon.
template <int G>
void WalkLags(const uint32_t* times, const CorrCounts* counts, const uint64_t* starts, int m,
              const uint32_t* lags, uint64_t* pointer, __m128i* sums) {
    __m128i limit[G], sum[G];
    uint64_t ptr[G];
    for (int q = 0; q < G; ++q) {
        limit[q] = _mm_set1_epi32(static_cast<int>(lags[q]));
        sum[q] = _mm_setzero_si128();
        ptr[q] = pointer[q];
    }
    for (int s = 0; s < m; ++s) {
        const uint64_t i = starts[s];
        const __m128i b = _mm_set1_epi32(static_cast<int>(times[i & kCorrRingMask]));
        for (int q = 0; q < G; ++q) {
            uint64_t k = ptr[q] < i ? i : ptr[q];
            for (;;) {  // eight photons at a time (the ring's copy past its end allows it)
                const uint32_t* p = times + (k & kCorrRingMask);
                const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
                const __m128i c0 = _mm_cmpgt_epi32(_mm_sub_epi32(t0, b), limit[q]);
                const __m128i c1 = _mm_cmpgt_epi32(_mm_sub_epi32(t1, b), limit[q]);
                const unsigned beyond = static_cast<unsigned>(_mm_movemask_epi8(
                    _mm_packs_epi16(_mm_packs_epi32(c0, c1), _mm_setzero_si128())));
                const unsigned passed = static_cast<unsigned>(__builtin_ctz(beyond | 0x100u));
                k += passed;
                if (passed < 8) break;
            }
            ptr[q] = k;
            sum[q] = _mm_add_epi32(
                sum[q],
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(counts + (k & kCorrRingMask))));
        }
    }
    for (int q = 0; q < G; ++q) {
        pointer[q] = ptr[q];
        sums[q] = sum[q];
    }
}

template <int X>
uint64_t CountGroupTiled(const CorrRing& ring, const CorrGrid& grid, CorrGroupState& state,
                         uint64_t first, uint64_t stop) {
    constexpr int Y = 1 - X;
    const uint32_t* times = ring.Times();
    const CorrCounts* counts = ring.Counts();
    uint64_t starts[kTile];
    __m128i sums[kCorrMaxLags];
    for (uint64_t i = first; i < stop;) {
        int m = 0;
        for (; i < stop && m < kTile; ++i)
            if (counts[(i + 1) & kCorrRingMask].n[X] != counts[i & kCorrRingMask].n[X])
                starts[m++] = i;
        if (m == 0) continue;
        state.starts += static_cast<uint64_t>(m);
        // Sums are kept relative to the counts before the tile's first start photon; all
        // differences are 32-bit and exact.
        const CorrCounts base = counts[starts[0] & kCorrRingMask];
        uint32_t ownBefore = 0, otherBefore = 0;  // the start photons' own counts
        for (int s = 0; s < m; ++s) {
            const CorrCounts c = counts[starts[s] & kCorrRingMask];
            ownBefore += c.n[X] - base.n[X];
            otherBefore += c.n[Y] - base.n[Y];
        }
        int j = 0;
        for (; j + kLagGroup <= grid.count; j += kLagGroup)
            WalkLags<kLagGroup>(times, counts, starts, m, grid.lags + j, state.pointer + j,
                                sums + j);
        for (; j < grid.count; ++j)
            WalkLags<1>(times, counts, starts, m, grid.lags + j, state.pointer + j, sums + j);
        const uint32_t tileCount = static_cast<uint32_t>(m);
        for (j = 0; j < grid.count; ++j) {
            uint32_t lane[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lane), sums[j]);
            const uint32_t own = lane[X] - tileCount * base.n[X];
            const uint32_t other = lane[Y] - tileCount * base.n[Y];
            state.withinOwn[j] += own - ownBefore;
            state.withinOther[j] += other - otherBefore;
        }
    }
    return stop;
}

#endif

template <int X>
uint64_t CountGroup(const CorrRing& ring, const CorrGrid& grid, CorrGroupState& state,
                    uint64_t first) {
    if (first >= ring.Count()) return first;
#if defined(__SSE2__)
    if (NarrowGaps(ring, grid, state, first))
        return CountGroupTiled<X>(ring, grid, state, first, FirstWaiting(ring, grid.maxLag, first));
#endif
    return CountGroupPlain<X>(ring, grid, state, first);
}

}  // namespace

uint64_t CorrCountGroup(int group, const CorrRing& ring, const CorrGrid& grid,
                        CorrGroupState& state, uint64_t first) {
    return group == 0 ? CountGroup<0>(ring, grid, state, first)
                      : CountGroup<1>(ring, grid, state, first);
}

uint64_t CorrCountGroupPlain(int group, const CorrRing& ring, const CorrGrid& grid,
                             CorrGroupState& state, uint64_t first) {
    return group == 0 ? CountGroupPlain<0>(ring, grid, state, first)
                      : CountGroupPlain<1>(ring, grid, state, first);
}
