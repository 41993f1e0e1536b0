/*
 * Walks each lag separately, one photon per step: its pointer moves past each start photon's lag
 * in turn, and the counts found there are summed into that photon's group lanes.
 */
#include "corr_walk.h"

void CorrWalkTilePortable(const uint32_t* times, const CorrCounts* counts, const uint64_t* starts,
                          const uint8_t* groups, int m, const uint32_t* lags, int lagCount,
                          uint64_t* pointer, CorrLaneSums* sums, uint64_t /*last*/) {
    for (int q = 0; q < lagCount; ++q) {
        uint64_t k = pointer[q];
        CorrLaneSums sum{};
        const int32_t lag = static_cast<int32_t>(lags[q]);
        for (int s = 0; s < m; ++s) {
            const uint64_t i = starts[s];
            const uint32_t b = times[i & kCorrRingMask];
            // A pointer behind the start photon jumps to it, skipping photons that all lie within
            // the lag.
            if (k < i) k = i;
            while (static_cast<int32_t>(times[k & kCorrRingMask] - b) <= lag) ++k;
            const CorrCounts& c = counts[k & kCorrRingMask];
            const uint32_t* mask = kCorrLaneMasks[groups[s]];
            // Lanes 0 and 2 take count A and lanes 1 and 3 take count B. For example, groups 1
            // keeps only lanes 0 and 1.
            for (int lane = 0; lane < 4; ++lane) sum.n[lane] += c.n[lane & 1] & mask[lane];
        }
        pointer[q] = k;
        sums[q] = sum;
    }
}
