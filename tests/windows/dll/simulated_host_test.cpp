// TS770Lib.dll with the simulated instrument behind it (simulated_host_module.cpp in
// place of bvusbhost): the DLL's measurement functions under Wine, and what its
// unloading does to a device that is measuring.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ts770_dll.h"

namespace {

// Device index that every test opens and measures; no other device is touched.
constexpr int kDev = 0;
// With the 10 ms sleeps, each poll loop gives up after about 2000 × 10 ms = 20 s.
constexpr int kPollLimit = 2000;  // 10 ms apart
// Slot numbers as the simulated host records them in its trace; the unload test locates the last
// call of each.
constexpr int kSlotBulkRead = 7;
constexpr int kSlotCloseDevice = 10;
constexpr int kSlotStartBulkReads = 17;

// GetModuleHandleA only finds the host module once TS770Lib.dll has loaded it; it does not load
// it.
HMODULE Host() {
    return GetModuleHandleA("bvusbhost.dll");
}

struct Trace {
    std::vector<int> slots, lastArgs;
};
// Copies the host's call log, one entry per call in call order, with the last argument of each
// call beside its slot; an empty trace comes back when the export is absent.
Trace HostTrace() {
    Trace t;
    auto fn = reinterpret_cast<int (*)(int*, int*, int)>(
        reinterpret_cast<void*>(GetProcAddress(Host(), "SimHostTrace")));
    if (fn == nullptr) return t;
    // Both buffers get room for 100000 entries, and that capacity goes to the export as its third
    // argument.
    t.slots.resize(100000);
    t.lastArgs.resize(100000);
    const int n = fn(t.slots.data(), t.lastArgs.data(), static_cast<int>(t.slots.size()));
    // Both vectors are cut to the count the export returns, so indexes from LastIndexOf line up in
    // slots and lastArgs.
    t.slots.resize(n);
    t.lastArgs.resize(n);
    return t;
}

// -1 when the host or its export cannot be found, so a test expecting 1 or 0 fails instead of
// calling through null.
int HostIsOpen(int devidx) {
    auto fn = reinterpret_cast<int (*)(int)>(
        reinterpret_cast<void*>(GetProcAddress(Host(), "SimHostIsOpen")));
    return fn == nullptr ? -1 : fn(devidx);
}

// Scans from the end down to index from inclusive and returns the highest match, -1 when none or v
// is empty; e.g. v = {7, 17, 7} and value 7 give 2.
int LastIndexOf(const std::vector<int>& v, int value, size_t from = 0) {
    for (size_t i = v.size(); i-- > from;) {
        if (v[i] == value) return static_cast<int>(i);
    }
    return -1;
}

class SimulatedHost : public ::testing::Test {
  protected:
    // Every function is resolved by its plain exported name; a missing one ends the test before
    // any device call.
    void SetUp() override {
        ASSERT_TRUE(dll_.Loaded());
        open_ = TS770_DLL_FN(dll_, TS770_OpenDevice);
        initialize_ = TS770_DLL_FN(dll_, TS770_Initialize);
        startMeas_ = TS770_DLL_FN(dll_, TS770_StartMeas);
        stopMeas_ = TS770_DLL_FN(dll_, TS770_StopMeas);
        ctcStatus_ = TS770_DLL_FN(dll_, TS770_CTCStatus);
        ASSERT_TRUE(open_ && initialize_ && startMeas_ && stopMeas_ && ctcStatus_);
    }
    // The serial buffer receives the device's serial from OpenDevice; the mode picks histogram or
    // T2 for the measurement that follows.
    void OpenAndInitialise(int mode) {
        char serial[8] = {};
        ASSERT_EQ(0, open_(kDev, serial));
        ASSERT_EQ(0, initialize_(kDev, mode, REFSRC_INTERNAL));
    }
    // Polls until CTCStatus reports the counting time over (over = 1), sleeping only while it is
    // not.
    void WaitForCountingTime() {
        int over = 0;
        for (int i = 0; i < kPollLimit && over == 0; ++i) {
            ASSERT_EQ(0, ctcStatus_(kDev, &over));
            if (over == 0) Sleep(10);
        }
        ASSERT_EQ(1, over);
    }

