#pragma once
// Test fixture for library functions against the simulated instrument: device 0 is a
// fresh sim::Instrument behind the in-process transport adapter, the records are valid
// and reset, the library's sleeps return at once (and are counted) and the acquisition
// lock gives up after a few tries.
//
//   class MyTest : public DeviceFixture {};
//   TEST_F(MyTest, Something) {
//       OpenDevice();                       // transport open + record STATE_OPENED
//       MarkInitialised(MODE_HIST);         // or run the real TS770_Initialize
//       ... inst.OnCommand(...), adapter.Calls(), Record().state ...
//   }

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "device_record.h"
#include "fresh_records.h"
#include "instrument.h"
#include "library_hooks.h"
#include "transport_adapter.h"

class DeviceFixture : public ::testing::Test {
  public:
    static constexpr int kDev = 0;

    // Sleep requests seen by the library since SetUp (milliseconds asked for).
    static std::vector<int> Sleeps() {
        std::lock_guard<std::mutex> lock(SleepMutex());
        return SleepLog();
    }
    // Every sleep counts; the log keeps the first kSleepLogLimit (a long spin must not
    // eat the memory).
    static int SleepCount() { return SleepCounter().load(); }
    static void RecordingSleep(int ms) {
        SleepCounter().fetch_add(1);
        std::lock_guard<std::mutex> lock(SleepMutex());
        if (SleepLog().size() < kSleepLogLimit) SleepLog().push_back(ms);
    }
    static void ClearSleeps() {
        std::lock_guard<std::mutex> lock(SleepMutex());
        SleepLog().clear();
        SleepCounter().store(0);
    }

  protected:
    void SetUp() override {
        EnsureRecordsValid();
        ResetAllRecordsForTests();
        ClearSleeps();
        SetSleepFunctionForTests(&RecordingSleep);
        SetAcqLockTryLimitForTests(5);
        adapter.Attach(kDev, &inst);
    }

    void TearDown() override {
        SetSleepFunctionForTests(nullptr);
        SetAcqLockTryLimitForTests(0);
        for (int d = 0; d < MAXDEVNUM; ++d) ResetRecordForTests(d);
        EnsureRecordsValid();
        for (int d = 0; d < MAXDEVNUM; ++d) MakeRecordValidForTests(d);
    }

    DeviceRecord& Record(int d = kDev) { return g_devices[d]; }

    void OpenDevice(int d = kDev) {
        adapter.Open(d);
        Record(d).deviceIndex = d;
        Record(d).state.deviceState = STATE_OPENED;
    }

    // A record as a completed initialisation leaves it (without the instrument traffic).
    void MarkInitialised(int mode, int d = kDev) {
        StateBlock& s = Record(d).state;
        s.mode = mode;
        s.modeArgument = mode;
        s.deviceState = STATE_INITDONE;
        s.syncDivider = 1;
        s.inputChannels = 2;
        s.binSteps = 24;
        s.histLen = DFLTHISTLEN;
        s.baseResolutionFs = 5000.0;
        std::snprintf(s.lastErrorName, sizeof s.lastErrorName, "NONE");
        Record(d).initialised = 1;
    }

    sim::Instrument inst;
    sim::TransportAdapter adapter;

  private:
    static constexpr size_t kSleepLogLimit = 1000000;
    static std::atomic<int>& SleepCounter() {
        static std::atomic<int> counter{0};
        return counter;
    }
    static std::mutex& SleepMutex() {
        static std::mutex m;
        return m;
    }
    static std::vector<int>& SleepLog() {
        static std::vector<int> log;
        return log;
    }
};
