/*
 * Produces the five read-outs of one curve. The bin count is clamped, then the counts are summed
 * and FindPeak locates the first maximum and its contiguous run at half maximum. The peak time and
 * width are bin counts times the bin width in ns, worked in float. The current resolution chooses
 * fixed-point or shortened-exponent text for them.
 */
#include "trace_stats.h"

#include <algorithm>
#include <cstdio>

#include "shorten_exponent.h"

namespace {

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

struct Peak {
    uint32_t maximum = 0;
    int index = 0;
    int width = 0;  // bins at or above half maximum around the peak, peak included
};

// For counts {0,4,10,6,2}, the maximum is 10 at bin 2 and half is 5. Bin 1 (4) stops the left
// side, bin 3 (6) counts and bin 4 (2) stops the right side, giving a width of 2.
Peak FindPeak(const uint32_t* counts, int n) {
    Peak peak;
    for (int i = 0; i < n; ++i) {
        if (counts[i] > peak.maximum) {  // a later equal count keeps the first
            peak.maximum = counts[i];
            peak.index = i;
        }
    }
    // An all-zero curve gives maximum, index and width of 0.
    if (peak.maximum == 0) return Peak{};
    const double half = peak.maximum * 0.5;
    peak.width = 1;
    // Bin 0 is never part of the width.
    for (int i = peak.index - 1; i >= 1 && half <= counts[i]; --i) ++peak.width;
    for (int i = peak.index + 1; i < n && half <= counts[i]; ++i) ++peak.width;
    return peak;
}

}  // namespace

TraceStatTexts ComputeTraceStats(const uint32_t* counts, int numberOfBins, double resolutionPs,
                                 double currentResolutionPs) {
    // Null counts or a negative bin count give n = 0. The total is then 0 and the peak stays
    // empty.
    const int n = counts ? std::min(std::max(numberOfBins, 0), kTraceStatMaxBins) : 0;
    const float nsPerBin = static_cast<float>(resolutionPs / 1000);
    double total = 0;
    for (int i = 0; i < n; ++i) total += counts[i];
    const Peak peak = n >= 1 ? FindPeak(counts, n) : Peak{};

    TraceStatTexts texts;
    // The ps value goes through float, so it prints as float-rounded, for example 25 ps gives
    // "25".
    texts.resolution = Format("%1.0f", double{nsPerBin} * 1000);
    texts.total = FormatShortExponent(total);
    char maximum[32];
    std::snprintf(maximum, sizeof maximum, "%10u", peak.maximum);
    texts.maximum = maximum;
    const double time = double{static_cast<float>(peak.index) * nsPerBin};
    const double width = double{static_cast<float>(peak.width) * nsPerBin};
    // Below 10000 ps, times use three decimals. Peak bin 100 at 25 ps gives 2.5 ns, printed "
    // 2.500".
    if (currentResolutionPs < 10000) {
        texts.timeOfMax = Format("%7.3f", time);
        texts.width = Format("%7.3f", width);
    } else {
        texts.timeOfMax = FormatShortExponent(time);
        texts.width = FormatShortExponent(width);
    }
    return texts;
}
