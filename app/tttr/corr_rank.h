#pragma once
// Counting tiles of dense start photons by ranks instead of pointer walks (see
// corr_rank_avx2.cpp): the same sums and pointers as the walks (corr_walk.h), under the
// same conditions, for tiles whose start photons span at most kCorrRankMaxSpan units.

#include <cstdint>

#include "corr_rank_histogram.h"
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

// Tiles are counted in batches, lag by lag over all tiles of the batch: a lag's stretches
// of the ring for the batch's tiles follow each other, and the next lag reads much of the
// same photons again while they are still in the cache (the lags of an octave lie closer
// to each other than a batch's photons reach). At most this many tiles a batch.
inline constexpr int kCorrRankMaxBatch = 32;

// One tile of a batch: its start photons, its table (scratch: the kernels write
// CorrRankTableEntries(span) entries and may read up to kCorrRankTableSize from its start),
// and where its sums and pointers go, per lag.
struct CorrRankTileJob {
    const uint64_t* starts;
    const uint8_t* groups;
    int m;
    int32_t* table;
    CorrLaneSums* sums;
    uint64_t* pointer;  // at the tile's last start photon
};

// Table entries of a tile whose start photons span `span` units, rounded up to whole
// cache lines.
inline uint32_t CorrRankTableEntries(uint32_t span) {
    return (span + 2 + kCorrRankNearReach + 15) & ~15u;
}

namespace corr_rank {

// What the lags of a batch need of each tile besides its table.
struct TileFacts {
    uint32_t t0, span;
    uint32_t startsOf[2];
    bool dense;
    double density;  // photons per unit
};

// table[x] = start photons (A low, B high) earlier than t0 + x, x = 0 .. span + 1:
// constant from just after one start photon's time up to the next one's.
template <int kStep, uint32_t kReach>
inline __attribute__((always_inline)) TileFacts FillTable(const uint32_t* times,
                                                          const CorrRankTileJob& tile) {
    const uint64_t* starts = tile.starts;
    const int m = tile.m;
    int32_t* table = tile.table;
    TileFacts f{};
    f.t0 = times[starts[0] & kCorrRingMask];
    f.span = times[starts[m - 1] & kCorrRingMask] - f.t0;
    int32_t earlier = 0;
    uint32_t x = 0;
    for (int s = 0; s < m; ++s) {
        const uint32_t at = times[starts[s] & kCorrRingMask] - f.t0;
        // In whole steps of vector stores: what a step writes beyond `at` the next run
        // writes again (the table has a step to spare at its end).
        // (as wide as the instruction set of the caller allows).
        using Step = int32_t __attribute__((vector_size(4 * kCorrRankFillStep)));
        const Step step = Step{} + earlier;
        for (uint32_t from = x; from <= at; from += kCorrRankFillStep)
            __builtin_memcpy(table + from, &step, sizeof step);
        x = at + 1;
        const uint32_t g = tile.groups[s];
        earlier += static_cast<int32_t>((g & 1) | (g >> 1) << 16);
        f.startsOf[0] += g & 1;
        f.startsOf[1] += g >> 1;
    }
    table[f.span + 1] = earlier;
    const uint64_t photons = starts[m - 1] - starts[0] + 1;
    f.dense = 2ull * kStep * f.span <= uint64_t{kReach} * photons;
    f.density = static_cast<double>(photons) / (f.span + 1.0);
    return f;
}

}  // namespace corr_rank

