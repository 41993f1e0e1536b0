#pragma once
// A scripted stand-in for the programming library's open, initialise and report
// functions, linked into the discovery tests instead of the real library.

#include <deque>
#include <string>
#include <vector>

struct FakeLibrary {
    int openResult[8];            // per index; TS770_ERROR_DEVICE_OPEN_FAIL by default
    std::string serial[8];        // written by a successful open (up to 8 characters)
    std::deque<int> initResults;  // consumed one per TS770_Initialize; 0 when empty
    int hardwareInfoResult = 0;
    std::string model = "Tessarin 770";
    std::string version = "1.0";
    int debugInfoResult = 0;
    std::string debugInfo = "last error: NONE \n";
    std::vector<std::string> calls;  // "open 0", "init 1 0 0", "info 1", "debug 1"

    FakeLibrary();
    void Reset();
    int Count(const std::string& prefix) const;
};

extern FakeLibrary g_fake;
