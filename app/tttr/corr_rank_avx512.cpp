// Counting a dense tile by ranks with AVX-512 (see corr_rank_avx2.cpp): sixteen photons a
// step, the groups' sums by lane masks. Compiled for AVX-512 by function attributes only
// and run only where the processor has it.
#include "corr_rank.h"

#if defined(TS770_CORR_X86)
// GCC 12's AVX-512 headers start many results from _mm512_undefined_*(), which its flow
// analysis reports as used uninitialised once inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>

#define CORR_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx2,bmi")))

namespace {

// The sum of the sixteen 32-bit lanes.
CORR_AVX512 inline __attribute__((always_inline)) uint32_t LaneSum(__m512i v) {
    const __m256i h =
        _mm256_add_epi32(_mm512_castsi512_si256(v), _mm512_maskz_extracti64x4_epi64(0xF, v, 1));
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(s));
}

// Moves the 16-bit halves of the lane sums to the 32-bit totals.
CORR_AVX512 inline __attribute__((always_inline)) void Flush(__m512i& inA, __m512i& inB,
                                                             CorrRankTotals& t) {
    const __m512i low = _mm512_set1_epi32(0xFFFF);
    t.aLow += LaneSum(_mm512_and_si512(inA, low));
    t.aHigh += LaneSum(_mm512_srli_epi32(inA, 16));
    t.bLow += LaneSum(_mm512_and_si512(inB, low));
    t.bHigh += LaneSum(_mm512_srli_epi32(inB, 16));
    inA = _mm512_setzero_si512();
    inB = _mm512_setzero_si512();
}

// Entries a photon's table lookup reads by permutes instead of a gather (see Lookup).
constexpr uint32_t kPermuteReach = 96;

// The table entries at x, sixteen ascending positions from `first` to `last`. Where the
// photons are dense they lie within a few dozen entries: then three pairs of loads and
// two-register permutes fetch them, which costs much less than a gather of sixteen (the
// entries beyond the tile's filled part that the loads may read are allocated and never
// chosen). Elsewhere the gather.
CORR_AVX512 inline __attribute__((always_inline)) __m512i Lookup(const int32_t* table, __m512i x,
                                                                 uint32_t first, uint32_t last) {
    const uint32_t from = first & ~15u;
    if (last - from >= kPermuteReach || from + kPermuteReach > kCorrRankTableSize)
        return _mm512_i32gather_epi32(x, table, 4);
    const int32_t* p = table + from;
    const __m512i at = _mm512_sub_epi32(x, _mm512_set1_epi32(static_cast<int>(from)));
    // The permutes look at the low five bits of `at`; bits 5 and 6 choose the pair.
    const __m512i low =
        _mm512_permutex2var_epi32(_mm512_loadu_si512(p), at, _mm512_loadu_si512(p + 16));
    const __m512i mid =
        _mm512_permutex2var_epi32(_mm512_loadu_si512(p + 32), at, _mm512_loadu_si512(p + 48));
    const __m512i high =
        _mm512_permutex2var_epi32(_mm512_loadu_si512(p + 64), at, _mm512_loadu_si512(p + 80));
    const __mmask16 fromMid = _mm512_test_epi32_mask(at, _mm512_set1_epi32(32));
    const __mmask16 fromHigh = _mm512_test_epi32_mask(at, _mm512_set1_epi32(64));
    return _mm512_mask_blend_epi32(fromHigh, _mm512_mask_blend_epi32(fromMid, low, mid), high);
}

// The table entries `at` on from `from`, for sixteen photons whose entries lie within
// kCorrRankNearReach: one pair of loads and one two-register permute.
CORR_AVX512 inline __attribute__((always_inline)) __m512i NearLookup(const int32_t* from,
                                                                     __m512i at) {
    return _mm512_permutex2var_epi32(_mm512_loadu_si512(from), at, _mm512_loadu_si512(from + 16));
}

// Adds the table entries r to the sums of the photons in A and of those in B.
CORR_AVX512 inline __attribute__((always_inline)) void Accumulate(__m512i r, __mmask16 ofA,
                                                                  __mmask16 ofB, __m512i& inA,
                                                                  __m512i& inB) {
    inA = _mm512_mask_add_epi32(inA, ofA, inA, r);
    inB = _mm512_mask_add_epi32(inB, ofB, inB, r);
}

