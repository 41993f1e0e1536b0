// Two processes and the system's busy mutex under Wine. Each process has simulated
// instruments of its own in a fake kit, but the mutex is the system's: it names the
// instrument (its serial number), so a second process is kept off that instrument under
// whatever index it asks for it, and is not kept off another instrument at the same
// index.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "kit_instrument.h"
#include "winusb/win32_backend_system.h"
#include "ts770lib.h"

namespace {

// Set in the second process: "<serial> <address> <index>", the instrument it has and
// the index it opens.
constexpr const char* kChildVariable = "TS770_BUSY_CHILD";
// The child ends with this minus its open's result, so that neither a crash nor a
// skipped test can pass for an answer.
constexpr UINT kChildExitBase = 1000;
constexpr DWORD kChildTimeoutMs = 60000;

struct ChildPlan {
    unsigned serial = 1000001;
    unsigned address = 1;
    int devidx = 0;
};

ChildPlan PlanFromEnvironment() {
    ChildPlan plan;
    if (const char* text = std::getenv(kChildVariable)) {
        std::sscanf(text, "%u %u %d", &plan.serial, &plan.address, &plan.devidx);
    }
    return plan;
}

class BusyOverProcesses : public ::testing::Test {
  protected:
    winbackend::fake::FakeKit kit;
    winbackend::Win32BackendSystem system;
    ChildPlan plan = PlanFromEnvironment();
    KitInstrument instrument{kit, plan.serial, static_cast<uint8_t>(plan.address)};
    winbackend::UsbBackend backend{kit, system};
    BackendTransportScope scope{backend};
};

// Runs this program again as the second process, with one instrument (serial number,
// address byte) that it opens at devidx; returns the result of its open.
int RunChild(unsigned serial, unsigned address, int devidx) {
    char exe[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    if (n == 0 || n >= sizeof exe) return 1;
    const std::string plan =
        std::to_string(serial) + " " + std::to_string(address) + " " + std::to_string(devidx);
    SetEnvironmentVariableA(kChildVariable, plan.c_str());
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

TEST_F(BusyOverProcesses, TheMutexKeepsTheInstrumentNotTheIndex) {
    char serial[8] = {};
    ASSERT_EQ(TS770_ERROR_NONE, TS770_OpenDevice(0, serial));
    ASSERT_STREQ("1000001", serial);
    EXPECT_EQ(TS770_ERROR_DEVICE_BUSY, RunChild(1000001, 1, 0))
        << "the same instrument at the same index";
    EXPECT_EQ(TS770_ERROR_DEVICE_BUSY, RunChild(1000001, 2, 1))
        << "the same instrument asked for at another index";
    EXPECT_EQ(TS770_ERROR_NONE, RunChild(1000002, 1, 0))
        << "another instrument at the index this process uses is free";
    ASSERT_EQ(TS770_ERROR_NONE, TS770_CloseDevice(0));
    EXPECT_EQ(TS770_ERROR_NONE, RunChild(1000001, 2, 1)) << "the instrument is free again";
}

// The second process (skipped unless started by the test above).
class BusyChild : public BusyOverProcesses {};

TEST_F(BusyChild, OpensItsIndex) {
    if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "the second process only";
    char serial[8] = {};
    const int rc = TS770_OpenDevice(plan.devidx, serial);
    std::fflush(stdout);
    ExitProcess(kChildExitBase - static_cast<UINT>(rc));
}

}  // namespace
