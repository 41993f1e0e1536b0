// The AVX2 walks: compiled for AVX2 by function attributes only, so that nothing of this
// file runs unless the processor has AVX2 (the counting checks that at run time).
#include "corr_walk.h"

#if defined(TS770_CORR_X86)
#include <immintrin.h>

#define CORR_AVX2 __attribute__((target("avx2,bmi")))

namespace {

// As the SSE2 walk, with one 256-bit load and compare per step of eight photons. The
// 256-bit values live only inside a step, so nothing of 32 bytes is ever kept on the
// stack (the Windows ABI does not align the stack for it).
template <int G>
CORR_AVX2 inline __attribute__((always_inline)) void WalkLags(
    const uint32_t* times, const CorrCounts* counts, const uint64_t* starts, const uint8_t* groups,
    int m, const uint32_t* lags, uint64_t* pointer, CorrLaneSums* out) {
    __m128i sum[G];
    uint64_t ptr[G];
    uint32_t above[G];  // lag + 1
    for (int q = 0; q < G; ++q) {
        sum[q] = _mm_setzero_si128();
        ptr[q] = pointer[q];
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
            uint64_t k = ptr[q] < i ? i : ptr[q];
            for (;;) {
                const __m256i t = _mm256_loadu_si256(
                    reinterpret_cast<const __m256i*>(times + (k & kCorrRingMask)));
                const unsigned within = static_cast<unsigned>(
                    _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_sub_epi32(t, threshold))));
                const unsigned passed = _tzcnt_u32(~within);  // bit 8 up is set: at most 8
                k += passed;
                if (passed < 8) break;
            }
            ptr[q] = k;
            // The counts (A, B) twice, kept in the lanes of the start photon's groups.
            int64_t c;
            __builtin_memcpy(&c, counts + (k & kCorrRingMask), sizeof c);
            sum[q] = _mm_add_epi32(sum[q], _mm_and_si128(_mm_set1_epi64x(c), lanes));
        }
    }
    for (int q = 0; q < G; ++q) {
        pointer[q] = ptr[q];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out[q].n), sum[q]);
    }
}

}  // namespace

CORR_AVX2 void CorrWalkTileAvx2(const uint32_t* times, const CorrCounts* counts,
                                const uint64_t* starts, const uint8_t* groups, int m,
                                const uint32_t* lags, int lagCount, uint64_t* pointer,
                                CorrLaneSums* sums) {
    int q = 0;
    for (; q + 8 <= lagCount; q += 8)
        WalkLags<8>(times, counts, starts, groups, m, lags + q, pointer + q, sums + q);
    for (; q + 4 <= lagCount; q += 4)
        WalkLags<4>(times, counts, starts, groups, m, lags + q, pointer + q, sums + q);
    for (; q < lagCount; ++q)
        WalkLags<1>(times, counts, starts, groups, m, lags + q, pointer + q, sums + q);
}

#endif
