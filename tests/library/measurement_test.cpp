// Histogram measurements end to end against the simulated instrument: the thread fills
// the host histogram with the generated decay, back-to-back runs stay apart, overflow
// stops, stop requests drain, failures stay visible, and start and stop respect the
// API lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "frame.h"
#include "meas_fixture.h"

namespace {

constexpr size_t kBins = MAXHISTLEN;

class MeasurementTest : public MeasFixture {
  protected:
    sim::HistoGeneratorOptions GeneratorOptions() const override {
        sim::HistoGeneratorOptions o;
        o.syncHz = 20e6;  // 50 ns period
        o.channelHz[0] = 300e3;
        o.channelHz[1] = 150e3;
        o.shape[0] = {2000, 1500, 0, 1.0, 0.02};
        o.shape[1] = {5000, 800, 3000, 0.6, 0.05};
        o.skipFraction = 0.05;
        return o;
    }

    std::vector<uint32_t> Histogram(int channel) {
        std::vector<uint32_t> h(DFLTHISTLEN);
        EXPECT_EQ(TS770_GetHistogram(kDev, h.data(), channel), 0);
        return h;
    }
    static uint64_t Sum(const std::vector<uint32_t>& h) {
        return std::accumulate(h.begin(), h.end(), uint64_t{0});
    }
    uint64_t HostTotal() {
        uint64_t total = 0;
        for (int c = 0; c < MAXINPCHAN; ++c) {
            for (size_t b = 0; b < kBins; ++b) total += Record().histogram[c][b];
        }
        return total;
    }
    // Reduced chi-square of a channel's histogram against the generator's shape, in
    // groups of `group` bins with at least 20 expected counts.
    double ReducedChiSquare(const std::vector<uint32_t>& h, int channel, int group) {
        const double n = static_cast<double>(Sum(h));
        double chi2 = 0;
        int dof = 0;
        for (int g = 0; g * group < 4000; ++g) {
            double expected = 0, observed = 0;
            for (int b = g * group; b < (g + 1) * group; ++b) {
                expected += n * gen->ExpectedFraction(channel, b);
                observed += h[b];
            }
            if (expected < 20) continue;
            chi2 += (observed - expected) * (observed - expected) / expected;
            ++dof;
        }
        EXPECT_GT(dof, 20);
        return chi2 / dof;
    }
};

TEST_F(MeasurementTest, HistogramMatchesTheGeneratedDecay) {
    ASSERT_EQ(TS770_SetBinning(kDev, 2), 0);  // 20 ps bins: 2,500 bins per period
    ASSERT_EQ(TS770_ClearHistMem(kDev), 0);
    ASSERT_EQ(TS770_StartMeas(kDev, 200), 0);
    EXPECT_EQ(Record().threadState.load(), 1);
    ASSERT_TRUE(WaitCountingTimeOver());
    ASSERT_EQ(TS770_StopMeas(kDev), 0);
    EXPECT_EQ(Record().threadState.load(), 0);

    // Every photon record was binned once, no skip record was (they carry bins too).
    EXPECT_EQ(HostTotal(), gen->PhotonRecords());
    const std::vector<uint32_t> h0 = Histogram(0), h1 = Histogram(1);
    EXPECT_NEAR(static_cast<double>(Sum(h0)), 60000, 60000 * 0.03);
    EXPECT_NEAR(static_cast<double>(Sum(h1)), 30000, 30000 * 0.04);
    EXPECT_LT(ReducedChiSquare(h0, 0, 10), 1.6);
    EXPECT_LT(ReducedChiSquare(h1, 1, 10), 1.6);
    // The peak sits at the decay's start: 2,000 ps / 20 ps.
    const auto peak = std::max_element(h0.begin(), h0.end()) - h0.begin();
    EXPECT_NEAR(static_cast<double>(peak), 100, 3);

    double elapsed = 0;
    EXPECT_EQ(TS770_GetElapsedMeasTime(kDev, &elapsed), 0);
    EXPECT_DOUBLE_EQ(elapsed, 200.0);
    int flags = -1;
    EXPECT_EQ(TS770_GetFlags(kDev, &flags), 0);
    EXPECT_EQ(flags, 0);
}

TEST_F(MeasurementTest, SecondRunHoldsOnlyItsOwnEvents) {
    auto o = gen->Options();
    o.channelHz[1] = 0;
    gen->SetOptions(o);
    ASSERT_EQ(TS770_StartMeas(kDev, 20), 0);
    ASSERT_TRUE(WaitCountingTimeOver());
    ASSERT_EQ(TS770_StopMeas(kDev), 0);
    EXPECT_GT(Sum(Histogram(0)), 0u);
    // Records of the first run still on their way when the next one starts.
    Engine().InjectRecords(std::vector<uint32_t>(50000, 0x00000400u));

    o.channelHz[0] = 0;
    o.channelHz[1] = 200e3;
    gen->SetOptions(o);
    const uint64_t before = gen->PhotonRecords();
    ASSERT_EQ(TS770_ClearHistMem(kDev), 0);
    adapter.ClearCalls();
    ASSERT_EQ(TS770_StartMeas(kDev, 20), 0);
    ASSERT_TRUE(WaitCountingTimeOver());
    ASSERT_EQ(TS770_StopMeas(kDev), 0);

    EXPECT_EQ(Sum(Histogram(0)), 0u);
    EXPECT_EQ(Sum(Histogram(1)), gen->PhotonRecords() - before);
    EXPECT_EQ(Engine().FifoResets(), 2);
    // The old stream is ended before the FIFO reset; the new one starts after it.
    std::vector<std::string> order;
    for (const sim::SlotCall& c : adapter.Calls()) {
        if (c.slot == sim::kSlotStartBulkReads)
            order.push_back("stream " + std::to_string(c.args[2]));
        if (c.slot == sim::kSlotVendorRequest && c.request == 0xE4) order.push_back("reset");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"stream 0", "reset", "stream 3"}));
}

