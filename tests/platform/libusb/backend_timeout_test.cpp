// A stream transfer that times out with part of its data delivers that part: the
// emulated instrument here never completes a partly filled transfer by itself, so only
// the transfer's own 500 ms timeout ends it.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "backend_test_helpers.h"
#include "emulated_instruments.h"

namespace {

using namespace ts770test;

EmulatedInstruments* const g_env = [] {
    InstrumentSpec spec;
    spec.link.commitDelay = std::chrono::hours(1);
    return EmulatedInstruments::Install({spec});
}();

TEST(BackendTimeout, ATimedOutTransferDeliversItsPartialBytesInOrder) {
    ASSERT_EQ(OpenIndex(0).rc, 0);
    ASSERT_EQ(UsbStartBulkReads(0, 1, kStreamBufferBytes, 3), 0);
    uint32_t next = 0;
    for (int round = 0; round < 3; ++round) {
        g_env->Bulk(0).PushRecords(CountingRecords(next, 1000));
        StreamRead got = ReadStream(0, 4000);
        EXPECT_EQ(got.error, 0);
        ASSERT_EQ(got.records, CountingRecords(next, 1000)) << round;
        next += 1000;
    }
    EXPECT_EQ(UsbCloseDevice(0), 0);
}

}  // namespace
