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

bool FifoFull(int devidx) {
    int flags = 0;
    return TS770_GetFlags(devidx, &flags) == TS770_ERROR_NONE && (flags & FLAG_FIFOFULL) != 0;
}

// Reads until the counting time is over and the stream has drained, a read fails or
// the FIFO overflows.
void ReadAndCount(int devidx, std::vector<unsigned>& records, const MarkerTestPacing& pacing,
                  MarkerTestResult& result) {
    int channels = 0;
    TS770_GetNumOfInputChannels(devidx, &channels);
    StreamDrain drain(pacing.clock);
    for (;;) {
        int got = 0;
        if (TS770_ReadFiFo(devidx, records.data(), &got) != TS770_ERROR_NONE) {
            result.message = "Error in TTReadData!";
            return;
        }
        if (got <= 0) {
            int over = 0;
            TS770_CTCStatus(devidx, &over);
            if (drain.Ended(0, over != 0)) return;
            if (over != 0) Pause(pacing, kDrainPauseMs);
        } else {
            drain.Ended(got, false);
            CountMarkers(records.data(), static_cast<size_t>(got), channels, result.markers);
        }
        if (FifoFull(devidx)) {
            result.message = "FiFoOverrun!";
            return;
        }
    }
}

}  // namespace

int PrepareMarkerTest(InstrumentApi& api) {
    return api.Initialize(MODE_T2, REFSRC_INTERNAL);
}

MarkerTestResult RunMarkerTest(int devidx, const MarkerTestPacing& pacing) {
    MarkerTestResult result;
    std::vector<unsigned> records(TTREADMAX);
    TS770_SetMarkerEnable(devidx, 1, 1, 1, 1);
    TS770_StartMeas(devidx, kCountingTimeMs);
    if (FifoFull(devidx)) {
        result.message = "FiFoOverrun!";
    } else {
        ReadAndCount(devidx, records, pacing, result);
    }
    TS770_StopMeas(devidx);
    return result;
}

}  // namespace service
