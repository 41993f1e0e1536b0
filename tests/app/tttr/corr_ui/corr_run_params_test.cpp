/*
 * Checks PrepareCorrRun. It turns the two channel counts, the mode, the T2 base resolution in
 * picoseconds and the T3 sync rate into a record format, subsampling factor and time unit, or into
 * a refusal with the message the user sees. Also checks the channel-mask and update-interval
 * helpers.
 */
#include "corr_run_params.h"

#include <gtest/gtest.h>

#include <string>

namespace ts770 {
namespace {

TEST(CorrRunParams, T3SyncRange) {
    struct Case {
        double syncHz;
        CorrPrepareResult expected;
    };
    // The T3 sync rate must lie within 1 to 100 MHz, both ends included; zero and negative rates
    // are refused as well.
    const Case cases[] = {
        {120e6, CorrPrepareResult::BadSync}, {0.9e6, CorrPrepareResult::BadSync},
        {100e6, CorrPrepareResult::Ready},   {1e6, CorrPrepareResult::Ready},
        {0.0, CorrPrepareResult::BadSync},   {-5e6, CorrPrepareResult::BadSync},
    };
    for (const Case& c : cases) {
        CorrRunParams p;
        EXPECT_EQ(PrepareCorrRun(1, 0, CorrMode::T3, 4.0, c.syncHz, &p), c.expected) << c.syncHz;
        // T3 gives format 3, no subsampling, and one sync period as the unit.
        if (c.expected == CorrPrepareResult::Ready) {
            EXPECT_EQ(p.format, 3);
            EXPECT_EQ(p.subsampling, 1.0);
            EXPECT_DOUBLE_EQ(p.unit, 1.0 / c.syncHz);
        }
    }
    EXPECT_EQ(std::string(CorrPrepareMessage(CorrPrepareResult::BadSync)),
              "Inappropriate sync signal. Must be in range 1..100 MHz");
}

TEST(CorrRunParams, T2SubsamplingGivesStepsOfAbout25ns) {
    struct Case {
        double basePs;
        double subsampling;
    };
    // Subsampling is 25000 ps over the base resolution, cut to a whole number and never below 1.
    // So 3 ps gives 8333, 80 ps gives 312 and 30000 ps gives 1.
    const Case cases[] = {{1, 25000}, {25, 1000}, {4, 6250}, {3, 8333}, {80, 312}, {30000, 1}};
    for (const Case& c : cases) {
        CorrRunParams p;
        ASSERT_EQ(PrepareCorrRun(0, 2, CorrMode::T2, c.basePs, 0, &p), CorrPrepareResult::Ready);
        EXPECT_EQ(p.format, 4);
        EXPECT_EQ(p.subsampling, c.subsampling) << c.basePs;
        EXPECT_DOUBLE_EQ(p.unit, c.basePs * 1e-12);
    }
    CorrRunParams p;
    PrepareCorrRun(1, 1, CorrMode::T2, 1, 0, &p);
    EXPECT_NEAR(p.subsampling * p.unit, 25e-9, 1e-20);
    // A zero base resolution is refused, a result that carries no message.
    EXPECT_EQ(PrepareCorrRun(1, 1, CorrMode::T2, 0, 0, &p), CorrPrepareResult::Refused);
}

TEST(CorrRunParams, RefusedWithoutChannelsOrInAnotherMode) {
    CorrRunParams p;
    // With neither channel count set the result is NoChannels, in either mode.
    EXPECT_EQ(PrepareCorrRun(0, 0, CorrMode::T2, 1, 0, &p), CorrPrepareResult::NoChannels);
    EXPECT_EQ(PrepareCorrRun(0, 0, CorrMode::T3, 0, 10e6, &p), CorrPrepareResult::NoChannels);
    EXPECT_EQ(std::string(CorrPrepareMessage(CorrPrepareResult::NoChannels)),
              "Corr(Ax,Bx) is incomplete.\nYou must tick at least one channel.");
    // Only T2 and T3 are accepted, and this refusal has no message to show.
    EXPECT_EQ(PrepareCorrRun(1, 0, CorrMode::Other, 1, 10e6, &p), CorrPrepareResult::Refused);
    EXPECT_EQ(CorrPrepareMessage(CorrPrepareResult::Refused), nullptr);
}

TEST(CorrRunParams, MasksAndUpdateInterval) {
    // The result keeps the lowest bits of the given mask, as many as the count: 0xFFFF with 2
    // gives 3, and 2 with 1 gives 0.
    EXPECT_EQ(CorrMaskForChannels(0xFFFF, 1), 1);
    EXPECT_EQ(CorrMaskForChannels(0xFFFF, 2), 3);
    EXPECT_EQ(CorrMaskForChannels(2, 1), 0);
    EXPECT_EQ(CorrMaskForChannels(3, 0), 0);
    // The cases fit an update that is due once the difference reaches twice the interval: 6 - 0
    // against 3.0, and 8 - 6 against 1.0.
    EXPECT_FALSE(CorrUpdateDue(5, 0, 3.0f));
    EXPECT_TRUE(CorrUpdateDue(6, 0, 3.0f));
    EXPECT_TRUE(CorrUpdateDue(8, 6, 1.0f));
    EXPECT_FALSE(CorrUpdateDue(7, 6, 1.0f));
}

}  // namespace
}  // namespace ts770
