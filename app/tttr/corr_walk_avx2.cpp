// The AVX2 walks: compiled for AVX2 by function attributes only, so that nothing of this
// file runs unless the processor has AVX2 (the counting checks that at run time).
#include "corr_walk.h"

#if defined(TS770_CORR_X86)
#include <immintrin.h>

#include <algorithm>

#define CORR_AVX2 __attribute__((target("avx2,bmi")))

namespace {

// As the SSE2 walk, with one 256-bit load and compare per step of eight photons. The
// 256-bit values live only inside a step, so nothing of 32 bytes is ever kept on the
// stack (the Windows ABI does not align the stack for it).
//
// kLinear: the walks stay within one stretch of the ring that does not wrap, from slot
// `base` on (ring index `lo`), and every start photon is at most a few photons after the
// previous one. Then the walks work on slots without masking, and a pointer behind its
// start photon is not moved up first: the photons it passes lie before the start photon,
// so within every lag, and there are few of them.
template <int G, bool kLinear>
CORR_AVX2 inline __attribute__((always_inline)) void WalkLags(
    const uint32_t* times, const CorrCounts* counts, const uint64_t* starts, const uint8_t* groups,
    int m, const uint32_t* lags, uint64_t* pointer, CorrLaneSums* out, uint64_t lo) {
    const uint64_t base = lo & kCorrRingMask;
    __m128i sum[G];
    uint64_t ptr[G];
    uint32_t above[G];  // lag + 1
    for (int q = 0; q < G; ++q) {
        sum[q] = _mm_setzero_si128();
        ptr[q] = kLinear ? base + (pointer[q] - lo) : pointer[q];
        above[q] = lags[q] + 1u;
    }
    for (int s = 0; s < m; ++s) {
        const uint64_t i = starts[s];
        const __m128i lanes =
            _mm_load_si128(reinterpret_cast<const __m128i*>(kCorrLaneMasks[groups[s]]));
        const __m256i b = _mm256_set1_epi32(static_cast<int>(times[i & kCorrRingMask]));
#pragma GCC unroll 8
        for (int q = 0; q < G; ++q) {
            // With t - b below 2^31, t - (b + lag + 1) is negative exactly for the photons
            // within the lag: the sign bits are the mask, no compare needed.
            const __m256i threshold =
                _mm256_add_epi32(b, _mm256_set1_epi32(static_cast<int>(above[q])));
            uint64_t k = kLinear || ptr[q] >= i ? ptr[q] : i;
            for (;;) {
                const __m256i t = _mm256_loadu_si256(
                    reinterpret_cast<const __m256i*>(times + (kLinear ? k : k & kCorrRingMask)));
                const unsigned within = static_cast<unsigned>(
                    _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_sub_epi32(t, threshold))));
                const unsigned passed = _tzcnt_u32(~within);  // bit 8 up is set: at most 8
                k += passed;
                if (passed < 8) break;
            }
            ptr[q] = k;
            // The counts (A, B) twice, kept in the lanes of the start photon's groups.
            int64_t c;
            __builtin_memcpy(&c, counts + (kLinear ? k : k & kCorrRingMask), sizeof c);
            sum[q] = _mm_add_epi32(sum[q], _mm_and_si128(_mm_set1_epi64x(c), lanes));
        }
    }
    for (int q = 0; q < G; ++q) {
        pointer[q] = kLinear ? lo + (ptr[q] - base) : ptr[q];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out[q].n), sum[q]);
    }
}

// Walks lags[0 .. G-1] (ascending) over the tile, linearly where that applies.
template <int G>
CORR_AVX2 void WalkGroup(const uint32_t* times, const CorrCounts* counts, const uint64_t* starts,
                         const uint8_t* groups, int m, const uint32_t* lags, uint64_t* pointer,
                         CorrLaneSums* out, uint64_t last) {
    if (starts[m - 1] - starts[0] < 2u * static_cast<uint64_t>(m)) {
        const uint64_t lo = *std::min_element(pointer, pointer + G);
        // No walk goes beyond the last start photon's pointer at the largest lag.
        const uint64_t reach = CorrFirstBeyond(times, starts[m - 1], last, lags[G - 1]);
        if ((lo & kCorrRingMask) + (reach - lo) < kCorrRingSize) {
            WalkLags<G, true>(times, counts, starts, groups, m, lags, pointer, out, lo);
            return;
        }
    }
    WalkLags<G, false>(times, counts, starts, groups, m, lags, pointer, out, 0);
}

}  // namespace

CORR_AVX2 void CorrWalkTileAvx2(const uint32_t* times, const CorrCounts* counts,
                                const uint64_t* starts, const uint8_t* groups, int m,
                                const uint32_t* lags, int lagCount, uint64_t* pointer,
                                CorrLaneSums* sums, uint64_t last) {
    int q = 0;
    for (; q + 8 <= lagCount; q += 8)
        WalkGroup<8>(times, counts, starts, groups, m, lags + q, pointer + q, sums + q, last);
    for (; q + 4 <= lagCount; q += 4)
        WalkGroup<4>(times, counts, starts, groups, m, lags + q, pointer + q, sums + q, last);
    for (; q < lagCount; ++q)
        WalkGroup<1>(times, counts, starts, groups, m, lags + q, pointer + q, sums + q, last);
}

#endif
