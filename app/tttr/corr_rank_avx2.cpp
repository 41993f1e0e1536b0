// Counting a dense tile by ranks (AVX2, chosen at run time like the walks).
//
// For one lag L the walks sum, over the tile's start photons s, the running counts at
// p(s), the first photon more than L after s. Let k0 = p(first start) and kEnd = p(last
// start). A photon k in [k0, kEnd) lies before p(s) exactly when t_k - L >= t_s, so
//   sum over starts s of X of c_Y(p(s)) = m_X * c_Y(kEnd) - sum over k of Y in [k0, kEnd)
//                                          of R_X(t_k - L),
// where m_X is the number of start photons of X and R_X(x) the number of them earlier
// than x. R_X is one table per tile over the tile's time span, shared by all lags, and
// the photons of [k0, kEnd) are read eight at a time in ring order. Where the start
// photons are dense that is a few instructions per photon and lag instead of a pointer
// step per start photon and lag.
#include "corr_rank.h"

#if defined(TS770_CORR_X86)
#include <immintrin.h>

#include <algorithm>

#define CORR_AVX2 __attribute__((target("avx2,bmi")))

namespace {

// Lanes below n set, for the last group of eight photons of a lag.
alignas(32) constexpr int32_t kPrefixMasks[9][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},        {-1, 0, 0, 0, 0, 0, 0, 0},
    {-1, -1, 0, 0, 0, 0, 0, 0},      {-1, -1, -1, 0, 0, 0, 0, 0},
    {-1, -1, -1, -1, 0, 0, 0, 0},    {-1, -1, -1, -1, -1, 0, 0, 0},
    {-1, -1, -1, -1, -1, -1, 0, 0},  {-1, -1, -1, -1, -1, -1, -1, 0},
    {-1, -1, -1, -1, -1, -1, -1, -1}};

// The sum of the eight 32-bit lanes.
CORR_AVX2 inline __attribute__((always_inline)) uint32_t LaneSum(__m256i v) {
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(s));
}

// Only scalars leave the loop, so no 32-byte value is ever kept on the stack (the Windows
// ABI does not align the stack for it).
CORR_AVX2 inline __attribute__((always_inline)) void Flush(__m256i& inA, __m256i& inB,
                                                           CorrRankTotals& t) {
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    t.aLow += LaneSum(_mm256_and_si256(inA, low));
    t.aHigh += LaneSum(_mm256_srli_epi32(inA, 16));
    t.bLow += LaneSum(_mm256_and_si256(inB, low));
    t.bHigh += LaneSum(_mm256_srli_epi32(inB, 16));
    inA = _mm256_setzero_si256();
    inB = _mm256_setzero_si256();
}

// Adds the table entries r to the sums of the photons in A and of those in B.
CORR_AVX2 inline __attribute__((always_inline)) void Accumulate(__m256i r, __m256i bits,
                                                                __m256i& inA, __m256i& inB) {
    // The entries are positive: times the sign of a group's bit (0 or 1) they are added
    // for the photons of the group and nothing for the others.
    const __m256i ofA = _mm256_and_si256(bits, _mm256_set1_epi32(1));
    const __m256i ofB = _mm256_srli_epi32(bits, 1);
    inA = _mm256_add_epi32(inA, _mm256_sign_epi32(r, ofA));
    inB = _mm256_add_epi32(inB, _mm256_sign_epi32(r, ofB));
}

// The table entries `at` on from `from`, for eight photons whose entries lie within eight.
CORR_AVX2 inline __attribute__((always_inline)) __m256i NearLookup(const int32_t* from,
                                                                   __m256i at) {
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)),
                                       at);
}

