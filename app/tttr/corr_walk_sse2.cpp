#include "corr_walk.h"

#if defined(TS770_CORR_X86)
#include <emmintrin.h>

namespace {

// Walks lags[0 .. G-1] together: their walks are independent, so they overlap in the
// CPU, and their state (pointers, sums) stays in registers over the whole tile.
template <int G>
void WalkLags(const uint32_t* times, const CorrCounts* counts, const uint64_t* starts,
              const uint8_t* groups, int m, const uint32_t* lags, uint64_t* pointer,
              CorrLaneSums* out) {
    __m128i sum[G];
    uint64_t ptr[G];
    for (int q = 0; q < G; ++q) {
        sum[q] = _mm_setzero_si128();
        ptr[q] = pointer[q];
    }
    for (int s = 0; s < m; ++s) {
        const uint64_t i = starts[s];
        const __m128i lanes =
            _mm_load_si128(reinterpret_cast<const __m128i*>(kCorrLaneMasks[groups[s]]));
        const __m128i b = _mm_set1_epi32(static_cast<int>(times[i & kCorrRingMask]));
#pragma GCC unroll 8
        for (int q = 0; q < G; ++q) {
            const __m128i limit = _mm_set1_epi32(static_cast<int>(lags[q]));
            uint64_t k = ptr[q] < i ? i : ptr[q];
            for (;;) {  // eight photons at a time (the ring's copy past its end allows it)
                const uint32_t* p = times + (k & kCorrRingMask);
                const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
                const __m128i c0 = _mm_cmpgt_epi32(_mm_sub_epi32(t0, b), limit);
                const __m128i c1 = _mm_cmpgt_epi32(_mm_sub_epi32(t1, b), limit);
                const unsigned beyond = static_cast<unsigned>(_mm_movemask_epi8(
                    _mm_packs_epi16(_mm_packs_epi32(c0, c1), _mm_setzero_si128())));
                const unsigned passed = static_cast<unsigned>(__builtin_ctz(beyond | 0x100u));
                k += passed;
                if (passed < 8) break;
            }
            ptr[q] = k;
            // The counts (A, B) twice, kept in the lanes of the start photon's groups.
            const __m128i c =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(counts + (k & kCorrRingMask)));
            sum[q] = _mm_add_epi32(sum[q], _mm_and_si128(_mm_unpacklo_epi64(c, c), lanes));
        }
    }
    for (int q = 0; q < G; ++q) {
        pointer[q] = ptr[q];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out[q].n), sum[q]);
    }
}

}  // namespace

void CorrWalkTileSse2(const uint32_t* times, const CorrCounts* counts, const uint64_t* starts,
                      const uint8_t* groups, int m, const uint32_t* lags, int lagCount,
                      uint64_t* pointer, CorrLaneSums* sums, uint64_t /*last*/) {
    int q = 0;
    for (; q + 8 <= lagCount; q += 8)
        WalkLags<8>(times, counts, starts, groups, m, lags + q, pointer + q, sums + q);
    for (; q + 4 <= lagCount; q += 4)
        WalkLags<4>(times, counts, starts, groups, m, lags + q, pointer + q, sums + q);
    for (; q < lagCount; ++q)
        WalkLags<1>(times, counts, starts, groups, m, lags + q, pointer + q, sums + q);
}

#endif
