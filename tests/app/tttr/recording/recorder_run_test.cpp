// Whole runs of the recording engine against a scripted instrument: the file holds
// the records in order with the results patched into its header; the end of the
// acquisition; every engine error; a stalled disk.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "recorder_fixture.h"
#include "recording_file.h"
#include "stop_reason.h"
#include "tttr_engine_error.h"

namespace {

TEST_F(RecorderTest, ScriptedRunStoresEveryRecordInOrderAndPatchesTheHeader) {
    for (int mode : {MODE_T2, MODE_T3}) {
        SCOPED_TRACE(mode);
        TearDown();
        SetUp();
        device.reads = {1000, 0, TTREADMAX, 7, 0, 0, 3, TTREADMAX - 1};
        device.elapsedMs = 1234.9;  // beyond the acquisition time: clipped
        model->m_tttr.mode = mode;
        model->m_tttr.meanSyncRate = 4e6;
        model->m_tttr.meanChannelRates[0] = 1500.7;
        model->m_tttr.meanChannelRates[1] = 2500.2;
        model->m_tttr.warningFlags = 0x41;
        Start();
        WaitEnd();
        const TTTRRunState& run = model->m_tttr;
        EXPECT_EQ(run.engineError.load(), 0);
        EXPECT_EQ(run.runState.load(), 3);
        EXPECT_EQ(recorder->MeasureResult(), 0);
        EXPECT_EQ(run.dataFile, nullptr);

        RecordedFile f = ReadRecording();
        EXPECT_TRUE(f.checksumValid);
        EXPECT_EQ(f.records, device.delivered);
        EXPECT_EQ(f.records.size(), 2u * TTREADMAX + 1009);
        EXPECT_EQ(f.numberOfRecords, static_cast<int64_t>(f.records.size()));
        EXPECT_EQ(run.resultRecordCount, f.numberOfRecords);
        EXPECT_EQ(f.stopReason, kStopTimeOver);
        EXPECT_EQ(f.stopAfter, 1000);
        EXPECT_EQ(f.warningFlags, 0x41);
        EXPECT_EQ(f.syncRate, 4000000);
        EXPECT_EQ(f.inputRate[0], 1501);  // the tag engine rounds to the integer tag
        EXPECT_EQ(f.inputRate[1], 2500);
        EXPECT_EQ(run.syncRate.load(), 4000000);
        EXPECT_EQ(run.channelRates[0].load(), 1500);
        // T2 keeps the base resolution written with the header; T3 gets one sync period.
        EXPECT_DOUBLE_EQ(f.globalResolution, mode == MODE_T2 ? 5e-12 : 2.5e-7);
        EXPECT_EQ(device.markerEdges[1], 1);
        EXPECT_EQ(device.markerHoldoff, 70);
        EXPECT_EQ(device.stopCalls, 1);
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"run.btu"});
    }
}

TEST_F(RecorderTest, T3WithoutAnySyncRatePatchesAZeroPeriod) {
    model->m_tttr.mode = MODE_T3;
    model->m_tttr.meanSyncRate = 0;
    device.reads = {10};
    Start();
    WaitEnd();
    RecordedFile f = ReadRecording();
    EXPECT_TRUE(f.checksumValid);
    EXPECT_EQ(f.globalResolution, 0.0);
    EXPECT_EQ(f.syncRate, 0);
}

// After the acquisition time the run goes on until no record has come for half a
// second; records that arrive meanwhile are read, counted and start the quiet anew.
TEST_F(RecorderTest, AcquisitionEndsHalfASecondAfterTheLastRecordsAndCountsLateOnes) {
    device.reads = {};  // the time is over from the start
    device.lateReads = {{10, 500}, {50, 20}};
    device.elapsedMs = 999.7;
    Start();
    WaitEnd();
    // The last records came after 50 pauses of 10 ms: 50 more pass in quiet.
    EXPECT_EQ(device.measureSleeps.load(), 100);
    EXPECT_EQ(clockMs.load(), 1000);
    EXPECT_EQ(model->m_tttr.engineError.load(), 0);
    RecordedFile f = ReadRecording();
    EXPECT_EQ(f.records.size(), 520u);
    EXPECT_EQ(f.records, device.delivered);
    EXPECT_EQ(f.numberOfRecords, 520);
    EXPECT_EQ(f.stopReason, kStopTimeOver);
    EXPECT_EQ(f.stopAfter, 999);     // truncated, within the acquisition time
    EXPECT_GE(device.rateCalls, 2);  // at the start (and every 20th pass) and once at the end
}

