// Under Wine: the recording's measuring thread feeds the correlator while the Wine server
// stands still. A feed that starts a compute pass wakes the pass thread; a wake-up through
// the server waited for the whole hold, while the instrument's FIFO filled.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "correlator_engine.h"
#include "wine_server_hold.h"

namespace {

using namespace wine_hold;

// T2 records of two channels, a photon every 100 tags on average, with overflows.
std::vector<uint32_t> PhotonRecords(size_t count) {
    std::vector<uint32_t> records;
    std::mt19937 rng(5);
    uint64_t tag = 0, period = 0;
    while (records.size() < count) {
        tag += 1 + rng() % 200;
        for (; tag >= (period + 1) << 25; ++period) records.push_back(0xFE000001u);
        records.push_back((rng() % 2) << 25 | static_cast<uint32_t>(tag & 0x1FFFFFFu));
    }
    return records;
}

}  // namespace

TEST(CorrelatorUnderWine, FeedsGoOnWhileTheWineServerIsHeld) {
    if (!UnderWine()) GTEST_SKIP() << "not under Wine: no Wine server to hold";
    ASSERT_NE(WineUnixSpawn(), nullptr) << "this Wine runs no Linux program";
    const std::string result = ResultPath("correlator-hold");
    ASSERT_FALSE(result.empty()) << "no WINEPREFIX";

    std::vector<double> tau(kCorrOutputLength), gAA(kCorrOutputLength), gAB(kCorrOutputLength),
        gBB(kCorrOutputLength), gBA(kCorrOutputLength);
    double startTime = 0, timeSpan = 0;
    int nA = 0, nB = 0;
    ASSERT_GT(CorrInit(1, kCorrFormatT2, 1, 1e-9, tau.data(), gAA.data(), gAB.data(), gBB.data(),
                       gBA.data(), &startTime, &timeSpan, &nA, &nB, 4, 1, 2),
              0);
    CorrSetFeedNeverWaits(1);  // as the recording feeds
    const std::vector<uint32_t> records = PhotonRecords(1 << 22);
    constexpr int kBlock = 4096;
    size_t pos = 0;
    auto feed = [&] {
        if (pos + kBlock > records.size()) pos = 0;
        const int fed = CorrFeedRecords(records.data() + pos, kBlock);
        pos += kBlock;
        return fed;
    };
    ASSERT_EQ(0, feed());  // the pass thread exists before the hold
    CorrWaitIdle();

    // Small blocks a few milliseconds apart: most find the pass thread idle and wake it.
    const HeldRun run = RunWhileHeld(result, [&] { EXPECT_EQ(0, feed()); });
    CorrWaitIdle();
    CorrSetFeedNeverWaits(0);

    ASSERT_TRUE(run.held) << "the helper found no Wine server of this prefix to hold";
    // A feed that waited for the server took the whole hold; one that did not, a moment
    // (a tenth of the hold leaves room for a loaded machine).
    EXPECT_LT(run.longest, kHoldSeconds / 10) << run.steps << " feeds";
}
