/*
 * Finds the shortest interval between consecutive events on input channels 0 and 1 in blocks of
 * 32-bit records, carrying the state across blocks in a DeadtimeAnalysis. It also decides which of
 * the dialog's values are shown in red and formats them.
 */
#include "deadtime_analysis.h"

#include <cstdio>

namespace service {
namespace {

constexpr uint32_t kSpecialChannel = 0xF;
constexpr uint32_t kTagMask = 0x0FFFFFFF;

}  // namespace

int AnalyseRecords(DeadtimeAnalysis& state, const uint32_t* records, size_t count,
                   double* shortest0, double* shortest1) {
    // With no records the state is reset and the outputs are left as they are.
    if (records == nullptr) {
        state = DeadtimeAnalysis();
        return 0;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint32_t record = records[i];
        const uint32_t channel = record >> 28;
        if (channel == kSpecialChannel) {
            // A special record whose low nibble is 0 is a tag overflow, so it advances the time
            // base of every later event.
            if ((record & 0xF) == 0) state.overflowSum += kDeadtimeOverflowStep;
            continue;
        }
        if (channel > 1) {
            ++state.foreignChannelErrors;
            return -1;
        }
        // Tag 1000 with no overflow gives 1000 × 0.004 = 4.0 ns.
        const double t =
            static_cast<double>((record & kTagMask) + state.overflowSum) * kDeadtimeTagNs;
        double& last = state.lastTime[channel];
        // A last time of 0 means that the channel has had no event yet, so its first event only
        // sets the reference.
        if (last != 0) {
            const double d = t - last;
            if (d < 0) {
                ++state.intervalErrors;
                return -1;
            }
            if (d < state.shortest[channel]) state.shortest[channel] = d;
        }
        last = t;
    }
    if (shortest0 != nullptr) *shortest0 = state.shortest[0];
    if (shortest1 != nullptr) *shortest1 = state.shortest[1];
    return 0;
}

bool RateShownRed(int rate) {
    return rate < 200000;
}

bool IntervalShownRed(double intervalNs) {
    // 79.0 and 94.0 themselves are still shown normally.
    return intervalNs < 79.0 || intervalNs > 94.0;
}

std::string FormatDeadtimeInterval(double intervalNs) {
    char text[64];
    std::snprintf(text, sizeof text, "%4.1lf", intervalNs);
    return text;
}

std::string FormatDeadtimeRate(int rate) {
    char text[64];
    // 250000 is formatted as "2.50e+05".
    std::snprintf(text, sizeof text, "%3.2e", static_cast<double>(rate));
    return text;
}

}  // namespace service
