#include "deadtime_test_run.h"

#include <cstdint>
#include <vector>

#include "deadtime_analysis.h"
#include "instrument_api.h"
#include "ts770lib.h"

namespace service {

DeadtimeTestResult RunDeadtimeTest(InstrumentApi& api, double* shortest0, double* shortest1) {
    DeadtimeTestResult result;
    DeadtimeAnalysis state;
    AnalyseRecords(state, nullptr, 0, nullptr, nullptr);
    // Room for the largest fill position below the goal plus one full read.
    std::vector<uint32_t> records(static_cast<size_t>(kDeadtimeRecordsWanted) + TTREADMAX);
    api.StartMeas(kDeadtimeCountingMs);
    int filled = 0;
    int tries = 0;
    while (filled < kDeadtimeRecordsWanted) {
        if (tries == kDeadtimeReadTries) {
            result.title = "Oops, no data!";
            break;
        }
        ++tries;
        int got = 0;
        if (api.ReadFiFo(&records[static_cast<size_t>(filled)], &got) != TS770_ERROR_NONE) {
            result.title = "Oops, Error in TTReadData!";
            continue;
        }
        // A count outside one read's room is not taken as records.
        if (got > 0 && got <= TTREADMAX) filled += got;
    }
    result.collected = filled;
    result.analysis =
        AnalyseRecords(state, records.data(), static_cast<size_t>(filled), shortest0, shortest1);
    api.StopMeas();
    return result;
}

}  // namespace service
