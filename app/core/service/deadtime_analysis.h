#pragma once
// The dead-time service test: the shortest interval between consecutive events of
// input channels 0 and 1 in a block of records, and the colours the dialog shows.
//
// The records here have a layout of their own: bits 28-31 the channel (0xF special),
// bits 0-27 a time tag in units of 0.004 ns.

#include <cstddef>
#include <cstdint>
#include <string>

namespace service {

constexpr double kNoIntervalYet = 9999.9;  // ns
constexpr uint64_t kDeadtimeOverflowStep = 210698240;
constexpr double kDeadtimeTagNs = 0.004;

struct DeadtimeAnalysis {
    int foreignChannelErrors = 0;
    int intervalErrors = 0;
    uint64_t overflowSum = 0;
    double lastTime[2] = {0, 0};
    double shortest[2] = {kNoIntervalYet, kNoIntervalYet};
};

// Analyses `count` records on top of `state`; with no records it starts afresh. 0 with
// the two shortest intervals (ns) written; -1 on a record of channels 2 to 14 or an
// interval that goes backwards, which ends the analysis and leaves the outputs alone.
int AnalyseRecords(DeadtimeAnalysis& state, const uint32_t* records, size_t count,
                   double* shortest0, double* shortest1);

// Red texts: a rate below 200,000 per second; an interval outside 79 to 94 ns.
bool RateShownRed(int rate);
bool IntervalShownRed(double intervalNs);

std::string FormatDeadtimeInterval(double intervalNs);  // "%4.1lf"
std::string FormatDeadtimeRate(int rate);               // "%3.2e"

}  // namespace service
