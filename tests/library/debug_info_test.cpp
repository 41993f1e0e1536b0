// The debug report of TS770_GetDebugInfo.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "debug_report.h"
#include "device_fixture.h"
#include "library_path.h"
#include "sample_setter.h"
#include "ts770lib.h"

namespace {

// The library's own build day: a build that passes midnight compiles this test a day later.
const std::string kLibLines = std::string("\nLib version: 1.0  ") + LibraryBuildDate() + "\n";

// Builds the platform lines through the same writer and function the report uses, in a 4096-byte
// buffer. The expected texts therefore follow the platform the test runs on instead of fixing its
// wording.
std::string PlatformLines() {
    char buf[4096];
    ReportWriter out(buf, sizeof buf);
    AppendPlatformReportLines(out);
    return out.Text();
}

class DebugInfoTest : public DeviceFixture {
  protected:
    // Fills the buffer with 'x' first, so a report that lacks its own terminator would run into
    // the filler and fail the comparison.
    std::string Report(int d = kDev) {
        std::vector<char> text(kDebugInfoBytes, 'x');
        EXPECT_EQ(TS770_GetDebugInfo(d, text.data()), TS770_ERROR_NONE);
        return std::string(text.data());
    }
};

// In a blank record both names are empty, so each of the first two lines ends in two spaces. State
// 0 adds no mode, serial or version lines, only the library and platform lines.
TEST_F(DebugInfoTest, NeverOpenedDevice) {
    EXPECT_EQ(Report(), "last error:  \noccurred in:  \n\nDevice state: 0 = STATE_BLANK\n" +
                            kLibLines + PlatformLines() + "\n");
}

TEST_F(DebugInfoTest, AfterMailboxFailureDuringInitialisation) {
    OpenDevice();
    MarkInitialised(MODE_HIST);
    StateBlock& s = Record().state;
    s.modeArgument = MODE_T3;
    s.usbFwMajor = 0;
    s.usbFwMinor = 30;
    s.gwMajor = 2;
    s.gwMinor = 1;
    std::memcpy(Record().hwInfo + kHwInfoSerial, "1000042", 8);
    // Makes the instrument answer 0x53 to command 0x214, so SampleSetter fails with a mailbox
    // error. The report later shows that answer with its top bit set, as 80000053.
    inst.SetCommandResult(0x214, 0x53);
    int previous = 0;
    ASSERT_EQ(SampleSetter(kDev, 2, &previous), TS770_ERROR_MB_ACK_FAIL);
    s.deviceState = STATE_HLINIT_START;  // where a failed init command leaves it
    // The line is set by hand so the expected text can name it: 417 appears as "at line: 417".
    s.lastErrorLine = 417;
    // With state 3 the report adds the mode line from modeArgument, 3 = MODE_T3, and not from the
    // initialised mode. The serial, USB firmware 0.30 and gateware 2.1 lines come after the
    // library lines.
    EXPECT_EQ(Report(),
              "last error: TS770_ERROR_MB_ACK_FAIL \n"
              "occurred in: SampleSetter \n"
              "at line: 417 \n"
              "in mode: 3 = MODE_T3\n"
              "\nlast MB_Ack return code: 80000053\n"
              "\nDevice state: 3 = STATE_HLINIT_START\n" +
                  kLibLines +
                  "\nDevice serial number: 1000042"
                  "\nUSB firmware version: 0.30"
                  "\nGateware version: 2.1\n" +
                  PlatformLines() + "\n");
}

TEST_F(DebugInfoTest, InitialisedDeviceShowsItsSettings) {
    OpenDevice();
    MarkInitialised(MODE_T2);
    StateBlock& s = Record().state;
    s.refSource = REFSRC_EXTERNAL_100MHZ;
    s.usb3 = 1;
    s.measControl = MEASCTRL_SW_START_SW_STOP;
    s.syncDivider = 4;
    s.binning = 3;
    s.markerEnables = 0xF;
    s.markerEdges = 0xA;
    // The hold-off is printed multiplied by 100, so 255 appears as 25500.
    s.markerHoldoff = 255;
    // Warnings and marker words are printed in hex without leading zeros: 0x4201, 0xF, 0xA.
    s.warnings = 0x4201;
    std::memcpy(Record().hwInfo + kHwInfoSerial, "1234567", 8);
    std::string r = Report();
    const std::string expectedHead =
        "last error: NONE \n"
        "in mode: 2 = MODE_T2\n"
        "\nDevice state: 5 = STATE_INITDONE\n"
        "FPGA mode: 2 \nExt clock: 2 \nSuperspeed: 1 \n"
        "Meascontrol: 6 \nSyncDivider: 4 \nBinning: 3 \n"
        "MarkerEnable: 0xF \nMarkerEdges: 0xA \n"
        "MarkerHoldoff: 25500 \nWarnings: 0x4201 \n";
    // Only the head is compared exactly. The serial number is only required to appear on a line of
    // its own somewhere after it.
    EXPECT_EQ(r.substr(0, expectedHead.size()), expectedHead);
    EXPECT_NE(r.find("\nDevice serial number: 1234567\n"), std::string::npos);
}

TEST_F(DebugInfoTest, CapturedSysErrorComesFromTheSnapshot) {
    OpenDevice();
    MarkInitialised(MODE_HIST);
    Record().state.deviceState = STATE_STARTED;
    Record().state.sysErrorCaptured = 1;
    // The function name, status and error are taken from the snapshot. The state block only
    // switches the section on, through sysErrorCaptured.
    std::snprintf(Record().snapshot.sysErrorFunction, kTextFieldSize, "TS770_GetFlags");
    Record().snapshot.sysErrorStatus = 0x13;
    Record().snapshot.sysErrorError = 0x400001;
    std::string r = Report();
    // Status and error are printed as eight hex digits, so 0x13 becomes 0x00000013. The section
    // sits between the Warnings line and the library version, with blank lines around it.
    EXPECT_NE(r.find("Warnings: 0x0 \n\nSYS-ERROR captured in TS770_GetFlags\n"
                     "StatusReg was 0x00000013\nErrorReg was 0x00400001\n\n\nLib version"),
              std::string::npos)
        << r;
}

TEST_F(DebugInfoTest, StateNamesAndUnknownValues) {
    const char* names[] = {"STATE_BLANK",        "STATE_OPENED",      "STATE_INITIALIZING",
                           "STATE_HLINIT_START", "STATE_HLINIT_DONE", "STATE_INITDONE",
                           "STATE_STARTING",     "STATE_STARTED",     "STATE_STOPPING",
                           "STATE_STOPPED",      "STATE_CLOSED"};
    // The eleven names are indexed by state value 0 to 10. Values 11 and -1 fall outside that
    // range and give STATE_UNKNOWN.
    for (int st = 0; st <= 10; ++st) EXPECT_STREQ(DeviceStateName(st), names[st]);
    EXPECT_STREQ(DeviceStateName(11), "STATE_UNKNOWN");
    EXPECT_STREQ(DeviceStateName(-1), "STATE_UNKNOWN");
    // State 77 lies outside 2 to 9, so no mode line appears even though a mode argument is set.
    Record().state.deviceState = 77;
    Record().state.modeArgument = 1;
    std::string r = Report();
    EXPECT_NE(r.find("Device state: 77 = STATE_UNKNOWN\n"), std::string::npos);
    EXPECT_EQ(r.find("in mode"), std::string::npos);  // only states 2 to 9
    Record().state.deviceState = STATE_STOPPED;
    // STATE_STOPPED shows the mode line. Mode 1 has no name and prints as MODE_UNKNOWN.
    EXPECT_NE(Report().find("in mode: 1 = MODE_UNKNOWN\n"), std::string::npos);
}

TEST_F(DebugInfoTest, LibPathLineWhenThePlatformKnowsIt) {
    // The provider writes the path into the library's buffer and returns true. Returning false, as
    // at 178, makes the report leave the line out.
    SetLibraryPathProvider([](char* buf, size_t size) {
        std::snprintf(buf, size, "/opt/ts770/lib/libts770.so");
        return true;
    });
    std::string withPath = Report();
    SetLibraryPathProvider([](char*, size_t) { return false; });
    std::string notFound = Report();
    // Clears the provider so that later tests see no path line.
    SetLibraryPathProvider(nullptr);
    EXPECT_NE(withPath.find(kLibLines + "Lib path: /opt/ts770/lib/libts770.so\n"),
              std::string::npos);
    EXPECT_EQ(notFound.find("Lib path"), std::string::npos);
}

TEST_F(DebugInfoTest, BadBufferIsArgumentTwoAndRecorded) {
    // A null buffer is refused as argument 2, and the error and function names are still written
    // into device 0's record.
    EXPECT_EQ(TS770_GetDebugInfo(kDev, nullptr), TS770_ERROR_INVALID_ARGUMENT_2);
    EXPECT_STREQ(Record().state.lastErrorName, "TS770_ERROR_INVALID_ARGUMENT_2");
    EXPECT_STREQ(Record().state.lastFunctionName, "TS770_GetDebugInfo");
    char text[16];
    // Indices 8 and -1 are refused as argument 1, so 8 is already past the last device index.
    EXPECT_EQ(TS770_GetDebugInfo(8, text), TS770_ERROR_INVALID_ARGUMENT_1);
    EXPECT_EQ(TS770_GetDebugInfo(-1, text), TS770_ERROR_INVALID_ARGUMENT_1);
}

TEST_F(DebugInfoTest, DamagedGuardIsInvalidMemory) {
    // With a cleared head guard the report is refused as invalid memory, yet the error name is
    // still stored in that record. The fixture's TearDown makes the record valid again.
    Record().headGuard = 0;
    std::vector<char> text(kDebugInfoBytes);
    EXPECT_EQ(TS770_GetDebugInfo(kDev, text.data()), TS770_ERROR_INVALID_MEMORY);
    EXPECT_STREQ(Record().state.lastErrorName, "TS770_ERROR_INVALID_MEMORY");
}

TEST_F(DebugInfoTest, NeedsNoLockNoOpenDeviceAndChangesNothing) {
    // Both locks are marked as held by another caller. The report still succeeds and leaves both
    // at 1, so it neither waits for them nor releases them.
    Record().apiLock.store(1);
    Record().acqLock.store(1);
    std::snprintf(Record().state.lastErrorName, kTextFieldSize, "TS770_ERROR_RATE_FAIL");
    std::snprintf(Record().state.lastFunctionName, kTextFieldSize, "TS770_GetSyncRate");
    std::string r = Report();
    // rfind starting at 0 tests whether the report begins with these two lines.
    EXPECT_EQ(r.rfind("last error: TS770_ERROR_RATE_FAIL \noccurred in: TS770_GetSyncRate \n", 0),
              0u);
    EXPECT_EQ(Record().apiLock.load(), 1);
    EXPECT_EQ(Record().acqLock.load(), 1);
    // No adapter call is made at all, so the report is built from the record alone.
    EXPECT_EQ(adapter.Calls().size(), 0u);
    EXPECT_STREQ(Record().state.lastErrorName, "TS770_ERROR_RATE_FAIL");
}

TEST_F(DebugInfoTest, ConcurrentReportsDoNotMix) {
    for (int d = 0; d < 4; ++d) {
        std::snprintf(Record(d).state.lastErrorName, kTextFieldSize, "ERROR_OF_DEVICE_%d", d);
        std::snprintf(Record(d).state.lastFunctionName, kTextFieldSize, "Function%d", d);
    }
    std::vector<std::string> expected;
    // The reference texts are made one at a time before any thread starts. Each thread then
    // compares its own device's report against them 200 times.
    for (int d = 0; d < 4; ++d) expected.push_back(Report(d));
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int d = 0; d < 4; ++d) {
        threads.emplace_back([&, d] {
            std::vector<char> text(kDebugInfoBytes);
            for (int i = 0; i < 200; ++i) {
                // A failed call and a text that differs from the reference both count as a
                // mismatch for that device.
                if (TS770_GetDebugInfo(d, text.data()) != 0 || expected[d] != text.data()) {
                    ++mismatches[d];
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

TEST(ReportWriterTest, NeverWritesPastItsBuffer) {
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    // A capacity of 6 leaves room for five characters and the terminator. "abc" fits, 12345 is cut
    // to "12", and "more" is dropped entirely.
    ReportWriter out(buf, 6);
    out.Add("%s", "abc");
    out.Add("%d", 12345);
    EXPECT_STREQ(buf, "abc12");
    EXPECT_EQ(out.Length(), 5u);
    out.Add("more");
    EXPECT_STREQ(buf, "abc12");
    // The byte just past the given capacity keeps its filler.
    EXPECT_EQ(buf[6], 'x');
}

TEST(WindowsLinesTest, FormattedFromTheSystemAnswers) {
    char buf[512];
    WindowsReportInfo info;
    info.major = 10;
    info.minor = 0;
    info.build = 19045;
    info.platformId = 2;
    ReportWriter plain(buf, sizeof buf);
    WriteWindowsReportLines(info, plain);
    // The version line joins major, minor, build and platformId with dots, giving 10.0.19045.2.
    // Without a product name there is no name line.
    EXPECT_STREQ(buf, "\nWindows version: 10.0.19045.2\nPlatform: 64 bit");
    info.haveProductName = true;
    info.productName = "Windows 10 Pro";
    // The product name is placed between the version and platform lines, and the host flag adds a
    // last line after the platform.
    info.hostFlag = true;
    ReportWriter full(buf, sizeof buf);
    WriteWindowsReportLines(info, full);
    EXPECT_STREQ(buf,
                 "\nWindows version: 10.0.19045.2\nWindows name: Windows 10 Pro"
                 "\nPlatform: 64 bit\nRunning in Wine");
}

}  // namespace
