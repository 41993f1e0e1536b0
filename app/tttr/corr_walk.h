#pragma once
// The inner loop of the correlator's counting: the pointer walks of a run of lags over a
// tile of start photons. One version per instruction set; the counting picks the widest
// that the processor has when it first runs.
//
// For each lag q of lags[0 .. lagCount-1] and each start photon starts[s] (ascending ring
// indices) the pointer pointer[q] moves on to the first photon more than lags[q] after
// the start photon, and the running counts at the pointer are summed into sums[q]
// (32-bit lanes, modulo 2^32). The walks compare signed differences: the caller makes
// sure that the times from the first start photon to the newest photon ascend and span
// less than 2^31 units, and that the newest photon lies beyond every lag of every start
// photon, so every walk ends on a stored photon.

#include <cstdint>

#include "corr_counter.h"

struct CorrLaneSums {
    uint32_t n[2];
};

using CorrWalkTileFn = void (*)(const uint32_t* times, const CorrCounts* counts,
                                const uint64_t* starts, int m, const uint32_t* lags, int lagCount,
                                uint64_t* pointer, CorrLaneSums* sums);

void CorrWalkTilePortable(const uint32_t* times, const CorrCounts* counts, const uint64_t* starts,
                          int m, const uint32_t* lags, int lagCount, uint64_t* pointer,
                          CorrLaneSums* sums);

#if defined(__x86_64__) || defined(_M_X64)
#define TS770_CORR_X86 1
void CorrWalkTileSse2(const uint32_t* times, const CorrCounts* counts, const uint64_t* starts,
                      int m, const uint32_t* lags, int lagCount, uint64_t* pointer,
                      CorrLaneSums* sums);
void CorrWalkTileAvx2(const uint32_t* times, const CorrCounts* counts, const uint64_t* starts,
                      int m, const uint32_t* lags, int lagCount, uint64_t* pointer,
                      CorrLaneSums* sums);
#endif
