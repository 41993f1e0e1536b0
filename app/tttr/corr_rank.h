#pragma once
// Counting a tile of dense start photons by ranks instead of pointer walks (see
// corr_rank_avx2.cpp): the same sums and pointers as the walks (corr_walk.h), under the
// same conditions, for tiles whose start photons span at most kCorrRankMaxSpan units.

#include <cstdint>

#include "corr_walk.h"

inline constexpr int kCorrRankMaxStarts = 1024;         // start photons per tile
inline constexpr uint32_t kCorrRankMaxSpan = 1u << 16;  // units from first to last start
inline constexpr uint32_t kCorrRankTableSize = kCorrRankMaxSpan + 2;

#if defined(TS770_CORR_X86)
// groupBits: the ring's group bits per slot; table: kCorrRankTableSize entries of scratch.
void CorrRankTileAvx2(const uint32_t* times, const uint8_t* groupBits, const CorrCounts* counts,
                      const uint64_t* starts, const uint8_t* groups, int m, const uint32_t* lags,
                      int lagCount, uint64_t* pointer, CorrLaneSums* sums, int32_t* table);
#endif