// The batch's work around the sums of one lag over one tile, which
//   sumRanks(table, dense, span, t0, lag, k0, ahead, totals)
// adds up (SIMD, one per instruction set) and which returns kEnd. SumRanks::kStep photons
// are read at a time; `dense`: the tile's photons lie so close that a step's table entries
// mostly lie within SumRanks::kReach of its first photon's (half of it on average).
// pointer[q]: lag q's pointer before the first tile, and after the last one on return.
template <class SumRanks>
inline __attribute__((always_inline)) void CorrRankTiles(
    const uint32_t* times, const uint8_t* groupBits, const CorrCounts* counts,
    const CorrRankTileJob* tiles, int tileCount, const uint32_t* lags, int lagCount,
    uint64_t* pointer, uint32_t* histogram, SumRanks sumRanks) {
    corr_rank::TileFacts facts[kCorrRankMaxBatch];
    uint32_t widest = 0;
    for (int i = 0; i < tileCount; ++i) {
        facts[i] = corr_rank::FillTable<SumRanks::kStep, SumRanks::kReach>(times, tiles[i]);
        widest = facts[i].span > widest ? facts[i].span : widest;
    }

    // The sums of a lag need the running counts at its pointers, a line of the ring for
    // each: fetched when the lag ends on a tile and read when the next lag has ended too.
    auto addCounts = [&](int q) {
        for (int i = 0; i < tileCount; ++i) {
            const CorrCounts c = counts[tiles[i].pointer[q] & kCorrRingMask];
            const uint32_t* startsOf = facts[i].startsOf;
            CorrLaneSums& sums = tiles[i].sums[q];
            sums.n[0] += startsOf[0] * c.n[0];
            sums.n[1] += startsOf[0] * c.n[1];
            sums.n[2] += startsOf[1] * c.n[0];
            sums.n[3] += startsOf[1] * c.n[1];
        }
    };
    int counted = 0;  // lags whose counts are added
    // Runs of close lags by histograms (see corr_rank_histogram.h), looked for up to the
    // first lag that is a half span or more from the next: the lags lie ever farther apart,
    // and a run of those never pays.
    int runsUpTo = histogram != nullptr && widest < kCorrRankHistogramUnits ? lagCount : 0;
    for (int q = 0; q < lagCount;) {
        int runEnd = q;
        if (q < runsUpTo) {
            runEnd = corr_rank::HistogramRunEnd(lags, q, lagCount, widest, facts[0].density,
                                                SumRanks::kCost);
            if (runEnd == q && q + 1 < lagCount && lags[q + 1] - lags[q] >= widest / 2)
                runsUpTo = q;
        }
        if (runEnd > q) {
            for (int i = 0; i < tileCount; ++i) {
                const corr_rank::TileFacts& f = facts[i];
                const uint64_t k = i > 0 ? tiles[i - 1].pointer[q] : pointer[q];
                corr_rank::HistogramLags<SumRanks::kStep>(
                    times, groupBits, tiles[i].table, f.t0, f.span, lags + q, runEnd - q, k,
                    histogram, tiles[i].pointer + q, tiles[i].sums + q);
            }
            for (int r = q; r < runEnd; ++r) {
                pointer[r] = tiles[tileCount - 1].pointer[r];
                for (int i = 0; i < tileCount; ++i)
                    __builtin_prefetch(counts + (tiles[i].pointer[r] & kCorrRingMask));
            }
            q = runEnd;
        } else {
            const uint32_t lag = lags[q];
            // Each lag reads a stretch of the ring of its own: fetch the start of the next.
            if (q + 1 < lagCount) {
                const uint32_t from = static_cast<uint32_t>(pointer[q + 1]) & kCorrRingMask;
                for (int line = 0; line < 4; ++line) __builtin_prefetch(times + from + 16 * line);
                __builtin_prefetch(groupBits + from);
            }
            uint64_t k = pointer[q];
            // While it reads its own stretch the lag fetches the next lag's, as far on in it
            // (the next lag's pointer lies about that far from this one's).
            const uint64_t ahead = q + 1 < lagCount ? pointer[q + 1] - k : 0;
            for (int i = 0; i < tileCount; ++i) {
                const corr_rank::TileFacts& f = facts[i];
                // k0: the pointer moves on from the previous start photon's to the first's.
                while (static_cast<int32_t>(times[k & kCorrRingMask] - f.t0) <=
                       static_cast<int32_t>(lag))
                    ++k;
                CorrRankTotals t;
                k = sumRanks(tiles[i].table, f.dense, f.span, f.t0, lag, k, ahead, t);
                tiles[i].pointer[q] = k;
                __builtin_prefetch(counts + (k & kCorrRingMask));
                CorrLaneSums& sums = tiles[i].sums[q];
                sums.n[0] = 0u - t.aLow;
                sums.n[1] = 0u - t.bLow;
                sums.n[2] = 0u - t.aHigh;
                sums.n[3] = 0u - t.bHigh;
            }
            pointer[q] = k;
            ++q;
        }
        for (; counted < q - 1; ++counted) addCounts(counted);
    }
    for (; counted < lagCount; ++counted) addCounts(counted);
}

#if defined(TS770_CORR_X86)
// groupBits: the ring's group bits per slot; at most kCorrRankMaxBatch tiles.
// histogram: kCorrRankHistogramScratch entries of scratch (null: no lags by histograms).
void CorrRankTilesAvx2(const uint32_t* times, const uint8_t* groupBits, const CorrCounts* counts,
                       const CorrRankTileJob* tiles, int tileCount, const uint32_t* lags,
                       int lagCount, uint64_t* pointer, uint32_t* histogram);
// The same with AVX-512 (16 photons a step), for processors that have it.
bool CorrRankAvx512Available();
void CorrRankTilesAvx512(const uint32_t* times, const uint8_t* groupBits, const CorrCounts* counts,
                         const CorrRankTileJob* tiles, int tileCount, const uint32_t* lags,
                         int lagCount, uint64_t* pointer, uint32_t* histogram);
#endif
