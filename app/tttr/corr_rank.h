#pragma once
// Counting a tile of dense start photons by ranks instead of pointer walks (see
// corr_rank_avx2.cpp): the same sums and pointers as the walks (corr_walk.h), under the
// same conditions, for tiles whose start photons span at most kCorrRankMaxSpan units.

#include <cstdint>

#include "corr_walk.h"

inline constexpr int kCorrRankMaxStarts = 1024;         // start photons per tile
inline constexpr uint32_t kCorrRankMaxSpan = 1u << 16;  // units from first to last start
inline constexpr int kCorrRankFillStep = 16;            // table entries written at a time
// Entries a lookup of dense photons may read from its first photon's on (see the kernels).
inline constexpr uint32_t kCorrRankNearReach = 32;
// Room for a fill step and for a lookup from the last entry on.
inline constexpr uint32_t kCorrRankTableSize = kCorrRankMaxSpan + 2 + kCorrRankNearReach;
static_assert(kCorrRankFillStep <= kCorrRankNearReach, "a fill step fits in the table's spare");

// Table entries pack R_A in the low and R_B in the high 16 bits (a tile has at most
// kCorrRankMaxStarts start photons). Lane sums of entries are moved to 32-bit totals
// before a low half could carry into the high one.
inline constexpr int kCorrRankFlushEvery = 65535 / kCorrRankMaxStarts;

// Sums of R_A and R_B over the partners in A and in B (modulo 2^32).
struct CorrRankTotals {
    uint32_t aLow = 0, aHigh = 0, bLow = 0, bHigh = 0;
};

// The tile's work around the sums of one lag, which
//   sumRanks(dense, span, t0, lag, k0, ahead, totals)
// adds up (SIMD, one per instruction set) and which returns kEnd. SumRanks::kStep photons
// are read at a time; `dense`: the tile's photons lie so close that a step's table entries
// mostly lie within SumRanks::kReach of its first photon's (half of it on average).
template <class SumRanks>
inline __attribute__((always_inline)) void CorrRankTile(
    const uint32_t* times, const uint8_t* groupBits, const CorrCounts* counts,
    const uint64_t* starts, const uint8_t* groups, int m, const uint32_t* lags, int lagCount,
    uint64_t* pointer, CorrLaneSums* sums, int32_t* table, SumRanks sumRanks) {
    const uint32_t t0 = times[starts[0] & kCorrRingMask];
    const uint32_t span = times[starts[m - 1] & kCorrRingMask] - t0;
    // table[x] = start photons (A low, B high) earlier than t0 + x, x = 0 .. span + 1:
    // constant from just after one start photon's time up to the next one's.
    uint32_t startsOf[2] = {};
    int32_t earlier = 0;
    uint32_t x = 0;
    for (int s = 0; s < m; ++s) {
        const uint32_t at = times[starts[s] & kCorrRingMask] - t0;
        // In whole steps of vector stores: what a step writes beyond `at` the next run
        // writes again (the table has a step to spare at its end).
        // (as wide as the instruction set of the caller allows).
        using Step = int32_t __attribute__((vector_size(4 * kCorrRankFillStep)));
        const Step step = Step{} + earlier;
        for (uint32_t from = x; from <= at; from += kCorrRankFillStep)
            __builtin_memcpy(table + from, &step, sizeof step);
        x = at + 1;
        const uint32_t g = groups[s];
        earlier += static_cast<int32_t>((g & 1) | (g >> 1) << 16);
        startsOf[0] += g & 1;
        startsOf[1] += g >> 1;
    }
    table[span + 1] = earlier;
    const uint64_t photons = starts[m - 1] - starts[0] + 1;
    const bool dense = 2ull * SumRanks::kStep * span <= uint64_t{SumRanks::kReach} * photons;

    // The sums of a lag need the running counts at its pointer, a line of the ring of its
    // own: fetched when the lag ends and read when the next one has ended too.
    auto addCounts = [&](int q) {
        const CorrCounts c = counts[pointer[q] & kCorrRingMask];
        sums[q].n[0] += startsOf[0] * c.n[0];
        sums[q].n[1] += startsOf[0] * c.n[1];
        sums[q].n[2] += startsOf[1] * c.n[0];
        sums[q].n[3] += startsOf[1] * c.n[1];
    };
    for (int q = 0; q < lagCount; ++q) {
        const uint32_t lag = lags[q];
        // Each lag reads a stretch of the ring of its own: fetch the start of the next.
        if (q + 1 < lagCount) {
            const uint32_t from = static_cast<uint32_t>(pointer[q + 1]) & kCorrRingMask;
            for (int line = 0; line < 4; ++line) __builtin_prefetch(times + from + 16 * line);
            __builtin_prefetch(groupBits + from);
        }
        // k0: the pointer moves on from the previous start photon's to the first's.
        uint64_t k = pointer[q];
        while (static_cast<int32_t>(times[k & kCorrRingMask] - t0) <= static_cast<int32_t>(lag))
            ++k;
        CorrRankTotals t;
        // While it reads its own stretch the lag fetches the next lag's, as far on in it
        // (the next lag's pointer lies about that far from this one's).
        const uint64_t ahead = q + 1 < lagCount ? pointer[q + 1] - k : 0;
        k = sumRanks(dense, span, t0, lag, k, ahead, t);
        pointer[q] = k;
        __builtin_prefetch(counts + (k & kCorrRingMask));
        sums[q].n[0] = 0u - t.aLow;
        sums[q].n[1] = 0u - t.bLow;
        sums[q].n[2] = 0u - t.aHigh;
        sums[q].n[3] = 0u - t.bHigh;
        if (q > 0) addCounts(q - 1);
    }
    if (lagCount > 0) addCounts(lagCount - 1);
}

#if defined(TS770_CORR_X86)
// groupBits: the ring's group bits per slot; table: kCorrRankTableSize entries of scratch.
void CorrRankTileAvx2(const uint32_t* times, const uint8_t* groupBits, const CorrCounts* counts,
                      const uint64_t* starts, const uint8_t* groups, int m, const uint32_t* lags,
                      int lagCount, uint64_t* pointer, CorrLaneSums* sums, int32_t* table);
// The same with AVX-512 (16 photons a step), for processors that have it.
bool CorrRankAvx512Available();
void CorrRankTileAvx512(const uint32_t* times, const uint8_t* groupBits, const CorrCounts* counts,
                        const uint64_t* starts, const uint8_t* groups, int m, const uint32_t* lags,
                        int lagCount, uint64_t* pointer, CorrLaneSums* sums, int32_t* table);
#endif
