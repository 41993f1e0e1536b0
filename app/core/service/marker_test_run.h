#pragma once
// The marker service test's measurement: all four markers on, one second of T2, every
// marker record counted. Runs on the caller's thread through the library.

#include <string>

namespace service {

struct MarkerTestResult {
    int markers[4] = {0, 0, 0, 0};
    std::string message;  // "FiFoOverrun!" or "Error in TTReadData!" when one was met
};

// Every way out stops the measurement; the record buffer is the run's own.
MarkerTestResult RunMarkerTest(int devidx);

}  // namespace service
