#pragma once
// The settings of one input channel (and of the sync input), in the one shape that the
// profile, the model and the control panel all hold, with the ranges the program
// accepts for them. The settings table loads the profile within these ranges and
// the control panel checks and steps its fields within the same ones.

#include "ts770lib.h"

// A closed range of accepted values.
struct IntRange {
    int lo;
    int hi;
};

// Per-channel trigger settings of an input (and of the sync input).
struct InputChannelSettings {
    int trigMode;      // TRGMODE_ETR 0 edge trigger, TRGMODE_CFD 1 constant fraction
    int cfdLevel;      // mV
    int cfdZeroCross;  // mV
    int trigLevel;     // edge trigger level, mV
    int trigEdge;      // EDGE_RISING 1, EDGE_FALLING 0
    int offset;        // channel offset, ps
    int deadTime;      // ns; 0 = extended dead time off
};

constexpr IntRange kTrigModeRange{0, 1};
constexpr IntRange kTrigEdgeRange{0, 1};
constexpr IntRange kTrigLevelRange{-1500, 1500};        // mV
constexpr IntRange kCfdZeroCrossRange{-100, 0};         // mV
constexpr IntRange kCfdLevelRange{-1500, 0};            // mV
constexpr IntRange kChannelOffsetRange{-99999, 99999};  // ps
constexpr IntRange kDeadTimeRange{0, 160};              // ns

// What a channel holds before a profile gave it anything: the edge trigger on the
// falling edge, the CFD values ready for a switch to it, no extended dead time.
constexpr InputChannelSettings ChannelDefaults(int offsetPs) {
    InputChannelSettings s{};
    s.trigMode = TRGMODE_ETR;
    s.cfdLevel = -50;
    s.cfdZeroCross = -20;
    s.trigLevel = -50;
    s.trigEdge = EDGE_FALLING;
    s.offset = offsetPs;
    s.deadTime = 0;
    return s;
}
// The sync input starts 10 ns earlier than the inputs.
constexpr InputChannelSettings kSyncChannelDefaults = ChannelDefaults(-10000);
constexpr InputChannelSettings kInputChannelDefaults = ChannelDefaults(0);

// The histogram offset of the control panel and its profile key, ns.
constexpr IntRange kHistogramOffsetRange{0, 99999};