TEST_F(MeasurementTest, StopOnOverflowWithStopCountOne) {
    ASSERT_EQ(TS770_SetStopOverflow(kDev, 1, 1), 0);
    ASSERT_EQ(TS770_StartMeas(kDev, 100), 0);
    ASSERT_TRUE(WaitThreadEnd());
    EXPECT_EQ(HostTotal(), 1u);  // the rest of the block was not binned
    EXPECT_EQ(Record().overflowStopMark.load(), 1);
    int ctc = 0, flags = 0;
    EXPECT_EQ(TS770_CTCStatus(kDev, &ctc), 0);
    EXPECT_EQ(ctc, 1);
    EXPECT_EQ(TS770_GetFlags(kDev, &flags), 0);
    EXPECT_EQ(flags & FLAG_OVERFLOW, FLAG_OVERFLOW);
    EXPECT_TRUE(Engine().Active());  // the instrument still measures until stopped
    EXPECT_EQ(TS770_StopMeas(kDev), 0);
    EXPECT_FALSE(Engine().Active());
}

TEST_F(MeasurementTest, StopAtZeroRateEndsAtOnce) {
    auto o = gen->Options();
    o.channelHz[0] = o.channelHz[1] = 0;
    gen->SetOptions(o);
    ASSERT_EQ(TS770_SetMeasControl(kDev, MEASCTRL_SW_START_SW_STOP, 1, 1), 0);
    ASSERT_EQ(TS770_StartMeas(kDev, 0), 0);
    adapter.ClearCalls();
    ASSERT_EQ(TS770_StopMeas(kDev), 0);
    // The thread is asked to end after the stop command's last transfer. One round after
    // that (at most two, if a round was under way), not 100. The thread's reads while the
    // command itself ran do not count: on a loaded machine they are many.
    const std::vector<sim::SlotCall> calls = adapter.Calls();
    size_t lastOfStop = 0;
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].thread == std::this_thread::get_id()) lastOfStop = i;
    ASSERT_GT(lastOfStop, 0u);
    const auto readsAfter = std::count_if(calls.begin() + lastOfStop, calls.end(),
                                          [](const sim::SlotCall& c) {
                                              return c.slot == sim::kSlotBulkRead && c.devidx == kDev;
                                          });
    EXPECT_LE(readsAfter, 2);
}

