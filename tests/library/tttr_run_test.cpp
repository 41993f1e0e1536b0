// Time-tagged measurements end to end against the complete simulated instrument: the
// real initialisation, the settings of the time-tagged modes, TS770_StartMeas, records
// read with TS770_ReadFiFo until the counting time is over, TS770_StopMeas. The records
// must be exactly those the instrument generated, in order.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "event_decoder.h"
#include "meas_fixture.h"
#include "tttr_control.h"
#include "tttr_generator.h"

namespace {

// Sync runs at 5 MHz and the two channels at 150 kHz and 80 kHz, with marker rates set for the
// first, third and fourth markers. The reference generator at the end must use these same options
// to reproduce the stream.
sim::TttrGeneratorOptions Options() {
    sim::TttrGeneratorOptions o;
    o.syncHz = 5e6;
    o.channelHz[0] = 150e3;
    o.channelHz[1] = 80e3;
    o.markerHz[0] = 2000;
    o.markerHz[2] = 500;
    o.markerHz[3] = 300;
    return o;
}

// The test runs once for each time-tagged mode code. SetUp installs the time-tagged registers on
// the instrument and makes the generator the engine's record source.
class TttrRun : public MeasFixture, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        MeasFixture::SetUp();
        control = sim::InstallTttr(inst);
        tttrGen = std::make_shared<sim::TttrGenerator>(control, Options());
        parts.engine->SetSource(tttrGen);
    }

    // Context is called after TS770_StartMeas, so the settings snapshot is the one in force during
    // the run. It is what the reference generator needs to produce the same records.
    sim::RunContext Context() {
        sim::RunContext run;
        run.modeCode = GetParam();
        run.baseResolutionPs = device.Module().GetModuleInfo().baseResolutionPs;
        run.channels = 2;
        run.settings = parts.settings->Snapshot();
        return run;
    }

    std::shared_ptr<sim::TttrControl> control;
    std::shared_ptr<sim::TttrGenerator> tttrGen;
};

TEST_P(TttrRun, RecordsReadBackExactlyUntilTheTimeIsOver) {
    const int mode = GetParam();
    std::vector<unsigned> buffer(TTREADMAX);
    int n = -1;
    EXPECT_EQ(TS770_ERROR_INVALID_MODE, TS770_ReadFiFo(kDev, buffer.data(), &n));  // histogramming

    ASSERT_EQ(TS770_ERROR_NONE, TS770_Initialize(kDev, mode, REFSRC_INTERNAL));
    // The initialisation itself leaves every marker enabled and an overflow hold time of 2.
    EXPECT_EQ(0xF, control->Snapshot().markerEnables);  // the initialisation's marker word
    EXPECT_EQ(2, control->Snapshot().holdTimeMs);
    ASSERT_EQ(TS770_ERROR_NONE, TS770_SetMarkerEdges(kDev, 1, 0, 1, 1));
    ASSERT_EQ(TS770_ERROR_NONE, TS770_SetMarkerEnable(kDev, 1, 0, 1, 1));
    ASSERT_EQ(TS770_ERROR_NONE, TS770_SetMarkerHoldoffTime(kDev, 2000));
    ASSERT_EQ(TS770_ERROR_NONE, TS770_SetOflCompression(kDev, 1));
    ASSERT_EQ(TS770_ERROR_NONE, TS770_SetEventFilterParams(kDev, 20000, 1, 1));  // isolated
    ASSERT_EQ(TS770_ERROR_NONE, TS770_SetEventFilterChannels(kDev, 0x001, 0x002));
    ASSERT_EQ(TS770_ERROR_NONE, TS770_EnableEventFilter(kDev, 1));

    constexpr int kTacqMs = 120;
    ASSERT_EQ(TS770_ERROR_NONE, TS770_StartMeas(kDev, kTacqMs));
    const sim::RunContext run = Context();
    // The filter test mode is refused while the measurement runs and accepted once it has stopped.
    EXPECT_EQ(TS770_ERROR_STATUS_FAIL, TS770_SetFilterTestMode(kDev, 1));

    std::vector<uint32_t> got;
    int reads = 0, emptyAfterEnd = 0;
    // Reading stops only after two empty reads once counting has ended, so records still in the
    // FIFO at the end are drained. The 5000-read cap makes a stream that never empties fail the
    // comparison instead of hanging.
    while (emptyAfterEnd < 2 && reads < 5000) {
        ASSERT_EQ(TS770_ERROR_NONE, TS770_ReadFiFo(kDev, buffer.data(), &n));
        ++reads;
        got.insert(got.end(), buffer.begin(), buffer.begin() + n);
        if (n == 0 && !Engine().Counting()) ++emptyAfterEnd;
    }
    ASSERT_EQ(TS770_ERROR_NONE, TS770_StopMeas(kDev));
    EXPECT_EQ(TS770_ERROR_NONE, TS770_SetFilterTestMode(kDev, 0));

    // The reference generator starts from the same control, options and run context, and makes one
    // Generate call for each millisecond of the 120 ms counting time. At least 1000 records are
    // required, so an empty or tiny stream cannot pass as equal.
    sim::TttrGenerator reference(control, Options());
    reference.BeginRun(run);
    std::vector<uint32_t> expected;
    for (int ms = 0; ms < kTacqMs; ++ms) reference.Generate(1e6, expected);
    ASSERT_GT(expected.size(), 1000u);
    EXPECT_EQ(expected, got);
    // Records are compared one for one and in order, and the engine must not have dropped any.
    EXPECT_EQ(0u, Engine().LostRecords());

    // What the settings ask for is in the stream: markers 1, 3, 4 only; photons of both
    // channels; overflow records.
    EventDecoder decoder(mode == MODE_T2 ? EventFormat::kT2 : EventFormat::kT3);
    size_t events[2] = {0, 0}, overflows = 0;
    uint8_t markerBits = 0;
    decoder.DecodeBlock(got.data(), got.size(), [&](const DecodedEvent& e) {
        if (e.kind == EventKind::kEvent && e.channel < 2) ++events[e.channel];
        // A marker record's channel carries marker bits, and OR-ing them collects every marker
        // seen. Enables (1,0,1,1) allow bits 0, 2 and 3, which make 0xD.
        if (e.kind == EventKind::kMarker) markerBits |= e.channel;
        if (e.kind == EventKind::kOverflow) ++overflows;
    });
    EXPECT_GT(events[0], 100u);
    EXPECT_GT(events[1], 100u);
    EXPECT_EQ(0xD, markerBits);
    EXPECT_GT(overflows, 0u);
}

// MODE_T2 decodes as the T2 format and MODE_T3 as the T3 format.
INSTANTIATE_TEST_SUITE_P(Modes, TttrRun, ::testing::Values(MODE_T2, MODE_T3));

}  // namespace
