// A recording whose program is killed mid-run: this test binary runs once more as the
// recording program, records until the test kills it, and the test then finds what it
// left under its incomplete name and loads the records it holds.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "incomplete_recording.h"
#include "recorder_fixture.h"

extern char** environ;

namespace {

constexpr char kFolderVariable[] = "TS770_RECORD_UNTIL_KILLED";
constexpr char kChildTest[] = "KilledRecording.ChildRecordsUntilKilled";
constexpr int kFastReads = 64;
constexpr int kReadRecords = 4096;

class KilledRecording : public RecorderTest {
  protected:
    // T3 records that count up from 1 are events of channel 0 (below 2^25).
    void Configure() {
        model->m_tttr.mode = MODE_T3;
        model->m_tttr.acquisitionTime = 360000000;
        // What a run before left: its length and its sync rate (1 kHz: 1 ms a sync).
        model->m_tttr.elapsedTime = 2000;
        model->m_tttr.syncRate = 1000;
        device.endlessRead = kReadRecords;
        // A burst, then a trickle: the run goes on until it is killed.
        device.onRead = [](int read) {
            if (read >= kFastReads) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        };
    }
    // The path of the one incomplete recording of the folder once it holds the
    // burst; "" when none came within the time.
    std::string WaitForBurst() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            const std::vector<std::string> found = FindIncompleteRecordings(folder);
            std::error_code error;
            if (found.size() == 1 && std::filesystem::file_size(found[0], error) >
                                         std::uintmax_t{kFastReads} * kReadRecords * 4) {
                return found[0];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }
};

// The recording program: only when the test below starts this binary for it.
TEST_F(KilledRecording, ChildRecordsUntilKilled) {
    const char* target = std::getenv(kFolderVariable);
    if (target == nullptr) GTEST_SKIP() << "runs only as the killed recording program";
    std::filesystem::remove_all(folder);
    folder = target;
    Configure();
    Start();
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

TEST_F(KilledRecording, WhatAKilledRunLeftIsFoundAndLoadsAsIncomplete) {
    setenv(kFolderVariable, folder.c_str(), 1);
    std::string exe = "/proc/self/exe";
    std::string filter = std::string("--gtest_filter=") + kChildTest;
    char* argv[] = {&exe[0], &filter[0], nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environ);
    unsetenv(kFolderVariable);
    ASSERT_EQ(spawned, 0);
    const std::string left = WaitForBurst();
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_FALSE(left.empty()) << "the recording program wrote no incomplete recording";
    EXPECT_TRUE(WIFSIGNALED(status));

    // Findable: the only file of the folder, a time-tagged file beside the target.
    EXPECT_EQ(FolderEntries().size(), 1u);
    EXPECT_EQ(left.rfind(folder + "/run.incomplete-", 0), 0u) << left;
    EXPECT_EQ(left.substr(left.size() - 4), ".btu");

    // Loadable: every whole record it holds.
    std::ifstream in(left, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    const RecordedFile recorded = ReadRecordedFile(left);
    ASSERT_GE(recorded.records.size(), size_t{kFastReads} * kReadRecords);
    EXPECT_EQ(recorded.numberOfRecords, 0);  // the header of the run's start
    EXPECT_FALSE(recorded.checksumValid);
    auto loaded = NewModel();
    ASSERT_TRUE(Load(*loaded, bytes, 1));
    const std::string count = std::to_string(recorded.records.size());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("The file holds " + count + " records"), std::string::npos)
        << messages[0];
    EXPECT_EQ(rangeOffered, static_cast<double>(recorded.records.size()));
    EXPECT_EQ(loaded->m_curves[0].integralCount, static_cast<int64_t>(recorded.records.size()));
    EXPECT_EQ(loaded->m_blockValid[0], 1);
    // Its length is that of its records (no overflow: the last record's sync count in
    // ms), not the length of the run before.
    const int length = static_cast<int>(recorded.records.back() & 0x3FFu);
    EXPECT_NE(messages[0].find("Its length, " + std::to_string(length) + " ms"), std::string::npos)
        << messages[0];
    EXPECT_EQ(loaded->m_curves[0].stopAfter, length);
}

}  // namespace
