#pragma once
// What one click of each spin control of the control panel does to its value. Every
// step tells whether it hit a limit, which the panel answers with a beep. A delta of
// 0 (which no spin sends) leaves every value as it is.

#include <cstdint>

#include "channel_settings.h"

template <typename T>
struct SpinStep {
    T value;
    bool beep;
};

// The decade ladder: 1 -> 2 -> ... -> 9 -> 10 -> 20 upwards, 1 -> 0.9 -> 0.8 downwards.
// The decade of the value is taken in single precision (singleDecade) or in double
// precision; the multiples are summed in single precision. v must be positive.
float DecadeLadder(float v, int delta, bool singleDecade);

// Trigger output period, µs: 0 counts as 0.1; limits 0.1 and 1,600,000.
SpinStep<float> StepTriggerPeriod(float periodUs, int delta);
// Acquisition time, s: limits 0.001 and 360,000.
SpinStep<float> StepAcquisitionTime(float seconds, int delta);
// Stop count: 0 counts as 1; limits 1 and 4,294,967,295.
SpinStep<uint32_t> StepStopCount(uint32_t count, int delta);
// Binning code + delta within 0 .. steps - 1.
SpinStep<int> StepBinning(int code, int delta, int binningSteps);
// Histogram offset, ns: a result outside 0..99,999 keeps the offset (and beeps).
SpinStep<int> StepHistogramOffset(int offsetNs, int delta);
// Memory block: rounded down to a multiple of the channel count, then moved by
// channels x delta, within 0..511.
SpinStep<int> StepBlock(int block, int delta, int channels);
// value + delta within lo..hi (levels, zero cross, edge, dead time).
SpinStep<int> StepWithin(int value, int delta, int lo, int hi);
SpinStep<int> StepWithin(int value, int delta, IntRange range);
// Channel offset, ps: moved in steps of delta until it is a multiple of the base
// resolution in whole ps (at least 1), then limited to -99,999..99,999.
SpinStep<int> StepChannelOffset(int offsetPs, int delta, double baseResolutionPs);

// The memory block a panel value stands for: rounded down to a multiple of the
// number of input channels (1 when not positive).
int RoundBlockToChannels(int block, int channels);
