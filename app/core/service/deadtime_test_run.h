#pragma once
// The dead-time service test's measurement: five seconds of counting started, records
// collected until 131,072 are there (at most 100 reads), analysed, the measurement
// stopped. Runs on the caller's thread through the instrument's library calls.

#include <string>

class InstrumentApi;

namespace service {

constexpr int kDeadtimeRecordsWanted = 0x20000;
constexpr int kDeadtimeReadTries = 100;
constexpr int kDeadtimeCountingMs = 5000;

struct DeadtimeTestResult {
    int analysis = 0;   // AnalyseRecords' result: 0, or -1 when it stopped at a bad record
    int collected = 0;  // records read
    std::string title;  // "Oops, Error in TTReadData!" or "Oops, no data!" when met
};

// The shortest intervals (ns) of channels 0 and 1 go to shortest0 and shortest1; an
// analysis that stops at a bad record leaves them as they were. Every way out stops
// the measurement; the record buffer is the run's own.
DeadtimeTestResult RunDeadtimeTest(InstrumentApi& api, double* shortest0, double* shortest1);

}  // namespace service
