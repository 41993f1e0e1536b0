/*
 * Checks ComputeTraceStats, which turns one curve's counts, its bin width in picoseconds and the
 * current resolution into five texts: resolution, total, maximum, time of the maximum and width.
 * The cases show that the first maximum is taken and that the width counts the run of bins around
 * it whose counts reach at least half the peak.
 */
#include "trace_stats.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
    const char* what;
    std::vector<uint32_t> counts;
    double resolution;         // ps
    double currentResolution;  // ps
    TraceStatTexts expected;
};

// Trace of "peak in bin 1": the total 9 + 10 + 6 + 4 + 0 = 29 gives "2.90e1", and the peak 10 at
// bin 1 of 1 ns gives 1.000. Bins 1 and 2 reach half the peak (5) and bin 3 does not, while bin 0
// is left out, so the width is 2 bins, 2.000.
TEST(TraceStatsTest, ReadoutsOfOneCurve) {
    const Case cases[] = {
        {"all zero", {0, 0, 0, 0}, 4, 4, {"4", "0.00e0", "         0", "  0.000", "  0.000"}},
        {"peak in bin 1, bin 0 above half is not counted",
         {9, 10, 6, 4, 0},
         1000,
         1000,
         {"1000", "2.90e1", "        10", "  1.000", "  2.000"}},
        {"equal maxima keep the first",
         {1, 7, 2, 7, 1},
         500,
         500,
         {"500", "1.80e1", "         7", "  0.500", "  0.500"}},
        {"the walk stops at the first bin below half",
         {0, 4, 8, 8, 3, 8},
         250,
         250,
         {"250", "3.10e1", "         8", "  0.500", "  0.750"}},
        {"half maximum is not greater than the count: 5 of 10 counts",
         {0, 5, 10, 5, 4},
         2000,
         2000,
         {"2000", "2.40e1", "        10", "  4.000", "  6.000"}},
        {"coarse current binning: exponent form",
         {0, 0, 3, 0},
         16000,
         16000,
         {"16000", "3.00e0", "         3", "3.20e1", "1.60e1"}},
    };
    for (const auto& k : cases) {
        const TraceStatTexts t = ComputeTraceStats(
            k.counts.data(), static_cast<int>(k.counts.size()), k.resolution, k.currentResolution);
        EXPECT_EQ(t.resolution, k.expected.resolution) << k.what;
        EXPECT_EQ(t.total, k.expected.total) << k.what;
        EXPECT_EQ(t.maximum, k.expected.maximum) << k.what;
        EXPECT_EQ(t.timeOfMax, k.expected.timeOfMax) << k.what;
        EXPECT_EQ(t.width, k.expected.width) << k.what;
    }
}

// 25 bins of 16.4 ns give 410 ns, shown as "4.10e2" when the current resolution is 16000 ps and as
// "410.000" at 9999 ps; the width of one bin is 16.4 ns.
TEST(TraceStatsTest, TimeOfMaximumInExponentFormAt16000Ps) {
    std::vector<uint32_t> counts(100, 0);
    counts[25] = 50;
    const TraceStatTexts t = ComputeTraceStats(counts.data(), 100, 16400, 16000);
    EXPECT_EQ(t.timeOfMax, "4.10e2");  // 25 bins of 16.4 ns
    EXPECT_EQ(t.width, "1.64e1");
    EXPECT_EQ(ComputeTraceStats(counts.data(), 100, 16400, 9999).timeOfMax, "410.000");
}

TEST(TraceStatsTest, BinCountIsBoundedAndAMissingBufferCountsAsEmpty) {
    // A buffer of exactly the bound: a larger bin count from a file must not read past
    // it (the sanitizer build sees any such read).
    std::vector<uint32_t> counts(kTraceStatMaxBins, 1);
    counts.back() = 2;
    // The count of 70000 is cut to the buffer's bound, so the total and the maximum come from the
    // buffer alone, whose last bin holds the maximum of 2.
    const TraceStatTexts t = ComputeTraceStats(counts.data(), 70000, 1, 1);
    EXPECT_EQ(t.total, "6.55e4");
    EXPECT_EQ(t.maximum, "         2");
    // A negative bin count reads as no bins at all.
    EXPECT_EQ(ComputeTraceStats(counts.data(), -5, 1, 1).total, "0.00e0");

    // A null buffer gives the same texts as an empty curve.
    const TraceStatTexts none = ComputeTraceStats(nullptr, 4096, 4, 4);
    EXPECT_EQ(none.total, "0.00e0");
    EXPECT_EQ(none.maximum, "         0");
    EXPECT_EQ(none.timeOfMax, "  0.000");
}

}  // namespace
