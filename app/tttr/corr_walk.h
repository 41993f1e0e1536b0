#pragma once
// The inner loop of the correlator's counting: the pointer walks of a run of lags over a
// tile of start photons. One version per instruction set; the counting picks the widest
// that the processor has when it first runs.
//
// For each lag q of lags[0 .. lagCount-1] and each start photon starts[s] (ascending ring
// indices) the pointer pointer[q] moves on to the first photon more than lags[q] after
// the start photon, and the running counts at the pointer (of A and of B) are summed into
// sums[q] (32-bit lanes, modulo 2^32): lanes 0 and 1 over the start photons of group A,
// lanes 2 and 3 over those of group B (groups[s]: bit 0 in A, bit 1 in B). One walk
// serves both groups, so a photon in both is walked once. The walks compare signed differences: the
// caller makes sure that the times from the first start photon to the newest photon ascend and span
// less than 2^31 units, and that the newest photon lies beyond every lag of every start
// photon, so every walk ends on a stored photon.

#include <cstdint>

#include "corr_counter.h"

struct CorrLaneSums {
    uint32_t n[4];
};

// `last` is the newest photon (it lies beyond every lag of every start photon).
using CorrWalkTileFn = void (*)(const uint32_t* times, const CorrCounts* counts,
                                const uint64_t* starts, const uint8_t* groups, int m,
                                const uint32_t* lags, int lagCount, uint64_t* pointer,
                                CorrLaneSums* sums, uint64_t last);

// The first photon after i that lies more than `lag` after photon i (times ascend from i
// on and `last` lies beyond), found by galloping and bisection from `within`, a photon
// known to lie within the lag (at least i): the pointer of a shorter lag, whose distance
// to the one sought is short.
uint64_t CorrFirstBeyondFrom(const uint32_t* times, uint64_t i, uint64_t within, uint64_t last,
                             uint32_t lag);
inline uint64_t CorrFirstBeyond(const uint32_t* times, uint64_t i, uint64_t last, uint32_t lag) {
    return CorrFirstBeyondFrom(times, i, i, last, lag);
}

// Lane masks per group bits: which lanes a start photon's counts go to.
alignas(16) inline constexpr uint32_t kCorrLaneMasks[4][4] = {
    {0, 0, 0, 0}, {~0u, ~0u, 0, 0}, {0, 0, ~0u, ~0u}, {~0u, ~0u, ~0u, ~0u}};

void CorrWalkTilePortable(const uint32_t* times, const CorrCounts* counts, const uint64_t* starts,
                          const uint8_t* groups, int m, const uint32_t* lags, int lagCount,
                          uint64_t* pointer, CorrLaneSums* sums, uint64_t last);

#if defined(__x86_64__) || defined(_M_X64)
#define TS770_CORR_X86 1
void CorrWalkTileSse2(const uint32_t* times, const CorrCounts* counts, const uint64_t* starts,
                      const uint8_t* groups, int m, const uint32_t* lags, int lagCount,
                      uint64_t* pointer, CorrLaneSums* sums, uint64_t last);
void CorrWalkTileAvx2(const uint32_t* times, const CorrCounts* counts, const uint64_t* starts,
                      const uint8_t* groups, int m, const uint32_t* lags, int lagCount,
                      uint64_t* pointer, CorrLaneSums* sums, uint64_t last);
#endif
