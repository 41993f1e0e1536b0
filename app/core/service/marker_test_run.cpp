#include "marker_test_run.h"

#include <chrono>
#include <thread>
#include <vector>

#include "instrument_api.h"
#include "marker_count.h"
#include "ts770lib.h"

namespace service {
namespace {

constexpr int kCountingTimeMs = 1000;
// Between empty reads once the counting time is over: a back-end that returns at once
// is not asked in a tight loop while the stream drains.
constexpr int kDrainPauseMs = 10;

void Pause(const MarkerTestPacing& pacing, int ms) {
    if (pacing.sleep) {
        pacing.sleep(ms);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

bool FifoFull(InstrumentApi& api) {
    int flags = 0;
    return api.GetFlags(&flags) == TS770_ERROR_NONE && (flags & FLAG_FIFOFULL) != 0;
}

// Reads until the counting time is over and the stream has drained, a read fails or
// the FIFO overflows.
void ReadAndCount(InstrumentApi& api, std::vector<unsigned>& records,
                  const MarkerTestPacing& pacing, MarkerTestResult& result) {
    int channels = 0;
    api.GetNumOfInputChannels(&channels);
    StreamDrain drain(pacing.clock);
    for (;;) {
        int got = 0;
        if (api.ReadFiFo(records.data(), &got) != TS770_ERROR_NONE) {
            result.message = "Error in TTReadData!";
            return;
        }
        if (got <= 0) {
            int over = 0;
            api.CTCStatus(&over);
            if (drain.Ended(0, over != 0)) return;
            if (over != 0) Pause(pacing, kDrainPauseMs);
        } else {
            drain.Ended(got, false);
            CountMarkers(records.data(), static_cast<size_t>(got), channels, result.markers);
        }
        if (FifoFull(api)) {
            result.message = "FiFoOverrun!";
            return;
        }
    }
}

}  // namespace

int PrepareMarkerTest(InstrumentApi& api) {
    return api.Initialize(MODE_T2, REFSRC_INTERNAL);
}

MarkerTestResult RunMarkerTest(InstrumentApi& api, const MarkerTestPacing& pacing) {
    MarkerTestResult result;
    std::vector<unsigned> records(TTREADMAX);
    api.SetMarkerEnable(1, 1, 1, 1);
    api.StartMeas(kCountingTimeMs);
    if (FifoFull(api)) {
        result.message = "FiFoOverrun!";
    } else {
        ReadAndCount(api, records, pacing, result);
    }
    api.StopMeas();
    return result;
}

}  // namespace service
