// Two processes and one instrument index under Wine: each process has its own simulated
// instrument in a fake kit, but the busy mutex is the system's own. The second process
// to open index 0 through the library gets TS770_ERROR_DEVICE_BUSY until the first one
// closes it.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "kit_instrument.h"
#include "transport/win32_backend_system.h"
#include "ts770lib.h"

namespace {

constexpr const char* kExpectVariable = "TS770_BUSY_CHILD_EXPECT";
constexpr DWORD kChildTimeoutMs = 60000;

class BusyOverProcesses : public ::testing::Test {
  protected:
    winbackend::fake::FakeKit kit;
    winbackend::Win32BackendSystem system;
    KitInstrument instrument{kit};
    winbackend::UsbBackend backend{kit, system};
    BackendTransportScope scope{backend};
};

// Runs this program again as the second process; returns its exit code (0: it saw what
// it was told to expect).
DWORD RunChild(int expected) {
    char exe[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    if (n == 0 || n >= sizeof exe) return 100;
    SetEnvironmentVariableA(kExpectVariable, std::to_string(expected).c_str());
    std::string command = std::string("\"") + exe + "\" --gtest_filter=BusyChild.*";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableA(kExpectVariable, nullptr);
    if (!started) return 101;
    DWORD code = 102;
    if (WaitForSingleObject(process.hProcess, kChildTimeoutMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        TerminateProcess(process.hProcess, 103);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

TEST_F(BusyOverProcesses, SecondProcessIsRefusedUntilTheFirstCloses) {
    char serial[8] = {};
    ASSERT_EQ(TS770_ERROR_NONE, TS770_OpenDevice(0, serial));
    EXPECT_EQ(0u, RunChild(TS770_ERROR_DEVICE_BUSY)) << "the child opened a held index";
    ASSERT_EQ(TS770_ERROR_NONE, TS770_CloseDevice(0));
    EXPECT_EQ(0u, RunChild(TS770_ERROR_NONE)) << "the child could not open a free index";
}

// The second process (skipped unless started by the test above).
class BusyChild : public BusyOverProcesses {};

TEST_F(BusyChild, OpensIndexZero) {
    const char* expected = std::getenv(kExpectVariable);
    if (expected == nullptr) GTEST_SKIP() << "runs as the second process only";
    char serial[8] = {};
    EXPECT_EQ(std::atoi(expected), TS770_OpenDevice(0, serial));
}

}  // namespace