// One lag: sums R over the photons from k0 on that lie at most `span` after
// t0 + lag, and returns the first photon beyond (kEnd).
//
// kDense: most steps' eight table entries lie within eight of the first photon's; then
// one load and one permute fetch them instead of a gather.
template <bool kDense>
CORR_AVX2 inline __attribute__((always_inline)) uint64_t SumRanks(
    const uint32_t* times, const uint8_t* groupBits, const int32_t* table, uint32_t span,
    uint32_t t0, uint32_t lag, uint64_t k, uint64_t ahead, CorrRankTotals& totals) {
    const __m256i offset = _mm256_set1_epi32(static_cast<int>(t0 + lag));
    const __m256i limit = _mm256_set1_epi32(static_cast<int>(span + 1));
    const __m256i reach = _mm256_set1_epi32(8);
    // Prefetches of the next lag's stretch: past the ring's end they fetch a line that is
    // not used (a prefetch never faults).
    const uintptr_t aheadTimes = static_cast<uintptr_t>(ahead) * sizeof(uint32_t);
    const uintptr_t aheadBits = static_cast<uintptr_t>(ahead);
    __m256i inA = _mm256_setzero_si256(), inB = _mm256_setzero_si256();
    for (;;) {
        // Steps up to the next flush, and on slots without masking up to the ring's end
        // (its copy of its first slots past the end holds eight in a row).
        const uint32_t slot = static_cast<uint32_t>(k) & kCorrRingMask;
        const uint32_t steps =
            std::min<uint32_t>(kCorrRankFlushEvery, (kCorrRingSize - slot + 7) / 8);
        const uint32_t* t = times + slot;
        const uint8_t* g = groupBits + slot;
        for (uint32_t step = 0; step < steps; ++step, t += 8, g += 8) {
            _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(t) + aheadTimes),
                         _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(g) + aheadBits),
                         _MM_HINT_T0);
            // t_k - t0 - lag: from 1 for k0 on, above span from kEnd on (below 2^31 up to
            // the newest photon, beyond every lag).
            const __m256i x =
                _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(t)), offset);
            const __m256i within = _mm256_cmpgt_epi32(limit, x);
            const unsigned inside =
                static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(within)));
            const __m256i bits =
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(g)));
            // Entries from the first photon's on (times ascend within the lag, so `at` is
            // not negative in the photons within).
            const uint32_t first = static_cast<uint32_t>(_mm256_cvtsi256_si32(x));
            const __m256i at =
                _mm256_sub_epi32(x, _mm256_broadcastd_epi32(_mm256_castsi256_si128(x)));
            const __m256i near = _mm256_and_si256(within, _mm256_cmpgt_epi32(reach, at));
            if (kDense && _mm256_movemask_ps(_mm256_castsi256_ps(near)) == 0xFF) {
                Accumulate(NearLookup(table + first, at), bits, inA, inB);
                continue;
            }
            if (inside != 0xFF) {
                // The last photons of the lag. Times ascend, so the photons within are the
                // first ones; what follows the first one beyond (up to the end marker and
                // slots not yet written) is not read; without any, neither is the table.
                const unsigned n = _tzcnt_u32(~inside);
                const unsigned lanes = (1u << n) - 1;
                const __m256i mask =
                    _mm256_load_si256(reinterpret_cast<const __m256i*>(kPrefixMasks[n]));
                const unsigned nearLanes =
                    static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(near)));
                const __m256i r =
                    kDense && n > 0 && (nearLanes & lanes) == lanes
                        ? NearLookup(table + first, at)
                        : _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), table, x, mask, 4);
                Accumulate(r, _mm256_and_si256(bits, mask), inA, inB);
                Flush(inA, inB, totals);
                return k + 8 * step + n;
            }
            // The next step does not wait for this one's compare: its position is known.
            Accumulate(_mm256_i32gather_epi32(table, x, 4), bits, inA, inB);
        }
        k += 8 * steps;
        Flush(inA, inB, totals);
    }
}

// One call per lag (a lambda would not be compiled for AVX2).
struct LagSums {
    // Instructions per photon and lag of dense steps (about).
    static constexpr double kCost = 3.75;
    static constexpr int kStep = 8;
    static constexpr uint32_t kReach = 8;
    const uint32_t* times;
    const uint8_t* groupBits;
    CORR_AVX2 uint64_t operator()(const int32_t* table, bool dense, uint32_t span, uint32_t t0,
                                  uint32_t lag, uint64_t k, uint64_t ahead,
                                  CorrRankTotals& totals) const {
        return dense ? SumRanks<true>(times, groupBits, table, span, t0, lag, k, ahead, totals)
                     : SumRanks<false>(times, groupBits, table, span, t0, lag, k, ahead, totals);
    }
};

}  // namespace

CORR_AVX2 void CorrRankTilesAvx2(const uint32_t* times, const uint8_t* groupBits,
                                 const CorrCounts* counts, const CorrRankTileJob* tiles,
                                 int tileCount, const uint32_t* lags, int lagCount,
                                 uint64_t* pointer, uint32_t* histogram) {
    CorrRankTiles(times, groupBits, counts, tiles, tileCount, lags, lagCount, pointer, histogram,
                  LagSums{times, groupBits});
}

#endif
