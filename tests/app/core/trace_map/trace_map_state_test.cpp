/*
 * Exercises the trace-map code against a CHistogram built on an in-memory profile and a fake
 * environment. A TraceMapState holds a block number and a shown flag per display trace;
 * ApplyTraceMap copies the state into the model's m_display.traceMap, and ReadTraceMap copies it
 * back. Other tests cover the window caption, which trace rows allow actions, clearing a block's
 * data and the per-trace readout texts, with FillBlock giving a block a known curve.
 */
#include "trace_map_state.h"

#include <gtest/gtest.h>

#include <memory>

#include "fake_environment.h"

namespace {

class TraceMapModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The class-wide flag is set before each model is built.
        CHistogram::SetFirstResetPending(true);
        model = std::make_unique<CHistogram>(TestServices(profile, environment));
    }
    // Block b holds a valid curve of n bins with counts[i] = i % 7 and a peak of 100.
    void FillBlock(int b, int n, double resolution) {
        uint32_t* counts = model->AllocateCountBuffer(b);
        // The rest of the fill writes through this pointer, so a null buffer ends the helper.
        ASSERT_NE(counts, nullptr);
        for (int i = 0; i < n; ++i) counts[i] = static_cast<uint32_t>(i % 7);
        counts[n / 2] = 100;
        model->m_curves[b].numberOfBins = n;
        model->m_curves[b].resolution = resolution;
        // A block counts as holding a curve only once it is marked valid.
        model->m_blockValid[b] = 1;
    }
    MemoryProfileStore profile;
    FakeEnvironment environment;
    std::unique_ptr<CHistogram> model;
};

TEST_F(TraceMapModelTest, PresetsMapSixteenBlocksAndKeepTheShownFlags) {
    TraceMapState state;
    state.shown[3] = 0;
    // Each preset maps trace k to block base + k and leaves the shown flags untouched, so trace 3
    // stays hidden through all four presets.
    for (int base : {0, 16, 32, 48}) {
        state.MapPreset(base);
        ApplyTraceMap(state, *model);
        for (int k = 0; k < kDisplayTraces; ++k) {
            EXPECT_EQ(model->m_display.traceMap[k].block, base + k);
            EXPECT_EQ(model->m_display.traceMap[k].shown, k == 3 ? 0 : 1);
        }
    }
    state.ShowAll(false);
    ApplyTraceMap(state, *model);
    EXPECT_EQ(model->m_display.traceMap[0].shown, 0);
    state.ShowAll(true);
    ApplyTraceMap(state, *model);
    EXPECT_EQ(model->m_display.traceMap[15].shown, 1);
}

TEST_F(TraceMapModelTest, ResetMappingThenApplyShowsOnlyTheMaskedTraces) {
    TraceMapState state;
    state.MapPreset(48);
    ApplyTraceMap(state, *model);
    for (unsigned mask : {255u, 1u}) {
        // Reset maps trace k back to block k and shows it only where bit k of the mask is set: 255
        // shows traces 0 to 7, and 1 shows only trace 0.
        state.ResetMapping(mask);
        ApplyTraceMap(state, *model);
        for (int k = 0; k < kDisplayTraces; ++k) {
            EXPECT_EQ(model->m_display.traceMap[k].block, k);
            EXPECT_EQ(model->m_display.traceMap[k].shown, static_cast<int>((mask >> k) & 1u))
                << mask;
        }
    }
}

TEST_F(TraceMapModelTest, BlocksOutsideTheRangeNeverReachTheModel) {
    TraceMapState state;
    ApplyTraceMap(state, *model);  // identity
    // 511 is taken, but 512 and -1 are dropped, so traces 1 and 2 keep blocks 1 and 2 from the
    // identity map.
    state.block[0] = 511;
    state.block[1] = 512;
    state.block[2] = -1;
    ApplyTraceMap(state, *model);
    EXPECT_EQ(model->m_display.traceMap[0].block, 511);
    EXPECT_EQ(model->m_display.traceMap[1].block, 1);
    EXPECT_EQ(model->m_display.traceMap[2].block, 2);
    TraceMapState read;
    ReadTraceMap(*model, &read);
    EXPECT_EQ(read.block[0], 511);
}

TEST_F(TraceMapModelTest, CaptionNamesTresBeforeSeq) {
    const std::string base = "Tessarin 770 Trace Mapping";
    EXPECT_EQ(TraceMapCaption(base, *model), base);
    model->m_dataSet.seqData = 1;
    EXPECT_EQ(TraceMapCaption(base, *model), base + " - (this is a SEQ mode file)");
    model->m_dataSet.tresData = 1;
    // With both flags set, the TRES text is used.
    EXPECT_EQ(TraceMapCaption(base, *model), base + " - (this is a TRES mode file)");
}

TEST_F(TraceMapModelTest, DeleteBlockClearsValidityCountsAndResolution) {
    FillBlock(5, 1000, 8);
    model->m_blockValid[6] = 1;  // valid, but without a count buffer
    // Block 5 holds data, so its row actions are enabled when the second argument is false and not
    // when it is true; invalid block 7 and block 600 both give false.
    EXPECT_TRUE(TraceRowActionsEnabled(*model, 5, false));
    EXPECT_FALSE(TraceRowActionsEnabled(*model, 5, true));
    EXPECT_FALSE(TraceRowActionsEnabled(*model, 7, false));
    EXPECT_FALSE(TraceRowActionsEnabled(*model, 600, false));

    DeleteBlockData(*model, 5);
    DeleteBlockData(*model, 6);
    DeleteBlockData(*model, 512);  // nothing
    // The deleted block's buffer stays allocated, but all kHistogramBins of its counts are zero
    // and its resolution and valid flag are cleared.
    EXPECT_EQ(model->m_blockValid[5], 0);
    EXPECT_EQ(model->m_curves[5].resolution, 0);
    const uint32_t* counts = model->CountBuffer(5);
    ASSERT_NE(counts, nullptr);
    for (int i = 0; i < kHistogramBins; ++i) ASSERT_EQ(counts[i], 0u) << i;
    EXPECT_FALSE(TraceRowActionsEnabled(*model, 5, false));
}

TEST_F(TraceMapModelTest, ReadoutsFollowTheMappingAndAreEmptyWithoutACurve) {
    FillBlock(20, 200, 64);
    model->m_blockValid[21] = 1;  // valid without a buffer: an empty curve
    // This bin count is larger than any buffer, and the block has no buffer at all; the readouts
    // must still treat it as an empty curve.
    model->m_curves[21].numberOfBins = 70000;
    model->m_meas.resolution = 64;
    TraceMapState state;
    state.block[0] = 20;
    state.block[1] = 21;
    ApplyTraceMap(state, *model);
    // Trace 0 shows block 20. Its readouts are resolution "64", the peak of 100 at bin 200 / 2 =
    // 100, and a time of 100 bins of 64 ps, which is 6.4 ns.
    const TraceMapReadouts r = ComputeTraceMapReadouts(*model);
    EXPECT_EQ(r.trace[0].resolution, "64");
    EXPECT_EQ(r.trace[0].maximum, "       100");
    EXPECT_EQ(r.trace[0].timeOfMax, "  6.400");  // bin 100 of 0.064 ns
    EXPECT_EQ(r.trace[1].total, "0.00e0");
    EXPECT_EQ(r.trace[1].maximum, "         0");
    for (int k = 2; k < kDisplayTraces; ++k) {
        EXPECT_EQ(r.trace[k].resolution, "") << k;  // blocks 2..15 hold nothing
        EXPECT_EQ(r.trace[k].width, "") << k;
    }
}

}  // namespace
