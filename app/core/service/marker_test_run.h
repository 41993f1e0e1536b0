#pragma once
// The marker service test's measurement: all four markers on, one second of T2, every
// marker record counted. Runs on the caller's thread through the instrument's library calls.

#include <functional>
#include <string>

#include "stream_drain.h"

class InstrumentApi;

namespace service {

struct MarkerTestResult {
    int markers[4] = {0, 0, 0, 0};
    std::string message;  // "FiFoOverrun!" or "Error in TTReadData!" when one was met
};

// The clock that times the end after the counting time and the pause between empty
// reads then; null: the system's.
struct MarkerTestPacing {
    MillisecondClock clock;
    std::function<void(int ms)> sleep;
};

// What opening the dialog does: the instrument into T2 on its internal reference clock,
// where it stays. The library's result.
int PrepareMarkerTest(InstrumentApi& api);

// Every way out stops the measurement; the record buffer is the run's own.
MarkerTestResult RunMarkerTest(InstrumentApi& api, const MarkerTestPacing& pacing = {});

}  // namespace service
