// The model's histogram measurement: start, poll, finish and stop against the
// scripted library interface.
#include <string>
#include <vector>

#include "model_fixture.h"
#include "stop_reason.h"

namespace {

using Calls = std::vector<std::string>;

// Adds one helper over ModelFixture for scripting the fake library's histogram array, which holds
// 65536 bins per channel back to back.
class MeasurementControl : public ModelFixture {
  protected:
    void SetCounts(int channel, const std::vector<std::pair<int, unsigned>>& bins) {
        // Index is channel × 65536 + bin, so channel 1, bin 3 lands at 65539; bins not listed keep
        // whatever they held, which is why the peak test zeroes the array first.
        for (auto [bin, count] : bins) lib.histograms[channel * 65536 + bin] = count;
    }
};

// Start copies the block's settings into its curve record, clears the block's valid flag and the
// live totals, and asks the library to start with the fixture's 10000 acquisition time.
TEST_F(MeasurementControl, StartAtBlock511RecordsOneCurveAndKeepsTheComputerAwake) {
    model->m_meas.subMode = 1;
    model->m_meas.curBlock = 511;
    // Non-zero before start, so the zero sum afterwards shows start reset both totals.
    model->m_live.totals[0] = model->m_live.totals[1] = 99;
    model->m_meas.binning = 4;
    model->m_inputs[0].cfdLevel = -77;
    // Set beforehand so that its being 0 after start shows start cleared it.
    model->m_blockValid[511] = 1;
    lib.resolution = 80.0;
    EXPECT_EQ(0, model->StartMeasurement());
    EXPECT_NE(nullptr, model->CountBuffer(511));
    const CurveRecord& c = model->m_curves[511];
    EXPECT_EQ(0, c.channelIndex);
    EXPECT_EQ(-77, c.channel.cfdLevel);
    EXPECT_DOUBLE_EQ(80.0, c.resolution);
    EXPECT_EQ(1, c.subMode);
    EXPECT_EQ(4, c.binning);
    // Both come from ModelFixture::SetUp: histLen 65536 and acqTime 10000.
    EXPECT_EQ(65536, c.numberOfBins);
    EXPECT_EQ(10000, c.acquisitionTime);
    EXPECT_EQ(1700000000u, c.timeOfRecording);
    EXPECT_EQ(0, model->m_blockValid[511]);
    EXPECT_EQ(0, model->m_live.totals[0] + model->m_live.totals[1]);
    // Start gives the host exactly one execution state; the stop below appends the second.
    EXPECT_EQ(std::vector<uint32_t>{0x80000041u}, host.executionStates);
    EXPECT_EQ("StartMeas 10000", lib.calls.back());

    EXPECT_EQ(0, model->StopMeasurement());
    EXPECT_EQ((std::vector<uint32_t>{0x80000041u, 0x80000000u}), host.executionStates);
}

// A failing library start or stop returns the library's code unchanged, reports it once to the
// host and marks the hardware inactive.
TEST_F(MeasurementControl, FailedLibraryStartOrStopDisablesTheInstrumentAndLetsTheComputerSleep) {
    lib.results["StartMeas"] = -10;
    EXPECT_EQ(-10, model->StartMeasurement());
    EXPECT_EQ(0, model->m_instrument.hardwareActive);
    EXPECT_EQ(std::vector<int>{-10}, host.reports);
    // The failed start already ran the end path, so both execution states appear without any stop
    // call.
    EXPECT_EQ((std::vector<uint32_t>{0x80000041u, 0x80000000u}), host.executionStates);
    model->StopMeasurement();  // the end path again: nothing more to release
    // Still two: the repeated end path handed the host nothing new.
    EXPECT_EQ(2u, host.executionStates.size());

    lib.results.clear();
    // Turned back on by hand because the failed start cleared it.
    model->m_instrument.hardwareActive = 1;
    host.reports.clear();
    EXPECT_EQ(0, model->StartMeasurement());
    lib.results["StopMeas"] = -11;
    EXPECT_EQ(-11, model->StopMeasurement());
    EXPECT_EQ(0, model->m_instrument.hardwareActive);
    EXPECT_EQ(std::vector<int>{-11}, host.reports);
    // Even a failed stop leaves as the last state the one a normal stop gives.
    EXPECT_EQ(0x80000000u, host.executionStates.back());
}

TEST_F(MeasurementControl, NotEnoughMemoryStartsNothing) {
    // Reset in ModelFixture::TearDown, so the refusal ends with this test.
    control::SetCountBufferRefusalForTests(true);
    model->m_blockValid[0] = 1;
    // A stop reason set before start; it must survive because nothing was started.
    model->m_curves[0].stopReason = 1;
    EXPECT_EQ(CHistogram::kStartNoMemory, model->StartMeasurement());
    EXPECT_EQ(std::vector<std::string>{"Not enough memory."}, host.messages);
    EXPECT_TRUE(lib.calls.empty());
    EXPECT_TRUE(host.executionStates.empty());
    EXPECT_EQ(1, model->m_blockValid[0]);  // the block is left as it was
    EXPECT_EQ(1, model->m_curves[0].stopReason);
    // Poll and finish skip a block without buffer.
    EXPECT_EQ(0, model->PollHistograms());
    model->FinishCurves();
    // Still 1: FinishCurves wrote nothing into the block that has no buffer.
    EXPECT_EQ(1, model->m_curves[0].stopReason);
}

TEST_F(MeasurementControl, PeakAndWidthFollowTheWalksFromThePeak) {
    // Half the peak decides the width. Second case: peak 200 at bin 1, half 100; bin 2 (150) adds,
    // bin 3 (99) ends the walk, and bin 0 does not add though it holds exactly 100, so 2 bins.
    // Third case: bins 5 and 6 both hold 100 and the first is the peak; half is 50, bins 6 and 4
    // add, bins 7 (40) and 3 (49) end the walks, so 3 bins.
    struct Case {
        std::vector<std::pair<int, unsigned>> bins;
        int peakBin;
        unsigned peakCount;
        float widthBins;
    } cases[] = {
        {{}, 0, 0, 0},                                                 // all zero
        {{{0, 100}, {1, 200}, {2, 150}, {3, 99}}, 1, 200, 2},          // bin 0 never adds
        {{{5, 100}, {6, 100}, {7, 40}, {4, 50}, {3, 49}}, 5, 100, 3},  // first largest
        {{{65535, 8}, {65534, 4}}, 65535, 8, 2},                       // right edge
    };
    // Bin 1 then gives peakTime 2 × (1 + 0.5) = 3 ns, the bin's centre, and 2 width bins give an
    // fwhm of 4 ns; a zero peak gives peakTime 0.
    lib.resolution = 2000.0;  // 2 ns per bin
    model->m_instrument.numInputChannels = 1;
    for (const Case& c : cases) {
        // Each case starts from an empty histogram, since SetCounts writes only the bins it lists.
        std::fill(lib.histograms.begin(), lib.histograms.end(), 0u);
        SetCounts(0, c.bins);
        ASSERT_EQ(0, model->StartMeasurement());
        ASSERT_EQ(0, model->PollHistograms());
        EXPECT_EQ(c.peakBin, model->m_live.peakBin[0]);
        EXPECT_EQ(c.peakCount, model->m_live.peakCount[0]);
        EXPECT_FLOAT_EQ(c.peakCount ? 2.0f * (c.peakBin + 0.5f) : 0.0f, model->m_live.peakTime[0]);
        EXPECT_FLOAT_EQ(2.0f * c.widthBins, model->m_live.fwhm[0]);
    }
}

TEST_F(MeasurementControl, PollMovesCountsAndRatesPerSubMode) {
    // Channel 0 totals 1000 + 500 = 1500 and channel 1 totals 7 in every case below.
    SetCounts(0, {{10, 1000}, {11, 500}});
    SetCounts(1, {{3, 7}});
    lib.syncRate = 1000000;
    lib.rates[0] = 500;
    lib.rates[1] = 600;
    // Oscilloscope: 1500 counts over the 1000 ms elapsed at the second poll is 1500 per second.
    // Integration: counts added since the previous poll, none at the second poll, and none either
    // when elapsed stays at 500.
    struct Case {
        int subMode;
        double elapsed1, elapsed2;
        int rate2;  // channel 0 after the second poll
    } cases[] = {
        {0, 500, 1000, 1500},  // oscilloscope: total / elapsed
        {1, 500, 1000, 0},     // integration: the total did not grow
        {1, 500, 500, 0},      // elapsed did not advance
    };
    for (const Case& c : cases) {
        model->m_meas.subMode = c.subMode;
        // Each case restarts, and start clears the live totals, so the counts grow from zero at
        // the first poll.
        ASSERT_EQ(0, model->StartMeasurement());
        lib.elapsed = c.elapsed1;
        ASSERT_EQ(0, model->PollHistograms());
        lib.elapsed = c.elapsed2;
        ASSERT_EQ(0, model->PollHistograms());
        EXPECT_EQ(1500, model->m_live.totals[0]);
        EXPECT_EQ(7, model->m_live.totals[1]);
        EXPECT_EQ(c.rate2, model->m_live.histCountRates[0]) << c.subMode;
        EXPECT_EQ(1000000, model->m_live.syncRate);
        EXPECT_EQ(600, model->m_live.inputRates[1]);
        // The poll also copies the bins into each block's count buffer.
        EXPECT_EQ(1000u, model->CountBuffer(0)[10]);
        EXPECT_EQ(7u, model->CountBuffer(1)[3]);
    }
    // Integration: the growth over the time between two polls.
    model->m_meas.subMode = 1;
    ASSERT_EQ(0, model->StartMeasurement());
    lib.elapsed = 1000;
    model->PollHistograms();
    // Growth from 0 at start to 1500 over 1000 ms is 1500 per second.
    EXPECT_EQ(1500, model->m_live.histCountRates[0]);
    // 10000 ms of acquisition less 1000 ms elapsed leaves 9 seconds.
    EXPECT_EQ(9, model->m_live.secondsToGo);
}

// A failed poll keeps nothing of what it read before the failure: the totals, rates
// and peaks stay those of the last whole poll, as the curves' counts do.
TEST_F(MeasurementControl, PollFailuresReturnTheirCodeAndOnlyTheHistogramReadIsReported) {
    // A poll calls GetElapsedMeasTime, GetAllHistograms and GetAllCountRates in that order, so a
    // rates failure comes after the histograms were read and must still leave them unkept.
    struct Case {
        const char* failing;
        int result;
        int reports;
    } cases[] = {
        {"GetElapsedMeasTime", CHistogram::kPollElapsedFailed, 0},
        {"GetAllHistograms", CHistogram::kPollHistogramsFailed, 1},
        {"GetAllCountRates", CHistogram::kPollRatesFailed, 0},
    };
    lib.syncRate = 5;
    for (const Case& c : cases) {
        lib.results.clear();
        host.reports.clear();
        ASSERT_EQ(0, model->StartMeasurement());
        model->m_live.totals[0] = 50;
        model->m_live.syncRate = 7;
        model->m_live.peakCount[0] = 9;
        const uint32_t bin100 = model->CountBuffer(0)[100];
        // The library's bin 100 is 1000 above the buffer's, so an unchanged buffer shows the
        // failed poll copied nothing.
        lib.histograms[100] = bin100 + 1000;
        lib.elapsed = 2500;
        // Whichever call fails, the poll returns its own code and keeps the library's -37 in
        // lastPollError.
        lib.results[c.failing] = -37;
        EXPECT_EQ(c.result, model->PollHistograms());
        EXPECT_EQ(-37, model->m_instrument.lastPollError);
        EXPECT_EQ(static_cast<size_t>(c.reports), host.reports.size()) << c.failing;
        EXPECT_EQ(50, model->m_live.totals[0]) << c.failing;
        EXPECT_EQ(7, model->m_live.syncRate) << c.failing;
        EXPECT_EQ(9u, model->m_live.peakCount[0]) << c.failing;
        // Elapsed stays 0 although the library now reports 2500.
        EXPECT_EQ(0, model->m_live.elapsed) << c.failing;
        EXPECT_EQ(bin100, model->CountBuffer(0)[100]) << c.failing;
    }
}

TEST_F(MeasurementControl, FinishedCurvesCarryStopReasonStopAfterAndRates) {
    // stopAfter is the whole 10000 ms exactly when the reason ends as 0; every other reason takes
    // the 3200 ms elapsed at the poll. Overflow stops only with stopOnOverflow set (reason 2);
    // SYSERROR gives -8 over overflow and over a passed failure; a passed failure replaces an
    // earlier reason of 1.
    struct Case {
        int stopOverflow, flags, reasonBefore, failure;
        int reason, stopAfter;
    } cases[] = {
        {0, 0, 0, 0, 0, 10000},                              // ran to its end
        {0, 0, 1, 0, 1, 3200},                               // user stop at 3.2 s
        {1, FLAG_OVERFLOW, 0, 0, 2, 3200},                   // overflow stop
        {0, FLAG_OVERFLOW, 0, 0, 0, 10000},                  // overflow without the stop
        {1, FLAG_OVERFLOW | FLAG_SYSERROR, 0, 0, -8, 3200},  // SYSERROR wins
        {0, 0, 1, kStopApiError, kStopApiError, 3200},       // a failure ended the run
        {0, FLAG_SYSERROR, 0, kStopApiError, -8, 3200},
    };
    SetCounts(0, {{100, 3200}});
    lib.syncRate = 40;
    lib.rates[0] = 30;
    for (const Case& c : cases) {
        model->m_meas.stopOnOverflow = c.stopOverflow;
        // Cleared each pass so the block holds counts of this run only; FinishCurves then marks it
        // valid.
        model->ClearBeforeStart();
        ASSERT_EQ(0, model->StartMeasurement());
        lib.elapsed = 3200;
        ASSERT_EQ(0, model->PollHistograms());
        // Written straight into the live state, where GetFlags keeps what it reads.
        model->m_live.flags = c.flags;
        model->m_curves[0].stopReason = c.reasonBefore;
        model->FinishCurves(c.failure);
        const CurveRecord& r = model->m_curves[0];
        EXPECT_EQ(c.reason, r.stopReason) << c.flags << " " << c.failure;
        EXPECT_EQ(c.stopAfter, r.stopAfter);
        // 3200 counts over 10000 ms is 320 per second; over 3200 ms, 1000.
        EXPECT_EQ(3200LL * 1000 / c.stopAfter, r.histCountRate);
        EXPECT_EQ(3200, r.integralCount);
        EXPECT_EQ(40, r.syncRate);
        EXPECT_EQ(30, r.inputRate);
        EXPECT_EQ(1, model->m_blockValid[0]);
    }
}

TEST_F(MeasurementControl, ABlockBecomesValidOnlyWithCountsOfThisRun) {
    // A stale raw-data id that a run without counts keeps and a run with counts clears.
    model->m_rawDataGuid[0] = "{old}";
    model->ClearBeforeStart();
    ASSERT_EQ(0, model->StartMeasurement());
    model->FinishCurves();  // stopped before the first poll
    EXPECT_EQ(0, model->m_blockValid[0]);
    EXPECT_EQ("{old}", model->m_rawDataGuid[0]);

    ASSERT_EQ(0, model->PollHistograms());
    model->FinishCurves();
    // The poll brought this run's counts, so the block turns valid and its old id is dropped.
    EXPECT_EQ(1, model->m_blockValid[0]);
    EXPECT_EQ("", model->m_rawDataGuid[0]);

    model->ClearBeforeStart();  // the next run starts with nothing
    ASSERT_EQ(0, model->StartMeasurement());
    // No poll after this start: the block goes back to invalid though the previous run left it
    // valid.
    model->FinishCurves();
    EXPECT_EQ(0, model->m_blockValid[0]);
}

TEST_F(MeasurementControl, CountingTimeStatusNeverTurnsAFailureIntoTimeOver) {
    lib.ctc = 1;
    EXPECT_EQ(1, model->IsCtcDone());
    lib.ctc = 0;
    EXPECT_EQ(0, model->IsCtcDone());
    lib.ctc = 1;
    // A failing status call returns its -4 even though the library would report the time as over.
    lib.results["CTCStatus"] = -4;
    EXPECT_EQ(-4, model->IsCtcDone());
}

TEST_F(MeasurementControl, FlagsAreKeptOnlyWhenRead) {
    lib.flags = FLAG_OVERFLOW;
    int flags = 0;
    EXPECT_EQ(0, model->GetFlags(&flags));
    EXPECT_EQ(FLAG_OVERFLOW, flags);
    EXPECT_EQ(FLAG_OVERFLOW, model->m_live.flags);
    lib.flags = FLAG_SYSERROR;
    lib.results["GetFlags"] = -2;
    flags = 5;
    // On failure both the caller's value (5) and the live flags stay as they were.
    EXPECT_EQ(-2, model->GetFlags(&flags));
    EXPECT_EQ(5, flags);
    EXPECT_EQ(FLAG_OVERFLOW, model->m_live.flags);
}

TEST_F(MeasurementControl, WarningsAccumulateAndOnlyMaskedOnesGiveAText) {
    model->m_profile.warningsMask = WARNING_SYNC_RATE_ZERO;
    lib.warningsText = "Sync rate is zero";
    // Only a bit outside the mask is set: no text.
    lib.warnings = WARNING_INPT_RATE_ZERO;
    EXPECT_EQ("", model->GetWarningsText());
    lib.warnings = WARNING_SYNC_RATE_ZERO | WARNING_INPT_RATE_ZERO;
    EXPECT_EQ("Sync rate is zero", model->GetWarningsText());
    EXPECT_EQ("GetWarningsText 1", lib.calls.back());
    // The live warnings keep every bit read, masked or not.
    EXPECT_EQ(WARNING_SYNC_RATE_ZERO | WARNING_INPT_RATE_ZERO, model->m_live.warnings);
    lib.results["GetWarnings"] = -1;
    // A failing GetWarnings gives no text.
    EXPECT_EQ("", model->GetWarningsText());
}

}  // namespace
