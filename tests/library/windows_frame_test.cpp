// Windows builds of the library frame: pointer probing, the high-resolution clock and
// the Windows lines of the debug report. Runs under Wine in CI.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "debug_report.h"
#include "device_record.h"
#include "os.h"
#include "transport/transport_table.h"
#include "ts770lib.h"

namespace {

// Two pages: the first writable, the second read-only.
class ReadOnlyPageTest : public ::testing::Test {
  protected:
    // Commits two pages and makes the second read-only. A buffer placed just before that page is
    // then writable up to an exact byte and faults one byte later.
    void SetUp() override {
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        page_ = si.dwPageSize;
        base_ = static_cast<char*>(
            VirtualAlloc(nullptr, 2 * page_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        ASSERT_NE(base_, nullptr);
        DWORD old = 0;
        ASSERT_TRUE(VirtualProtect(base_ + page_, page_, PAGE_READONLY, &old));
        // Makes the device records valid so the TS770 calls below find them.
        EnsureRecordsValid();
    }
    void TearDown() override { VirtualFree(base_, 0, MEM_RELEASE); }

    char* ReadOnly() { return base_ + page_; }
    // A buffer of `bytes` writable bytes that ends where the read-only page begins.
    char* EndingBeforeReadOnly(size_t bytes) { return ReadOnly() - bytes; }

    size_t page_ = 0;
    char* base_ = nullptr;
};

TEST_F(ReadOnlyPageTest, ProbeCoversExactlyTheBytesToBeWritten) {
    EXPECT_TRUE(IsOutputWritable(base_, page_));
    EXPECT_TRUE(IsOutputWritable(EndingBeforeReadOnly(40), 40));
    // 40 writable bytes pass, while 41 reach the first read-only byte and fail, so the probe
    // covers the full length and not just the start.
    EXPECT_FALSE(IsOutputWritable(EndingBeforeReadOnly(40), 41));
    EXPECT_FALSE(IsOutputWritable(ReadOnly(), 1));
    EXPECT_FALSE(IsOutputWritable(nullptr, 4));
    // The probe leaves the memory as it was.
    base_[0] = 'q';
    EXPECT_TRUE(IsOutputWritable(base_, 16));
    EXPECT_EQ(base_[0], 'q');
}

TEST_F(ReadOnlyPageTest, VersionAndErrorNameRefuseShortBuffers) {
    // The version text "1.0" needs 4 bytes with its terminator: 3 writable bytes are refused and 4
    // succeed.
    EXPECT_EQ(TS770_GetLibraryVersion(ReadOnly()), TS770_ERROR_INVALID_ARGUMENT_1);
    EXPECT_EQ(TS770_GetLibraryVersion(EndingBeforeReadOnly(3)), TS770_ERROR_INVALID_ARGUMENT_1);
    EXPECT_EQ(TS770_GetLibraryVersion(EndingBeforeReadOnly(4)), TS770_ERROR_NONE);
    EXPECT_STREQ(EndingBeforeReadOnly(4), "1.0");
    // An unknown code yields "ERROR_TABLE_END", and the call demands 40 writable bytes: 39 are
    // refused.
    EXPECT_EQ(TS770_GetErrorString(EndingBeforeReadOnly(39), -9999),
              TS770_ERROR_INVALID_ARGUMENT_1);
    EXPECT_EQ(TS770_GetErrorString(EndingBeforeReadOnly(40), -9999), TS770_ERROR_NONE);
    EXPECT_STREQ(EndingBeforeReadOnly(40), "ERROR_TABLE_END");
}

TEST_F(ReadOnlyPageTest, DebugInfoProbesItsWholeBuffer) {
    std::vector<char> big(3 * 16384);
    // 16,384 bytes are needed even when the report is much shorter.
    char* tooShort = EndingBeforeReadOnly(page_);
    // The short buffer is one page long, so the refusal can only be shown when a page is smaller
    // than 16,384 bytes. In that case device 7's record also names the error.
    if (page_ < 16384) {
        EXPECT_EQ(TS770_GetDebugInfo(7, tooShort), TS770_ERROR_INVALID_ARGUMENT_2);
        EXPECT_STREQ(g_devices[7].state.lastErrorName, "TS770_ERROR_INVALID_ARGUMENT_2");
    }
    EXPECT_EQ(TS770_GetDebugInfo(7, big.data()), TS770_ERROR_NONE);
}

double CounterMs() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    // Ticks times 1000, divided by ticks per second, gives milliseconds on the same scale as
    // GetMonotonicMs.
    return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

TEST(HighResolutionClockTest, FollowsThePerformanceCounter) {
    // Brackets each GetMonotonicMs call between two counter reads and allows 0.001 ms either way,
    // over 100 rounds.
    for (int i = 0; i < 100; ++i) {
        double before = CounterMs();
        double now = GetMonotonicMs();
        double after = CounterMs();
        EXPECT_GT(now, 0.0);
        // Whole seconds plus whole nanoseconds: at most a nanosecond below the counter.
        EXPECT_GE(now, before - 0.001);
        EXPECT_LE(now, after + 0.001);
    }
}

TEST(HighResolutionClockTest, ThreadsSeeOneClock) {
    std::vector<double> first(8, 0.0), second(8, 0.0);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // Each thread writes only its own two slots, and all threads are joined before the slots
        // are read, so no lock is needed.
        threads.emplace_back([&, i] {
            first[i] = GetMonotonicMs();
            second[i] = GetMonotonicMs();
        });
    }
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_GT(first[i], 0.0);
        EXPECT_GE(second[i], first[i]);
    }
}

// 16,384 bytes is the size TS770_GetDebugInfo requires.
std::string Report() {
    std::vector<char> text(16384);
    EXPECT_EQ(TS770_GetDebugInfo(7, text.data()), TS770_ERROR_NONE);
    return text.data();
}

std::string RegistryProductName() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return {};
    }
    // The buffer is zeroed and one byte is kept out of the size passed, so the name stays
    // terminated. A failed open returns an empty name, which drops the name line from the expected
    // report.
    char name[1024] = {};
    DWORD size = sizeof name - 1;
    RegQueryValueExA(key, "ProductName", nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size);
    RegCloseKey(key);
    return name;
}

