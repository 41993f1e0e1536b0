// The marker service test against the simulated instrument through the library.

#include "marker_test_run.h"

#include <gtest/gtest.h>

#include <cmath>

#include "service_run_fixture.h"

namespace {

using service_test::kDev;
using MarkerTestRun = service_test::ServiceRun;

TEST_F(MarkerTestRun, CountsTheGeneratedMarkers) {
    sim::TttrGeneratorOptions options;
    options.markerPulses = {{0, 100e6}, {0, 200e6}, {2, 300e6}, {3, 400e6}, {3, 500e6}, {3, 600e6}};
    UseGenerator(options);
    const service::MarkerTestResult result = service::RunMarkerTest(kDev);
    EXPECT_EQ("", result.message);
    EXPECT_EQ(2, result.markers[0]);
    EXPECT_EQ(0, result.markers[1]);
    EXPECT_EQ(1, result.markers[2]);
    EXPECT_EQ(3, result.markers[3]);
    EXPECT_EQ(0x0F, tttr->Snapshot().markerEnables) << "all four markers were enabled";
    EXPECT_FALSE(Measuring());
}

// Each FIFO read is 1 ms of counting here: the second of counting takes about 1,000
// reads; then two empty reads show the stream drained and the run ends (not 300 more,
// each up to 300 ms on the libusb back-end).
TEST_F(MarkerTestRun, EndsOnceTheStreamHasDrainedAfterTheCountingTime) {
    sim::TttrGeneratorOptions options;
    options.markerHz[1] = 1000;
    UseGenerator(options);
    const int readsBefore = inst.AccessCount(0x3C, sim::Access::Read);
    const service::MarkerTestResult result = service::RunMarkerTest(kDev);
    const int reads = inst.AccessCount(0x3C, sim::Access::Read) - readsBefore;
    EXPECT_EQ("", result.message);
    EXPECT_GE(reads, 1000);
    EXPECT_LE(reads, 1000 + 4);
    EXPECT_NEAR(1000, result.markers[1], 6 * std::sqrt(1000.0));
    EXPECT_FALSE(Measuring());
}

TEST_F(MarkerTestRun, EveryExitStopsTheMeasurement) {
    UseGenerator({});
    // A read that fails.
    inst.FailAccess(0x3C, sim::Access::Read, 3, 1000);
    service::MarkerTestResult result = service::RunMarkerTest(kDev);
    EXPECT_EQ("Error in TTReadData!", result.message);
    inst.ClearFaults();
    EXPECT_FALSE(Measuring());

    // The FIFO full at the start (error pending in the status, FIFO full in the error
    // register): nothing is read.
    inst.OnRead(0x00, [](sim::Instrument& i, uint16_t, uint16_t) { i.Poke32(0x00, 0x13); });
    inst.OnRead(0x0C, [](sim::Instrument& i, uint16_t, uint16_t) { i.Poke32(0x0C, 2); });
    const int readsBefore = inst.AccessCount(0x3C, sim::Access::Read);
    result = service::RunMarkerTest(kDev);
    EXPECT_EQ("FiFoOverrun!", result.message);
    EXPECT_EQ(readsBefore, inst.AccessCount(0x3C, sim::Access::Read));
    EXPECT_FALSE(Measuring());
}

}  // namespace
