/*
 * Tests the dead-time analysis of tag records, in which each 32-bit word holds a channel in its
 * top four bits and a time tag below. AnalyseRecords keeps each channel's last time and shortest
 * interval in a DeadtimeAnalysis state, and a call with no records resets that state. Overflow
 * records add a fixed step to the time. A foreign channel or a backwards interval makes the call
 * return -1 and leave its outputs as they were. The format and colour helpers turn intervals and
 * rates into text and a red flag.
 */
#include "deadtime_analysis.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace service;

// Puts the channel in bits 28-31 and the tag in the low 28 bits, so kOverflow is channel 15 with a
// zero tag.
uint32_t Event(uint32_t channel, uint32_t tag) {
    return channel << 28 | tag;
}
uint32_t Ns(double ns) {
    // Rounds a time in ns to the nearest whole tag unit by adding 0.5 before truncating.
    return static_cast<uint32_t>(ns / kDeadtimeTagNs + 0.5);
}
constexpr uint32_t kOverflow = 0xF0000000u;

TEST(DeadtimeAnalysis, ShortestIntervalPerChannelAndItsColour) {
    DeadtimeAnalysis state;
    AnalyseRecords(state, nullptr, 0, nullptr, nullptr);
    // Channel 0 sees 80 and then 116 ns, and channel 1 sees 90 and then 78 ns, so the shortest
    // intervals are 80 and 78.
    const std::vector<uint32_t> records = {
        Event(0, Ns(4)),   Event(1, Ns(10)),  Event(0, Ns(84)),  // channel 0: 80 ns
        Event(1, Ns(100)), Event(1, Ns(178)),                    // channel 1: 90, 78 ns
        Event(0, Ns(200)),
    };
    double s0 = 0, s1 = 0;
    ASSERT_EQ(0, AnalyseRecords(state, records.data(), records.size(), &s0, &s1));
    EXPECT_EQ("80.0", FormatDeadtimeInterval(s0));
    EXPECT_FALSE(IntervalShownRed(s0));
    EXPECT_EQ("78.0", FormatDeadtimeInterval(s1));
    EXPECT_TRUE(IntervalShownRed(s1));
    // 78 and 94.1 are red while 80 and 94.0 are not, so red marks values on both sides.
    EXPECT_TRUE(IntervalShownRed(94.1));
    EXPECT_FALSE(IntervalShownRed(94.0));
}

TEST(DeadtimeAnalysis, OverflowsAddToTheTime) {
    DeadtimeAnalysis state;
    // 100 ns before an overflow and 20 ns after it: the overflow step is added.
    const uint32_t before = static_cast<uint32_t>(kDeadtimeOverflowStep) - Ns(100);
    // Only the first overflow record, with its low four bits zero, adds a step. The second sets
    // bit 0 and adds none, which leaves 100 + 20 = 120 ns.
    const std::vector<uint32_t> records = {Event(0, before), kOverflow, kOverflow | 0x1,
                                           Event(0, Ns(20))};
    double s0 = 0, s1 = 0;
    ASSERT_EQ(0, AnalyseRecords(state, records.data(), records.size(), &s0, &s1));
    EXPECT_NEAR(120.0, s0, 1e-6);
    EXPECT_EQ(kDeadtimeOverflowStep, state.overflowSum) << "only 0xF records with bits 0-3 zero";
    // Channel 1 has no events, so its output is kNoIntervalYet.
    EXPECT_EQ(kNoIntervalYet, s1);
}

TEST(DeadtimeAnalysis, ForeignChannelOrBackwardsIntervalStopsAndKeepsOutputs) {
    struct Case {
        const char* what;
        std::vector<uint32_t> records;
        int foreign, backwards;
    };
    const std::vector<Case> cases = {
        {"channel nibble 5", {Event(0, 100), Event(5, 200), Event(0, 300)}, 1, 0},
        {"channel 14", {Event(14, 1)}, 1, 0},
        {"time goes backwards", {Event(1, 500), Event(1, 400)}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeadtimeAnalysis state;
        // Non-zero starting outputs show that a failing call leaves them untouched, even when an
        // earlier record was valid.
        double s0 = 12.5, s1 = 13.5;
        EXPECT_EQ(-1, AnalyseRecords(state, c.records.data(), c.records.size(), &s0, &s1));
        EXPECT_EQ(12.5, s0);
        EXPECT_EQ(13.5, s1);
        EXPECT_EQ(c.foreign, state.foreignChannelErrors);
        EXPECT_EQ(c.backwards, state.intervalErrors);
    }
}

TEST(DeadtimeAnalysis, RatesAndReset) {
    EXPECT_TRUE(RateShownRed(199999));
    EXPECT_FALSE(RateShownRed(200000));
    EXPECT_EQ("1.23e+", FormatDeadtimeRate(1234567).substr(0, 6)) << "the exponent's digits vary";
    DeadtimeAnalysis state;
    state.foreignChannelErrors = 3;
    state.overflowSum = 7;
    state.shortest[0] = 1;
    // A call with no records and null outputs clears the error counts, the overflow sum, the
    // shortest intervals and the last times.
    AnalyseRecords(state, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(0, state.foreignChannelErrors);
    EXPECT_EQ(0u, state.overflowSum);
    EXPECT_EQ(kNoIntervalYet, state.shortest[0]);
    EXPECT_EQ(0.0, state.lastTime[1]);
}

}  // namespace