TEST(WindowsReportTest, PlatformLinesCloseTheReport) {
    EnsureRecordsValid();
    // With the host flag clear, the report must end with the version line, then the name line
    // (only when the registry has a name), then the platform line, and contain no Wine line at
    // all.
    g_transport.hostFlag = 0;
    std::string r = Report();
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ASSERT_TRUE(GetVersionExA(&v));
#pragma GCC diagnostic pop
    // Builds the version line in the form major.minor.build.platform, from GetVersionExA.
    std::string version = "\nWindows version: " + std::to_string(v.dwMajorVersion) + "." +
                          std::to_string(v.dwMinorVersion) + "." + std::to_string(v.dwBuildNumber) +
                          "." + std::to_string(v.dwPlatformId);
    std::string name = RegistryProductName();
    std::string tail =
        version + (name.empty() ? "" : "\nWindows name: " + name) + "\nPlatform: 64 bit\n";
    ASSERT_GE(r.size(), tail.size());
    EXPECT_EQ(r.substr(r.size() - tail.size()), tail) << r;
    EXPECT_EQ(r.find("Running in Wine"), std::string::npos);
}

TEST(WindowsReportTest, HostFlagAddsTheWineLine) {
    EnsureRecordsValid();
    // Setting the flag adds "Running in Wine" after the platform line. The flag is put back
    // afterwards so that other tests see it clear.
    g_transport.hostFlag = 1;
    std::string r = Report();
    g_transport.hostFlag = 0;
    const std::string tail = "\nPlatform: 64 bit\nRunning in Wine\n";
    ASSERT_GE(r.size(), tail.size());
    EXPECT_EQ(r.substr(r.size() - tail.size()), tail) << r;
}

}  // namespace
