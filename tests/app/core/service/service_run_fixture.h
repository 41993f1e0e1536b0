#pragma once
// The service tests' measurements against the simulated instrument through the
// library: one instrument at index 0, opened and initialised in T2.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "device_record.h"
#include "fresh_records.h"
#include "histo_generator.h"
#include "instrument.h"
#include "library_instrument_api.h"
#include "library_hooks.h"
#include "measurement_engine.h"
#include "process_globals.h"
#include "scripted_stream.h"
#include "tessarin770.h"
#include "transport_adapter.h"
#include "ts770lib.h"
#include "tttr_control.h"
#include "tttr_generator.h"

namespace service_test {

constexpr int kDev = 0;

inline void NoSleep(int) {}

class ServiceRun : public ::testing::Test {
  protected:
    void SetUp() override {
        EnsureRecordsValid();
        ResetAllRecordsForTests();
        SetSleepFunctionForTests(&NoSleep);
        measurement.engine->SetTimePerLevelRead(1e6);  // every fill level read: 1 ms
        adapter.Attach(kDev, &inst);
        char serial[8];
        ASSERT_EQ(TS770_ERROR_NONE, TS770_OpenDevice(kDev, serial));
        ASSERT_EQ(TS770_ERROR_NONE, TS770_Initialize(kDev, MODE_T2, REFSRC_INTERNAL));
        CurrentDeviceIndex = kDev;  // the device of the program's library calls
    }
    void TearDown() override {
        CurrentDeviceIndex = -1;
        SetSleepFunctionForTests(nullptr);
        ResetAllRecordsForTests();
    }
    void UseGenerator(const sim::TttrGeneratorOptions& options) {
        measurement.engine->SetSource(std::make_shared<sim::TttrGenerator>(tttr, options));
    }
    // Records of any layout, repeated without end, 10 million per second of counting.
    void UseScript(std::vector<uint32_t> records) {
        auto stream = std::make_shared<sim::ScriptedStream>(std::move(records));
        stream->SetLoop(true);
        stream->SetRate(1e7);
        measurement.engine->SetSource(stream);
    }
    bool Measuring() { return measurement.engine->Active(); }

    sim::Instrument inst;
    sim::Tessarin770 device{inst};
    sim::MeasurementParts measurement = sim::InstallMeasurement(inst, device.Module());
    std::shared_ptr<sim::TttrControl> tttr = sim::InstallTttr(inst);
    sim::TransportAdapter adapter;
    LibraryInstrumentApi api;  // the library calls on kDev
};

}  // namespace service_test
