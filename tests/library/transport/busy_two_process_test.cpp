// Two processes and one instrument index under Wine: each process has its own simulated
// instrument in a fake kit, but the busy mutex is the system's own. The second process
// to open index 0 through the library gets TS770_ERROR_DEVICE_BUSY until the first one
// closes it.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit_instrument.h"
#include "transport/win32_backend_system.h"
#include "ts770lib.h"

namespace {

constexpr const char* kChildVariable = "TS770_BUSY_CHILD";
// The child ends with this minus its open's result, so that neither a crash nor a
// skipped test can pass for an answer.
constexpr UINT kChildExitBase = 1000;
constexpr DWORD kChildTimeoutMs = 60000;

class BusyOverProcesses : public ::testing::Test {
  protected:
    winbackend::fake::FakeKit kit;
    winbackend::Win32BackendSystem system;
    KitInstrument instrument{kit};
    winbackend::UsbBackend backend{kit, system};
    BackendTransportScope scope{backend};
};

// Runs this program again as the second process; returns the result of its open.
int RunChild() {
    char exe[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    if (n == 0 || n >= sizeof exe) return 1;
    SetEnvironmentVariableA(kChildVariable, "1");
    std::string command = std::string("\"") + exe + "\" --gtest_filter=BusyChild.*";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableA(kChildVariable, nullptr);
    if (!started) return 1;
    DWORD code = 0;
    if (WaitForSingleObject(process.hProcess, kChildTimeoutMs) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        TerminateProcess(process.hProcess, 0);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (code < kChildExitBase) return 1;  // no answer (1 is no result of an open)
    return static_cast<int>(kChildExitBase) - static_cast<int>(code);
}

TEST_F(BusyOverProcesses, SecondProcessIsRefusedUntilTheFirstCloses) {
    char serial[8] = {};
    ASSERT_EQ(TS770_ERROR_NONE, TS770_OpenDevice(0, serial));
    EXPECT_EQ(TS770_ERROR_DEVICE_BUSY, RunChild()) << "the index is held by this process";
    ASSERT_EQ(TS770_ERROR_NONE, TS770_CloseDevice(0));
    EXPECT_EQ(TS770_ERROR_NONE, RunChild()) << "the index is free again";
}

// The second process (skipped unless started by the test above).
class BusyChild : public BusyOverProcesses {};

TEST_F(BusyChild, OpensIndexZero) {
    if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "the second process only";
    char serial[8] = {};
    const int rc = TS770_OpenDevice(0, serial);
    std::fflush(stdout);
    ExitProcess(kChildExitBase - static_cast<UINT>(rc));
}

}  // namespace
