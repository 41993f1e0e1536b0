// The marker service test against the simulated instrument through the library.

#include "marker_test_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "service_run_fixture.h"

namespace {


class MarkerTestRun : public service_test::ServiceRun {
  protected:
    // A clock that the test's pauses move on.
    service::MarkerTestPacing FakePacing() {
        service::MarkerTestPacing pacing;
        pacing.clock = [this] { return clockMs; };
        pacing.sleep = [this](int ms) {
            clockMs += ms;
            ++pauses;
        };
        return pacing;
    }
    int64_t clockMs = 0;
    int pauses = 0;
};

TEST_F(MarkerTestRun, CountsTheGeneratedMarkers) {
    sim::TttrGeneratorOptions options;
    options.markerPulses = {{0, 100e6}, {0, 200e6}, {2, 300e6}, {3, 400e6}, {3, 500e6}, {3, 600e6}};
    UseGenerator(options);
    const service::MarkerTestResult result = service::RunMarkerTest(api, FakePacing());
    EXPECT_EQ("", result.message);
    EXPECT_EQ(2, result.markers[0]);
    EXPECT_EQ(0, result.markers[1]);
    EXPECT_EQ(1, result.markers[2]);
    EXPECT_EQ(3, result.markers[3]);
    EXPECT_EQ(0x0F, tttr->Snapshot().markerEnables) << "all four markers were enabled";
    EXPECT_FALSE(Measuring());
}

// Each FIFO read is 1 ms of counting here: the second of counting takes about 1,000
// reads. Then the run ends once no record has come for half a second, however long an
// empty read lasts: two reads of 300 ms (libusb), nine of 50 ms (the Windows back-end),
// 51 that return at once with the pauses of 10 ms between them.
TEST_F(MarkerTestRun, EndsHalfASecondAfterTheStreamHasDrained) {
    struct Case {
        int readMs;      // what one read lasts
        int drainReads;  // empty reads after the counting time
    };
    for (const Case& c : {Case{0, 51}, Case{50, 9}, Case{300, 2}}) {
        SCOPED_TRACE(c.readMs);
        sim::TttrGeneratorOptions options;
        options.markerHz[1] = 1000;
        UseGenerator(options);
        sim::MeasurementEngine* engine = measurement.engine.get();
        inst.OnRead(0x3C, [this, engine, &c](sim::Instrument& i, uint16_t, uint16_t) {
            clockMs += c.readMs;
            engine->ReadFifoLevel(i);
        });
        pauses = 0;
        const int readsBefore = inst.AccessCount(0x3C, sim::Access::Read);
        const service::MarkerTestResult result = service::RunMarkerTest(api, FakePacing());
        const int reads = inst.AccessCount(0x3C, sim::Access::Read) - readsBefore;
        EXPECT_EQ("", result.message);
        // The pauses come after each empty read past the counting time but the last.
        EXPECT_EQ(pauses, c.drainReads - 1);
        EXPECT_GE(reads, 1000 + c.drainReads);
        EXPECT_LE(reads, 1000 + c.drainReads + 4);
        EXPECT_NEAR(1000, result.markers[1], 6 * std::sqrt(1000.0));
        EXPECT_FALSE(Measuring());
    }
}

TEST_F(MarkerTestRun, EveryExitStopsTheMeasurement) {
    UseGenerator({});
    // A read that fails.
    inst.FailAccess(0x3C, sim::Access::Read, 3, 1000);
    service::MarkerTestResult result = service::RunMarkerTest(api, FakePacing());
    EXPECT_EQ("Error in TTReadData!", result.message);
    inst.ClearFaults();
    EXPECT_FALSE(Measuring());

    // The FIFO full at the start (error pending in the status, FIFO full in the error
    // register): nothing is read.
    inst.OnRead(0x00, [](sim::Instrument& i, uint16_t, uint16_t) { i.Poke32(0x00, 0x13); });
    inst.OnRead(0x0C, [](sim::Instrument& i, uint16_t, uint16_t) { i.Poke32(0x0C, 2); });
    const int readsBefore = inst.AccessCount(0x3C, sim::Access::Read);
    result = service::RunMarkerTest(api, FakePacing());
    EXPECT_EQ("FiFoOverrun!", result.message);
    EXPECT_EQ(readsBefore, inst.AccessCount(0x3C, sim::Access::Read));
    EXPECT_FALSE(Measuring());
}

}  // namespace
