// The Wine host module's flavour of the back-end (TS770_WINE_HOST), called as the Windows
// library calls it: through a transport table of Microsoft-convention function pointers.
// Its differences: diagnostics on standard output and -1 from a failed stream start.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend_test_helpers.h"
#include "emulated_instruments.h"

namespace {

using namespace ts770test;

// One default instrument for the whole program; its environment plugs it in before the first test,
// and because this fixture never closes index 0, later tests find it still open from the first.
EmulatedInstruments* const g_env = EmulatedInstruments::Install({InstrumentSpec{}});

class WineHostBackEnd : public ::testing::Test {
  protected:
    // Every call below goes through the function pointers filled here, as the Windows library
    // reaches the back-end, not through the direct slots.
    void SetUp() override { FillTransportSlots(table_); }

    int Open(int devidx, std::string* serialOut = nullptr) {
        // Same buffer sizes as OpenIndex: 32 bytes of product text and 8 of serial, both left
        // empty so neither filters the device.
        char productText[32] = {};
        char serial[8] = {};
        int rc = table_.UsbOpenDevice(devidx, 0, product::kDriverName, product::kVendorId,
                                      product::kProductId, productText, serial);
        // The caller gets the serial the open wrote back into the filter buffer.
        if (serialOut != nullptr) *serialOut = serial;
        return rc;
    }

    TransportTable table_{};
};

TEST_F(WineHostBackEnd, OpenPrintsItsDiagnostics) {
    ::testing::internal::CaptureStdout();
    std::string serial;
    ASSERT_EQ(Open(0, &serial), 0);
    EXPECT_EQ(Open(0), kUsbAlreadyOpen);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(serial, g_env->Serial(0));
    // The first call prints the open and its serial, the second the already-open notice; each line
    // starts with a space except what follows the serial.
    EXPECT_EQ(out, " UsbOpenDevice: devidx=0\n Device idx 0 OPENED OK, serial=" + serial +
                       "\n UsbOpenDevice: devidx=0\n Device idx 0 was already open\n");
}

TEST_F(WineHostBackEnd, StreamsThroughTheTable) {
    // Index 0 is still open from the diagnostics test, so only already-open is accepted here.
    ASSERT_EQ(Open(0), kUsbAlreadyOpen);
    ASSERT_EQ(table_.UsbStartBulkReads(0, 1, kStreamBufferBytes, 3), 0);
    g_env->Bulk(0).PushRecords(CountingRecords(5, 5000));
    std::vector<uint8_t> buffer(kStreamBufferBytes);
    std::vector<uint32_t> got;
    // At most 20 reads; a read that returns 0 adds nothing, so the loop may stop short and the
    // comparison below then fails.
    for (int i = 0; i < 20 && got.size() < 5000; ++i) {
        int n = table_.UsbBulkRead(0, 1, kStreamBufferBytes, buffer.data());
        ASSERT_GE(n, 0);
        const auto* records = reinterpret_cast<const uint32_t*>(buffer.data());
        got.insert(got.end(), records, records + n / 4);
    }
    EXPECT_EQ(got, CountingRecords(5, 5000));
}

TEST_F(WineHostBackEnd, AFailedStreamStartAnswersMinusOne) {
    ASSERT_EQ(Open(0), kUsbAlreadyOpen);
    // With the instrument unplugged the stream start fails; this flavour answers -1 and prints
    // which submit failed.
    ASSERT_TRUE(g_env->Bus().Unplug(0));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(table_.UsbStartBulkReads(0, 1, kStreamBufferBytes, 3), -1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "libusb_submit_transfer[0] failed\n");
    // Close still succeeds on an unplugged device.
    EXPECT_EQ(table_.UsbCloseDevice(0), 0);
}

}  // namespace