TEST_F(MeasurementTest, StopDrainsWhatTheFifoHolds) {
    ASSERT_EQ(TS770_SetMeasControl(kDev, MEASCTRL_SW_START_SW_STOP, 1, 1), 0);
    Engine().SetTimePerLevelRead(0);  // time passes only here
    ASSERT_EQ(TS770_StartMeas(kDev, 0), 0);
    Engine().Advance(2e9);  // 2 s: about 900,000 records wait in the FIFO
    const uint64_t generated = gen->PhotonRecords();
    ASSERT_EQ(TS770_StopMeas(kDev), 0);
    EXPECT_EQ(Engine().FifoRecords(), 0u);
    EXPECT_EQ(HostTotal(), generated);
}

// On the wall clock, with photons streamed at the channel rates exactly: a stop in the
// middle of a run leaves in the host histogram every photon of the time the
// instrument counted up to its stop, the time the elapsed time then reports.
TEST_F(MeasurementTest, AStopTakesEveryPhotonCountedUpToIt) {
    Engine().SetStreaming(true);
    Engine().SetTimePerLevelRead(0);
    Engine().SetWallClock(true);
    ASSERT_EQ(TS770_StartMeas(kDev, 100000), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(TS770_StopMeas(kDev), 0);
    const double countedMs = Engine().CountedNs() / 1e6;
    double elapsed = 0;
    ASSERT_EQ(TS770_GetElapsedMeasTime(kDev, &elapsed), 0);
    EXPECT_NEAR(countedMs, elapsed, 0.1);  // the register counts in 0.1 ms
    const double hz[2] = {300e3, 150e3};
    for (int c = 0; c < 2; ++c) {
        const uint32_t* h = Record().histogram[c];
        const uint64_t binned = std::accumulate(h, h + kBins, uint64_t{0});
        EXPECT_NEAR(std::floor(hz[c] * countedMs / 1000), static_cast<double>(binned), 1.0)
            << c << " after " << countedMs << " ms";
    }
}

TEST_F(MeasurementTest, LockedCallsLeaveTheThreadRunning) {
    ASSERT_EQ(TS770_SetMeasControl(kDev, MEASCTRL_SW_START_SW_STOP, 1, 1), 0);
    ASSERT_EQ(TS770_StartMeas(kDev, 0), 0);
    Record().apiLock.store(1);  // another call is under way
    EXPECT_EQ(TS770_StopMeas(kDev), TS770_ERROR_DEVICE_LOCKED);
    EXPECT_EQ(TS770_StartMeas(kDev, 10), TS770_ERROR_DEVICE_LOCKED);
    EXPECT_EQ(TS770_Initialize(kDev, MODE_HIST, REFSRC_INTERNAL), TS770_ERROR_DEVICE_LOCKED);
    EXPECT_EQ(TS770_CloseDevice(kDev), TS770_ERROR_DEVICE_LOCKED);
    EXPECT_EQ(Record().threadState.load(), 1);
    EXPECT_TRUE(Engine().Active());
    Record().apiLock.store(0);
    EXPECT_EQ(TS770_StopMeas(kDev), 0);
    EXPECT_EQ(Record().threadState.load(), 0);
    EXPECT_EQ(Record().state.deviceState, STATE_STOPPED);
}

TEST_F(MeasurementTest, ThreadFailureStaysVisibleUntilTheNextStart) {
    struct Case {
        const char* name;
        std::function<void()> inject;
        int flag;
    };
    int held = 0;
    const Case cases[] = {
        {"bulk read", [&] { adapter.FailSlot(sim::kSlotBulkRead, kDev, -210); }, FLAG_SYSERROR},
        {"FIFO level", [&] { inst.FailAccess(0x3C, sim::Access::Read); }, FLAG_SYSERROR},
        {"status", [&] { inst.FailAccess(0x00, sim::Access::Read); }, FLAG_SYSERROR},
        {"acquisition lock",
         [&] {
             // Taken between two rounds, kept: the thread gives up after 5 tries.
             ASSERT_EQ(AcquireAcqLock(kDev, &held), 0);
             SetAcqLockTryLimitForTests(5);
         },
         FLAG_SOFTERROR},
    };
    ASSERT_EQ(TS770_SetMeasControl(kDev, MEASCTRL_SW_START_SW_STOP, 1, 1), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(TS770_StartMeas(kDev, 0), 0);
        c.inject();
        ASSERT_TRUE(WaitThreadEnd());
        ReleaseAcqLock(kDev, &held);
        SetAcqLockTryLimitForTests(100000000);
        int flags = 0;
        EXPECT_EQ(TS770_GetFlags(kDev, &flags), 0);
        EXPECT_EQ(flags & c.flag, c.flag);
        ASSERT_EQ(TS770_StopMeas(kDev), 0);
        EXPECT_EQ(TS770_GetFlags(kDev, &flags), 0);
        EXPECT_EQ(flags & c.flag, c.flag);
    }
    ASSERT_EQ(TS770_StartMeas(kDev, 0), 0);
    ASSERT_EQ(TS770_StopMeas(kDev), 0);
    int flags = -1;
    EXPECT_EQ(TS770_GetFlags(kDev, &flags), 0);
    EXPECT_EQ(flags, 0);
}

TEST_F(MeasurementTest, CommandsOfStartAndStop) {
    ASSERT_EQ(TS770_SetMeasControl(kDev, MEASCTRL_C1_START_CTC_STOP, 0, 1), 0);
    ASSERT_EQ(TS770_StartMeas(kDev, 1234), 0);  // externally started: no wait for active
    EXPECT_FALSE(Engine().Counting());
    Engine().ExternalEdge(1, false);  // the start edge is falling
    EXPECT_TRUE(Engine().Counting());
    ASSERT_EQ(TS770_StopMeas(kDev), 0);
    const auto writes = inst.Writes(0x204);
    ASSERT_GE(writes.size(), 3u);
    const size_t n = writes.size();
    using B = std::vector<uint8_t>;
    EXPECT_EQ(writes[n - 3], (B{0, 0, 0, 0, 0x83, 0, 0, 0}));        // prepare
    EXPECT_EQ(writes[n - 2], (B{0x34, 0x30, 0, 0, 0x83, 1, 0, 0}));  // 12,340 units
    EXPECT_EQ(writes[n - 1], (B{0, 0, 0, 0, 0x81, 0, 0, 0}));        // stop
    EXPECT_EQ(Record().state.acqTime, 12340u);
}

TEST_F(MeasurementTest, StartRefusalsAndActiveTimeout) {
    EXPECT_EQ(TS770_StartMeas(kDev, -1), TS770_ERROR_INVALID_ARGUMENT_2);
    EXPECT_EQ(TS770_StartMeas(kDev, ACQTMAX + 1), TS770_ERROR_INVALID_ARGUMENT_2);
    Engine().SetNeverActive(true);
    EXPECT_EQ(TS770_StartMeas(kDev, 0), TS770_ERROR_MACTIVE_TIMEOUT);
    EXPECT_EQ(Record().threadState.load(), 0);
    ASSERT_EQ(TS770_SetMeasControl(kDev, MEASCTRL_C1_GATED, 1, 1), 0);
    EXPECT_EQ(TS770_StartMeas(kDev, 0), 0);  // gated: no wait for the active bit
    EXPECT_EQ(TS770_StopMeas(kDev), 0);
    adapter.FailSlot(sim::kSlotStartBulkReads, kDev, -210, 2);  // the new stream
    EXPECT_EQ(TS770_StartMeas(kDev, 0), TS770_ERROR_BULKRDINIT_FAIL);
    EXPECT_EQ(Record().threadState.load(), 0);
}

}  // namespace
