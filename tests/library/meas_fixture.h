#pragma once
// Fixture for measurements against a complete simulated Tessarin 770 with its
// measurement side: device 0 is opened and initialised in histogramming mode by the
// real library calls, the histogramming generator feeds the instrument, and counting
// time passes by 1 ms with every FIFO level read (so a running histogramming thread
// drives the measurement). The library's short sleeps are cut to 0.2 ms (counted), so the
// thread paces itself without slowing the tests; waits of 10 ms and more stay real.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "complete_instrument.h"
#include "device_record.h"
#include "fresh_records.h"
#include "histo_generator.h"
#include "histo_thread_stop.h"
#include "instrument.h"
#include "library_hooks.h"
#include "measurement_engine.h"
#include "tessarin770.h"
#include "transport_adapter.h"
#include "ts770lib.h"

class MeasFixture : public ::testing::Test {
  public:
    static constexpr int kDev = 0;
    static std::atomic<int>& SleepCalls() {
        static std::atomic<int> calls{0};
        return calls;
    }
    static void PacedSleep(int ms) {
        ++SleepCalls();
        if (ms == 0) {
            std::this_thread::yield();
        } else if (ms >= 10) {
            // The waits for the thread to stop keep their real length: their budget is
            // counted in sleeps, and on a loaded machine (or under Wine) a thread's last
            // round can take longer than a thousand shortened sleeps.
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

  protected:
    void SetUp() override {
        EnsureRecordsValid();
        ResetAllRecordsForTests();
        SleepCalls() = 0;
        SetSleepFunctionForTests(&PacedSleep);
        SetAcqLockTryLimitForTests(100000000);
        adapter.Attach(kDev, &inst);
        parts = unit.Measurement();
        gen = std::make_shared<sim::HistoGenerator>(GeneratorOptions());
        parts.engine->SetSource(gen);
        parts.engine->SetTimePerLevelRead(1e6);
        char serial[8];
        ASSERT_EQ(TS770_OpenDevice(kDev, serial), 0);
        ASSERT_EQ(TS770_Initialize(kDev, MODE_HIST, REFSRC_INTERNAL), 0);
    }

    void TearDown() override {
        EXPECT_EQ(StopHistoThread(kDev), 0);
        SetSleepFunctionForTests(nullptr);
        SetAcqLockTryLimitForTests(0);
        ResetAllRecordsForTests();
    }

    virtual sim::HistoGeneratorOptions GeneratorOptions() const { return {}; }

    DeviceRecord& Record() { return g_devices[kDev]; }
    sim::MeasurementEngine& Engine() { return *parts.engine; }

    // Waits (bounded) until the histogramming thread has ended.
    bool WaitThreadEnd() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Record().threadState.load() != 0) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }

    // Polls the counting-time status as a program would, until the time is over.
    bool WaitCountingTimeOver() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int ctc = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (TS770_CTCStatus(kDev, &ctc) != 0) return false;
            if (ctc == 1) return true;
        }
        return false;
    }

    sim::CompleteInstrument unit;  // the one assembly of a complete instrument
    sim::Instrument& inst = unit.Inst();
    sim::Tessarin770& device = unit.Device();
    sim::TransportAdapter adapter;
    sim::MeasurementParts parts;
    std::shared_ptr<sim::HistoGenerator> gen;
};