// One lag, as the AVX2 version: sums R over the photons from k0 on that lie at most
// `span` after t0 + lag, and returns the first photon beyond (kEnd). The 64-byte values
// stay in registers (the Windows ABI does not align the stack for them).
//
// kDense: most steps' sixteen table entries lie within kCorrRankNearReach of the first
// photon's; then one pair of loads and one two-register permute fetch them. Steps where
// they do not, and the steps of sparser tiles, look them up as Lookup does.
template <bool kDense>
CORR_AVX512 inline __attribute__((always_inline)) uint64_t SumRanks(
    const uint32_t* times, const uint8_t* groupBits, const int32_t* table, uint32_t span,
    uint32_t t0, uint32_t lag, uint64_t k, uint64_t ahead, CorrRankTotals& totals) {
    const uint32_t base = t0 + lag;
    const __m512i offset = _mm512_set1_epi32(static_cast<int>(base));
    const __m512i limit = _mm512_set1_epi32(static_cast<int>(span + 1));
    const __m512i reach = _mm512_set1_epi32(static_cast<int>(kCorrRankNearReach));
    const __m128i bitA = _mm_set1_epi8(1), bitB = _mm_set1_epi8(2);
    // Prefetches of the next lag's stretch: past the ring's end they fetch a line that is
    // not used (a prefetch never faults).
    const uintptr_t aheadTimes = static_cast<uintptr_t>(ahead) * sizeof(uint32_t);
    const uintptr_t aheadBits = static_cast<uintptr_t>(ahead);
    __m512i inA = _mm512_setzero_si512(), inB = _mm512_setzero_si512();
    for (;;) {
        // Steps up to the next flush, and on slots without masking up to the ring's end
        // (its copy of its first slots past the end holds sixteen in a row).
        const uint32_t slot = static_cast<uint32_t>(k) & kCorrRingMask;
        const uint32_t steps =
            std::min<uint32_t>(kCorrRankFlushEvery, (kCorrRingSize - slot + 15) / 16);
        const uint32_t* t = times + slot;
        const uint8_t* g = groupBits + slot;
        for (uint32_t step = 0; step < steps; ++step, t += 16, g += 16) {
            _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(t) + aheadTimes),
                         _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(g) + aheadBits),
                         _MM_HINT_T0);
            // t_k - t0 - lag: from 1 for k0 on, above span from kEnd on.
            const __m512i x = _mm512_sub_epi32(_mm512_loadu_si512(t), offset);
            const __mmask16 inside = _mm512_cmpgt_epi32_mask(limit, x);
            const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g));
            const __mmask16 ofA = _mm_test_epi8_mask(bits, bitA);
            const __mmask16 ofB = _mm_test_epi8_mask(bits, bitB);
            // Entries from the first photon's on (times ascend within the lag).
            const uint32_t first =
                static_cast<uint32_t>(_mm_cvtsi128_si32(_mm512_castsi512_si128(x)));
            const __m512i at =
                _mm512_sub_epi32(x, _mm512_broadcastd_epi32(_mm512_castsi512_si128(x)));
            if (kDense && _mm512_mask_cmplt_epu32_mask(inside, at, reach) == 0xFFFF) {
                Accumulate(NearLookup(table + first, at), ofA, ofB, inA, inB);
                continue;
            }
            if (inside != 0xFFFF) {
                // The last photons of the lag: those before the first one beyond (what
                // follows, up to the end marker and slots not yet written, is not read;
                // without any, neither is the table).
                const unsigned n = _tzcnt_u32(~static_cast<unsigned>(inside));
                const __mmask16 lanes = static_cast<__mmask16>((1u << n) - 1);
                const __m512i r =
                    kDense && n > 0 && _mm512_mask_cmplt_epu32_mask(lanes, at, reach) == lanes
                        ? NearLookup(table + first, at)
                        : _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes, x, table, 4);
                Accumulate(r, ofA & lanes, ofB & lanes, inA, inB);
                Flush(inA, inB, totals);
                return k + 16 * step + n;
            }
            Accumulate(Lookup(table, x, first, t[15] - base), ofA, ofB, inA, inB);
        }
        k += 16 * steps;
        Flush(inA, inB, totals);
    }
}

struct LagSums {
    // Instructions per photon and lag of dense steps (about).
    static constexpr double kCost = 2.1;
    static constexpr int kStep = 16;
    static constexpr uint32_t kReach = kCorrRankNearReach;
    const uint32_t* times;
    const uint8_t* groupBits;
    CORR_AVX512 uint64_t operator()(const int32_t* table, bool dense, uint32_t span, uint32_t t0,
                                    uint32_t lag, uint64_t k, uint64_t ahead,
                                    CorrRankTotals& totals) const {
        return dense ? SumRanks<true>(times, groupBits, table, span, t0, lag, k, ahead, totals)
                     : SumRanks<false>(times, groupBits, table, span, t0, lag, k, ahead, totals);
    }
};

}  // namespace

bool CorrRankAvx512Available() {
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx2") &&
               __builtin_cpu_supports("bmi");
    }();
    return available;
}

CORR_AVX512 void CorrRankTilesAvx512(const uint32_t* times, const uint8_t* groupBits,
                                     const CorrCounts* counts, const CorrRankTileJob* tiles,
                                     int tileCount, const uint32_t* lags, int lagCount,
                                     uint64_t* pointer, uint32_t* histogram) {
    CorrRankTiles(times, groupBits, counts, tiles, tileCount, lags, lagCount, pointer, histogram,
                  LagSums{times, groupBits});
}

#endif
