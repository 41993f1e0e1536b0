// The marker service test through the instrument interface's scripted fake: a FIFO
// that fills in the middle of the run.

#include <gtest/gtest.h>

#include "fake_instrument.h"
#include "marker_test_run.h"

namespace {

// Reports the FIFO full once the first block of records has been read.
class FillingFifo : public FakeInstrument {
  public:
    int GetFlags(int* f) override {
        FakeInstrument::GetFlags(f);
        if (Count("ReadFiFo") > 0) *f |= FLAG_FIFOFULL;
        return 0;
    }
};

constexpr uint32_t Marker(uint32_t bits) {
    return 0x80000000u | bits << 25;
}

TEST(MarkerTestThroughTheInterface, AFifoFullMidRunKeepsTheCountsAndStops) {
    FillingFifo api;
    api.fifoReads = {{Marker(1), Marker(3), Marker(8)}, {Marker(1), Marker(1)}};
    const service::MarkerTestResult result = service::RunMarkerTest(api);
    EXPECT_EQ("FiFoOverrun!", result.message);
    // The first read counted, the second never made.
    EXPECT_EQ(2, result.markers[0]);
    EXPECT_EQ(1, result.markers[1]);
    EXPECT_EQ(0, result.markers[2]);
    EXPECT_EQ(1, result.markers[3]);
    EXPECT_EQ(1, api.Count("ReadFiFo"));
    EXPECT_EQ((std::vector<std::string>{"SetMarkerEnable 1 1 1 1", "StartMeas 1000"}),
              (std::vector<std::string>{api.calls[0], api.calls[1]}));
    EXPECT_EQ("StopMeas", api.calls.back());
}

}  // namespace