// The rates are read before the first records count: a display tick that sees records
// averages the instrument's rate into the run's mean, never a rate not yet read.
TEST_F(RecorderTest, RatesAreReadBeforeTheFirstRecordsCount) {
    device.reads = {10};
    std::atomic<int> syncAtFirstRead{-1};
    device.onRead = [&](int read) {
        if (read == 0) syncAtFirstRead = model->m_tttr.syncRate.load();
    };
    Start();
    WaitEnd();
    EXPECT_EQ(device.syncRate, syncAtFirstRead.load());
}

// The quiet time is time, whatever an empty read costs: a back-end that waits 300 ms
// for data ends the run after two empty reads, one that waits 50 ms after nine.
TEST_F(RecorderTest, QuietTimeIsCountedInMillisecondsNotInEmptyReads) {
    struct Case {
        int readMs;     // what one empty read lasts
        int reads;      // empty reads until the run ends
        int64_t endMs;  // the clock when it ends
    };
    for (const Case& c : {Case{0, 51, 500}, Case{50, 9, 530}, Case{300, 2, 610}}) {
        SCOPED_TRACE(c.readMs);
        TearDown();
        SetUp();
        device.reads = {};  // the time is over from the start
        device.onRead = [this, &c](int) { clockMs += c.readMs; };
        Start();
        WaitEnd();
        EXPECT_EQ(device.readCalls, c.reads);
        EXPECT_EQ(clockMs.load(), c.endMs);
        EXPECT_EQ(model->m_tttr.engineError.load(), 0);
        EXPECT_EQ(ReadRecording().stopReason, kStopTimeOver);
    }
}

// A sink that takes the first block and then holds it until released.
class StalledSink : public RecordSink {
  public:
    size_t Write(const uint32_t* records, size_t count) override {
        std::unique_lock<std::mutex> lock(m_lock);
        m_inside = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
        m_written.insert(m_written.end(), records, records + count);
        return count;
    }
    void WaitInside() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_inside; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    std::vector<uint32_t> m_written;

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_inside = false;
    bool m_released = false;
};

TEST_F(RecorderTest, StalledDiskEndsWithQueueOverrunOnceTheRingIsFullAndKeepsEveryRead) {
    StalledSink sink;
    device.endlessRead = 100;
    // From the second read on the writing thread is stuck in its first block.
    device.onRead = [&sink](int read) {
        if (read == 1) sink.WaitInside();
    };
    Start(&sink);
    while (model->m_tttr.runState.load() != 3) std::this_thread::yield();
    sink.Release();
    WaitEnd();
    EXPECT_EQ(model->m_tttr.engineError.load(), kTTTRQueueOverrun);
    EXPECT_EQ(model->m_tttr.stopReason.load(), kStopSlowStorage);
    // The read being written and the most reads that can wait behind it (small reads:
    // their count, not the memory, fills the ring).
    EXPECT_EQ(device.readCalls, 1 + TTTRRing::kMostReads);
    EXPECT_EQ(sink.m_written, device.delivered);
    EXPECT_EQ(sink.m_written.size(), static_cast<size_t>(1 + TTTRRing::kMostReads) * 100);
}

// Platform without memory for the ring.
class NoMemoryPlatform : public RecorderPlatform {
  public:
    void RaiseThreadPriority(RecorderThread) override {}
    void SetExecutionState(uint32_t flags) override { states.push_back(flags); }
    void* AllocatePages(size_t) override { return nullptr; }
    void FreePages(void*, size_t) override {}
    void* AllocateHeap(size_t) override { return nullptr; }
    std::vector<uint32_t> states;
};

// A sink that fails its nth block.
class FailingSink : public RecordSink {
  public:
    explicit FailingSink(std::FILE** file, int failAt) : m_file(file), m_failAt(failAt) {}
    size_t Write(const uint32_t* records, size_t count) override {
        if (m_blocks++ == m_failAt) return count / 2;
        return FileRecordSink(*m_file).Write(records, count);
    }