    Ts770Dll dll_;
    decltype(&TS770_OpenDevice) open_ = nullptr;
    decltype(&TS770_Initialize) initialize_ = nullptr;
    decltype(&TS770_StartMeas) startMeas_ = nullptr;
    decltype(&TS770_StopMeas) stopMeas_ = nullptr;
    decltype(&TS770_CTCStatus) ctcStatus_ = nullptr;
};

TEST_F(SimulatedHost, HistogramMeasurement) {
    OpenAndInitialise(MODE_HIST);
    auto getHistogram = TS770_DLL_FN(dll_, TS770_GetHistogram);
    ASSERT_NE(nullptr, getHistogram);
    ASSERT_EQ(0, startMeas_(kDev, 100));
    WaitForCountingTime();
    ASSERT_EQ(0, stopMeas_(kDev));
    std::vector<unsigned> counts(MAXHISTLEN);
    ASSERT_EQ(0, getHistogram(kDev, counts.data(), 0));
    // Summed in 64 bits so MAXHISTLEN counts of up to 2^32 - 1 each cannot overflow the total.
    unsigned long long total = 0;
    for (unsigned c : counts) total += c;
    EXPECT_GT(total, 0u);
}

TEST_F(SimulatedHost, T2ReadOut) {
    OpenAndInitialise(MODE_T2);
    auto readFifo = TS770_DLL_FN(dll_, TS770_ReadFiFo);
    ASSERT_NE(nullptr, readFifo);
    ASSERT_EQ(0, startMeas_(kDev, 100));
    std::vector<unsigned> records(TTREADMAX);
    long long total = 0;
    int over = 0;
    // The FIFO is drained while measuring; the loop sleeps only when a read returned nothing and
    // time is not over, so kPollLimit counts reads, not milliseconds.
    for (int i = 0; i < kPollLimit && over == 0; ++i) {
        // Starts at -1 so the ASSERT_GE catches a call that left the count unset.
        int got = -1;
        ASSERT_EQ(0, readFifo(kDev, records.data(), &got));
        ASSERT_GE(got, 0);
        total += got;
        ASSERT_EQ(0, ctcStatus_(kDev, &over));
        if (got == 0 && over == 0) Sleep(10);
    }
    ASSERT_EQ(0, stopMeas_(kDev));
    EXPECT_GT(total, 0);
}

TEST_F(SimulatedHost, FreeLibraryStopsTheThreadEndsStreamingThenCloses) {
    OpenAndInitialise(MODE_HIST);
    // A long counting time keeps the measurement running when the DLL is unloaded below.
    ASSERT_EQ(0, startMeas_(kDev, 100000));
    // Wait until the histogramming thread has read from the stream.
    for (int i = 0; i < kPollLimit && LastIndexOf(HostTrace().slots, kSlotBulkRead) < 0; ++i) {
        Sleep(10);
    }
    ASSERT_GE(LastIndexOf(HostTrace().slots, kSlotBulkRead), 0) << "the thread never read";
    // The device must be open before the unload, so the later 0 shows that the unload closed it.
    ASSERT_EQ(1, HostIsOpen(kDev));

    dll_.Unload();

    // Expected order in the trace: the last bulk read, then the last StartBulkReads call with
    // argument 0, then the close as the final entry; e.g. slots …7, 7, 17, 10 pass.
    const Trace t = HostTrace();
    const int lastRead = LastIndexOf(t.slots, kSlotBulkRead);
    const int streamEnd = LastIndexOf(t.slots, kSlotStartBulkReads);
    const int close = LastIndexOf(t.slots, kSlotCloseDevice);
    ASSERT_GE(streamEnd, 0);
    // lastArgs holds that call's last argument, here the streaming mode.
    EXPECT_EQ(0, t.lastArgs[streamEnd]) << "streaming ended with mode 0";
    EXPECT_LT(lastRead, streamEnd) << "the thread read after streaming ended";
    EXPECT_LT(streamEnd, close);
    EXPECT_EQ(static_cast<int>(t.slots.size()) - 1, close) << "nothing after the close";
    EXPECT_EQ(0, HostIsOpen(kDev));
}

// Returns an empty string when the file cannot be opened.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a child program with the host's log redirected to a temporary file and requires that
// nothing was logged after its "exit" line.
TEST(SimulatedHostExit, ProcessExitDoesNoDeviceWork) {
    char folder[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
    char log[MAX_PATH];
    // With unique 0, GetTempFileNameA creates the empty file and writes its name into log.
    ASSERT_NE(0u, GetTempFileNameA(folder, "ts7", 0, log));
    // The child inherits this variable because CreateProcessW is given a null environment.
    ASSERT_TRUE(SetEnvironmentVariableA("TS770_SIMHOST_LOG", log));

    const std::wstring child = Ts770Dll::OwnFolder() + L"dll_exit_child.exe";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring commandLine = L"\"" + child + L"\"";
    ASSERT_TRUE(CreateProcessW(child.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &si, &pi));
    // The exit code is read before any termination, so a hung child's code is STILL_ACTIVE rather
    // than 98.
    const DWORD waited = WaitForSingleObject(pi.hProcess, 120000);
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    // A hung child is killed so its handles and the log are released before the assertions.
    if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 98);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    SetEnvironmentVariableA("TS770_SIMHOST_LOG", nullptr);
    const std::string text = ReadFile(log);
    DeleteFileA(log);

    // Assertions come only after the cleanup, so a failure still leaves no child, handles or log
    // file behind.
    ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), waited);
    ASSERT_EQ(0u, code) << text;
    const size_t exitMark = text.find("exit\n");
    ASSERT_NE(std::string::npos, exitMark) << text;
    EXPECT_NE(std::string::npos, text.find("isopen 0\n")) << "the log records the slots";
    // 5 is the length of "exit\n"; an empty remainder means the log ends at the exit line.
    EXPECT_EQ("", text.substr(exitMark + 5)) << "slot calls during the process exit";
}

}  // namespace
