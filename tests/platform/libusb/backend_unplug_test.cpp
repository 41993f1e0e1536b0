// Pulling the plug of an emulated instrument while the back-end streams from it: the
// reads end in an error, nothing crashes, and the index can still be closed.

#include <gtest/gtest.h>

#include <vector>

#include "backend_test_helpers.h"
#include "emulated_instruments.h"

namespace {

using namespace ts770test;

EmulatedInstruments* const g_env = EmulatedInstruments::Install({InstrumentSpec{}});

TEST(BackendUnplug, UnplugDuringStreamingGivesAnErrorAndNoCrash) {
    ASSERT_EQ(OpenIndex(0).rc, 0);
    ASSERT_EQ(UsbStartBulkReads(0, 1, kStreamBufferBytes, 3), 0);
    g_env->Bulk(0).PushRecords(CountingRecords(1, 300000));
    StreamRead before = ReadStream(0, 300000 * 4);
    ASSERT_EQ(before.error, 0);
    ASSERT_EQ(before.records.size(), 300000u);

    g_env->Bulk(0).PushRecords(CountingRecords(1, 1000));
    ASSERT_TRUE(g_env->Bus().Unplug(0));
    // Whatever was under way may still come; then the reads fail.
    StreamRead after = ReadStream(0, ~size_t{0} >> 1);
    EXPECT_LT(after.error, 0);
    std::vector<uint8_t> buffer(kStreamBufferBytes);
    EXPECT_LT(UsbBulkRead(0, 1, kStreamBufferBytes, buffer.data()), 0);  // and stay failed

    // Nothing can be started or asked any more, and the index still closes cleanly.
    EXPECT_EQ(UsbStartBulkReads(0, 1, kStreamBufferBytes, 3), kUsbTransferFail);
    uint8_t word[4] = {};
    EXPECT_EQ(UsbVendorRequest(0, 1, kRequestRegister, 0, 0, 4, word), kUsbControlFail);
    EXPECT_EQ(UsbCloseDevice(0), 0);
    EXPECT_EQ(UsbIsOpen(0), kUsbNotOpen);
    EXPECT_EQ(OpenIndex(0).rc, kUsbNoDevice);
}

}  // namespace