  private:
    std::FILE** m_file;
    int m_failAt;
    int m_blocks = 0;
};

// Appends each block to the recording's file through a handle of its own, so that
// the run's own handle can be one the header cannot be written through.
class AppendingSink : public RecordSink {
  public:
    explicit AppendingSink(const std::string* path) : m_path(path) {}
    size_t Write(const uint32_t* records, size_t count) override {
        std::FILE* file = std::fopen(m_path->c_str(), "ab");
        if (file == nullptr) return 0;
        const size_t written = std::fwrite(records, sizeof(uint32_t), count, file);
        return std::fclose(file) == 0 ? written : 0;
    }

  private:
    const std::string* m_path;
};

// The run's file handle becomes a read-only one: every patch write (and the checksum)
// fails while the blocks still reach the file.
void MakeHeaderUnwritable(TTTRRunState& run) {
    ASSERT_EQ(std::fclose(run.dataFile), 0);
    run.dataFile = std::fopen(run.dataFileTemporaryPath.c_str(), "rb");
    ASSERT_NE(run.dataFile, nullptr);
}

struct ErrorCase {
    const char* name;
    std::function<void(FakeTTTRDevice&, TTTRRunState&)> arrange;
    int engineError;
    int stopReason;
    bool allRecordsInFile;  // false: a failed write left some out
    bool noMemory = false;
    int failingBlock = -1;
    int patchPositionBroken = 0;
    bool headerUnwritable = false;
};

