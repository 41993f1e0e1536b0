// The portable texts and values of the time-tagged dialogs, the engine's error table,
// the wait for a run's threads and the data file's temporary name.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "incomplete_recording.h"
#include "recorder_fixture.h"
#include "recording_file.h"
#include "stop_reason.h"
#include "tttr_engine_error.h"
#include "tttr_run_texts.h"

namespace {

// A title that ends in an underscore and exactly three digits is counted up; any other ending gets
// "_000" appended, so "data_12" and "a_0001" are extended rather than counted. "run_999" cannot go
// further and is refused.
TEST(RecordingTexts, NumberedTitles) {
    const struct {
        const char* title;
        const char* numbered;  // null: refused
    } cases[] = {
        {"run", "run_000"},       {"run_000", "run_001"},
        {"data_041", "data_042"}, {"data_12", "data_12_000"},
        {"x_1a2", "x_1a2_000"},   {"x_-12", "x_-12_000"},
        {"x_ 12", "x_ 12_000"},   {"_998", "_999"},
        {"run_999", nullptr},     {"", "_000"},
        {"a_0001", "a_0001_000"}, {"b_12345", "b_12345_000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The sentinel shows that a refused title leaves the output string untouched.
        std::string numbered = "unchanged";
        EXPECT_EQ(NextNumberedTitle(c.title, &numbered), c.numbered != nullptr);
        EXPECT_EQ(numbered, c.numbered != nullptr ? c.numbered : "unchanged");
    }
    EXPECT_STREQ(kMaxNumberAppendixText, "Max. number appendix _999 exceeded.");
}

// A path of up to 32 characters is shown whole. A longer one keeps its first three characters,
// then " ... ", then its last 20: "26\run_000.btuxxxxxx" is exactly those 20.
TEST(RecordingTexts, FileNameLabels) {
    const struct {
        std::string path;
        std::string label;
    } cases[] = {
        {"C:\\data\\default.btu", "C:\\data\\default.btu"},
        {std::string(32, 'p'), std::string(32, 'p')},
        {"C:\\measurements\\2026\\run_000.btu" + std::string(6, 'x'),
         "C:\\ ... 26\\run_000.btuxxxxxx"},
        {"C:\\0123456789012345678901234567890123456789", "C:\\ ... 01234567890123456789"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileNameLabelText(c.path), c.label) << c.path;
    const std::string sep(1, kRecordingPathSeparator);
    // An empty folder still gets the separator, so the name is never joined straight onto nothing.
    EXPECT_EQ(RecordingPath("C:", "default", "btu"), "C:" + sep + "default.btu");
    EXPECT_EQ(RecordingPath("", "t", "btu"), sep + "t.btu");
    // A folder that ends in a separator (a drive's root) gets no second one.
    EXPECT_EQ(RecordingPath("Z:\\", "default", "btu"), "Z:\\default.btu");
    EXPECT_EQ(RecordingPath("C:" + sep, "run_001", "btu"), "C:" + sep + "run_001.btu");
}

// Counts up to 9999999999 are printed whole. From 1e10 on they switch to a mantissa with three
// rounded decimals: 123456789012 gives 1.235e11.
TEST(RecordingTexts, ReadOuts) {
    EXPECT_EQ(RecordCountText(0), "0");
    EXPECT_EQ(RecordCountText(9999999999ull), "9999999999");
    EXPECT_EQ(RecordCountText(10000000000ull), "1.000e10");
    EXPECT_EQ(RecordCountText(123456789012ull), "1.235e11");
    // The elapsed time is h:mm:ss plus a newline, and the hours never wrap at 24: 360000 s gives
    // 100:00:00.
    EXPECT_EQ(ElapsedRunText(0), "0:00:00\n");
    EXPECT_EQ(ElapsedRunText(3 * 3600 + 7 * 60 + 9), "3:07:09\n");
    EXPECT_EQ(ElapsedRunText(100 * 3600), "100:00:00\n");
}

// Codes without their own message fall back to "Error N in TTTR mode.". Codes outside 1..13, such
// as 14 and -3, map to kStopUnsetError.
TEST(RecordingTexts, EngineErrorTable) {
    const struct {
        int code;
        int stopReason;
        const char* text;
    } cases[] = {
        {1, kStopApiError, "Error setting/starting TTTR mode."},
        {2, kStopApiError, "Error getting flags in TTTR mode. Stopped."},
        {3, kStopXferFail, "USB data transfer error. Stopped."},
        {4, kStopFileError, "File seek error. Stopped.\nThe TTTR file may be corrupt."},
        {5, kStopFileError, "File write error. Stopped.\nThe TTTR file may be corrupt."},
        {6, kStopFifoOverrun, "FiFo overrun. Stopped."},
        {7, kStopSlowStorage, "Storage queue overrun. Stopped."},
        {8, kStopSysError, "Error 8 in TTTR mode."},
        {9, kStopInvalidData, "Error 9 in TTTR mode."},
        {10, kStopPowerDown, "Error 10 in TTTR mode."},
        {11, kStopSyncLost, "The sync signal was lost. Stopped."},
        {12, kStopRefClockLost, "The external reference clock was lost. Stopped."},
        {13, kStopApiError, "Error allocating TTTR queue memory."},
        {14, kStopUnsetError, "Error 14 in TTTR mode."},
        {-3, kStopUnsetError, "Error -3 in TTTR mode."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TTTRStopReasonFor(c.code), c.stopReason) << c.code;
        EXPECT_EQ(TTTREngineErrorText(c.code, true), c.text) << c.code;
    }
    // With the flag false, the file-error texts drop their second line about a possibly corrupt
    // file.
    EXPECT_EQ(TTTREngineErrorText(5, false), "File write error. Stopped.");
}

// Reset clears the previous run's means before the first tick.
TEST(RecordingTexts, RateMeansStartFreshAndCountOnlyTicksWithRecords) {
    TTTRRunState run;
    run.meanSyncRate = 123;  // the last run's
    run.meanChannelRates[1] = 7;
    RunRateMeans means;
    means.Reset(run);
    EXPECT_EQ(run.meanSyncRate.load(), 0.0);
    EXPECT_EQ(run.meanChannelRates[1].load(), 0.0);
    int shown[2] = {};
    run.syncRate = 1000;
    run.channelRates[0] = -5;
    run.channelRates[1] = 40;
    // While recordCount is zero, the rates are returned and shown but are not averaged in. The
    // negative channel rate is shown as 0.
    EXPECT_EQ(means.Sample(run, 2, shown), 1000);  // no records yet: shown, not counted
    EXPECT_EQ(run.meanSyncRate.load(), 0.0);
    EXPECT_EQ(shown[0], 0);
    EXPECT_EQ(shown[1], 40);
    run.recordCount = 5;
    means.Sample(run, 2, shown);
    run.syncRate = 3000;
    run.channelRates[1] = 60;
    means.Sample(run, 2, shown);
    // Only the two ticks with records count: (1000 + 3000) / 2 = 2000 and (40 + 60) / 2 = 50.
    // Channel 0's -5 enters as 0, so its mean stays 0.
    EXPECT_EQ(run.meanSyncRate.load(), 2000.0);
    EXPECT_EQ(run.meanChannelRates[0].load(), 0.0);
    EXPECT_EQ(run.meanChannelRates[1].load(), 50.0);
}

TEST(RecordingFiles, ExistenceIsNotReadability) {
    const std::string folder = NewTestFolder("ts770exist");
    ASSERT_FALSE(folder.empty());
    const std::string file = folder + "/locked.btu";
    EXPECT_FALSE(FileExists(file));
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // With every permission removed, the file can no longer be opened, yet FileExists must still
    // report it. A folder counts as existing too.
    std::filesystem::permissions(file, std::filesystem::perms::none);
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(FileExists(folder));
    // Permissions are restored before the folder is removed.
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(folder);
}

TEST(RecordingFiles, IncompleteNamesAreTimeTaggedFilesBesideTheTarget) {
    // The tag goes before the extension, and the extension is always a lowercase "btu", even when
    // the target had none or an uppercase one.
    EXPECT_EQ(IncompleteRecordingName("/d/run.btu", "1a"), "/d/run.incomplete-1a.btu");
    EXPECT_EQ(IncompleteRecordingName("/d/RUN.BTU", "1a"), "/d/RUN.incomplete-1a.btu");
    EXPECT_EQ(IncompleteRecordingName("/d/run", "1a"), "/d/run.incomplete-1a.btu");
    const struct {
        const char* name;
        bool incomplete;
    } cases[] = {
        {"run.incomplete-1a.btu", true},
        {"run.incomplete-1a.BTU", true},
        {"run.btu", false},
        {".incomplete-1a.btu", false},
        {"run.incomplete-.btu", false},
        {"run.incomplete-1a.btu.tmp", false},
        {"run.btu.~sav1a.tmp", false},
        {"btu", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsIncompleteRecordingName(c.name), c.incomplete) << c.name;
    EXPECT_TRUE(FindIncompleteRecordings("/no/such/folder").empty());
}

TEST(RecordingFiles, RefusedOrAbandonedStartLeavesTheOldFileIntact) {
    const std::string folder = NewTestFolder("ts770keep");
    ASSERT_FALSE(folder.empty());
    const std::string target = folder + "/run.btu";
    std::FILE* old = std::fopen(target.c_str(), "wb");
    ASSERT_NE(old, nullptr);
    std::fputs("old bytes", old);
    std::fclose(old);

    TTTRRunState run;
    // Opening into a missing folder fails and leaves dataFile null.
    EXPECT_FALSE(OpenRecordingFile(run, folder + "/missing/run.btu"));
    EXPECT_EQ(run.dataFile, nullptr);
    // The header is written to a temporary file, not to the target. Discarding closes the handle,
    // sets it to null and removes the temporary file.
    ASSERT_TRUE(OpenRecordingFile(run, target));
    std::fputs("a header that failed", run.dataFile);
    DiscardRecordingFile(run);
    EXPECT_EQ(run.dataFile, nullptr);

    std::FILE* check = std::fopen(target.c_str(), "rb");
    ASSERT_NE(check, nullptr);
    char text[32] = {};
    // Nine bytes is the length of "old bytes": the target was neither truncated nor overwritten.
    EXPECT_EQ(std::fread(text, 1, sizeof text, check), 9u);
    std::fclose(check);
    EXPECT_STREQ(text, "old bytes");
    std::remove(target.c_str());
    // After the target is removed the folder must be empty, which proves the discarded temporary
    // file is gone.
    EXPECT_TRUE(std::filesystem::is_empty(folder));  // no temporary file left behind
    std::filesystem::remove(folder);
}

class WaitForThreads : public RecorderTest {};

TEST_F(WaitForThreads, NeverGivesUpAndTellsTheTimeoutOnce) {
    std::mutex gate;
    // The test thread holds the gate, so the recorder's first read blocks until the 30th pump
    // releases it.
    gate.lock();
    device.reads = {3};
    device.onRead = [&gate](int read) {
        if (read == 0) {
            gate.lock();
            gate.unlock();
        }
    };
    Start();
    int notices = 0;
    int pumps = 0;
    // The wait steps every millisecond and sends its notice once after the fifth step. It goes on
    // pumping until the recorder really exits, however long that takes.
    WaitRecorderExit(
        recorder,
        [&] {
            // The run stays stuck well past the notice; then it comes free.
            if (++pumps == 30) gate.unlock();
        },
        [&] { ++notices; }, std::chrono::milliseconds(1), 5);
    EXPECT_EQ(notices, 1);
    EXPECT_GE(pumps, 30);
    EXPECT_FALSE(recorder->Running());
    // Once released, the run still finishes: all 3 records of the single read reach the file.
    EXPECT_EQ(ReadRecording().records.size(), 3u);
    EXPECT_STREQ(kThreadExitTimeoutText, "T3R Thread Exit Timeout");
}

}  // namespace
