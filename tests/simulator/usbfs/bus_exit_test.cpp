// A bus that is never destroyed (the program calls exit) still removes its testbed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#ifndef USBEMU_EXIT_HELPER
#error "USBEMU_EXIT_HELPER: path of the helper program"
#endif

namespace {

// The helper prints the testbed's root as its first line and exits with the bus still alive.
// pclose waits for it to end, so the stat below runs only after the process has exited.
TEST(EmulatedUsbBus, TestbedGoesWhenTheProgramExitsWithTheBusAlive) {
    FILE* pipe = popen(USBEMU_EXIT_HELPER, "r");
    ASSERT_NE(nullptr, pipe);
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = pclose(pipe);
    ASSERT_TRUE(read);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    std::string root = line;
    // fgets keeps the newline, and with it stat would look up a different path and fail, which
    // would pass the check for the wrong reason.
    if (!root.empty() && root.back() == '\n') root.pop_back();
    ASSERT_FALSE(root.empty());
    struct stat info;
    EXPECT_NE(0, stat(root.c_str(), &info)) << root << " is still there";
}

}  // namespace
