#include "marker_test_run.h"

#include <vector>

#include "marker_count.h"
#include "ts770lib.h"

namespace service {
namespace {

constexpr int kCountingTimeMs = 1000;
constexpr int kEmptyReadsBeforeEnd = 300;
// Empty reads in a row after the counting time that show the stream drained: one for
// each of the back-end's two stream buffers. An empty read waits up to 300 ms on the
// libusb back-end, so 300 of them would hold the dialog for a minute after a one-second
// count.
constexpr int kDrainedReads = 2;

bool FifoFull(int devidx) {
    int flags = 0;
    return TS770_GetFlags(devidx, &flags) == TS770_ERROR_NONE && (flags & FLAG_FIFOFULL) != 0;
}

// Reads until the counting time is over and the stream has drained (or after enough
// empty reads), a read fails or the FIFO overflows.
void ReadAndCount(int devidx, std::vector<unsigned>& records, MarkerTestResult& result) {
    int channels = 0;
    TS770_GetNumOfInputChannels(devidx, &channels);
    int emptyReads = 0;
    int emptyAfterEnd = 0;  // in a row, the counting time over
    for (;;) {
        int got = 0;
        if (TS770_ReadFiFo(devidx, records.data(), &got) != TS770_ERROR_NONE) {
            result.message = "Error in TTReadData!";
            return;
        }
        if (got <= 0) {
            int over = 0;
            TS770_CTCStatus(devidx, &over);
            ++emptyReads;
            emptyAfterEnd = over != 0 ? emptyAfterEnd + 1 : 0;
            if (over != 0 && (emptyReads > kEmptyReadsBeforeEnd || emptyAfterEnd >= kDrainedReads))
                return;
        } else {
            emptyAfterEnd = 0;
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
