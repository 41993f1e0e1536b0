// The correlator's pending batches: feeds that must not wait, while a compute pass is
// held, leave their blocks for the next pass; a reset asked for among them restarts the
// counts exactly there; a block beyond the pending limit opens a gap that later blocks
// join, and a reset after the gap restarts at its end.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "corr_stream.h"
#include "correlator_engine.h"
#include "event_decoder.h"
#include "pass_gate.h"

namespace {

// The newest photon or overflow time after the first `end` records, and the photons
// among them.
std::pair<uint64_t, size_t> TimeAndPhotons(const TestStream& s, size_t end) {
    EventDecoder decoder(EventFormat::kT3);
    uint64_t newest = 0;
    size_t photons = 0;
    decoder.DecodeBlock(s.records.data(), end, [&](const DecodedEvent& e) {
        if (e.kind == EventKind::kEvent) ++photons;
        if (e.kind == EventKind::kEvent || e.kind == EventKind::kOverflow) newest = e.time;
    });
    return {newest, photons};
}

class CorrPending : public ::testing::Test {
  protected:
    static constexpr double kUnit = 1e-4;  // T3 sync periods: lags up to about 1,000
    static constexpr uint32_t kMaskA = 0x5, kMaskB = 0x6;

    void SetUp() override {
        for (auto* v : {&tau_, &gAA_, &gAB_, &gBB_, &gBA_}) v->assign(kCorrOutputLength, -7);
        ASSERT_GT(
            CorrInit(1, kCorrFormatT3, 1, kUnit, tau_.data(), gAA_.data(), gAB_.data(), gBB_.data(),
                     gBA_.data(), &startTime_, &timeSpan_, &nA_, &nB_, 4, kMaskA, kMaskB),
            0);
        CorrSetFeedNeverWaits(1);
        CorrSetPassStartHook(PassGate::Wait);
        CorrRequestReset();
    }
    void TearDown() override {
        PassGate::Set(true);
        CorrWaitIdle();
        CorrSetPassStartHook(nullptr);
        CorrSetFeedNeverWaits(0);
        CorrSetPendingLimit(kCorrDefaultPendingRecords);
    }

    void FeedRange(const TestStream& s, size_t from, size_t to, size_t block) {
        for (size_t pos = from; pos < to; pos += block)
            ASSERT_EQ(0, CorrFeedRecords(s.records.data() + pos,
                                         static_cast<int>(std::min(block, to - pos))));
    }

    std::vector<uint32_t> Lags() const {
        std::vector<uint32_t> lags;
        for (double t : tau_) {
            if (!lags.empty() && t == 0) break;
            lags.push_back(static_cast<uint32_t>(std::llround(t / kUnit)));
        }
        return lags;
    }

    // The results must be those of the photons from `firstPhoton` on, counted from
    // `start` (raw units) as one uninterrupted run.
    void ExpectRunFrom(const TestStream& s, size_t firstPhoton, uint64_t start) {
        const std::vector<TruthPhoton> photons(s.photons.begin() + firstPhoton, s.photons.end());
        const ReferenceResult ref =
            BruteForce(photons, 1, Lags(), kMaskA, kMaskB, s.lastRaw, static_cast<int64_t>(start));
        ASSERT_GT(ref.nA, 100u);
        EXPECT_EQ(static_cast<int>(ref.nA), nA_);
        EXPECT_EQ(static_cast<int>(ref.nB), nB_);
        EXPECT_NEAR(static_cast<double>(start) * kUnit, startTime_, 1e-9);
        EXPECT_NEAR(ref.span * kUnit, timeSpan_, 1e-9);
        for (int j = 0; j < kCorrOutputLength; ++j) {
            ASSERT_NEAR(ref.gAA[j], gAA_[j], 1e-9) << j;
            ASSERT_NEAR(ref.gAB[j], gAB_[j], 1e-9) << j;
            ASSERT_NEAR(ref.gBB[j], gBB_[j], 1e-9) << j;
            ASSERT_NEAR(ref.gBA[j], gBA_[j], 1e-9) << j;
        }
    }

    std::vector<double> tau_, gAA_, gAB_, gBB_, gBA_;
    double startTime_ = 0, timeSpan_ = 0;
    int nA_ = 0, nB_ = 0;
};

TEST_F(CorrPending, BlocksThatComeDuringAPassWaitAndAResetAmongThemRestartsThere) {
    const TestStream stream = MakeStream({false, 12000, 1, 3, 4, 41});
    const size_t n = stream.records.size();
    const size_t cut = n / 2;
    FeedRange(stream, 0, 300, 300);
    CorrWaitIdle();
    PassGate::Set(false);
    FeedRange(stream, 300, 600, 300);
    PassGate::WaitHeld();  // a pass is held; what follows waits for the next one
    FeedRange(stream, 600, cut, 700);
    CorrRequestReset();
    FeedRange(stream, cut, n, 900);
    PassGate::Set(true);
    CorrWaitIdle();

    CorrFeedStats stats;
    CorrGetFeedStats(&stats);
    EXPECT_EQ(0u, stats.droppedBlocks);
    EXPECT_EQ(n, stats.fedRecords);
    EXPECT_GE(stats.mostPendingRecords, n - 600);
    const auto [resetTime, before] = TimeAndPhotons(stream, cut);
    ExpectRunFrom(stream, before, resetTime);
}

TEST_F(CorrPending, AResetAfterDroppedBlocksRestartsAtTheirEnd) {
    const TestStream stream = MakeStream({false, 12000, 1, 3, 4, 43});
    const size_t n = stream.records.size();
    const size_t a = n / 4, b = n / 2, c = 3 * n / 4;
    ASSERT_EQ(1000, CorrSetPendingLimit(1000));
    FeedRange(stream, 0, 400, 400);
    CorrWaitIdle();
    PassGate::Set(false);
    FeedRange(stream, 400, 800, 400);
    PassGate::WaitHeld();
    FeedRange(stream, 800, a, 500);  // two blocks wait, the rest is dropped
    CorrRequestReset();
    FeedRange(stream, a, b, 300);  // joins the gap: nothing waits behind a gap
    PassGate::Set(true);
    CorrWaitIdle();
    // Counting restarts at the end of the dropped records and goes on without a gap.
    ASSERT_EQ(kCorrDefaultPendingRecords, CorrSetPendingLimit(kCorrDefaultPendingRecords));
    FeedRange(stream, b, c, 600);
    CorrWaitIdle();
    FeedRange(stream, c, n, 600);
    CorrWaitIdle();

    CorrFeedStats stats;
    CorrGetFeedStats(&stats);
    EXPECT_EQ(b - 1800, stats.droppedRecords);
    const auto [gapEnd, before] = TimeAndPhotons(stream, b);
    ExpectRunFrom(stream, before, gapEnd);
}

}  // namespace
