// The DLL's detach: on FreeLibrary each device is wound down in order (thread, stream,
// close); at process exit nothing is touched.

#include "dll_detach.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ts770lib.h"

namespace {

// Each fake operation appends its name and device index here, so a test compares the whole order
// of calls across all devices in one vector.
std::vector<std::string> g_calls;
int g_stuckDevice = -1;  // the device whose thread does not end

// Returns -1 only for g_stuckDevice; Expected shows that DetachDevices then skips that device's
// stream and close but still goes on to the devices after it.
int StopThread(int devidx) {
    g_calls.push_back("thread" + std::to_string(devidx));
    return devidx == g_stuckDevice ? -1 : 0;
}
int EndStreaming(int devidx) {
    g_calls.push_back("stream" + std::to_string(devidx));
    return 0;
}
int Close(int devidx) {
    g_calls.push_back("close" + std::to_string(devidx));
    return 0;
}
const DetachOps kOps = {StopThread, EndStreaming, Close};

class DllDetach : public ::testing::Test {
  protected:
    void SetUp() override {
        g_calls.clear();
        g_stuckDevice = -1;
    }
    // Builds the call order DetachDevices must produce. With skip = 3, device 3 contributes only
    // "thread3" and every other device gives thread, stream, close. With skip = -1, no index
    // matches, so all three calls appear for each device.
    static std::vector<std::string> Expected(int skip) {
        std::vector<std::string> calls;
        for (int d = 0; d < MAXDEVNUM; ++d) {
            const std::string n = std::to_string(d);
            calls.push_back("thread" + n);
            if (d == skip) continue;
            calls.push_back("stream" + n);
            calls.push_back("close" + n);
        }
        return calls;
    }
};

TEST_F(DllDetach, FreeLibraryStopsStreamsAndClosesEveryIndexInOrder) {
    DetachDevices(false, kOps);
    EXPECT_EQ(Expected(-1), g_calls);
}

TEST_F(DllDetach, ProcessExitDoesNoDeviceWork) {
    DetachDevices(true, kOps);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(DllDetach, ADeviceWhoseThreadDoesNotEndIsLeftOpen) {
    // Covers the first, a middle and the last index. g_calls is cleared each round because SetUp
    // runs only once for the whole loop.
    for (int stuck : {0, 3, MAXDEVNUM - 1}) {
        g_calls.clear();
        g_stuckDevice = stuck;
        DetachDevices(false, kOps);
        EXPECT_EQ(Expected(stuck), g_calls) << "stuck " << stuck;
    }
}

}  // namespace
