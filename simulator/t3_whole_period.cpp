#include "t3_whole_period.h"

#include <algorithm>
#include <cmath>

#include "event_key.h"

#if defined(__SSE2__) && defined(__x86_64__)
#define TS770_SIM_SSE2 1
#include <emmintrin.h>
#endif

namespace sim {

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr unsigned kExactBits = 53;     // sync times i * P exact in a double
constexpr double kMaxStep = 1048576.0;  // 2^20: the 64-bit division is exact to 2^44
constexpr unsigned kRelativeBits = 31;  // times within a block, from its first sync
constexpr uint32_t kNsyncMask = 0x3FF;
constexpr uint64_t kDtimeMax = 0x7FFF;

// One photon: its record at *w, kept when its dtime is in range.
inline uint32_t* EncodeOne(const WholeSyncDivider& d, uint64_t t, unsigned input, unsigned binning,
                           uint32_t* w) {
    const uint64_t index = static_cast<uint64_t>((static_cast<Wide>(t) * d.magic) >> 64);
    const uint64_t dtime = (t - index * d.step) >> binning;
    *w = input << 25 | static_cast<uint32_t>(dtime) << 10 |
         static_cast<uint32_t>(index & kNsyncMask);
    return w + (dtime <= kDtimeMax ? 1 : 0);
}

#if defined(TS770_SIM_SSE2)

constexpr size_t kBlock = 16;

// What stays the same from block to block, in registers.
struct BlockConstants {
    __m128i magic, step, shift, bin, codeMask, one, notInput, notDtime, nsync;
    BlockConstants(const WholeSyncDivider& d, unsigned binning)
        : magic(_mm_set1_epi64x(static_cast<long long>(d.magic32))),
          step(_mm_set1_epi64x(static_cast<long long>(d.step))),
          shift(_mm_cvtsi32_si128(static_cast<int>(d.shift32))),
          bin(_mm_cvtsi32_si128(static_cast<int>(binning))),
          codeMask(_mm_set1_epi64x(static_cast<long long>(event_key::kCodeMask))),
          one(_mm_set1_epi64x(event_key::kInput0)),
          notInput(_mm_set1_epi64x(~1ll)),  // an input other than 0 or 1
          notDtime(_mm_set1_epi64x(~static_cast<long long>(kDtimeMax))),
          nsync(_mm_set1_epi64x(kNsyncMask)) {}
};

// Two photons' records (in the low words of the lanes) from their keys, with times
// `rel` after sync `index` of the block; `bad` collects inputs other than 0 and 1 and
// dtimes out of range, `inputs` the inputs.
inline __m128i EncodePair(const BlockConstants& c, const uint64_t* keys, __m128i base,
                          __m128i index, __m128i& bad, __m128i& inputs) {
    const __m128i key = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys));
    const __m128i rel = _mm_sub_epi64(_mm_srli_epi64(key, event_key::kBits), base);
    const __m128i q = _mm_srl_epi64(_mm_mul_epu32(rel, c.magic), c.shift);
    const __m128i dtime = _mm_srl_epi64(_mm_sub_epi64(rel, _mm_mul_epu32(q, c.step)), c.bin);
    const __m128i input = _mm_sub_epi64(_mm_and_si128(key, c.codeMask), c.one);
    bad = _mm_or_si128(
        bad, _mm_or_si128(_mm_and_si128(input, c.notInput), _mm_and_si128(dtime, c.notDtime)));
    inputs = _mm_add_epi64(inputs, input);
    const __m128i nsync = _mm_and_si128(_mm_add_epi64(q, index), c.nsync);
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi64(input, 25), _mm_slli_epi64(dtime, 10)), nsync);
}

// Blocks of kBlock photons from keys[i] on, while each block's last event (the latest)
// lies before `slow` and within 2^31 units of the first one's sync, and every event is a
// photon with its dtime in range. The records are written as they are made: a block
// that fails is written again one at a time from the same place.
inline void EncodeBlocks(const WholeSyncDivider& d, const uint64_t* keys, size_t& i, size_t count,
                         uint64_t slow, unsigned binning, uint32_t*& w, uint64_t& second) {
    const BlockConstants c(d, binning);
    __m128i inputs = _mm_setzero_si128();
    for (; i + kBlock <= count; i += kBlock, w += kBlock) {
        const uint64_t first = event_key::Time(keys[i]);
        const uint64_t last = event_key::Time(keys[i + kBlock - 1]);
        const uint64_t baseIndex =
            static_cast<uint64_t>((static_cast<Wide>(first) * d.magic) >> 64);
        const uint64_t base = baseIndex * d.step;
        if (last >= slow || last - base >= (uint64_t{1} << kRelativeBits)) break;
        const __m128i baseV = _mm_set1_epi64x(static_cast<long long>(base));
        const __m128i indexV = _mm_set1_epi64x(static_cast<long long>(baseIndex));
        __m128i bad = _mm_setzero_si128();
        __m128i blockInputs = _mm_setzero_si128();
        for (size_t j = 0; j < kBlock; j += 4) {
            const __m128i a = EncodePair(c, keys + i + j, baseV, indexV, bad, blockInputs);
            const __m128i b = EncodePair(c, keys + i + j + 2, baseV, indexV, bad, blockInputs);
            const __m128 packed =
                _mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w + j), _mm_castps_si128(packed));
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(bad, _mm_setzero_si128())) != 0xFFFF) break;
        inputs = _mm_add_epi64(inputs, blockInputs);
    }
    second += static_cast<uint64_t>(_mm_cvtsi128_si64(inputs)) +
              static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(inputs, inputs)));
}

#endif

}  // namespace

WholeSyncDivider WholeSyncDivider::For(double periodUnits) {
    WholeSyncDivider d;
    if (!(periodUnits >= 2 && periodUnits <= kMaxStep && periodUnits == std::floor(periodUnits)))
        return d;
    d.step = static_cast<uint64_t>(periodUnits);
    unsigned l = 0;  // ceil(log2 P)
    while ((uint64_t{1} << l) < d.step) ++l;
    // m = ceil(2^(n + l) / P) divides every t < 2^n exactly: n = 64 - l, and n = 31
    // for the times within a block (the product then stays below 2^63).
    d.magic = static_cast<uint64_t>(((Wide{1} << 64) + d.step - 1) / d.step);
    d.below = uint64_t{1} << std::min(kExactBits, 64 - l);
    d.shift32 = kRelativeBits + l;
    d.magic32 = ((uint64_t{1} << d.shift32) + d.step - 1) / d.step;
    return d;
}

PhotonRun WholePeriodPhotons(const WholeSyncDivider& d, const uint64_t* keys, size_t i,
                             size_t count, uint64_t slow, unsigned binning, uint32_t* w) {
    uint64_t second = 0;
    for (;;) {
#if defined(TS770_SIM_SSE2)
        EncodeBlocks(d, keys, i, count, slow, binning, w, second);
        const size_t stop = std::min(count, i + kBlock);  // then a block one at a time
#else
        const size_t stop = count;
#endif
        for (; i < stop; ++i) {
            const uint64_t key = keys[i];
            const uint64_t t = event_key::Time(key);
            const unsigned input = event_key::Code(key) - event_key::kInput0;
            if (__builtin_expect((t >= slow) | (input > 1u), 0)) return {i, w, second};
            second += input;
            w = EncodeOne(d, t, input, binning, w);
        }
        if (i == count) return {i, w, second};
    }
}

}  // namespace sim
