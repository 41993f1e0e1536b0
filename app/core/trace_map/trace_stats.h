#pragma once
// The read-outs of one display trace in the trace map: resolution, total count, maximum
// count, time of the maximum and width at half maximum of a block's curve.

#include <cstdint>
#include <string>

struct TraceStatTexts {
    std::string resolution;  // ps
    std::string total;
    std::string maximum;
    std::string timeOfMax;  // ns
    std::string width;      // ns
};

// Bins a curve may have: the size of every count buffer.
constexpr int kTraceStatMaxBins = 65536;

// The texts of a valid block. counts may be null (the block has no count buffer): it
// counts as empty. numberOfBins is bounded by kTraceStatMaxBins, so the counts are never
// read past the buffer. resolutionPs is the curve's bin width; currentResolutionPs the
// bin width of the current binning, which chooses the format of the two times.
TraceStatTexts ComputeTraceStats(const uint32_t* counts, int numberOfBins, double resolutionPs,
                                 double currentResolutionPs);
