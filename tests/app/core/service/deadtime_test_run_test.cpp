// The dead-time service test against the simulated instrument through the library:
// the records it collects, what it makes of them, and its ends.

#include "deadtime_test_run.h"

#include <gtest/gtest.h>

#include "deadtime_analysis.h"
#include "service_run_fixture.h"

namespace {

using DeadtimeTestRun = service_test::ServiceRun;

// Records of the dead-time layout: bits 28-31 the channel, bits 0-27 a time tag in
// units of 4 ps.
uint32_t Event(uint32_t channel, double ns) {
    return channel << 28 | static_cast<uint32_t>(ns / service::kDeadtimeTagNs + 0.5);
}
constexpr uint32_t kOverflow = 0xF0000000u;

// Channel 0 every 80 ns, channel 1 at 90 and 120 ns spacing, then an overflow that
// puts the next round of the loop after this one.
std::vector<uint32_t> Round() {
    return {Event(0, 100), Event(1, 110), Event(0, 180), Event(1, 200),
            Event(0, 260), Event(1, 320), kOverflow};
}

TEST_F(DeadtimeTestRun, CollectsAnalysesAndStops) {
    UseScript(Round());
    double s0 = 0, s1 = 0;
    const service::DeadtimeTestResult r = service::RunDeadtimeTest(api, &s0, &s1);
    EXPECT_EQ("", r.title);
    EXPECT_EQ(0, r.analysis);
    EXPECT_GE(r.collected, service::kDeadtimeRecordsWanted);
    EXPECT_EQ("80.0", service::FormatDeadtimeInterval(s0));
    EXPECT_EQ("90.0", service::FormatDeadtimeInterval(s1));
    EXPECT_FALSE(Measuring());
}

TEST_F(DeadtimeTestRun, ABadRecordKeepsTheShownIntervals) {
    std::vector<uint32_t> records = Round();
    records.insert(records.begin() + 3, Event(5, 190));
    UseScript(records);
    double s0 = 12.5, s1 = 13.5;
    const service::DeadtimeTestResult r = service::RunDeadtimeTest(api, &s0, &s1);
    EXPECT_EQ(-1, r.analysis);
    EXPECT_EQ(12.5, s0);
    EXPECT_EQ(13.5, s1);
    EXPECT_FALSE(Measuring());
}

TEST_F(DeadtimeTestRun, FailedReadsEndAfterTheirTriesAndStop) {
    UseScript(Round());
    inst.FailAccess(0x3C, sim::Access::Read, 1, 100000);
    double s0 = 0, s1 = 0;
    const service::DeadtimeTestResult r = service::RunDeadtimeTest(api, &s0, &s1);
    inst.ClearFaults();
    EXPECT_EQ("Oops, no data!", r.title);
    EXPECT_EQ(0, r.collected);
    EXPECT_EQ(0, r.analysis);
    EXPECT_EQ(service::kNoIntervalYet, s0) << "a fresh analysis of nothing";
    EXPECT_FALSE(Measuring());
}

}  // namespace
