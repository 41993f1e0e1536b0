/*
 * Checks a correlator start and derives its parameters. T2 runs take the base resolution as the
 * unit, with a subsampling to steps of about 25 ns. T3 runs take the sync period as the unit with
 * no subsampling. It also maps refusals to messages, limits masks to the channel count, and
 * decides display updates from 500 ms ticks.
 */
#include "corr_run_params.h"

#include <cmath>

namespace ts770 {

double CorrT2Subsampling(double unit) {
    const double ratio = 25e-9 / unit;
    // Units of 25 ns or longer, and non-finite ratios, give 1. A unit of 4 ps gives 6250, and 1e-8
    // s gives a ratio of 2.5, floored to 2.
    if (!std::isfinite(ratio) || ratio < 1.0) return 1.0;
    const double nearest = std::round(ratio);
    return std::fabs(ratio - nearest) <= 1e-9 ? nearest : std::floor(ratio);
}

CorrPrepareResult PrepareCorrRun(int maskA, int maskB, CorrMode mode, double baseResolutionPs,
                                 double syncRateHz, CorrRunParams* params) {
    if (maskA == 0 && maskB == 0) return CorrPrepareResult::NoChannels;
    if (mode == CorrMode::T2) {
        const double unit = baseResolutionPs * 1e-12;
        if (!(unit > 0.0) || !std::isfinite(unit)) return CorrPrepareResult::Refused;
        *params = CorrRunParams{4, CorrT2Subsampling(unit), unit};
        return CorrPrepareResult::Ready;
    }
    if (mode == CorrMode::T3) {
        const double unit = 1.0 / syncRateHz;
        // Periods of 10 ns to 1.01 us pass, which allows rates down to about 0.99 MHz. A zero rate
        // gives an infinite period and a NaN rate fails the negated test; both report BadSync.
        if (!(unit >= 1e-8 && unit <= 1.01e-6)) return CorrPrepareResult::BadSync;
        *params = CorrRunParams{3, 1.0, unit};
        return CorrPrepareResult::Ready;
    }
    return CorrPrepareResult::Refused;
}

const char* CorrPrepareMessage(CorrPrepareResult result) {
    switch (result) {
        case CorrPrepareResult::NoChannels:
            return "Corr(Ax,Bx) is incomplete.\nYou must tick at least one channel.";
        case CorrPrepareResult::BadSync:
            return "Inappropriate sync signal. Must be in range 1..100 MHz";
        default:
            return nullptr;
    }
}

int CorrMaskForChannels(int mask, int inputChannels) {
    if (inputChannels <= 0) return 0;
    if (inputChannels >= 16) return mask & 0xFFFF;
    // For 4 channels the mask is ANDed with 0xF.
    return mask & ((1 << inputChannels) - 1);
}

bool CorrUpdateDue(int tick, int lastTick, float updateTimeSeconds) {
    // Ticks are converted to milliseconds, so with an update time of 1 s the display is due two
    // ticks on. The long long difference keeps a large gap from overflowing.
    return (static_cast<long long>(tick) - lastTick) * 500.0 >= updateTimeSeconds * 1000.0;
}

}  // namespace ts770
