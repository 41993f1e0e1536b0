#pragma once
// Fixture for opening and initialising against a complete simulated Tessarin 770:
// device 0 is a healthy instrument behind the in-process transport adapter, the records
// are fresh and valid, and the library's sleeps return at once (counted).

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "device_record.h"
#include "fresh_records.h"
#include "instrument.h"
#include "library_hooks.h"
#include "tessarin770.h"
#include "transport_adapter.h"
#include "ts770lib.h"

class TessarinFixture : public ::testing::Test {
  public:
    static constexpr int kDev = 0;

    static std::atomic<int>& SleepCalls() {
        static std::atomic<int> calls{0};
        return calls;
    }
    static void CountingSleep(int) { ++SleepCalls(); }

  protected:
    void SetUp() override {
        EnsureRecordsValid();
        ResetAllRecordsForTests();
        SleepCalls() = 0;
        SetSleepFunctionForTests(&CountingSleep);
        SetAcqLockTryLimitForTests(5);
        adapter.Attach(kDev, &inst);
    }

    void TearDown() override {
        SetSleepFunctionForTests(nullptr);
        SetAcqLockTryLimitForTests(0);
        ResetAllRecordsForTests();
    }

    DeviceRecord& Record(int d = kDev) { return g_devices[d]; }

    int Open(int d = kDev) {
        char serial[8];
        return TS770_OpenDevice(d, serial);
    }

    int OpenAndInit(int mode = MODE_HIST, int ref = REFSRC_INTERNAL) {
        if (int rc = Open()) return rc;
        return TS770_Initialize(kDev, mode, ref);
    }

    std::string LastError() const { return g_devices[kDev].state.lastErrorName; }
    std::string LastFunction() const { return g_devices[kDev].state.lastFunctionName; }

    sim::Instrument inst;
    sim::Tessarin770 device{inst};
    sim::TransportAdapter adapter;
};
