#include "link_pacer.h"

#include <gtest/gtest.h>

namespace {

using sim::LinkPacer;
using Clock = LinkPacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

const Clock::time_point kStart{};

TEST(LinkPacer, UnlimitedGivesWholeRecordsOfWhatIsAsked) {
    LinkPacer pacer(0, 1024);
    EXPECT_TRUE(pacer.Unlimited());
    EXPECT_EQ(4096u, pacer.Allowance(kStart, 4096));
    EXPECT_EQ(4096u, pacer.Allowance(kStart, 4099));
    EXPECT_EQ(0u, pacer.Allowance(kStart, 3));
    EXPECT_EQ(Clock::duration::zero(), pacer.WaitFor(kStart, 1 << 20));
}

TEST(LinkPacer, CreditGrowsWithTimeAtTheLinkRate) {
    LinkPacer pacer(400e6, 1 << 20);                  // 400 bytes per microsecond
    EXPECT_EQ(0u, pacer.Allowance(kStart, 1 << 20));  // nothing before time has passed
    EXPECT_EQ(40000u, pacer.Allowance(kStart + microseconds(100), 1 << 20));
    pacer.Consume(40000);
    EXPECT_EQ(0u, pacer.Allowance(kStart + microseconds(100), 1 << 20));
    EXPECT_EQ(4000u, pacer.Allowance(kStart + microseconds(110), 4000));  // capped by the ask
}

TEST(LinkPacer, OnlyWholeRecordsGo) {
    LinkPacer pacer(10, 1024);  // 10 bytes per second
    pacer.Allowance(kStart, 100);
    EXPECT_EQ(8u, pacer.Allowance(kStart + milliseconds(1000), 100));
    pacer.Consume(8);
    // 2 bytes of credit left: 2 more are needed for a record, 0.2 s at 10 B/s
    const auto wait = pacer.WaitFor(kStart + milliseconds(1000), 4);
    EXPECT_EQ(200, std::chrono::duration_cast<milliseconds>(wait).count());
    EXPECT_EQ(4u, pacer.Allowance(kStart + milliseconds(1200), 100));
}

TEST(LinkPacer, IdleTimeBuildsNoMoreThanTheBurst) {
    LinkPacer pacer(40e6, 65536);
    pacer.Allowance(kStart, 1);
    EXPECT_EQ(65536u, pacer.Allowance(kStart + std::chrono::seconds(10), 1 << 20));
    // a wait is never asked for more than the burst can hold
    pacer.Consume(65536);
    const auto wait = pacer.WaitFor(kStart + std::chrono::seconds(10), 1 << 30);
    EXPECT_EQ(1638, std::chrono::duration_cast<microseconds>(wait).count());  // 65536 B at 40 MB/s
}

// The streaming thread as a busy host schedules it: it runs only every `period`, then
// takes what the link allows (in chunks of up to 1 MiB) until too little is left.
double DeliveredInASecond(LinkPacer& pacer, microseconds period) {
    double bytes = 0;
    pacer.Allowance(kStart, 0);
    for (auto t = kStart + period; t <= kStart + std::chrono::seconds(1); t += period) {
        for (size_t allowed; (allowed = pacer.Allowance(t, 1 << 20)) >= 65536;) {
            pacer.Consume(allowed);
            bytes += static_cast<double>(allowed);
        }
    }
    return bytes;
}

TEST(LinkPacer, ABusyLinkCarriesItsRateThoughTheStreamerRunsLate) {
    for (int periodUs : {100, 2000, 20000}) {
        SCOPED_TRACE(periodUs);
        LinkPacer pacer(400e6, 256 * 1024, 32 << 20);
        // 340 MB/s of records need the 400 MB/s carried while the host waits all along.
        EXPECT_NEAR(400e6, DeliveredInASecond(pacer, microseconds(periodUs)), 1e6);
    }
}

TEST(LinkPacer, TimeWithoutATransferBuildsOnlyTheBurst) {
    const size_t burst = 256 * 1024;
    LinkPacer pacer(400e6, burst, 32 << 20);
    pacer.Allowance(kStart, 0);
    // 10 ms busy: 4 MB carried; then the host asks for nothing.
    EXPECT_EQ(4000000u, pacer.Allowance(kStart + milliseconds(10), 1 << 30));
    pacer.Consume(4000000);
    pacer.Idle(kStart + milliseconds(10));
    EXPECT_EQ(burst, pacer.Allowance(kStart + std::chrono::seconds(2), 1 << 30));
    // Busy again from there: 10 ms more add 4 MB to the burst.
    EXPECT_EQ(burst + 4000000u,
              pacer.Allowance(kStart + std::chrono::seconds(2) + milliseconds(10), 1 << 30));
}

TEST(LinkPacer, WorkEarnedWhileBusyOutlastsAnIdleSpell) {
    const size_t burst = 256 * 1024;
    LinkPacer pacer(400e6, burst, 256 << 20);
    pacer.Allowance(kStart, 0);
    // 200 ms busy while the emulator stalled: 80 MB owed. The host reaps what comes at
    // once and has no transfer waiting for a moment: the rest is still owed.
    EXPECT_EQ(8000000u, pacer.Allowance(kStart + milliseconds(200), 8000000));
    pacer.Consume(8000000);
    pacer.Idle(kStart + milliseconds(200));
    EXPECT_EQ(72000000u, pacer.Allowance(kStart + milliseconds(203), 1 << 30));
}

TEST(LinkPacer, TheLinkIsBusyFromTheSubmissionThoughTheStreamerNoticesLate) {
    const size_t burst = 256 * 1024;
    LinkPacer pacer(400e6, burst, 256 << 20);
    pacer.Allowance(kStart, 0);
    pacer.Idle(kStart);
    // Submitted after a second's idle: the burst; 50 ms later the streamer runs and
    // finds the 20 MB the wire carried since the submission on top of it.
    pacer.Busy(kStart + std::chrono::seconds(1));
    EXPECT_EQ(burst + 20000000u,
              pacer.Allowance(kStart + std::chrono::seconds(1) + milliseconds(50), 1 << 30));
}

}  // namespace
