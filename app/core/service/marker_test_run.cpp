#include "marker_test_run.h"

#include <vector>

#include "marker_count.h"
#include "ts770lib.h"

namespace service {
namespace {

constexpr int kCountingTimeMs = 1000;
constexpr int kEmptyReadsBeforeEnd = 300;

bool FifoFull(int devidx) {
    int flags = 0;
    return TS770_GetFlags(devidx, &flags) == TS770_ERROR_NONE && (flags & FLAG_FIFOFULL) != 0;
}

// Reads until the counting time is over (after enough empty reads), a read fails or
// the FIFO overflows.
void ReadAndCount(int devidx, std::vector<unsigned>& records, MarkerTestResult& result) {
    int channels = 0;
    TS770_GetNumOfInputChannels(devidx, &channels);
    int emptyReads = 0;
    for (;;) {
        int got = 0;
        if (TS770_ReadFiFo(devidx, records.data(), &got) != TS770_ERROR_NONE) {
            result.message = "Error in TTReadData!";
            return;
        }
        if (got <= 0) {
            int over = 0;
            TS770_CTCStatus(devidx, &over);
            if (++emptyReads > kEmptyReadsBeforeEnd && over != 0) return;
        } else {
            CountMarkers(records.data(), static_cast<size_t>(got), channels, result.markers);
        }
        if (FifoFull(devidx)) {
            result.message = "FiFoOverrun!";
            return;
        }
    }
}

}  // namespace

MarkerTestResult RunMarkerTest(int devidx) {
    MarkerTestResult result;
    std::vector<unsigned> records(TTREADMAX);
    TS770_SetMarkerEnable(devidx, 1, 1, 1, 1);
    TS770_StartMeas(devidx, kCountingTimeMs);
    if (FifoFull(devidx)) {
        result.message = "FiFoOverrun!";
    } else {
        ReadAndCount(devidx, records, result);
    }
    TS770_StopMeas(devidx);
    return result;
}

}  // namespace service
