// What the correlator dialog hands the correlator when a run starts, and the checks that
// refuse a start.
#pragma once

namespace ts770 {

enum class CorrMode { T2, T3, Other };

struct CorrRunParams {
    int format = 0;            // 4 for T2 records, 3 for T3 records
    double subsampling = 1.0;  // whole number of units per correlator step
    double unit = 0.0;         // seconds per record time unit
};

enum class CorrPrepareResult {
    Ready,
    NoChannels,  // both routing masks are 0
    BadSync,     // T3 with a sync outside 1..100 MHz
    Refused,     // another mode, or no usable base resolution: refused without a message
};

// The parameters of a run in mode with the instrument's base resolution (ps, T2) or sync
// rate (Hz, T3).
CorrPrepareResult PrepareCorrRun(int maskA, int maskB, CorrMode mode, double baseResolutionPs,
                                 double syncRateHz, CorrRunParams* params);

// The message to show for a refused start, or nullptr when none is shown.
const char* CorrPrepareMessage(CorrPrepareResult result);

// T2 subsampling: correlator steps of about 25 ns in units of unit seconds, a whole
// number of at least 1; a ratio within 1e-9 of a whole number is taken as that number.
double CorrT2Subsampling(double unit);

// The routing mask limited to the instrument's input channels.
int CorrMaskForChannels(int mask, int inputChannels);

// Whether the display is due at tick (ticks every 500 ms) after lastTick.
bool CorrUpdateDue(int tick, int lastTick, float updateTimeSeconds);

}  // namespace ts770
