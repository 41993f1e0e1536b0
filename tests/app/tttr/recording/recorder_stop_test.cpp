// Stopping a recording: STOP, EXIT and a suspend at any moment, also just after the
// acquisition loop ended, always give a complete file. (A correlating run whose
// correlator falls behind: correlating_recording_test.cpp.)
#include <chrono>
#include <random>
#include <thread>

#include "recorder_fixture.h"
#include "stop_reason.h"
#include "tttr_engine_error.h"

namespace {

void ExpectComplete(const RecordedFile& f, const FakeTTTRDevice& device) {
    EXPECT_TRUE(f.checksumValid);
    EXPECT_EQ(f.records, device.delivered);
    EXPECT_EQ(f.numberOfRecords, static_cast<int64_t>(f.records.size()));
}

TEST_F(RecorderTest, StopsAtRandomMomentsAlwaysFinishACompleteFile) {
    std::mt19937 random(770);
    const int reasons[] = {kStopUser, kStopUser, kStopPowerDown};  // STOP, EXIT, suspend
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        TearDown();
        SetUp();
        device.reads.assign(60, 0);
        for (int& n : device.reads) n = static_cast<int>(random() % 3000);
        device.onRead = [](int) { std::this_thread::sleep_for(std::chrono::microseconds(20)); };
        const int reason = reasons[round % 3];
        Start();
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        const bool asked = model->m_tttr.RequestStop(reason);
        WaitEnd();
        const RecordedFile f = ReadRecording();
        ExpectComplete(f, device);
        // A request that came after the loop ended leaves "Time over".
        EXPECT_EQ(f.stopReason, asked ? reason : kStopTimeOver);
        EXPECT_EQ(model->m_tttr.engineError.load(), 0);
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"run.btu"});
    }
}

TEST_F(RecorderTest, StopRightAfterTheLoopEndedKeepsTimeOver) {
    device.reads = {100, 200};
    Start();
    while (model->m_tttr.runState.load() != 3) std::this_thread::yield();
    EXPECT_FALSE(model->m_tttr.RequestStop(kStopUser));
    WaitEnd();
    const RecordedFile f = ReadRecording();
    ExpectComplete(f, device);
    EXPECT_EQ(f.stopReason, kStopTimeOver);
}

TEST_F(RecorderTest, StopRequestedBeforeTheFirstPassEndsTheRunWithItsReason) {
    device.endlessRead = 10;
    std::atomic<bool> asked{false};
    device.onRead = [this, &asked](int read) {
        if (read == 0) asked = model->m_tttr.RequestStop(kStopPowerDown);
    };
    Start();
    WaitEnd();
    EXPECT_TRUE(asked.load());
    const RecordedFile f = ReadRecording();
    ExpectComplete(f, device);
    EXPECT_EQ(f.stopReason, kStopPowerDown);
    EXPECT_EQ(device.readCalls, 1);
}

}  // namespace
