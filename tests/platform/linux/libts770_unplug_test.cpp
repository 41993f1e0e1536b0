// Pulling the plug of the instrument while libts770.so streams T2 records from it: the
// read-out reports a failure, nothing crashes, and the device still closes.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "emulated_instruments.h"
#include "scripted_stream.h"
#include "ts770lib.h"

namespace {

using namespace ts770test;

EmulatedInstruments* const g_env = [] {
    InstrumentSpec spec;
    spec.bulk = BulkData::kMeasurement;
    return EmulatedInstruments::Install({spec});
}();

TEST(Libts770Unplug, UnplugDuringReadOutGivesAnErrorAndNoCrash) {
    char serial[8] = {};
    ASSERT_EQ(TS770_OpenDevice(0, serial), TS770_ERROR_NONE);
    ASSERT_EQ(TS770_Initialize(0, MODE_T2, REFSRC_INTERNAL), TS770_ERROR_NONE);
    sim::MeasurementEngine& engine = *g_env->Measurement(0).engine;
    auto stream = std::make_shared<sim::ScriptedStream>(std::vector<uint32_t>(4096, 0x00000123));
    stream->SetLoop(true);
    engine.SetSource(stream);
    engine.SetFreeRunning(true);  // every bulk read is filled while counting
    ASSERT_EQ(TS770_StartMeas(0, 100000), TS770_ERROR_NONE);

    std::vector<unsigned> buffer(TTREADMAX);
    int n = 0;
    int64_t before = 0;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(TS770_ReadFiFo(0, buffer.data(), &n), TS770_ERROR_NONE);
        before += n;
    }
    EXPECT_GT(before, 0);

    ASSERT_TRUE(g_env->Bus().Unplug(0));
    int rc = TS770_ERROR_NONE;
    for (int i = 0; i < 50 && rc == TS770_ERROR_NONE; ++i)
        rc = TS770_ReadFiFo(0, buffer.data(), &n);
    // Whichever transfer of the read-out meets the missing device first reports it.
    EXPECT_TRUE(rc == TS770_ERROR_USB_BULKRD_FAIL || rc == TS770_ERROR_USB_VCMD_FAIL) << rc;
    TS770_StopMeas(0);  // fails one way or another; must not hang or crash
    EXPECT_EQ(TS770_CloseDevice(0), TS770_ERROR_NONE);
}

}  // namespace
