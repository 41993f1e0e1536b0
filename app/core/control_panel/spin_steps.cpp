/*
 * Computes the next value of each spin control. DecadeLadder does the decade stepping for the
 * float and count spins, and Ladder and the count step clamp its result to the control's limits,
 * setting beep on a clamp. The integer steps add in 64 bits before clamping, so extreme values
 * saturate instead of overflowing. Only the sign of delta counts for the ladder steps; its size
 * counts for the integer steps.
 */
#include "spin_steps.h"

#include <cmath>
#include <cstdint>

#include "model_records.h"

namespace {

// This tolerance lets a float that is a rounded multiple of the decade count as that multiple.
constexpr float kEps = 1.1920929e-7f;  // 2^-23
// Enough multiples to cross any decade, whatever the rounding of the decade.
constexpr int kMaxMultiples = 200;

// The largest power of ten not above v; 0.35 gives 0.1.
template <typename Float>
Float DecadeOf(Float v) {
    return static_cast<Float>(std::pow(Float(10), std::floor(std::log10(v))));
}

}  // namespace

// Upwards, multiples of the decade are summed until they pass v: 3 gives 4, 9 gives 10, 10 gives
// 20. When the computed decade came out one too low (v + eps reaches 10d), the step is 10d.
// Downwards, a power of ten drops to the decade below, and multiples are summed up to v minus one
// step: 3 gives 2, 1 gives 0.9, 0.1 gives 0.09.
float DecadeLadder(float v, int delta, bool singleDecade) {
    if (!(v > 0) || !std::isfinite(v)) return v;
    float d = singleDecade ? DecadeOf<float>(v) : static_cast<float>(DecadeOf<double>(v));
    if (delta > 0) {
        const float step = v + kEps >= 10 * d ? 10 * d : d;
        float next = step;
        for (int k = 0; k < kMaxMultiples && !(next > v + kEps); ++k) next += step;
        return next;
    }
    if (d >= v - kEps) d /= 10;  // v is a power of ten: the decade below
    const float floorValue = v - d - kEps;
    float next = 0;
    for (int k = 0; k < kMaxMultiples && next < floorValue; ++k) next += d;
    return next;
}

namespace {
SpinStep<float> Ladder(float v, int delta, bool singleDecade, float lo, float hi) {
    if (delta == 0) return {v, false};
    const float next = DecadeLadder(v, delta, singleDecade);
    if (next > hi) return {hi, true};
    if (next < lo) return {lo, true};
    return {next, false};
}
}  // namespace

SpinStep<float> StepTriggerPeriod(float periodUs, int delta) {
    // A zero, negative or NaN period starts from the lower limit.
    if (!(periodUs > 0)) periodUs = 0.1f;
    return Ladder(periodUs, delta, true, 0.1f, 1600000.0f);
}

SpinStep<float> StepAcquisitionTime(float seconds, int delta) {
    if (!(seconds > 0)) seconds = 0.001f;
    return Ladder(seconds, delta, false, 0.001f, 360000.0f);
}

SpinStep<uint32_t> StepStopCount(uint32_t count, int delta) {
    if (delta == 0) return {count, false};
    if (count == 0) count = 1;
    const double next = DecadeLadder(static_cast<float>(count), delta, false);
    // A result at or above 2^32 saturates to the largest count and beeps; for example,
    // 4,000,000,000 steps up to 5e9 and is clamped.
    if (next >= 4294967296.0) return {UINT32_MAX, true};
    if (next < 1.0) return {1, true};
    return {static_cast<uint32_t>(next), false};
}

SpinStep<int> StepWithin(int value, int delta, int lo, int hi) {
    // The 64-bit sum lets INT_MAX + 1 clamp to hi instead of overflowing.
    const int64_t next = int64_t{value} + delta;
    if (next > hi) return {hi, true};
    if (next < lo) return {lo, true};
    return {static_cast<int>(next), false};
}

SpinStep<int> StepWithin(int value, int delta, IntRange range) {
    return StepWithin(value, delta, range.lo, range.hi);
}

SpinStep<int> StepBinning(int code, int delta, int binningSteps) {
    return StepWithin(code, delta, 0, binningSteps > 1 ? binningSteps - 1 : 0);
}

SpinStep<int> StepHistogramOffset(int offsetNs, int delta) {
    const int64_t next = int64_t{offsetNs} + delta;
    // Unlike the other steps, this one does not clamp: an out-of-range result keeps the old
    // offset.
    if (next < kHistogramOffsetRange.lo || next > kHistogramOffsetRange.hi) return {offsetNs, true};
    return {static_cast<int>(next), false};
}

int RoundBlockToChannels(int block, int channels) {
    if (channels <= 0) channels = 1;
    if (block < 0) return 0;
    // For example, block 5 with 2 channels gives 4.
    return block - block % channels;
}

SpinStep<int> StepBlock(int block, int delta, int channels) {
    if (channels <= 0) channels = 1;
    const int64_t next = int64_t{RoundBlockToChannels(block, channels)} + int64_t{channels} * delta;
    if (next > kCurveBlockRange.hi) return {kCurveBlockRange.hi, true};
    if (next < kCurveBlockRange.lo) return {kCurveBlockRange.lo, true};
    return {static_cast<int>(next), false};
}

SpinStep<int> StepChannelOffset(int offsetPs, int delta, double baseResolutionPs) {
    if (delta == 0) return {offsetPs, false};
    // The step unit is the whole-ps part of the base resolution, kept within 1..1e6.
    int64_t r = std::isfinite(baseResolutionPs) && baseResolutionPs >= 1
                    ? static_cast<int64_t>(baseResolutionPs < 1e6 ? baseResolutionPs : 1e6)
                    : 1;
    const int64_t first = int64_t{offsetPs} + delta;
    int64_t next = first;
    // Steps of delta reach a multiple of r within r steps when they can reach one at all.
    for (int64_t k = 0; k < r && next % r != 0; ++k) next += delta;
    if (next % r != 0) {  // delta and r share a factor the offset lacks: the next multiple
        // This is a floor to a multiple of r that also holds for negatives: first -3 with r 4
        // gives below -4. Example: offset 1, delta 2, r 4 never reaches a multiple by stepping;
        // first is 3, below is 0, so the result is 4.
        const int64_t below = first - ((first % r) + r) % r;
        next = delta > 0 ? below + r : below;
    }
    bool beep = false;
    if (next > kChannelOffsetRange.hi) {
        next = kChannelOffsetRange.hi;
        beep = true;
    } else if (next < kChannelOffsetRange.lo) {
        next = kChannelOffsetRange.lo;
        beep = true;
    }
    return {static_cast<int>(next), beep};
}