TEST_F(RecorderTest, EveryEngineErrorEndsTheRunInOrderWithItsStopReason) {
    constexpr int kStatusFail = TS770_ERROR_STATUS_FAIL;
    const ErrorCase cases[] = {
        {"channels", [](FakeTTTRDevice& d, TTTRRunState&) { d.channelsResult = -1; }, 1,
         kStopApiError, true},
        {"start", [](FakeTTTRDevice& d, TTTRRunState&) { d.startResult = -17; }, 1, kStopApiError,
         true},
        {"flags call", [](FakeTTTRDevice& d, TTTRRunState&) { d.flagsResult = -3; }, 2,
         kStopApiError, true},
        {"ctc", [](FakeTTTRDevice& d, TTTRRunState&) { d.ctcResult = -1; }, 2, kStopApiError, true},
        {"read", [](FakeTTTRDevice& d, TTTRRunState&) { d.readFailAt = 3; }, 3, kStopXferFail,
         true},
        {"read count", [](FakeTTTRDevice& d, TTTRRunState&) { d.readCountOverride = -1; }, 3,
         kStopXferFail, true},
        {"fifo full", [](FakeTTTRDevice& d, TTTRRunState&) { d.flagsWord = FLAG_FIFOFULL; }, 6,
         kStopFifoOverrun, true},
        {"syserror", [](FakeTTTRDevice& d, TTTRRunState&) { d.flagsWord = FLAG_SYSERROR; }, 8,
         kStopSysError, true},
        {"sync lost", [](FakeTTTRDevice& d, TTTRRunState&) { d.flagsWord = FLAG_SYNC_LOST; }, 11,
         kStopSyncLost, true},
        {"ref lost", [](FakeTTTRDevice& d, TTTRRunState&) { d.flagsWord = FLAG_REF_LOST; }, 12,
         kStopRefClockLost, true},
        {"flag order: ref lost first", [](FakeTTTRDevice& d, TTTRRunState&) { d.flagsWord = 0x1F; },
         12, kStopRefClockLost, true},
        {"flag order: syserror before sync and fifo",
         [](FakeTTTRDevice& d, TTTRRunState&) {
             d.flagsWord = FLAG_SYSERROR | FLAG_SYNC_LOST | FLAG_FIFOFULL;
         },
         8, kStopSysError, true},
        {"flag order: sync before fifo",
         [](FakeTTTRDevice& d, TTTRRunState&) { d.flagsWord = FLAG_SYNC_LOST | FLAG_FIFOFULL; }, 11,
         kStopSyncLost, true},
        {"status fail alone does not stop",
         [](FakeTTTRDevice& d, TTTRRunState&) { d.flagsResult = kStatusFail; }, 0, kStopTimeOver,
         true},
        {"status fail: the flags decide",
         [](FakeTTTRDevice& d, TTTRRunState&) {
             d.flagsResult = kStatusFail;
             d.flagsWord = FLAG_FIFOFULL;
         },
         6, kStopFifoOverrun, true},
        {"no ring memory", [](FakeTTTRDevice&, TTTRRunState&) {}, 13, kStopApiError, true, true},
        {"block written short", [](FakeTTTRDevice&, TTTRRunState&) {}, 5, kStopFileError, false,
         false, 2},
        // Patch failures come after the stop reason was fixed: it stays.
        {"patch seek", [](FakeTTTRDevice&, TTTRRunState&) {}, 4, kStopTimeOver, true, false, -1, 1},
        {"patch write", [](FakeTTTRDevice&, TTTRRunState&) {}, 5, kStopTimeOver, true, false, -1, 0,
         true},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        device.reads = {5, 6, 7, 8, 9, 10};
        device.flagsAfterReads = 2;  // flags come up after two reads
        c.arrange(device, model->m_tttr);
        NoMemoryPlatform noMemory;
        FailingSink failing(&model->m_tttr.dataFile, c.failingBlock);
        TTTRRunState& run = model->m_tttr;
        ASSERT_TRUE(OpenRecordingFile(run, path()));
        ASSERT_TRUE(WriteTTTRHeader(*model));
        if (c.patchPositionBroken) run.tagPositions.stopAfter = -8;
        RecorderSetup setup = RunSetup();
        if (c.noMemory) setup.platform = &noMemory;
        if (c.failingBlock >= 0) setup.sink = &failing;
        AppendingSink appending(&run.dataFileTemporaryPath);
        if (c.headerUnwritable) {
            ASSERT_NO_FATAL_FAILURE(MakeHeaderUnwritable(run));
            setup.sink = &appending;
        }
        ASSERT_TRUE(StartTTTRWorkers(run, setup));
        recorder = RunRecorder(run);
        WaitEnd();

        EXPECT_EQ(run.engineError.load(), c.engineError);
        EXPECT_EQ(run.stopReason.load(), c.stopReason);
        // Without a writable header the checksum cannot be written either.
        EXPECT_EQ(recorder->MeasureResult(), c.headerUnwritable ? -5 : 0);
        EXPECT_EQ(device.stopCalls, 1);  // the measurement is always stopped
        if (c.noMemory) {
            EXPECT_EQ(device.readCalls, 0);
            EXPECT_EQ(noMemory.states, std::vector<uint32_t>{0x80000000u});
        }
        RecordedFile f = ReadRecording();
        if (c.headerUnwritable) {
            // The placeholders stayed, the records are all there, under the file's name.
            EXPECT_FALSE(f.checksumValid);
            EXPECT_EQ(f.numberOfRecords, 0);
        } else {
            EXPECT_TRUE(f.checksumValid);
            EXPECT_EQ(f.stopReason, c.stopReason);
            EXPECT_EQ(f.numberOfRecords, static_cast<int64_t>(device.delivered.size()));
        }
        if (c.allRecordsInFile) {
            EXPECT_EQ(f.records, device.delivered);
        } else {
            EXPECT_LT(f.records.size(), device.delivered.size());
        }
        if (c.patchPositionBroken) {
            EXPECT_EQ(f.stopAfter, 0);  // the placeholder stayed
        }
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"run.btu"});
    }
}

TEST_F(RecorderTest, NoNewRunWhileThePreviousRunsThreadsLive) {
    std::mutex gate;
    gate.lock();
    device.reads = {4, 4};
    device.onRead = [&gate](int read) {
        if (read == 0) {
            gate.lock();
            gate.unlock();
        }
    };
    Start();
    RecorderSetup again = RunSetup();
    EXPECT_FALSE(StartTTTRWorkers(model->m_tttr, again));
    EXPECT_EQ(RunRecorder(model->m_tttr), recorder);
    gate.unlock();
    WaitEnd();
    EXPECT_EQ(ReadRecording().records.size(), 8u);
}

}  // namespace
